// The work copies the lists read: the station table with its companion files copied
// into the work folder, never half, never an old one taken for the current one, and a
// consistent table while another process appends to the live one.
#include "fixtures.h"
#include "scriptedprompter.h"
#include "workerprocess.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "printing/lists/listcontext.h"
#include "printing/lists/tablecopy.h"
#include "printing/lists/workcopy.h"
#include "shell/messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using namespace trovix::printlists;
using data::paradox::PxFile;
using namespace Qt::StringLiterals;

namespace {

// A client 1 with station 1 (and 2 for the catalogue), and a work folder.
struct Tree {
    // The session learns its program and work folders before initialise(), and client before
    // station. The folders of stations 1 and 2 exist by then; the work folder is only named here,
    // as making it is not this constructor's job.
    Tree() : messages(&prompter, {})
    {
        root = dir.path() + u"/tree/"_s;
        QDir().mkpath(station());
        QDir().mkpath(root + u"1/2"_s);
        session.setProgramFolder(root);
        session.setWorkFolder(work());
        session.initialise();
        session.setClient(u"1"_s);
        session.setStation(u"1"_s);
        context.session = &session;
        context.messages = &messages;
        // The context keeps addresses of members and this lambda captures the Tree itself, so a
        // Tree has to stay where it was built and outlive every use of its context.
        context.log = [this](const QString &line) { log << line; };
    }
    QString station() const { return root + u"1/1"_s; }
    QString work() const { return dir.path() + u"/TOUCHTMP"_s; }
    // Sorted by name, so an expected list has to be written in that order too. Hidden files are
    // listed so that a stray leftover shows up; folders are not, and a folder that does not exist
    // gives an empty list just like an empty one.
    QStringList files(const QString &folder) const
    {
        QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return out;
    }

