/*
 * Prepares what a service test needs and wires it together: the constructor installs the clock,
 * creates the folders and initialises the session. The test then fills its tables with the write
 * functions, hands recordEnvironment() to a ServiceRecords and reads the stored rows back through
 * records(). Tables and session share one temporary folder, and the environment points at the
 * fixture's own members, so the fixture has to outlive whatever is built from it. Tests steer a
 * run by changing login or autoTime.
 */
#pragma once

// A station with a small service catalogue for the service tests: the tables of the
// main program written into a temporary folder, a session on them, the messages of a
// scripted prompter, the rights for the qualification ranks and a fixed clock.
#include "common/clock.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "demotree.h"
#include "scriptedprompter.h"
#include "services/catalogue.h"
#include "services/servicerecords.h"
#include "shell/messages.h"
#include "users/rights.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace trovix::test {

inline const QDateTime kServiceNow(QDate(2026, 3, 10), QTime(9, 41, 27));

// One service as a test describes it; writeCatalogue() splits it into a catalogue row and an
// options row. standardServices() fills it by position, so a new field belongs at the end and
// needs a default.
struct CatalogueService {
    int intnr;
    QString kbz;
    QString group;
    int lstnr;
    QString link = QStringLiteral("SGB XI");
    QString qualifikation;
    bool cancelled = false;
    bool options = true;
    bool kz2 = false;
    bool kz6 = false;
    QString strg5;
};

