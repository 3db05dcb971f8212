#pragma once

// The service-record table (PD_PFLNachweis) of a 200-bed home over ten years, as the
// benchmarks build it: its fields, one deterministic generator of its records, the
// SQLite helpers of the comparison, and the loop that times one step per iteration.
// Header-only: each benchmark program includes it once.

#include "data/value.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QStringList>
#include <QTime>

#include <cstdio>
#include <memory>
#include <string>

namespace pfl {

using trovix::data::Record;

constexpr int kResidents = 200;
constexpr int kDays = 3650;
inline const char *const kFields =
    "INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,Anzahl:I,Lstnr:I,LstName:A60,Schicht:A40,SchichtColor:A30,"
    "Verknuepf:A40,Beginn:T,Dauer:I,Erledvon:A40,LKZ:A1,LoeschVon:A3,LoeschGrund:A40,INTLSTNR:I,"
    "SchichtIDX:A2,KBZ:A40,Individual:M50,Grad:I,STORNOID:A12";
constexpr int kFieldCount = 22;

inline quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline QDate firstDay() { return QDate(2015, 1, 1); }

// Record `i` of a table of `total`: its resident, its day (records come in day order,
// ten years over the whole table), its service and its minute of the day.
struct Entry {
    int bnr;
    int day;
    int service;
    int minute;
};

inline Entry entryAt(qint64 i, qint64 total)
{
    const quint64 h = mix(quint64(i));
    return {1 + int(h % kResidents), int(i * kDays / total), int((h >> 16) % 40), int((h >> 32) % (16 * 60))};
}

inline const QStringList &shifts()
{
    static const QStringList s = {QStringLiteral("Frühdienst"), QStringLiteral("Spätdienst"), QStringLiteral("Nachtdienst")};
    return s;
}

// INTNR (the auto-increment key) is left for the table to fill.
inline Record recordFor(const Entry &e, qint64 i)
{
    const int shift = e.minute / 320;
    Record r(kFieldCount);
    r[1] = e.bnr;
    r[2] = firstDay().addDays(e.day);
    r[3] = QStringLiteral("PFL-%1").arg(e.service % 12);
    r[4] = 1;
    r[5] = 100 + e.service;
    r[6] = QStringLiteral("Leistung %1 nach Pflegeplan").arg(e.service);
    r[7] = shifts().at(shift);
    r[8] = QStringLiteral("clYellow");
    r[9] = QStringLiteral("V%1").arg(e.service % 5);
    r[10] = QTime(6, 0).addSecs(e.minute * 60);
    r[11] = 5 + e.service % 25;
    if (i % 3 != 0)
        r[12] = QStringLiteral("PFL-%1").arg((e.service + 1) % 12);
    r[16] = 500 + e.service;
    r[17] = QString::number(shift + 1);
    r[18] = QStringLiteral("Bew. %1").arg(e.bnr);
    if (i % 200 == 0)
        r[19] = QStringLiteral("Bewohner lehnte zunächst ab, später durchgeführt");
    r[20] = int(i % 7);
    return r;
}

inline Record recordFor(qint64 i, qint64 total) { return recordFor(entryAt(i, total), i); }

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

inline bool exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
}

// One `step(error)` per iteration; the first that fails ends the benchmark with its
// error instead of a time.
template <typename Step>
void timeEach(benchmark::State &state, Step step)
{
    for (auto _ : state) {
        std::string error;
        if (!step(&error)) {
            state.SkipWithError(error.empty() ? "failed" : error.c_str());
            break;
        }
    }
}

} // namespace pfl
