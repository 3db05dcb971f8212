// Filters, ranges and locates answered through an index give the rows a scan gives,
// in the same order, also while another process appends and edits; the cursor's
// block cache never shows what another writer has replaced; a batch append writes
// all of its records or none.
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTime>

#include <memory>

using namespace trovix::data;
using trovix::data::paradox::PxFile;
using trovix::test::walk;

namespace {

// The order of the fields matters: sampleRows() fills records by position, and other tests address
// KUERZEL as field 3 and the memo as field 6. Add new fields at the end, and widen the nine-value
// records with them.
const char *const kFields = "INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,Beginn:T,Erledvon:A40,Individual:M20,STORNOID:A12,"
                            "Anzahl:S";

// Residents 1..6 over twenty days, with blanks where writers leave them.
QList<Record> sampleRows(int count, int seed)
{
    QList<Record> rows;
    const QDate first(2024, 1, 1);
    // The seed alone decides the rows, so every run builds the same table. The arithmetic is
    // unsigned and wraps at 32 bits, which is defined behaviour and part of the sequence.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        Record r(9);
        // Each field is drawn from other bits or another divisor of the same x, so blanks fall
        // independently enough to mix. BNR is blank in about one row of 29 and otherwise 1 to 6.
        // Field 0 is not set here at all; the table numbers it.
        if (x % 29 != 0)
            r[1] = 1 + int((x >> 8) % 6);
        if (x % 31 != 0)
            r[2] = first.addDays(int((x >> 12) % 20));
        r[3] = QStringLiteral("PFL-%1").arg((x >> 16) % 4);
        // Hours run from 6 to 19 and minutes are 0, 15, 30 or 45, so a filter such as
        // Beginn>='12:00' splits the rows and many times occur more than once.
        if (x % 7 != 0)
            r[4] = QTime(6 + int((x >> 20) % 14), int((x >> 4) % 4) * 15);
        if (x % 3 == 0)
            r[5] = QStringLiteral("KM");
        if (x % 11 == 0)
            r[6] = QStringLiteral("Bemerkung %1").arg(i);
        if (x % 13 == 0)
            r[7] = QStringLiteral("S%1").arg(i);
        // The values run from -2 to 2, so that filters also meet negative numbers in a two-byte
        // field.
        r[8] = int((x >> 24) % 5) - 2;
        rows.append(r);
    }
    return rows;
}

// Creates the table and fills it with one append. The seed is keyFields + 1, so the plain table
// (seed 1) and the keyed one (seed 2) hold different rows; compare a table only with itself.
bool makeTable(const QString &folder, const QString &name, int keyFields, int rows, QString *error)
{
    FieldList fields;
    paradox::CreateOptions options;
    options.keyFields = keyFields;
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, error)
        || !PxTable::create(folder, name, fields, options, error))
        return false;
    PxTable t;
    if (!t.open(folder, name) || !t.appendRecords(sampleRows(rows, keyFields + 1))) {
        *error = t.lastError();
        return false;
    }
    return true;
}

// A copy of a Borland sample keyed on ID with secondary indexes on FK (.X02) and FK2
// (.X04), filled by our engine, which keeps those indexes with every write.
bool makeIndexedTable(const QString &folder, int rows, QString *error)
{
    const QString path = trovix::test::copyFixture(QStringLiteral("joins/multiple.db"), folder);
    if (path.isEmpty()) {
        *error = QStringLiteral("cannot copy joins/multiple.db");
        return false;
    }
    // Its validity file holds a picture and referential integrity, which this engine
    // does not honour and so refuses every write for; the indexes are what is tested.
    QFile::remove(PxFile::companion(path, QStringLiteral(".VAL")));
    PxTable t;
    if (!t.open(folder, QFileInfo(path).fileName())) {
        *error = t.lastError();
        return false;
    }
    // The text field is reached by position, as its name is the sample's own; diskIndexesAgree()
    // looks up the name of the same position for its filter.
    const int text = 2;
    QList<Record> batch;
    quint32 x = 12345;
    for (int i = 0; i < rows; ++i) {
        x = x * 1664525u + 1013904223u;
        Record r(t.fields().size());
        // FK is 1 to 6 and blank in about one row of 23, FK2 is 1 to 20 and blank in about one of
        // 19. One FK value thus takes about a sixth of the table and one FK2 value about a
        // twentieth. ID is left unset.
        if (x % 23 != 0)
            r[indexOfField(t.fields(), u"FK")] = 1 + int((x >> 8) % 6);
        if (x % 19 != 0)
            r[indexOfField(t.fields(), u"FK2")] = 1 + int((x >> 12) % 20);
        r[text] = QStringLiteral("T%1").arg((x >> 16) % 4);
        batch.append(r);
    }
    // In several writes, so that the indexes are kept by more than one.
    for (qsizetype from = 0; from < batch.size(); from += 700) {
        // mid() stops at the end of the list, so the last write may be shorter: 3000 rows go in as
        // four writes of 700 and one of 200.
        if (!t.appendRecords(batch.mid(from, 700))) {
            *error = t.lastError();
            return false;
        }
    }
    return true;
}

// Gives only the two counts for a failure message. Equal counts there mean that the rows
// themselves or their order differ.
QString describe(const QList<Record> &a, const QList<Record> &b)
{
    return QStringLiteral("%1 rows with the index, %2 without").arg(a.size()).arg(b.size());
}