// Members are built in the order of their declaration, not of the initialiser list: prompter and
// log before messages, and session before catalogue and rights, which take it in their
// constructors.
class ServiceFixture {
public:
    ServiceFixture() : clock(kServiceNow), messages(&prompter, [this](const QString &line) { log << line; })
    {
        // The installed pointer is to a member, so the destructor has to take it out again before
        // clock is destroyed.
        Clock::install(&clock);
        root = dir.path() + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("1/1"));
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        // The lambda reads the clock and login when it runs, not when it is set, so a test that
        // changes login gets the new name in stamps taken afterwards.
        stamper.setSource([this] {
            data::RecordStamp s;
            s.now = clock.now();
            s.loginName = login;
            s.shiftName = QStringLiteral("Frühschicht");
            s.shiftColor = QStringLiteral("clGreen");
            s.shiftIndex = QStringLiteral("1");
            return s;
        });
    }
    ~ServiceFixture() { Clock::install(nullptr); }

    QString stationFolder() const { return root + QStringLiteral("1/1"); }

    // Creates the table with the replace option, so a test may write a table again with other
    // rows. A failure is logged with its reason and returned as false, for the test to check.
    bool write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
    {
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        if (!demo::createTable(folder, def, rows, options, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Three groups, five services (one cancelled, one without options row).
    static QList<CatalogueService> standardServices()
    {
        // 103 is cancelled and 301 has no options row; 201 carries KZ2 and F in Strg5, 202 carries
        // KZ6 and asks for Pflegefachkraft.
        return {
            {101, QStringLiteral("Ganzwaschung"), QStringLiteral("Grundpflege"), 1010},
            {102, QStringLiteral("Duschen"), QStringLiteral("Grundpflege"), 1020},
            {103, QStringLiteral("Vollbad"), QStringLiteral("Grundpflege"), 1030, QStringLiteral("SGB XI"), {}, true},
            {201, QStringLiteral("Blutdruck messen"), QStringLiteral("Behandlungspflege"), 2010, QStringLiteral("SGB V"),
             {}, false, true, true, false, QStringLiteral("F")},
            {202, QStringLiteral("Insulin injizieren"), QStringLiteral("Behandlungspflege"), 2020,
             QStringLiteral("SGB V"), QStringLiteral("Pflegefachkraft"), false, true, false, true},
            {301, QStringLiteral("Lagerung"), QStringLiteral("Mobilisation"), 3010, QStringLiteral("SGB XI"), {}, false,
             false},
        };
    }

    bool writeCatalogue(const QList<CatalogueService> &services, const QStringList &groups)
    {
        QList<demo::NamedRow> groupRows, rows, options;
        int g = 0;
        for (const QString &name : groups)
            groupRows << demo::NamedRow{{QStringLiteral("INTNR"), ++g}, {QStringLiteral("LstGrpName"), name}};
        for (const CatalogueService &s : services) {
            // Empty texts are written as null rather than as empty strings, and a cancelled
            // service is one whose STORNOID is not null.
            rows << demo::NamedRow{{QStringLiteral("INTNR"), s.intnr},
                                   {QStringLiteral("KBZ"), s.kbz},
                                   {QStringLiteral("LSTNR"), s.lstnr},
                                   {QStringLiteral("LSTGRUPPE"), s.group.isEmpty() ? QVariant() : QVariant(s.group)},
                                   {QStringLiteral("VerKnuepf"), s.link},
                                   {QStringLiteral("Qualifikation"),
                                    s.qualifikation.isEmpty() ? QVariant() : QVariant(s.qualifikation)},
                                   {QStringLiteral("STORNOID"), s.cancelled ? QVariant(QStringLiteral("7")) : QVariant()}};
            // LstNr takes intnr here, not the field lstnr: Blutdruck messen is stored under 201,
            // not 2010.
            if (s.options)
                options << demo::NamedRow{{QStringLiteral("LstNr"), s.intnr},
                                          {QStringLiteral("KZ2"), s.kz2},
                                          {QStringLiteral("KZ6"), s.kz6},
                                          {QStringLiteral("Strg5"), s.strg5.isEmpty() ? QVariant() : QVariant(s.strg5)}};
        }
        return write(stationFolder(), demo::tables::pdLeistgruppen(), groupRows)
               && write(stationFolder(), demo::tables::pdLeistkatalog(), rows)
               && write(stationFolder(), demo::tables::pdLstOptions(), options);
    }

    bool writeStandardCatalogue()
    {
        // Service 101 has three prices by date: 25 from 2020, 20 from January 2026 and 30 from 11
        // March 2026, the day after the fixed clock. The records table is created empty, so
        // records() has a table to read before anything is stored.
        return writeCatalogue(standardServices(), {QStringLiteral("Grundpflege"), QStringLiteral("Behandlungspflege"),
                                                   QStringLiteral("Mobilisation")})
               && writePrices({{101, QDate(2020, 1, 1), 25, 25},
                               {101, QDate(2026, 1, 1), 20, 20},
                               {101, kServiceNow.date().addDays(1), 30, 30},
                               {102, QDate(2020, 1, 1), 12, 12},
                               {201, QDate(2020, 1, 1), 5, 5},
                               {202, QDate(2020, 1, 1), 7, 7},
                               {301, QDate(2020, 1, 1), 10, 10}})
               && write(stationFolder(), demo::tables::pdPflNachweis(), {});
    }

    struct Price {
        int service;
        QDate from;
        QVariant planned;
        QVariant billed;
    };
    bool writePrices(const QList<Price> &prices)
    {
        QList<demo::NamedRow> rows;
        for (const Price &p : prices)
            rows << demo::NamedRow{{QStringLiteral("LeistNr"), p.service},
                                   {QStringLiteral("Datum"), p.from},
                                   {QStringLiteral("DauerPlan"), p.planned},
                                   {QStringLiteral("DauerRech"), p.billed}};
        return write(stationFolder(), demo::tables::pdLeistpreise(), rows);
    }

    // Users with their qualifications and the ranks of PD_Qualifikationen.
    bool writeUsers()
    {
        auto user = [](int intnr, const char *kbz, const char *qualification) {
            return demo::NamedRow{{QStringLiteral("INTNR"), intnr},
                                  {QStringLiteral("KBZ"), QString::fromLatin1(kbz)},
                                  {QStringLiteral("Qualifikation"), QString::fromUtf8(qualification)}};
        };
        // The user table lies in the program folder, the ranks in the station folder. They meet in
        // the qualification name: SB, the default login, gets rank 40 and MK rank 20.
        return write(root, demo::tables::gpUser(),
                     {user(1, "SB", "Pflegefachkraft"), user(2, "MK", "Pflegehelfer/in")})
               && write(stationFolder(), demo::tables::pdQualifikationen(),
                        {{{QStringLiteral("Name"), QStringLiteral("Pflegehelfer/in")}, {QStringLiteral("Wertigkeit"), 20}},
                         {{QStringLiteral("Name"), QStringLiteral("Pflegefachkraft")}, {QStringLiteral("Wertigkeit"), 40}}});
    }

    services::ServiceRecords::Environment recordEnvironment()
    {
        services::ServiceRecords::Environment env;
        env.session = &session;
        env.catalogue = &catalogue;
        env.rights = &rights;
        env.messages = &messages;
        env.stamper = &stamper;
        // Asked through a lambda, so a test can switch autoTime after the environment was handed
        // over.
        env.useAutoTimeEntry = [this] { return autoTime; };
        return env;
    }

    QList<data::Record> records() { return readAll(stationFolder(), QStringLiteral("PD_PFLNachweis.DB")); }

    // Declared first and so destroyed last: the folder is removed after the session and the
    // catalogue are gone.
    QTemporaryDir dir;
    // Ends with a slash, which stationFolder() and the constructor rely on when they append names.
    QString root;
    FixedClock clock;
    ScriptedPrompter prompter;
    QStringList log;
    shell::Messages messages;
    data::DatabaseSession session;
    services::ServiceCatalogue catalogue{session};
    users::Rights rights{session, messages, false};
    data::RecordStamper stamper;
    QString login = QStringLiteral("SB");
    bool autoTime = false;
};

} // namespace trovix::test