    // The order of the members matters: the folder is declared first and so removed last, after
    // the session is gone, and the prompter has to exist before messages takes its address.
    QTemporaryDir dir;
    QString root;
    ScriptedPrompter prompter;
    shell::Messages messages;
    data::DatabaseSession session;
    ListContext context;
    QStringList log;
};

// Records of worker 0 with the sequence numbers from up to but not including to: rowsOf(100, 105)
// gives five, 100 to 104, tagged T2 to T6. The tags repeat after seven records, so an index on TAG
// has to cope with equal values. An empty note is stored as a null value, not as an empty text.
QList<data::Record> rowsOf(int from, int to)
{
    QList<data::Record> rows;
    for (int i = from; i < to; ++i)
        rows << data::Record{0, i, workerNote(0, i).isEmpty() ? data::Value() : data::Value(workerNote(0, i)),
                             u"T%1"_s.arg(i % 7)};
    return rows;
}

// The reason for a failure goes to the test output, since the caller's QVERIFY sees only false.
// TAG is the fourth field of these tables, which is why the tests look for index files ending in
// X04 and Y04.
bool addSecondaryIndex(const QString &table, const QString &field)
{
    data::paradox::SecondaryIndexOptions o;
    o.fields = {field};
    QString error;
    if (!PxFile::createIndex(table, o, nullptr, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Every record of a copy whole: its note is what its writer gave it, each writer's
// sequence numbers run from 0 without a gap, and the table passes its own check.
struct Soundness {
    // Stays false until the last check has passed, so each early return reports an unsound copy,
    // with the reason in why.
    bool sound = false;
    int records = 0;
    QString why;
};
// Goes from the coarse to the fine: the file opens, its structure passes check(), every note fits
// its record, and only then are the sequence numbers compared. The table needs the fields WORKER,
// SEQ and NOTE, as their positions are used without a further test.
Soundness checkCopy(const QString &path)
{
    Soundness s;
    PxFile f;
    QString error;
    if (!f.open(path, false, {}, &error)) {
        s.why = error;
        return s;
    }
    const QStringList faults = f.check();
    if (!faults.isEmpty()) {
        s.why = faults.join(u"; "_s);
        return s;
    }
    const data::FieldList fields = f.fieldDefs();
    const int wi = data::indexOfField(fields, u"WORKER"), si = data::indexOfField(fields, u"SEQ"),
              ni = data::indexOfField(fields, u"NOTE");
    // Sequence numbers are gathered per worker, because each writer counts from 0 on its own.
    QMap<int, QList<int>> seqs;
    bool whole = true;
    f.lockShared(&error);
    f.forEachRecord(
        [&](qint64, const uchar *r) {
            const data::Record rec = f.decodeRecord(r, &error);
            const int w = rec[wi].toInt(), q = rec[si].toInt();
            // The note can be worked out again from worker and number, so a record paired with the
            // wrong or a half-written memo is noticed without keeping a list of what was written.
            if (rec[ni].toString() != workerNote(w, q))
                whole = false;
            seqs[w] << q;
            ++s.records;
            return true;
        },
        &error);
    f.unlock();
    if (!whole || !error.isEmpty()) {
        s.why = u"a torn record "_s + error;
        return s;
    }
    // Once sorted, number i has to stand at position i. With 0, 1, 3 position 2 holds 3, a gap;
    // with 0, 1, 1, 2 it holds 1, a duplicate; both are reported as record 2. Records absent from
    // the end leave no gap, so the caller compares the count as well.
    for (auto it = seqs.begin(); it != seqs.end(); ++it) {
        QList<int> q = it.value();
        std::sort(q.begin(), q.end());
        for (int i = 0; i < q.size(); ++i) {
            if (q[i] != i) {
                s.why = u"worker %1: record %2 missing or twice"_s.arg(it.key()).arg(i);
                return s;
            }
        }
    }
    s.sound = true;
    return s;
}

} // namespace

// Each test builds its own Tree and so shares no files, session or messages with the others. Qt
// Test runs a function once for every row of the function with the same name and the ending _data.
class TstWorkCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesTheTableWithItsFiles_data();
    void copiesTheTableWithItsFiles();
    void namesInOtherLetters();
    void earlierCopyReplacedWhole();
    void missingTableLeavesNoCopy();
    void failedCopyIsToldAndLeavesNoCopy_data();
    void failedCopyIsToldAndLeavesNoCopy();
    void catalogueTablesComeFromTheCatalogueFolder();
    void consistentWhileAnotherProcessAppends();
};

// Each row adds one thing that brings more files: a memo field the MB, key fields the PX, a
// secondary index the X04 and Y04. The expected names stand in sorted order because they are
// compared with the sorted listing of the work folder.
void TstWorkCopy::copiesTheTableWithItsFiles_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("unkeyed, no memo") << u"WORKER:I,SEQ:I,NOTE:A20,TAG:A10"_s << 0 << false << QStringList{u"PD_TEST.DB"_s};
    QTest::newRow("unkeyed with memos") << u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s << 0 << false
                                        << QStringList{u"PD_TEST.DB"_s, u"PD_TEST.MB"_s};
    QTest::newRow("keyed with memos") << u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s << 2 << false
                                      << QStringList{u"PD_TEST.DB"_s, u"PD_TEST.MB"_s, u"PD_TEST.PX"_s};
    QTest::newRow("keyed with a secondary index")
        << u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s << 2 << true
        << QStringList{u"PD_TEST.DB"_s, u"PD_TEST.MB"_s, u"PD_TEST.PX"_s, u"PD_TEST.X04"_s, u"PD_TEST.Y04"_s};
}

void TstWorkCopy::copiesTheTableWithItsFiles()
{
    QFETCH(QString, fields);
    QFETCH(int, keyFields);
    QFETCH(bool, secondary);
    QFETCH(QStringList, expected);
    Tree tree;
    QList<data::Record> rows = rowsOf(0, 40);
    // Without a memo field the note has to fit into the twenty characters of A20, so it is
    // replaced by a short text such as "kurz 39".
    if (!fields.contains(u"M20"_s)) {
        for (data::Record &r : rows)
            r[2] = u"kurz %1"_s.arg(r[1].toInt());
    }
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, fields, rows, keyFields));
    if (secondary)
        QVERIFY(addSecondaryIndex(tree.station() + u"/PD_TEST.DB"_s, u"TAG"_s));
    // A file of another table that only begins with the same name stays behind.
    QVERIFY(writeBytes(tree.station() + u"/PD_TEST2.DB"_s, "x"));

    const WorkCopy copy = consolidate(tree.context, u"PD_TEST.DB"_s);
    QVERIFY(copy.made);
    QCOMPARE(copy.path, tree.work() + u"/PD_TEST.DB"_s);
    // The whole listing is compared, so a file too many fails just like one too few.
    QCOMPARE(tree.files(tree.work()), expected);
    // The copy has to match byte for byte; a table rebuilt with the same records would not be
    // enough. The live files must therefore be unchanged by the copying as far as the comparison
    // can tell.
    for (const QString &file : expected)
        QCOMPARE(readBytes(tree.work() + u'/' + file), readBytes(tree.station() + u'/' + file));
    QCOMPARE(readAll(tree.work(), u"PD_TEST.DB"_s), readAll(tree.station(), u"PD_TEST.DB"_s));
    QVERIFY(tree.prompter.texts().isEmpty());
}

