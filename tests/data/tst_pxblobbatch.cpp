// A batch of records with blobs finds room in the blob file without going through every
// block for each blob. What it writes must be what walking every block wrote, byte for
// byte, in the .DB, the .MB and the .PX: for memos, formatted memos, pictures, BLObs and
// OLE fields; blobs held in the record, sub-allocated and in blocks of their own; into
// new tables and into Borland's samples; after deletes and edits have left free runs and
// half-filled blocks in the file.
#include "blobscenario.h"
#include "fixtures.h"

#include "common/clock.h"
#include "data/paradox/pxblobmap.h"
#include "data/paradox/pxfile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::MbBlockMap;
using trovix::data::paradox::MbSpan;
using trovix::data::paradox::PxFile;

class TestPxBlobBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void firstFitAsTheWalk_data();
    void firstFitAsTheWalk();
    void answersAsAScanWould();
    void aFullBlockIsNoCandidate();
    void sameBytesAsTheWalk_data();
    void sameBytesAsTheWalk();

private:
    // A table's header carries the time it was made: two tables made a second apart
    // differ there although every record lies in the same place.
    FixedClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(7, 30))};
};

namespace {

// Walking every block for the duration of a scope.
struct WalkEveryBlock {
    explicit WalkEveryBlock(bool walk) { MbBlockMap::setWalkEveryBlock(walk); }
    ~WalkEveryBlock() { MbBlockMap::setWalkEveryBlock(false); }
};

QString describe(const MbBlockMap &map)
{
    QString out;
    for (const auto &[at, s] : map.spans())
        out += QStringLiteral("%1:%2x%3/%4%5 ").arg(at / 4096).arg(s.type).arg(s.count).arg(s.freeChunks).arg(s.freeEntry ? "e" : "");
    return out;
}

bool sameSpans(const MbBlockMap &a, const MbBlockMap &b)
{
    if (a.spans().size() != b.spans().size())
        return false;
    for (auto i = a.spans().begin(), j = b.spans().begin(); i != a.spans().end(); ++i, ++j)
        if (i->first != j->first || i->second.type != j->second.type || i->second.count != j->second.count
            || i->second.length != j->second.length || i->second.freeChunks != j->second.freeChunks
            || i->second.freeEntry != j->second.freeEntry)
            return false;
    return true;
}

QList<qint64> listed(const MbBlockMap &map)
{
    QList<qint64> out;
    map.forEachListed([&](qint64 at, const MbSpan &) {
        out.append(at);
        return true;
    });
    return out;
}

MbSpan span(quint8 type, quint32 count, int freeChunks = 0, bool freeEntry = false)
{
    MbSpan s;
    s.type = type;
    s.count = count;
    s.freeChunks = freeChunks;
    s.freeEntry = freeEntry;
    return s;
}

// The files of a folder by name.
std::map<QString, QByteArray> filesOf(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        out[name] = readBytes(QDir(folder).filePath(name));
    return out;
}

// Empty when both folders hold the same files with the same bytes; else the first difference.
QString differences(const QString &walked, const QString &indexed)
{
    const auto a = filesOf(walked);
    const auto b = filesOf(indexed);
    QStringList namesA, namesB;
    for (const auto &[name, bytes] : a)
        namesA.append(name);
    for (const auto &[name, bytes] : b)
        namesB.append(name);
    if (namesA != namesB)
        return QStringLiteral("files %1 against %2").arg(namesA.join(u' '), namesB.join(u' '));
    for (const auto &[name, bytes] : a) {
        const QByteArray &other = b.at(name);
        if (bytes == other)
            continue;
        qsizetype at = 0;
        while (at < bytes.size() && at < other.size() && bytes[at] == other[at])
            ++at;
        return QStringLiteral("%1 (%2 and %3 bytes) differs first at byte %4").arg(name).arg(bytes.size()).arg(other.size()).arg(at);
    }
    return {};
}

// The header's list of blocks with room, as offsets with their kind and room.
QList<QPair<quint32, quint32>> freeList(const QString &folder)
{
    QList<QPair<quint32, quint32>> out;
    for (const auto &[name, bytes] : filesOf(folder)) {
        if (!name.endsWith(QLatin1String(".MB"), Qt::CaseInsensitive))
            continue;
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        for (qsizetype at = 0x38; at + 8 <= std::min<qsizetype>(bytes.size(), 4096); at += 8) {
            const quint32 where = quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 | quint32(p[at + 3]) << 24;
            const quint32 room = quint32(p[at + 4]) | quint32(p[at + 5]) << 8 | quint32(p[at + 6]) << 16 | quint32(p[at + 7]) << 24;
            if (where == 0)
                break;
            out.append({where, room});
        }
    }
    return out;
}

} // namespace

