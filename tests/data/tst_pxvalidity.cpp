// Validity check files (.VAL): the Borland samples read as they are, and checks of
// every kind written by the documented layout beside tables of our own.

#include "fixtures.h"
#include "valfile.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxvalidity.h"
#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

// Exercises the parser for .VAL files and the writes that have to obey it, from two sources:
// sample tables whose checks are parsed directly, and a small table built on the spot. Table
// creates the database and its single record before any checks exist, then puts the .VAL beside
// it. The tests open the result through PxFile, attempt a write and compare the error text, the
// record count and the bytes in the directory. Checks the engine understands are enforced or
// supply defaults; others have to block writing while reading goes on. The metatype declarations
// let checks and options travel through QTest data columns.
Q_DECLARE_METATYPE(trovix::test::ValCheck)
Q_DECLARE_METATYPE(trovix::test::ValOptions)

namespace {

// The order matters in three places: row() fills the values by position, the .VAL holds a field's
// position counted from 0 (Text is 5), and messages count from 1 (Betrag is field 3). Moving a
// field means changing all of them.
const QString kFields = QStringLiteral("Name:A20,Anzahl:S,Betrag:N,Datum:D,Aktiv:L,Text:M10");

// A table with one record and the .VAL beside it.
struct Table {
    // The directory and its files vanish with the Table. The tests declare their PxFile after the
    // Table, so the file is destroyed first and the directory is removed last.
    QTemporaryDir dir;
    QString path;

    // The order is create, insert, close, then write the .VAL. The first record therefore goes in
    // unchecked: "Erster" would be refused by the minimum "M" that several cases use. False comes
    // back from any failed step, without its error text.
    bool make(const QList<ValCheck> &checks, const ValOptions &options = {}, const QByteArray &sortOrder = {})
    {
        path = dir.filePath(QStringLiteral("T.DB"));
        FieldList list;
        QString error;
        paradox::CreateOptions create;
        create.sortOrder = sortOrder;
        if (!parseFieldList(kFields, &list, &error) || !PxFile::create(path, list, create, &error))
            return false;
        PxFile f;
        if (!f.open(path, true, {}, &error)
            || !f.insert({QStringLiteral("Erster"), 12, 1.5, QDate(2024, 5, 1), true, QStringLiteral("Notiz")}, nullptr,
                         &error))
            return false;
        f.close();
        return writeVal(buildValFile(path, checks, options));
    }
    // Empty bytes count as a failure, so a build that yields nothing fails the test at once
    // instead of leaving an empty .VAL whose refusal could be mistaken for the expected one.
    bool writeVal(const QByteArray &bytes) const { return !bytes.isEmpty() && writeBytes(valPath(), bytes); }
    QString valPath() const { return dir.filePath(QStringLiteral("T.VAL")); }
    // Every file of the table, to show that a refused write left them as they were.
    QByteArray files() const
    {
        // Sorting by name and putting each name before its content makes two snapshots comparable
        // as plain bytes. A file that was added, removed or renamed shows up just as a changed one
        // does.
        QByteArray all;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
            all += name.toLatin1() + ':' + readBytes(dir.filePath(name)) + '\n';
        return all;
    }
    // Reads the table afresh from disk, apart from the PxFile under test. A row that does not
    // exist gives an empty Record, since value() falls back to a default.
    Record record(int row) const { return readAll(dir.path(), QStringLiteral("T.DB")).value(row); }
};

// Builds a record in the order of kFields. Whatever is left out is NULL, and Aktiv and Text are
// NULL in each record made here, which the cases on required fields and on defaults depend on.
Record row(const QVariant &name, const QVariant &anzahl = {}, const QVariant &betrag = {}, const QVariant &datum = {})
{
    return {name, anzahl, betrag, datum, {}, {}};
}

} // namespace

// QTest runs each _data slot before the test of the same name and calls that test once per row.
// The tests share no members, since each builds its own table or opens a sample, so they can run
// singly or in another order.
class TestPxValidity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void borlandSamples_data();
    void borlandSamples();
    void checksOnWrites_data();
    void checksOnWrites();
    void defaultOnInsertOnly();
    void unhonouredFileStopsWrites_data();
    void unhonouredFileStopsWrites();
    void fileFollowedBetweenWrites();
    void garbledFilesNeverCrash();
    void nurseReadsGerman_data();
    void nurseReadsGerman();
    void toolReportsIt();
};

