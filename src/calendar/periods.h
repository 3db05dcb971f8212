#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace trovix::data {
class Dataset;
}

namespace trovix::calendar {

enum class DayType { WorkingDay, WeekendOrHoliday };

// One entry and exit period of a resident.
struct ResidencePeriod {
    int fileIntNr = -1;        // -1: the resident master's own period; else GP_EAZeiten.INTNR
    int bnr = 0;               // the resident's INTNR
    QDate edat;                // invalid: open at the start
    QDate adat;                // invalid: open at the end
    QString anwWerk;           // regular code on working days
    QString anwSaSo;           // regular code on Saturdays, Sundays and holidays
    QString einGrund;
    QString ausGrund;

    bool covers(const QDate &day) const;
    bool coversMonth(int year, int month) const;
    QString code(DayType type) const { return type == DayType::WorkingDay ? anwWerk : anwSaSo; }
};

// The entry and exit periods of all residents: the master rows of GP_BTRStamm first,
// then the rows of GP_EAZeiten, each in table order. Every look-up takes the first
// row of the resident in that order (the latest-date look-ups the last).
class ResidencePeriods {
public:
    // Replaces the list; either table may be null when it is not there.
    void load(data::Dataset *btrStamm, data::Dataset *eaZeiten);
    void append(const ResidencePeriod &period);
    void clear();
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }

    const std::vector<ResidencePeriod> &rows() const { return m_rows; }
    QList<const ResidencePeriod *> periodsOf(int bnr) const;

    // The first period of the resident covering `day`; null when none does.
    const ResidencePeriod *periodCovering(int bnr, const QDate &day) const;
    // The code of the first period covering `day`; empty when none covers it.
    QString presenceCode(int bnr, const QDate &day, DayType type) const;
    // The same on whole months.
    QString presenceCode(int bnr, int year, int month, DayType type) const;
    // The first EDAT (ADAT) of the resident that falls in the month; invalid if none.
    QDate entryDateInMonth(int bnr, int year, int month) const;
    QDate exitDateInMonth(int bnr, int year, int month) const;
    // EDAT (ADAT) of the resident's last row; invalid when open or unknown.
    QDate latestEntryDate(int bnr) const;
    QDate latestExitDate(int bnr) const;
    bool hasSeveralPeriods(int bnr) const;
    // Whether the resident lives here at some day of the month: a resident without any
    // row counts as living here, one with rows when one of them covers the month.
    bool residesInMonth(int bnr, int year, int month) const;

private:
    const QList<int> *indexesOf(int bnr) const;

    std::vector<ResidencePeriod> m_rows;
    QHash<int, QList<int>> m_byResident;   // row indexes in list order
    bool m_loaded = false;
};

} // namespace trovix::calendar
