// A second process that changes a service-record table while a test reads it.
//   pxindexworker append TABLE COUNT SEED   appends COUNT records one write each
//   pxindexworker edit TABLE COUNT SEED     moves COUNT records to another resident and day
// Prints "started" after its first write.
#include "data/paradox/pxfile.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QThread>
#include <QTime>

#include <cstdio>

using namespace trovix::data;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: pxindexworker append|edit TABLE COUNT SEED\n");
        return 2;
    }
    paradox::PxFile file;
    QString error;
    if (!file.open(args[2], true, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int count = args[3].toInt();
    QRandomGenerator random(args[4].toUInt());
    const FieldList defs = file.fieldDefs();
    // A service-record table, or one with two whole-number fields FK and FK2 (a
    // Borland sample with secondary indexes on them).
    const bool services = indexOfField(defs, u"BNR") >= 0;
    const int bnr = indexOfField(defs, services ? u"BNR" : u"FK");
    const int datum = indexOfField(defs, services ? u"DATUM" : u"FK2");
    const int beginn = indexOfField(defs, u"Beginn");
    if (bnr < 0 || datum < 0) {
        std::fprintf(stderr, "%s: neither BNR and DATUM nor FK and FK2\n", qPrintable(args[2]));
        return 2;
    }
    const QDate first(2024, 1, 1);
    auto day = [&](int d) { return services ? Value(first.addDays(d)) : Value(1 + d); };
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        if (args[1] == QLatin1String("append")) {
            Record row(defs.size());
            row[bnr] = 1 + int(random.bounded(6));
            row[datum] = day(int(random.bounded(20)));
            if (beginn >= 0)
                row[beginn] = QTime(6 + int(random.bounded(14)), 0);
            ok = file.insert(row, nullptr, &error);
        } else {
            // The n-th record of the natural order, changed in its key fields.
            std::vector<qint64> handles;
            if (!file.lockShared(&error))
                break;
            file.refreshHeader(nullptr, &error);
            file.forEachRecord([&](qint64 h, const uchar *) { handles.push_back(h); return true; }, &error);
            file.unlock();
            if (handles.empty())
                break;
            const qint64 h = handles[random.bounded(quint32(handles.size()))];
            if (!file.lockShared(&error))
                break;
            QByteArray bytes;
            const bool read = file.readRecord(h, &bytes, &error, true);
            const Record before = read ? file.decodeRecord(reinterpret_cast<const uchar *>(bytes.constData())) : Record();
            file.unlock();
            if (!read)
                continue;
            Record after = before;
            after[bnr] = 1 + int(random.bounded(6));
            after[datum] = day(int(random.bounded(20)));
            qint64 moved = 0;
            ok = file.update(h, before, after, &moved, &error);
        }
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (i == 0) {
            std::printf("started\n");
            std::fflush(stdout);
        }
        // A writer at a terminal's pace leaves the reader moments of a settled table.
        QThread::msleep(4);
    }
    return 0;
}
