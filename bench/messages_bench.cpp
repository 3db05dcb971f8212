// What a terminal does on its own every two minutes and after each login:
//  - the inbox check (with its pass over the message journal) on an inbox of 100,000
//    records, the years of messages of a client, a handful open for the user;
//  - the overview "Aktuelle Termine" for a station of 40 residents with ten years of
//    records in every table it reads (appointments, calendar, assessments, stool and
//    balance protocols, orders, approvals, activities, aids).
// The tables are written once into the temporary folder and kept; a folder without its
// "complete" mark is written again. Any table that cannot be written ends the run.
#include "calendar/appointmentoverview.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "pagecache.h"
#include "reports/inboxcheck.h"
#include "reports/messagejournal.h"
#include "reports/messagestore.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace trovix;

namespace {

// The data generators count dates from this day and main() installs a fixed clock on it, so
// results don't depend on when the bench runs. The tables kept on disk hold the dates they were
// written with: after changing this or a size below, delete the folders or give them a new name in
// cachedRoot(), or the old rows are measured.
const QDate kToday(2026, 6, 15);
constexpr int kInbox = 100000;
constexpr int kResidents = 40;
constexpr int kYears = 10;

// Creates one table and ends the process through qFatal if that fails. Callers therefore need no
// error check, and the "complete" mark is never reached after a failed table.
void write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
{
    demo::DemoTreeOptions options;
    // A folder left without its mark may still hold tables of an interrupted run; replacing them
    // lets the next run start over in the same place.
    options.replace = true;
    QString error;
    QDir().mkpath(folder);
    if (!demo::createTable(folder, def, rows, options, &error))
        qFatal("cannot write %s: %s", qPrintable(def.fileName), qPrintable(error));
}

// The result ends in a slash because callers append file and folder names to it directly, as in
// root + "work".
QString cachedRoot(const char *name)
{
    return QDir::temp().filePath(QString::fromLatin1(name)) + u'/';
}

// A program folder with the key table the session asks for, and the work folder.
void writeProgramFolder(const QString &root)
{
    write(root, demo::tables::gpUserKey(), {});
    QDir().mkpath(root + QStringLiteral("work"));
}

// Writes the tables once: a folder with its "complete" mark is taken as it is.
void ensureWritten(const QString &root, const std::function<void()> &writeTables)
{
    // Only the existence of the mark is checked, not the tables or their contents. A change to the
    // generated rows has no effect on a folder that already has it.
    if (QFileInfo::exists(root + QStringLiteral("complete")))
        return;
    writeProgramFolder(root);
    writeTables();
    // Must stay the last step: the mark vouches for everything written before it. Opening for
    // writing creates the empty file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(root + QStringLiteral("complete")).open(QIODevice::WriteOnly);
}

// Both folders are set before initialise(), and the || chain stops at the first step that fails.
// Client "1" and station "1" match the folders "1" and "1/1" that the generators fill.
void openSession(data::DatabaseSession &session, const QString &root)
{
    session.setProgramFolder(root);
    session.setWorkFolder(root + QStringLiteral("work"));
    if (session.initialise() != data::DatabaseSession::InitResult::Ready || !session.setClient(QStringLiteral("1"))
        || !session.setStation(QStringLiteral("1")))
        qFatal("no session on %s", qPrintable(root));
}

// --- the inbox -----------------------------------------------------------------------

struct Inbox {
    QString root = cachedRoot("trovix-messages-bench-inbox-1");
    // Declaration order matters from here on: journal, store and check receive pointers to the
    // members above them. As members are destroyed in reverse, each user goes before what it
    // points to.
    data::DatabaseSession session;
    shell::Messages messages{nullptr, {}};
    std::unique_ptr<reports::MessageJournal> journal;
    std::unique_ptr<reports::MessageStore> store;
    std::unique_ptr<reports::InboxCheck> check;