// Reads the header afresh through a file object of its own, so that no open table's view of it is
// involved. Two equal tags around a piece of work mean that no write changed the count, the change
// counter or the last block meanwhile. If the file can't be opened, the error text serves as the
// tag.
QString headerTag(const QString &path)
{
    PxFile f;
    QString error;
    if (!f.open(path, false, {}, &error))
        return error;
    const auto &h = f.header();
    return QStringLiteral("%1/%2/%3").arg(h.numRecords).arg(h.changeCount).arg(h.lastBlock);
}

} // namespace

// Nearly every test here opens one table twice, turns index use off in one of the two, puts the
// same filter, range or locate to both and compares the results. lastIndexUse() then proves that
// the first really took the expected way, since a silent fall back to a scan would give equal rows
// too. Tests that write make a folder of their own; those working in m_dir must only read.
class TestPxIndexUse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void filterFormsAgree_data();
    void filterFormsAgree();
    void rangesAndLocatesAgree_data();
    void rangesAndLocatesAgree();
    void agreeWhileAnotherProcessWrites_data();
    void agreeWhileAnotherProcessWrites();
    void diskIndexesAgree_data();
    void diskIndexesAgree();
    void staleOrDamagedDiskIndexIsLeftAlone_data();
    void staleOrDamagedDiskIndexIsLeftAlone();
    void wideRangeGoesToMemory();
    void scatteredHitsInLargeBlocks_data();
    void scatteredHitsInLargeBlocks();
    void memoryIndexOverMovedRecords();
    void cursorCacheSeesOtherWriters();
    void lazyFieldsMatchWholeRecord();
    void batchAppendIsAllOrNothing_data();
    void batchAppendIsAllOrNothing();

private:
    // Holds KEYED.DB, PLAIN.DB and, where the samples are at hand, indexed/multiple.db. Several
    // tests share these and rely on their 3000 rows staying as initTestCase() left them.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other tests and runs none of them if it fails, so they need not
// check that the shared tables exist. Without the samples the indexed folder is missing, and the
// tests that use it skip themselves.
void TestPxIndexUse::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(makeTable(m_dir.path(), QStringLiteral("KEYED.DB"), 1, 3000, &error), qPrintable(error));
    QVERIFY2(makeTable(m_dir.path(), QStringLiteral("PLAIN.DB"), 0, 3000, &error), qPrintable(error));
    if (trovix::test::haveFixtures()) {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("indexed")));
        QVERIFY2(makeIndexedTable(m_dir.filePath(QStringLiteral("indexed")), 3000, &error), qPrintable(error));
    }
}

void TestPxIndexUse::filterFormsAgree_data()
{
    QTest::addColumn<QString>("expression");
    // True where some part that must hold for every hit gives a range on an indexable field. Which
    // kind of index answers is left open here; diskIndexesAgree_data() names it exactly.
    QTest::addColumn<bool>("indexed");
    QTest::newRow("resident") << "BNR=3" << true;
    QTest::newRow("resident, not cancelled") << "BNR=3 and STORNOID=''" << true;
    QTest::newRow("resident and day") << "BNR=2 and DATUM='05.01.2024'" << true;
    QTest::newRow("day and resident, reversed") << "DATUM='05.01.2024' and BNR=2" << true;
    QTest::newRow("constant first") << "'05.01.2024'=DATUM and 2=BNR" << true;
    QTest::newRow("quoted number") << "BNR='4'" << true;
    QTest::newRow("one day") << "DATUM='07.01.2024'" << true;
    QTest::newRow("days between") << "DATUM>='03.01.2024' and DATUM<'06.01.2024'" << true;
    QTest::newRow("resident in days") << "BNR=1 and DATUM>'10.01.2024' and DATUM<='12.01.2024'" << true;
    QTest::newRow("resident, unsigned") << "BNR=5 and Erledvon=''" << true;
    // Some rows have no BNR, so this row also shows whether the lower end of an index range treats
    // blanks as the scan does.
    QTest::newRow("below takes blanks") << "BNR<3" << true;
    QTest::newRow("above") << "BNR>=5" << true;
    QTest::newRow("time from") << "Beginn>='12:00' and BNR=1" << true;
    QTest::newRow("small integer") << "Anzahl=-1" << true;
    // No row can match, yet an index use is still expected: finding the range empty must not send
    // the filter back to a scan.
    QTest::newRow("contradiction") << "BNR=1 and BNR=2" << true;
    QTest::newRow("empty range") << "DATUM>'10.01.2024' and DATUM<'09.01.2024'" << true;
    QTest::newRow("not a whole number") << "BNR=2.5" << false;
    QTest::newRow("blank resident") << "BNR=NULL" << false;
    QTest::newRow("or") << "BNR=1 or BNR=2" << false;
    QTest::newRow("not") << "not BNR=1" << false;
    QTest::newRow("unequal") << "BNR<>1" << false;
    // The bracket gives no single range, but the date beside it does. The index narrows by DATUM
    // and the rest of the expression has to be tested on each hit.
    QTest::newRow("and over or") << "(BNR=1 or BNR=6) and DATUM='02.01.2024'" << true;
    QTest::newRow("text only") << "KUERZEL='PFL-2'" << false;
}