// The samples of versions 9 and 11 read to their last byte; what they demand decides
// whether our engine may write beside them.
void TestPxValidity::borlandSamples_data()
{
    QTest::addColumn<QString>("table");
    // Matched as a fragment of the parser's refusal, so a row need not spell out the whole
    // sentence.
    QTest::addColumn<QString>("refusal");     // empty: honoured
    // The field counts from 0 and the other parts are flags for presence, not values. "0:1:0:0:1"
    // reads as the first field, required, no minimum, no maximum, with a default. A refused file
    // has no rules, hence the empty string in those rows.
    QTest::addColumn<QString>("rules");       // field:required:min:max:default, in order

    QTest::newRow("required field (paradox-ascii)") << "joins/paradox-ascii.db" << "" << "0:1:0:0:0";
    QTest::newRow("required with default (logical)") << "fields/logical.db" << "" << "0:1:0:0:1";
    // Both pictures have to be named, in field order and joined by a comma, so the parser may not
    // stop at the first check it cannot honour.
    QTest::newRow("pictures (ZIPCODES)") << "areas/ZIPCODES.DB" << "a picture on field \"Zip\", a picture on field \"State\"" << "";
    QTest::newRow("pictures (AREACODE)") << "db/AREACODE.DB" << "a picture on field \"Area Code\"" << "";
    QTest::newRow("table lookup (joinb)") << "joins/joinb.db" << "a table lookup on field \"Id\"" << "";
    QTest::newRow("referential integrity (fk1)") << "joins/fk1.db" << "referential integrity" << "";
    QTest::newRow("parent of an integrity (primary)") << "joins/primary.db" << "referential integrity" << "";
    QTest::newRow("version 1 (mtdemo)") << "mtdemo/CUSTOMER.DB" << "its version 1 is not known" << "";
}

// Calls the parser directly instead of going through a write. The table is opened read-only, just
// for the field list and the code page that the parser needs to make sense of the bytes.
void TestPxValidity::borlandSamples()
{
    TROVIX_NEED_FIXTURES();
    QFETCH(QString, table);
    QFETCH(QString, refusal);
    QFETCH(QString, rules);
    PxFile f;
    QString error;
    QVERIFY2(f.open(fixturePath(table), false, samplePassword(table), &error), qPrintable(error));
    const QString val = PxFile::companion(fixturePath(table), QStringLiteral(".VAL"));
    // A sample without its .VAL has to fail here; otherwise the parser would be handed the bytes
    // of a file that was never found.
    QVERIFY(!val.isEmpty());
    const paradox::ValidityRules parsed = paradox::parseValidityFile(readBytes(val), f.fields(), f.codePage());
    // A refusal and rules exclude each other: a file that is refused may not hand over the checks
    // that were understood, or a caller could enforce half of them.
    if (refusal.isEmpty()) {
        QCOMPARE(parsed.refusal, QString());
    } else {
        QVERIFY2(parsed.refusal.contains(refusal), qPrintable(parsed.refusal));
        QVERIFY(parsed.rules.isEmpty());
    }
    QStringList got;
    for (const paradox::ValidityRule &r : parsed.rules)
        got << QStringLiteral("%1:%2:%3:%4:%5").arg(r.field).arg(int(r.required)).arg(int(!r.minimum.isEmpty()))
                   .arg(int(!r.maximum.isEmpty())).arg(int(!r.defaultValue.isEmpty()));
    // This holds for refused files as well: no rules were collected, and joining an empty list
    // gives the empty string their rows expect.
    QCOMPARE(got.join(QLatin1Char(' ')), rules);
    // logical.val's default is the logical true as a record holds it.
    if (table == QLatin1String("fields/logical.db"))
        QCOMPARE(parsed.rules.first().defaultValue.toHex(), QByteArray("81"));
}

