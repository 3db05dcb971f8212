/*
 * Decides whether a resident is present by comparing the calendar code of a day with his regular
 * code: equal means present. isPresent() first needs a covering period with both codes, then has
 * ensureYear() check the table file and reload the year if necessary, and finally looks up the
 * month by resident. Where the period, a regular code, the table or the month row is missing, the
 * answer is present. One year is held at a time, so switching between years reads the table again
 * at each switch.
 */
#include "calendar/presence.h"

#include "calendar/calendardates.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace trovix::calendar {

using data::DatabaseSession;

Presence::Presence(DatabaseSession *session) : m_session(session) {}

const ResidencePeriods &Presence::periods()
{
    if (m_periods.isLoaded())
        return m_periods;
    // A table that is missing or cannot be opened leaves its periods out; the session
    // writes why to the event log.
    DatabaseSession::Opened residents, further;
    if (m_session) {
        residents = m_session->openTable(DatabaseSession::Folder::Client, residentsFileName(), {},
                                         DatabaseSession::Access::ReadOnly);
        further = m_session->openTable(DatabaseSession::Folder::Client, periodsFileName(), {},
                                       DatabaseSession::Access::ReadOnly);
    }
    // The list counts as loaded even if neither table could be opened, so the attempt is not
    // repeated for each resident. Only reloadPeriods() causes another one.
    m_periods.load(residents.table.get(), further.table.get());
    m_periods.setLoaded(true);
    return m_periods;
}

void Presence::reloadPeriods()
{
    // clear() also resets the loaded mark, which makes periods() read again. References obtained
    // from periods() earlier show an empty list until then.
    m_periods.clear();
}

namespace {

// The file's modification time, asked for every resident of the list: on POSIX one
// stat() of a path encoded once, which QFileInfo would redo each time.
bool statFile(const QString &path, const QByteArray &native, qint64 *seconds, qint64 *nanoseconds)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    *seconds = qint64(st.st_mtim.tv_sec);
    *nanoseconds = qint64(st.st_mtim.tv_nsec);
    return true;
#else
    Q_UNUSED(native);
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Split to match the POSIX branch: 1234567 ms become 1234 s and 567000000 ns.
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    *seconds = ms / 1000;
    *nanoseconds = (ms % 1000) * 1000000;
    return true;
#endif
}

} // namespace

Presence::FileStamp Presence::stamp()
{
    FileStamp out;
    // The usual case: the remembered path still works and the folder is not searched. The search
    // below runs on the first call and when the file can no longer be reached under that path.
    if (!m_path.isEmpty() && statFile(m_path, m_nativePath, &out.seconds, &out.nanoseconds)) {
        out.exists = true;
        return out;
    }
    const QString folder = m_session ? m_session->folder(DatabaseSession::Folder::Client) : QString();
    m_path = folder.isEmpty() ? QString() : data::paradox::PxFile::findFile(folder, anwesen::fileName());
    m_nativePath = QFile::encodeName(m_path);
    out = FileStamp();
    if (!m_path.isEmpty() && statFile(m_path, m_nativePath, &out.seconds, &out.nanoseconds))
        out.exists = true;
    return out;
}

bool Presence::ensureYear(int year)
{
    // The stamp is taken before the reading and stored with it. If the file is written meanwhile,
    // the next stamp differs and the year is read again.
    const FileStamp now = stamp();
    if (!now.exists) {
        m_loadedYear = 0;
        m_index.clear();
        m_months.clear();
        m_seen = now;
        return false;
    }
    if (year == m_loadedYear && now == m_seen)
        return true;
    return loadYear(year, now);
}

bool Presence::loadYear(int year, const FileStamp &seen)
{
    m_index.clear();
    m_months.clear();
    // Year 0 stands until the reading has succeeded, so after a failure the next ensureYear()
    // tries again instead of trusting an empty index.
    m_loadedYear = 0;
    auto readYear = [&](data::PxTable &table) {
        m_dayWidth = anwesen::dayFieldWidth(table);
        const int bnrField = table.fieldIndex(u"BNR");
        std::array<int, 31> dayFields{};
        for (int d = 1; d <= 31; ++d)
            dayFields[size_t(d - 1)] = table.fieldIndex(anwesen::dayField(d));
        if (bnrField < 0 || !table.hasField(u"JAHR") || !table.setFilter(QStringLiteral("JAHR=%1").arg(year)))
            return;
        table.setFiltered(true);
        for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
            const data::Value bnr = table.value(bnrField);
            const int month = anwesen::monthOf(table);
            if (data::isNull(bnr) || month == 0)
                continue;
            // The month takes the low four bits, enough for 1 to 12: resident 5 in March gives 5 *
            // 16 + 3 = 83.
            const qint64 k = key(bnr.toInt(), month);
            // If a resident has two rows for the same month, the first in table order counts.
            if (m_index.contains(k))
                continue;
            MonthCodes codes;
            for (int d = 0; d < 31; ++d) {
                if (dayFields[size_t(d)] >= 0)
                    codes.days[size_t(d)] = textOfValue(table.value(dayFields[size_t(d)])).trimmed();
            }
            m_index.insert(k, int(m_months.size()));
            m_months.push_back(std::move(codes));
        }
    };
    if (!m_session
        || !m_session->lookup(DatabaseSession::Folder::Client, anwesen::fileName(), readYear, nullptr, {},
                              DatabaseSession::Access::ReadOnly))
        return false;
    m_loadedYear = year;
    m_seen = seen;
    ++m_changeCount;
    m_changed = true;
    return true;
}

bool Presence::isPresent(int residentIntnr, const QDate &day)
{
    if (!day.isValid())
        return true;
    const ResidencePeriod *period = periods().periodCovering(residentIntnr, day);
    if (!period)
        return true;
    // Codes are compared as the day fields hold them: trimmed, at most four characters.
    const QStringView working = QStringView(period->anwWerk).trimmed().left(m_dayWidth);
    const QStringView weekend = QStringView(period->anwSaSo).trimmed().left(m_dayWidth);
    // Both codes are required, even though the day itself needs only one of them.
    if (working.isEmpty() || weekend.isEmpty())
        return true;
    // The two views point into the period's strings. ensureYear() may replace the month codes but
    // leaves the periods alone, so the views stay valid.
    if (!ensureYear(day.year()))
        return true;
    const auto it = m_index.constFind(key(residentIntnr, day.month()));
    if (it == m_index.constEnd())
        return true;
    // An empty day field in an existing row differs from the regular code and therefore counts as
    // absent, unlike a missing row.
    const QString &code = m_months[size_t(it.value())].days[size_t(day.day() - 1)];
    // Holidays on working days are held against the working-day code.
    return code == (isSaturdayOrSunday(day) ? weekend : working);
}

std::function<bool(int, const QDate &)> Presence::test()
{
    // The returned function holds a plain pointer to this object and must not be called after its
    // destruction.
    return [this](int residentIntnr, const QDate &day) { return isPresent(residentIntnr, day); };
}

void Presence::refresh(int year)
{
    ensureYear(year);
}

bool Presence::takeChanged()
{
    const bool was = m_changed;
    m_changed = false;
    return was;
}

} // namespace trovix::calendar
