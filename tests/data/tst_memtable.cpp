/*
 * Exercises MemTable, and the cursor behaviour it shares with Dataset, through Qt Test. Most tests
 * fill a table with the same six residents and then check which IDs a cursor walk yields under an
 * index, range or filter, or where the cursor stands after an operation. The expected numbers all
 * follow from that one set of rows, so changing a row there means working out the lists again.
 * SharedTable overrides the storage hooks to simulate a second writer, refused locks and failing
 * writes. Each test builds its own tables, so no test depends on another having run.
 */
#include "data/memtable.h"

#include <QDate>
#include <QTest>

using namespace trovix::data;
using namespace Qt::StringLiterals;

// Both structs travel through QTest::addColumn and QFETCH as table columns, which needs them known
// to the meta-type system.
Q_DECLARE_METATYPE(trovix::data::IndexOptions)
Q_DECLARE_METATYPE(trovix::data::LocateOptions)

namespace {

// Aborts the whole run on a malformed definition, because a typo in a test's field list is no
// result worth reporting as a single failure.
FieldList fieldsOf(const char *text)
{
    FieldList fields;
    QString error;
    if (!parseFieldList(QString::fromLatin1(text), &fields, &error))
        qFatal("%s", qPrintable(error));
    return fields;
}

// Text that does not match dd.MM.yyyy gives an invalid QDate rather than an error, so a typo here
// shows up only as a wrong order or a failed comparison.
Value day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_s);
}

// descending turns the index as a whole, while descendingFields names single key fields to be
// turned.
IndexOptions order(bool caseInsensitive, bool descending = false, const QStringList &descendingFields = {})
{
    IndexOptions options;
    options.caseInsensitive = caseInsensitive;
    options.descending = descending;
    options.descendingFields = descendingFields;
    return options;
}

// Appends one row, values in field order; returns the error, empty on success.
QString appendRow(Dataset &table, const Record &values)
{
    // A refused append, value or post returns at once without calling cancel(), so the caller
    // decides what happens to the unfinished row. Fewer values than fields are allowed; the
    // remaining fields stay blank.
    if (!table.append())
        return table.lastError();
    for (int i = 0; i < values.size(); ++i) {
        if (!table.setValue(i, values.at(i)))
            return table.lastError();
    }
    return table.post() ? QString() : table.lastError();
}

// Walks the current view, so index, range and filter all shape the result. It moves the cursor and
// leaves it on the last row; a test that cares about the position has to check it before calling
// this.
QList<int> ids(Dataset &table, const QString &field = u"ID"_s)
{
    QList<int> out;
    for (bool more = table.first(); more; more = table.next())
        out.append(table.value(field).toInt());
    return out;
}

// Returns -1 both when there is no current row and when its ID is blank. No test row uses a
// negative ID, so the two cannot be mistaken for a real one.
int currentId(const Dataset &table)
{
    return table.value(u"ID").isValid() ? table.value(u"ID").toInt() : -1;
}

// Residents of a station: names in mixed case, two on the same day, one without a day.
const char *const kResidentFields = "ID:I,Name:A20,Datum:D,BNR:I,Code:A5,Anzahl:S";

