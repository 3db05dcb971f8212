// Making secondary indexes: the files come out as Borland's tools write them (compared
// byte by byte with their samples, but for the bytes that hold the writer's memory
// addresses, clock and history), every later write keeps them, the check accepts them,
// filters use them, and a making that is refused or cut short leaves nothing a writer
// would trust.
#include "fixtures.h"
#include "indexreading.h"

#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;
using namespace indexreading;

namespace {

// The ranges of a header that a Borland tool fills from its memory, its clock or the
// file's history rather than from the table: [from, to) pairs.
struct Ranges {
    // Each pair is half-open, so {0x12, 0x14} takes in 0x12 and 0x13 but not 0x14. The pairs need
    // no order and may overlap, since a byte counts as free as soon as one pair holds it.
    QList<QPair<int, int>> r;
    bool covers(int at) const
    {
        return std::any_of(r.begin(), r.end(), [at](const QPair<int, int> &p) { return at >= p.first && at < p.second; });
    }
};

// .X header: 0x12 a counter of the file's past writes; 0x16..0x1D and 0x30..0x37
// addresses of the tool's memory; 0x2D the index's own change count and 0x2E the
// table's second one, both counted over the file's history; 0x49 a counter whose
// meaning is not known (it follows neither the records nor the table); 0x60 the
// clock; after the field types, one address per field and the file name the tool
// worked under (often its restructure file, "resttemp").
Ranges freeXBytes(const QByteArray &x)
{
    // The number of fields decides where the tail of the header lies, so the last range has to be
    // worked out per file. With n = 2 and the short name, ptrs is 0x78 + 4 = 124 and the range is
    // 4 + 8 + 79 = 91 bytes long, [124, 215).
    const int n = indexreading::u16(x, 0x21);
    // The byte at 0x39 chooses between the long and the short room for the file name. The cast
    // matters where char is signed: a byte of 0x80 or more would otherwise compare as a negative
    // number and pick 79.
    const int nameLength = uchar(x[0x39]) >= 12 ? 261 : 79;
    const int ptrs = 0x78 + 2 * n;
    return {{{0x12, 0x14}, {0x16, 0x1E}, {0x2D, 0x2F}, {0x30, 0x38}, {0x49, 0x4D}, {0x60, 0x64},
             {ptrs, ptrs + 4 + 4 * n + nameLength}}};
}

// .Y header: as the .X, and 0x2C the .X's change count.
Ranges freeYBytes(const QByteArray &y)
{
    const int n = indexreading::u16(y, 0x21);
    const int nameLength = uchar(y[0x39]) >= 12 ? 261 : 79;
    // The tail begins at 0x58 here, not 0x78, and holds one 4-byte address before the name however
    // many fields there are. With n = 2 and the short name the range is [92, 175). The bytes 0x16
    // to 0x1D and 0x2D to 0x2E, free in the .X, are not in this list and so must equal the
    // sample's.
    const int ptr = 0x58 + 2 * n;
    return {{{0x12, 0x14}, {0x2C, 0x2D}, {0x30, 0x38}, {0x49, 0x4D}, {ptr, ptr + 4 + nameLength}}};
}

// Where `ours` differs from `theirs` outside `free`, as "offset: theirs/ours" lines.
QStringList differences(const QByteArray &theirs, const QByteArray &ours, const Ranges &free)
{
    // An empty list means the files agree. A difference in size is reported as a line of its own
    // and is not excused by any range.
    QStringList out;
    if (theirs.size() != ours.size())
        out << QStringLiteral("size %1/%2").arg(theirs.size()).arg(ours.size());
    // Only the length both files share is compared byte by byte, so the loop does not read past
    // the end of the shorter one.
    const int n = int(std::min(theirs.size(), ours.size()));
    // The loop stops once twelve lines are gathered, the size line included, which keeps the
    // failure message readable when two files differ throughout. A line reads like "0x0049:
    // 03/05", the sample's byte first.
    for (int i = 0; i < n && out.size() < 12; ++i)
        if (theirs[i] != ours[i] && !free.covers(i))
            out << QStringLiteral("0x%1: %2/%3")
                       .arg(i, 4, 16, QLatin1Char('0'))
                       .arg(uchar(theirs[i]), 2, 16, QLatin1Char('0'))
                       .arg(uchar(ours[i]), 2, 16, QLatin1Char('0'));
    return out;
}

// A sample copied without its secondary indexes (and validity file).
QString copyBare(const QString &sample, const QString &folder)
{
    // The copy has to lose its indexes because createIndex refuses a field that is indexed
    // already. The samples' own .X and .Y stay in the fixture folder, where matchesBorland reads
    // them for the comparison.
    const QString path = copyWithoutValidity(sample, folder);
    const QString base = QFileInfo(path).completeBaseName();
    for (const QString &kind : {QStringLiteral("X"), QStringLiteral("Y")})
        for (const QString &f : indexFiles(folder, base, kind))
            QFile::remove(QDir(folder).filePath(f));
    return path;
}

// Returns what createIndex returns, with the reason for a refusal in `error`. An empty `name` asks
// for an unnamed index; `made`, when given, receives the path of the .X file. The descending
// option keeps its default, so a test that needs it fills the options itself.
bool makeIndex(const QString &path, const QStringList &fields, const QString &name, QString *error,
               bool caseInsensitive = false, QString *made = nullptr)
{
    SecondaryIndexOptions o;
    o.fields = fields;
    o.name = name;
    o.caseInsensitive = caseInsensitive;
    return PxFile::createIndex(path, o, made, error);
}

// A service table of `rows` records: key INTNR, resident BNR (1..20), a day of
// January 2024, a text that differs in case only between some records.
QList<Record> serviceRows(int rows, int firstKey = 1)
{
    // The values depend on the key alone, so two calls with the same arguments give equal rows,
    // and calls whose key ranges do not overlap can be added to one table. Key 1 gives BNR 8 and
    // 14 January; 13 and 31 share no factor, so 31 keys in a row meet each day of the month once.
    QList<Record> out;
    for (int i = 0; i < rows; ++i) {
        const int k = firstKey + i;
        // Keys 6 and 13 both leave 6 when divided by 7, but only 6 is a multiple of 3: they get
        // "Pflege 6" and "pflege 6", equal only for an index without regard to case.
        const QString text = (k % 3 == 0 ? QStringLiteral("Pflege %1") : QStringLiteral("pflege %1")).arg(k % 7);
        out.append(Record{k, 1 + (k * 7) % 20, QDate(2024, 1, 1 + (k * 13) % 31), text});
    }
    return out;
}

// The order of the fields is the order of the values in serviceRows, and keptByWrites addresses
// them by position: 0 is the key INTNR, 1 BNR, 2 DATUM, 3 TXT.
const char kServiceFields[] = "INTNR:I,BNR:I,DATUM:D,TXT:A20";

} // namespace