// The table is stored in small letters, its memo file in a third spelling, and it is asked for in
// capitals. The companions have to be found regardless of case, and the copies are named after the
// request, not after the files on disk.
void TstWorkCopy::namesInOtherLetters()
{
    Tree tree;
    QVERIFY(makeTable(tree.station(), u"pd_arztver.db"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(0, 12), 2));
    QVERIFY(QFile::rename(tree.station() + u"/pd_arztver.MB"_s, tree.station() + u"/Pd_ArztVer.mb"_s));
    const WorkCopy copy = consolidate(tree.context, u"PD_ARZTVER.DB"_s);
    QVERIFY(copy.made);
    QCOMPARE(tree.files(tree.work()), (QStringList{u"PD_ARZTVER.DB"_s, u"PD_ARZTVER.MB"_s, u"PD_ARZTVER.PX"_s}));
    QCOMPARE(readAll(tree.work(), u"PD_ARZTVER.DB"_s), readAll(tree.station(), u"pd_arztver.db"_s));
}

// A secondary index of an earlier copy would describe other records: it goes with it.
void TstWorkCopy::earlierCopyReplacedWhole()
{
    Tree tree;
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(0, 30), 2));
    QVERIFY(addSecondaryIndex(tree.station() + u"/PD_TEST.DB"_s, u"TAG"_s));
    QVERIFY(consolidate(tree.context, u"PD_TEST.DB"_s).made);
    // Makes sure that the first copy really had an index; otherwise its absence further down would
    // prove nothing.
    QVERIFY(tree.files(tree.work()).contains(u"PD_TEST.X04"_s));

    // The whole station folder goes, so the new table has no index files and any found later in
    // the work folder could only come from the earlier copy.
    QVERIFY(QDir(tree.station()).removeRecursively());
    QDir().mkpath(tree.station());
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(100, 105), 2));
    QVERIFY(consolidate(tree.context, u"PD_TEST.DB"_s).made);
    QCOMPARE(tree.files(tree.work()), (QStringList{u"PD_TEST.DB"_s, u"PD_TEST.MB"_s, u"PD_TEST.PX"_s}));
    QCOMPARE(readAll(tree.work(), u"PD_TEST.DB"_s).size(), 5);
    // Nothing of the staging is left in the work folder.
    QCOMPARE(QDir(tree.work()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// A table that does not exist is no error: the earlier copy is removed, made is false and nobody
// is told. The path is still filled in. A table that exists but cannot be copied is announced
// instead, as failedCopyIsToldAndLeavesNoCopy checks.
void TstWorkCopy::missingTableLeavesNoCopy()
{
    Tree tree;
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(0, 3), 2));
    QVERIFY(consolidate(tree.context, u"PD_TEST.DB"_s).made);
    for (const QString &file : tree.files(tree.station()))
        QVERIFY(QFile::remove(tree.station() + u'/' + file));
    const WorkCopy copy = consolidate(tree.context, u"PD_TEST.DB"_s);
    QVERIFY(!copy.made);
    QCOMPARE(copy.path, tree.work() + u"/PD_TEST.DB"_s);
    QCOMPARE(tree.files(tree.work()), QStringList());
    QCOMPARE(tree.prompter.texts(), QStringList());
}

