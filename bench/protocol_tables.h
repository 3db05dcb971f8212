#pragma once

// The protocol tables of a 200-bed home after ten years, each with its usual daily
// count per resident, records in the order they were made (all residents of a time of
// day, then the next time), one in 500 cancelled, the shift by the time of day, and the
// index on BNR the main program keeps. A table is built the first time a benchmark
// asks for it, in the smallest block size whose blocks a Paradox table can still number.

#include "batchbuild.h"
#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace trovix::bench {

constexpr int kResidents = 200;
constexpr int kDays = 3650;
const QDate kFirstDay(2016, 3, 11);
const QDate kToday = kFirstDay.addDays(kDays);   // the day after the last record

inline quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Where record `i` of a table with `perDay` records a resident and day stands.
struct Slot {
    int day;          // 0 .. kDays - 1
    int resident;     // 1 .. kResidents
    int ofDay;        // 0 .. perDay - 1, in the order of the day
    quint64 hash;
    bool cancelled;
};

inline Slot slotOf(qint64 i, int perDay)
{
    Slot s;
    s.day = int(i / (qint64(kResidents) * perDay));
    s.ofDay = int((i / kResidents) % perDay);
    s.resident = 1 + int(i % kResidents);
    s.hash = mix(quint64(i));
    s.cancelled = i % 500 == 7;
    return s;
}

// The time of record `ofDay` of `perDay`, spread over 06:00 to 21:59.
inline QTime timeOf(int ofDay, int perDay, quint64 hash)
{
    const int minutes = 6 * 60 + ofDay * (16 * 60) / perDay + int(hash % 30);
    return QTime(minutes / 60, minutes % 60);
}

inline QString shiftOf(const QTime &t)
{
    return t < QTime(14, 0) ? QStringLiteral("Frühschicht") : QStringLiteral("Spätschicht");
}

// A protocol table as ten years of a home would have grown it: its fields, records per
// resident and day, and what each record holds.
struct GrownTable {
    QString fileName;
    QString fields;
    int perDay;
    QString dayField;
    QString timeField;
    // The fields of the table beyond the stamps.
    std::function<void(const Slot &, const std::function<void(const char *, const data::Value &)> &)> fill;
    qint64 records() const { return qint64(kResidents) * kDays * perDay; }
};

class ProtocolTables {
public:
    ProtocolTables()
    {
        m_station = QDir(m_tmp.path()).filePath(QStringLiteral("1/1"));
        QDir().mkpath(m_station);
        QDir().mkpath(QDir(m_tmp.path()).filePath(QStringLiteral("work")));
    }

    QString root() const { return m_tmp.path() + QLatin1Char('/'); }
    QString station() const { return m_station; }

    // Builds the table when it is not there yet; the error when it cannot be built.
    std::string ensure(const GrownTable &grown)
    {
        auto it = m_built.find(grown.fileName);
        if (it != m_built.end())
            return it->second;
        const std::string error = build(grown);
        m_built.emplace(grown.fileName, error);
        return error;
    }

private:
    std::string build(const GrownTable &grown)
    {
        data::FieldList fields;
        QString err;
        if (!data::parseFieldList(grown.fields, &fields, &err))
            return err.toStdString();
        int recordSize = 0;
        for (const data::FieldDef &f : fields)
            recordSize += data::paradox::recordBytes(f.type, f.size);
        data::paradox::CreateOptions options;
        options.keyFields = 1;
        // A Paradox table numbers at most 65535 blocks.
        for (int kib : {4, 8, 16, 32}) {
            options.blockSizeKiB = kib;
            const qint64 perBlock = (kib * 1024 - 6) / recordSize;
            if (perBlock > 0 && grown.records() / perBlock < 60000)
                break;
        }
        const QString path = QDir(m_station).filePath(grown.fileName);
        if (!data::paradox::PxFile::create(path, fields, options, &err))
            return err.toStdString();
        std::fprintf(stderr, "building %s: %lld records of %d bytes in %d KiB blocks ...\n", qPrintable(grown.fileName),
                     grown.records(), recordSize, options.blockSizeKiB);
        QElapsedTimer timer;
        timer.start();
        data::PxTable t;
        if (!t.open(m_station, grown.fileName))
            return t.lastError().toStdString();
        std::string error = appendInBatches(t, grown.records(), 200000, [&](qint64 i) {
            const Slot s = slotOf(i, grown.perDay);
            data::Record r(fields.size());
            auto set = [&](const char *name, const data::Value &v) {
                r[data::indexOfField(fields, QString::fromLatin1(name))] = v;
            };
            const QTime at = timeOf(s.ofDay, grown.perDay, s.hash);
            r[data::indexOfField(fields, u"BNR")] = s.resident;
            r[data::indexOfField(fields, grown.dayField)] = kFirstDay.addDays(s.day);
            if (!grown.timeField.isEmpty())
                r[data::indexOfField(fields, grown.timeField)] = at;
            set("KUERZEL", QStringLiteral("PFL-%1").arg(s.hash % 30));
            set("SCHICHT", shiftOf(at));
            set("SCHICHTCOLOR", at < QTime(14, 0) ? QStringLiteral("clGreen") : QStringLiteral("clBlue"));
            if (s.cancelled)
                set("STORNOID", QString::number(1 + i / 500));
            grown.fill(s, set);
            return r;
        });
        if (!error.empty())
            return error;
        t.close();
        error = indexOnBnr(path);
        if (!error.empty())
            return error;
        std::fprintf(stderr, "  built in %.1f s, %.0f MiB\n", timer.nsecsElapsed() / 1e9,
                     QFileInfo(path).size() / 1048576.0);
        return {};
    }

    QTemporaryDir m_tmp;
    QString m_station;
    std::map<QString, std::string> m_built;
};

} // namespace trovix::bench