// Runs on a keyed and a plain table, because their natural order comes about differently: by key
// in the one, by order of appending in the other. Comparing the lists checks the order of the rows
// as well as the rows.
void TestPxIndexUse::filterFormsAgree()
{
    QFETCH(QString, expression);
    QFETCH(bool, indexed);
    for (const QString &name : {QStringLiteral("KEYED.DB"), QStringLiteral("PLAIN.DB")}) {
        PxTable withIndex;
        PxTable scan;
        QVERIFY(withIndex.open(m_dir.path(), name));
        QVERIFY(scan.open(m_dir.path(), name));
        scan.setIndexUse(false);
        for (PxTable *t : {&withIndex, &scan}) {
            QVERIFY2(t->setFilter(expression), qPrintable(t->lastError()));
            t->setFiltered(true);
        }
        const QList<Record> a = walk(withIndex);
        const QList<Record> b = walk(scan);
        QVERIFY2(a == b, qPrintable(name + QLatin1String(": ") + describe(a, b)));
        // Both sides are checked: the first table must have used an index or not as the row says,
        // and the scan must have used none, or the comparison would set an index against itself.
        QCOMPARE(withIndex.lastIndexUse() != PxTable::IndexUse::None, indexed);
        QCOMPARE(scan.lastIndexUse(), PxTable::IndexUse::None);
        // Ordered by an index order as well: the same rows in the same order.
        for (PxTable *t : {&withIndex, &scan})
            QVERIFY(t->setIndexFields({QStringLiteral("DATUM"), QStringLiteral("Beginn")}));
        // The filter is still on, so hits found through one index now have to come out in the
        // order of two other fields, many of whose values are equal.
        QVERIFY(walk(withIndex) == walk(scan));
    }
}

void TestPxIndexUse::rangesAndLocatesAgree_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<Record>("low");
    QTest::addColumn<Record>("high");
    QTest::addColumn<QStringList>("locateFields");
    QTest::addColumn<Record>("locateValues");
    const QDate d(2024, 1, 8);
    QTest::newRow("resident's days") << QStringList{"BNR", "DATUM"} << Record{2, d} << Record{2, d.addDays(3)}
                                     << QStringList{"BNR", "DATUM"} << Record{2, d.addDays(1)};
    // The bounds may name fewer fields than the order: a single 4 at both ends takes every date of
    // resident 4. The locate then looks for the second field alone, which is not the leading one
    // of the order.
    QTest::newRow("one resident") << QStringList{"BNR", "DATUM"} << Record{4} << Record{4}
                                  << QStringList{"DATUM"} << Record{d};
    QTest::newRow("residents 2 to 3") << QStringList{"BNR"} << Record{2} << Record{3}
                                      << QStringList{"BNR", "Beginn"} << Record{3, QTime(8, 0)};
    QTest::newRow("days, text locate") << QStringList{"DATUM", "BNR"} << Record{d} << Record{d.addDays(2)}
                                       << QStringList{"KUERZEL"} << Record{QStringLiteral("PFL-1")};
    // Residents end at 6, so the range 7 to 9 is empty and the locate for 99 fails. This covers
    // the answers with nothing in them.
    QTest::newRow("nothing found") << QStringList{"BNR"} << Record{7} << Record{9}
                                   << QStringList{"BNR"} << Record{99};
}

void TestPxIndexUse::rangesAndLocatesAgree()
{
    QFETCH(QStringList, order);
    QFETCH(Record, low);
    QFETCH(Record, high);
    QFETCH(QStringList, locateFields);
    QFETCH(Record, locateValues);
    for (const QString &name : {QStringLiteral("KEYED.DB"), QStringLiteral("PLAIN.DB")}) {
        PxTable withIndex;
        PxTable scan;
        QVERIFY(withIndex.open(m_dir.path(), name));
        QVERIFY(scan.open(m_dir.path(), name));
        scan.setIndexUse(false);
        for (PxTable *t : {&withIndex, &scan}) {
            QVERIFY(t->setIndexFields(order));
            QVERIFY2(t->setRange(low, high), qPrintable(t->lastError()));
        }
        QVERIFY(walk(withIndex) == walk(scan));
        QVERIFY(withIndex.lastIndexUse() != PxTable::IndexUse::None);
        for (PxTable *t : {&withIndex, &scan}) {
            // The range has to go before the locate, so that the whole table is searched, and
            // first() puts both cursors on the same record. Otherwise the positions compared after
            // a failed locate could differ merely from where they started.
            t->cancelRange();
            QVERIFY(t->first());
        }
        const bool found = withIndex.locate(locateFields, locateValues);
        QCOMPARE(scan.locate(locateFields, locateValues), found);
        if (found)
            QCOMPARE(withIndex.record(), scan.record());
        // Compared whether or not a record was found, as a failed locate must leave both cursors
        // in the same place too.
        QCOMPARE(withIndex.recNo(), scan.recNo());
        // The same on a filtered view, where the hit must also pass the filter.
        for (PxTable *t : {&withIndex, &scan}) {
            // About one row in 13 has a STORNOID. Where the first hit of the locate is such a row,
            // the index must go on to the next one that passes the filter, as the scan does.
            QVERIFY(t->setFilter(QStringLiteral("STORNOID=''")));
            t->setFiltered(true);
        }
        QCOMPARE(withIndex.locate(locateFields, locateValues), scan.locate(locateFields, locateValues));
        QCOMPARE(withIndex.recNo(), scan.recNo());
    }
}

void TestPxIndexUse::agreeWhileAnotherProcessWrites_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("keyFields");   // -1: the sample with secondary indexes
    // An IndexUse that must turn up in at least one walk, not in each: which one a walk reports
    // depends on what the other process wrote just before it.
    QTest::addColumn<int>("expectedUpdate");
    QTest::newRow("appends, keyed") << "append" << 1 << int(PxTable::IndexUse::Appended);
    QTest::newRow("appends, plain") << "append" << 0 << int(PxTable::IndexUse::Appended);
    QTest::newRow("edits, keyed") << "edit" << 1 << int(PxTable::IndexUse::Built);
    QTest::newRow("edits, plain") << "edit" << 0 << int(PxTable::IndexUse::Built);
    if (trovix::test::haveFixtures()) {
        QTest::newRow("appends, indexes on disk") << "append" << -1 << int(PxTable::IndexUse::OnDisk);
        QTest::newRow("edits, indexes on disk") << "edit" << -1 << int(PxTable::IndexUse::OnDisk);
    }
}

