/*
 * Checks which periods of residence cover a day or a month, and which presence code and dates they
 * yield. The first tests append one period by hand to probe its limits; the later ones load
 * periods from table files, where the order of the rows matters. Codes are taken from the first
 * row that covers the day, and the caller says whether it is a working day or a weekend or
 * holiday.
 */
#include "calendar/periods.h"
#include "calendarfixture.h"
#include "data/paradox/pxtable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;
using test::calendar::PeriodRow;

namespace {

// Loads the periods from whichever of the two tables opens and passes nullptr for the other. Both
// tables are gone when this returns, so the periods must not depend on them afterwards.
ResidencePeriods fromTables(const QString &folder)
{
    data::PxTable master;
    data::PxTable further;
    ResidencePeriods periods;
    const bool haveMaster = master.open(folder, residentsFileName());
    const bool haveFurther = further.open(folder, periodsFileName());
    periods.load(haveMaster ? &master : nullptr, haveFurther ? &further : nullptr);
    return periods;
}

} // namespace

class TestPeriods : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both limits belong to the period, so the days of entry and exit are covered, and a missing
    // date leaves that side open. The exit on 30 June therefore excludes 1 July.
    void covers_data()
    {
        QTest::addColumn<QDate>("edat");
        QTest::addColumn<QDate>("adat");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("covered");
        const QDate e(2024, 3, 15);
        const QDate a(2024, 6, 30);
        QTest::newRow("no dates") << QDate() << QDate() << QDate(1990, 1, 1) << true;
        QTest::newRow("entry only, before") << e << QDate() << e.addDays(-1) << false;
        QTest::newRow("entry only, the day") << e << QDate() << e << true;
        QTest::newRow("exit only, the day") << QDate() << a << a << true;
        QTest::newRow("exit only, after") << QDate() << a << a.addDays(1) << false;
        QTest::newRow("both, inside") << e << a << QDate(2024, 5, 1) << true;
        QTest::newRow("both, after") << e << a << QDate(2024, 7, 1) << false;
        QTest::newRow("both, before") << e << a << QDate(2024, 3, 14) << false;
    }
    void covers()
    {
        QFETCH(QDate, edat);
        QFETCH(QDate, adat);
        QFETCH(QDate, day);
        QFETCH(bool, covered);
        ResidencePeriods periods;
        periods.append({-1, 7, edat, adat, QStringLiteral("AN"), QStringLiteral("WE"), {}, {}});
        QCOMPARE(periods.presenceCode(7, day, DayType::WorkingDay), covered ? QStringLiteral("AN") : QString());
        QCOMPARE(periods.presenceCode(7, day, DayType::WeekendOrHoliday),
                 covered ? QStringLiteral("WE") : QString());
        // Resident 8 has no row, so the code is empty whatever the day.
        QCOMPARE(periods.presenceCode(8, day, DayType::WorkingDay), QString());
    }

    // One shared day is enough for a month to count: the period starts on the last day of March
    // and ends on the first of June.
    void coversMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("covered");
        QTest::newRow("entry month") << 2024 << 3 << true;
        QTest::newRow("month before") << 2024 << 2 << false;
        QTest::newRow("exit month") << 2024 << 6 << true;
        QTest::newRow("month after") << 2024 << 7 << false;
        // December 2023 lies before the entry in March 2024 although 12 is greater than 3, so the
        // year has to be compared ahead of the month.
        QTest::newRow("year before, later month") << 2023 << 12 << false;
    }
    void coversMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, covered);
        ResidencePeriods periods;
        periods.append({-1, 7, QDate(2024, 3, 31), QDate(2024, 6, 1), QStringLiteral("AN"), QStringLiteral("WE"), {}, {}});
        QCOMPARE(periods.presenceCode(7, year, month, DayType::WorkingDay), covered ? QStringLiteral("AN") : QString());
        QCOMPARE(periods.residesInMonth(7, year, month), covered);
    }

    // Master rows come first, then the further periods in table order; the first row
    // covering a day gives its codes, the last row gives the latest dates.
    void orderFromTables()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 10), QDate(2021, 6, 30), QStringLiteral("AN"), QStringLiteral("AN")},
                         {2, QDate(2023, 5, 1), QDate(), QStringLiteral("KZ"), QStringLiteral("KZ")},
                         {3, QDate(), QDate(), QString(), QString()}}));
        // Both further rows of resident 1 overlap, and the second also overlaps the master row, so
        // the codes show which row was chosen. The start dates are deliberately not in ascending
        // order.
        QVERIFY(test::calendar::makeFurtherPeriods(
            dir.path(), {{1, QDate(2022, 3, 15), QDate(), QStringLiteral("TP"), QStringLiteral("WE")},
                         {1, QDate(2021, 1, 1), QDate(2022, 12, 31), QStringLiteral("XX"), QStringLiteral("XX")},
                         {99, QDate(2024, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("AN")}}));
        const ResidencePeriods periods = fromTables(dir.path());

        QCOMPARE(int(periods.rows().size()), 6);
        QCOMPARE(periods.rows().at(0).fileIntNr, -1);
        // The three master rows fill index 0 to 2 and carry -1 here; index 3 is the first further
        // row, with a number of its own.
        QCOMPARE(periods.rows().at(3).fileIntNr, 100);
        QCOMPARE(periods.rows().at(3).einGrund, QStringLiteral("Aufnahme"));
        QCOMPARE(periods.rows().at(0).einGrund, QString());

        // in 2021 the master row covers, though the last period also does
        QCOMPARE(periods.presenceCode(1, QDate(2021, 6, 1), DayType::WorkingDay), QStringLiteral("AN"));
        // after the master's exit the second row of the resident comes next in order
        QCOMPARE(periods.presenceCode(1, QDate(2021, 7, 1), DayType::WorkingDay), QStringLiteral("XX"));
        // 2 April 2022 lies in both further rows. The one that comes first in the table wins, so
        // the code is WE and not XX.
        QCOMPARE(periods.presenceCode(1, QDate(2022, 4, 2), DayType::WeekendOrHoliday), QStringLiteral("WE"));
        QCOMPARE(periods.presenceCode(1, QDate(2019, 12, 31), DayType::WorkingDay), QString());

        // The entry date must fall in the month asked for: in April 2022 the resident is present,
        // but no period begins.
        QCOMPARE(periods.entryDateInMonth(1, 2022, 3), QDate(2022, 3, 15));
        QCOMPARE(periods.entryDateInMonth(1, 2022, 4), QDate());
        QCOMPARE(periods.exitDateInMonth(1, 2021, 6), QDate(2021, 6, 30));
        QCOMPARE(periods.exitDateInMonth(1, 2022, 12), QDate(2022, 12, 31));
        // Latest means last in row order, not the greatest date: the last row begins on 1 January
        // 2021, although the row before it begins on 15 March 2022.
        QCOMPARE(periods.latestEntryDate(1), QDate(2021, 1, 1));
        QCOMPARE(periods.latestExitDate(1), QDate(2022, 12, 31));
        // A null date means an open end here, but for resident 42 below it means that there is no
        // row, so it cannot tell the two apart.
        QCOMPARE(periods.latestExitDate(2), QDate());
        QCOMPARE(periods.latestEntryDate(42), QDate());

        QVERIFY(periods.hasSeveralPeriods(1));
        QVERIFY(!periods.hasSeveralPeriods(2));
        QVERIFY(!periods.hasSeveralPeriods(42));
        // a resident without any dates lives here always, with no codes
        QVERIFY(periods.residesInMonth(3, 1990, 1));
        // An empty code is thus no proof of absence: the row covers the day but has no code to
        // give, and residesInMonth() still says yes.
        QCOMPARE(periods.presenceCode(3, QDate(2024, 1, 1), DayType::WorkingDay), QString());
        // periods of a resident the master does not know are still periods
        QCOMPARE(periods.presenceCode(99, QDate(2024, 2, 1), DayType::WorkingDay), QStringLiteral("AN"));
    }

    // Without the table of further periods the master rows alone count.
    void masterOnly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{5, QDate(2024, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("AN")}}));
        // The table of further periods was not written to this folder, so load() gets the master
        // alone and must still count as loaded.
        const ResidencePeriods periods = fromTables(dir.path());
        QVERIFY(periods.isLoaded());
        QCOMPARE(int(periods.rows().size()), 1);
        QCOMPARE(periods.presenceCode(5, QDate(2024, 2, 1), DayType::WorkingDay), QStringLiteral("AN"));
    }
};

QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_periods.moc"