// In natural order ID n sits at record number n - 1, which the setRecNo() calls in the tests rely
// on. A failing QVERIFY2 normally returns only from this helper: the test is marked failed, but
// its remaining lines still run.
void fillResidents(MemTable &table)
{
    // setFields() is refused while a table is open, so the table is closed first.
    table.close();
    table.setFields(fieldsOf(kResidentFields));
    QVERIFY2(table.open(), qPrintable(table.lastError()));
    const QList<Record> rows{
        {1, u"Meier"_s, day("05.03.2013"), 12, u"M1"_s, 1},
        {2, u"adler"_s, day("01.03.2013"), 3, u"A1"_s, 2},
        {3, u"Zander"_s, day("05.03.2013"), 3, u"Z1"_s, 3},
        {4, u"Adler"_s, day("02.03.2013"), 12, u"A2"_s, 4},
        {5, u"meier"_s, Value(), 7, u"M2"_s, 5},
        {6, u"Becker"_s, day("31.03.2013"), 3, u"B1"_s, 6},
    };
    for (const Record &row : rows) {
        const QString error = appendRow(table, row);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

// A table whose rows another writer changes behind the cursor, that counts the
// reads and locks the cursor asks for, and that can be told to refuse them.
class SharedTable : public MemTable {
public:
    using MemTable::MemTable;

    int reads = 0;
    int locks = 0;
    int unlocks = 0;
    bool lockedElsewhere = false;
    bool writesFail = false;

    // Calls the base storage function directly, so the row enters the store without passing
    // through append() and post(). The cursor learns of it only when it next asks storeStale().
    void writeBehind(const Record &record)
    {
        RowId row = -1;
        MemTable::storeInsert(record, &row);
        m_stale = true;
    }
    // The qualified call bypasses the override below, so writesFail does not affect a change made
    // by the other writer. row is a storage row id, not a position in the current view.
    void changeBehind(RowId row, const Record &record)
    {
        RowId moved = -1;
        MemTable::storeUpdate(row, {}, record, &moved);
        m_stale = true;
    }

protected:
    // Counts the request before passing it on, so the counter shows how often the cursor goes to
    // the store, whatever the outcome.
    bool storeRead(RowId row, Record *out) override
    {
        ++reads;
        return MemTable::storeRead(row, out);
    }
    // Only granted locks are counted. That way locks and unlocks must end up equal even in a test
    // where some attempts were refused.
    bool storeLock(RowId row) override
    {
        if (lockedElsewhere)
            return setError(u"row %1 is locked by another terminal"_s.arg(row));
        ++locks;
        return true;
    }
    void storeUnlock(RowId) override { ++unlocks; }
    // Refuses before the base class is reached, so the stored row keeps its old values when a
    // write fails.
    bool storeUpdate(RowId row, const Record &before, const Record &after, RowId *newRow) override
    {
        if (writesFail)
            return setError(u"disk full"_s);
        return MemTable::storeUpdate(row, before, after, newRow);
    }
    // Reads and resets the mark in one step: a change is reported once, and several changes made
    // before the next question are reported together.
    bool storeStale() override { return std::exchange(m_stale, false); }

private:
    bool m_stale = false;
};

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class TestMemTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldsAtRunTime();
    void openNeedsFields();
    void emptyTable();
    void navigation();
    void appendAndPost();
    void editAndPost();
    void cancelDropsChanges();
    void setValueNeedsEditing();
    void coerceErrors_data();
    void coerceErrors();
    void removeRows();
    void movingPostsPendingEdit();
    void failedPostKeepsEditing();
    void postFollowsTheRow();
    void postedRowOutsideFilter();
    void editTakesTheLock();
    void editReadsAfresh();
    void currentRowIsReadOnce();
    void staleStoreIsReread();
    void indexOrder_data();
    void indexOrder();
    void tiesKeepNaturalOrder_data();
    void tiesKeepNaturalOrder();
    void namesInGermanOrder();
    void namedIndexes();
    void range_data();
    void range();
    void rangeErrors();
    void findKey_data();
    void findKey();
    void locate_data();
    void locate();
    void locateFollowsViewOrder();
    void locateMissKeepsPosition();
    void filterOnOff();
    void loadFromMatchesFieldsByName();
    void loadFromTakesFieldsWhenNoneSet();
    void loadFromFailsWhole();
    void closeForgetsEverything();
    void clearKeepsOpen();
};

void TestMemTable::fieldsAtRunTime()
{
    MemTable table(fieldsOf("BNR:I,Name:A40,Text:M10,Preis:$"));
    QCOMPARE(table.fields().size(), 4);
    // Field names are matched without regard to case, and indexes count from 0.
    QCOMPARE(table.fieldIndex(u"name"), 1);
    QVERIFY(table.hasField(u"PREIS"));
    QVERIFY(!table.hasField(u"Datum"));
    QVERIFY(!table.isOpen());
    QCOMPARE(table.state(), Dataset::State::Inactive);
    QVERIFY(table.open());
    QCOMPARE(table.state(), Dataset::State::Browse);

    // The structure of an open table stays as it is.
    table.setFields(fieldsOf("X:I"));
    // The refused call must leave the four old fields in place, and the error has to tell the
    // caller to close the table first.
    QCOMPARE(table.fields().size(), 4);
    QVERIFY(table.lastError().contains(u"close"_s));
    table.close();
    table.setFields(fieldsOf("X:I"));
    QVERIFY(table.open());
    QCOMPARE(table.fields(), fieldsOf("X:I"));
}

// A table without fields cannot be opened, and on a closed table the cursor and editing calls
// return false.
void TestMemTable::openNeedsFields()
{
    MemTable table;
    QVERIFY(!table.open());
    QVERIFY(!table.lastError().isEmpty());
    QVERIFY(!table.isOpen());
    QVERIFY(!table.first());
    QVERIFY(!table.append());
}

void TestMemTable::emptyTable()
{
    MemTable table(fieldsOf(kResidentFields));
    QVERIFY(table.open());
    // With no rows both end marks are set at once, so a loop testing either one stops immediately.
    // recNo() is -1 because there is no position 0 to stand on.
    QVERIFY(table.eof());
    QVERIFY(table.bof());
    QVERIFY(table.isEmpty());
    QCOMPARE(table.recordCount(), 0);
    QCOMPARE(table.recNo(), -1);
    QVERIFY(!table.first());
    QVERIFY(!table.last());
    QVERIFY(!table.next());
    QVERIFY(!table.prior());
    QVERIFY(table.eof() && table.bof());
    // Reading without a current row gives an invalid value and an empty record instead of failing.
    QVERIFY(!table.value(0).isValid());
    QVERIFY(table.record().isEmpty());
    QVERIFY(!table.edit());
    QVERIFY(!table.remove());
    QVERIFY(!table.setRecNo(0));
}

void TestMemTable::navigation()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.first());
    QVERIFY(table.bof());
    QVERIFY(!table.eof());
    QCOMPARE(currentId(table), 1);
    QVERIFY(table.next());
    QVERIFY(!table.bof());
    QCOMPARE(currentId(table), 2);
    QVERIFY(table.last());
    // eof() is already true while the cursor is on the last row after last(). The next() that
    // follows returns false and leaves the cursor there, so the row stays readable.
    QVERIFY(table.eof());
    QCOMPARE(currentId(table), 6);
    QCOMPARE(table.recNo(), 5);
    QVERIFY(!table.next());
    QCOMPARE(currentId(table), 6);
    QVERIFY(table.prior());
    QVERIFY(!table.eof());
    QCOMPARE(currentId(table), 5);
    QVERIFY(table.setRecNo(0));
    QVERIFY(!table.prior());
    QVERIFY(table.bof());
    QCOMPARE(currentId(table), 1);
    // Six rows have the positions 0 to 5. A position outside them is refused and the cursor does
    // not move.
    QVERIFY(!table.setRecNo(6));
    QCOMPARE(currentId(table), 1);

    // The usual loop sees every row once.
    QCOMPARE(ids(table), (QList<int>{1, 2, 3, 4, 5, 6}));
    QVERIFY(table.eof());
}

void TestMemTable::appendAndPost()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setRecNo(2));
    QVERIFY(table.append());
    QCOMPARE(table.state(), Dataset::State::Insert);
    // A new row starts blank and takes nothing over from row 3, where the cursor was.
    QVERIFY(!table.value(u"ID").isValid());
    QVERIFY(table.setValue(u"ID", 7));
    QVERIFY(table.setValue(u"name", u"Neu"_s));
    // Text is converted to the field's type when it is set, so the value read back after the post
    // is a date and not a string.
    QVERIFY(table.setValue(u"Datum", u"07.03.2013"_s));
    QCOMPARE(table.value(u"Name"), Value(u"Neu"_s));
    // The new row is not counted until it has been posted: 6 before, 7 after.
    QCOMPARE(table.recordCount(), 6);
    QVERIFY(table.post());
    QCOMPARE(table.state(), Dataset::State::Browse);
    QCOMPARE(table.recordCount(), 7);
    QCOMPARE(currentId(table), 7);
    QCOMPARE(table.value(u"Datum"), day("07.03.2013"));
    // Three of the six fields were set. The others stay blank, yet the record still has an entry
    // for every field.
    QVERIFY(!table.value(u"BNR").isValid());
    QCOMPARE(table.record().size(), table.fields().size());
}