// Sets filters on both tables in turn while a second process writes to the same file, and compares
// only pairs of walks between which the file stood still. After the writer has ended, each
// expression is compared once more on the final state. At the end the kinds of index use seen and
// the file itself are checked.
void TestPxIndexUse::agreeWhileAnotherProcessWrites()
{
    QFETCH(QString, mode);
    QFETCH(int, keyFields);
    QFETCH(int, expectedUpdate);
    QTemporaryDir dir;
    const bool onDisk = keyFields < 0;
    const QString name = onDisk ? QStringLiteral("multiple.db") : QStringLiteral("LIVE.DB");
    QString error;
    if (onDisk)
        QVERIFY2(makeIndexedTable(dir.path(), 2000, &error), qPrintable(error));
    else
        QVERIFY2(makeTable(dir.path(), name, keyFields, 2000, &error), qPrintable(error));
    const QString path = QDir(dir.path()).filePath(name);

    // The loop takes these in turn by round number. The first is also the one walked before the
    // writer starts.
    const QStringList expressions =
        onDisk ? QStringList{QStringLiteral("FK=2 and FK2=5"), QStringLiteral("FK2=9"), QStringLiteral("FK=4"),
                             QStringLiteral("FK<2 and ID>300")}
               : QStringList{QStringLiteral("BNR=2 and DATUM='05.01.2024'"), QStringLiteral("DATUM='09.01.2024'"),
                             QStringLiteral("BNR=4"), QStringLiteral("BNR<2 and STORNOID=''")};
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(dir.path(), name));
    QVERIFY(scan.open(dir.path(), name));
    scan.setIndexUse(false);
    // Built before the other process starts, so that what follows is kept current.
    QVERIFY(withIndex.setFilter(expressions.first()));
    withIndex.setFiltered(true);
    walk(withIndex);

    QProcess worker;
    // The worker's errors go straight to the test's own output. Its standard output stays readable
    // here, as it is needed for the signal waited for below.
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QStringLiteral(PXINDEXWORKER), {mode, path, QStringLiteral("150"), QStringLiteral("7")});
    QVERIFY(worker.waitForStarted());
    // The first output of the worker tells that it is under way. Without this wait the early
    // rounds could be over before it has written anything.
    QVERIFY(worker.waitForReadyRead(20000));

    int compared = 0;
    int whileRunning = 0;
    QElapsedTimer clock;
    clock.start();
    QSet<int> updates;
    bool running = true;
    // While the other process writes, then once more over every expression after it ended.
    int finalRounds = 0;
    // A round counts as final only if the writer was already seen to have ended in the round
    // before. With four expressions that gives four full rounds in a row after the end, and as
    // four successive round numbers reach all four remainders, each expression gets its turn on
    // the finished file.
    for (int round = 0; running || finalRounds < expressions.size(); ++round) {
        // Without an event loop the end of the process is only seen when asked for.
        worker.waitForFinished(0);
        if (!running)
            ++finalRounds;
        // Asked before the walks, so whileRunning counts rounds that began with the writer still
        // alive.
        running = worker.state() != QProcess::NotRunning;
        const QString &expression = expressions.at(round % expressions.size());
        for (PxTable *t : {&withIndex, &scan}) {
            QVERIFY(t->setFilter(expression));
            t->setFiltered(true);
        }
        const QString before = headerTag(path);
        const QList<Record> a = walk(withIndex);
        const QList<Record> b = walk(scan);
        // Noted before the tag is compared, so that rounds thrown away still count: how the index
        // was brought up to date is of interest even where the rows can't be compared.
        updates.insert(int(withIndex.lastIndexUse()));
        // Rows written between the two walks differ rightly; only walks of one state count.
        if (headerTag(path) != before) {
            QThread::msleep(3);
            continue;
        }
        QVERIFY2(a == b, qPrintable(expression + QLatin1String(": ") + describe(a, b)));
        ++compared;
        whileRunning += running ? 1 : 0;
        if (clock.hasExpired(120000))
            QFAIL("the worker does not end");
        // A gap for the writer, as a page leaves it between two touches.
        QThread::msleep(3);
    }
    QVERIFY(worker.state() == QProcess::NotRunning || worker.waitForFinished(30000));
    // The exit code says something only after a normal exit, so a crash has to be ruled out first.
    QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(worker.exitCode(), 0);
    // The final rounds alone give one comparison for each expression, as nobody writes any more
    // and no tag changes.
    QVERIFY(compared >= expressions.size());
    // Without an overlap the test would pass while showing nothing about two processes at work
    // together.
    QVERIFY2(whileRunning > 0, "no comparison overlapped the other process");
    QVERIFY2(updates.contains(expectedUpdate), "the index was not brought up to date as expected");
    PxFile f;
    QVERIFY(f.open(path, false, {}, &error));
    QCOMPARE(f.check(), QStringList());
}