// Only matchesBorland compares with the samples; the other tests build their tables from generated
// rows in a temporary folder of their own. The last test also runs the table tool as a separate
// process, because a making can be killed there without ending the test program.
class TestPxIndexCreate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesBorland_data();
    void matchesBorland();
    void keptByWrites_data();
    void keptByWrites();
    void servesFilters();
    void refusals_data();
    void refusals();
    void refusedWhileOpenElsewhere();
    void cutShortLeavesNothingTrusted_data();
    void cutShortLeavesNothingTrusted();
    void killedMakingLeavesNothingTrusted();
};

void TestPxIndexCreate::matchesBorland_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("xFile");
    QTest::addColumn<QString>("yFile");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseInsensitive");
    // The extension is part of what is tested. An unnamed index on one field carries a number that
    // goes with the field (in C.DB, A gives X02 and B gives X03), while the named ones below are
    // XG0 and YG0.
    QTest::newRow("one field, 20 records") << "db/CUSTOMER.DB" << "CUSTOMER.X06" << "CUSTOMER.Y06"
                                           << QStringList{"City"} << QString() << false;
    QTest::newRow("one field, version 5") << "joins/C.DB" << "C.X02" << "C.Y02" << QStringList{"A"} << QString() << false;
    QTest::newRow("another field") << "joins/C.DB" << "C.X03" << "C.Y03" << QStringList{"B"} << QString() << false;
    QTest::newRow("empty table") << "joins/fk1.db" << "fk1.x02" << "fk1.y02" << QStringList{"FK"} << QString()
                                 << false;
    QTest::newRow("fourth field") << "joins/multiple.db" << "multiple.X04" << "multiple.Y04" << QStringList{"FK2"}
                                  << QString() << false;
    QTest::newRow("named, two fields") << "joins/fk4.db" << "fk4.XG0" << "fk4.YG0" << QStringList{"FK1", "FK"}
                                       << "reference" << false;
    QTest::newRow("named, case-insensitive, 370 records, 16 KiB blocks")
        << "db/AREACODES.DB" << "AREACODES.XG0" << "AREACODES.YG0" << QStringList{"State"} << "ste" << true;
}