void TestMemTable::editAndPost()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setRecNo(3));
    QVERIFY(table.edit());
    QCOMPARE(table.state(), Dataset::State::Edit);
    QVERIFY(table.setValue(u"Name", u"Adler-Berg"_s));
    // The text "13" is stored as the integer 13, which is compared after the post.
    QVERIFY(table.setValue(u"BNR", u"13"_s));
    QCOMPARE(table.value(u"Name"), Value(u"Adler-Berg"_s));
    QVERIFY(table.post());
    QCOMPARE(currentId(table), 4);
    QCOMPARE(table.value(u"BNR"), Value(13));
    // Leaving the row and finding it again shows that the change reached the store and was not
    // just read back from the edit buffer.
    QVERIFY(table.first());
    QVERIFY(table.locate(u"ID"_s, 4));
    QCOMPARE(table.value(u"Name"), Value(u"Adler-Berg"_s));
    QCOMPARE(table.recordCount(), 6);
}

void TestMemTable::cancelDropsChanges()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setRecNo(1));
    QVERIFY(table.edit());
    QVERIFY(table.setValue(u"Name", u"Anders"_s));
    table.cancel();
    QCOMPARE(table.state(), Dataset::State::Browse);
    QCOMPARE(table.value(u"Name"), Value(u"adler"_s));

    QVERIFY(table.append());
    QVERIFY(table.setValue(u"ID", 99));
    table.cancel();
    QCOMPARE(table.recordCount(), 6);
    // Cancelling an append brings the cursor back to the row it was on before, here ID 2.
    QCOMPARE(currentId(table), 2);
}

void TestMemTable::setValueNeedsEditing()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.first());
    // A value can be set only after edit() or append(); in Browse state the call fails and the
    // error names edit.
    QVERIFY(!table.setValue(u"Name", u"X"_s));
    QVERIFY(table.lastError().contains(u"edit"_s));
    QVERIFY(table.edit());
    QVERIFY(!table.setValue(u"Unbekannt", u"X"_s));
    QVERIFY(table.lastError().contains(u"Unbekannt"_s));
    // A field index out of range is refused just like an unknown name.
    QVERIFY(!table.setValue(42, u"X"_s));
    table.cancel();
}

// The third column is text the error message must contain, so that a user can see which field or
// limit was at fault. "ABCDEF" has six characters against the five of A5, 40000 is above the 32767
// of an S field, and February has no 31st.
void TestMemTable::coerceErrors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("text too long for A5") << "Code" << Value(u"ABCDEF"_s) << "at most 5";
    QTest::newRow("short too big") << "Anzahl" << Value(40000) << "32767";
    QTest::newRow("not a date") << "Datum" << Value(u"31.02.2013"_s) << "Datum";
    QTest::newRow("not a number") << "BNR" << Value(u"zwölf"_s) << "BNR";
}

void TestMemTable::coerceErrors()
{
    QFETCH(QString, field);
    QFETCH(Value, value);
    QFETCH(QString, mentions);
    MemTable table;
    fillResidents(table);
    QVERIFY(table.first());
    // A refused value must change nothing: the field keeps this value, the table stays in Edit,
    // and the row can still be posted afterwards.
    const Value before = table.value(field);
    QVERIFY(table.edit());
    QVERIFY(!table.setValue(field, value));
    QVERIFY2(table.lastError().contains(mentions), qPrintable(table.lastError()));
    QCOMPARE(table.value(field), before);
    QCOMPARE(table.state(), Dataset::State::Edit);
    QVERIFY(table.post());
    QCOMPARE(table.value(field), before);
}

void TestMemTable::removeRows()
{
    MemTable table;
    fillResidents(table);
    // Position 2 holds ID 3. Once it is gone ID 4 moves up to that position, so the cursor has a
    // current row without any further move.
    QVERIFY(table.setRecNo(2));
    QVERIFY(table.remove());
    QCOMPARE(currentId(table), 4);  // the next row takes the place
    QVERIFY(table.last());
    QVERIFY(table.remove());
    QCOMPARE(currentId(table), 5);  // the new last row
    QCOMPARE(ids(table), (QList<int>{1, 2, 4, 5}));

    // A row being edited is deleted as it stands.
    QVERIFY(table.first());
    QVERIFY(table.edit());
    QVERIFY(table.remove());
    QCOMPARE(table.state(), Dataset::State::Browse);
    QCOMPARE(ids(table), (QList<int>{2, 4, 5}));

    // A new row that was never posted is just dropped.
    QVERIFY(table.append());
    // The row exists only in the edit buffer, so the count stays at 3.
    QVERIFY(table.remove());
    QCOMPARE(table.recordCount(), 3);

    // Each remove() must leave the cursor on a remaining row, or the next pass would have nothing
    // to delete and the test would fail here.
    while (!table.isEmpty())
        QVERIFY(table.remove());
    QVERIFY(table.eof() && table.bof());
    QVERIFY(!table.remove());
}

void TestMemTable::movingPostsPendingEdit()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.first());
    QVERIFY(table.edit());
    QVERIFY(table.setValue(u"Name", u"Maier"_s));
    // Moving away posts the pending edit first, so the change is written without an explicit
    // post().
    QVERIFY(table.next());
    QCOMPARE(table.state(), Dataset::State::Browse);
    QCOMPARE(currentId(table), 2);
    QVERIFY(table.prior());
    QCOMPARE(table.value(u"Name"), Value(u"Maier"_s));

    QVERIFY(table.append());
    QVERIFY(table.setValue(u"ID", 8));
    // The same holds for a new row: first() posts it, which brings the count from 6 to 7.
    QVERIFY(table.first());
    QCOMPARE(table.recordCount(), 7);
}