    Inbox()
    {
        // The tables must be on disk before the session opens on them. root is already set here,
        // since member initialisers run before the constructor body.
        ensureWritten(root, [this] { writeTable(); });
        openSession(session, root);
        journal = std::make_unique<reports::MessageJournal>(reports::MessageJournal::Environment{
            session.folder(data::DatabaseSession::Folder::Client), QStringLiteral("00000001"), {}, {}});
        store = std::make_unique<reports::MessageStore>(
            reports::MessageStore::Environment{&session, journal.get(), QStringLiteral("00000001"), {}});
        check = std::make_unique<reports::InboxCheck>(
            reports::InboxCheck::Environment{&session, &messages, store.get(), root});
    }

    void writeTable()
    {
        const QStringList users = {QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("AH"), QStringLiteral("PW"),
                                   QStringLiteral("TW"), QStringLiteral("LR")};
        const QStringList shifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"),
                                    QStringLiteral("Nachtschicht")};
        QList<demo::NamedRow> rows;
        rows.reserve(kInbox);
        const QDateTime start(kToday.addYears(-kYears), QTime(6, 0));
        for (int i = 0; i < kInbox; ++i) {
            // The shift test comes first, so it wins over "alle": i = 99910 is divisible by 10 and
            // by 97 and goes to shifts[1], while i = 99716 goes to "alle". Of the 300 open rows,
            // 40 are addressed to SB, 10 to Frühschicht and 2 to "alle".
            const QString an = i % 10 == 0 ? shifts[i % 3] : (i % 97 == 0 ? QStringLiteral("alle") : users[i % users.size()]);
            // All done but the last few hundred: an inbox of years, a few open.
            const bool open = i >= kInbox - 300;
            // 3150 seconds apart, 100,000 messages span about 3,646 days, so the last is sent some
            // six days before kToday and none lies in the future. The 300 open ones cover roughly
            // the last eleven days of that span.
            const QDateTime sent = start.addSecs(qint64(i) * 3150);
            demo::NamedRow row{{"Datum_Zeit", sent},
                               {"VON", users[(i + 1) % users.size()]},
                               {"AN", an},
                               {"BETREFF", QStringLiteral("Nachricht %1").arg(i)},
                               {"BTRSTATUS", i % 7 == 0},
                               {"SCHICHTSTATUS", i % 10 == 0},
                               {"SCHICHTCOLOR", QString::number(10000 + i)},
                               {"GELESEN", !open},
                               {"ERLEDIGT", !open},
                               {"X", "N"}};
            // Only every fifth row carries a text, 20,000 in all; the others leave the field out.
            if (i % 5 == 0)
                row.append({QStringLiteral("MEMOTEXT"), QStringLiteral("Text der Nachricht %1 über den Dienst und die Bewohner.").arg(i)});
            if (!open) {
                row.append({QStringLiteral("ERLEDDURCH"), an});
                row.append({QStringLiteral("ERLEDAM"), sent.addSecs(7200)});
            }
            rows << row;
        }
        write(root + QStringLiteral("1"), demo::tables::gpRecLog(), rows);
    }
};

// Built on first use and then kept. A run filtered to the overview never writes the inbox tables,
// and the repeated calls the library makes to find its iteration count share one session.
Inbox &inbox()
{
    static Inbox i;
    return i;
}

void InboxCheck_100000Records(benchmark::State &state)
{
    // Fetched before the loop, so writing the tables and opening the session are not part of the
    // measured time.
    Inbox &box = inbox();
    const reports::MessageIdentity who{QStringLiteral("SB"), QStringLiteral("SB"), QStringLiteral("Frühschicht")};
    int count = 0;
    for (auto _ : state) {
        const reports::InboxState s = box.check->check(who, reports::InboxCheck::Ask::No);
        if (!s.checked)
            state.SkipWithError("the inbox could not be checked");
        count = s.count;
        benchmark::DoNotOptimize(count);
    }
    // The count of the last pass, reported beside the time so that a change in what the check
    // finds shows up as well as a change in speed.
    state.counters["open"] = count;
}