// Makes the index anew in a stripped copy of the sample table and holds both files against the
// sample's pair. The name, the bytes outside the free ranges and the engine's own check must all
// agree.
void TestPxIndexCreate::matchesBorland()
{
    QFETCH(QString, sample);
    QFETCH(QString, xFile);
    QFETCH(QString, yFile);
    QFETCH(QStringList, fields);
    QFETCH(QString, name);
    QFETCH(bool, caseInsensitive);
    QTemporaryDir dir;
    const QString path = copyBare(sample, dir.path());
    QString error, made;
    QVERIFY2(makeIndex(path, fields, name, &error, caseInsensitive, &made), qPrintable(error));
    // The samples spell their names in mixed case (fk1.x02, CUSTOMER.X06), so only the letters are
    // compared, not their case.
    QCOMPARE(QFileInfo(made).fileName().toUpper(), xFile.toUpper());
    const QString folder = QFileInfo(fixturePath(sample)).path();
    const QByteArray theirX = readBytes(QDir(folder).filePath(xFile));
    const QByteArray theirY = readBytes(QDir(folder).filePath(yFile));
    const QByteArray ourX = readBytes(made);
    const QByteArray ourY = readBytes(PxFile::findFile(dir.path(), yFile));
    // Must come before the ranges are worked out: they are read from the header bytes of the
    // sample, which an empty array does not have. Two empty arrays would also show no differences.
    QVERIFY(!theirX.isEmpty() && !theirY.isEmpty() && !ourX.isEmpty() && !ourY.isEmpty());
    // The ranges come from the sample's header. The field count at 0x21 and the byte at 0x39 that
    // shape them are not free themselves, so a file of ours that disagrees on either is still
    // reported.
    const QStringList dx = differences(theirX, ourX, freeXBytes(theirX));
    QVERIFY2(dx.isEmpty(), qPrintable(QStringLiteral(".X differs at ") + dx.join(QStringLiteral(", "))));
    const QStringList dy = differences(theirY, ourY, freeYBytes(theirY));
    QVERIFY2(dy.isEmpty(), qPrintable(QStringLiteral(".Y differs at ") + dy.join(QStringLiteral(", "))));
    PxFile f;
    QVERIFY2(f.open(path, false, {}, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
}

// Each of these indexes holds many equal values: 400 records share 20 values of BNR and 31 of
// DATUM. Entries with the same value are therefore the ordinary case for the writes that follow,
// not an exception.
void TestPxIndexCreate::keptByWrites_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::newRow("one field") << QStringList{"BNR"} << QString() << false;
    QTest::newRow("named, one date field") << QStringList{"DATUM"} << "IDXDatum" << false;
    QTest::newRow("named, date and resident") << QStringList{"DATUM", "BNR"} << "DatBnr" << false;
    QTest::newRow("named, text without regard to case") << QStringList{"TXT"} << "Text" << true;
}

// Inserts, edits and deletes go through one PxFile that stays open, and after each group the
// indexes are verified against the table as it then stands. A fault is thus tied to the kind of
// write that caused it.
void TestPxIndexCreate::keptByWrites()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, name);
    QFETCH(bool, caseInsensitive);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_PFLNachweis.DB"), QString::fromLatin1(kServiceFields),
                      serviceRows(400), 1));
    const QString path = PxFile::findFile(dir.path(), QStringLiteral("PD_PFLNachweis.DB"));
    QString error;
    QVERIFY2(makeIndex(path, fields, name, &error, caseInsensitive), qPrintable(error));
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
    verifyAllIndexes(dir.path(), f);
    // Inserts between the others and at the end, one by one and as a batch.
    for (const Record &r : serviceRows(30, 1000))
        QVERIFY2(f.insert(r, nullptr, &error), qPrintable(error));
    // The new keys, 1000 to 1029 and 2000 to 2299, lie above the 400 already there, but their BNR,
    // DATUM and TXT values repeat those of older records, so the index has to take them in among
    // its existing entries.
    QVERIFY2(f.insertMany(serviceRows(300, 2000), &error), qPrintable(error));
    verifyAllIndexes(dir.path(), f);
    QCOMPARE(f.check(), QStringList());
    // Edits of the indexed fields and of the key.
    QList<Placed> placed = placedRecords(f);
    for (int i = 0; i < 40; ++i) {
        // The step of 37 spreads the edits over the table. With 730 records, which share no factor
        // with 37, the 40 rounds pick 40 different positions.
        const Placed &p = placed[(i * 37) % placed.size()];
        // A copy is changed because update is given both the old and the new values; p.values must
        // stay as they were read.
        Record after = p.values;
        after[1] = 1 + (i * 11) % 20;
        // February does not occur in serviceRows, so the date moves to a value new to the index,
        // and 1 + i % 28 stays within 1 to 28, valid in any year.
        after[2] = QDate(2024, 2, 1 + i % 28);
        after[3] = QStringLiteral("PFLEGE %1").arg(i % 5);
        // Every fourth edit changes the key too, ten in all, from 5000 to 5036. These lie above
        // the highest key inserted, 2299, and differ from each other, so no edit runs into a
        // duplicate key.
        if (i % 4 == 0)
            after[0] = 5000 + i;
        QVERIFY2(f.update(p.handle, p.values, after, nullptr, &error), qPrintable(error));
        // Handles are read again after each update, since a changed key can give a record another
        // place. This also replaces the list `p` refers to, so `p` must not be used past this
        // line.
        placed = placedRecords(f);
    }
    verifyAllIndexes(dir.path(), f);
    QCOMPARE(f.check(), QStringList());
    // Deletes.
    for (int i = 0; i < 60; ++i) {
        // Read anew for every delete: the list has to shrink with the table, or the position
        // computed below could name a record that is gone.
        placed = placedRecords(f);
        const Placed &p = placed[(i * 53) % placed.size()];
        QVERIFY2(f.remove(p.handle, p.values, &error), qPrintable(error));
    }
    verifyAllIndexes(dir.path(), f);
    QCOMPARE(f.check(), QStringList());
    // The edits leave the count alone, so 670 records must remain.
    QCOMPARE(int(f.header().numRecords), 400 + 30 + 300 - 60);
}