void TestMemTable::failedPostKeepsEditing()
{
    SharedTable table;
    fillResidents(table);
    QVERIFY(table.setRecNo(1));
    QVERIFY(table.edit());
    QVERIFY(table.setValue(u"Name", u"Anders"_s));
    table.writesFail = true;
    // next() has to post before it moves. As the store refuses the write, the cursor stays on the
    // row, and the typed value and the Edit state are kept so the user can try again.
    QVERIFY(!table.next());
    QCOMPARE(table.lastError(), u"disk full"_s);
    QCOMPARE(table.state(), Dataset::State::Edit);
    QCOMPARE(table.value(u"Name"), Value(u"Anders"_s));
    table.writesFail = false;
    QVERIFY(table.next());
    QCOMPARE(currentId(table), 3);
    // The lock taken by edit() must be given back once in spite of the failed attempt in between,
    // neither left behind nor released twice.
    QCOMPARE(table.locks, table.unlocks);
}

void TestMemTable::postFollowsTheRow()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setIndexFields({u"Name"_s}, order(true)));
    QVERIFY(table.locate(u"Name"_s, u"Becker"_s));
    // Without regard to case the names run adler, Adler, Becker, Meier, meier, Zander, which puts
    // Becker at position 2.
    QCOMPARE(table.recNo(), 2);
    QVERIFY(table.edit());
    QVERIFY(table.setValue(u"Name", u"Zimmer"_s));
    QVERIFY(table.post());
    QCOMPARE(currentId(table), 6);
    // "Zimmer" sorts after "Zander", so the edited row moves from position 2 to 5 and the cursor
    // moves with it.
    QCOMPARE(table.recNo(), 5);
    // The row is now the last one, but eof() is false because it was the post that put the cursor
    // there, not last() or a next() that ran out of rows.
    QVERIFY(table.eof() == false);
    QCOMPARE(ids(table), (QList<int>{2, 4, 1, 5, 3, 6}));
}

void TestMemTable::postedRowOutsideFilter()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setFilter(u"BNR=3"_s));
    table.setFiltered(true);
    QCOMPARE(ids(table), (QList<int>{2, 3, 6}));

    // An edited row that leaves the view gives its place to the row after it.
    QVERIFY(table.setRecNo(1));
    QVERIFY(table.edit());
    QVERIFY(table.setValue(u"BNR", 12));
    QVERIFY(table.post());
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(currentId(table), 6);

    // A new row outside the filter is written but not shown; the cursor stays.
    QVERIFY(table.append());
    QVERIFY(table.setValue(u"ID", 9));
    QVERIFY(table.setValue(u"BNR", 4));
    QVERIFY(table.post());
    QCOMPARE(currentId(table), 6);
    table.setFiltered(false);
    // All six original rows and the new ID 9 are in the store; the filter only hid some of them.
    QCOMPARE(table.recordCount(), 7);
}

void TestMemTable::editTakesTheLock()
{
    SharedTable table;
    fillResidents(table);
    QVERIFY(table.first());
    table.lockedElsewhere = true;
    QVERIFY(!table.edit());
    QVERIFY(table.lastError().contains(u"another terminal"_s));
    QCOMPARE(table.state(), Dataset::State::Browse);
    // Deleting needs the lock as well, so a row held elsewhere can be neither edited nor removed.
    QVERIFY(!table.remove());
    QCOMPARE(table.recordCount(), 6);

    table.lockedElsewhere = false;
    QVERIFY(table.edit());
    // Exactly one lock so far also means that the six appends made while filling the table took
    // none.
    QCOMPARE(table.locks, 1);
    QCOMPARE(table.unlocks, 0);
    table.cancel();
    QCOMPARE(table.unlocks, 1);
    QVERIFY(table.edit());
    QVERIFY(table.post());
    QVERIFY(table.remove());
    // The three locks are those of the cancelled edit, the posted edit and the delete; each way of
    // finishing gives its lock back.
    QCOMPARE(table.locks, 3);
    QCOMPARE(table.unlocks, 3);
}

void TestMemTable::editReadsAfresh()
{
    SharedTable table;
    fillResidents(table);
    QVERIFY(table.first());
    QCOMPARE(table.value(u"Name"), Value(u"Meier"_s));
    // The cursor has just read the old name and still holds it. edit() must fetch the row again,
    // or the user would work on outdated values and write them over the other writer's change.
    table.changeBehind(0, {1, u"Meier-Lang"_s, day("05.03.2013"), 12, u"M1"_s, 1});
    QVERIFY(table.edit());
    QCOMPARE(table.value(u"Name"), Value(u"Meier-Lang"_s));
    table.cancel();
}

void TestMemTable::currentRowIsReadOnce()
{
    SharedTable table;
    fillResidents(table);
    QVERIFY(table.first());
    // Taken after first(): moving to a row does not read it yet, the first value() does. All six
    // fields then cost one read, and the next row costs one more.
    const int before = table.reads;
    for (int field = 0; field < table.fields().size(); ++field)
        QVERIFY(table.value(field).isValid());
    QCOMPARE(table.reads, before + 1);
    QVERIFY(table.next());
    QCOMPARE(table.value(u"ID"), Value(2));
    QCOMPARE(table.value(u"Name"), Value(u"adler"_s));
    QCOMPARE(table.reads, before + 2);
}