void TestPxValidity::checksOnWrites_data()
{
    // Each row is one check, the table's sort order, the record to insert and a fragment of the
    // expected refusal. A ValCheck is filled by position: field, required, minimum, maximum,
    // default, then the kinds the engine does not honour.
    QTest::addColumn<ValCheck>("check");
    QTest::addColumn<QByteArray>("sortOrder");
    QTest::addColumn<Record>("record");
    QTest::addColumn<QString>("refused");    // empty: written

    const QByteArray byDefault;   // the code page's
    QTest::newRow("required, blank") << ValCheck{QStringLiteral("Name"), true} << byDefault << row({}, 3)
                                     << "field \"Name\" is required";
    QTest::newRow("required, given") << ValCheck{QStringLiteral("Name"), true} << byDefault << row(QStringLiteral("x")) << "";
    // A memo can be required too, although it may carry no minimum or maximum. row() leaves Text
    // blank, so this record is refused although its Name is given.
    QTest::newRow("required memo, blank")
        << ValCheck{QStringLiteral("Text"), true} << byDefault << row(QStringLiteral("x")) << "field \"Text\" is required";
    // With the next row this pins the bound as inclusive: 9 is refused and 10 is written.
    QTest::newRow("minimum short, below") << ValCheck{QStringLiteral("Anzahl"), false, 10} << byDefault
                                          << row(QStringLiteral("x"), 9) << "field \"Anzahl\" is below the minimum 10";
    QTest::newRow("minimum short, on it") << ValCheck{QStringLiteral("Anzahl"), false, 10} << byDefault
                                          << row(QStringLiteral("x"), 10) << "";
    // The sign has to count. Compared by magnitude, 6 would lie above 5 and the value -6 would
    // pass a minimum of -5.
    QTest::newRow("minimum short, negative")
        << ValCheck{QStringLiteral("Anzahl"), false, -5} << byDefault << row(QStringLiteral("x"), -6)
        << "field \"Anzahl\" is below the minimum -5";
    // A blank is not smaller than a minimum. Refusing blanks is the job of the required flag
    // alone, which is off here.
    QTest::newRow("minimum, blank passes") << ValCheck{QStringLiteral("Anzahl"), false, 10} << byDefault
                                           << row(QStringLiteral("x")) << "";
    // The message writes the bound with a decimal comma, 99,5, though the check was given as 99.5.
    QTest::newRow("maximum number, above") << ValCheck{QStringLiteral("Betrag"), false, {}, 99.5} << byDefault
                                           << row(QStringLiteral("x"), {}, 99.75)
                                           << "field \"Betrag\" is above the maximum 99,5";
    // With no minimum set the lower end is open, so even -1000 is written.
    QTest::newRow("maximum number, below") << ValCheck{QStringLiteral("Betrag"), false, {}, 99.5} << byDefault
                                           << row(QStringLiteral("x"), {}, -1000.0) << "";
    QTest::newRow("maximum date, after")
        << ValCheck{QStringLiteral("Datum"), false, {}, QDate(2024, 12, 31)} << byDefault
        << row(QStringLiteral("x"), {}, {}, QDate(2025, 1, 1)) << "field \"Datum\" is above the maximum 31.12.2024";
    QTest::newRow("range date, inside")
        << ValCheck{QStringLiteral("Datum"), false, QDate(2024, 1, 1), QDate(2024, 12, 31)} << byDefault
        << row(QStringLiteral("x"), {}, {}, QDate(2024, 2, 29)) << "";
    // One day before the range. Both bounds are set, and the message has to name the one that was
    // broken.
    QTest::newRow("minimum date, before")
        << ValCheck{QStringLiteral("Datum"), false, QDate(2024, 1, 1), QDate(2024, 12, 31)} << byDefault
        << row(QStringLiteral("x"), {}, {}, QDate(2023, 12, 31)) << "field \"Datum\" is below the minimum 01.01.2024";
    // Alpha values compare in the table's sort order.
    QTest::newRow("minimum alpha, below") << ValCheck{QStringLiteral("Name"), false, QStringLiteral("M")} << byDefault
                                          << row(QStringLiteral("Anna")) << "field \"Name\" is below the minimum M";
    QTest::newRow("minimum alpha, above") << ValCheck{QStringLiteral("Name"), false, QStringLiteral("M")} << byDefault
                                          << row(QStringLiteral("Otto")) << "";
    // Under a dictionary order letters go by the alphabet whatever their case, where
    // the bytes would put "anna" after "M".
    QTest::newRow("minimum alpha, dictionary order")
        << ValCheck{QStringLiteral("Name"), false, QStringLiteral("M")} << QByteArray("ANSIINTL")
        << row(QStringLiteral("anna")) << "field \"Name\" is below the minimum M";
    QTest::newRow("minimum alpha, dictionary order, above")
        << ValCheck{QStringLiteral("Name"), false, QStringLiteral("M")} << QByteArray("ANSIINTL")
        << row(QStringLiteral("otto")) << "";
    // Where the order cannot tell, the write is refused rather than guessed.
    QTest::newRow("minimum alpha, dictionary order, accent")
        << ValCheck{QStringLiteral("Name"), false, QStringLiteral("M")} << QByteArray("ANSIINTL")
        << row(QStringLiteral("Ärger")) << "field \"Name\" cannot be compared with its minimum M under sort order \"ANSIINTL\"";
    // "Anna" and "M" differ in their first plain letter, yet the write is refused: an order the
    // engine does not know gives no answer even where one looks obvious.
    QTest::newRow("maximum alpha, unknown order")
        << ValCheck{QStringLiteral("Name"), false, {}, QStringLiteral("M")} << QByteArray("BLLT1DE0")
        << row(QStringLiteral("Anna")) << "field \"Name\" cannot be compared with its maximum M under sort order \"BLLT1DE0\"";
}