// Each filter is answered twice, by a table free to use the index and by one told not to. The
// second is the reference, so no expected records need to be written down here.
void TestPxIndexCreate::servesFilters()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("PD_PFLNachweis.DB"), QString::fromLatin1(kServiceFields),
                      serviceRows(3000), 1));
    const QString path = PxFile::findFile(dir.path(), QStringLiteral("PD_PFLNachweis.DB"));
    QString error;
    QVERIFY2(makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error), qPrintable(error));
    // Each of the three matches generated rows. Key 32, for instance, has BNR 1 + 224 % 20 = 5 and
    // day 1 + 416 % 31 = 14, which satisfies the second filter; the third covers the 20th to the
    // 22nd.
    const QStringList filters{QStringLiteral("DATUM='14.01.2024'"), QStringLiteral("BNR=5 and DATUM='14.01.2024'"),
                              QStringLiteral("DATUM>='20.01.2024' and DATUM<'23.01.2024'")};
    // Round 0 asks the index as it was made, round 1 asks it after the 100 records appended at the
    // end of round 0. The tables are opened anew for each filter and are closed again before the
    // append.
    for (int round = 0; round < 2; ++round) {
        for (const QString &expr : filters) {
            PxTable withIndex, scan;
            QVERIFY(withIndex.open(dir.path(), QStringLiteral("PD_PFLNachweis.DB")));
            QVERIFY(scan.open(dir.path(), QStringLiteral("PD_PFLNachweis.DB")));
            scan.setIndexUse(false);
            for (PxTable *t : {&withIndex, &scan}) {
                QVERIFY(t->setFilter(expr));
                t->setFiltered(true);
            }
            const QList<Record> a = walk(withIndex), b = walk(scan);
            // Two empty results would compare equal and prove nothing, so the reference must have
            // found something.
            QVERIFY2(!b.isEmpty(), qPrintable(expr));
            // Comparing the lists compares the order too: the index may not hand the records out
            // in another sequence than the scan.
            QVERIFY2(a == b, qPrintable(expr));
            // Without this, a table that quietly fell back to scanning would pass the comparison
            // above.
            QVERIFY2(withIndex.lastIndexUse() == PxTable::IndexUse::OnDisk, qPrintable(expr));
        }
        // After appends the index still answers, and with the new records.
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QVERIFY2(f.insertMany(serviceRows(100, 10000 + 1000 * round), &error), qPrintable(error));
    }
    // A filter the index does not lead with is answered another way.
    PxTable t;
    QVERIFY(t.open(dir.path(), QStringLiteral("PD_PFLNachweis.DB")));
    QVERIFY(t.setFilter(QStringLiteral("BNR=5")));
    t.setFiltered(true);
    walk(t);
    QVERIFY(t.lastIndexUse() != PxTable::IndexUse::OnDisk);
}