void TestPxBlobBatch::initTestCase() { Clock::install(&m_clock); }

void TestPxBlobBatch::cleanupTestCase() { Clock::install(nullptr); }

void TestPxBlobBatch::cleanup() { MbBlockMap::setWalkEveryBlock(false); }

void TestPxBlobBatch::firstFitAsTheWalk_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
        QTest::addRow("seed %u", seed) << seed;
}

// The same changes to two maps, one asked by walking every block and one by its index:
// every answer, every span, the list of blocks with room and every joined run agree.
// Runs of tens of thousands of blocks meet the limit of 0xFFFF blocks a joined run has.
void TestPxBlobBatch::firstFitAsTheWalk()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    MbBlockMap maps[2];
    auto bothSet = [&](qint64 at, const MbSpan &s) {
        maps[0].set(at, s);
        maps[1].set(at, s);
    };
    qint64 at = 4096;
    for (int i = 0; i < 150; ++i) {
        const int kind = int(random.bounded(10));
        const MbSpan s = kind < 4   ? span(2, 1 + random.bounded(5))
                         : kind < 7 ? span(3, 1, int(random.bounded(236)), random.bounded(2) == 1)
                         : span(4, random.bounded(20) == 0 ? 20000 + random.bounded(25000) : 1 + random.bounded(6));
        bothSet(at, s);
        at += qint64(s.count) * 4096;
    }
    int taken = 0, reused = 0, joins = 0;
    for (int op = 0; op < 3000; ++op) {
        const int kind = int(random.bounded(10));
        if (kind < 4) {
            const quint32 want = random.bounded(50) == 0 ? 10000 + random.bounded(40000) : 1 + random.bounded(6);
            qint64 found[2];
            for (int m = 0; m < 2; ++m) {
                const WalkEveryBlock walk(m == 0);
                found[m] = maps[m].firstFreeRun(want);
            }
            QCOMPARE(found[1], found[0]);
            if (found[0] >= 0) {
                const quint32 count = maps[0].find(found[0])->count;
                QVERIFY(count >= want);
                bothSet(found[0], span(2, want));
                if (count > want)
                    bothSet(found[0] + qint64(want) * 4096, span(4, count - want));
                ++taken;
            } else {
                bothSet(maps[0].end(), span(2, want));
            }
        } else if (kind < 7) {
            const int chunks = int(random.bounded(129));
            qint64 found[2];
            for (int m = 0; m < 2; ++m) {
                const WalkEveryBlock walk(m == 0);
                found[m] = maps[m].firstRoom(chunks);
            }
            QCOMPARE(found[1], found[0]);
            if (found[0] >= 0) {
                const MbSpan s = *maps[0].find(found[0]);
                QVERIFY(s.type == 3 && s.freeEntry && s.freeChunks >= chunks);
                bothSet(found[0], span(3, 1, s.freeChunks - chunks, random.bounded(4) != 0));
                ++reused;
            } else {
                bothSet(maps[0].end(), span(3, 1, 235 - chunks, true));
            }
        } else if (kind < 9) {
            // A blob freed: a whole span, or the last blob of a shared block.
            auto it = maps[0].spans().begin();
            std::advance(it, random.bounded(qint64(maps[0].spans().size())));
            if (it->second.type != 4)
                bothSet(it->first, span(4, it->second.type == 3 ? 1 : it->second.count));
        } else {
            std::map<qint64, quint32> joined[2];
            for (int m = 0; m < 2; ++m) {
                const WalkEveryBlock walk(m == 0);
                maps[m].mergeFreeRuns([&](qint64 head, quint32 count) { joined[m][head] = count; });
            }
            QVERIFY(joined[1] == joined[0]);
            joins += int(joined[0].size());
        }
        QCOMPARE(maps[1].end(), maps[0].end());
        if (op % 16 != 0)
            continue;
        QVERIFY2(sameSpans(maps[0], maps[1]), qPrintable(describe(maps[0]) + QStringLiteral("\nagainst\n") + describe(maps[1])));
        QCOMPARE(listed(maps[1]), listed(maps[0]));
    }
    QVERIFY2(sameSpans(maps[0], maps[1]), qPrintable(describe(maps[0]) + QStringLiteral("\nagainst\n") + describe(maps[1])));
    QCOMPARE(listed(maps[1]), listed(maps[0]));
    // The changes went through every path: runs taken and split, shared blocks reused,
    // runs joined.
    QVERIFY(taken > 50);
    QVERIFY(reused > 50);
    QVERIFY(joins > 20);
}

