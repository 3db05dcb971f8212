// Writes to fuzzed tables: append, edit and delete on copies of small tables with
// random bytes changed. Whatever the damage, the engine must not crash or read and
// write out of bounds (this suite runs under AddressSanitizer), a refused write must
// leave every byte as it was, and a write to a table that `check` calls sound must
// leave it sound. The corpus is fixed by the seed; TROVIX_FUZZ_ROUNDS and
// TROVIX_FUZZ_SEED make longer or other runs by hand.
#include "fixtures.h"

#include "data/paradox/pxfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

namespace {

// Damages copies of small tables, tries one insert, update or delete on each, and judges what the
// write left. Three generated tables are built and checked once in m_bases; each round copies one
// into a fresh folder, so damage does not carry over. A second test does the same with a fixture
// table that has a secondary index. Within a round the order matters: check and snapshot come
// before the write, because a refusal is judged against the snapshot and an accepted write against
// the earlier check. The number of a base, 0 to 2, ties its definition, rows and new values
// together.
struct BaseTable {
    const char *name;
    const char *fields;
    int keyFields;
};

// Unkeyed with memos of both kinds (sub-allocated and whole blocks), keyed by number
// over several blocks and index levels, keyed by text.
const BaseTable kBases[] = {
    {"NOTIZ.DB", "ID:+,K:I,Name:A20,Text:M10", 0},
    {"PLAN.DB", "K:I,Name:A60,Text:M10", 1},
    {"CODE.DB", "Code:A8,Wert:N,Am:D", 1},
};

// Gives 300 rows whose keys differ within each keyed base: base 1 uses the multiples of three from
// 0 to 897, base 2 uses i * 7 % 1000, which does not repeat below i = 1000 because 7 and 1000
// share no factor. Row 143 gives C0001, so the codes do not arrive in key order.
QList<Record> baseRows(int base)
{
    QList<Record> rows;
    for (int i = 0; i < 300; ++i) {
        // Seven is tested before three, so row 21 gets a long text of 2521 characters and row 9 a
        // short one. Row 1 gets an empty string, which the cases below turn into an empty Value.
        const QString text = i % 7 == 0 ? QString(2500 + i, QLatin1Char('m')) : (i % 3 == 0 ? QStringLiteral("Notiz %1 mit etwas Text").arg(i) : QString());
        switch (base) {
        case 0: rows.append({Value(), i, QStringLiteral("n%1").arg(i), text.isEmpty() ? Value() : Value(text)}); break;
        case 1: rows.append({i * 3, QStringLiteral("Name %1").arg(i), text.isEmpty() ? Value() : Value(text)}); break;
        default: rows.append({QStringLiteral("C%1").arg(i * 7 % 1000, 4, 10, QLatin1Char('0')), i * 0.5, QDate(2024, 1, 1).addDays(i)}); break;
        }
    }
    return rows;
}

// Maps each file name to its whole contents, so comparing two snapshots catches a changed byte as
// well as a file added or gone. Hidden files are listed too, or a leftover with a leading dot
// would go unseen.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        out.insert(name, readBytes(QDir(folder).filePath(name)));
    return out;
}

// Values that meet no key of baseRows: 1 + 3n is not a multiple of three, and the codes start with
// N instead of C. The memo grows with the round number, so the default 240 rounds stay below 280
// characters and only runs of thousands reach the longest texts.
Record newValues(int base, int n)
{
    switch (base) {
    case 0: return {Value(), 1000 + n, QStringLiteral("neu"), QString(40 + n % 3000, QLatin1Char('x'))};
    case 1: return {1 + 3 * n, QStringLiteral("neu %1").arg(n), QString(30 + n % 2600, QLatin1Char('y'))};
    default: return {QStringLiteral("N%1").arg(n), 1.5, QDate(2025, 2, 3)};
    }
}

} // namespace

class TestPxFuzzWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fuzzedWrites();
    void fuzzedWritesBesideSecondaryIndexes();

private:
    // Holds the undamaged tables in subfolders "0" to "2". The rounds only copy from it, so every
    // round starts from the same bytes.
    QTemporaryDir m_bases;
};

void TestPxFuzzWrite::initTestCase()
{
    QVERIFY(m_bases.isValid());
    for (int b = 0; b < 3; ++b) {
        const QString folder = m_bases.filePath(QString::number(b));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(makeTable(folder, QString::fromLatin1(kBases[b].name), QString::fromLatin1(kBases[b].fields), baseRows(b),
                          kBases[b].keyFields));
        PxFile f;
        QString error;
        QVERIFY2(f.open(QDir(folder).filePath(QString::fromLatin1(kBases[b].name)), false, {}, &error), qPrintable(error));
        // The undamaged tables must pass, since a round whose table fails the check before its
        // write is not held to passing it afterwards.
        QCOMPARE(f.check(), QStringList());
    }
}

