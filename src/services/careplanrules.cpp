/*
 * Works out on which days, and at which times, repeating care records fall due. AppliesOnDay()
 * answers yes or no for the current row of a dataset, while TimeRule::fromRow() reads a row once
 * and expandRule() turns it into planned times. The small date functions serve both paths, and
 * nothing is kept between calls. Damaged values are not replaced by a guess: AppliesOnDay() says
 * false, and expandRule() returns no times but a problem text.
 */
#include "services/careplanrules.h"

#include "data/dataset.h"

namespace trovix::services {

namespace {

QDate mondayOf(const QDate &day)
{
    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back 2 days and a Sunday 6.
    return day.addDays(1 - day.dayOfWeek());
}

bool divisible(qint64 n, int k)
{
    return n % k == 0;
}

} // namespace

int weeksBetween(const QDate &from, const QDate &to)
{
    // Two Mondays lie a multiple of 7 days apart, so the division leaves no remainder. From a
    // Sunday to the next day is already 1 week.
    return int(mondayOf(from).daysTo(mondayOf(to)) / 7);
}

int WeekOfMonth(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    const QDate last(day.year(), day.month(), day.daysInMonth());
    // Tested first, so the last week gives 9 and not its number. In a 31-day month that starts on
    // a Wednesday, the 6th gives 2 and the 27th to 31st give 9.
    if (mondayOf(day) == mondayOf(last))
        return 9;
    const int week = weeksBetween(first, day);
    return week >= 1 && week <= 4 ? week + 1 : 1;
}

int dayNumber(const QDate &start, const QDate &day)
{
    if (!start.isValid() || !day.isValid())
        return 0;
    // With a start on the 10th, the 10th is 1 and the 13th is 4; the 8th would be -1 and becomes
    // 0.
    return int(std::max<qint64>(0, start.daysTo(day) + 1));
}

bool AppliesOnDay(const data::Dataset &record, const QDate &day)
{
    if (!record.isOpen())
        return false;
    QDate start = dateOf(record.hasField(u"VON") ? record.value(u"VON") : data::Value());
    if (!start.isValid() && record.hasField(u"DATUM"))
        start = dateOf(record.value(u"DATUM"));
    const QString intervall = textOf(record, u"INTERVALL").toUpper();
    // Decided before TAGE is read, so a damaged TAGE does not matter here.
    if (intervall.isEmpty())
        return true;
    bool bad = false;
    const std::optional<int> tage = record.hasField(u"TAGE") ? intOf(record.value(u"TAGE"), &bad) : std::nullopt;
    // Also keeps a zero away from the modulo in divisible().
    if (bad || (tage && *tage < 1))
        return false;
    const int k = tage.value_or(1);
    if (intervall == QLatin1String("T")) {
        const int n = dayNumber(start, day);
        // With TAGE 3 and a start on the 10th, the 10th, 13th and 16th match. TAGE 1 does not need
        // a start.
        return k == 1 || n == 1 || (n > 0 && divisible(n - 1, k));
    }
    if (intervall == QLatin1String("W")) {
        static const char16_t *const flags[7] = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
        // Without a start the count is 0, which every TAGE divides, so the weekday flag alone
        // decides.
        const int weeks = start.isValid() ? weeksBetween(start, day) : 0;
        return divisible(weeks, k) && flagOf(record, flags[day.dayOfWeek() % 7]);
    }
    return false;
}

TimeRule TimeRule::fromRow(const data::Dataset &row)
{
    TimeRule r;
    // A field the table lacks is read as an empty value, the same as a field without content.
    auto value = [&row](QStringView field) { return row.hasField(field) ? row.value(field) : data::Value(); };
    r.bnr = intOf(value(u"BNR")).value_or(-1);
    r.master = intOf(value(u"INTBTRLEISKATNR")).value_or(-1);
    r.datum = dateOf(value(u"DATUM"));
    r.beginn = timeOf(value(u"BEGINN"));
    r.ende = timeOf(value(u"ENDE"));
    r.wdh = textOf(value(u"WDH"));
    r.wdhidx = intOf(value(u"WDHIDX"), &r.wdhidxBad);
    r.tage = intOf(value(u"TAGE"), &r.tageBad);
    static const char16_t *const flags[7] = {u"Son", u"Mon", u"Die", u"Mit", u"Don", u"Fri", u"Sam"};
    for (size_t i = 0; i < 7; ++i)
        r.weekdays[i] = flagOf(value(flags[i]));
    return r;
}

int repeatStepMinutes(int wdhidx)
{
    switch (wdhidx) {
    case 1: return 120;
    case 2: return 60;
    case 3: return 30;
    case 4: return 15;
    default: return 0;
    }
}

QList<PlannedTime> RepeatThroughDay(const QTime &beginn, const QTime &ende, int stepMinutes, const QDate &day)
{
    QList<PlannedTime> out;
    // A step of 0 would keep the loops below from ending.
    if (!beginn.isValid() || !ende.isValid() || stepMinutes <= 0)
        return out;
    const int begin = beginn.msecsSinceStartOfDay() / 60000;
    const int end = ende.msecsSinceStartOfDay() / 60000;
    if (end >= begin) {
        // ENDE is included: 08:00 to 10:00 every 60 minutes gives 08:00, 09:00 and 10:00.
        for (int t = begin; t <= end; t += stepMinutes)
            out.append({day, QTime(0, 0).addSecs(t * 60)});
        return out;
    }
    // Across midnight: the span runs from BEGINN to the end of the day and on to ENDE.
    // A time belongs to the following day once the repetition has passed midnight.
    const int span = (24 * 60 - begin) + end;
    // 22:00 to 02:00 every 120 minutes has a span of 240, so the offsets 0 and 120 give 22:00 and
    // 00:00 of the next day.
    for (int offset = 0; offset < span; offset += stepMinutes) {
        const int minute = begin + offset;
        const QDate date = minute >= 24 * 60 ? day.addDays(1) : day;
        out.append({date, QTime(0, 0).addSecs((minute % (24 * 60)) * 60)});
    }
    return out;
}

Expansion expandRule(const TimeRule &rule, const QDate &catalogueDatum, const QDate &day)
{
    Expansion out;
    if (rule.wdh != QLatin1String("0") && rule.wdh != QLatin1String("1") && rule.wdh != QLatin1String("2"))
        return out;
    if (rule.beginn.bad() || rule.ende.bad()) {
        out.problem = QStringLiteral("ungültige Uhrzeit");
        return out;
    }
    // For WDH "1" the index names a week of the month, with 5 for the last; otherwise it picks one
    // of the four steps through the day.
    const int maxIdx = rule.wdh == QLatin1String("1") ? 5 : 4;
    if (rule.wdhidxBad || (rule.wdhidx && (*rule.wdhidx < 0 || *rule.wdhidx > maxIdx))) {
        out.problem = QStringLiteral("Wiederholungsindex außerhalb des Bereichs");
        return out;
    }
    const int idx = rule.wdhidx.value_or(0);
    if (rule.wdh == QLatin1String("2") && (rule.tageBad || (rule.tage && *rule.tage < 1))) {
        out.problem = QStringLiteral("ungültige Anzahl Tage");
        return out;
    }

    const PlannedTime once{day, rule.beginn.time};
    auto repeat = [&]() { return RepeatThroughDay(rule.beginn.time, rule.ende.time, repeatStepMinutes(idx), day); };

    if (rule.wdh == QLatin1String("0")) {
        if (rule.appliesOnWeekday(day))
            out.times = idx == 0 ? QList<PlannedTime>{once} : repeat();
        return out;
    }
    if (rule.wdh == QLatin1String("1")) {
        if (!rule.appliesOnWeekday(day))
            return out;
        if (idx == 0) {
            out.times = {once};
            return out;
        }
        const int h = WeekOfMonth(day);
        // Index 5 takes both a fifth week and the week of the month's end, which WeekOfMonth()
        // reports as 9.
        bool append = (h >= 1 && h <= 5 && idx == h) || (h == 9 && idx == 5);
        if (!append && h == 2 && idx == 1) {
            // In the month's second week a weekday that comes before the weekday of the
            // 1st is still that weekday's first occurrence in the month.
            const int dayNo = day.dayOfWeek() % 7 + 1;           // Sunday 1 .. Saturday 7
            const QDate first(day.year(), day.month(), 1);
            const int firstNo = first.dayOfWeek() % 7 + 1;
            // If the 1st is a Wednesday (4), Tuesday the 7th (3) is the first Tuesday. If the 1st
            // is a Sunday, the 2nd to 7th count, but Sunday the 8th does not.
            append = (firstNo == 1 && dayNo != 1) || (dayNo > 1 && dayNo < firstNo);
        }
        if (append)
            out.times = {once};
        return out;
    }
    // "2": every TAGE days counted from the catalogue row's start.
    const int k = rule.tage.value_or(1);
    // Comes before the day number, which would be 0 for a rule without any start date.
    if (k == 1) {
        out.times = {once};
        return out;
    }
    const int n = dayNumber(catalogueDatum.isValid() ? catalogueDatum : rule.datum, day);
    if (n == 1 || (n > 1 && (n - 1) % k == 0))
        out.times = idx == 0 ? QList<PlannedTime>{once} : repeat();
    return out;
}

} // namespace trovix::services
