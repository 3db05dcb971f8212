/*
 * Checks when a resident's attendance record for a month is created and which code each of its day
 * fields receives. Each test writes a small attendance table to a temporary folder, opens it and
 * calls ensureMonthRecord() with periods, holidays and the current codes. It then compares the
 * result with the record the table is left on, or with the file read again, to see what was really
 * stored.
 */
#include "calendar/holidays.h"
#include "calendar/monthrecord.h"
#include "calendar/periods.h"
#include "calendarfixture.h"
#include "data/paradox/pxtable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;

// Lets EnsureResult be stored in a test data column. The macro has to stand at global scope, ahead
// of the first addColumn for the type.
Q_DECLARE_METATYPE(trovix::calendar::EnsureResult)

namespace {

// The single rule gives 3 October, so among the months tested here just October meets a holiday.
HolidayList holidaysOf(int year)
{
    HolidayList list;
    list.build(year, {{true, QStringLiteral("Tag der Deutschen Einheit"), false, QStringLiteral("03.10."), {}}}, {});
    return list;
}

// The day codes of the record the table is on, 31 of them, NULL as "".
QStringList dayCodes(const data::Dataset &table)
{
    QStringList out;
    for (int d = 1; d <= 31; ++d)
        out << textOfValue(table.value(anwesen::dayField(d)));
    return out;
}

} // namespace

class TestMonthRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A month with the regular codes, the entry on the 15th, the exit before the month,
    // a leap February, a holiday on a working day.
    void newRecords_data()
    {
        QTest::addColumn<QDate>("edat");
        QTest::addColumn<QDate>("adat");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<EnsureResult>("result");
        QTest::addColumn<QStringList>("codes");     // 31 entries

        // Pads the expected codes to 31, because dayCodes() reads all 31 day fields whatever the
        // length of the month.
        auto codes = [](int year, int month, const QString &working, const QString &weekend,
                        const QMap<int, QString> &exceptions) {
            QStringList c = test::calendar::monthCodes(year, month, working, weekend, exceptions);
            while (c.size() < 31)
                c << QString();
            return c;
        };
        // An empty exception blanks a day: the 1st to the 14th lie before the entry on the 15th.
        QMap<int, QString> before15;
        for (int d = 1; d <= 14; ++d)
            before15.insert(d, QString());
        // Current codes AN/WE (given by the list) differ from the period's TP/TW so that
        // the source of each code shows.
        QTest::newRow("whole month: current codes, holiday as weekend")
            << QDate(2020, 1, 1) << QDate() << 2024 << 10 << EnsureResult::Created
            << codes(2024, 10, QStringLiteral("AN"), QStringLiteral("WE"), {{3, QStringLiteral("WE")}});
        // When the entry or exit falls inside the month, the codes come from the period, here TP
        // and TW; otherwise the current codes AN and WE are used.
        QTest::newRow("entered on the 15th: period codes, empty before")
            << QDate(2024, 10, 15) << QDate() << 2024 << 10 << EnsureResult::Created
            << codes(2024, 10, QStringLiteral("TP"), QStringLiteral("TW"), before15);
        QTest::newRow("left on the 10th: period codes until then")
            << QDate(2020, 1, 1) << QDate(2024, 10, 10) << 2024 << 10 << EnsureResult::Created
            << [&] {
                   // 3 October 2024 is a Thursday but expects TW as a holiday. The day of exit,
                   // the 10th, still has its code, so blanking starts with the 11th, at index 10.
                   QStringList c = codes(2024, 10, QStringLiteral("TP"), QStringLiteral("TW"), {{3, QStringLiteral("TW")}});
                   for (int d = 11; d <= 31; ++d)
                       c[d - 1] = QString();
                   return c;
               }();
        // The empty list is a filler: newRecords() returns before comparing codes when no record
        // is expected.
        QTest::newRow("left before the month") << QDate(2020, 1, 1) << QDate(2024, 9, 30) << 2024 << 10
                                               << EnsureResult::NotResident << QStringList();
        QTest::newRow("enters after the month") << QDate(2024, 11, 1) << QDate() << 2024 << 10
                                                << EnsureResult::NotResident << QStringList();
        QTest::newRow("leap February: 29 days, Tag30 and Tag31 empty")
            << QDate(2020, 1, 1) << QDate() << 2024 << 2 << EnsureResult::Created
            << codes(2024, 2, QStringLiteral("AN"), QStringLiteral("WE"), {});
        // With neither date the period is open at both ends, so the resident counts as present.
        QTest::newRow("no dates at all") << QDate() << QDate() << 2023 << 2 << EnsureResult::Created
                                         << codes(2023, 2, QStringLiteral("AN"), QStringLiteral("WE"), {});
    }
    void newRecords()
    {
        QFETCH(QDate, edat);
        QFETCH(QDate, adat);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(EnsureResult, result);
        QFETCH(QStringList, codes);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeAttendance(dir.path(), {}));
        ResidencePeriods periods;
        periods.append({-1, 7, edat, adat, QStringLiteral("TP"), QStringLiteral("TW"), {}, {}});
        data::PxTable table;
        QVERIFY(table.open(dir.path(), anwesen::fileName()));
        QString error;
        QCOMPARE(ensureMonthRecord(table, periods, holidaysOf(year), 7,
                                   {QStringLiteral("AN"), QStringLiteral("WE")}, year, month, &error),
                 result);
        // Closed before the count so that the rows are read from the file; the table is opened
        // again below for its fields.
        table.close();

        const QList<data::Record> rows = test::readAll(dir.path(), anwesen::fileName());
        // A refused month must not leave a record behind, not even a blank one.
        if (result != EnsureResult::Created) {
            QCOMPARE(rows.size(), 0);
            return;
        }
        QCOMPARE(rows.size(), 1);
        QVERIFY(table.open(dir.path(), anwesen::fileName()));
        QVERIFY(table.first());
        QCOMPARE(table.value(u"BNR").toInt(), 7);
        QCOMPARE(table.value(u"JAHR").toInt(), year);
        QCOMPARE(table.value(u"Monatszahl").toInt(), month);
        QCOMPARE(table.value(u"Monat").toString(), germanMonthName(month));
        QCOMPARE(dayCodes(table), codes);
        // an empty code is a blank field, as the main program leaves it
        for (int d = 1; d <= 31; ++d) {
            // dayCodes() gives the same text for NULL and for an empty string, so the comparison
            // above cannot tell them apart.
            if (codes.at(d - 1).isEmpty())
                QVERIFY(data::isNull(table.value(anwesen::dayField(d))));
        }
    }

    // A month that has its record, under any spelling of its name, is left alone.
    void existingRecord_data()
    {
        QTest::addColumn<QString>("monat");
        QTest::addColumn<QVariant>("monatszahl");
        QTest::newRow("as written") << QStringLiteral("März") << QVariant(3);
        QTest::newRow("other spelling, with number") << QStringLiteral("Maerz") << QVariant(3);
        // With no number to go by, the name has to match without regard to case, for the umlaut as
        // well.
        QTest::newRow("upper case, no number") << QStringLiteral("MÄRZ") << QVariant();
        QTest::newRow("no name, number") << QString() << QVariant(3);
    }
    void existingRecord()
    {
        QFETCH(QString, monat);
        QFETCH(QVariant, monatszahl);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // KH differs from the period's AN, so a record that was filled in anew would show.
        QVERIFY(test::calendar::makeAttendance(dir.path(), {{7, 2024, monat, monatszahl, {QStringLiteral("KH")}}}));
        // Read before the table is opened, so the comparison at the end also catches a write made
        // by opening or closing it.
        const QByteArray before = test::readBytes(QDir(dir.path()).filePath(anwesen::fileName()));
        ResidencePeriods periods;
        periods.append({-1, 7, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("AN"), {}, {}});
        data::PxTable table;
        QVERIFY(table.open(dir.path(), anwesen::fileName()));
        QCOMPARE(ensureMonthRecord(table, periods, holidaysOf(2024), 7, {}, 2024, 3), EnsureResult::Existing);
        // The table is left on the record that was found, so a caller can read it without another
        // search.
        QCOMPARE(textOfValue(table.value(u"Tag01")), QStringLiteral("KH"));
        table.close();
        QCOMPARE(test::readBytes(QDir(dir.path()).filePath(anwesen::fileName())), before);
    }

    // Another month of the year, or another resident's record, is no reason to skip.
    void otherRecordsDoNotCount()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Each row agrees with the wanted record in two of three parts: the first has the wrong
        // month, the second the wrong resident, the third the wrong year. A search that ignored
        // one part would return Existing.
        QVERIFY(test::calendar::makeAttendance(dir.path(), {{7, 2024, QStringLiteral("April"), 4, {}},
                                                            {8, 2024, QStringLiteral("März"), 3, {}},
                                                            {7, 2023, QStringLiteral("März"), 3, {}}}));
        // An empty period list does not prevent the record, unlike a period that ended before the
        // month, which gives NotResident.
        ResidencePeriods periods;
        data::PxTable table;
        QVERIFY(table.open(dir.path(), anwesen::fileName()));
        QCOMPARE(ensureMonthRecord(table, periods, holidaysOf(2024), 7, {QStringLiteral("AN"), QStringLiteral("AN")},
                                   2024, 3),
                 EnsureResult::Created);
        // After Created the table stands on the new record, which is read here without moving;
        // with the three rows above it makes four.
        QCOMPARE(table.value(u"BNR").toInt(), 7);
        QCOMPARE(table.value(u"JAHR").toInt(), 2024);
        QCOMPARE(table.value(u"Monatszahl").toInt(), 3);
        QCOMPARE(table.recordCount(), 4);
    }

    // Codes longer than the day field are cut: to four characters, or to the field.
    void longCodes_data()
    {
        // The length kept is the smaller of four and the field width: width 8 gives 4, KRAN, and
        // width 2 gives KR.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four-character field") << 4 << QStringLiteral("KRAN");
        QTest::newRow("two-character field") << 2 << QStringLiteral("KR");
        QTest::newRow("wider field keeps four") << 8 << QStringLiteral("KRAN");
    }
    void longCodes()
    {
        QFETCH(int, width);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeAttendance(dir.path(), {}, width));
        ResidencePeriods periods;
        data::PxTable table;
        QVERIFY(table.open(dir.path(), anwesen::fileName()));
        QString error;
        // May has 31 days, so Tag31 gets a code too, and equal codes for both day types make the
        // weekday irrelevant.
        QCOMPARE(ensureMonthRecord(table, periods, holidaysOf(2024), 7,
                                   {QStringLiteral("KRANKH"), QStringLiteral("KRANKH")}, 2024, 5, &error),
                 EnsureResult::Created);
        QCOMPARE(textOfValue(table.value(u"Tag01")), expected);
        QCOMPARE(textOfValue(table.value(u"Tag31")), expected);
    }
};

QTEST_GUILESS_MAIN(TestMonthRecord)
#include "tst_monthrecord.moc"
