// A second process for the tests that need several writers at once.
//   pxworker append TABLE WORKER COUNT [FIRST]  appends COUNT records (WORKER, SEQ, NOTE;
//                                         DAY = SEQ % 7 where the table has it), SEQ from
//                                         FIRST (default 0) on
//   pxworker appendack TABLE WORKER COUNT the same, printing each SEQ once its insert returned
//   pxworker draw CLIENTFOLDER RANGE COUNT  draws COUNT numbers and prints them (through a
//                                         session on the folder above; TROVIX_TABLE_PASSWORD)
//   pxworker remove TABLE COUNT           removes the first COUNT records, one write each
//   pxworker appendkey TABLE KEY COUNT    appends COUNT copies of the last record, the first
//                                         field set to KEY, KEY+1, ...
#include "data/numberrange.h"
#include "data/paradox/pxfile.h"
#include "data/session.h"
// For workerNote() only: the rest of the fixtures needs the test support library.
#include "../support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace trovix::data;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool remove = args.size() == 4 && args[1] == QLatin1String("remove");
    if (args.size() != 5 && !remove && !(args.size() == 6 && args[1] == QLatin1String("append"))) {
        std::fprintf(stderr, "usage: pxworker append TABLE WORKER COUNT | draw FOLDER RANGE COUNT\n");
        return 2;
    }
    const int count = remove ? args[3].toInt() : args[4].toInt();
    if (args[1] == QLatin1String("append") || args[1] == QLatin1String("appendack")) {
        const bool acknowledge = args[1] == QLatin1String("appendack");
        paradox::PxFile file;
        QString error;
        if (!file.open(args[2], true, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const int worker = args[3].toInt();
        const int wi = indexOfField(file.fieldDefs(), u"WORKER");
        const int si = indexOfField(file.fieldDefs(), u"SEQ");
        const int ni = indexOfField(file.fieldDefs(), u"NOTE");
        const int di = indexOfField(file.fieldDefs(), u"DAY");
        const int first = args.size() == 6 ? args[5].toInt() : 0;
        for (int seq = first; seq < first + count; ++seq) {
            Record row(file.fields().size());
            row[wi] = worker;
            row[si] = seq;
            if (di >= 0)
                row[di] = seq % 7;
            const QString note = trovix::test::workerNote(worker, seq);
            if (!note.isEmpty())
                row[ni] = note;
            if (!file.insert(row, nullptr, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            if (acknowledge) {
                std::printf("%d\n", seq);
                std::fflush(stdout);
            } else if (seq == first) {
                std::printf("started\n");
                std::fflush(stdout);
            }
        }
        return 0;
    }
    if (args[1] == QLatin1String("appendkey")) {
        paradox::PxFile file;
        QString error;
        if (!file.open(args[2], true, {}, &error) || !file.lockShared(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        Record last;
        file.forEachRecord([&](qint64, const uchar *r) {
            last = file.decodeRecord(r);
            return true;
        }, &error);
        file.unlock();
        for (int i = 0; i < count; ++i) {
            last[0] = args[3].toDouble() + i;
            if (!file.insert(last, nullptr, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        return 0;
    }
    if (args[1] == QLatin1String("remove")) {
        paradox::PxFile file;
        QString error;
        if (!file.open(args[2], true, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            qint64 handle = -1;
            Record first;
            if (!file.lockShared(&error))
                break;
            file.forEachRecord([&](qint64 h, const uchar *r) {
                handle = h;
                first = file.decodeRecord(r);
                return false;
            }, &error);
            file.unlock();
            if (handle < 0 || !file.remove(handle, first, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error.isEmpty() ? QStringLiteral("no record left") : error));
                return 1;
            }
        }
        return 0;
    }
    if (args[1] == QLatin1String("draw")) {
        const QFileInfo client(args[2]);
        DatabaseSession session;
        session.setProgramFolder(client.absolutePath());
        session.setWorkFolder(QDir::tempPath());
        session.setPassword(qgetenv("TROVIX_TABLE_PASSWORD"));
        session.setEngineLog([](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
        session.initialise();
        if (!session.setClient(client.fileName())) {
            std::fprintf(stderr, "not a client folder: %s\n", qPrintable(args[2]));
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            QString error;
            const int n = NumberRange::draw(session, args[3].toInt(), &error, 20000);
            if (n < 0) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            std::printf("%d\n", n);
        }
        return 0;
    }
    return 2;
}