void TestMemTable::staleStoreIsReread()
{
    SharedTable table;
    fillResidents(table);
    QVERIFY(table.first());
    table.writeBehind({7, u"Neu"_s, Value(), 3, Value(), Value()});
    // Moving on does not look at the store; first() and refresh() do.
    QVERIFY(table.next());
    QCOMPARE(table.recordCount(), 6);
    QVERIFY(table.first());
    QCOMPARE(table.recordCount(), 7);

    QVERIFY(table.setRecNo(3));
    table.writeBehind({8, u"Neuer"_s, Value(), 3, Value(), Value()});
    // The cursor stays on ID 4 although the rows behind it were read again.
    QVERIFY(table.refresh());
    QCOMPARE(table.recordCount(), 8);
    QCOMPARE(currentId(table), 4);

    table.writeBehind({9, u"Neuester"_s, Value(), 3, Value(), Value()});
    // locate() must also notice the stale store; without that it would search the old rows and
    // miss ID 9.
    QVERIFY(table.locate(u"ID"_s, 9));
}

void TestMemTable::indexOrder_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<IndexOptions>("options");
    QTest::addColumn<QList<int>>("order");

    using L = QList<int>;
    // Comparing by character code puts capitals before small letters, so Zander comes before
    // adler.
    QTest::newRow("text by code") << QStringList{u"Name"_s} << IndexOptions{} << L{4, 6, 1, 3, 2, 5};
    QTest::newRow("text without case, ties in natural order")
        << QStringList{u"name"_s} << order(true) << L{2, 4, 6, 1, 5, 3};
    // Descending order turns the keys but not the ties: Meier (1) still comes before meier (5),
    // and adler (2) before Adler (4).
    QTest::newRow("descending without case")
        << QStringList{u"Name"_s} << order(true, true) << L{3, 1, 5, 6, 2, 4};
    QTest::newRow("date, blank first") << QStringList{u"Datum"_s} << IndexOptions{} << L{5, 2, 4, 1, 3, 6};
    // Turning the order moves the blank date of ID 5 from the front to the end.
    QTest::newRow("date descending") << QStringList{u"Datum"_s} << order(false, true)
                                     << L{6, 1, 3, 4, 2, 5};
    // BNR still ascends while the days within each BNR run backwards: 3 gives 6, 3, 2 and 12 gives
    // 1, 4. The field name is given in small letters to show that case does not matter here
    // either.
    QTest::newRow("second field descending")
        << QStringList{u"BNR"_s, u"Datum"_s} << order(false, false, {u"datum"_s}) << L{6, 3, 2, 5, 1, 4};
    QTest::newRow("two fields") << QStringList{u"BNR"_s, u"Datum"_s} << IndexOptions{} << L{2, 3, 6, 5, 4, 1};
    QTest::newRow("natural") << QStringList{} << IndexOptions{} << L{1, 2, 3, 4, 5, 6};
}

void TestMemTable::indexOrder()
{
    QFETCH(QStringList, fields);
    QFETCH(IndexOptions, options);
    // This local hides the helper function order() for the rest of the test.
    QFETCH(QList<int>, order);
    MemTable table;
    fillResidents(table);
    QVERIFY2(table.setIndexFields(fields, options), qPrintable(table.lastError()));
    // The names come back spelled as they were passed in, not as the field list has them; one data
    // row uses "name" for the field Name.
    QCOMPARE(table.indexFields(), fields);
    QCOMPARE(ids(table), order);
}

void TestMemTable::namesInGermanOrder()
{
    MemTable table(fieldsOf("ID:I,Name:A40"));
    QVERIFY(table.open());
    // Müller is entered before Muller, and Strauß before Strauss, so the expected list can only
    // come from the name order and not from the order of entry.
    const QStringList names{u"Schwarz"_s, u"Schäfer"_s, u"schmidt"_s, u"Müller"_s, u"Muller"_s, u"Mueller"_s,
                            u"Öztürk"_s, u"Otto"_s, u"Strauß"_s, u"Strauss"_s, u"Straub"_s};
    for (int id = 0; id < names.size(); ++id)
        QVERIFY(appendRow(table, {id, names.at(id)}).isEmpty());
    IndexOptions options;
    options.nameOrder = true;
    table.addIndex(u"Namen"_s, {u"Name"_s}, options);
    QVERIFY(table.setIndexName(u"Namen"_s));
    QStringList got;
    for (bool more = table.first(); more; more = table.next())
        got << table.value(u"Name").toString();
    // Umlauts sort with their base letter and ß as ss, with case ignored: Mueller precedes Muller
    // because e comes before l, and Otto precedes Öztürk because t comes before z. Where names are
    // otherwise equal, the spelling without the special letter comes first.
    QCOMPARE(got, (QStringList{u"Mueller"_s, u"Muller"_s, u"Müller"_s, u"Otto"_s, u"Öztürk"_s, u"Schäfer"_s,
                               u"schmidt"_s, u"Schwarz"_s, u"Straub"_s, u"Strauss"_s, u"Strauß"_s}));
    // A key search finds its row in that order.
    QVERIFY(table.findKey({u"Schäfer"_s}));
    QCOMPARE(table.value(u"ID").toInt(), 1);
}

void TestMemTable::tiesKeepNaturalOrder_data()
{
    QTest::addColumn<IndexOptions>("options");
    QTest::newRow("ascending") << IndexOptions{};
    QTest::newRow("descending") << order(false, true);
    QTest::newRow("without case") << order(true);
}

void TestMemTable::tiesKeepNaturalOrder()
{
    // Enough rows that a sort would reach its unstable partitioning; rows with equal
    // keys must still come in the order they were entered.
    QFETCH(IndexOptions, options);
    MemTable table(fieldsOf("ID:I,Gruppe:A5"));
    QVERIFY(table.open());
    const QStringList groups{u"b"_s, u"A"_s, u"a"_s, u"C"_s};
    // The index runs 0, 3, 2, 1 and repeats, so the groups come as b, C, a, A with 75 rows each.
    // Without case, A and a merge into one group of 150 interleaved rows.
    for (int id = 0; id < 300; ++id)
        QVERIFY(appendRow(table, {id, groups.at((id * 7) % groups.size())}).isEmpty());
    QVERIFY(table.setIndexFields({u"Gruppe"_s}, options));
    QCOMPARE(table.recordCount(), 300);
    Value previousKey;
    int previousId = -1;
    for (bool more = table.first(); more; more = table.next()) {
        const Value key = table.value(u"Gruppe");
        const int id = table.value(u"ID").toInt();
        // The comparison has to use the same case rule as the index, or A and a would count as
        // different keys here while the index treats them as equal.
        const int c = compareValues(key, previousKey, {options.caseInsensitive});
        // Within a group the IDs must rise, in a descending index too. The first row has no
        // predecessor and is skipped by the test on previousId.
        if (previousId >= 0 && c == 0)
            QVERIFY2(id > previousId, qPrintable(u"%1 after %2"_s.arg(id).arg(previousId)));
        else if (previousId >= 0)
            QCOMPARE(c, options.descending ? -1 : 1);
        previousKey = key;
        previousId = id;
    }
}

