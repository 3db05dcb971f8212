// The day tests of the care plan: week of the month, repetitions through the day and
// the time rules, on rows read from an in-memory table as the transfer reads them.
#include "data/memtable.h"
#include "services/careplanrules.h"

#include <QTest>

using namespace trovix;
using namespace trovix::services;
using data::FieldList;
using data::MemTable;
using data::Value;

namespace {

QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// Turns times into short texts that a failed comparison can print. 00:00 on 11 March, seen from 10
// March, becomes 00:00+1; an entry without a time becomes a dash.
QStringList texts(const QList<PlannedTime> &times, const QDate &day)
{
    QStringList out;
    for (const PlannedTime &t : times) {
        QString s = t.time.isValid() ? t.time.toString(QStringLiteral("hh:mm")) : QStringLiteral("-");
        if (t.date != day)
            s += QStringLiteral("+") + QString::number(day.daysTo(t.date));
        out << s;
    }
    return out;
}

// One time rule as a row of a table whose times and numbers are texts, so that damaged
// values can be written as they come.
TimeRule ruleOf(const QString &wdh, const QString &wdhidx, const QString &beginn, const QString &ende,
                const QString &tage, const QString &weekdays)
{
    FieldList fields;
    QString error;
    data::parseFieldList(QStringLiteral("BNR:I,INTBTRLEISKATNR:I,DATUM:D,BEGINN:A8,ENDE:A8,WDH:A1,WDHIDX:A4,TAGE:A4,"
                                        "Son:L,Mon:L,Die:L,Mit:L,Don:L,Fri:L,Sam:L"),
                         &fields, &error);
    MemTable table(fields);
    table.open();
    table.append();
    table.setValue(u"BNR", 1);
    table.setValue(u"INTBTRLEISKATNR", 7);
    // An empty text leaves the field unset, so a row can tell a blank TAGE from a TAGE of 0.
    auto setText = [&table](QStringView field, const QString &text) {
        if (!text.isEmpty())
            table.setValue(field, text);
    };
    setText(u"WDH", wdh);
    setText(u"WDHIDX", wdhidx);
    setText(u"BEGINN", beginn);
    setText(u"ENDE", ende);
    setText(u"TAGE", tage);
    // Ordered by Qt's weekday numbers, Monday first, unlike the field list, which starts with
    // Sunday. With the weekdays text 1 just Mon is set; with an empty text the seven flags are
    // set.
    static const char16_t *const flags[7] = {u"Mon", u"Die", u"Mit", u"Don", u"Fri", u"Sam", u"Son"};
    for (int i = 0; i < 7; ++i)
        table.setValue(flags[i], weekdays.isEmpty() || weekdays.contains(QChar(u'1' + i)));
    table.post();
    return TimeRule::fromRow(table);
}

} // namespace

