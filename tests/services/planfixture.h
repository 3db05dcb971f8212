/*
 * Lays out a throwaway database tree with one client and one station, opens a session on it and
 * gives tests what a PlanTransfer needs to run. The constructor freezes the global clock, makes
 * the folders, then sets up session and locks and writes the first tables. A test next calls
 * writePlan, and writeStation again for other switches, builds a transfer from environment() and
 * compares plannedServices() with what it expects. The environment points into the fixture, so the
 * fixture must outlive a transfer made from it.
 */
#pragma once

// A station with a care plan for the tests of planned services, history and
// cancellation: the tables in a temporary tree, a session, the station record, the
// PT lock, a scripted prompter and the event lines the logic writes.
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "demotree.h"
#include "scriptedprompter.h"
#include "services/plantransfer.h"
#include "stations/stations.h"
#include "shell/messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace trovix::test {

// One time rule together with the catalogue fields of its master. When several rows share a
// master, the catalogue fields come from the first of them; lstnr, name and schicht of the later
// ones are not used.
struct PlanRow {
    int bnr;
    int master;
    int intLeistNr;
    int lstnr;
    QString name;
    QString schicht;
    QString wdh;
    int wdhidx;
    QTime beginn;
    QTime ende = {};
    int tage = 0;                 // 0: blank
    QDate datum = {};             // the catalogue row's start; invalid: 30 days before today
};

class PlanFixture {
public:
    // The default moment is a Monday at 09:15, inside the early shift that writeStation sets up.
    explicit PlanFixture(const QDateTime &now = QDateTime(QDate(2025, 3, 10), QTime(9, 15)))
        : clock(now), messages(&prompter, [this](const QString &line) { messageLog << line; })
    {
        // Comes first so that whatever asks Clock during the set-up already gets the frozen time.
        Clock::install(&clock);
        root = dir.path() + QLatin1Char('/');
        // Also makes the client folder "1" on the way, which writeStation needs for the stations
        // table.
        QDir().mkpath(stationFolder());
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        locks.setStationFolder(stationFolder());
        locks.setTerminalId(QStringLiteral("00000001"));
        locks.setLoginName(QStringLiteral("SCHW"));
        // The locks and the transfer write into the same list, so a test sees their lines in the
        // order they happened.
        locks.setEventWriter([this](const QString &text) { events << text; });
        // Needs the session with client and station set, as the record is read back through it.
        writeStation({});
        QVERIFY(write(stationFolder(), demo::tables::pdPflTermine(), {}));
    }
    // The installed clock is a member and dies with the fixture, so the global pointer must be
    // cleared. Two fixtures alive at once would take the clock from each other.
    ~PlanFixture() { Clock::install(nullptr); }

    QString stationFolder() const { return root + QStringLiteral("1/1"); }
    QDate today() const { return clock.today(); }

    // With `replace` a test can write the same table again, for example to change the station's
    // switches. The error text goes to the log, since the QVERIFY around a call shows only its
    // expression.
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

    // Station 1 with early, late and night shift and the switches `on`.
    void writeStation(const QList<int> &on)
    {
        // The shifts join without a gap and the night crosses midnight, so every time of day
        // belongs to one of them.
        demo::NamedRow row = {
            {QStringLiteral("INR"), QStringLiteral("1")},          {QStringLiteral("FRUEHVERW"), true},
            {QStringLiteral("SPAETVERW"), true},                   {QStringLiteral("NACHTVERW"), true},
            {QStringLiteral("FRUEHVON"), QStringLiteral("06:00")}, {QStringLiteral("FRUEHBIS"), QStringLiteral("14:00")},
            {QStringLiteral("Spaetvon"), QStringLiteral("14:00")}, {QStringLiteral("Spaetbis"), QStringLiteral("22:00")},
            {QStringLiteral("Nachtvon"), QStringLiteral("22:00")}, {QStringLiteral("Nachtbis"), QStringLiteral("06:00")},
        };
        // All twenty switches are written, the ones not in `on` as false: {3} gives KZ3 true and
        // the rest false. A number outside 1 to 20 has no effect.
        for (int i = 1; i <= 20; ++i)
            row.append({QStringLiteral("KZ%1").arg(i), on.contains(i)});
        // The stations table lies in the client folder, one level above the station's own tables.
        QVERIFY(write(root + QStringLiteral("1"), demo::tables::gpStationen(), {row}));
        QVERIFY(station.LoadStationRecord(session, QStringLiteral("1")));
    }

