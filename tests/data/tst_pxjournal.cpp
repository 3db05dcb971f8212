// The journal of a write is read by every program that finds it after a crash, this
// version or an older one: its check sum is the byte-by-byte sum * 31 + byte, and a
// journal with any byte changed or cut short is not taken for a whole one.
#include "data/paradox/pxfile_p.h"

#include <QTest>

#include <cstring>
#include <random>

using namespace trovix::data::paradox;

namespace {

quint32 sumByteByByte(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (char c : bytes)
        sum = sum * 31 + uchar(c);
    return sum;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(rng());
    return out;
}

} // namespace

class TestPxJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sumAsEveryVersionReadsIt_data();
    void sumAsEveryVersionReadsIt();
};

void TestPxJournal::sumAsEveryVersionReadsIt_data()
{
    // Region lengths: every remainder of eight, a block, a journal of several blocks.
    QTest::addColumn<QList<int>>("lengths");
    QTest::newRow("no regions") << QList<int>{};
    for (int n = 0; n <= 9; ++n)
        QTest::addRow("one region of %d bytes", n) << QList<int>{n};
    QTest::newRow("header and a block") << QList<int>{2048, 2048};
    QTest::newRow("16 KiB blocks and odd ends") << QList<int>{0x800, 16384, 16384, 4093, 7};
}

void TestPxJournal::sumAsEveryVersionReadsIt()
{
    QFETCH(QList<int>, lengths);
    Journal j;
    j.sizes[0] = 4096;
    j.sizesAfter[0] = 8192;
    j.further.append({QStringLiteral("PLAN.X03"), 2048, 4096});
    quint32 seed = 1;
    for (int length : lengths) {
        j.regions.append({0, 2048, randomBytes(length, seed++)});
        j.written.append({quint8(seed % 4), 4096, randomBytes(length, seed++)});
    }
    const QByteArray bytes = j.serialize();
    QVERIFY(bytes.endsWith("DONE"));
    quint32 stored;
    std::memcpy(&stored, bytes.constData() + bytes.size() - 8, 4);
    QCOMPARE(stored, sumByteByByte(bytes.left(bytes.size() - 8)));

    Journal back;
    QVERIFY(back.parse(bytes));
    QCOMPARE(back.regions.size(), j.regions.size());
    for (qsizetype i = 0; i < j.regions.size(); ++i)
        QCOMPARE(back.written[i].bytes, j.written[i].bytes);
    QCOMPARE(back.further.size(), 1);

    // Any byte of the body changed, or the journal cut short: not whole.
    std::mt19937 rng(lengths.size() + 7);
    for (int k = 0; k < 20; ++k) {
        QByteArray bad = bytes;
        const qsizetype at = 8 + qsizetype(rng() % quint32(bad.size() - 16));
        bad[at] = char(bad[at] ^ (1 + rng() % 255));
        Journal none;
        QVERIFY2(!none.parse(bad), qPrintable(QStringLiteral("byte %1 changed").arg(at)));
    }
    Journal cut;
    QVERIFY(!cut.parse(bytes.left(bytes.size() - 1)));
}

QTEST_GUILESS_MAIN(TestPxJournal)
#include "tst_pxjournal.moc"