// Inserts one record under one check. Success has to add exactly that record; refusal has to leave
// the directory byte for byte as it was, for the insert and then for an update to the same values.
void TestPxValidity::checksOnWrites()
{
    QFETCH(ValCheck, check);
    QFETCH(QByteArray, sortOrder);
    QFETCH(Record, record);
    QFETCH(QString, refused);
    Table t;
    QVERIFY(t.make({check}, {}, sortOrder));
    // Taken after make() and before the file is opened for writing, so that traces of a refused
    // write anywhere in the directory would show in the comparison.
    const QByteArray before = t.files();
    PxFile f;
    QString error;
    QVERIFY2(f.open(t.path, true, {}, &error), qPrintable(error));
    const bool inserted = f.insert(record, nullptr, &error);
    if (refused.isEmpty()) {
        QVERIFY2(inserted, qPrintable(error));
        // One record from make() and the one just inserted.
        QCOMPARE(f.header().numRecords, quint32(2));
    } else {
        QVERIFY(!inserted);
        // Three parts are pinned separately: the table in front, the reason in the middle, and the
        // closing words that name the .VAL and state that nothing was written.
        QVERIFY2(error.startsWith(QLatin1String("T.DB: ")) && error.contains(refused)
                     && error.contains(QLatin1String("validity checks (T.VAL); nothing was written")),
                 qPrintable(error));
        QCOMPARE(t.files(), before);
        // An update to the same values is held to the same checks.
        const Record first = t.record(0);
        Record changed = record;
        // A handle is the record's offset in the file. The first block starts right after the
        // header and its own block header takes 6 bytes, so headerSize + 6 is the first record.
        // The old content is passed along with the new.
        QVERIFY(!f.update(f.header().headerSize + 6, first, changed, nullptr, &error));
        QVERIFY2(error.contains(refused), qPrintable(error));
        QCOMPARE(t.files(), before);
    }
    // Runs after both outcomes: a .VAL that can be honoured is no fault, and a refused write must
    // not have damaged the table.
    QCOMPARE(f.check(), QStringList());
}

