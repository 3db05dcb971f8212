// New documentation records get the day, the time to the minute, the resident, the
// author and the shift, into whichever of those fields their table has.
#include "fixtures.h"

#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using trovix::test::makeTable;
using trovix::test::readAll;

namespace {

// The 52 seconds and 345 milliseconds are there to be lost: every expected time of this moment
// below is 14:37 exactly. A stamp that kept them, or rounded up to 14:38, would fail the
// comparisons.
const QDateTime kNow(QDate(2026, 12, 14), QTime(14, 37, 52, 345));

// A stamp with every part filled in. Tests that need another case change one or two fields of
// their own copy. The umlaut in the shift name also checks that the text survives being written to
// the table and read back.
RecordStamp lateShiftStamp()
{
    RecordStamp s;
    s.now = kNow;
    s.residentNumber = 1042;
    s.loginName = QStringLiteral("SB");
    s.shiftName = QStringLiteral("Spätschicht");
    s.shiftColor = QStringLiteral("clYellow");
    s.shiftIndex = QStringLiteral("2");
    return s;
}

} // namespace

// Two ways lead to a stamped record. stampNewRecord() fills a record that the caller has already
// begun with append(), while RecordStamper::insert() begins the record itself and takes the values
// from its source. Both leave post() to the caller, and nothing counts as stored until then, so
// the tests read the file back after closing the table.
class TestRecordStamp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stampsTheFieldsTheTableHas_data();
    void stampsTheFieldsTheTableHas();
    void authorThatDoesNotFitIsRefused();
    void noResidentLeavesBnrEmpty();
    void stamperStartsAndStampsARecord();
};

void TestRecordStamp::stampsTheFieldsTheTableHas_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<Record>("expected");
    // An expected record lists its values in the order of the field list. An invalid QVariant
    // means the field was left empty, as Text is here because the stamp has nothing for it.
    QTest::newRow("protocol table") << "Datum:D,Zeit:T,BNR:I,KUERZEL:A20,SCHICHT:A30,SCHICHTCOLOR:A20,SchichtIDX:A5,Text:A40"
                                    << Record{QDate(2026, 12, 14), QTime(14, 37), 1042, QStringLiteral("SB"),
                                              QStringLiteral("Spätschicht"), QStringLiteral("clYellow"),
                                              QStringLiteral("2"), QVariant()};
    // The same values as text: 14.12.2026 fills its ten characters exactly and 14:37 its five.
    // Field names are matched whatever their case, and UHRZEIT serves as the time field.
    QTest::newRow("upper case, texts, Uhrzeit") << "DATUM:A10,UHRZEIT:A5,BNR:A10,Kuerzel:A10,Schicht:A30,SchichtColor:A20"
                                                << Record{QStringLiteral("14.12.2026"), QStringLiteral("14:37"),
                                                          QStringLiteral("1042"), QStringLiteral("SB"),
                                                          QStringLiteral("Spätschicht"), QStringLiteral("clYellow")};
    // A day field that can hold a time gets midnight, while VON gets the day together with the
    // minute. The missing shift fields are no error.
    QTest::newRow("time stamps, VON, no shift") << "Datum:@,VON:@,BNR:S,KUERZEL:A5,Bemerkung:M10"
                                                << Record{QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                                                          QDateTime(QDate(2026, 12, 14), QTime(14, 37)), 1042,
                                                          QStringLiteral("SB"), QVariant()};
    // VON comes first in the table but stays empty, because the choice goes by name and not by
    // position: VON takes the time only where there is no Zeit.
    QTest::newRow("Zeit before VON") << "VON:T,Zeit:T,BIS:T" << Record{QVariant(), QTime(14, 37), QVariant()};
    QTest::newRow("nothing to stamp") << "Nummer:I,Text:A20" << Record{QVariant(), QVariant()};
}