void TstWorkCopy::failedCopyIsToldAndLeavesNoCopy_data()
{
    // The text picks the branch in the test. "short chain" has none of its own and falls into the
    // last else, so a new fault needs a branch before that.
    QTest::addColumn<QString>("fault");
    QTest::newRow("damaged table") << u"damaged"_s;
    QTest::newRow("work folder cannot be made") << u"no work folder"_s;
    QTest::newRow("interrupted write not undone") << u"journal"_s;
    QTest::newRow("records missing from the block chain") << u"short chain"_s;
}

void TstWorkCopy::failedCopyIsToldAndLeavesNoCopy()
{
    QFETCH(QString, fault);
    Tree tree;
    const QString table = tree.station() + u"/PD_TEST.DB"_s;
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(0, 20), 2));
    // A good copy is made first, so that there is an old one that could wrongly survive the
    // failure.
    QVERIFY(consolidate(tree.context, u"PD_TEST.DB"_s).made);
    if (fault == u"damaged"_s) {
        QVERIFY(writeBytes(table, QByteArray(3000, '\x7f')));
    } else if (fault == u"no work folder"_s) {
        QVERIFY(QDir(tree.work()).removeRecursively());
        // A plain file stands where the parent folder would have to be, so the work folder cannot
        // be created below it.
        QVERIFY(writeBytes(tree.dir.path() + u"/plain-file"_s, "x"));
        tree.session.setWorkFolder(tree.dir.path() + u"/plain-file/TOUCHTMP"_s);
    } else if (fault == u"journal"_s) {
        // A journal that nobody can take away (it is a folder) stands for the journal
        // of a write that this terminal may not undo.
        QVERIFY(QDir().mkpath(table + u".TRJ"_s));
    } else {
        // The header counts five records more than the blocks hold.
        QByteArray bytes = readBytes(table);
        // The count is read and written low byte first. For the 20 records here, 25 is written:
        // byte 6 becomes 0x19 and byte 7 stays 0.
        const quint32 count = quint32(uchar(bytes[6])) | quint32(uchar(bytes[7])) << 8;
        bytes[6] = char((count + 5) & 0xFF);
        bytes[7] = char((count + 5) >> 8);
        QVERIFY(writeBytes(table, bytes));
    }
    const WorkCopy copy = consolidate(tree.context, u"PD_TEST.DB"_s);
    QVERIFY(!copy.made);
    QCOMPARE(tree.prompter.texts(), QStringList{consolidationFailedText()});
    QCOMPARE(tree.prompter.shown.first().kind, shell::MessageKind::Error);
    QCOMPARE(tree.prompter.shown.first().closeMs, 5000);
    // The log and the prompter have been collecting since the first, successful copy, so exactly
    // one entry in each also shows that success is silent. The message text takes no table name,
    // so the log line has to carry it.
    QCOMPARE(tree.log.size(), 1);
    QVERIFY(tree.log.first().contains(u"PD_TEST.DB"_s));
    // The earlier copy is not taken for the current table.
    QVERIFY(!QFileInfo::exists(tree.work() + u"/PD_TEST.DB"_s));
}