// `message` is a fragment that must occur in the error text, so each row pins down which check
// refused and not merely that one did.
void TestPxIndexCreate::refusals_data()
{
    QTest::addColumn<QString>("tableFields");
    QTest::addColumn<int>("keyFields");
    QTest::addColumn<QStringList>("first");   // an index made first; empty: none
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("message");
    const QString service = QString::fromLatin1(kServiceFields);
    const QStringList none;
    QTest::newRow("unknown field") << service << 1 << none << QString() << QStringList{"ZEIT"} << QString() << false
                                   << "has no field \"ZEIT\"";
    QTest::newRow("key field") << service << 1 << none << QString() << QStringList{"INTNR"} << QString() << false
                               << "is a key field";
    QTest::newRow("blob field") << "INTNR:I,NOTIZ:M20" << 1 << none << QString() << QStringList{"NOTIZ"} << QString()
                                << false << "blob field";
    QTest::newRow("two fields without a name") << service << 1 << none << QString() << QStringList{"BNR", "DATUM"}
                                               << QString() << false << "needs a name";
    // The two spellings differ in case only: field names are matched without regard to it, so this
    // is one field given twice.
    QTest::newRow("field twice") << service << 1 << none << QString() << QStringList{"BNR", "bnr"} << "B" << false
                                 << "named twice";
    // Asking for a descending index passes none of the other checks by.
    QTest::newRow("descending, table without a key") << service << 0 << none << QString() << QStringList{"DATUM"}
                                                     << "D" << true << "has no key";
    QTest::newRow("descending, blob field") << "INTNR:I,NOTIZ:M20" << 1 << none << QString() << QStringList{"NOTIZ"}
                                            << "N" << true << "blob field";
    QTest::newRow("descending, name taken by an ascending one")
        << service << 1 << QStringList{"DATUM"} << "Datum_Down" << QStringList{"DATUM"} << "datum_down" << true
        << "has an index named \"datum_down\" already";
    QTest::newRow("descending, field indexed already without a name")
        << service << 1 << QStringList{"BNR"} << QString() << QStringList{"BNR"} << QString() << true
        << "has an index already";
    QTest::newRow("table without a key") << service << 0 << none << QString() << QStringList{"DATUM"} << "D"
                                         << false << "has no key";
    QTest::newRow("name with a control character") << service << 1 << none << QString() << QStringList{"DATUM"}
                                                   << "IDX\tDatum" << false << "printable";
    QTest::newRow("field indexed already") << service << 1 << QStringList{"BNR"} << QString() << QStringList{"BNR"}
                                           << QString() << false << "has an index already";
    QTest::newRow("name taken already") << service << 1 << QStringList{"DATUM"} << "IDXDatum"
                                        << QStringList{"BNR"} << "idxdatum" << false
                                        << "has an index named \"idxdatum\" already";
}