// --- the overview --------------------------------------------------------------------

struct Station {
    QString root = cachedRoot("trovix-messages-bench-overview-1");
    data::DatabaseSession session;
    shell::ClientSettings client;

    Station()
    {
        ensureWritten(root, [this] { writeTables(); });
        openSession(session, root);
    }

    QDate first() const { return kToday.addYears(-kYears); }

    void writeTables()
    {
        const QString clientFolder = root + QStringLiteral("1");
        const QString station = clientFolder + QStringLiteral("/1");
        QList<demo::NamedRow> residents, extra, months, appointments, staff;
        for (int n = 1; n <= kResidents; ++n) {
            // INTNR runs from 1 to 40 and is the number the other tables carry in their BNR field;
            // the resident's own BNR here is 5001 to 5040. Days of birth stay at 28 or below, so
            // the date is valid in every month.
            residents << demo::NamedRow{{"INTNR", n},
                                        {"BNR", 5000 + n},
                                        {"NAME", QStringLiteral("Name%1").arg(n)},
                                        {"Vorname", QStringLiteral("Vorname")},
                                        {"KBZ", QStringLiteral("Name%1, Vorname").arg(n)},
                                        {"GEBDAT", QDate(1930 + n % 20, 1 + n % 12, 1 + n % 28)},
                                        {"STATION", 1},
                                        {"AKTIV", true},
                                        {"EDAT", first()},
                                        {"Anw_Werk", "AN"},
                                        {"Anw_SaSo", "AN"},
                                        {"PABIS", kToday.addDays(n * 9 - 60)},
                                        {"RezBis", kToday.addDays(n * 11 - 200)}};
            extra << demo::NamedRow{{"BNR", n}, {"F_FreeDate1", kToday.addDays(n - 20)}, {"F_FreeDate2", kToday.addDays(n * 3)}};
            // Numbers from 1001 up keep staff apart from the residents' 1 to 40.
            staff << demo::NamedRow{{"INTNR", 1000 + n}, {"KBZ", QStringLiteral("Mitarbeiter%1").arg(n)}, {"ADRART", "M"},
                                    {"GEBDAT", QDate(1970 + n % 30, 1 + n % 12, 1 + (n * 7) % 28)}};
        }
        // Whole calendar years, January 2016 to December 2026: 11 x 12 x 40 = 5,280 rows, one per
        // resident and month.
        for (int year = first().year(); year <= kToday.year(); ++year)
            for (int month = 1; month <= 12; ++month)
                for (int n = 1; n <= kResidents; ++n) {
                    demo::NamedRow row{{"BNR", n}, {"JAHR", year}, {"Monat", QStringLiteral("Monat")}, {"Monatszahl", month}};
                    const QDate day1(year, month, 1);
                    // One field per day, padded to two digits (Tag01, Tag02), and only as many as
                    // the month has. Residents 8, 16, 24, 32 and 40 are "AN" on the first two days
                    // of each month and "KH" from the third.
                    for (int day = 1; day <= day1.daysInMonth(); ++day)
                        row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')),
                                    n % 8 == 0 && day >= 3 ? QStringLiteral("KH") : QStringLiteral("AN")});
                    months << row;
                }
        // Five appointments a day over the ten years, own, released and residents'.
        const QStringList owners = {QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("AH")};
        // Runs 60 days past kToday, beyond the 30 days everything() looks ahead, so the window
        // always has appointments on both sides of its end.
        for (QDate d = first(); d <= kToday.addDays(60); d = d.addDays(1))
            for (int k = 0; k < 5; ++k) {
                const bool resident = k >= 3;
                // k = 0 to 2 are user rows, k = 3 and 4 resident rows. Resident numbers follow the
                // day of the month: day 1 with k = 3 gives 5, day 31 with k = 4 gives 36.
                // Everything before kToday is done, today's and later ones are open.
                appointments << demo::NamedRow{{"ART", resident ? "B" : "U"},
                                               {"UserKuerzel", owners[k % 3]},
                                               {"Kuerzel", owners[k % 3]},
                                               {"BNR", resident ? 1 + (d.day() + k) % kResidents : (k == 1 ? -9999 : 0)},
                                               {"BTRKBZ", resident ? QStringLiteral("Bewohner") : QString()},
                                               {"Datum", d},
                                               {"Uhrzeit", QTime(8 + k * 2, 0)},
                                               {"BETREFF", QStringLiteral("Termin %1").arg(k)},
                                               {"Erledigt", d < kToday}};
            }
        write(clientFolder, demo::tables::gpStationen(), {{{"INR", "1"}, {"KBZ", "Station"}}});
        write(clientFolder, demo::tables::gpBtrStamm(), residents);
        write(clientFolder, demo::tables::gpAnwesen(), months);
        write(clientFolder, demo::tables::gpEaZeiten(), {});
        // One holiday given by a formula relative to a base and one by a fixed date, so both kinds
        // of row are present.
        write(clientFolder, demo::tables::gpKalenderSys(),
              {{{"AKTIV", true}, {"NAME", "Ostermontag"}, {"Berechnung", true}, {"Formel", "+1"}, {"Berechnungsbasis", "O"}},
               {{"AKTIV", true}, {"NAME", "Neujahr"}, {"Berechnung", false}, {"Formel", "01.01."}}});
        write(clientFolder, demo::tables::gpKalender(), {});
        write(clientFolder, demo::tables::gpTermine(), appointments);
        write(clientFolder, demo::tables::gpAdress(), staff);
        write(clientFolder, demo::tables::gpBtrZusatz(), {{{"FreeDate1", "Impfung"}, {"FreeDate2", "Verfügung"}}});
        write(clientFolder, demo::tables::gpBtrZusatzDaten(), extra);
        writeEquipment(clientFolder);
        writeStationTables(station);
    }

    void writeEquipment(const QString &clientFolder)
    {
        QList<demo::NamedRow> aids, cars;
        // Due dates are nine days apart and end 61 days before kToday. Only the last four, i = 396
        // to 399, fall within the 90 days everything() looks back, and none of these is marked
        // ABGESETZT.
        for (int i = 0; i < 400; ++i)
            aids << demo::NamedRow{{"HMITTEL", QStringLiteral("Hilfsmittel %1").arg(i)}, {"SNUMMER", QString::number(i)},
                                   {"KZ", i % 2 ? "B" : "H"}, {"BNR", 1 + i % kResidents},
                                   {"WTERMIN", first().addDays(i * 9)}, {"ABGESETZT", i % 5 == 0}};
        // Dates on both sides of kToday: TUEVTermin from 100 days ago to 230 ahead, AUTermin from
        // 50 days ago to 170 ahead.
        for (int i = 0; i < 12; ++i)
            cars << demo::NamedRow{{"Fabrikat", "VW"}, {"KFZTyp", QStringLiteral("Typ %1").arg(i)},
                                   {"Kennzeichen", QStringLiteral("KS-%1").arg(i)}, {"TUEVTermin", kToday.addDays(i * 30 - 100)},
                                   {"AUTermin", kToday.addDays(i * 20 - 50)}};
        write(clientFolder, demo::tables::gpHmittel(), aids);
        write(clientFolder, demo::tables::gpKfzPark(), cars);
    }

    void writeStationTables(const QString &station)
    {
        // Assessments and plans: each resident's, every month for ten years, re-checked
        // a month on; those before the last half year checked.
        const QStringList rechecks = {"PD_PflegPlan.DB", "PD_PflegPlanV2M.DB", "PD_PflegPlanV3M.DB", "PD_BewAnalyse.DB",
                                      "PD_DekubiNortonAss.DB", "PD_DekubiBradenAss.DB", "PD_WuDokAll.DB", "PD_Atem.DB",
                                      "PD_SturzRisiko.DB", "PD_SturzRisiko2.DB", "PD_SturzMass.DB", "PD_MNA.DB",
                                      "PD_DemWohl.DB", "PD_DemMMSE.DB", "PD_DemCMSkala.DB", "PD_DemBESD.DB",
                                      "PD_DemECPA.DB", "PD_DemAllKomp.DB", "PD_KontAnam.DB", "PD_ETAss.DB"};
        QList<demo::NamedRow> assessment;
        for (QDate d = first(); d <= kToday; d = d.addMonths(1))
            for (int n = 1; n <= kResidents; ++n) {
                // Spreads a round over 28 days instead of putting all residents on one date. The
                // last round starts on kToday itself, so some of its rows are dated up to 27 days
                // ahead.
                const QDate at = d.addDays(n % 28);
                demo::NamedRow row{{"BNR", n}, {"Datum", at}, {"PruefDat", at.addDays(30)}};
                // Leaves the seven rounds from December 2025 to June 2026 unchecked: 280 of the
                // 4,840 rows in each table.
                if (at < kToday.addMonths(-6))
                    row.append({QStringLiteral("PRUEFDURCH"), QStringLiteral("SB")});
                assessment << row;
            }
        // The same rows go into all twenty files, about 96,800 records together.
        for (const QString &file : rechecks)
            write(station, demo::tables::pdRecheck(file), assessment);
        QList<demo::NamedRow> stool, balance, fixi, arzt, pfleg, angebote;
        for (QDate d = first(); d <= kToday; d = d.addDays(1)) {
            for (int n = 1; n <= kResidents; ++n) {
                // Every fifth resident goes without for days at a time.
                if (n % 5 != 0 || d.day() % 4 == 0)
                    stool << demo::NamedRow{{"BNR", n}, {"Datum", d}, {"Zeit", QTime(7, 0)}};
                // Two rows per resident and day, some 292,000 in all, the largest table here. The
                // evening entry is "Stuhlgang" for every third resident, including 15 and 30, who
                // have gaps in the stool table.
                balance << demo::NamedRow{{"BNR", n}, {"Datum", d}, {"Zeit", QTime(8, 0)}, {"Aus_Art", "Urin"}};
                balance << demo::NamedRow{{"BNR", n}, {"Datum", d}, {"Zeit", QTime(20, 0)},
                                          {"Aus_Art", n % 3 == 0 ? "Stuhlgang" : "Urin"}};
            }
            for (int k = 0; k < 3; ++k)
                angebote << demo::NamedRow{{"AngebDat", d}, {"AngebZeit", QTime(9 + k * 3, 0)},
                                           {"Angebot", QStringLiteral("Angebot %1").arg(k)}, {"AngebOrt", "Saal"},
                                           {"Teilnahme_Erfasst", d < kToday ? "SB" : ""}};
            // Orders start on the first of each month, so the first ones date from July 2016 and
            // the last from June 2026.
            if (d.day() == 1) {
                for (int n = 1; n <= kResidents; ++n) {
                    // Orders run 30 to 39 days and so overlap the next month's. The ones from 1
                    // May have their name set, as 10 June is before kToday; only those from 1 June
                    // are left with an empty one.
                    arzt << demo::NamedRow{{"BNR", n}, {"Medikament", QStringLiteral("Medikament %1").arg(n)}, {"VON", d},
                                           {"BIS", d.addDays(30 + n % 10)}, {"AbgesetztArztName", d.addDays(40) < kToday ? "Dr. A" : ""}};
                    // With 20 to 34 days, May's orders have ended by 4 June and only June's are
                    // running on kToday.
                    pfleg << demo::NamedRow{{"BNR", n}, {"Kurzbeschreibung", QStringLiteral("Verordnung %1").arg(n)},
                                            {"VON", d}, {"BIS", d.addDays(20 + n % 15)}};
                    if (n % 4 == 0)
                        fixi << demo::NamedRow{{"BNR", n}, {"Art_Massnahme", "Bettgitter"}, {"VON", d}, {"BIS", d.addDays(28)}};
                }
            }
        }
        write(station, demo::tables::pdStuhlgang(), stool);
        write(station, demo::tables::pdBilanzierung(), balance);
        write(station, demo::tables::pdFixiGen(), fixi);
        write(station, demo::tables::pdArztVer(), arzt);
        write(station, demo::tables::pdPflegVer(), pfleg);
        write(station, demo::tables::pdAngebote(), angebote);
    }
};

