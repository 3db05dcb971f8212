#pragma once

// What the sections of the overview share while one overview is built. Only the
// overview's own files include this.

#include "calendar/appointmentoptions.h"
#include "calendar/overviewdocument.h"
#include "calendar/overviewrules.h"
#include "data/session.h"

#include <QHash>
#include <QString>

#include <functional>

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::calendar::overview {

struct ResidentEntry {
    int intnr = -1;
    QString kbz;
    QString name;
    QString vorname;
    int station = 0;             // 0: every station
};

struct Context {
    data::DatabaseSession *session = nullptr;
    const shell::ClientSettings *client = nullptr;
    AppointmentOptions options;
    QString loginName;
    QString stationInr;
    DateWindow window;
    OverviewDocument *document = nullptr;

    // The working list of the run: every active resident of the client, and the short
    // name of every resident at all (an aid may belong to one who has left).
    QHash<int, ResidentEntry> active;
    QHash<int, QString> anyKbz;

    QDate today() const { return window.today; }
    QString cap(int number) const;
    bool isActive(int intnr) const { return active.contains(intnr); }
    // Active and living on the terminal's station (or on every station).
    bool atStation(int intnr) const;
    QList<int> stationResidents() const;   // in INTNR order
    QString kbz(int intnr) const;

    // Reads `file` of the folder with the filter (empty: all records), calling `visit`
    // for each record. A missing table returns false silently (the section is skipped);
    // one that cannot be opened or filtered adds a note and returns false.
    bool scan(data::DatabaseSession::Folder folder, const QString &file, const QString &filter,
              const std::function<void(const data::PxTable &)> &visit);
    // A date field of the current record; a damaged value adds a note naming the table.
    QDate date(const data::PxTable &table, const QString &field, const QString &file);
    QString text(const data::PxTable &table, const QString &field) const;
    int integer(const data::PxTable &table, const QString &field, int fallback = -1) const;
    bool logical(const data::PxTable &table, const QString &field) const;

    void add(const QString &heading, const QString &text, bool red, const QDate &date, const QTime &time = {});
    void note(const QString &text);
};

// 'dd.mm.yyyy' as a constant of the filter language.
QString filterDate(const QDate &date);
QString dayText(const QDate &date);          // "dd.MM.yyyy"
QString timeText(const data::Value &value);  // "hh:mm" of a time field or a text, as stored
// STORNOID below 1: not cancelled. A blank mark, or a number below 1.
bool notCancelled(const data::Value &mark);

// The sections, each one step of the overview.
void loadResidents(Context &c);
void ownAppointments(Context &c);
void releasedAppointments(Context &c);
void residentAppointments(Context &c);
void birthdays(Context &c);
void documentsAndExemptions(Context &c);
void freeDateValues(Context &c);
void absences(Context &c);
void protectiveMeasures(Context &c);
void bowelMovement(Context &c);
void doctorsOrders(Context &c);
void careOrders(Context &c);
void aidsAndFleet(Context &c);
void activities(Context &c);

// The re-check reminders of one group of assessment or plan tables.
struct RecheckTable {
    QString file;
    QString name;
};
void recheck(Context &c, const QList<RecheckTable> &tables);

} // namespace trovix::calendar::overview
