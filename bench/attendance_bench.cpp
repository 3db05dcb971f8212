// The presence test as the resident list runs it for every resident: one resident,
// one day, once the year's calendar is in memory; and what a fresh reading of the
// year costs when another terminal has written. 200 residents, ten years of months.
#include "calendar/attendancetable.h"
#include "calendar/presence.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace trovix;
using namespace trovix::calendar;

namespace {

// Builds a small attendance calendar on disk and times Presence::isPresent against it in three
// ways. calendarOnDisk makes the one Calendar on first use; its constructor lays out the folders,
// readies the session and writes the tables, and ok tells whether all of that worked. Each
// benchmark checks ok, makes its own Presence on the shared session and asks once before its loop,
// so that the first reading stays out of the timing. The reload benchmark changes only the table
// file's time, not its records.
constexpr int kResidents = 200;
constexpr int kFirstYear = 2016;
// Ten years from 2016 end with 2025, so kDay falls in the last year written; moving one of the
// three constants can leave the day without records.
constexpr int kYears = 10;
const QDate kDay(2025, 3, 13);

bool createTable(const QString &folder, const QString &name, const QString &fields, int keyFields,
                 const QList<data::Record> &rows)
{
    data::FieldList list;
    QString error;
    data::paradox::CreateOptions options;
    options.keyFields = keyFields;
    data::paradox::PxFile file;
    if (!data::parseFieldList(fields, &list, &error) || !data::PxTable::create(folder, name, list, options, &error)
        || !file.open(QDir(folder).filePath(name), true, {}, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
        return false;
    }
    for (const data::Record &row : rows) {
        if (!file.insert(row, nullptr, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
            return false;
        }
    }
    return true;
}

// Every resident lives here for the ten years; one in ten came for a short stay
// before. A few days of each month are spent away.
// The tables lie in client folder "1" and are read through the terminal's session.
struct Calendar {
    // Declared before session and so destroyed after it: the folder is removed only once the
    // session is gone.
    QTemporaryDir dir;
    data::DatabaseSession session;
    QString client;
    bool ok = false;

    Calendar()
    {
        QList<data::Record> residents;
        QList<data::Record> periods;
        for (int r = 1; r <= kResidents; ++r) {
            // Resident r moves in r days after 1 January 2016, resident 200 on 19 July; the null
            // leaves ADAT empty.
            residents << data::Record{r, QDate(kFirstYear, 1, 1).addDays(r), QVariant(), QStringLiteral("AN"),
                                      QStringLiteral("WE")};
            // Residents 10, 20 and so on up to 200 get a stay that ended in June 2015, before the
            // first year of months.
            if (r % 10 == 0)
                periods << data::Record{r, r, QDate(kFirstYear - 1, 6, 1), QDate(kFirstYear - 1, 6, 20),
                                        QStringLiteral("KZ"), QStringLiteral("KZ")};
        }
        QString fields = QStringLiteral("INTNR:+,BNR:I,JAHR:I,Monat:A20,Monatszahl:I");
        for (int d = 1; d <= 31; ++d)
            fields += QStringLiteral(",%1:A4").arg(anwesen::dayField(d));
        QList<data::Record> months;
        for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
            for (int month = 1; month <= 12; ++month) {
                const QDate first(year, month, 1);
                for (int r = 1; r <= kResidents; ++r) {
                    // Values follow the order of the field string: five leading columns, then 31
                    // days, 36 in all. INTNR is left null, and short months are filled up with
                    // nulls below so that the count holds.
                    data::Record row{QVariant(), r, year, QStringLiteral("Monat"), month};
                    for (int d = 1; d <= 31; ++d) {
                        if (d > first.daysInMonth()) {
                            row << QVariant();
                            continue;
                        }
                        // Spreads the days away over the residents: on kDay, 13 March, r + 16 must
                        // divide by 29, which holds for residents 13, 42, 71, 100, 129, 158 and
                        // 187. Away is tested before the weekend, so such a day is KH even on a
                        // Sunday.
                        const bool away = (r + d + month) % 29 == 0;
                        const bool weekend = QDate(year, month, d).dayOfWeek() >= 6;
                        row << (away ? QStringLiteral("KH") : weekend ? QStringLiteral("WE") : QStringLiteral("AN"));
                    }
                    months << row;
                }
            }
        }
        const QDir root(dir.path());
        client = root.filePath(QStringLiteral("1"));
        // GP_UserKey.DB is put into the program folder, without records, before the session is
        // initialised below.
        ok = dir.isValid() && root.mkpath(QStringLiteral("1")) && root.mkpath(QStringLiteral("work"))
             && createTable(dir.path(), QStringLiteral("GP_UserKey.DB"), QStringLiteral("KEY:A20"), 0, {});
        session.setProgramFolder(dir.path());
        session.setWorkFolder(root.filePath(QStringLiteral("work")));
        ok = ok && session.initialise() == data::DatabaseSession::InitResult::Ready
             && session.setClient(QStringLiteral("1"));
        // With ok already false nothing more is written, and the benchmarks skip themselves.
        ok = ok
             && createTable(client, residentsFileName(),
                            QStringLiteral("INTNR:I,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4"), 1, residents)
             && createTable(client, periodsFileName(),
                            QStringLiteral("INTNR:I,BNR:I,EDAT:D,ADAT:D,Anw_Werk:A4,Anw_SaSo:A4"), 1, periods)
             && createTable(client, anwesen::fileName(), fields, 1, months);
    }

    data::DatabaseSession *location() { return &session; }
    QString tablePath() const { return QDir(client).filePath(anwesen::fileName()); }
};

Calendar &calendarOnDisk()
{
    static Calendar calendar;
    return calendar;
}

void BM_PresenceCached(benchmark::State &state)
{
    Calendar &c = calendarOnDisk();
    if (!c.ok) {
        state.SkipWithError("the calendar could not be built");
        return;
    }
    Presence presence(c.location());
    presence.isPresent(1, kDay);   // reads the periods and the year
    int resident = 0;
    int absent = 0;
    for (auto _ : state) {
        // Walks from 1 to 200 and round again; the offset of 0 to 6 days keeps the date between 13
        // and 19 March, inside the year already read.
        resident = resident % kResidents + 1;
        const bool present = presence.isPresent(resident, kDay.addDays(resident % 7));
        absent += present ? 0 : 1;
        benchmark::DoNotOptimize(present);
    }
    // The one reading before the loop is the only one allowed; a second would have been timed as
    // if it were a cached answer.
    if (presence.changeCount() != 1)
        state.SkipWithError("the calendar was read again while nothing changed");
    state.counters["absent"] = absent;
}
BENCHMARK(BM_PresenceCached);

// The resident list's whole pass: every resident for today.
void BM_PresenceAllResidents(benchmark::State &state)
{
    Calendar &c = calendarOnDisk();
    if (!c.ok) {
        state.SkipWithError("the calendar could not be built");
        return;
    }
    Presence presence(c.location());
    presence.isPresent(1, kDay);
    for (auto _ : state) {
        int absent = 0;
        for (int r = 1; r <= kResidents; ++r)
            absent += presence.isPresent(r, kDay) ? 0 : 1;
        benchmark::DoNotOptimize(absent);
    }
    state.SetItemsProcessed(state.iterations() * kResidents);
}
BENCHMARK(BM_PresenceAllResidents)->Unit(benchmark::kMicrosecond);

// Another writer touched the table: the year is read again (2,400 of 24,000 records).
void BM_PresenceYearReload(benchmark::State &state)
{
    Calendar &c = calendarOnDisk();
    if (!c.ok) {
        state.SkipWithError("the calendar could not be built");
        return;
    }
    Presence presence(c.location());
    presence.isPresent(1, kDay);
    QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a modification time different from the last, so the stamp moves on by a
        // second.
        stamp = stamp.addSecs(1);
        QFile file(c.tablePath());
        // Qt sets a file's time only while the file is open; nothing is written to it.
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(stamp, QFileDevice::FileModificationTime))
            state.SkipWithError("the table's time could not be set");
        file.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(presence.isPresent(2, kDay));
    }
    state.counters["readings"] = double(presence.changeCount());
}
BENCHMARK(BM_PresenceYearReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the library's own flags, so whatever is left is an unknown option
    // and ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