void TstWorkCopy::catalogueTablesComeFromTheCatalogueFolder()
{
    // Both tables lie in both folders, and the note tells which one was copied. The catalogue
    // table has to come from station 2, even when asked for in other letters; PD_Berichte has to
    // come from the station itself, and "falsch" would turn up if everything were taken from the
    // catalogue folder.
    Tree tree;
    QVERIFY(tree.session.setCatalogueStation(u"2"_s));
    QVERIFY(makeTable(tree.root + u"1/2"_s, u"PD_LEISTKATALOG.DB"_s, u"WORKER:I,SEQ:I,NOTE:A20,TAG:A10"_s, {{2, 1, u"Katalog"_s, u"a"_s}}));
    QVERIFY(makeTable(tree.station(), u"PD_LEISTKATALOG.DB"_s, u"WORKER:I,SEQ:I,NOTE:A20,TAG:A10"_s, {{1, 1, u"Station"_s, u"a"_s}}));
    QVERIFY(makeTable(tree.root + u"1/2"_s, u"PD_Berichte.DB"_s, u"WORKER:I,SEQ:I,NOTE:A20,TAG:A10"_s, {{2, 1, u"falsch"_s, u"a"_s}}));
    QVERIFY(makeTable(tree.station(), u"PD_Berichte.DB"_s, u"WORKER:I,SEQ:I,NOTE:A20,TAG:A10"_s, {{1, 1, u"Station"_s, u"a"_s}}));
    QVERIFY(consolidate(tree.context, u"pd_LeistKatalog.db"_s).made);
    QCOMPARE(readAll(tree.work(), u"pd_LeistKatalog.db"_s).value(0).value(2).toString(), u"Katalog"_s);
    QVERIFY(consolidate(tree.context, u"PD_Berichte.DB"_s).made);
    QCOMPARE(readAll(tree.work(), u"PD_Berichte.DB"_s).value(0).value(2).toString(), u"Station"_s);
}

// Copies taken again and again while a second process appends records with memos to
// the live table: every copy is a sound table whose records are all whole, none from
// an append that was only half made, and it holds no fewer records than the table had
// before and no more than it had after.
void TstWorkCopy::consistentWhileAnotherProcessAppends()
{
    Tree tree;
    const QString table = tree.station() + u"/PD_TEST.DB"_s;
    constexpr int kBefore = 50;
    constexpr int kAppends = 2500;
    QVERIFY(makeTable(tree.station(), u"PD_TEST.DB"_s, u"WORKER:I,SEQ:I,NOTE:M20,TAG:A10"_s, rowsOf(0, kBefore), 2));
    QVERIFY(addSecondaryIndex(table, u"TAG"_s));
    // Declared after the tree, so the process object is destroyed before the temporary folder is
    // removed. Waiting for "started" keeps the copying from running ahead of the worker.
    WorkerProcess worker(QStringLiteral(PXWORKER), {u"append"_s, table, u"1"_s, QString::number(kAppends)});
    QVERIFY(!worker.waitFor({u"started"_s}).isEmpty());
    QList<int> counts;
    int between = 0;
    // Until a copy holds every append (the worker has finished), or far longer than
    // the appends take.
    while (counts.isEmpty() || counts.last() < kBefore + kAppends) {
        QVERIFY2(counts.size() < 5000, "the appends did not finish");
        const WorkCopy copy = consolidate(tree.context, u"PD_TEST.DB"_s);
        QVERIFY2(copy.made, qPrintable(tree.log.join(u'\n')));
        const Soundness s = checkCopy(copy.path);
        QVERIFY2(s.sound, qPrintable(s.why));
        QVERIFY2(s.records >= kBefore && s.records <= kBefore + kAppends, qPrintable(QString::number(s.records)));
        // Records are only added, so a later copy with fewer than the one before would be an old
        // state taken for the current one.
        if (!counts.isEmpty())
            QVERIFY(s.records >= counts.last());
        counts << s.records;
        if (s.records > kBefore && s.records < kBefore + kAppends)
            ++between;
    }
    worker.finish();
    qInfo("%d copies, %d of them taken in the middle of the appends", int(counts.size()), between);
    // If the appends all fell before or after the copies, the checks above would pass without
    // having tested anything; at least two copies have to show a count strictly between 50 and
    // 2550.
    QVERIFY2(between >= 2, "the copies did not overlap the appends");
    QVERIFY(tree.prompter.texts().isEmpty());
}

// Runs with a core application only, so no test here may need a window. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstWorkCopy)
#include "tst_workcopy.moc"
