// The block map of a blob file and its two indexes: after any run of changes, the first
// block with room, the first free run and the free-space list are what a walk over every
// block finds. TROVIX_MBSPANS_SEED repeats another run.

#include "data/paradox/pxmbspans.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <vector>

using trovix::data::paradox::MbSpan;
using trovix::data::paradox::MbSpans;

namespace {

// What the engine asked of every block before the indexes.
qint64 scanWithRoom(const MbSpans &m, int chunks)
{
    for (const auto &[at, s] : m)
        if (s.type == 3 && s.freeEntry && s.freeChunks >= chunks)
            return at;
    return -1;
}

// A count of 0 is met by any run, which the tests use to find the first run of all.
qint64 scanFreeRun(const MbSpans &m, quint32 count)
{
    for (const auto &[at, s] : m)
        if (s.type == 4 && s.count >= count)
            return at;
    return -1;
}

// Unlike scanWithRoom, a block without a free entry still belongs here as long as it has free
// chunks.
std::vector<qint64> scanListed(const MbSpans &m)
{
    std::vector<qint64> out;
    for (const auto &[at, s] : m)
        if ((s.type == 3 && s.freeChunks > 0) || s.type == 4)
            out.push_back(at);
    return out;
}

MbSpan randomSpan(QRandomGenerator &gen)
{
    MbSpan s;
    const quint32 kind = gen.bounded(4u);
    // Type 3 gets two of the four values, so about half the blocks can offer room.
    s.type = kind == 0 ? 2 : kind == 1 ? 4 : 3;
    s.count = s.type == 3 ? 1 : 1 + gen.bounded(6u);
    if (s.type == 3) {
        s.freeChunks = int(gen.bounded(236u));
        s.freeEntry = gen.bounded(5u) != 0;
    }
    if (s.type == 2)
        s.length = gen.bounded(20000u);
    return s;
}

} // namespace

class TestPxMbSpans : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersAsAWalkWould();
    void aFullBlockIsNoCandidate();
};

void TestPxMbSpans::answersAsAWalkWould()
{
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_MBSPANS_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TROVIX_MBSPANS_SEED"))
                             : 20260310u;
    qInfo("seed %u", seed);
    QRandomGenerator gen(seed);
    MbSpans spans;
    for (int step = 0; step < 20000; ++step) {
        // Only 400 offsets for 20,000 steps, so blocks are often replaced by another type, where
        // an index could keep a stale entry.
        const qint64 at = qint64(1 + gen.bounded(400u)) * 4096;
        const quint32 what = gen.bounded(10u);
        if (what < 7)
            spans.set(at, randomSpan(gen));
        else if (what < 9)
            spans.erase(at);
        else if (step % 1000 == 0)
            spans.clear();
        // Reaches 240 while a block has at most 235 free chunks, and the run length below reaches
        // 7 while runs end at 6, so "none" is asked for too.
        const int chunks = 1 + int(gen.bounded(240u));
        const quint32 count = gen.bounded(8u);
        QCOMPARE(spans.firstWithRoom(chunks), scanWithRoom(spans, chunks));
        QCOMPARE(spans.firstFreeRun(count), scanFreeRun(spans, count));
        // These comparisons walk the complete lists, so they run only on every 97th step.
        if (step % 97 == 0) {
            const std::vector<qint64> listed(spans.listed().begin(), spans.listed().end());
            QCOMPARE(listed, scanListed(spans));
            std::vector<qint64> runs;
            for (qint64 r = spans.firstFreeRun(0); r >= 0; r = spans.nextFreeRun(r))
                runs.push_back(r);
            std::vector<qint64> expected;
            for (const auto &[a, s] : spans)
                if (s.type == 4)
                    expected.push_back(a);
            QCOMPARE(runs, expected);
        }
    }
}

void TestPxMbSpans::aFullBlockIsNoCandidate()
{
    MbSpans spans;
    MbSpan roomy;
    roomy.type = 3;
    roomy.count = 1;
    roomy.freeChunks = 40;
    roomy.freeEntry = true;
    spans.set(8192, roomy);
    // The limit is inclusive: 40 free chunks serve a request for 40, not for 41.
    QCOMPARE(spans.firstWithRoom(40), 8192);
    QCOMPARE(spans.firstWithRoom(41), -1);
    // Its last entry taken: room, but no entry for another blob.
    roomy.freeEntry = false;
    // Set again at the same offset, which must replace the old entry in both indexes.
    spans.set(8192, roomy);
    QCOMPARE(spans.firstWithRoom(1), -1);
    QCOMPARE(std::vector<qint64>(spans.listed().begin(), spans.listed().end()), std::vector<qint64>{8192});
    // Turned into a free run of three blocks.
    MbSpan run;
    run.type = 4;
    run.count = 3;
    spans.set(8192, run);
    QCOMPARE(spans.firstWithRoom(1), -1);
    QCOMPARE(spans.firstFreeRun(3), 8192);
    QCOMPARE(spans.firstFreeRun(4), -1);
    spans.erase(8192);
    QCOMPARE(spans.firstFreeRun(0), -1);
    QVERIFY(spans.listed().empty());
}

QTEST_GUILESS_MAIN(TestPxMbSpans)
#include "tst_pxmbspans.moc"
