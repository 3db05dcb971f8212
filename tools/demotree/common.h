#pragma once

// What the builders of the demo tree share: small helpers and the cast that more
// than one subsystem's tables describe. Only the builder includes this.

#include "demotree.h"

#include <QDate>
#include <QList>
#include <QString>

namespace trovix::demo {

bool fail(QString *error, const QString &text);
QDate resolvedToday(const DemoTreeOptions &options);
// "KZ1:L,KZ2:L,..." for the numbered field families of the main program's tables.
QString numbered(const QString &prefix, int from, int to, const QString &type);
QString joinFields(const QStringList &parts);
// A far end date for open-ended validity: the care-level look-up compares with
// "BIS>=" and would never match a blank end.
inline const QDate kOpenEnd(2099, 12, 31);
bool ensureFolder(const QString &folder, QString *error);
// Text fields left empty are NULL, as the main program's forms leave them.
data::Value text(const char *value);
data::Value date(const QDate &d);
QString monthName(int month);

// ---------------------------------------------------------------------------
// Residents: the master rows, their care levels, markers and attendance all speak of them.

struct CareLevel {
    int sinceDaysAgo;                      // -1: since admission
    const char *level;
};

struct Resident {
    int intnr;
    int bnr;
    const char *name;
    const char *vorname;
    const char *strasse;
    const char *plz;
    const char *ort;
    const char *geschlecht;
    QDate gebdat;                          // invalid: not known yet
    const char *zimmer;
    const char *versStatus;
    const char *versStatus2;
    int station;                           // 0: all stations
    int admittedDaysAgo;
    int dischargedDaysAgo = -1;            // -1: still living here
    const char *ausGrund = "";
    const char *anwWerk = "AN";
    const char *anwSaSo = "AN";
    QList<int> markers = {};               // W1..W8 that are set
    QList<CareLevel> levels = {};
};

QList<Resident> residents();

// Qualifications: the stations' table and DEMO.txt list them.
struct Qualification {
    const char *name;
    int rank;
};
QList<Qualification> qualifications();

// The tables of each subsystem.
bool buildStationTables(const QString &clientFolder, const DemoTreeOptions &options, QString *error,
                        QStringList *created);
bool buildResidentTables(const QString &clientFolder, const DemoTreeOptions &options, QString *error,
                         QStringList *created);
// Contacts, addresses and pictures of the residents (client folder).
bool buildResidentInfoTables(const QString &clientFolder, const DemoTreeOptions &options, QString *error,
                             QStringList *created);
// A face drawn for resident `intnr`, as JPEG bytes.
QByteArray residentPicture(int intnr);
bool buildResidentStationTables(const QString &stationFolder, int inr, const DemoTreeOptions &options,
                                QString *error, QStringList *created);
bool buildAttendanceTables(const QString &clientFolder, const DemoTreeOptions &options, QString *error,
                           QStringList *created);
bool buildServiceTables(const QString &stationFolder, const DemoTreeOptions &options, QString *error,
                        QStringList *created);
// The generated part of the service catalogue (groups 7 to 12 and some 280 services
// over all twelve groups), and the resident catalogues and vital record of a station.
QList<NamedRow> moreGroupRows();
QList<NamedRow> moreCatalogueRows();
QList<NamedRow> moreOptionRows();
QList<NamedRow> morePriceRows(const QDate &today);
bool buildCatalogueTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                          QStringList *created);
// The care protocols of a station: vital signs, the anamnesis with the diet forms, and
// (with the first station) the client's selection lists.
bool buildProtocolTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                         QStringList *created);
// The records of the intake, universal and restraint protocols of station 1 (two years
// up to today), and the cancellations they point at, appended to `cancellations` and
// numbered by their place in it.
struct ProtocolCancellation {
    QDate day;
    QString program;
};
struct ProtocolRecords {
    QList<NamedRow> drinking, nutrition, balance, positioning, hygiene, stool, micturition, approvals, course;
};
ProtocolRecords protocolRecords(int inr, const QDate &today, QList<ProtocolCancellation> *cancellations);
// The care reports, handover notes and text blocks (the first station's records; empty
// tables for the others). Runs after buildProtocolTables: it adds its cancellations to theirs.
bool buildReportTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                       QStringList *created);
// The care plan: catalogue rows with a Master appended to the resident catalogues,
// their time rules and planned services (station 1 has a care plan, the others
// empty tables). Runs after buildCatalogueTables.
bool buildCarePlanTables(const QString &stationFolder, int inr, const DemoTreeOptions &options, QString *error,
                         QStringList *created);

// The message service's outbox, inbox and done log (client folder) and the full mailbox.
bool buildMessageTables(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created);
// Appointments and every source the overview of due dates reads, in the client folder
// and the stations; runs after the client and the stations are built.
bool buildAppointmentTables(const QString &root, const DemoTreeOptions &options, QString *error, QStringList *created);

} // namespace trovix::demo