void TestPxIndexUse::diskIndexesAgree_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("expectedUse");
    // The exact kind is asked for here: an index built in memory would give the same rows and so
    // hide that the files were passed over.
    const int onDisk = int(PxTable::IndexUse::OnDisk);
    QTest::newRow("first secondary") << "FK=3" << onDisk;
    QTest::newRow("second secondary") << "FK2=7" << onDisk;
    QTest::newRow("both") << "FK=2 and FK2=5" << onDisk;
    QTest::newRow("both, reversed") << "FK2=5 and 2=FK" << onDisk;
    QTest::newRow("range from") << "FK>=5" << onDisk;
    QTest::newRow("range below takes blanks") << "FK<3" << onDisk;
    QTest::newRow("range between") << "FK2>4 and FK2<=9" << onDisk;
    QTest::newRow("with a text") << "FK=4 and A=''" << onDisk;
    QTest::newRow("contradiction") << "FK=1 and FK=2" << onDisk;
    // FK2 ends at 20, so the search runs past the last entry of the index. Nothing is found, but
    // the index files must still be the ones to say so.
    QTest::newRow("beyond every value") << "FK2>100" << onDisk;
    QTest::newRow("primary key range") << "ID>=100 and ID<250" << onDisk;
    QTest::newRow("primary key") << "ID=1717" << onDisk;
    QTest::newRow("primary key and secondary") << "ID>2000 and FK=6" << onDisk;
    QTest::newRow("or") << "FK=3 or FK=4" << int(PxTable::IndexUse::None);
    QTest::newRow("blank") << "FK=NULL" << int(PxTable::IndexUse::None);
}

void TestPxIndexUse::diskIndexesAgree()
{
    QFETCH(QString, expression);
    QFETCH(int, expectedUse);
    const QString folder = m_dir.filePath(QStringLiteral("indexed"));
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(folder, QStringLiteral("multiple.db")));
    QVERIFY(scan.open(folder, QStringLiteral("multiple.db")));
    scan.setIndexUse(false);
    QString expr = expression;
    // The sample's text field has a name of its own.
    expr.replace(QLatin1String("A=''"), withIndex.fields().at(2).name + QLatin1String("=''"));
    for (PxTable *t : {&withIndex, &scan}) {
        QVERIFY2(t->setFilter(expr), qPrintable(t->lastError()));
        t->setFiltered(true);
    }
    const QList<Record> a = walk(withIndex);
    const QList<Record> b = walk(scan);
    QVERIFY2(a == b, qPrintable(describe(a, b)));
    QCOMPARE(int(withIndex.lastIndexUse()), expectedUse);
    // A range in an index order, and a locate, answered the same way.
    for (PxTable *t : {&withIndex, &scan}) {
        // The filter has to be off, so that the range alone decides the rows and the index use
        // reported next belongs to it.
        t->setFiltered(false);
        QVERIFY(t->setIndexFields({QStringLiteral("FK"), QStringLiteral("ID")}));
        QVERIFY(t->setRange(Record{2}, Record{3}));
    }
    QVERIFY(walk(withIndex) == walk(scan));
    QCOMPARE(withIndex.lastIndexUse(), PxTable::IndexUse::OnDisk);
    for (PxTable *t : {&withIndex, &scan})
        t->cancelRange();
    // The table is still ordered by FK and ID while the locate asks for FK2, so the hit found
    // through one index must be the one that comes first in the order of the other.
    const bool found = withIndex.locate(QStringList{QStringLiteral("FK2")}, Record{11});
    QCOMPARE(scan.locate(QStringList{QStringLiteral("FK2")}, Record{11}), found);
    QCOMPARE(withIndex.recNo(), scan.recNo());
    if (found)
        QCOMPARE(withIndex.record(), scan.record());
}

// Each row harms one index file in one way and names a filter that this very file would answer. A
// single byte is added to the one in the file, while longer values are written as they stand.
void TestPxIndexUse::staleOrDamagedDiskIndexIsLeftAlone_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("offset");      // -1: the file is cut after its first block; -2: removed
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expression");
    // The stamp of the change the index was written with, and the count of records it
    // lists: a writer that does not keep the index leaves them behind.
    QTest::newRow("stamp behind") << "multiple.X02" << 0x2F << QByteArray("\x01", 1) << "FK=3";
    // The bytes are a little-endian 5, while the table has 1500 records.
    QTest::newRow("count behind") << "multiple.X02" << 6 << QByteArray("\x05\x00\x00\x00", 4) << "FK=3";
    QTest::newRow("cut short") << "multiple.X04" << -1 << QByteArray() << "FK2=12";
    // Low byte first this is 0x7FFF, block 32767, far beyond the end of so small a file.
    QTest::newRow("root out of the file") << "multiple.Y02" << 0x1E << QByteArray("\xFF\x7F", 2) << "FK=5";
    QTest::newRow("partner missing") << "multiple.Y04" << -2 << QByteArray() << "FK2=3";
    QTest::newRow("primary stamp behind") << "multiple.PX" << 0x2C << QByteArray("\x01", 1) << "ID>=100 and ID<250";
}