// A default fills a field left blank when a record is inserted, never when one is
// changed: the field may have been emptied on purpose.
void TestPxValidity::defaultOnInsertOnly()
{
    Table t;
    // Aktiv is both required and given a default. The first insert leaves it blank and has to
    // succeed, which works only if defaults are filled in before the required flag is tested.
    QVERIFY(t.make({ValCheck{QStringLiteral("Anzahl"), false, {}, {}, 7}, ValCheck{QStringLiteral("Aktiv"), true, {}, {}, true}}));
    PxFile f;
    QString error;
    QVERIFY2(f.open(t.path, true, {}, &error), qPrintable(error));
    qint64 handle = 0;
    QVERIFY2(f.insert(row(QStringLiteral("neu")), &handle, &error), qPrintable(error));
    const Record added = t.record(1);
    QCOMPARE(added.at(1).toInt(), 7);
    QCOMPARE(added.at(4).toBool(), true);
    // A value that was given wins over the default: 3 stays 3 and does not become 7.
    QVERIFY2(f.insert(row(QStringLiteral("gegeben"), 3), nullptr, &error), qPrintable(error));
    QCOMPARE(t.record(2).at(1).toInt(), 3);

    // Copied from the stored record, so that Anzahl is the one difference and Aktiv keeps the true
    // it got from its default.
    Record emptied = added;
    emptied[1] = Value();
    QVERIFY2(f.update(handle, added, emptied, nullptr, &error), qPrintable(error));
    QVERIFY(isNull(t.record(1).at(1)));
    // The required logical may not be emptied, default or not.
    Record noFlag = t.record(1);
    noFlag[4] = Value();
    // The old content is read again because the update before it emptied Anzahl; the copy in added
    // no longer matches the file.
    QVERIFY(!f.update(handle, t.record(1), noFlag, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("field \"Aktiv\" is required")), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
}

// Each row starts from checks and options, may then damage the finished file by length or by a
// single byte, and names the reason the engine has to give.
void TestPxValidity::unhonouredFileStopsWrites_data()
{
    QTest::addColumn<QList<ValCheck>>("checks");
    QTest::addColumn<ValOptions>("options");
    // Zero keeps the length, and a negative number drops that many bytes from the end, so -3
    // removes the last three.
    QTest::addColumn<int>("cutTo");           // > 0: the file cut to that many bytes
    QTest::addColumn<int>("garbleAt");        // >= 0: that byte set to 0xFF
    QTest::addColumn<QString>("why");

    // These bounds are honourable by themselves, and the records written later carry 50, which
    // lies inside 1 to 100. A refusal can therefore come only from what the row adds or damages.
    const QList<ValCheck> plain{ValCheck{QStringLiteral("Anzahl"), false, 1, 100}};
    QTest::newRow("picture") << QList<ValCheck>{ValCheck{QStringLiteral("Name"), false, {}, {}, {}, "&*?"}} << ValOptions{}
                             << 0 << -1 << "a picture on field \"Name\"";
    QTest::newRow("table lookup") << QList<ValCheck>{ValCheck{QStringLiteral("Anzahl"), false, {}, {}, {}, {}, "ANZAHL.DB"}}
                                  << ValOptions{} << 0 << -1 << "a table lookup on field \"Anzahl\"";
    QTest::newRow("referential integrity") << plain << ValOptions{0x0B, true} << 0 << -1 << "referential integrity";
    QTest::newRow("check of unknown kind")
        << QList<ValCheck>{ValCheck{QStringLiteral("Anzahl"), false, {}, {}, {}, {}, {}, 0x6B000001}} << ValOptions{} << 0
        << -1 << "a check of unknown kind on field \"Anzahl\"";
    // The empty reason marks the case the test builds by hand; it fills in the expected text
    // itself.
    QTest::newRow("minimum on a memo") << QList<ValCheck>{} << ValOptions{} << 0 << -1 << "";
    QTest::newRow("version 1") << plain << ValOptions{1} << 0 << -1 << "its version 1 is not known";
    QTest::newRow("version 12") << plain << ValOptions{12} << 0 << -1 << "its version 12 is not known";
    QTest::newRow("cut in the head") << plain << ValOptions{} << 20 << -1 << "the file is cut short";
    QTest::newRow("cut in the checks") << plain << ValOptions{} << 0x40 << -1 << "cannot be read";
    QTest::newRow("cut in the names") << plain << ValOptions{} << -3 << -1 << "cannot be read";
    QTest::newRow("tail offset garbled") << plain << ValOptions{} << 0 << 0x0A << "cannot be read";
    // The byte at 0x35 holds a field's position. Set to 0xFF it asks for field 255 in a table of
    // six.
    QTest::newRow("field number garbled") << plain << ValOptions{} << 0 << 0x35 << "cannot be read";
    QTest::newRow("unknown content in the head") << plain << ValOptions{} << 0 << 0x20 << "unknown content in its head";
    // The builder swaps one name for another. Betrag is at position 2 counted from 0, and the
    // message reports it as field 3.
    QTest::newRow("another table's names")
        << plain << ValOptions{0x0B, false, QStringLiteral("Betrag"), QStringLiteral("Preis")} << 0 << -1
        << "does not belong to this table: its field 3 is \"Preis\"";
    QTest::newRow("another table's fields") << plain << ValOptions{0x0B, false, {}, {}, true} << 0 << -1
                                            << "does not belong to this table: it names 5 fields, the table has 6";
}

// A .VAL the engine cannot honour stops every write to the table with a message that
// names it and why; every file stays as it was, reading goes on, check reports it.
void TestPxValidity::unhonouredFileStopsWrites()
{
    QFETCH(QList<ValCheck>, checks);
    QFETCH(ValOptions, options);
    QFETCH(int, cutTo);
    QFETCH(int, garbleAt);
    QFETCH(QString, why);
    Table t;
    if (why.isEmpty()) {
        // The writer takes no minimum for a memo, so the entry is made by hand: the
        // entry of Name (20 bytes) turned into one for the memo Text (as many bytes).
        QVERIFY(t.make({ValCheck{QStringLiteral("Name"), false, QStringLiteral("A")}}));
        QByteArray bytes = readBytes(t.valPath());
        // Positions count from 0, so 5 is Text, the sixth field of kFields.
        bytes[0x35] = char(5);
        QVERIFY(t.writeVal(bytes));
        why = QStringLiteral("a minimum or maximum on the memo field \"Text\"");
    } else {
        QVERIFY(t.make(checks, options));
    }
    QByteArray bytes = readBytes(t.valPath());
    // A negative cut is resolved against the real size, so a row can aim at the end without
    // knowing how long the built file is.
    if (cutTo != 0)
        bytes.truncate(cutTo > 0 ? cutTo : bytes.size() + cutTo);
    if (garbleAt >= 0)
        bytes[garbleAt] = char(0xFF);
    QVERIFY(t.writeVal(bytes));
    // Taken after the damage is on disk, so the comparison below shows what the refused writes did
    // and not what the test did.
    const QByteArray before = t.files();
    const Record first = t.record(0);

    PxFile f;
    QString error;
    QVERIFY2(f.open(t.path, true, {}, &error), qPrintable(error));
    // Opening for writing succeeds despite the bad .VAL; the refusal comes with the write.
    QVERIFY(!f.insert(row(QStringLiteral("x"), 50), nullptr, &error));
    QVERIFY2(error.startsWith(QLatin1String("T.DB: its validity checks (T.VAL) cannot be honoured by this program: "))
                 && error.contains(why) && error.endsWith(QLatin1String("writes to this table are refused, nothing was written")),
             qPrintable(error));
    QVERIFY(!f.insertMany({row(QStringLiteral("y"), 50)}, &error));
    QVERIFY(!f.update(f.header().headerSize + 6, first, row(QStringLiteral("z"), 50), nullptr, &error));
    // A removal stores no value that could break a rule, yet it is refused as well, since the
    // unread checks might forbid it.
    QVERIFY(!f.remove(f.header().headerSize + 6, first, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(t.files(), before);
    // Reading does not depend on the .VAL: the single record still comes back whole.
    QCOMPARE(readAll(t.dir.path(), QStringLiteral("T.DB")), QList<Record>{first});
    const QStringList faults = f.check();
    // Exactly one entry: the .VAL is reported once and nothing else in the table counts as
    // damaged.
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(why) && faults.first().endsWith(QLatin1String("writes are refused")),
             qPrintable(faults.first()));
}

// The file is read again when it changes between writes, and a removed one lifts
// the refusal.
void TestPxValidity::fileFollowedBetweenWrites()
{
    Table t;
    QVERIFY(t.make({ValCheck{QStringLiteral("Anzahl"), false, 10}}));
    PxFile f;
    QString error;
    QVERIFY2(f.open(t.path, true, {}, &error), qPrintable(error));
    QVERIFY(!f.insert(row(QStringLiteral("a"), 5), nullptr, &error));
    // Replaced while f stays open. The value 5 was refused under the minimum 10 and has to pass
    // under 1 without reopening, so rules kept from the earlier write would fail the next line.
    QVERIFY(t.writeVal(buildValFile(t.path, {ValCheck{QStringLiteral("Anzahl"), false, 1}})));
    QVERIFY2(f.insert(row(QStringLiteral("b"), 5), nullptr, &error), qPrintable(error));
    QVERIFY(t.writeVal(buildValFile(t.path, {ValCheck{QStringLiteral("Name"), false, {}, {}, {}, "&&"}})));
    QVERIFY(!f.insert(row(QStringLiteral("c"), 5), nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("a picture on field \"Name\"")), qPrintable(error));
    QVERIFY(QFile::remove(t.valPath()));
    // With no .VAL there are no checks left, and the picture read a moment ago must not linger.
    QVERIFY2(f.insert(row(QStringLiteral("d"), 5), nullptr, &error), qPrintable(error));
    // Found without regard to case, as Borland's tools name it either way.
    QVERIFY(writeBytes(t.dir.filePath(QStringLiteral("t.val")), buildValFile(t.path, {ValCheck{QStringLiteral("Anzahl"), false, 10}})));
    QVERIFY(!f.insert(row(QStringLiteral("e"), 5), nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("below the minimum 10")), qPrintable(error));
    // The first record plus "b" and "d"; the inserts of "a", "c" and "e" were refused.
    QCOMPARE(f.header().numRecords, quint32(3));
    // A name in another mix of cases is found too.
    QVERIFY(QFile::remove(t.dir.filePath(QStringLiteral("t.val"))));
    QVERIFY(writeBytes(t.dir.filePath(QStringLiteral("T.Val")), buildValFile(t.path, {ValCheck{QStringLiteral("Anzahl"), false, 10}})));
    // A fresh PxFile has nothing remembered from earlier lookups, so it has to find T.Val by
    // itself. The message below carries the name as it is spelled on disk.
    PxFile reopened;
    QVERIFY2(reopened.open(t.path, true, {}, &error), qPrintable(error));
    QVERIFY(!reopened.insert(row(QStringLiteral("f"), 5), nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("below the minimum 10 of the validity checks (T.Val)")), qPrintable(error));
}

// Every byte changed and every length cut: the reader never reads past the file, and
// what it takes is either refused or rules that fit the table's fields.
void TestPxValidity::garbledFilesNeverCrash()
{
    Table t;
    QVERIFY(t.make({ValCheck{QStringLiteral("Name"), true, QStringLiteral("B"), QStringLiteral("Y")},
                    ValCheck{QStringLiteral("Datum"), false, QDate(2020, 1, 1), {}, QDate(2024, 1, 1)}}));
    const QByteArray good = readBytes(t.valPath());
    PxFile f;
    QString error;
    QVERIFY2(f.open(t.path, false, {}, &error), qPrintable(error));
    const QList<paradox::PxField> fields = f.fields();
    // Proves that the undamaged file parses into two rules, so the loops below start from
    // something the parser accepts and not from a file it refuses anyway.
    QCOMPARE(paradox::parseValidityFile(good, fields, f.codePage()).rules.size(), 2);
    // States what has to hold for whatever bytes come in: either a refusal without rules, or rules
    // whose field exists and whose values are empty or exactly as long as the field. For Name that
    // is 20 bytes; another length would not line up with the stored record when the two are
    // compared.
    auto sound = [&](const QByteArray &bytes) {
        const paradox::ValidityRules r = paradox::parseValidityFile(bytes, fields, f.codePage());
        if (!r.refusal.isEmpty())
            return r.rules.isEmpty();
        for (const paradox::ValidityRule &rule : r.rules) {
            if (rule.field < 0 || rule.field >= fields.size())
                return false;
            const int bytesOfField = fields[rule.field].bytes;
            for (const QByteArray *v : {&rule.minimum, &rule.maximum, &rule.defaultValue})
                if (!v->isEmpty() && v->size() != bytesOfField)
                    return false;
        }
        return true;
    };
    // Starts with the empty file and stops one byte short of the full one, which was checked
    // above.
    for (qsizetype length = 0; length < good.size(); ++length)
        QVERIFY2(sound(good.left(length)), qPrintable(QStringLiteral("cut to %1").arg(length)));
    for (qsizetype at = 0; at < good.size(); ++at) {
        // Each position takes the two smallest values and the largest value with and without the
        // top bit, which turns counts, offsets and lengths into zero, tiny and far too large ones.
        for (const char value : {char(0x00), char(0x01), char(0x7F), char(0xFF)}) {
            QByteArray bytes = good;
            bytes[at] = value;
            QVERIFY2(sound(bytes), qPrintable(QStringLiteral("byte %1 set to %2").arg(at).arg(uchar(value))));
        }
    }
}

// The left column repeats engine messages word for word, the same wording the write tests look
// for. Rewording a message in the engine means changing it here and in the translation together.
void TestPxValidity::nurseReadsGerman_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("nurse");
    QTest::newRow("required") << "T.DB: field \"Name\" is required of the validity checks (T.VAL); nothing was written"
                              << "Das Feld Name der Tabelle T.DB muss ausgefüllt sein. Es wurde nichts gespeichert.";
    QTest::newRow("minimum") << "T.DB: field \"Anzahl\" is below the minimum 10 of the validity checks (T.VAL); nothing was written"
                             << "Der Wert im Feld Anzahl der Tabelle T.DB ist kleiner als der kleinste erlaubte Wert 10. "
                                "Es wurde nichts gespeichert.";
    QTest::newRow("maximum") << "T.DB: field \"Datum\" is above the maximum 31.12.2024 of the validity checks (T.VAL); "
                                "nothing was written"
                             << "Der Wert im Feld Datum der Tabelle T.DB ist größer als der größte erlaubte Wert "
                                "31.12.2024. Es wurde nichts gespeichert.";
    // The technical reason, here referential integrity, is dropped from the German text; the
    // reader is told to inform the administration instead.
    QTest::newRow("not honoured")
        << "T.DB: its validity checks (T.VAL) cannot be honoured by this program: referential integrity; writes to this "
           "table are refused, nothing was written"
        << "Die Tabelle T.DB hat Gültigkeitsregeln, die dieses Programm nicht einhalten kann. Es wurde nichts "
           "gespeichert. Bitte die Verwaltung benachrichtigen.";
}

// Needs no table, since the translation works from the message text alone.
void TestPxValidity::nurseReadsGerman()
{
    QFETCH(QString, engine);
    QFETCH(QString, nurse);
    QCOMPARE(DatabaseSession::userText(engine), nurse);
}

// Runs the table tool as a separate program and relies on its exit code: 1 when the check finds a
// fault, 0 once the .VAL that caused it has been deleted.
void TestPxValidity::toolReportsIt()
{
    Table t;
    QVERIFY(t.make({ValCheck{QStringLiteral("Name"), false, {}, {}, {}, "*!"}}));
    QByteArray out;
    QCOMPARE(runTool(tableToolPath(), {QStringLiteral("check"), t.path}, &out), 1);
    QVERIFY2(out.contains("validity checks (T.VAL) cannot be honoured by this program: it holds checks this program "
                          "does not honour: a picture on field \"Name\"; writes are refused"),
             out.constData());
    QVERIFY(QFile::remove(t.valPath()));
    QCOMPARE(runTool(tableToolPath(), {QStringLiteral("check"), t.path}, &out), 0);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPxValidity)
#include "tst_pxvalidity.moc"