// One generator drives the choice of file, the damage, the record and the operation. Adding or
// removing a single draw therefore changes everything after it, and a failing round is repeated by
// running from round 0 with the same seed.
void TestPxFuzzWrite::fuzzedWrites()
{
    const int rounds = qEnvironmentVariableIsSet("TROVIX_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("TROVIX_FUZZ_ROUNDS") : 240;
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_FUZZ_SEED") ? quint32(qEnvironmentVariableIntValue("TROVIX_FUZZ_SEED")) : 20261214u;
    QRandomGenerator gen(seed);
    QElapsedTimer clock;
    clock.start();
    int refused = 0, written = 0, soundBefore = 0;
    for (int round = 0; round < rounds; ++round) {
        const int b = round % 3;
        QTemporaryDir dir;
        const QDir from(m_bases.filePath(QString::number(b)));
        for (const QString &name : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(name), dir.filePath(name)));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // Mostly the .DB, mostly its header and first blocks, where a byte does most harm.
        const QString victim = gen.bounded(3) ? QString::fromLatin1(kBases[b].name) : files.at(gen.bounded(int(files.size())));
        {
            // The enclosing block closes this file, so the damage is on disk before the engine
            // opens the table.
            QFile f(dir.filePath(victim));
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            const int flips = 1 + gen.bounded(8);
            for (int i = 0; i < flips; ++i) {
                // Two flips in three fall in the first 0x1800 bytes, or in the whole file if it is
                // shorter; the rest fall anywhere.
                const qint64 at = gen.bounded(3) ? gen.bounded(std::min<qint64>(size, 0x1800)) : gen.bounded(size);
                f.seek(at);
                // The new byte can equal the old one, so a flip may change nothing.
                f.write(QByteArray(1, char(gen.bounded(256))));
            }
            if (gen.bounded(8) == 0)
                f.resize(gen.bounded(size));
        }
        const QString path = dir.filePath(QString::fromLatin1(kBases[b].name));
        PxFile file;
        QString error;
        if (!file.open(path, true, {}, &error))
            continue;       // a header the engine refuses to open: the damaged-table suite's matter
        // Damage can land where the check finds nothing to fault. Only these rounds demand a sound
        // table after the write.
        const bool sound = file.check().isEmpty();
        soundBefore += sound;
        // Stays -1 if the lock fails, no record decodes or no draw picks one; the round then
        // inserts.
        qint64 handle = -1;
        Record before;
        if (file.lockShared(&error)) {
            file.forEachRecord([&](qint64 h, const uchar *r) {
                QString decodeError;
                const Record rec = file.decodeRecord(r, &decodeError);
                // Takes the first decodable record that wins a one in four draw. Records are
                // decoded before this test, so those after the pick are still read.
                if (handle < 0 && decodeError.isEmpty() && gen.bounded(4) == 0) {
                    handle = h;
                    before = rec;
                }
                return true;
            }, &error);
            file.unlock();
        }
        // Taken after the open, the check and the walk, so that the comparison covers the write
        // alone.
        const QMap<QString, QByteArray> was = snapshot(dir.path());
        // 0 inserts, 1 updates and 2 deletes. An insert is the one operation that needs no
        // existing record.
        const int op = handle < 0 ? 0 : int(gen.bounded(3));
        // A message left by the lock or the walk must not pass for the reason of a refused write.
        error.clear();
        bool ok = false;
        if (op == 0) {
            ok = file.insert(newValues(b, round), nullptr, &error);
        } else if (op == 1) {
            Record after = newValues(b, round);
            if (kBases[b].keyFields == 0)
                after[0] = before[0];
            ok = file.update(handle, before, after, nullptr, &error);
        } else {
            ok = file.remove(handle, before, &error);
        }
        if (!ok) {
            ++refused;
            QVERIFY2(!error.isEmpty(), "a refused write without a reason");
            // The message has to begin with the table's name, as in "PLAN.DB: ".
            QVERIFY2(error.startsWith(QString::fromLatin1(kBases[b].name) + QStringLiteral(": ")), qPrintable(error));
            const QMap<QString, QByteArray> now = snapshot(dir.path());
            QVERIFY2(now == was, qPrintable(QStringLiteral("round %1: refused (%2) but the files changed").arg(round).arg(error)));
        } else {
            ++written;
            // The check also runs on a table that was unsound before, where its findings are
            // ignored but it must still get through the damage.
            const QStringList after = file.check();
            QVERIFY2(!sound || after.isEmpty(),
                     qPrintable(QStringLiteral("round %1 (%2, op %3): sound before, after the write: %4")
                                    .arg(round).arg(victim).arg(op).arg(after.join(u'|'))));
        }
    }
    // Rounds that are neither written nor refused ended at the open: 240 rounds with 150 written
    // and 60 refused leave 30.
    qInfo("%d rounds (seed %u) in %lld ms: %d written, %d refused, %d tables sound before the write", rounds, seed,
          clock.elapsed(), written, refused, soundBefore);
}