// A refusal has to leave the folder as it was. The files are recorded after the first index, where
// a row asks for one, so that index must survive unchanged as well.
void TestPxIndexCreate::refusals()
{
    QFETCH(QString, tableFields);
    QFETCH(int, keyFields);
    QFETCH(QStringList, first);
    QFETCH(QString, firstName);
    QFETCH(QStringList, fields);
    QFETCH(QString, name);
    QFETCH(bool, descending);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QList<Record> rows;
    // The generated rows have four values and fit only the service fields; the table with the blob
    // field stays empty, which is enough for a refusal that depends on the field's type.
    if (tableFields == QString::fromLatin1(kServiceFields))
        rows = serviceRows(50);
    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), tableFields, rows, keyFields));
    const QString path = PxFile::findFile(dir.path(), QStringLiteral("T.DB"));
    QString error;
    if (!first.isEmpty())
        QVERIFY2(makeIndex(path, first, firstName, &error), qPrintable(error));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    SecondaryIndexOptions o;
    o.fields = fields;
    o.name = name;
    o.descending = descending;
    QVERIFY(!PxFile::createIndex(path, o, nullptr, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
}

// An open table blocks the making even when it was opened by the same process, and a read-only
// PxFile is enough. The inner blocks matter: each closes its table at the brace, and the making at
// the end succeeds only because none is left open.
void TestPxIndexCreate::refusedWhileOpenElsewhere()
{
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QStringLiteral("T.DB"), QString::fromLatin1(kServiceFields), serviceRows(50), 1));
    const QString path = PxFile::findFile(dir.path(), QStringLiteral("T.DB"));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    QString error;
    {
        PxTable open;
        QVERIFY(open.open(dir.path(), QStringLiteral("T.DB")));
        QVERIFY(!makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error));
        QVERIFY2(error.contains(QStringLiteral("open elsewhere")), qPrintable(error));
        QCOMPARE(snapshot(dir.path()), before);
    }
    {
        PxFile reader;
        QVERIFY(reader.open(path, false, {}, &error));
        QVERIFY(!makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error));
        QVERIFY2(error.contains(QStringLiteral("open elsewhere")), qPrintable(error));
    }
    // Closed everywhere, it is made, and the opens that follow see it.
    QVERIFY2(makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error), qPrintable(error));
    PxTable after;
    QVERIFY(after.open(dir.path(), QStringLiteral("T.DB")));
    QVERIFY(after.setFilter(QStringLiteral("DATUM='14.01.2024'")));
    after.setFiltered(true);
    walk(after);
    QCOMPARE(after.lastIndexUse(), PxTable::IndexUse::OnDisk);
}