// Shows first that the sound index answers from disk, then harms it and expects the same rows from
// an index built in memory instead. Without the first half, a filter that never used the file
// would pass as well.
void TestPxIndexUse::staleOrDamagedDiskIndexIsLeftAlone()
{
    QFETCH(QString, file);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expression);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(makeIndexedTable(dir.path(), 1500, &error), qPrintable(error));
    const QString path = PxFile::findFile(dir.path(), file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    {
        // The braces end this table's life before the file is changed, so that nothing it has open
        // or remembers takes part in what follows.
        PxTable t;
        QVERIFY(t.open(dir.path(), QStringLiteral("multiple.db")));
        QVERIFY(t.setFilter(expression));
        t.setFiltered(true);
        walk(t);
        QCOMPARE(t.lastIndexUse(), PxTable::IndexUse::OnDisk);
    }
    QFile f(path);
    if (offset == -2) {
        QVERIFY(f.remove());
    } else if (offset == -1) {
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(6);
        // The header size is in bytes 2 and 3, low byte first, and byte 5 gives the block size in
        // KiB. With 2048 and 4, for example, the file is cut to 2048 + 4096 = 6144 bytes, the
        // header and one whole block.
        const int headerSize = quint8(head[2]) | (quint8(head[3]) << 8);
        QVERIFY(f.resize(headerSize + quint8(head[5]) * 1024));
    } else {
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(offset));
        QByteArray was = f.read(bytes.size());
        // Adding to the old byte makes sure that it changes whatever it was; 0xFF becomes 0. A
        // fixed value might by chance equal what is there and leave the index sound.
        if (bytes.size() == 1)
            bytes[0] = char(was[0] + bytes[0]);  // moved from what it was
        // The read has moved the position on, so it must be set back, or the bytes would land
        // after their field.
        QVERIFY(f.seek(offset));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    f.close();
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(dir.path(), QStringLiteral("multiple.db")));
    QVERIFY(scan.open(dir.path(), QStringLiteral("multiple.db")));
    scan.setIndexUse(false);
    for (PxTable *t : {&withIndex, &scan}) {
        QVERIFY2(t->setFilter(expression), qPrintable(t->lastError()));
        t->setFiltered(true);
    }
    const QList<Record> a = walk(withIndex);
    const QList<Record> b = walk(scan);
    QVERIFY2(a == b, qPrintable(describe(a, b)));
    // Two empty lists would agree too, and would not show that the rows are still found.
    QVERIFY(!a.isEmpty());
    QCOMPARE(withIndex.lastIndexUse(), PxTable::IndexUse::Built);
}

// A range that takes much of the table is read once into memory rather than from the
// index files at every filter.
void TestPxIndexUse::wideRangeGoesToMemory()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    QString error;
    QVERIFY2(makeIndexedTable(dir.path(), 9000, &error), qPrintable(error));
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(dir.path(), QStringLiteral("multiple.db")));
    QVERIFY(scan.open(dir.path(), QStringLiteral("multiple.db")));
    scan.setIndexUse(false);
    // FK>=2 takes about five sixths of the rows and ID>10 nearly all, while FK=3 takes about one
    // sixth. The same table object runs all three in this order, so the second case also shows
    // that a narrow filter is read from disk after a wide one on the same field went to memory.
    const QList<QPair<QString, PxTable::IndexUse>> cases = {{QStringLiteral("FK>=2"), PxTable::IndexUse::Built},
                                                            {QStringLiteral("FK=3"), PxTable::IndexUse::OnDisk},
                                                            {QStringLiteral("ID>10"), PxTable::IndexUse::Built}};
    for (const auto &c : cases) {
        for (PxTable *t : {&withIndex, &scan}) {
            QVERIFY(t->setFilter(c.first));
            t->setFiltered(true);
        }
        const QList<Record> a = walk(withIndex);
        const QList<Record> b = walk(scan);
        QVERIFY2(a == b, qPrintable(c.first + QLatin1String(": ") + describe(a, b)));
        QCOMPARE(withIndex.lastIndexUse(), c.second);
    }
}

void TestPxIndexUse::scatteredHitsInLargeBlocks_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("answer");
    // Resident 1 has a record in nearly every 32 KiB block: read from disk, its hits
    // would read the whole table; resident 3 has few, each read alone.
    QTest::newRow("hits in every block go to memory") << "BNR=1" << 5000 << int(PxTable::IndexUse::Built);
    QTest::newRow("a few scattered hits from disk") << "BNR=3" << 50 << int(PxTable::IndexUse::OnDisk);
    // The date is (i / 20) % 20 days after 1 January. Resident 3 has i = 1, 2001, 4001 and so on;
    // 2001 / 20 is 100, whose remainder is 0, so all 50 records fall on 1 January. This row
    // therefore finds all 50 and the next one none.
    QTest::newRow("a few, and a day") << "BNR=3 and DATUM='01.01.2024'" << 50 << int(PxTable::IndexUse::OnDisk);
    QTest::newRow("none that day") << "BNR=3 and DATUM='05.01.2024'" << 0 << int(PxTable::IndexUse::OnDisk);
}