    // The resident catalogue and time rules; one catalogue row per distinct master.
    void writePlan(const QList<PlanRow> &plan)
    {
        QList<demo::NamedRow> catalogue;
        QList<demo::NamedRow> rules;
        QSet<int> masters;
        // Numbers the rules from 1 in the order of `plan`; a second writePlan starts again at 1
        // because both tables are replaced.
        int key = 0;
        for (const PlanRow &p : plan) {
            // With the default clock a row without a date starts on 8 February 2025. The time rule
            // gets this date too, each from its own row.
            const QDate from = p.datum.isValid() ? p.datum : today().addDays(-30);
            if (!masters.contains(p.master)) {
                masters.insert(p.master);
                catalogue << demo::NamedRow{{QStringLiteral("Master"), p.master},
                                            {QStringLiteral("BNR"), p.bnr},
                                            {QStringLiteral("DATUM"), from},
                                            {QStringLiteral("INTLeistNr"), p.intLeistNr},
                                            {QStringLiteral("ANZAHL"), 1},
                                            {QStringLiteral("LSTNR"), p.lstnr},
                                            {QStringLiteral("LSTNAME"), p.name},
                                            {QStringLiteral("SCHICHT"), p.schicht},
                                            {QStringLiteral("SCHICHTCOLOR"), QStringLiteral("clGreen")},
                                            {QStringLiteral("VERKNUEPF"), QStringLiteral("SGB XI")},
                                            {QStringLiteral("Dauer"), 10}};
            }
            // INTBTRLEISKATNR ties the rule to its catalogue row. Two rows with master 10 give one
            // catalogue row and the rules 1 and 2, both pointing to 10.
            demo::NamedRow rule{{QStringLiteral("INTNR"), ++key},
                                {QStringLiteral("BNR"), p.bnr},
                                {QStringLiteral("INTBTRLEISKATNR"), p.master},
                                {QStringLiteral("DATUM"), from},
                                {QStringLiteral("WDH"), p.wdh},
                                {QStringLiteral("WDHIDX"), p.wdhidx}};
            // An invalid time leaves the column out. Midnight is a valid QTime and is written.
            if (p.beginn.isValid())
                rule.append({QStringLiteral("BEGINN"), p.beginn});
            if (p.ende.isValid())
                rule.append({QStringLiteral("ENDE"), p.ende});
            if (p.tage != 0)
                rule.append({QStringLiteral("TAGE"), p.tage});
            // Sets all seven weekdays, so a PlanRow cannot leave a day out.
            for (const char *flag : {"Son", "Mon", "Die", "Mit", "Don", "Fri", "Sam"})
                rule.append({QString::fromLatin1(flag), true});
            rules << rule;
        }
        QVERIFY(write(stationFolder(), demo::tables::pdBtrLeistKat(), catalogue));
        QVERIFY(write(stationFolder(), demo::tables::pdBtrLeisZeit(), rules));
    }

    services::PlanTransfer::Environment environment()
    {
        services::PlanTransfer::Environment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.locks = &locks;
        // Asked at each call, so a test may change `residents` or `absent` after the transfer has
        // been built.
        env.residents = [this]() { return residents; };
        env.isPresent = [this](int intnr, const QDate &day) { return !absent.contains({intnr, day}); };
        env.writeEvent = [this](const QString &text) { events << text; };
        return env;
    }

    // Every planned service in the table, as "BNR date time LSTNR SCHICHT".
    QStringList plannedServices()
    {
        QStringList out;
        data::PxTable t;
        // The failure becomes the only line of the result, so a comparison fails and shows the
        // reason.
        if (!t.open(stationFolder(), services::PlanTransfer::plannedServicesFile()))
            return {QStringLiteral("<cannot open: ") + t.lastError() + QLatin1Char('>')};
        for (bool ok = t.first(); ok; ok = t.next()) {
            // Resident 1 on 9 March at seven with service 1010 in shift 1 reads "1 09.03. 07:00
            // 1010 1". The last part is the shift's index, not its name.
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(t.value(u"BNR").toInt())
                       .arg(t.value(u"DATUM").toDate().toString(QStringLiteral("dd.MM.")))
                       .arg(t.value(u"BEGINN").isValid() ? t.value(u"BEGINN").toTime().toString(QStringLiteral("hh:mm"))
                                                          : QStringLiteral("--:--"))
                       .arg(t.value(u"LSTNR").toInt())
                       .arg(t.value(u"SCHICHTIDX").toString());
        }
        // Sorted as text, so resident 10 comes before resident 2 and the day counts before the
        // month; expected lists must follow that order.
        out.sort();
        return out;
    }

    // Declared first and so destroyed last: the tree is removed after the session and the locks
    // are gone.
    QTemporaryDir dir;
    QString root;
    FixedClock clock;
    ScriptedPrompter prompter;
    QStringList messageLog;
    shell::Messages messages;
    data::DatabaseSession session;
    data::WorkLocks locks;
    stations::Station station;
    QList<services::PlanResident> residents{{1, QStringLiteral("Müller, Erna")}, {2, QStringLiteral("Schäfer, Heinrich")}};
    // Pairs of resident number and day. Who is not listed counts as present, so the empty set
    // means nobody is away.
    QSet<QPair<int, QDate>> absent;
    QStringList events;
};

} // namespace trovix::test