// A making is cut short at each point of its order: its files are written under
// names no reader takes for an index, then the .Y and at last the .X are given
// their own. What each point leaves is built here from a finished making.
void TestPxIndexCreate::cutShortLeavesNothingTrusted_data()
{
    QTest::addColumn<bool>("yInPlace");
    QTest::addColumn<int>("xBytes");   // of the temporary .X; -1: all of it
    // The 3000 bytes must be fewer than the finished .X has, or nothing would be cut; the test
    // checks that size before it plants the files.
    QTest::newRow("while writing the .X") << false << 3000;
    QTest::newRow("both written, none in place") << false << -1;
    QTest::newRow("the .Y in place, the .X not") << true << -1;
}

void TestPxIndexCreate::cutShortLeavesNothingTrusted()
{
    QFETCH(bool, yInPlace);
    QFETCH(int, xBytes);
    // Both folders get the same 2000 rows. The index is made in `whole` only, and its bytes are
    // then planted in `cut`, where they belong to a table with the same records.
    QTemporaryDir whole, cut;
    const QString table = QStringLiteral("PD_PFLNachweis.DB");
    for (QTemporaryDir *d : {&whole, &cut})
        QVERIFY(makeTable(d->path(), table, QString::fromLatin1(kServiceFields), serviceRows(2000), 1));
    QString error, made;
    QVERIFY2(makeIndex(PxFile::findFile(whole.path(), table), {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"),
                       &error, false, &made),
             qPrintable(error));
    const QByteArray x = readBytes(made);
    const QByteArray y = readBytes(PxFile::findFile(whole.path(), QStringLiteral("PD_PFLNachweis.YG0")));
    QVERIFY(x.size() > 3000 && !y.isEmpty());
    // The file is closed, and its bytes written out, when `f` leaves the lambda, so the planted
    // files are complete before the table is opened.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(QDir(cut.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(QStringLiteral("PD_PFLNachweis.XG0.new"), xBytes < 0 ? x : x.left(xBytes));
    // The .X keeps its temporary name in every row, since it is the last file to be renamed; only
    // the .Y may already have its own.
    put(yInPlace ? QStringLiteral("PD_PFLNachweis.YG0") : QStringLiteral("PD_PFLNachweis.YG0.new"), y);
    const QString path = PxFile::findFile(cut.path(), table);
    {
        // Filters do not use it, writes go on, the check finds nothing to fault.
        PxTable t;
        QVERIFY(t.open(cut.path(), table));
        QVERIFY(t.setFilter(QStringLiteral("DATUM='14.01.2024'")));
        t.setFiltered(true);
        QVERIFY(!walk(t).isEmpty());
        QVERIFY(t.lastIndexUse() != PxTable::IndexUse::OnDisk);
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        // The planted files were made from 2000 records and the table now has 2020, so the making
        // below cannot pass by adopting them as they are.
        QVERIFY2(f.insertMany(serviceRows(20, 9000), &error), qPrintable(error));
        QCOMPARE(f.check(), QStringList());
    }
    // Making it again gives the whole index, beside what the cut left.
    QVERIFY2(makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error, false, &made),
             qPrintable(error));
    // The new index gets the same XG0 again: neither a leftover .Y nor the temporary files count
    // as an index that holds the name, and none pushes it to another.
    QCOMPARE(QFileInfo(made).fileName(), QStringLiteral("PD_PFLNachweis.XG0"));
    PxFile f;
    QVERIFY2(f.open(path, false, {}, &error), qPrintable(error));
    verifyAllIndexes(cut.path(), f);
    QCOMPARE(f.check(), QStringList());
}

