/*
 * Turns the stored holiday rules into dates for one year and answers whether a date is a holiday
 * or falls on a weekend. readHolidayRules() loads the rules, HolidayList::build() computes each
 * active one through holidayDate(), and the queries search the resulting list. The list is valid
 * for one year only and must be built again for another.
 */
#include "calendar/holidays.h"

#include "calendar/calendardates.h"
#include "data/dataset.h"

namespace trovix::calendar {

QList<HolidayRule> readHolidayRules(data::Dataset &table)
{
    QList<HolidayRule> rules;
    const int aktiv = table.fieldIndex(u"AKTIV");
    const int name = table.fieldIndex(u"NAME");
    const int berechnung = table.fieldIndex(u"Berechnung");
    const int formel = table.fieldIndex(u"Formel");
    const int basis = table.fieldIndex(u"Berechnungsbasis");
    // A missing column reads as false or as empty text, so the rule is still added; without AKTIV
    // it counts as inactive.
    auto flag = [&](int field) { return field >= 0 && table.value(field).toBool(); };
    auto text = [&](int field) { return field >= 0 ? textOfValue(table.value(field)) : QString(); };
    for (bool ok = table.first(); ok && !table.eof(); ok = table.next())
        rules.append({flag(aktiv), text(name), flag(berechnung), text(formel), text(basis)});
    return rules;
}

// Returns an invalid date for a rule that cannot be read. A calculated rule counts days from its
// base: basis O with formula -2 gives the Friday before Easter Sunday, and +1 the Monday after it.
QDate holidayDate(const HolidayRule &rule, int year)
{
    const QString formel = rule.formel.trimmed();
    if (rule.berechnung) {
        // The first character chooses the direction, so a number without a sign is refused unless
        // it begins with 0, which means the base day itself.
        if (formel.isEmpty() || !QStringLiteral("0-+").contains(formel.at(0)))
            return {};
        bool ok = false;
        const int n = std::abs(formel.toInt(&ok));
        if (!ok)
            return {};
        const QString basis = rule.basis.trimmed().toUpper();
        QDate base;
        if (basis == QLatin1String("O"))
            base = easterSunday(year);
        else if (basis == QLatin1String("A1"))
            base = firstAdventSunday(year);
        // Also catches a basis other than O and A1.
        if (!base.isValid())
            return {};
        if (formel.at(0) == QLatin1Char('-'))
            return base.addDays(-n);
        if (formel.at(0) == QLatin1Char('+'))
            return base.addDays(n);
        return base;
    }
    // Only the two-digit form "dd.mm." counts; "3.10." is not a date for the main program.
    if (formel.size() != 6 || formel.at(2) != QLatin1Char('.') || formel.at(5) != QLatin1Char('.'))
        return {};
    // For 2024, 01.05. becomes 01.05.2024; 29.02. gives an invalid date in a year without a leap
    // day.
    return QDate::fromString(formel + QString::number(year).rightJustified(4, QLatin1Char('0')),
                             QStringLiteral("dd.MM.yyyy"));
}

QString Holiday::dateText() const
{
    return calendar::dateText(date);
}

void HolidayList::build(int year, const QList<HolidayRule> &systemRules, const QList<HolidayRule> &userRules)
{
    // Must come before the year is set, as clear() resets it to 0.
    clear();
    m_year = year;
    // System rules go first: they take the places up to kCapacity first, and isHoliday() returns
    // their name when a user rule falls on the same day.
    for (const QList<HolidayRule> *rules : {&systemRules, &userRules}) {
        for (const HolidayRule &rule : *rules) {
            if (!rule.aktiv)
                continue;
            if (m_entries.size() >= kCapacity)
                return;
            m_entries.append({holidayDate(rule, year), rule.name});
        }
    }
}

void HolidayList::clear()
{
    m_year = 0;
    m_entries.clear();
}

bool HolidayList::isHoliday(const QDate &date, QString *name) const
{
    // Entries can carry an invalid date, and two invalid dates compare equal, so without this test
    // an invalid date could pass as a holiday.
    if (!date.isValid())
        return false;
    for (const Holiday &h : m_entries) {
        if (h.date == date) {
            if (name)
                *name = h.name;
            return true;
        }
    }
    return false;
}

bool HolidayList::isWeekendOrHoliday(const QDate &date) const
{
    return isSaturdayOrSunday(date) || isHoliday(date);
}

} // namespace trovix::calendar