// Random changes to one map, each answer held against a scan of its spans written here,
// not the map's own way of walking every block: spans set anywhere (over each other too),
// blocks taken, the map cleared now and then. TROVIX_MBSPANS_SEED repeats another run.
void TestPxBlobBatch::answersAsAScanWould()
{
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_MBSPANS_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TROVIX_MBSPANS_SEED"))
                             : 20260310u;
    qInfo("seed %u", seed);
    QRandomGenerator gen(seed);
    auto scanRoom = [](const MbBlockMap &m, int chunks) {
        for (const auto &[at, s] : m.spans())
            if (s.type == 3 && s.freeEntry && s.freeChunks >= chunks)
                return at;
        return qint64(-1);
    };
    auto scanRun = [](const MbBlockMap &m, quint32 count) {
        for (const auto &[at, s] : m.spans())
            if (s.type == 4 && s.count >= count)
                return at;
        return qint64(-1);
    };
    auto scanListed = [](const MbBlockMap &m) {
        QList<qint64> out;
        for (const auto &[at, s] : m.spans())
            if ((s.type == 3 && s.freeChunks > 0) || s.type == 4)
                out.append(at);
        return out;
    };
    MbBlockMap map;
    int roomFound = 0, runFound = 0;
    for (int step = 0; step < 20000; ++step) {
        const qint64 at = qint64(1 + gen.bounded(400u)) * 4096;
        const quint32 what = gen.bounded(10u);
        if (what < 7) {
            const quint32 kind = gen.bounded(4u);
            MbSpan s = kind == 0 ? span(2, 1 + gen.bounded(6u))
                       : kind == 1 ? span(4, 1 + gen.bounded(6u))
                                   : span(3, 1, int(gen.bounded(236u)), gen.bounded(5u) != 0);
            if (s.type == 2)
                s.length = gen.bounded(20000u);
            map.set(at, s);
        } else if (what < 9) {
            map.set(at, span(2, 1));   // taken by a blob of its own
        } else if (step % 1000 == 0) {
            map.clear();
        }
        const int chunks = 1 + int(gen.bounded(240u));
        const quint32 count = gen.bounded(8u);
        const qint64 room = map.firstRoom(chunks);
        const qint64 run = map.firstFreeRun(count);
        QCOMPARE(room, scanRoom(map, chunks));
        QCOMPARE(run, scanRun(map, count));
        roomFound += room >= 0;
        runFound += run >= 0;
        if (step % 97 == 0)
            QCOMPARE(listed(map), scanListed(map));
    }
    // Both questions were answered with a block often enough to mean something.
    QVERIFY(roomFound > 1000);
    QVERIFY(runFound > 1000);
}

