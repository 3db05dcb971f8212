#pragma once

#include "calendar/attendancetable.h"
#include "calendar/periods.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace trovix::calendar {

// Whether a resident is present on a day, as the resident list asks it for every
// resident: the regular codes of the day from the residence periods against the code
// the attendance calendar holds for that day.
//
// The tables are the client's, opened through the terminal's session as every page's
// are (its folder, table password and lock wait).
//
// One year of GP_Anwesen is kept in memory and read again only when the table file's
// modification time differs from the one seen at the last reading or another year is
// asked; each reading raises the "changed" mark that the resident list reads to
// recompute its absences.
class Presence {
public:
    explicit Presence(data::DatabaseSession *session);

    // The periods, read from GP_BTRStamm and GP_EAZeiten on first use and kept.
    const ResidencePeriods &periods();
    // Reads the periods again on the next use (station change).
    void reloadPeriods();

    bool isPresent(int residentIntnr, const QDate &day);
    // The test as the resident list takes it.
    std::function<bool(int, const QDate &)> test();

    // Looks at the table file now and reads `year` again when the file changed, so that
    // the "changed" mark is up to date before the list filters.
    void refresh(int year);

    // Readings of the calendar so far; every reading adds one.
    quint64 changeCount() const { return m_changeCount; }
    // True once after each reading: the caller recomputes and the mark is cleared.
    bool takeChanged();
    // The year held in memory, 0 when none.
    int loadedYear() const { return m_loadedYear; }

private:
    struct MonthCodes {
        std::array<QString, 31> days;
    };
    struct FileStamp {
        bool exists = false;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const FileStamp &) const = default;
    };

    FileStamp stamp();
    // False when the table is not there (the resident then counts as present).
    bool ensureYear(int year);
    bool loadYear(int year, const FileStamp &seen);
    static qint64 key(int bnr, int month) { return (qint64(bnr) << 4) | month; }

    data::DatabaseSession *m_session;
    ResidencePeriods m_periods;
    QString m_path;                         // the table file as last found
    QByteArray m_nativePath;
    FileStamp m_seen;
    int m_loadedYear = 0;
    int m_dayWidth = 4;
    QHash<qint64, int> m_index;             // (BNR, month) of the loaded year -> m_months
    std::vector<MonthCodes> m_months;
    quint64 m_changeCount = 0;
    bool m_changed = false;
};

} // namespace trovix::calendar