// Table-driven tests in pairs: QtTest runs a slot once for each row added by the slot of the same
// name ending in _data. The functions under test take the day as an argument, so no clock is
// needed.
class TstCarePlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void weekOfMonth_data()
    {
        QTest::addColumn<QDate>("day");
        // The expected number counts calendar weeks from Monday to Sunday, the week of the 1st
        // being 1. The month's last week is 9, whatever its count.
        QTest::addColumn<int>("week");
        // March 2025 begins on a Saturday and ends on a Monday in a week of its own.
        QTest::newRow("the 1st") << d("01.03.2025") << 1;
        QTest::newRow("Sunday of the first week") << d("02.03.2025") << 1;
        QTest::newRow("Monday of the second week") << d("03.03.2025") << 2;
        QTest::newRow("fifth week") << d("24.03.2025") << 5;
        QTest::newRow("the last day's week") << d("31.03.2025") << 9;
        // January 2027 begins on a Friday of ISO week 53 of 2026: weeks elapsed count on.
        QTest::newRow("January after week 53, 1st") << d("01.01.2027") << 1;
        // 4 January lies in ISO week 1 and the 1st in week 53, so subtracting the week numbers
        // would give 1 - 53 + 1 = -51 instead of 2.
        QTest::newRow("January after week 53, 2nd week") << d("04.01.2027") << 2;
        QTest::newRow("January after week 53, 4th week") << d("18.01.2027") << 4;
        QTest::newRow("January after week 53, last week") << d("27.01.2027") << 9;
        // December 2025 ends in ISO week 1 of 2026.
        QTest::newRow("December ending in week 1, last week") << d("29.12.2025") << 9;
        // ISO weeks 49 and 52 give 52 - 49 + 1 = 4 here; for the 29th, in week 1, the same sum
        // would give -47.
        QTest::newRow("December ending in week 1, 4th week") << d("22.12.2025") << 4;
    }
    void weekOfMonth()
    {
        QFETCH(QDate, day);
        QFETCH(int, week);
        QCOMPARE(WeekOfMonth(day), week);
    }

    // The step is in minutes. Within one day the end counts as a time of its own, across midnight
    // it does not; an end earlier than the start is what marks the way across midnight.
    void repeatThroughDay_data()
    {
        QTest::addColumn<QTime>("beginn");
        QTest::addColumn<QTime>("ende");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("times");
        QTest::newRow("half-hourly 08:00 to 09:00") << QTime(8, 0) << QTime(9, 0) << 30
                                                    << QStringList{"08:00", "08:30", "09:00"};
        QTest::newRow("end between two steps") << QTime(8, 0) << QTime(9, 59) << 60 << QStringList{"08:00", "09:00"};
        // Equal times mean a single entry, not a full turn of the clock.
        QTest::newRow("start equals end") << QTime(8, 0) << QTime(8, 0) << 15 << QStringList{"08:00"};
        // From 22:00 in steps of 120 minutes 06:00 would be reached exactly, yet the list ends at
        // 04:00.
        QTest::newRow("across midnight, two-hourly")
            << QTime(22, 0) << QTime(6, 0) << 120 << QStringList{"22:00", "00:00+1", "02:00+1", "04:00+1"};
        QTest::newRow("across midnight, quarter-hourly")
            << QTime(23, 30) << QTime(0, 15) << 15 << QStringList{"23:30", "23:45", "00:00+1"};
        // A morning start with an end before it: the times before midnight stay on the day.
        QTest::newRow("across midnight from the morning")
            << QTime(8, 0) << QTime(7, 0) << 360 << QStringList{"08:00", "14:00", "20:00", "02:00+1"};
        // Without an end nothing is listed, not even the start. A time that is done once is
        // expected from expandRule() instead.
        QTest::newRow("no end") << QTime(8, 0) << QTime() << 30 << QStringList{};
    }
    void repeatThroughDay()
    {
        QFETCH(QTime, beginn);
        QFETCH(QTime, ende);
        QFETCH(int, step);
        QFETCH(QStringList, times);
        const QDate day = d("10.03.2025");
        QCOMPARE(texts(RepeatThroughDay(beginn, ende, step, day), day), times);
    }

    // WDH chooses the kind: 0 goes by weekday flags, 1 by the week of the month, 2 by a count of
    // days from the start. WDHIDX depends on it: for 0 and 2 it sets the step, 1 for two hours, 2
    // for one hour, 3 for half an hour, and 0 for once; for 1 it names the week.
    void expandRule_data()
    {
        QTest::addColumn<QString>("wdh");
        QTest::addColumn<QString>("wdhidx");
        QTest::addColumn<QString>("beginn");
        QTest::addColumn<QString>("ende");
        QTest::addColumn<QString>("tage");
        QTest::addColumn<QString>("weekdays");   // Qt numbers 1 Monday .. 7 Sunday; empty every day
        QTest::addColumn<QDate>("start");        // the catalogue row's DATUM
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<bool>("skipped");

        const QDate monday = d("10.03.2025");
        QTest::newRow("0: half-hourly on a flagged weekday")
            << "0" << "3" << "08:00" << "09:00" << "" << "1" << monday << monday
            << QStringList{"08:00", "08:30", "09:00"} << false;
        // Not being due is no damage: the list is empty and skipped stays false.
        QTest::newRow("0: on a weekday not flagged") << "0" << "3" << "08:00" << "09:00" << "" << "2" << monday
                                                     << monday << QStringList{} << false;
        QTest::newRow("0: once") << "0" << "0" << "07:15" << "" << "" << "" << monday << monday
                                 << QStringList{"07:15"} << false;
        // A blank index counts as 0, and a blank start still yields one entry, without a time.
        QTest::newRow("0: once without a time") << "0" << "" << "" << "" << "" << "" << monday << monday
                                                << QStringList{"-"} << false;
        QTest::newRow("0: two-hourly through the night")
            << "0" << "1" << "22:00" << "06:00" << "" << "" << monday << monday
            << QStringList{"22:00", "00:00+1", "02:00+1", "04:00+1"} << false;

        const QDate first = d("01.04.2025");
        for (int day = 1; day <= 8; ++day) {
            // Due when the days since the start divide by 3: day 4 is 3 days on, day 5 is 4 days
            // on.
            const bool due = day == 1 || day == 4 || day == 7;
            QTest::addRow("2: every 3 days from the 1st, day %d", day)
                << "2" << "0" << "09:00" << "" << "3" << "" << first << first.addDays(day - 1)
                << (due ? QStringList{"09:00"} : QStringList{}) << false;
        }
        // Three days back also divides evenly by 3, so the remainder alone would call this day
        // due.
        QTest::newRow("2: every 3 days, before the start")
            << "2" << "0" << "09:00" << "" << "3" << "" << first << first.addDays(-3) << QStringList{} << false;
        // Index 3 from 09:00 to 10:00 would make three times; with a TAGE of 1 just the start is
        // kept. The row with a TAGE of 2 below does repeat.
        QTest::newRow("2: every day ignores the repetition index")
            << "2" << "3" << "09:00" << "10:00" << "1" << "" << first << first.addDays(5) << QStringList{"09:00"}
            << false;
        QTest::newRow("2: blank TAGE is every day")
            << "2" << "0" << "09:00" << "" << "" << "" << first << first.addDays(5) << QStringList{"09:00"} << false;
        QTest::newRow("2: every 2 days, repeated hourly")
            << "2" << "2" << "09:00" << "11:00" << "2" << "" << first << first.addDays(2)
            << QStringList{"09:00", "10:00", "11:00"} << false;

        // January 2025 begins on a Wednesday.
        QTest::newRow("1: first Monday, in the second ISO week")
            << "1" << "1" << "16:00" << "" << "" << "1" << QDate() << d("06.01.2025") << QStringList{"16:00"} << false;
        // Index 1 means the first such weekday of the month. The 13th is the second Monday, so
        // nothing is due.
        QTest::newRow("1: first week, second Monday") << "1" << "1" << "16:00" << "" << "" << "1" << QDate()
                                                      << d("13.01.2025") << QStringList{} << false;
        QTest::newRow("1: first Wednesday is the 1st") << "1" << "1" << "16:00" << "" << "" << "3" << QDate()
                                                       << d("01.01.2025") << QStringList{"16:00"} << false;
        // Index 3 counts calendar weeks rather than weekdays: 13 January is the second Monday but
        // lies in the third week, after 1 to 5 and 6 to 12 January.
        QTest::newRow("1: third week") << "1" << "3" << "16:00" << "" << "" << "1" << QDate() << d("13.01.2025")
                                       << QStringList{"16:00"} << false;
        // The week of the 27th is the last of January, 9 in the count of WeekOfMonth(), and index
        // 5 has to match it.
        QTest::newRow("1: fifth means the last week") << "1" << "5" << "16:00" << "" << "" << "1" << QDate()
                                                      << d("27.01.2025") << QStringList{"16:00"} << false;
        QTest::newRow("1: every flagged weekday") << "1" << "0" << "16:00" << "" << "" << "1" << QDate()
                                                  << d("20.01.2025") << QStringList{"16:00"} << false;
        // A month whose 1st is a Sunday: every other weekday's first occurrence lies in week 2.
        QTest::newRow("1: 1st on a Sunday, first Tuesday") << "1" << "1" << "16:00" << "" << "" << "2" << QDate()
                                                           << d("03.06.2025") << QStringList{"16:00"} << false;

        // An empty or unknown kind yields nothing and is not reported as damage, unlike the values
        // further down.
        QTest::newRow("empty repetition kind") << "" << "0" << "08:00" << "" << "" << "" << monday << monday
                                               << QStringList{} << false;
        QTest::newRow("unknown repetition kind") << "7" << "0" << "08:00" << "" << "" << "" << monday << monday
                                                 << QStringList{} << false;

        // Damaged rows are skipped and reported.
        QTest::newRow("impossible start") << "0" << "0" << "25:00" << "" << "" << "" << monday << monday
                                          << QStringList{} << true;
        // A damaged end spoils the whole rule, though the start alone could be read.
        QTest::newRow("impossible end") << "0" << "2" << "08:00" << "8:75" << "" << "" << monday << monday
                                        << QStringList{} << true;
        // 5 is valid for kind 1, where it means the last week, so the range check depends on the
        // kind.
        QTest::newRow("repetition index 5 for weekdays") << "0" << "5" << "08:00" << "09:00" << "" << "" << monday
                                                         << monday << QStringList{} << true;
        QTest::newRow("repetition index -1") << "2" << "-1" << "08:00" << "09:00" << "2" << "" << monday << monday
                                             << QStringList{} << true;
        QTest::newRow("week of month 6") << "1" << "6" << "08:00" << "" << "" << "" << monday << monday
                                         << QStringList{} << true;
        QTest::newRow("repetition index not a number") << "0" << "x" << "08:00" << "" << "" << "" << monday
                                                       << monday << QStringList{} << true;
        QTest::newRow("negative day count") << "2" << "0" << "08:00" << "" << "-3" << "" << monday << monday
                                            << QStringList{} << true;
        // A blank TAGE stands for every day, but a written 0 is damage: no remainder can be taken
        // by 0.
        QTest::newRow("day count 0") << "2" << "0" << "08:00" << "" << "0" << "" << monday << monday
                                     << QStringList{} << true;
    }
    void expandRule()
    {
        QFETCH(QString, wdh);
        QFETCH(QString, wdhidx);
        QFETCH(QString, beginn);
        QFETCH(QString, ende);
        QFETCH(QString, tage);
        QFETCH(QString, weekdays);
        QFETCH(QDate, start);
        QFETCH(QDate, day);
        QFETCH(QStringList, times);
        QFETCH(bool, skipped);
        // Qualified because the slot's own name hides the function inside the class.
        const Expansion e = services::expandRule(ruleOf(wdh, wdhidx, beginn, ende, tage, weekdays), start, day);
        // A damaged row has to give both a problem text and an empty list; the data rows expect
        // the two together.
        QCOMPARE(!e.problem.isEmpty(), skipped);
        QCOMPARE(texts(e.times, day), times);
    }

    // A blank INTERVALL applies daily, T counts days and W counts weeks with weekday flags. TAGE
    // gives the count and VON the start, with DATUM used when VON is empty.
    void appliesOnDay_data()
    {
        QTest::addColumn<QString>("intervall");
        QTest::addColumn<QString>("tage");
        QTest::addColumn<QDate>("von");
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QString>("weekdays");   // German short names of the flagged days
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("applies");

        const QDate start = d("03.03.2025");   // a Monday
        QTest::newRow("every day") << "" << "" << start << QDate() << "" << start.addDays(17) << true;
        QTest::newRow("T every 3 days, day 4") << "T" << "3" << start << QDate() << "" << start.addDays(3) << true;
        QTest::newRow("T every 3 days, day 5") << "T" << "3" << start << QDate() << "" << start.addDays(4) << false;
        // From 4 to 7 March are 3 days, which fits; counted from 3 March it would be 4.
        QTest::newRow("T from DATUM when VON is empty") << "T" << "3" << QDate() << start.addDays(1) << ""
                                                        << start.addDays(4) << true;
        QTest::newRow("T before the start") << "T" << "3" << start << QDate() << "" << start.addDays(-3) << false;
        QTest::newRow("T blank is every day") << "T" << "" << start << QDate() << "" << start.addDays(4) << true;
        QTest::newRow("W every 2 weeks, flagged Monday") << "W" << "2" << start << QDate() << "Mo"
                                                         << start.addDays(14) << true;
        QTest::newRow("W every 2 weeks, odd week") << "W" << "2" << start << QDate() << "Mo" << start.addDays(7)
                                                   << false;
        // This Tuesday lies in a due week, so the flag alone decides.
        QTest::newRow("W every 2 weeks, day not flagged") << "W" << "2" << start << QDate() << "Mo"
                                                          << start.addDays(15) << false;
        // Across the year end the weeks elapsed count, not the ISO numbers (51 to 1, 2).
        QTest::newRow("W across the year end, 4 weeks") << "W" << "2" << d("14.12.2026") << QDate() << "Mo"
                                                        << d("11.01.2027") << true;
        // 21 days are 3 weeks, an odd number. ISO weeks 51 and 1 differ by 50, which is even and
        // would wrongly call the day due.
        QTest::newRow("W across the year end, 3 weeks") << "W" << "2" << d("14.12.2026") << QDate() << "Mo"
                                                        << d("04.01.2027") << false;
        QTest::newRow("unknown kind") << "M" << "" << start << QDate() << "" << start << false;
        QTest::newRow("T with day count 0") << "T" << "0" << start << QDate() << "" << start << false;
        QTest::newRow("W with negative day count") << "W" << "-2" << start << QDate() << "Mo" << start << false;
    }
    void appliesOnDay()
    {
        QFETCH(QString, intervall);
        QFETCH(QString, tage);
        QFETCH(QDate, von);
        QFETCH(QDate, datum);
        QFETCH(QString, weekdays);
        QFETCH(QDate, day);
        QFETCH(bool, applies);
        FieldList fields;
        QString error;
        QVERIFY(data::parseFieldList(
            QStringLiteral("INTERVALL:A1,TAGE:I,VON:D,DATUM:D,Mo:A1,Di:A1,Mi:A1,Do:A1,Fr:A1,Sa:A1,So:A1"), &fields,
            &error));
        MemTable table(fields);
        // A table that is not open has no row to judge, and the expected answer is false.
        QVERIFY(!services::AppliesOnDay(table, day));   // not open
        QVERIFY(table.open());
        QVERIFY(table.append());
        if (!intervall.isEmpty())
            table.setValue(u"INTERVALL", intervall);
        if (!tage.isEmpty())
            table.setValue(u"TAGE", tage.toInt());
        if (von.isValid())
            table.setValue(u"VON", von);
        if (datum.isValid())
            table.setValue(u"DATUM", datum);
        for (const QString &flag : QStringList{"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"})
            table.setValue(flag, weekdays.contains(flag) ? QStringLiteral("T") : QStringLiteral("F"));
        QVERIFY(table.post());
        QCOMPARE(services::AppliesOnDay(table, day), applies);
    }
};

// Needs no window system, as the tests work on plain values and an in-memory table.
QTEST_GUILESS_MAIN(TstCarePlan)
#include "tst_careplan.moc"