Station &station()
{
    static Station s;
    return s;
}

// Every section on, with the widest windows the options offer: four weeks ahead and
// twelve weeks back.
calendar::AppointmentOptions everything()
{
    // Default settings supply whatever is not overridden below.
    shell::TerminalSettings settings;
    calendar::AppointmentOptions o = calendar::AppointmentOptions::from(settings);
    o.freeDates = {true, true, true, true, true};
    // Counted from 15 June 2026, the window reaches from 17 March to 15 July.
    o.lookAheadDays = 30;
    o.lookBack = true;
    o.lookBackDays = 90;
    return o;
}

void runOverview(benchmark::State &state)
{
    Station &s = station();
    // Made once outside the loop, so every iteration restarts the same object and its construction
    // is not timed.
    calendar::AppointmentOverview overview({&s.session, &s.client, nullptr, QStringLiteral("SB"),
                                            QStringLiteral("Brandt, Sabine"), QStringLiteral("1"), nullptr});
    const calendar::AppointmentOptions options = everything();
    qsizetype items = 0;
    // The page runs one step per turn of the event loop: the longest step is how long
    // the window can be kept from answering a touch.
    qint64 slowestStepNs = 0;
    for (auto _ : state) {
        overview.start(options);
        QElapsedTimer step;
        // start() only begins the run; the work is done by calling step() until running() turns
        // false. Each step is timed alone, and the maximum is kept over all iterations.
        do {
            step.start();
            overview.step();
            slowestStepNs = std::max(slowestStepNs, step.nsecsElapsed());
        } while (overview.running());
        // Reset on each pass, so the counter reports the items of one overview and not a sum that
        // grows with the iteration count.
        items = 0;
        for (const calendar::OverviewSection &section : overview.document().sections())
            items += section.items.size();
        benchmark::DoNotOptimize(items);
    }
    // Any note in the finished document turns the result into an error carrying its text, so a
    // time is not reported as if the overview had come through without remarks.
    if (!overview.document().notes().isEmpty())
        state.SkipWithError(qPrintable(overview.document().notes().join(u' ')));
    state.counters["sections"] = double(overview.document().sections().size());
    state.counters["items"] = double(items);
    state.counters["slowest_step_ms"] = double(slowestStepNs) / 1e6;
}