// A shared block is a candidate for as many chunks as it has free, and only while an
// entry of it is free; without one it is still on the header's list. Turned into a free
// run it offers blocks, no chunks.
void TestPxBlobBatch::aFullBlockIsNoCandidate()
{
    MbBlockMap map;
    map.set(8192, span(3, 1, 40, true));
    QCOMPARE(map.firstRoom(40), 8192);
    QCOMPARE(map.firstRoom(41), -1);
    map.set(8192, span(3, 1, 40, false));
    QCOMPARE(map.firstRoom(1), -1);
    QCOMPARE(listed(map), QList<qint64>{8192});
    map.set(8192, span(4, 3));
    QCOMPARE(map.firstRoom(1), -1);
    QCOMPARE(map.firstFreeRun(3), 8192);
    QCOMPARE(map.firstFreeRun(4), -1);
    map.set(8192, span(2, 3));
    QCOMPARE(map.firstFreeRun(0), -1);
    QVERIFY(listed(map).isEmpty());
}

void TestPxBlobBatch::sameBytesAsTheWalk_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u})
        QTest::addRow("memos, seed %u", seed) << "Id:I,Notiz:M10" << 0 << "" << QByteArray() << seed;
    for (quint32 seed : {4u, 5u})
        QTest::addRow("every blob kind, seed %u", seed) << "Id:I,Notiz:M10,Bericht:F10,Bild:G10,Daten:B0,Objekt:O10" << 0
                                                        << "" << QByteArray() << seed;
    QTest::newRow("keyed, short leader") << "Nr:I,Notiz:M1,Bild:G10" << 1 << "" << QByteArray() << 6u;
    QTest::newRow("long leader") << "Id:+,Text:M240,Daten:B200" << 1 << "" << QByteArray() << 7u;
    if (!haveFixtures())
        return;
    const char *samples[] = {"db/CUSTOMER.DB", "db/HERCULES.DB", "fields/fmemo.db", "fields/graphic.db", "fields/graphic240.db",
                             "fields/memo.db", "fields/ole.db", "encrypt/encryptedmemo.db"};
    quint32 seed = 10;
    for (const char *sample : samples)
        QTest::newRow(sample) << "" << 0 << QString::fromLatin1(sample) << samplePassword(QString::fromLatin1(sample)) << seed++;
}

// Each step runs on two copies of the table, one walking every block as the engine did
// and one through the index, and after each both hold the same bytes.
void TestPxBlobBatch::sameBytesAsTheWalk()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(QString, sample);
    QFETCH(QByteArray, password);
    QFETCH(quint32, seed);
    const BlobScenario scenario{fields, keyFields, sample, password, seed};
    QTemporaryDir dirs[2];
    QString paths[2];
    for (int m = 0; m < 2; ++m) {
        QString error;
        if (sample.isEmpty()) {
            paths[m] = dirs[m].filePath(QStringLiteral("NOTIZ.DB"));
            QVERIFY2(createBlobScenarioTable(paths[m], scenario, &error), qPrintable(error));
        } else {
            paths[m] = copyFixture(sample, dirs[m].path());
        }
    }
    QCOMPARE(differences(dirs[0].path(), dirs[1].path()), QString());
    for (int step = 0; step < kBlobScenarioSteps; ++step) {
        const auto listedBefore = freeList(dirs[1].path());
        for (int m = 0; m < 2; ++m) {
            const WalkEveryBlock walk(m == 0);
            QString error;
            QVERIFY2(runBlobScenarioStep(paths[m], scenario, step, &error), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(error)));
        }
        QVERIFY2(differences(dirs[0].path(), dirs[1].path()).isEmpty(),
                 qPrintable(QStringLiteral("after step %1: %2").arg(step).arg(differences(dirs[0].path(), dirs[1].path()))));
        if (step == kBlobScenarioBatchIntoFreedRoom) {
            // The deletes and edits before it left room, and the batch took some of it.
            QVERIFY(!listedBefore.isEmpty());
            QVERIFY(freeList(dirs[1].path()) != listedBefore);
        }
    }
    PxFile f;
    QString error;
    QVERIFY2(f.open(paths[1], false, password, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
}

QTEST_GUILESS_MAIN(TestPxBlobBatch)
#include "tst_pxblobbatch.moc"
