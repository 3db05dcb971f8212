// The overview's sections from the resident master and the staff addresses: birthdays,
// expiring documents and exemptions, the free date values, long absences.
#include "calendar/attendancetable.h"
#include "calendar/calendardates.h"
#include "calendar/holidays.h"
#include "calendar/overviewcontext.h"
#include "calendar/periods.h"

#include "data/paradox/pxtable.h"

#include <QHash>

#include <array>
#include <map>

namespace trovix::calendar::overview {

using data::DatabaseSession;

namespace {

// Filled during static initialisation, so residentsFileName must not depend on a namespace-scope
// object of another source file, which may not be constructed yet at that point.
const QString kResidents = residentsFileName();

// The German verb splits around the date, so each branch carries its own words before and after
// it. The parentheses around the conditional are needed because + binds tighter than ?:, and they
// also let `end` follow both forms.
QString dueOrPast(const QString &prefix, const QDate &d, bool overdue, const QString &end = {})
{
    return prefix + (overdue ? QStringLiteral(" ist am ") + dayText(d) + QStringLiteral(" abgelaufen")
                             : QStringLiteral(" läuft am ") + dayText(d) + QStringLiteral(" ab"))
           + end;
}

// One date of a record, checked against the windows; the item reads `prefix` + "läuft am
// <date> ab" or "ist am <date> abgelaufen".
void expiry(Context &c, const data::PxTable &t, const QString &file, const QString &field, const QString &heading,
            const QString &prefix, const QString &end = {})
{
    // A blank or unusable field gives an invalid date, which place() reports as Outside, so such a
    // field adds no item and needs no test of its own here.
    const QDate d = c.date(t, field, file);
    const DateWindow::Place place = c.window.place(d);
    if (place == DateWindow::Place::Outside)
        return;
    const bool overdue = place == DateWindow::Place::Overdue;
    // The date goes along with the text as a separate argument, and `overdue` both picks the
    // wording and marks the item.
    c.add(heading, dueOrPast(prefix, d, overdue, end), overdue, d);
}

// The birthday item, or nothing when the birthday is not due or the date makes no sense.
void birthday(Context &c, const QDate &birth, const QString &heading, const QString &who, bool hideAge,
              const QString &file)
{
    // The window is asked about this year's (or next January's) birthday, not about the date of
    // birth. Seen on 20.12.2024, a birth date of 05.01.1940 gives 05.01.2025, and the age below
    // becomes 85.
    const QDate day = birthdayFrom(birth, c.today());
    // Only Due counts here: even with the look-back on, a birthday that has passed is not listed.
    // An invalid `birth` gives an invalid day and ends here too.
    if (!c.window.due(day))
        return;
    const int age = ageOn(birth, day);
    // The age is a plain difference of years, so it is negative when the year of birth lies after
    // the year of the birthday: birth in 2031 against a birthday in 2024 gives -7. The test comes
    // after the window test, so the note appears only for records that would have been listed.
    if (age < 0) {
        c.note(QStringLiteral("In der Tabelle %1 liegt ein Geburtsdatum in der Zukunft (%2); dieser Eintrag wurde "
                              "übersprungen.").arg(file, dayText(birth)));
        return;
    }
    // The text shows the recorded day, while the item is dated with the computed one: someone born
    // on 29 February reads "29.02." in a common year although `day` is 28 February.
    const QString dayMonth = birth.toString(QStringLiteral("dd.MM."));
    c.add(heading,
          hideAge ? who + QStringLiteral(" hat am ") + dayMonth + QStringLiteral(" Geburtstag")
                  : who + QStringLiteral(" wird am ") + dayMonth + QStringLiteral(" -> %1 Jahre alt").arg(age),
          false, day);
}

// Reads the periods of all residents in one go, so that callers can ask per record without opening
// tables inside their scans. load() accepts a null table, which is why neither result is tested
// before it. The returned object holds its own rows and stays usable after both tables are closed.
ResidencePeriods loadPeriods(Context &c)
{
    ResidencePeriods periods;
    DatabaseSession::Opened residents = c.session->openTable(DatabaseSession::Folder::Client, residentsFileName(), {},
                                                             DatabaseSession::Access::ReadOnly);
    DatabaseSession::Opened further = c.session->openTable(DatabaseSession::Folder::Client, periodsFileName(), {},
                                                           DatabaseSession::Access::ReadOnly);
    periods.load(residents.table.get(), further.table.get());
    if (residents.table)
        residents.table->close();
    if (further.table)
        further.table->close();
    return periods;
}

// The rules are copied out inside the callback, while the table is at hand. The result of lookup
// is not looked at: if the callback does not run, the list stays empty and the caller works
// without these holidays.
QList<HolidayRule> holidayRules(Context &c, const QString &file)
{
    QList<HolidayRule> rules;
    c.session->lookup(
        DatabaseSession::Folder::Client, file, [&rules](data::PxTable &t) { rules = readHolidayRules(t); }, nullptr, {},
        DatabaseSession::Access::ReadOnly);
    return rules;
}

} // namespace

void birthdays(Context &c)
{
    const QString ahead = QString::number(c.window.aheadDays);
    if (c.options.residentBirthdays) {
        const QString heading = QStringLiteral("Geburtstag(e) ") + c.cap(4) + QStringLiteral(" (innerhalb der nächsten ")
                                + ahead + QStringLiteral(" Tage)");
        // The slash and the trailing space are part of the prefix; the resident's KBZ is appended
        // directly to it for each record.
        const QString who = c.cap(2) + u'/' + c.cap(3) + u' ';
        c.scan(DatabaseSession::Folder::Client, kResidents, QStringLiteral("AKTIV"), [&](const data::PxTable &t) {
            const QDate birth = c.date(t, QStringLiteral("GEBDAT"), kResidents);
            if (birth.isValid())
                birthday(c, birth, heading, who + c.text(t, QStringLiteral("KBZ")), c.options.hideResidentAge, kResidents);
        });
    }
    if (c.options.staffBirthdays) {
        const QString file = QStringLiteral("GP_ADRESS.DB");
        const QString heading =
            QStringLiteral("Geburtstag(e) Mitarbeiter (innerhalb der nächsten ") + ahead + QStringLiteral(" Tage)");
        // Where staff exit dates really belong is open: the periods, held per resident
        // number, are what the main program looks at.
        const ResidencePeriods periods = loadPeriods(c);
        c.scan(DatabaseSession::Folder::Client, file, QStringLiteral("ADRART='M'"), [&](const data::PxTable &t) {
            const QDate birth = c.date(t, QStringLiteral("GEBDAT"), file);
            if (!birth.isValid())
                return;
            // An invalid date means that the last period is open or that there is no row for the
            // number, and the person stays in the list. Someone whose exit date is today is still
            // listed; from the next day on the record is skipped.
            const QDate left = periods.latestExitDate(c.integer(t, QStringLiteral("INTNR")));
            if (left.isValid() && left < c.today())
                return;
            birthday(c, birth, heading, QStringLiteral("Mitarbeiter(in) ") + c.text(t, QStringLiteral("KBZ")),
                     c.options.hideStaffAge, file);
        });
    }
}

void documentsAndExemptions(Context &c)
{
    // With both groups switched off the table is not scanned at all. With one of them on, the
    // choice is made per field inside the scan.
    if (!c.options.identityDocuments && !c.options.feeExemptions)
        return;
    const QString ids = QStringLiteral("Ablauf eines Ausweises");
    const QString fees = QStringLiteral("Ablauf einer Gebührenbefreiung");
    struct Field {
        const char *name;
        const char *prefix;
        bool identity;
    };
    // `identity` selects both the option that switches a field on and the heading its item goes
    // under. A new date field needs only a new row here.
    static const Field fields[] = {
        {"PABIS", "Personalausweis von ", true},
        {"SA_BIS", "Schwerbeschädigtenausweis von ", true},
        {"REZBIS", "Rezeptgebührenbefreiung von ", false},
        {"ARZNEIFREIBIS", "Arzneimittelbefreiung von ", false},
        {"HEILFREIBIS", "Heilmittelbefreiung von ", false},
        {"RUNDBIS", "Rundfunkgebührenbefreiung von ", false},
        {"FAHRBIS", "Fahrkostenbefreiung von ", false},
    };
    c.scan(DatabaseSession::Folder::Client, kResidents, QStringLiteral("AKTIV"), [&](const data::PxTable &t) {
        const QString kbz = c.text(t, QStringLiteral("KBZ"));
        for (const Field &f : fields) {
            const QString name = QString::fromLatin1(f.name);
            // hasField comes before the field is read, so a resident table without one of these
            // columns just yields no item for it. One resident can produce several items, one for
            // each date that falls into a window.
            if (!(f.identity ? c.options.identityDocuments : c.options.feeExemptions) || !t.hasField(name))
                continue;
            // The field names are plain ASCII, but some prefixes contain umlauts and have to be
            // decoded as UTF-8; read as Latin-1, each umlaut would turn into two wrong characters.
            expiry(c, t, kResidents, name, f.identity ? ids : fees, QString::fromUtf8(f.prefix) + kbz);
        }
    });
}

void freeDateValues(Context &c)
{
    const bool any = std::any_of(c.options.freeDates.cbegin(), c.options.freeDates.cend(), [](bool on) { return on; });
    if (!any)
        return;
    // Index 0 to 4 stands for FreeDate1 to FreeDate5 throughout: the option, the label and the
    // F_FreeDate field of one value share the same index.
    std::array<QString, 5> labels;
    bool first = true;
    if (!c.scan(DatabaseSession::Folder::Client, QStringLiteral("GP_BTRZusatz.DB"), {}, [&](const data::PxTable &t) {
            // The labels come from the first record alone. The scan may go on to further records,
            // so the flag keeps them from overwriting the labels. With an empty table the labels
            // stay empty and the function ends at the none_of test.
            if (!first)
                return;
            first = false;
            for (int i = 0; i < 5; ++i)
                labels[size_t(i)] = c.text(t, QStringLiteral("FreeDate%1").arg(i + 1));
        }))
        return;
    // A value counts as set up only if its label is neither empty nor the placeholder "<frei>".
    auto used = [](const QString &label) { return !label.isEmpty() && label != QLatin1String("<frei>"); };
    if (std::none_of(labels.cbegin(), labels.cend(), used))
        return;
    const QString file = QStringLiteral("GP_BTRZusatzDaten.DB");
    const QString heading = QStringLiteral("ablaufendes Datum (Zusatzinformationen ") + c.cap(4) + u')';
    c.scan(DatabaseSession::Folder::Client, file, {}, [&](const data::PxTable &t) {
        const int bnr = c.integer(t, QStringLiteral("BNR"));
        // This table is scanned without a filter, so records of residents who are not active are
        // dropped here; the KBZ used below is looked up in the same set of active residents.
        if (!c.isActive(bnr))
            return;
        for (int i = 0; i < 5; ++i) {
            if (!c.options.freeDates[size_t(i)] || !used(labels[size_t(i)]))
                continue;
            expiry(c, t, file, QStringLiteral("F_FreeDate%1").arg(i + 1), heading,
                   QStringLiteral("Datum \"") + labels[size_t(i)] + QStringLiteral("\" für ") + c.cap(7) + u' '
                       + c.active.value(bnr).kbz,
                   QStringLiteral("."));
        }
    });
}

void absences(Context &c)
{
    // Tested up front because loadPeriods and holidayRules use the session directly.
    if (!c.options.absences || !c.session)
        return;
    const int n = c.options.absenceDays;
    // The window includes today, hence n - 1: with n = 14 on 20 March it starts on 7 March.
    const QDate first = c.today().addDays(-(n - 1));
    const QList<int> residents = c.stationResidents();
    const QSet<int> wanted(residents.cbegin(), residents.cend());
    // The day codes of the window's months, by resident, year and month.
    std::map<std::tuple<int, int, int>, std::array<QString, 31>> months;
    int width = 4;
    // The filter works on whole years, so it also reads months outside the window. On 5 January
    // with n = 10 the window starts on 27 December and both years are read.
    const QString filter = QStringLiteral("JAHR >= %1 and JAHR <= %2").arg(first.year()).arg(c.today().year());
    const bool read = c.scan(DatabaseSession::Folder::Client, anwesen::fileName(), filter, [&](const data::PxTable &t) {
        width = anwesen::dayFieldWidth(t);
        const int bnr = c.integer(t, QStringLiteral("BNR"));
        const int month = anwesen::monthOf(t);
        if (!wanted.contains(bnr) || month < 1)
            return;
        const auto key = std::make_tuple(bnr, c.integer(t, QStringLiteral("JAHR")), month);
        if (months.count(key))
            return;                   // the first record of a month counts, as everywhere
        std::array<QString, 31> codes;
        // Day d is stored at index d - 1. The code is trimmed and cut to the width of the day
        // field, and the regular code is treated the same way below, so that a longer regular code
        // does not count as different just because the table could not hold it.
        for (int d = 1; d <= 31; ++d)
            codes[size_t(d - 1)] = cutCode(textOfValue(t.value(anwesen::dayField(d))).trimmed(), width);
        months.emplace(key, codes);
    });
    if (!read)
        return;
    const ResidencePeriods periods = loadPeriods(c);
    const QList<HolidayRule> system = holidayRules(c, systemHolidaysFileName());
    const QList<HolidayRule> user = holidayRules(c, userHolidaysFileName());
    QHash<int, HolidayList> holidays;
    // Builds the holidays of a year on first use and keeps them for all residents. The reference
    // points into the hash and may become invalid with the next insert, so use it at once and do
    // not keep it.
    auto holidaysOf = [&](int year) -> const HolidayList & {
        auto it = holidays.find(year);
        if (it == holidays.end()) {
            it = holidays.insert(year, HolidayList());
            it->build(year, system, user);
        }
        return *it;
    };
    // The heading depends on where the window starts: with n = 10 it reaches back to 24 February
    // on 5 March 2023 and takes the singular, while on 20 March it starts on 11 March and takes
    // the plural.
    const QString heading = (windowReachesPreviousMonth(n, c.today()) ? QStringLiteral("Abwesenheit")
                                                                     : QStringLiteral("Abwesenheiten"))
                            + QStringLiteral(" im Zeitraum der letzten %1 Tage").arg(n);
    for (int bnr : residents) {
        const bool away = absentThroughout(n, c.today(), [&](const QDate &day) {
            const auto it = months.find(std::make_tuple(bnr, day.year(), day.month()));
            // A month without a record counts as present, so a single such month within the window
            // is enough to suppress the item.
            if (it == months.end())
                return false;
            const DayType type =
                holidaysOf(day.year()).isWeekendOrHoliday(day) ? DayType::WeekendOrHoliday : DayType::WorkingDay;
            // The regular code is looked up for the whole month, not for the day, and is empty
            // when no period covers the month.
            const QString regular = cutCode(periods.presenceCode(bnr, day.year(), day.month(), type).trimmed(), width);
            // Absent means that the day's code differs from the regular one. If both are empty,
            // the day counts as present.
            return it->second[size_t(day.day() - 1)] != regular;
        });
        // The text says "at least" because days before the window are not examined. The item
        // carries no date, as it describes a span and not a deadline.
        if (away)
            c.add(heading,
                  QStringLiteral("Die Abwesenheit des ") + c.cap(5) + QStringLiteral(" (") + c.active.value(bnr).kbz
                      + QStringLiteral(") beträgt mindestens %1 Tage!").arg(n),
                  false, {});
    }
}

} // namespace trovix::calendar::overview