// A keyed Borland table with a secondary index, its index files damaged most of the
// time: the same rules, and a write to a sound table leaves its indexes sound.
void TestPxFuzzWrite::fuzzedWritesBesideSecondaryIndexes()
{
    TROVIX_NEED_FIXTURES();
    const int rounds = qEnvironmentVariableIsSet("TROVIX_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("TROVIX_FUZZ_ROUNDS") : 160;
    // This seed is fixed; only the number of rounds can be set from outside.
    QRandomGenerator gen(20261215u);
    const QStringList victims{QStringLiteral("CUSTOMER.X06"), QStringLiteral("CUSTOMER.Y06"), QStringLiteral("CUSTOMER.PX"),
                              QStringLiteral("CUSTOMER.DB")};
    int refused = 0, written = 0;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir dir;
        const QString path = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
        // The four files are equally likely, so three rounds in four damage an index file.
        const QString victim = victims.at(gen.bounded(int(victims.size())));
        {
            QFile f(dir.filePath(victim));
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            for (int i = 0, flips = 1 + gen.bounded(6); i < flips; ++i) {
                f.seek(gen.bounded(3) ? gen.bounded(std::min<qint64>(size, 0x1000)) : gen.bounded(size));
                f.write(QByteArray(1, char(gen.bounded(256))));
            }
            if (gen.bounded(10) == 0)
                f.resize(gen.bounded(size));
        }
        PxFile file;
        QString error;
        if (!file.open(path, true, {}, &error))
            continue;
        const bool sound = file.check().isEmpty();
        qint64 handle = -1;
        Record before;
        if (file.lockShared(&error)) {
            file.forEachRecord([&](qint64 h, const uchar *r) {
                QString decodeError;
                const Record rec = file.decodeRecord(r, &decodeError);
                if (handle < 0 && decodeError.isEmpty() && gen.bounded(3) == 0) {
                    handle = h;
                    before = rec;
                }
                return true;
            }, &error);
            file.unlock();
        }
        const QMap<QString, QByteArray> was = snapshot(dir.path());
        const int op = handle < 0 ? 0 : int(gen.bounded(3));
        // All values start empty and only fields 1 and 5 are filled. Field 5, counted from zero,
        // is the sixth, the one the X06 index is on.
        Record values(file.fields().size());
        values[1] = QStringLiteral("Fuzz %1").arg(round);
        values[5] = QStringList{QStringLiteral("Aptos"), QStringLiteral("Bonn"), QStringLiteral("Zwickau")}.at(round % 3);
        error.clear();
        bool ok = false;
        if (op == 0) {
            ok = file.insert(values, nullptr, &error);
        } else if (op == 1) {
            // Only the indexed field changes, so the edit has to reach the secondary index while
            // the other values stay as read.
            Record after = before;
            after[5] = values[5];
            ok = file.update(handle, before, after, nullptr, &error);
        } else {
            ok = file.remove(handle, before, &error);
        }
        if (!ok) {
            ++refused;
            QVERIFY2(!error.isEmpty(), "a refused write without a reason");
            QVERIFY2(snapshot(dir.path()) == was, qPrintable(QStringLiteral("round %1: refused (%2) but the files changed").arg(round).arg(error)));
        } else {
            ++written;
            const QStringList after = file.check();
            QVERIFY2(!sound || after.isEmpty(), qPrintable(QStringLiteral("round %1 (%2, op %3): sound before, after the write: %4")
                                                               .arg(round).arg(victim).arg(op).arg(after.join(u'|'))));
        }
    }
    qInfo("%d rounds beside a secondary index: %d written, %d refused", rounds, written, refused);
}

// No test needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(TestPxFuzzWrite)
#include "tst_pxfuzzwrite.moc"