void TestMemTable::namedIndexes()
{
    MemTable table;
    fillResidents(table);
    table.addIndex(u"IDXDatum"_s, {u"Datum"_s});
    table.addIndex(u"IDXName"_s, {u"Name"_s}, order(true));
    QVERIFY(table.setIndexName(u"IDXDatum"_s));
    QCOMPARE(table.indexName(), u"IDXDatum"_s);
    QCOMPARE(table.indexFields(), QStringList{u"Datum"_s});
    QCOMPARE(ids(table), (QList<int>{5, 2, 4, 1, 3, 6}));

    // Names are matched without regard to case, and the cursor keeps its row.
    QVERIFY(table.locate(u"ID"_s, 3));
    QVERIFY(table.setIndexName(u"idxname"_s));
    QCOMPARE(currentId(table), 3);
    // Zander is last by name, so the same row now has position 5 where it was 2 in natural order.
    QCOMPARE(table.recNo(), 5);
    QCOMPARE(ids(table), (QList<int>{2, 4, 6, 1, 5, 3}));

    // A failed change keeps the current index. Its name is reported as it was defined, not as the
    // "idxname" it was selected by.
    QVERIFY(!table.setIndexName(u"IDXNummer"_s));
    QVERIFY(table.lastError().contains(u"IDXNummer"_s));
    QCOMPARE(table.indexName(), u"IDXName"_s);

    // Redefining the current index reorders at once.
    table.addIndex(u"IDXName"_s, {u"Name"_s}, order(true, true));
    QCOMPARE(ids(table), (QList<int>{3, 1, 5, 6, 2, 4}));

    // addIndex() accepts a field that does not exist; the error appears only when the index is
    // selected.
    table.addIndex(u"IDXKaputt"_s, {u"Nummer"_s});
    QVERIFY(!table.setIndexName(u"IDXKaputt"_s));
    QVERIFY(table.lastError().contains(u"Nummer"_s));
    // A field marked as descending must be one of the index fields.
    QVERIFY(!table.setIndexFields({u"Name"_s}, order(false, false, {u"Datum"_s})));

    // An empty name drops the index and restores natural order.
    QVERIFY(table.setIndexName(QString()));
    QVERIFY(table.indexFields().isEmpty());
    QCOMPARE(ids(table), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// The index is BNR, then Datum, which gives the full order 2, 3, 6, 5, 4, 1. A range is a stretch
// of that list.
void TestMemTable::range_data()
{
    QTest::addColumn<Record>("low");
    QTest::addColumn<Record>("high");
    QTest::addColumn<QList<int>>("rows");

    using L = QList<int>;
    // A bound may name just the leading fields; BNR 3 alone then covers every day of that
    // resident.
    QTest::newRow("one resident") << Record{3} << Record{3} << L{2, 3, 6};
    // Both bounds are inclusive: 31.03. keeps ID 6, while ID 2 falls out because 01.03. lies
    // before the lower bound.
    QTest::newRow("resident and days") << Record{3, day("02.03.2013")} << Record{3, u"31.03.2013"_s} << L{3, 6};
    QTest::newRow("two residents") << Record{3} << Record{7} << L{2, 3, 6, 5};
    // Reversed bounds are swapped instead of giving an empty view.
    QTest::newRow("bounds given high first") << Record{12} << Record{3} << L{2, 3, 6, 5, 4, 1};
    QTest::newRow("key as text") << Record{u"12"_s} << Record{u"12"_s} << L{4, 1};
    QTest::newRow("open bounds") << Record{} << Record{} << L{2, 3, 6, 5, 4, 1};
    QTest::newRow("nothing in it") << Record{8} << Record{11} << L{};
}

void TestMemTable::range()
{
    QFETCH(Record, low);
    QFETCH(Record, high);
    QFETCH(QList<int>, rows);
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setIndexFields({u"BNR"_s, u"Datum"_s}));
    QVERIFY2(table.setRange(low, high), qPrintable(table.lastError()));
    QCOMPARE(ids(table), rows);
    // Also checked for the empty range, where the end mark must be set without any row to stand
    // on.
    QCOMPARE(table.eof(), true);
    table.cancelRange();
    QCOMPARE(table.recordCount(), 6);
}

void TestMemTable::rangeErrors()
{
    MemTable table;
    fillResidents(table);
    // A range is defined over the index fields, so without an index it is refused.
    QVERIFY(!table.setRange({3}, {3}));
    QVERIFY(table.lastError().contains(u"index"_s));
    QCOMPARE(table.recordCount(), 6);

    QVERIFY(table.setIndexFields({u"BNR"_s}));
    QVERIFY(!table.setRange({u"drei"_s}, {3}));
    QVERIFY(table.lastError().contains(u"BNR"_s));
    // Two values are more than the one index field can take. None of the refused ranges may narrow
    // the view.
    QVERIFY(!table.setRange({3, 4}, {3}));
    QCOMPARE(table.recordCount(), 6);

    // A change of order ends the range.
    QVERIFY(table.setRange({3}, {3}));
    QCOMPARE(table.recordCount(), 3);
    QVERIFY(table.setIndexFields({u"Name"_s}));
    QCOMPARE(table.recordCount(), 6);
}

// Each search starts on ID 6, so an ID of 6 afterwards means the cursor did not move. The index
// order is 2, 3, 6, 5, 4, 1.
void TestMemTable::findKey_data()
{
    QTest::addColumn<bool>("nearest");
    QTest::addColumn<Record>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("id");   // the row the cursor is on afterwards

    // BNR 12 occurs twice; the earlier day comes first in the index, so ID 4 is found and not ID
    // 1.
    QTest::newRow("first of a resident") << false << Record{12} << true << 4;
    QTest::newRow("full key") << false << Record{3, u"05.03.2013"_s} << true << 3;
    QTest::newRow("key as text") << false << Record{u"7"_s} << true << 5;
    QTest::newRow("missing key stays") << false << Record{5} << false << 6;
    QTest::newRow("missing full key stays") << false << Record{3, day("02.03.2013")} << false << 6;
    QTest::newRow("nearest exact") << true << Record{7} << true << 5;
    // No row has BNR 5, so the search stops at the next higher key, BNR 7.
    QTest::newRow("nearest above") << true << Record{5} << true << 5;
    QTest::newRow("nearest between days") << true << Record{3, day("03.03.2013")} << true << 3;
    QTest::newRow("nearest below all") << true << Record{1} << true << 2;
    // Nothing lies at or above 99, so the result is false, but unlike a failed findKey() the
    // cursor moves to the last row.
    QTest::newRow("nearest past the end") << true << Record{99} << false << 1;
}

void TestMemTable::findKey()
{
    QFETCH(bool, nearest);
    QFETCH(Record, key);
    QFETCH(bool, found);
    QFETCH(int, id);
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setIndexFields({u"BNR"_s, u"Datum"_s}));
    QVERIFY(table.locate(u"ID"_s, 6));
    QCOMPARE(nearest ? table.findNearest(key) : table.findKey(key), found);
    QCOMPARE(currentId(table), id);
}