// The table tool making an index, killed at points spread over the making: what is
// left is either the whole index, which every later write keeps, or nothing the
// writer or the filters take for one.
void TestPxIndexCreate::killedMakingLeavesNothingTrusted()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    QVERIFY(makeTable(source, QStringLiteral("T.DB"), QString::fromLatin1(kServiceFields), serviceRows(40000), 1));
    // Copies the table with its primary index, as a keyed table needs both files, into a folder of
    // its own and returns the path of the copy. Each round thus starts from a table without a
    // secondary index.
    auto fresh = [&](const QString &name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        for (const char *f : {"T.DB", "T.PX"})
            QFile::copy(QDir(source).filePath(QLatin1String(f)), QDir(folder).filePath(QLatin1String(f)));
        return QDir(folder).filePath(QStringLiteral("T.DB"));
    };
    const QStringList making{QStringLiteral("--on"), QStringLiteral("DATUM"), QStringLiteral("--name"),
                             QStringLiteral("IDXDatum")};
    QElapsedTimer whole;
    whole.start();
    QByteArray out, err;
    QCOMPARE(runTool(tableToolPath(), QStringList{QStringLiteral("index"), fresh(QStringLiteral("whole"))} + making,
                     &out, &err),
             0);
    // The time includes copying the table and starting the tool, as fresh() runs inside the
    // measured call. The lower bound of 10 ms keeps the waits derived from it from all becoming
    // zero.
    const qint64 wholeMs = std::max<qint64>(whole.elapsed(), 10);
    int made = 0, none = 0;
    const int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        const QString path = fresh(QStringLiteral("cut%1").arg(round));
        const QString folder = QFileInfo(path).path();
        QProcess tool;
        tool.start(tableToolPath(), QStringList{QStringLiteral("index"), path} + making);
        QVERIFY(tool.waitForStarted());
        // The waits divide the measured time into seven parts: if it was 700 ms, the rounds kill
        // after 100, 200 and so on up to 600 ms.
        QThread::msleep(quint64(wholeMs * (round + 1) / (rounds + 1)));
        ::kill(pid_t(tool.processId()), SIGKILL);
        // The process has to be gone before its folder is examined; until then its files may still
        // be open, and the table would not be free for the opens below.
        tool.waitForFinished();
        // The .X receives its own name last, so its presence is taken as the sign of a finished
        // index. The checks that follow hold the engine to this: it must use the index exactly
        // when the file is there.
        const bool there = !PxFile::findFile(folder, QStringLiteral("T.XG0")).isEmpty();
        there ? ++made : ++none;
        QString error;
        {
            PxTable t;
            QVERIFY(t.open(folder, QStringLiteral("T.DB")));
            QVERIFY(t.setFilter(QStringLiteral("DATUM='14.01.2024'")));
            t.setFiltered(true);
            QVERIFY(!walk(t).isEmpty());
            QCOMPARE(t.lastIndexUse() == PxTable::IndexUse::OnDisk, there);
        }
        PxFile f;
        QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
        QVERIFY2(f.insertMany(serviceRows(10, 900000), &error), qPrintable(error));
        QCOMPARE(f.check(), QStringList());
        if (there) {
            verifyAllIndexes(folder, f);
        } else {
            // The making is refused while the table is open, and this PxFile would count as well,
            // so it must be closed first and opened again for the checks.
            f.close();
            QVERIFY2(makeIndex(path, {QStringLiteral("DATUM")}, QStringLiteral("IDXDatum"), &error), qPrintable(error));
            QVERIFY(f.open(path, false, {}, &error));
            verifyAllIndexes(folder, f);
            QCOMPARE(f.check(), QStringList());
        }
        // A failed check inside a helper such as verifyAllIndexes returns from the helper only.
        // Asking here ends the test instead of letting the remaining rounds run on.
        if (QTest::currentTestFailed())
            return;
    }
    // How many rounds end each way depends on the speed of the machine, so the split is reported
    // and not tested.
    qInfo("a making of %lld ms killed %d times: %d left the whole index, %d none", wholeMs, rounds, made, none);
}

// This main sets up a QCoreApplication, enough for QProcess and the event handling here, so the
// test runs without a display. The .moc is included below because the Q_OBJECT class is declared
// in a source file, not a header.
QTEST_GUILESS_MAIN(TestPxIndexCreate)
#include "tst_pxindexcreate.moc"
