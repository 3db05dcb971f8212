/*
 * Holds one station's settings and answers questions about time from them. A record of the station
 * table is read into four shift definitions, twenty flags and four medication windows. From these
 * the class finds the running shift or window, and translates shift names into index texts and
 * colours. The Find methods store their result in members instead of returning it, and a record
 * has to be loaded before they can find anything.
 */
#include "stations/stations.h"

#include "common/clock.h"
#include "data/dataset.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/settings/clientsettings.h"


#include <functional>

namespace trovix::stations {

namespace {

QString tableFile() { return QStringLiteral("GP_STATIONEN.DB"); }

struct ShiftFields {
    const char16_t *used;
    const char16_t *from;
    const char16_t *to;
    const char16_t *color;
};
// Row i is read into m_shifts[i], so the order early, day, late, night must stay; swapping rows
// would load one shift's times into another's place.
constexpr std::array<ShiftFields, 4> kShiftFields{{
    {u"FRUEHVERW", u"FRUEHVON", u"FRUEHBIS", u"FRUEHCOLOR"},
    {u"TAGVERW", u"TAGVON", u"TAGBIS", u"TAGCOLOR"},
    {u"SPAETVERW", u"Spaetvon", u"Spaetbis", u"SPAETCOLOR"},
    {u"NACHTVERW", u"Nachtvon", u"Nachtbis", u"NACHTCOLOR"},
}};

// The numeric value of the kind is the index and is not checked, so the kinds must stay within 0
// to 3.
const QColor &defaultColor(ShiftKind kind)
{
    static const std::array<QColor, 4> defaults{QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x80),
                                                QColor(0x00, 0x80, 0x80), QColor(0x80, 0x00, 0x00)};
    return defaults[static_cast<size_t>(kind)];
}

// The first format that matches the whole text wins: "14:30:00" fails the first and passes the
// second. Empty or unreadable text gives an invalid time.
QTime timeOfText(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"h:mm", "h:mm:ss", "hh:mm", "hh:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

// Accepts a time, a date with time, of which only the time part is kept, or text. A missing value
// gives an invalid time, which the comparisons treat as no bound.
QTime timeOfValue(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    return timeOfText(value.toString());
}

// Hands the station's record of GP_STATIONEN to `read`; false when the table cannot
// be opened, `*found` tells whether the station is in it.
bool withStationRecord(data::DatabaseSession &session, const QString &inr, bool *found,
                       const std::function<void(const data::PxTable &)> &read)
{
    *found = false;
    return session.lookup(data::DatabaseSession::Folder::Client, tableFile(), [&](data::PxTable &table) {
        // `read` runs while the table still stands on the matching row. The loop ends after the
        // first match, so a second row with the same number is ignored.
        for (bool more = table.first(); more && !*found; more = table.next())
            if (table.value(u"INR").toString().trimmed() == inr) {
                read(table);
                *found = true;
            }
    });
}

// Both ends belong to the span. A span whose start is later than its end, such as 22:00 to 06:00,
// never matches, which is why the night shift has its own test.
bool within(const QTime &now, const QTime &from, const QTime &to)
{
    return from.isValid() && to.isValid() && from <= now && now <= to;
}

} // namespace

// These names also serve as keys: the index and colour lookups compare against them, and the index
// lookup recognises the night by its leading "N".
QString shiftName(ShiftKind kind)
{
    switch (kind) {
    case ShiftKind::Early: return QStringLiteral("Frühschicht");
    case ShiftKind::Day: return QStringLiteral("Tagschicht");
    case ShiftKind::Late: return QStringLiteral("Spätschicht");
    case ShiftKind::Night: return QStringLiteral("Nachtschicht");
    }
    return {};
}

// Unreadable text gives an invalid colour, which ShiftColorOfName replaces by the shift's default.
QColor colorFromText(const QString &text)
{
    return shell::parseDelphiColor(text).value_or(QColor());
}

// Resets what a record supplies. The station number and the results of the Find methods are left
// alone.
void Station::clear()
{
    m_loaded = false;
    m_shifts = {};
    m_kz = {};
    m_windows = {};
    for (size_t i = 0; i < m_shifts.size(); ++i)
        m_shifts[i].colorText = QStringLiteral("clBlack");
}

// False has two meanings: if the table cannot be opened, the previous data stays; if the station
// is not in it, the data is cleared and only the number is taken over.
bool Station::LoadStationRecord(data::DatabaseSession &session, const QString &inr)
{
    bool found = false;
    if (!withStationRecord(session, inr, &found, [this](const data::PxTable &record) { loadFrom(record); }))
        return false;
    if (!found) {
        clear();
        m_inr = inr;
    }
    return found;
}

void Station::loadFrom(const data::Dataset &record)
{
    // Must come first, because the loop below sets no times for an unused shift and would
    // otherwise leave those of the previous station.
    clear();
    m_inr = record.value(u"INR").toString().trimmed();
    for (size_t i = 0; i < m_shifts.size(); ++i) {
        const ShiftFields &f = kShiftFields[i];
        ShiftDefinition &s = m_shifts[i];
        s.used = record.value(QStringView(f.used)).toBool();
        if (s.used) {
            s.from = timeOfValue(record.value(QStringView(f.from)));
            s.to = timeOfValue(record.value(QStringView(f.to)));
            s.colorText = record.value(QStringView(f.color)).toString().trimmed();
        } else {
            s.colorText = QStringLiteral("clBlack");
        }
    }
    // The fields count from 1 and the array from 0, so KZ1 lands at index 0 and KZ20 at 19.
    for (int n = 1; n <= 20; ++n)
        m_kz[static_cast<size_t>(n - 1)] = record.value(QStringLiteral("KZ%1").arg(n)).toBool();
    loadWindowsFrom(record);
    m_loaded = true;
}

// Separate from loadFrom so that the windows can be refreshed without touching the shifts and
// flags.
void Station::loadWindowsFrom(const data::Dataset &record)
{
    static const std::array<std::array<const char16_t *, 3>, 4> fields{{
        {u"morgens", u"Morgens_Von", u"Morgens_Bis"},
        {u"mittags", u"Mittags_Von", u"Mittags_Bis"},
        {u"abends", u"Abends_Von", u"Abends_Bis"},
        {u"zur Nacht", u"Nachts_Von", u"Nachts_Bis"},
    }};
    for (size_t i = 0; i < fields.size(); ++i) {
        m_windows[i].name = QString::fromUtf16(fields[i][0]);
        m_windows[i].from = timeOfValue(record.value(QStringView(fields[i][1])));
        m_windows[i].to = timeOfValue(record.value(QStringView(fields[i][2])));
    }
}

void Station::FindCurrentShift() { FindCurrentShift(Clock::instance().time()); }

// Early, day and late are tried in that order and the first match wins: with early 06:00 to 14:00
// and day 08:00 to 16:00, 10:00 is early. Without any match both results stay empty.
void Station::FindCurrentShift(const QTime &now)
{
    m_currentName.clear();
    m_currentColorText.clear();
    for (ShiftKind kind : {ShiftKind::Early, ShiftKind::Day, ShiftKind::Late}) {
        const ShiftDefinition &s = shift(kind);
        if (s.used && within(now, s.from, s.to)) {
            m_currentName = shiftName(kind);
            m_currentColorText = s.colorText;
            return;
        }
    }
    // Only the night wraps past midnight.
    const ShiftDefinition &night = shift(ShiftKind::Night);
    // Either side of midnight is enough: for 22:00 to 06:00, 23:00 passes the first test and 03:00
    // the second, while 12:00 fails both. Coming last, the night loses a shared boundary to the
    // other shifts.
    if (night.used && ((night.from.isValid() && now >= night.from) || (night.to.isValid() && now <= night.to))) {
        m_currentName = shiftName(ShiftKind::Night);
        m_currentColorText = night.colorText;
    }
}

QString Station::ShiftIndexOfName(const QString &name) const
{
    return ShiftIndexOfName(name, Clock::instance().time());
}

// Gives "1" to "3" for early, day and late. With kz(1) the night is split at its end time: for an
// end of 06:00, 03:00 gives "0", while 06:00 and 23:00 give "4". An unknown name also gives "0",
// so that value alone does not prove a night.
QString Station::ShiftIndexOfName(const QString &name, const QTime &now) const
{
    if (name == shiftName(ShiftKind::Early))
        return QStringLiteral("1");
    if (name == shiftName(ShiftKind::Day))
        return QStringLiteral("2");
    if (name == shiftName(ShiftKind::Late))
        return QStringLiteral("3");
    if (name.startsWith(QLatin1Char('N'))) {
        if (!kz(1))
            return QStringLiteral("4");
        const QTime end = shift(ShiftKind::Night).to;
        if (!end.isValid())
            return QStringLiteral("4");
        return now >= end ? QStringLiteral("4") : QStringLiteral("0");
    }
    return QStringLiteral("0");
}

// Missing or unreadable colour text falls back to the default of that shift; a name that belongs
// to no shift gives black.
QColor Station::ShiftColorOfName(const QString &name) const
{
    auto colorOf = [this](ShiftKind kind) {
        const QString &text = shift(kind).colorText;
        if (text.isEmpty())
            return defaultColor(kind);
        const QColor c = colorFromText(text);
        return c.isValid() ? c : defaultColor(kind);
    };
    if (name == shiftName(ShiftKind::Early))
        return colorOf(ShiftKind::Early);
    if (name == shiftName(ShiftKind::Day))
        return colorOf(ShiftKind::Day);
    if (name == shiftName(ShiftKind::Late))
        return colorOf(ShiftKind::Late);
    if (name == shiftName(ShiftKind::Night) || name == kNightBeforeMidnight || name == kNightAfterMidnight)
        return colorOf(ShiftKind::Night);
    return QColor(Qt::black);
}

void Station::FindMedicationWindow(data::DatabaseSession &session, const QTime &now)
{
    bool found = false;
    // The result is not needed: if the table or the record is missing, the windows loaded earlier
    // stay and are searched instead.
    withStationRecord(session, m_inr, &found, [this](const data::PxTable &record) { loadWindowsFrom(record); });
    FindMedicationWindow(now);
}

// Runs through all windows without stopping, so the last match overwrites earlier ones. Without a
// match the stored name and start keep their values.
void Station::FindMedicationWindow(const QTime &now)
{
    // A later window wins where two share a boundary: at 12:00 it is already midday.
    for (const Window &w : m_windows) {
        if (within(now, w.from, w.to)) {
            m_medWindowName = w.name;
            m_medWindowStart = w.from.toString(QStringLiteral("hh:mm"));
        }
    }
}

// An index outside the windows gives an empty entry, so callers need not check the range.
Station::MedicationWindow Station::medicationWindow(int index) const
{
    if (index < 0 || index >= int(m_windows.size()))
        return {};
    const Window &w = m_windows[size_t(index)];
    return {w.name, w.from, w.to};
}

// Listed in the order of the day, with the same index texts as ShiftIndexOfName. If early, late
// and night are used, kz(1) gives "0", "1", "3", "4", with the night as first and last entry;
// without it the list is "1", "3", "4" and the night has its plain name.
QList<ShiftButtonItem> Station::shiftButtonItems() const
{
    QList<ShiftButtonItem> items;
    const bool night = shift(ShiftKind::Night).used;
    if (night && kz(1))
        items.append({kNightAfterMidnight, QStringLiteral("0")});
    if (shift(ShiftKind::Early).used)
        items.append({shiftName(ShiftKind::Early), QStringLiteral("1")});
    if (shift(ShiftKind::Day).used)
        items.append({shiftName(ShiftKind::Day), QStringLiteral("2")});
    if (shift(ShiftKind::Late).used)
        items.append({shiftName(ShiftKind::Late), QStringLiteral("3")});
    if (night)
        items.append({kz(1) ? kNightBeforeMidnight : shiftName(ShiftKind::Night), QStringLiteral("4")});
    return items;
}

} // namespace trovix::stations