void TestPxIndexUse::scatteredHitsInLargeBlocks()
{
    QFETCH(QString, expression);
    QFETCH(int, hits);
    QFETCH(int, answer);
    QTemporaryDir dir;
    QString error;
    FieldList fields;
    QVERIFY(parseFieldList(QStringLiteral("INTNR:+,BNR:I,DATUM:D,KUERZEL:A40,TEXT:A200"), &fields, &error));
    paradox::CreateOptions options;
    options.keyFields = 1;
    // Large blocks make the difference: at about 250 bytes a record some 130 fit in one, so
    // resident 1 comes up six or seven times in each block, resident 3 once in about fifteen
    // blocks.
    options.blockSizeKiB = 32;
    QVERIFY2(PxTable::create(dir.path(), QStringLiteral("WIDE.DB"), fields, options, &error), qPrintable(error));
    {
        PxTable t;
        QVERIFY(t.open(dir.path(), QStringLiteral("WIDE.DB")));
        QList<Record> batch;
        // Resident 1 every twentieth record (5,000 hits, fewer than a sixteenth of the
        // table, one in nearly every block), resident 3 every 2,000th, the rest resident 2.
        for (int i = 0; i < 100000; ++i)
            batch.append(Record{{}, i % 20 == 0 ? 1 : (i % 2000 == 1 ? 3 : 2), QDate(2024, 1, 1).addDays((i / 20) % 20),
                                QStringLiteral("PFL-%1").arg(i % 7), QString(150, QLatin1Char('x'))});
        QVERIFY(t.appendRecords(batch));
    }
    paradox::SecondaryIndexOptions idx;
    // Only BNR is indexed, so a DATUM in the filter has to be tested on the records that the index
    // names.
    idx.fields = {QStringLiteral("BNR")};
    QVERIFY2(PxFile::createIndex(QDir(dir.path()).filePath(QStringLiteral("WIDE.DB")), idx, nullptr, &error),
             qPrintable(error));
    PxTable withIndex;
    PxTable scan;
    QVERIFY(withIndex.open(dir.path(), QStringLiteral("WIDE.DB")));
    QVERIFY(scan.open(dir.path(), QStringLiteral("WIDE.DB")));
    scan.setIndexUse(false);
    for (PxTable *t : {&withIndex, &scan}) {
        QVERIFY(t->setFilter(expression));
        t->setFiltered(true);
    }
    const QList<Record> a = walk(withIndex);
    const QList<Record> b = walk(scan);
    QVERIFY2(a == b, qPrintable(describe(a, b)));
    QCOMPARE(a.size(), hits);
    QCOMPARE(int(withIndex.lastIndexUse()), answer);
    if (a.isEmpty())
        return;
    // A record changed by another writer after the view was read is read afresh.
    PxTable other;
    QVERIFY(other.open(dir.path(), QStringLiteral("WIDE.DB")));
    // Another table object changes the last hit. The new text touches neither BNR nor DATUM, so
    // the record stays in the view and keeps its place there.
    QVERIFY(other.locate(QStringLiteral("INTNR"), a.last().first()) && other.edit()
            && other.setValue(u"KUERZEL", QStringLiteral("neu")) && other.post());
    QVERIFY(withIndex.last());
    QCOMPARE(withIndex.value(u"KUERZEL").toString(), QStringLiteral("neu"));
}

// Records inserted between others by key: the chain runs back and forth through the
// file, and the index built in memory still gives the natural order.
void TestPxIndexUse::memoryIndexOverMovedRecords()
{
    QTemporaryDir dir;
    QString error;
    FieldList fields;
    QVERIFY(parseFieldList(QStringLiteral("NR:I,BNR:I,DATUM:D"), &fields, &error));
    paradox::CreateOptions options;
    options.keyFields = 1;
    QVERIFY2(PxTable::create(dir.path(), QStringLiteral("MOVED.DB"), fields, options, &error), qPrintable(error));
    PxTable t;
    QVERIFY(t.open(dir.path(), QStringLiteral("MOVED.DB")));
    QList<Record> batch;
    quint32 x = 7;
    QSet<int> used;
    while (batch.size() < 2500) {
        x = x * 1664525u + 1013904223u;
        const int nr = int((x >> 4) % 1000000);
        // NR is the key, so a number drawn twice must be left out. Skipping the rest of the loop
        // matters too: the list keeps its length, and with 250 records in it the check below would
        // send the same batch again.
        if (used.contains(nr))
            continue;
        used.insert(nr);
        batch.append(Record{nr, 1 + int((x >> 20) % 7), QDate(2024, 3, 1).addDays(int((x >> 24) % 30))});
        // Ten writes of 250 rather than one, so that later keys fall between records already in
        // the file. As 2500 is a multiple of 250, none are left over at the end.
        if (batch.size() % 250 == 0) {
            QVERIFY2(t.appendRecords(batch.mid(batch.size() - 250)), qPrintable(t.lastError()));
        }
    }
    PxTable scan;
    QVERIFY(scan.open(dir.path(), QStringLiteral("MOVED.DB")));
    scan.setIndexUse(false);
    for (const QString &expression : {QStringLiteral("BNR=3"), QStringLiteral("DATUM='05.03.2024' and BNR>4")}) {
        for (PxTable *p : {&t, &scan}) {
            QVERIFY(p->setFilter(expression));
            p->setFiltered(true);
        }
        const QList<Record> a = walk(t);
        const QList<Record> b = walk(scan);
        QVERIFY2(a == b, qPrintable(expression + QLatin1String(": ") + describe(a, b)));
        QVERIFY(!a.isEmpty());
        QVERIFY(t.lastIndexUse() == PxTable::IndexUse::Built || t.lastIndexUse() == PxTable::IndexUse::Current);
    }
}

// Two tables open on one file, both on the second record. The reader has already taken a value
// from the block when the writer changes it, so a cached block that isn't checked against the file
// would show the old text.
void TestPxIndexUse::cursorCacheSeesOtherWriters()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(makeTable(dir.path(), QStringLiteral("SEEN.DB"), 0, 50, &error), qPrintable(error));
    PxTable reader;
    PxTable writer;
    QVERIFY(reader.open(dir.path(), QStringLiteral("SEEN.DB")));
    QVERIFY(writer.open(dir.path(), QStringLiteral("SEEN.DB")));
    QVERIFY(reader.first());
    QVERIFY(reader.next());
    const Value kuerzel = reader.value(u"KUERZEL");
    QVERIFY(writer.first());
    QVERIFY(writer.next());
    QVERIFY(writer.edit());
    QVERIFY(writer.setValue(u"KUERZEL", QStringLiteral("neu")));
    QVERIFY(writer.post());
    // The same block, read again after the other writer's change.
    QVERIFY(reader.first());
    QVERIFY(reader.next());
    // Makes sure that the old text was a different one; sampleRows() gives PFL-0 to PFL-3.
    // Otherwise a stale value would pass as the new one.
    QVERIFY(kuerzel != Value(QStringLiteral("neu")));
    // Both ways of reading are checked, the single field and the whole record.
    QCOMPARE(reader.value(u"KUERZEL"), Value(QStringLiteral("neu")));
    QCOMPARE(reader.record().at(3), Value(QStringLiteral("neu")));
}

