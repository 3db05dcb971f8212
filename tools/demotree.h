#pragma once

#include "common/versioninfo.h"

#include "data/value.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The demo installation: a shared folder tree as the main program would leave it,
// with tables written by our own engine and data believable enough to click through
// every page. Tests build the whole tree or only the parts they need.
//
// Layout (the program folder is the folder the terminal's executable lies in):
//   root/             GP_USER, GP_USER2, GP_USERID, GP_UserKey, GP_FSTAMM, DEMO.txt
//   root/1/           client 1: stations, number ranges, residents, care levels, attendance
//   root/1/1, root/1/2  stations 1 and 2: markers, qualifications, service catalogue,
//                     empty service records and cancellations
namespace trovix::demo {

struct DemoTreeOptions {
    // The installation's table password; empty writes unencrypted tables.
    QByteArray password;
    // The version block of the stand-in main program.
    FileVersion mainProgramVersion{3, 3, 0, 0};
    // The day the data are laid around: absences, discharges, price changes and the
    // expired user all count from it, so that a tree built on any day looks the same
    // to a terminal started that day. Invalid means the current date.
    QDate today;
    // Tables of the tree that already exist are replaced (with their .MB, .PX and
    // secondary indexes); otherwise their presence is an error.
    bool replace = false;
};

// The client and stations the demo data are made for.
constexpr int kDemoClient = 1;
QList<int> demoStations();

QString clientFolder(const QString &root, int enr);
QString stationFolder(const QString &root, int enr, int inr);

// One table as the tree writes it: file name, fields in the notation of
// data::parseFieldList, and how many leading fields form the primary key.
// A named secondary index (.XGn/.YGn) as the main program's tables carry one.
struct IndexDef {
    QString name;
    QStringList fields;
    bool descending = false;   // every field from the highest value down
};

struct TableDef {
    QString fileName;
    QString fields;
    int keyFields = 0;
    QList<IndexDef> indexes;
    // 0: Borland's default of 2 KiB. The tables that take records every day get 32 KiB,
    // the largest block Borland's engine offers: 65,535 blocks of 2 KiB hold about
    // 262,000 service records, of 32 KiB 4.7 million.
    int blockSizeKiB = 0;
};

// Every table's definition lives in exactly one of these; the data that fill the
// tables refer to fields by name only, so a table can gain fields without touching
// its rows.
namespace tables {
// program folder
TableDef gpUser();
TableDef gpUser2();
TableDef gpUserId();
TableDef gpUserKey();
TableDef gpFstamm();
// client folder
TableDef gpStationen();
TableDef gpAutoWerte();
TableDef gpBtrStamm();
TableDef gpPstufen();
TableDef gpBtrImg();
TableDef gpBtrAngeh();
TableDef gpBtrPflegePers();
TableDef gpBtrBetreu();
TableDef gpBtrArzt();
TableDef gpBtrDienst();
TableDef gpBtrKK();
TableDef gpBtrKost();
TableDef gpAdress();
TableDef gpAnwFormen();
TableDef gpAnwesen();
TableDef gpEaZeiten();
TableDef gpKalenderSys();
TableDef gpKalender();
TableDef gpSendLog();
TableDef gpRecLog();
TableDef gpErledLog();
// appointments and what the overview of due dates reads (client folder)
TableDef gpTermine();
TableDef gpBtrZusatz();
TableDef gpBtrZusatzDaten();
TableDef gpHmittel();
TableDef gpKfzPark();
// station (and catalogue) folder
TableDef pdKennzeichen();
TableDef pdQualifikationen();
TableDef pdLeistgruppen();
TableDef pdLeistkatalog();
TableDef pdLstOptions();
TableDef pdLeistpreise();
TableDef pdPflNachweis();
TableDef pdStornoInfo();
TableDef pdBtrLeistKat();
TableDef pdVital();
TableDef pdAnamnese3();
// the care protocols
TableDef pdBilanzierung();
TableDef pdLagerung();
TableDef pdHygiene();
TableDef pdStuhlgang();
TableDef pdErnProt();
TableDef pdTrinkProt();
TableDef pdMiktion();
TableDef pdFixi();
TableDef pdFixBericht();
TableDef pdAnfall1();
TableDef pdJKontrolle();
TableDef pdIntoil();
TableDef pdBtrLeisZeit();
// the care reports and the shift handover
TableDef pdBerichte();
TableDef pdSchicht();
TableDef pdTextBausteine();
TableDef pdPflTermine();
// medication: doctor's orders, preparations, administrations, stock; master data (client)
TableDef pdArztVer();
TableDef pdMedStell();
TableDef pdMedikament();
TableDef pdMedBestand();
TableDef gpMedStamm();
// station tables the overview of due dates reads
TableDef pdRecheck(const QString &fileName);   // an assessment or plan with re-check dates
TableDef pdFixiGen();
TableDef pdPflegVer();
TableDef pdAngebote();
// care plans in table form, as the printed care plan reads them
TableDef pdPflegPlanV3M();
TableDef pdPflegPlanV3D();

// The right numbers that GP_USERID carries a field for: every right a program
// button or a single-right look-up of the terminal asks for.
QList<int> rightNumbers();
} // namespace tables

// A row given as field name and value; fields not named stay NULL.
using NamedRow = QList<QPair<QString, data::Value>>;

// Creates `def` in `folder` (code page 1252, encrypted when the options carry a
// password) and appends `rows`. Fails on a field name that the table does not have.
// The path of the new table is appended to `created`.
bool createTable(const QString &folder, const TableDef &def, const QList<NamedRow> &rows,
                 const DemoTreeOptions &options, QString *error, QStringList *created = nullptr);

// Demo users, as a person needs them to log in.
struct DemoUser {
    int intnr = 0;
    QString kbz;                 // short sign, the login name
    QString kennung;             // user identifier for the user-identifier login mode
    QString password;
    QString name;
    QString vorname;
    QString qualifikation;
    QString keyId;               // 12 hexadecimal digits; empty: the user has no key
    QDate bis;                   // last valid day; invalid: no end
    QString note;                // what the user is there to show
};
QList<DemoUser> demoUsers(const QDate &today);
// The 18-character text a key reader reports for `keyId`, as kept in GP_UserKey.KeyID.
QString keyTelegram(const QString &keyId);
// The days the tree's holiday tables (GP_Kalender_SYS, GP_Kalender) make public holidays
// in `year`: the attendance rows give them the weekend code.
QSet<QDate> holidayDates(int year);

// Parts of the tree. Each creates its folder when missing.
bool buildProgramFolder(const QString &root, const DemoTreeOptions &options, QString *error,
                        QStringList *created = nullptr);
bool buildClient(const QString &root, int enr, const DemoTreeOptions &options, QString *error,
                 QStringList *created = nullptr);
bool buildStation(const QString &root, int enr, int inr, const DemoTreeOptions &options, QString *error,
                  QStringList *created = nullptr);
// The medication of a client: master data in the client folder, orders, preparations,
// administrations and stock in every demo station's folder. Runs after the stations.
bool buildMedicationTables(const QString &root, int enr, const DemoTreeOptions &options, QString *error,
                           QStringList *created = nullptr);
// What the printed lists need beyond: care plans (PD_PflegPlanV3M/V3D) in the stations'
// folders, the client's care model (ENR + "KV.INI"), and the long order list of one
// resident. Runs after the medication.
bool buildPrintingTables(const QString &root, int enr, const DemoTreeOptions &options, QString *error,
                         QStringList *created = nullptr);
// The stand-in main program and the installation settings (table password).
bool writeInstallationFiles(const QString &root, const DemoTreeOptions &options, QString *error,
                            QStringList *created = nullptr);
// The idle screen's logos, the empty-mailbox picture and a small slide show in
// Bilder/DiaShow.
bool writePictures(const QString &root, QString *error, QStringList *created = nullptr);
// A few help pages in Hilfe/Trovix (topics 0000, 0036, 0039), Windows-1252 as the
// installation's own.
bool writeHelpPages(const QString &root, QString *error, QStringList *created = nullptr);
// DEMO.txt in the program folder: users, passwords and keys for a person at the terminal.
bool writeDemoNotes(const QString &root, const DemoTreeOptions &options, QString *error,
                    QStringList *created = nullptr);

// The whole tree.
bool buildDemoTree(const QString &root, const DemoTreeOptions &options, QString *error,
                   QStringList *created = nullptr);

// Paradox tables (*.DB, any case) already present in the folders the tree writes.
QStringList existingTables(const QString &root);

} // namespace trovix::demo