// The first overview of a terminal's run, after the terminal has started: its files are
// not in the page cache, and the in-memory date indexes are made here.
void Overview_Station40_TenYears_FirstRun(benchmark::State &state)
{
    // Must come before the dropping: on a first run this writes the tables, and opening the
    // session reads files, both of which would put pages back into the cache.
    Station &s = station();
    bench::dropFromPageCache(s.root);
    bench::dropFromPageCache(s.root + QStringLiteral("1"));
    bench::dropFromPageCache(s.root + QStringLiteral("1/1"));
    runOverview(state);
}

// Every later one ("Aktualisieren", after the editor, the next login).
void Overview_Station40_TenYears(benchmark::State &state)
{
    runOverview(state);
}

BENCHMARK(InboxCheck_100000Records)->Unit(benchmark::kMillisecond);
// Registered ahead of the plain overview because benchmarks run in this order and share one
// Station. Limited to a single iteration, since a second pass would find the files cached and the
// indexes made.
BENCHMARK(Overview_Station40_TenYears_FirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Overview_Station40_TenYears)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before any benchmark runs, so that code asking for the time through Clock sees the
    // morning of kToday, matching the generated rows.
    FixedClock clock(QDateTime(kToday, QTime(9, 0)));
    Clock::install(&clock);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