// No index is set, so the search runs in natural order and the lowest matching ID wins.
void TestMemTable::locate_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<Record>("values");
    QTest::addColumn<LocateOptions>("options");
    QTest::addColumn<int>("id");   // -1: not found

    const QStringList name{u"Name"_s};
    QTest::newRow("exact") << name << Record{u"Meier"_s} << LocateOptions{} << 1;
    QTest::newRow("exact lower case") << name << Record{u"meier"_s} << LocateOptions{} << 5;
    QTest::newRow("case matters") << name << Record{u"MEIER"_s} << LocateOptions{} << -1;
    QTest::newRow("without case") << name << Record{u"MEIER"_s} << LocateOptions{.caseInsensitive = true} << 1;
    // With case observed "Ad" fits only Adler (4); the next row ignores case and meets adler (2)
    // first.
    QTest::newRow("partial") << name << Record{u"Ad"_s} << LocateOptions{.partialKey = true} << 4;
    QTest::newRow("partial without case") << name << Record{u"ad"_s}
                                          << LocateOptions{.caseInsensitive = true, .partialKey = true} << 2;
    QTest::newRow("part is not enough") << name << Record{u"Ad"_s} << LocateOptions{} << -1;
    QTest::newRow("two fields") << QStringList{u"BNR"_s, u"datum"_s} << Record{3, u"05.03.2013"_s}
                                << LocateOptions{} << 3;
    QTest::newRow("number given as text") << QStringList{u"BNR"_s} << Record{u"12"_s} << LocateOptions{} << 1;
    // A blank value is a valid search value and matches a blank field.
    QTest::newRow("blank day") << QStringList{u"Datum"_s} << Record{Value()} << LocateOptions{} << 5;
    // Eight characters cannot occur in an A5 field, so this is simply not found.
    QTest::newRow("longer than the field") << QStringList{u"Code"_s} << Record{u"A1234567"_s} << LocateOptions{}
                                           << -1;
}

void TestMemTable::locate()
{
    QFETCH(QStringList, fields);
    QFETCH(Record, values);
    QFETCH(LocateOptions, options);
    QFETCH(int, id);
    MemTable table;
    fillResidents(table);
    QCOMPARE(table.locate(fields, values, options), id >= 0);
    if (id >= 0)
        QCOMPARE(currentId(table), id);
}

void TestMemTable::locateFollowsViewOrder()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setIndexFields({u"Name"_s}));
    QVERIFY(table.locate(u"Name"_s, u"ADLER"_s, {.caseInsensitive = true}));
    QCOMPARE(currentId(table), 4);   // "Adler" sorts before "adler" by code
    QVERIFY(table.locate(u"BNR"_s, 3));
    QCOMPARE(currentId(table), 6);   // Becker comes first by name

    QVERIFY(table.setFilter(u"BNR<>3"_s));
    table.setFiltered(true);
    // ID 2 has BNR 3 and is hidden by the filter; locate() searches only the rows in view.
    QVERIFY(!table.locate(u"ID"_s, 2));
    // IDs 1, 4 and 5 are left, ordered Adler, Meier, meier by code, so the first name beginning
    // with m is that of ID 1.
    QVERIFY(table.locate(u"Name"_s, u"m"_s, {.caseInsensitive = true, .partialKey = true}));
    QCOMPARE(currentId(table), 1);
}

void TestMemTable::locateMissKeepsPosition()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setRecNo(3));
    QVERIFY(!table.locate(u"Name"_s, u"Niemand"_s));
    QCOMPARE(table.recNo(), 3);
    QVERIFY(!table.locate(u"Nummer"_s, 1));
    QVERIFY(table.lastError().contains(u"Nummer"_s));
    // Two fields need two values; a mismatch is refused without moving the cursor.
    QVERIFY(!table.locate({u"Name"_s, u"BNR"_s}, {u"Meier"_s}));
    QCOMPARE(table.recNo(), 3);
}