// Written, closed and read back from the file.
void TestRecordStamp::stampsTheFieldsTheTableHas()
{
    QFETCH(QString, fields);
    QFETCH(Record, expected);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_TEST.DB"), fields));
    {
        // The inner scope destroys the table before readAll() opens the file, so the comparison
        // sees what reached the disk and not what the table object remembers.
        PxTable table;
        QVERIFY(table.open(dir.path(), QStringLiteral("PD_TEST.DB")));
        QVERIFY(table.append());
        QString error;
        QVERIFY2(stampNewRecord(table, lateShiftStamp(), &error), qPrintable(error));
        QVERIFY2(table.post(), qPrintable(table.lastError()));
    }
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("PD_TEST.DB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(), expected);
}

// An author cut short would be somebody else: refused, nothing written.
void TestRecordStamp::authorThatDoesNotFitIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_TEST.DB"), QStringLiteral("Datum:D,KUERZEL:A3")));
    RecordStamp stamp = lateShiftStamp();
    // Eight characters for a field of three.
    stamp.loginName = QStringLiteral("s.brandt");
    RecordStamper stamper;
    stamper.setSource([stamp] { return stamp; });
    PxTable table;
    QVERIFY(table.open(dir.path(), QStringLiteral("PD_TEST.DB")));
    QString error;
    QVERIFY(!stamper.insert(table, &error));
    QVERIFY2(error.startsWith(QStringLiteral("KUERZEL: ")), qPrintable(error));
    // A refused insert must not leave a begun record behind, since the caller's next post() would
    // then write it without an author.
    QCOMPARE(table.state(), Dataset::State::Browse);
    table.close();
    QVERIFY(readAll(dir.path(), QStringLiteral("PD_TEST.DB")).isEmpty());
}

void TestRecordStamp::noResidentLeavesBnrEmpty()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_TEST.DB"), QStringLiteral("BNR:I,KUERZEL:A10")));
    RecordStamp stamp = lateShiftStamp();
    // A negative number means that no resident is chosen. BNR then stays empty instead of storing
    // -1, and the author is stamped all the same.
    stamp.residentNumber = -1;
    PxTable table;
    QVERIFY(table.open(dir.path(), QStringLiteral("PD_TEST.DB")));
    QVERIFY(!stampNewRecord(table, stamp));   // not inserting
    QVERIFY(table.append());
    QVERIFY(stampNewRecord(table, stamp));
    QVERIFY(table.post());
    table.close();
    QCOMPARE(readAll(dir.path(), QStringLiteral("PD_TEST.DB")), (QList<Record>{{QVariant(), QStringLiteral("SB")}}));
}

// The stamper asks its source at every insert: a record made later carries the later
// minute and the shift of that moment.
void TestRecordStamp::stamperStartsAndStampsARecord()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_TEST.DB"), QStringLiteral("Datum:D,Zeit:T,SCHICHT:A30")));
    RecordStamp stamp = lateShiftStamp();
    RecordStamper stamper;
    // Captured by reference, so the changes made to stamp further down reach the stamper. It is
    // declared before the stamper and therefore outlives it.
    stamper.setSource([&stamp] { return stamp; });
    PxTable table;
    QVERIFY(table.open(dir.path(), QStringLiteral("PD_TEST.DB")));
    QVERIFY(stamper.insert(table));
    QVERIFY(table.post());
    // Past midnight, so the day has to move on too. 0:04:59 becomes 0:04: the seconds are cut off,
    // not rounded.
    stamp.now = QDateTime(QDate(2026, 12, 15), QTime(0, 4, 59));
    stamp.shiftName = QStringLiteral("Nachtschicht");
    QVERIFY(stamper.insert(table));
    QVERIFY(table.post());
    table.close();
    QCOMPARE(readAll(dir.path(), QStringLiteral("PD_TEST.DB")),
             (QList<Record>{{QDate(2026, 12, 14), QTime(14, 37), QStringLiteral("Spätschicht")},
                            {QDate(2026, 12, 15), QTime(0, 4), QStringLiteral("Nachtschicht")}}));
}

QTEST_GUILESS_MAIN(TestRecordStamp)
#include "tst_recordstamp.moc"
