#pragma once

#include <QDate>
#include <QPair>
#include <QString>

#include <functional>

namespace trovix::residents {

// What the resident list asks the attendance calendar: the residence periods and the
// presence test. The calendar lives with the attendance page; the list only holds these
// answers, so that either side can be tested alone. A question left unset gets the
// answer of a resident without calendar: present, no codes, no dates.
struct AttendanceSource {
    // Present on that day (the calendar's code equals the regular code of the day's kind).
    std::function<bool(int intnr, const QDate &day)> isPresent;
    // The regular codes for working days and for weekends in a month.
    std::function<QPair<QString, QString>(int intnr, int year, int month)> monthCodes;
    // Admission and discharge date of the resident's last residence period, as date text.
    std::function<QString(int intnr)> latestEntry;
    std::function<QString(int intnr)> latestExit;
    // True once after the calendar was read again (its file changed): the list then
    // recomputes the absence flags at its next filter call.
    std::function<bool()> takeChanged;

    bool present(int intnr, const QDate &day) const { return !isPresent || isPresent(intnr, day); }
    QPair<QString, QString> codes(int intnr, int year, int month) const
    {
        return monthCodes ? monthCodes(intnr, year, month) : QPair<QString, QString>();
    }
    QString entry(int intnr) const { return latestEntry ? latestEntry(intnr) : QString(); }
    QString exit(int intnr) const { return latestExit ? latestExit(intnr) : QString(); }
};

} // namespace trovix::residents