void TestPxIndexUse::lazyFieldsMatchWholeRecord()
{
    PxTable t;
    QVERIFY(t.open(m_dir.path(), QStringLiteral("KEYED.DB")));
    int rows = 0;
    for (bool more = t.first(); more; more = t.next(), ++rows) {
        // The single fields are read before record() is called for the same row, so that they have
        // to be decoded one by one and can't profit from a whole record already taken apart.
        Record fieldByField;
        // In an order no decoder would choose, memo included.
        for (int f : {4, 1, 6, 8, 0, 2, 3, 5, 7})
            fieldByField.append(t.value(f));
        const Record whole = t.record();
        // Must list the positions in the same order as the loop above; change both together.
        const Record reordered{whole.at(4), whole.at(1), whole.at(6), whole.at(8), whole.at(0),
                               whole.at(2), whole.at(3), whole.at(5), whole.at(7)};
        QCOMPARE(fieldByField, reordered);
    }
    // A walk that ended early would have compared too little without failing.
    QCOMPARE(rows, 3000);
}

void TestPxIndexUse::batchAppendIsAllOrNothing_data()
{
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<int>("badAt");     // -1: every record is sound
    QTest::newRow("plain, all sound") << 0 << -1;
    QTest::newRow("plain, last too long") << 0 << 499;
    QTest::newRow("keyed, middle too long") << 1 << 250;
    // With two key fields, record 300 repeats a key already in the table, so the failure is one of
    // keys and not of a value that doesn't fit.
    QTest::newRow("keyed, duplicate key") << 2 << 300;
}

void TestPxIndexUse::batchAppendIsAllOrNothing()
{
    QFETCH(int, keyFields);
    QFETCH(int, badAt);
    QTemporaryDir dir;
    QString error;
    // Keys of one field (NR) or two (NR, BNR), given by the batch.
    FieldList fields;
    QVERIFY(parseFieldList(QStringLiteral("NR:I,BNR:I,KUERZEL:A10"), &fields, &error));
    paradox::CreateOptions options;
    options.keyFields = keyFields;
    QVERIFY2(PxTable::create(dir.path(), QStringLiteral("B.DB"), fields, options, &error), qPrintable(error));
    PxTable t;
    QVERIFY(t.open(dir.path(), QStringLiteral("B.DB")));
    QList<Record> first;
    // The keys start at 1000 so that the batch, numbered 0 to 499, meets none of them by accident.
    // With i = 3 this gives the key (1003, 3), which the duplicate below repeats.
    for (int i = 0; i < 40; ++i)
        first.append(Record{1000 + i, i % 5, QStringLiteral("erst")});
    QVERIFY2(t.appendRecords(first), qPrintable(t.lastError()));
    // The whole file is kept as bytes, so that a failed batch can be shown to have left nothing
    // behind, in the header or in any block.
    const QByteArray before = [&] {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("B.DB")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QList<Record> batch;
    for (int i = 0; i < 500; ++i)
        batch.append(Record{i, i % 7, QStringLiteral("K%1").arg(i)});
    // KUERZEL holds ten characters and the text put there has 25. Either kind of bad record has
    // sound ones before it, and these must not stay in the table when the batch fails.
    if (badAt >= 0 && keyFields == 2)
        batch[badAt] = Record{1003, 3, QStringLiteral("doppelt")};
    else if (badAt >= 0)
        batch[badAt][2] = QStringLiteral("viel zu lang für das Feld");
    PxFile file;
    QVERIFY(file.open(QDir(dir.path()).filePath(QStringLiteral("B.DB")), true, {}, &error));
    const bool ok = file.insertMany(batch, &error);
    QCOMPARE(ok, badAt < 0);
    QCOMPARE(file.check(), QStringList());
    // The count is checked against the header read again under a shared lock, and not against what
    // the writing object still held from the attempt.
    QVERIFY(file.lockShared(&error));
    QVERIFY(file.refreshHeader(nullptr, &error));
    file.unlock();
    QCOMPARE(int(file.header().numRecords), badAt < 0 ? 540 : 40);
    if (badAt >= 0) {
        // The message counts records from 1, so a bad record at position 250 has to be reported as
        // 251.
        QVERIFY2(error.contains(QString::number(badAt + 1)), qPrintable(error));
        QFile f(QDir(dir.path()).filePath(QStringLiteral("B.DB")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    } else {
        // The batch went in through another file object, so this table must be told to look again
        // before its count can be 540, the 40 first records and the 500 new ones.
        QVERIFY(t.refresh());
        QCOMPARE(t.recordCount(), qsizetype(540));
        // Only a plain table keeps the order of appending. With a key, the records from 1000 on
        // would sort after the batch, and the last one would not be K499.
        if (keyFields == 0) {
            QVERIFY(t.last());
            QCOMPARE(t.value(u"KUERZEL"), Value(QStringLiteral("K499")));
        }
    }
}

QTEST_GUILESS_MAIN(TestPxIndexUse)
#include "tst_pxindexuse.moc"
