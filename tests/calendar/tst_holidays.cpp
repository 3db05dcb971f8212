/*
 * Checks how holiday rules become dates and how a year's rules become a list that can be asked
 * about a day. The tests go in steps: first the two movable base days, then single rules counted
 * from them, then a HolidayList built from system and user rules, and last the same kind of rules
 * read from table files. Data-driven slots take their rows from the matching _data slot, which Qt
 * Test calls first.
 */
#include "calendar/holidays.h"
#include "calendarfixture.h"
#include "data/paradox/pxtable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;

namespace {

// Fills HolidayRule by position: active, name, calculated or fixed, formula, base. With two bools
// and three strings side by side, swapped values would still compile.
HolidayRule movable(const QString &formel, const QString &basis, const QString &name = QStringLiteral("x"))
{
    return {true, name, true, formel, basis};
}

HolidayRule fixed(const QString &formel, const QString &name = QStringLiteral("x"))
{
    return {true, name, false, formel, {}};
}

} // namespace

class TestHolidays : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void easter_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("2008 in March") << 2008 << QDate(2008, 3, 23);
        QTest::newRow("2011 late April") << 2011 << QDate(2011, 4, 24);
        QTest::newRow("2019") << 2019 << QDate(2019, 4, 21);
        // Gauss's rule gives d = 29 and e = 6 for 1981, so 22 + d + e = 57 stands for 26 April;
        // the exception moves that a week back, to 19 April.
        QTest::newRow("1981 n = 57") << 1981 << QDate(1981, 4, 19);
        // Here a = 1954 mod 19 = 16, d = 28 and e = 6, which gives 56, or 25 April. Because a is
        // over 10, this date moves back a week too.
        QTest::newRow("1954 n = 56, d = 28, a > 10") << 1954 << QDate(1954, 4, 18);
        QTest::newRow("1900") << 1900 << QDate(1900, 4, 15);
        QTest::newRow("2099") << 2099 << QDate(2099, 4, 12);
        QTest::newRow("1899 outside the rule") << 1899 << QDate();
        QTest::newRow("2100 outside the rule") << 2100 << QDate();
    }
    void easter()
    {
        QFETCH(int, year);
        QFETCH(QDate, expected);
        QCOMPARE(easterSunday(year), expected);
        // Guards the expected values themselves: Qt numbers Sunday 7, so a mistyped date on
        // another weekday fails. Null dates have no weekday and are left out.
        if (expected.isValid())
            QCOMPARE(expected.dayOfWeek(), 7);
    }

    // First Advent is the fourth Sunday before Christmas Day, so it lies between 27 November and 3
    // December; 2011 and 2017 take the two ends. In 2012 the last Sunday before the 25th is 23
    // December, and 21 days earlier is 2 December.
    void advent_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("2011 Christmas on a Sunday") << 2011 << QDate(2011, 11, 27);
        QTest::newRow("2012 on 3 December's week") << 2012 << QDate(2012, 12, 2);
        QTest::newRow("2017 3 December is a Sunday") << 2017 << QDate(2017, 12, 3);
        QTest::newRow("2026") << 2026 << QDate(2026, 11, 29);
    }
    void advent()
    {
        QFETCH(int, year);
        QFETCH(QDate, expected);
        QCOMPARE(firstAdventSunday(year), expected);
    }

    // Base O counts from Easter Sunday, A1 from First Advent. Whit Monday 2019 is 21 April + 50
    // days = 10 June; the Day of Repentance 2011 is 27 November - 11 days = 16 November.
    void ruleDates_data()
    {
        QTest::addColumn<bool>("berechnung");
        QTest::addColumn<QString>("formel");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("Good Friday") << true << "-2" << "O" << 2019 << QDate(2019, 4, 19);
        QTest::newRow("Easter Sunday") << true << "0" << "O" << 2019 << QDate(2019, 4, 21);
        QTest::newRow("Easter Monday") << true << "+1" << "O" << 2019 << QDate(2019, 4, 22);
        QTest::newRow("Ascension") << true << "+39" << "O" << 2019 << QDate(2019, 5, 30);
        QTest::newRow("Whit Monday") << true << "+50" << "O" << 2019 << QDate(2019, 6, 10);
        QTest::newRow("Whit Monday 2008") << true << "+50" << "O" << 2008 << QDate(2008, 5, 12);
        QTest::newRow("Corpus Christi") << true << "+60" << "O" << 2011 << QDate(2011, 6, 23);
        QTest::newRow("Day of Repentance 2011") << true << "-11" << "A1" << 2011 << QDate(2011, 11, 16);
        QTest::newRow("Day of Repentance 2012") << true << "-11" << "A1" << 2012 << QDate(2012, 11, 21);
        QTest::newRow("First Advent") << true << "0" << "A1" << 2012 << QDate(2012, 12, 2);
        QTest::newRow("base in lower case") << true << "+1" << "o" << 2019 << QDate(2019, 4, 22);
        // An offset needs its sign: 39 gives no date where +39 gives Ascension, though a bare 0 is
        // accepted above.
        QTest::newRow("movable without sign") << true << "39" << "O" << 2019 << QDate();
        QTest::newRow("movable no number") << true << "+x" << "O" << 2019 << QDate();
        QTest::newRow("unknown base") << true << "+1" << "P" << 2019 << QDate();
        QTest::newRow("empty formula") << true << "" << "O" << 2019 << QDate();
        QTest::newRow("German Unity") << false << "03.10." << "" << 2024 << QDate(2024, 10, 3);
        // A fixed formula needs two digits for the day and the point after the month; near misses
        // give a null date and are not repaired.
        QTest::newRow("one-digit day ignored") << false << "3.10." << "" << 2024 << QDate();
        QTest::newRow("no trailing point") << false << "03.10" << "" << 2024 << QDate();
        QTest::newRow("no such day") << false << "31.02." << "" << 2024 << QDate();
        QTest::newRow("29 February in a leap year") << false << "29.02." << "" << 2024 << QDate(2024, 2, 29);
        QTest::newRow("29 February otherwise") << false << "29.02." << "" << 2023 << QDate();
        // The calculated flag decides how the formula is read, so +39 is no offset here although a
        // base is given.
        QTest::newRow("fixed row with a movable formula") << false << "+39" << "O" << 2019 << QDate();
    }
    void ruleDates()
    {
        QFETCH(bool, berechnung);
        QFETCH(QString, formel);
        QFETCH(QString, basis);
        QFETCH(int, year);
        QFETCH(QDate, expected);
        QCOMPARE(holidayDate({true, QStringLiteral("x"), berechnung, formel, basis}, year), expected);
    }

    // System rows first, then the user's; an inactive row takes no slot, an active one
    // whose formula does not apply takes one with an empty date.
    void listOrderAndSlots()
    {
        HolidayList list;
        // Four rules go in and three entries come out. The formula 3.10. keeps its slot but gets
        // no date, because its day has one digit.
        list.build(2024,
                   {fixed(QStringLiteral("01.01."), QStringLiteral("Neujahr")),
                    {false, QStringLiteral("Buß- und Bettag"), true, QStringLiteral("-11"), QStringLiteral("A1")},
                    fixed(QStringLiteral("3.10."), QStringLiteral("falsch"))},
                   {fixed(QStringLiteral("24.12."), QStringLiteral("Heiligabend"))});
        QCOMPARE(list.year(), 2024);
        QCOMPARE(list.entries().size(), 3);
        QCOMPARE(list.entries().at(0).name, QStringLiteral("Neujahr"));
        QCOMPARE(list.entries().at(0).dateText(), QStringLiteral("01.01.2024"));
        QCOMPARE(list.entries().at(1).name, QStringLiteral("falsch"));
        QVERIFY(!list.entries().at(1).date.isValid());
        QCOMPARE(list.entries().at(1).dateText(), QString());
        QCOMPARE(list.entries().at(2).name, QStringLiteral("Heiligabend"));

        QString name;
        QVERIFY(list.isHoliday(QDate(2024, 12, 24), &name));
        QCOMPARE(name, QStringLiteral("Heiligabend"));
        // First Advent 2024 is 1 December, so this rule would give 20 November if it were active.
        QVERIFY(!list.isHoliday(QDate(2024, 11, 20)));   // the inactive Day of Repentance
        // The entry "falsch" holds a null date, and two null QDates compare equal, so a bare
        // comparison with the entries would report a holiday here.
        QVERIFY(!list.isHoliday(QDate()));
    }

    // The list is built for 2024 alone. 3 October is a Wednesday in 2018 and a Friday in 2025, so
    // a wrong match across years would not be hidden by a weekend.
    void weekendOrHoliday_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<bool>("restDay");
        QTest::newRow("Thursday, German Unity") << QDate(2024, 10, 3) << true << true;
        QTest::newRow("2018 Unity day, not in the 2024 list") << QDate(2018, 10, 3) << false << false;
        QTest::newRow("plain Wednesday") << QDate(2024, 10, 2) << false << false;
        QTest::newRow("Saturday") << QDate(2024, 10, 5) << false << true;
        QTest::newRow("Sunday") << QDate(2024, 10, 6) << false << true;
        QTest::newRow("Good Friday") << QDate(2024, 3, 29) << true << true;
        QTest::newRow("next year's Unity day") << QDate(2025, 10, 3) << false << false;
    }
    void weekendOrHoliday()
    {
        QFETCH(QDate, day);
        QFETCH(bool, holiday);
        QFETCH(bool, restDay);
        HolidayList list;
        list.build(2024, {fixed(QStringLiteral("03.10.")), movable(QStringLiteral("-2"), QStringLiteral("O"))}, {});
        QCOMPARE(list.isHoliday(day), holiday);
        QCOMPARE(list.isWeekendOrHoliday(day), restDay);
    }

    // The list holds 50 entries, as the main program's; what comes after is not a holiday.
    void fiftyEntries()
    {
        QList<HolidayRule> system;
        // 31 days of January and 28 of February make 59 rules, nine more than fit. The day is
        // padded because a one-digit day would give no date.
        for (int d = 1; d <= 31; ++d)
            system << fixed(QStringLiteral("%1.01.").arg(d, 2, 10, QLatin1Char('0')));
        QList<HolidayRule> user;
        for (int d = 1; d <= 28; ++d)
            user << fixed(QStringLiteral("%1.02.").arg(d, 2, 10, QLatin1Char('0')));
        HolidayList list;
        list.build(2023, system, user);
        QCOMPARE(list.entries().size(), HolidayList::kCapacity);
        QVERIFY(list.isHoliday(QDate(2023, 2, 19)));      // 31 + 19 = 50th
        QVERIFY(!list.isHoliday(QDate(2023, 2, 20)));
    }

    // The rules as the tables hold them, NULL fields included.
    void rulesFromTable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeHolidays(dir.path(), systemHolidaysFileName(), test::calendar::germanHolidays()));
        // Each row tries a different NULL. Without the calculated flag the rule is read as fixed,
        // so 12.06. applies; without the active flag the row is inactive; without a formula an
        // active row still takes a slot, with a null date.
        QVERIFY(test::makeTable(dir.path(), userHolidaysFileName(), test::calendar::kHolidayFields,
                                {{true, QStringLiteral("Betriebsfest"), QVariant(), QStringLiteral("12.06."), QVariant()},
                                 {QVariant(), QStringLiteral("ohne Aktiv"), false, QStringLiteral("13.06."), QVariant()},
                                 {true, QVariant(), true, QVariant(), QVariant()}}));
        data::PxTable system;
        data::PxTable user;
        QVERIFY(system.open(dir.path(), systemHolidaysFileName()));
        QVERIFY(user.open(dir.path(), userHolidaysFileName()));
        HolidayList list;
        list.build(2024, readHolidayRules(system), readHolidayRules(user));
        // nine active system rows (the Day of Repentance is not), two active user rows
        QCOMPARE(list.entries().size(), 11);
        QString name;
        QVERIFY(list.isHoliday(QDate(2024, 5, 9), &name));
        QCOMPARE(name, QStringLiteral("Christi Himmelfahrt"));
        QVERIFY(list.isHoliday(QDate(2024, 6, 12), &name));
        QCOMPARE(name, QStringLiteral("Betriebsfest"));
        QVERIFY(!list.isHoliday(QDate(2024, 6, 13)));
        QVERIFY(!list.entries().last().date.isValid());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include must stay: a
// Q_OBJECT class defined in a source file gets its meta-object code through it.
QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