void TestMemTable::filterOnOff()
{
    MemTable table;
    fillResidents(table);
    // Setting the expression alone hides nothing until setFiltered(true). BNR 3 then gives IDs 2,
    // 3 and 6, and the date condition drops ID 2 with 01.03.
    QVERIFY(table.setFilter(u"BNR=3 and Datum>='02.03.2013'"_s));
    QCOMPARE(table.recordCount(), 6);
    table.setFiltered(true);
    QVERIFY(table.isFiltered());
    QCOMPARE(ids(table), (QList<int>{3, 6}));
    table.setFiltered(false);
    QCOMPARE(table.recordCount(), 6);
    table.setFiltered(true);
    // An empty expression lets all rows through even though filtering is still switched on.
    QVERIFY(table.setFilter(QString()));
    QCOMPARE(table.recordCount(), 6);

    // The filter works together with order and range.
    QVERIFY(table.setFilter(u"Datum<>NULL"_s));
    QVERIFY(table.setIndexFields({u"BNR"_s, u"Datum"_s}));
    // The range from 3 to 7 would include ID 5, but its Datum is blank and the filter removes it.
    QVERIFY(table.setRange({3}, {7}));
    QCOMPARE(ids(table), (QList<int>{2, 3, 6}));
}

void TestMemTable::loadFromMatchesFieldsByName()
{
    MemTable source;
    fillResidents(source);
    QVERIFY(source.setFilter(u"BNR=3"_s));
    source.setFiltered(true);
    QVERIFY(source.setIndexFields({u"Name"_s}));
    // By name the filtered source runs Becker (6), Zander (3), adler (2), so position 1 is ID 3.
    QVERIFY(source.setRecNo(1));

    MemTable copy(fieldsOf("id:I,NAME:A20,Zimmer:A10,BNR:N"));
    QVERIFY(copy.open());
    // This row must be gone after loading, as loadFrom() replaces the contents and does not add to
    // them.
    QVERIFY(appendRow(copy, {99, u"Alt"_s}).isEmpty());
    QVERIFY2(copy.loadFrom(source), qPrintable(copy.lastError()));
    QCOMPARE(copy.fields().size(), 4);
    QCOMPARE(ids(copy), (QList<int>{6, 3, 2}));   // the source's view, in its order
    QVERIFY(copy.first());
    QCOMPARE(copy.value(u"Name"), Value(u"Becker"_s));
    // A field the source lacks stays blank, and source fields the copy lacks are left out.
    QVERIFY(!copy.value(u"Zimmer").isValid());
    QCOMPARE(copy.value(u"BNR"), Value(3.0));     // converted to the copy's type
    QCOMPARE(currentId(source), 3);                // the source stays where it was
}

void TestMemTable::loadFromTakesFieldsWhenNoneSet()
{
    MemTable source;
    fillResidents(source);
    MemTable copy;
    // The copy has neither fields nor been opened; loading takes over the source's structure and
    // opens the table.
    QVERIFY(copy.loadFrom(source));
    QCOMPARE(copy.fields(), source.fields());
    QCOMPARE(ids(copy), (QList<int>{1, 2, 3, 4, 5, 6}));
    QVERIFY(copy.first());
    QCOMPARE(copy.record(), source.first() ? source.record() : Record());

    // Loading from itself or from a closed table is refused, and the six rows already loaded stay.
    QVERIFY(!copy.loadFrom(copy));
    MemTable closed(fieldsOf("ID:I"));
    QVERIFY(!copy.loadFrom(closed));
    QCOMPARE(copy.recordCount(), 6);
}

void TestMemTable::loadFromFailsWhole()
{
    MemTable source;
    fillResidents(source);
    MemTable copy(fieldsOf("ID:I,Name:A5"));
    QVERIFY(copy.open());
    QVERIFY(appendRow(copy, {99, u"Alt"_s}).isEmpty());
    // Meier and adler fit with five letters and Zander is the third row, so the failure comes
    // after two rows that would have been accepted. Neither of them may remain in the copy.
    QVERIFY(!copy.loadFrom(source));   // "Zander" is too long for A5
    QVERIFY2(copy.lastError().contains(u"row 3"_s), qPrintable(copy.lastError()));
    QCOMPARE(ids(copy), (QList<int>{99}));
}

void TestMemTable::closeForgetsEverything()
{
    MemTable table;
    fillResidents(table);
    table.addIndex(u"IDXDatum"_s, {u"Datum"_s});
    QVERIFY(table.setIndexName(u"IDXDatum"_s));
    QVERIFY(table.setRange({day("01.03.2013")}, {day("05.03.2013")}));
    QVERIFY(table.setFilter(u"BNR=3"_s));
    table.setFiltered(true);
    // The range covers IDs 2, 4, 1 and 3, and the filter leaves 2 and 3 of them.
    QCOMPARE(table.recordCount(), 2);

    table.close();
    QVERIFY(!table.isOpen());
    QCOMPARE(table.recordCount(), 0);
    // The field list survives close(), so the table opens again without setFields(). Rows, index
    // definitions, range and filter do not.
    QVERIFY(table.open());
    QCOMPARE(table.recordCount(), 0);
    QVERIFY(table.indexName().isEmpty());
    QVERIFY(!table.setIndexName(u"IDXDatum"_s));
    QVERIFY(table.filter().isEmpty());
    QVERIFY(!table.isFiltered());
    QVERIFY(appendRow(table, {1, u"Neu"_s, day("20.04.2013"), 5}).isEmpty());
    QCOMPARE(table.recordCount(), 1);
}

void TestMemTable::clearKeepsOpen()
{
    MemTable table;
    fillResidents(table);
    QVERIFY(table.setFilter(u"BNR=3"_s));
    table.setFiltered(true);
    // Unlike close(), clear() removes only the rows. The filter remains active, which is why the
    // second row appended below, with BNR 4, is stored but not shown.
    table.clear();
    QVERIFY(table.isOpen());
    QVERIFY(table.isEmpty());
    QVERIFY(table.eof() && table.bof());
    QVERIFY(appendRow(table, {1, u"Neu"_s, Value(), 3}).isEmpty());
    QVERIFY(appendRow(table, {2, u"Anders"_s, Value(), 4}).isEmpty());
    QCOMPARE(ids(table), (QList<int>{1}));
}

// The guiless main needs no display. The moc file is included below because a class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
