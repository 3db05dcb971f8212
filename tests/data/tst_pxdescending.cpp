// Descending secondary indexes: made as the format notes and Borland's one descending
// sample (joins/indexed.xg0) mark them, kept by every write (appends, batches, edits
// that move an entry, key moves, deletes), read back here on their own against a sort
// done here, checked by `check` (which finds one listed the wrong way round), used by
// filters, and refused where the notes do not say how Borland's engine orders them.
#include "fixtures.h"
#include "indexreading.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxsecondary.h"
#include "data/paradox/pxtable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <random>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;
using namespace indexreading;

namespace {

constexpr char kTable[] = "TERMINE.DB";

void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// A filter constant for a value of the field, as the filter language writes it; empty
// for the types it has no constant for here.
QString literal(const PxField &f, const Value &v)
{
    switch (f.def.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: return QString::number(v.toInt());
    case FieldType::Number:
    case FieldType::Currency: return QString::number(v.toDouble(), 'g', 17);
    case FieldType::Date: return QStringLiteral("'%1'").arg(v.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    case FieldType::Time: return QStringLiteral("'%1'").arg(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    case FieldType::Logical: return v.toBool() ? QStringLiteral("'True'") : QStringLiteral("'False'");
    case FieldType::Alpha: return QStringLiteral("'%1'").arg(v.toString().replace(u'\'', QStringLiteral("''")));
    default: return {};
    }
}

// Types whose filters an index on disk answers (whole numbers, dates, times).
bool servedOnDisk(FieldType t)
{
    return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc || t == FieldType::Date
           || t == FieldType::Time;
}

// Random values for the table's fields; texts mix capitals and small letters, so that
// a case-insensitive index has ties to break by the key, and some values are blank.
class Drawer {
public:
    Drawer(const QList<PxField> &fields, quint32 seed) : m_fields(fields), m_rng(seed) {}

    Value value(int i)
    {
        const PxField &f = m_fields[i];
        if (m_rng() % 8 == 0 && f.def.type != FieldType::AutoInc)
            return Value();
        if (f.def.type == FieldType::Alpha) {
            // Few distinct letters: equal values, and values equal but for their case.
            QString t;
            const int length = 1 + int(m_rng() % std::min(f.def.size, 4));
            for (int k = 0; k < length; ++k) {
                const int c = int(m_rng() % 6);
                t += c < 2 ? QChar(char16_t(u'A' + c)) : c < 4 ? QChar(char16_t(u'a' + c - 2)) : QChar(char16_t(u'0' + c));
            }
            return t;
        }
        if (f.def.type == FieldType::AutoInc) {
            // Each value once: Borland's engine hands every one out once.
            int v;
            do
                v = 1 + int(m_rng() % 5000000);
            while (m_autoInc.contains(v));
            m_autoInc.insert(v);
            return v;
        }
        // A narrow range of some types, so that equal values meet.
        if (f.def.type == FieldType::Date)
            return QDate(2024, 1, 1).addDays(int(m_rng() % 60));
        if (f.def.type == FieldType::Short)
            return int(m_rng() % 200) - 100;
        return randomValue(f, quint32(m_rng()));
    }

    // A record with a key no other record has.
    Record fresh(QSet<int> *keys)
    {
        Record r(m_fields.size());
        int key;
        do
            key = 1 + int(m_rng() % 1000000);
        while (keys->contains(key));
        keys->insert(key);
        r[0] = key;
        for (int i = 1; i < m_fields.size(); ++i)
            r[i] = value(i);
        return r;
    }

    quint32 next() { return quint32(m_rng()); }

private:
    const QList<PxField> m_fields;
    std::mt19937 m_rng;
    QSet<int> m_autoInc;
};

bool makeIndex(const QString &path, const QStringList &fields, const QString &name, bool caseInsensitive,
               bool descending, QString *error, QString *made = nullptr)
{
    SecondaryIndexOptions o;
    o.fields = fields;
    o.name = name;
    o.caseInsensitive = caseInsensitive;
    o.descending = descending;
    return PxFile::createIndex(path, o, made, error);
}

} // namespace

class TestPxDescending : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptByRandomWrites_data();
    void keptByRandomWrites();
    void headerMarkedAsBorlandMarksIt();
    void borlandSampleReadAsDescending();
    void checkFindsTheWrongDirection_data();
    void checkFindsTheWrongDirection();
    void refusedLayouts_data();
    void refusedLayouts();
    void refusedOnOlderTables();
    void tableToolMakesOne();
    void rangesOfADescendingOrder_data();
    void rangesOfADescendingOrder();
};

void TestPxDescending::keptByRandomWrites_data()
{
    QTest::addColumn<QString>("fields");        // the key INTNR first
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<QString>("name");          // empty: a single-field .Xnn
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("records");
    QTest::addColumn<quint32>("seed");
    const QStringList v{QStringLiteral("V")};
    struct Type {
        const char *row;
        const char *type;
    };
    // Every type an index may hold, as a single-field .Xnn and as a named .XGn.
    const Type types[] = {{"alpha", "A12"},   {"date", "D"},      {"short", "S"},     {"long", "I"},
                          {"currency", "$"},  {"number", "N"},    {"logical", "L"},   {"time", "T"},
                          {"timestamp", "@"}, {"autoincrement", "+"}, {"bcd", "#2"},  {"bytes", "Y6"}};
    quint32 seed = 2701;
    for (const Type &t : types) {
        const QString fields = QStringLiteral("INTNR:I,V:%1,W:A8").arg(QLatin1String(t.type));
        QTest::addRow("%s, .Xnn", t.row) << fields << v << QString() << false << 300 << seed++;
        QTest::addRow("%s, named", t.row) << fields << v << QStringLiteral("V_Down") << false << 300 << seed++;
    }
    QTest::newRow("alpha without regard to case, .Xnn")
        << QStringLiteral("INTNR:I,V:A12,W:A8") << v << QString() << true << 300 << seed++;
    QTest::newRow("alpha without regard to case, named")
        << QStringLiteral("INTNR:I,V:A12,W:A8") << v << QStringLiteral("V_Down") << true << 300 << seed++;
    // The appointment table's order: by date alone, and by date and time.
    const QString appointments = QStringLiteral("INTNR:I,ART:A1,Datum:D,Uhrzeit:T,BETREFF:A40,Erledigt:L");
    QTest::newRow("appointments by date") << appointments << QStringList{QStringLiteral("Datum")}
                                          << QStringLiteral("Datum_Down") << false << 1500 << seed++;
    QTest::newRow("composite, date and time")
        << appointments << QStringList{QStringLiteral("Datum"), QStringLiteral("Uhrzeit")}
        << QStringLiteral("Datum und Zeit down") << false << 1500 << seed++;
    QTest::newRow("composite, text and date, case-sensitive")
        << appointments << QStringList{QStringLiteral("BETREFF"), QStringLiteral("Datum")} << QStringLiteral("BD")
        << false << 600 << seed++;
    QTest::newRow("composite, text and date without regard to case")
        << appointments << QStringList{QStringLiteral("BETREFF"), QStringLiteral("Datum")} << QStringLiteral("BD")
        << true << 600 << seed++;
    QTest::newRow("composite, three fields")
        << appointments << QStringList{QStringLiteral("Erledigt"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit")}
        << QStringLiteral("EDU") << false << 600 << seed++;
}

// Random writes on a table with one descending index; after each the index read on its
// own lists the table sorted here, the check is clean, and filters give the scan's rows.
void TestPxDescending::keptByRandomWrites()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, on);
    QFETCH(QString, name);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, records);
    QFETCH(quint32, seed);
    qInfo("seed %u", seed);
    QTemporaryDir dir;
    QVERIFY(makeTable(dir.path(), QString::fromLatin1(kTable), fields, {}, 1));
    const QString path = PxFile::findFile(dir.path(), QString::fromLatin1(kTable));
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const QList<PxField> fieldList = f.fields();
    Drawer draw(fieldList, seed);
    QSet<int> keys;
    QList<Record> first;
    for (int i = 0; i < records; ++i)
        first.append(draw.fresh(&keys));
    QVERIFY2(f.insertMany(first, &error), qPrintable(error));
    f.close();
    QString made;
    QVERIFY2(makeIndex(path, on, name, caseInsensitive, true, &error, &made), qPrintable(error));
    QCOMPARE(QFileInfo(made).suffix().left(2).toUpper(), name.isEmpty() ? QStringLiteral("X0") : QStringLiteral("XG"));
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    verifyAllIndexes(dir.path(), f);
    if (QTest::currentTestFailed())
        return;

    QList<int> indexed;
    for (const QString &n : on)
        for (int i = 0; i < fieldList.size(); ++i)
            if (fieldList[i].def.name.compare(n, Qt::CaseInsensitive) == 0)
                indexed.append(i);
    QCOMPARE(indexed.size(), on.size());
    // Filters on the leading index field (and the next, equal on the first), with the
    // index and without: the same rows, and from the index on disk where it can serve.
    auto compareFilters = [&]() {
        const QList<Placed> now = placedRecords(f);
        if (now.size() < 2)
            return;
        const PxField &lead = fieldList[indexed[0]];
        QList<Value> values;
        for (const Placed &p : now)
            if (p.values[indexed[0]].isValid())
                values.append(p.values[indexed[0]]);
        if (values.size() < 2 || literal(lead, values[0]).isEmpty())
            return;
        std::sort(values.begin(), values.end(), [](const Value &a, const Value &b) { return compareValues(a, b) < 0; });
        const Value &low = values[values.size() / 4], &high = values[values.size() * 3 / 4], &mid = values[values.size() / 2];
        QStringList filters{QStringLiteral("%1 = %2").arg(lead.def.name, literal(lead, mid)),
                            QStringLiteral("%1 >= %2 and %1 <= %3").arg(lead.def.name, literal(lead, low), literal(lead, high)),
                            QStringLiteral("%1 > %2").arg(lead.def.name, literal(lead, high)),
                            QStringLiteral("%1 < %2").arg(lead.def.name, literal(lead, low))};
        if (indexed.size() > 1) {
            const PxField &second = fieldList[indexed[1]];
            for (const Placed &p : now) {
                if (compareValues(p.values[indexed[0]], mid) == 0 && p.values[indexed[1]].isValid()
                    && !literal(second, p.values[indexed[1]]).isEmpty()) {
                    filters << QStringLiteral("%1 = %2 and %3 >= %4")
                                   .arg(lead.def.name, literal(lead, mid), second.def.name,
                                        literal(second, p.values[indexed[1]]));
                    break;
                }
            }
        }
        for (const QString &expr : std::as_const(filters)) {
            PxTable withIndex, scan;
            QVERIFY(withIndex.open(dir.path(), QString::fromLatin1(kTable)));
            QVERIFY(scan.open(dir.path(), QString::fromLatin1(kTable)));
            scan.setIndexUse(false);
            for (PxTable *t : {&withIndex, &scan}) {
                QVERIFY2(t->setFilter(expr), qPrintable(expr));
                t->setFiltered(true);
            }
            const QList<Record> a = walk(withIndex), b = walk(scan);
            QVERIFY2(a == b, qPrintable(QStringLiteral("%1: %2 rows by the index, %3 by the scan").arg(expr).arg(a.size()).arg(b.size())));
            if (servedOnDisk(lead.def.type))
                QVERIFY2(withIndex.lastIndexUse() == PxTable::IndexUse::OnDisk, qPrintable(expr));
        }
    };
    compareFilters();
    if (QTest::currentTestFailed())
        return;

    for (int step = 0; step < 40; ++step) {
        const QList<Placed> now = placedRecords(f);
        const int op = now.isEmpty() ? 0 : int(draw.next() % 5);
        QString what;
        if (op == 0) {
            what = QStringLiteral("append");
            QVERIFY2(f.insert(draw.fresh(&keys), nullptr, &error), qPrintable(error));
        } else if (op == 1) {
            QList<Record> batch;
            for (int i = 1 + int(draw.next() % 60); i > 0; --i)
                batch.append(draw.fresh(&keys));
            what = QStringLiteral("batch of %1").arg(batch.size());
            QVERIFY2(f.insertMany(batch, &error), qPrintable(error));
        } else if (op == 2) {
            // The index fields change: the entry moves.
            const Placed &p = now[draw.next() % now.size()];
            Record after = p.values;
            for (int i : std::as_const(indexed))
                after[i] = draw.value(i);
            what = QStringLiteral("edit");
            QVERIFY2(f.update(p.handle, p.values, after, nullptr, &error), qPrintable(error));
        } else if (op == 3) {
            const Placed &p = now[draw.next() % now.size()];
            Record after = p.values;
            const Record moved = draw.fresh(&keys);
            keys.remove(p.values[0].toInt());
            after[0] = moved[0];
            what = QStringLiteral("key move");
            QVERIFY2(f.update(p.handle, p.values, after, nullptr, &error), qPrintable(error));
        } else {
            // Several deletes, so that blocks of the .X empty now and then.
            const int n = 1 + int(draw.next() % 30);
            what = QStringLiteral("%1 deletes").arg(n);
            QList<Placed> left = now;
            for (int i = 0; i < n && !left.isEmpty(); ++i) {
                const Placed p = left.takeAt(qsizetype(draw.next() % left.size()));
                QVERIFY2(f.remove(p.handle, p.values, &error), qPrintable(error));
                keys.remove(p.values[0].toInt());
                left = placedRecords(f);
            }
        }
        verifyAllIndexes(dir.path(), f);
        if (!QTest::currentTestFailed() && step % 10 == 9)
            compareFilters();
        if (QTest::currentTestFailed()) {
            qWarning("after step %d (%s)", step + 1, qPrintable(what));
            return;
        }
    }
    QCOMPARE(f.header().numRecords, quint32(keys.size()));
}

// Borland's one descending index (joins/indexed.xg0, of a table without a key, so not
// one this program keeps or makes) marks it at 0x55 and in its field's number. Ours of
// a number field, case-sensitive, carries the same bytes there, and differs from our
// ascending index of the same field (which tst_pxindexcreate compares with Borland's
// ascending ones byte for byte) in nothing else.
void TestPxDescending::headerMarkedAsBorlandMarksIt()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray theirs = readBytes(fixturePath(QStringLiteral("joins/indexed.xg0")));
    QVERIFY(theirs.size() >= 0x800);
    const int theirNumbers = fieldNumbersAt(theirs);
    QTemporaryDir up, down;
    QString error, upX, downX;
    for (QTemporaryDir *d : {&up, &down}) {
        QList<Record> rows;
        for (int i = 1; i <= 50; ++i)
            rows.append(Record{i, (i * 37) % 11});
        QVERIFY(makeTable(d->path(), QStringLiteral("indexed.db"), QStringLiteral("K:I,Indexed:I"), rows, 1));
    }
    QVERIFY2(makeIndex(PxFile::findFile(up.path(), QStringLiteral("indexed.db")), {QStringLiteral("Indexed")},
                       QStringLiteral("Descending"), false, false, &error, &upX),
             qPrintable(error));
    QVERIFY2(makeIndex(PxFile::findFile(down.path(), QStringLiteral("indexed.db")), {QStringLiteral("Indexed")},
                       QStringLiteral("Descending"), false, true, &error, &downX),
             qPrintable(error));
    const QByteArray ascending = readBytes(upX), ours = readBytes(downX);
    const int numbers = fieldNumbersAt(ours);
    // The marks, as Borland's.
    QCOMPARE(uchar(ours[0x55]), uchar(theirs[0x55]));
    QCOMPARE(uchar(ours[0x56]), uchar(theirs[0x56]));
    QCOMPARE(u16(ours, numbers) & 0x8000, u16(theirs, theirNumbers) & 0x8000);
    QCOMPARE(u16(ours, numbers) & 0x7FFF, 2);              // Indexed is our table's second field
    QCOMPARE(uchar(ours[0x15]), uchar(2));                 // unmarked there, as Borland's 0x01
    QCOMPARE(uchar(theirs[0x15]), uchar(1));
    for (int i = 1; i < u16(theirs, 0x21); ++i)
        QCOMPARE(u16(theirs, theirNumbers + 2 * i) & 0x8000, 0);
    for (int i = 1; i < u16(ours, 0x21); ++i)
        QCOMPARE(u16(ours, numbers + 2 * i) & 0x8000, 0);
    // The name after the sort order, as Borland's.
    const int theirName = int(theirs.indexOf('\0', theirNumbers + 2 * u16(theirs, 0x21))) + 1;
    const int ourName = int(ours.indexOf('\0', numbers + 2 * u16(ours, 0x21))) + 1;
    QCOMPARE(theirs.mid(theirName, 11), QByteArray("Descending\0", 11));
    QCOMPARE(ours.mid(ourName, 11), QByteArray("Descending\0", 11));
    // Nothing else in the header differs from the ascending one but the clock, and the
    // entries run the other way.
    const int hs = u16(ours, 2);
    QCOMPARE(u16(ascending, 2), quint16(hs));
    QStringList differ;
    for (int i = 0; i < hs; ++i)
        if (ours[i] != ascending[i] && !(i >= 0x60 && i < 0x64) && i != 0x55 && i != numbers + 1)
            differ << QString::number(i, 16);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u' ')));
    QCOMPARE(u16(ours, 6), quint16(50));
    QCOMPARE(ours.size(), ascending.size());
    QVERIFY(ours.mid(hs) != ascending.mid(hs));
    // Borland's .YG0 holds no direction: 0x55 is clear there, as in ours.
    const QByteArray theirY = readBytes(fixturePath(QStringLiteral("joins/indexed.yg0")));
    const QByteArray ourY = readBytes(PxFile::findFile(down.path(), QStringLiteral("indexed.YG0")));
    QCOMPARE(uchar(theirY[0x55]), uchar(0));
    QCOMPARE(uchar(ourY[0x55]), uchar(0));
    // Its header is the ascending one's: the direction lies in the .X alone.
    const QByteArray ascendingY = readBytes(PxFile::findFile(up.path(), QStringLiteral("indexed.YG0")));
    const int yhs = u16(ourY, 2);
    QCOMPARE(ourY.left(yhs), ascendingY.left(yhs));
    PxFile f;
    QVERIFY2(f.open(PxFile::findFile(down.path(), QStringLiteral("indexed.db")), false, {}, &error), qPrintable(error));
    verifyAllIndexes(down.path(), f);
}

// The engine reads Borland's descending sample as descending, case-sensitive, over the
// table's first field; writes to its table stay refused because the table has no key
// (tst_pxsecondary), not because the index runs downwards.
void TestPxDescending::borlandSampleReadAsDescending()
{
    TROVIX_NEED_FIXTURES();
    const QByteArray x = readBytes(fixturePath(QStringLiteral("joins/indexed.xg0")));
    QByteArray asTable = x.left(u16(x, 2));
    asTable[4] = 0;
    PxHeader xh;
    QList<PxField> xFields;
    QString error;
    QVERIFY2(parseHeader(asTable, x.size(), QStringLiteral("indexed.xg0"), &xh, &xFields, &error), qPrintable(error));
    IndexLayout layout;
    QString fault;
    bool damaged = true;
    QVERIFY2(readIndexLayout(asTable, xh, 1, 1, &layout, &fault, &damaged), qPrintable(fault));
    QVERIFY(!damaged);
    QVERIFY(layout.descending);
    QVERIFY(!layout.caseInsensitive);
    QCOMPARE(layout.fields, QList<int>{0});
    QTemporaryDir dir;
    const QString path = copyFixture(QStringLiteral("joins/indexed.db"), dir.path());
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QVERIFY(!f.insert(Record{5}, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("without a key")) && !error.contains(QLatin1String("descending")),
             qPrintable(error));
}

// An index whose direction marks are turned over after it was made lists its entries
// the wrong way round for what it now says it is: check names it, and a write refuses,
// since neither patching it nor building it anew would keep it as its writer keeps it.
void TestPxDescending::checkFindsTheWrongDirection_data()
{
    QTest::addColumn<bool>("madeDescending");
    QTest::newRow("descending entries under ascending marks") << true;
    QTest::newRow("ascending entries under descending marks") << false;
}

void TestPxDescending::checkFindsTheWrongDirection()
{
    QFETCH(bool, madeDescending);
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 400; ++i)
        rows.append(Record{i, QStringLiteral("x"), QDate(2024, 1, 1).addDays((i * 7) % 90)});
    QVERIFY(makeTable(dir.path(), QString::fromLatin1(kTable), QStringLiteral("INTNR:I,ART:A1,Datum:D"), rows, 1));
    const QString path = PxFile::findFile(dir.path(), QString::fromLatin1(kTable));
    QString error, made;
    QVERIFY2(makeIndex(path, {QStringLiteral("Datum")}, QStringLiteral("Datum_Down"), false, madeDescending, &error,
                       &made),
             qPrintable(error));
    QByteArray x = readBytes(made);
    const int numbers = fieldNumbersAt(x);
    x[0x55] = char(madeDescending ? 0x00 : 0x11);
    put16(x, numbers, quint16(madeDescending ? 3 : 0x8003));
    QVERIFY(writeBytes(made, x));
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    const QString faults = f.check().join(u'\n');
    QVERIFY2(faults.contains(QStringLiteral("are not in its %1 order")
                                 .arg(madeDescending ? QStringLiteral("ascending") : QStringLiteral("descending"))),
             qPrintable(faults));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    QVERIFY(!f.insert(Record{1000, QStringLiteral("y"), QDate(2024, 2, 1)}, nullptr, &error));
    QVERIFY2(error.contains(QLatin1String("Datum_Down")) || error.contains(QFileInfo(made).fileName()), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("does not list its entries in the order")), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestPxDescending::refusedLayouts_data()
{
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<QList<int>>("marked");     // index fields given the descending mark
    QTest::addColumn<int>("options");           // byte 0x55
    QTest::addColumn<QString>("reason");
    const QStringList two{QStringLiteral("Datum"), QStringLiteral("Uhrzeit")};
    QTest::newRow("composite of both directions, 0x11") << two << QList<int>{0} << 0x11 << "run both ways";
    QTest::newRow("composite of both directions, 0x00") << two << QList<int>{1} << 0x00 << "run both ways";
    QTest::newRow("marks without the direction byte") << two << QList<int>{0, 1} << 0x00 << "make it ascending";
    QTest::newRow("direction byte without marks") << QStringList{QStringLiteral("Datum")} << QList<int>{} << 0x10
                                                 << "none of its fields";
    QTest::newRow("unique descending") << QStringList{QStringLiteral("Datum")} << QList<int>{0} << 0x30 << "options 0x30";
}

// Layouts whose order neither the notes nor a sample shows: every write refuses with
// the index's name and why, leaves every byte as it was, and check does not call the
// table damaged for it.
void TestPxDescending::refusedLayouts()
{
    QFETCH(QStringList, on);
    QFETCH(QList<int>, marked);
    QFETCH(int, options);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 50; ++i)
        rows.append(Record{i, QDate(2024, 1, 1).addDays(i % 9), QTime(8, i % 60)});
    QVERIFY(makeTable(dir.path(), QString::fromLatin1(kTable), QStringLiteral("INTNR:I,Datum:D,Uhrzeit:T"), rows, 1));
    const QString path = PxFile::findFile(dir.path(), QString::fromLatin1(kTable));
    QString error, made;
    QVERIFY2(makeIndex(path, on, QStringLiteral("Down"), false, false, &error, &made), qPrintable(error));
    QByteArray x = readBytes(made);
    const int numbers = fieldNumbersAt(x);
    x[0x55] = char(options);
    for (int i : std::as_const(marked))
        put16(x, numbers + 2 * i, quint16(u16(x, numbers + 2 * i) | 0x8000));
    QVERIFY(writeBytes(made, x));
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    PxFile f;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QVERIFY(!f.insert(Record{500, QDate(2024, 3, 1), QTime(9, 0)}, nullptr, &error));
    QVERIFY2(error.contains(QFileInfo(made).fileName()) && error.contains(reason), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
    QVERIFY(!f.check().join(u'\n').contains(reason));
    // Filters do not read it; they still give the scan's rows.
    int expected = 0;
    for (const Record &r : std::as_const(rows))
        expected += r[1].toDate() == QDate(2024, 1, 5);
    PxTable t;
    QVERIFY(t.open(dir.path(), QString::fromLatin1(kTable)));
    QVERIFY(t.setFilter(QStringLiteral("Datum = '05.01.2024'")));
    t.setFiltered(true);
    QCOMPARE(walk(t).size(), expected);
    QVERIFY(expected > 0);
    QVERIFY(t.lastIndexUse() != PxTable::IndexUse::OnDisk);
}

// The notes know the direction byte from Paradox 7 tables: a descending index of an
// older table is refused, and nothing is left beside it.
void TestPxDescending::refusedOnOlderTables()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    const QString path = copyWithoutValidity(QStringLiteral("joins/C.DB"), dir.path());
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    PxFile probe;
    QString error;
    QVERIFY2(probe.open(path, false, {}, &error), qPrintable(error));
    QVERIFY(probe.header().version < 12);
    const QString field = probe.fields().at(1).def.name;
    probe.close();
    QVERIFY(!makeIndex(path, {field}, QStringLiteral("Down"), false, true, &error));
    QVERIFY2(error.contains(QLatin1String("Paradox 7")), qPrintable(error));
    QCOMPARE(snapshot(dir.path()), before);
}

// The table tool makes one with --descending, and the writes after it keep it.
void TestPxDescending::tableToolMakesOne()
{
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 200; ++i)
        rows.append(Record{i, QStringLiteral("U"), QDate(2024, 5, 1).addDays(i % 40), QTime(7 + i % 12, 0)});
    QVERIFY(makeTable(dir.path(), QString::fromLatin1(kTable), QStringLiteral("INTNR:I,ART:A1,Datum:D,Uhrzeit:T"),
                      rows, 1));
    const QString path = PxFile::findFile(dir.path(), QString::fromLatin1(kTable));
    QByteArray out, err;
    QCOMPARE(runTool(tableToolPath(),
                     {QStringLiteral("index"), path, QStringLiteral("--on"), QStringLiteral("Datum"),
                      QStringLiteral("--name"), QStringLiteral("Datum_Down"), QStringLiteral("--descending")},
                     &out, &err),
             0);
    QCOMPARE(out.trimmed(), QByteArray("TERMINE.XG0"));
    const QByteArray x = readBytes(dir.filePath(QStringLiteral("TERMINE.XG0")));
    QCOMPARE(uchar(x[0x55]), uchar(0x11));
    QCOMPARE(u16(x, fieldNumbersAt(x)), quint16(0x8003));
    QCOMPARE(runTool(tableToolPath(), {QStringLiteral("index"), path, QStringLiteral("--on"), QStringLiteral("Uhrzeit"),
                                       QStringLiteral("--descending=yes")},
                     &out, &err),
             2);
    QVERIFY2(err.contains("takes no value"), err.constData());
    PxFile f;
    QString error;
    QVERIFY2(f.open(path, true, {}, &error), qPrintable(error));
    QVERIFY2(f.insert(Record{500, QStringLiteral("B"), QDate(2024, 5, 20), QTime(9, 30)}, nullptr, &error),
             qPrintable(error));
    verifyAllIndexes(dir.path(), f);
    QCOMPARE(runTool(tableToolPath(), {QStringLiteral("check"), path}, &out, &err), 0);
}

void TestPxDescending::rangesOfADescendingOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<Record>("from");           // as given to setRange
    QTest::addColumn<Record>("to");
    const QStringList byDate{QStringLiteral("Datum")};
    const QStringList byDateAndTime{QStringLiteral("Datum"), QStringLiteral("Uhrzeit")};
    QTest::newRow("by date, from the later day") << byDate << Record{QDate(2024, 2, 10)} << Record{QDate(2024, 2, 1)};
    QTest::newRow("by date, from the earlier day") << byDate << Record{QDate(2024, 2, 1)} << Record{QDate(2024, 2, 10)};
    QTest::newRow("one day") << byDate << Record{QDate(2024, 2, 3)} << Record{QDate(2024, 2, 3)};
    QTest::newRow("one day, its afternoon")
        << byDateAndTime << Record{QDate(2024, 2, 3), QTime(18, 0)} << Record{QDate(2024, 2, 3), QTime(12, 0)};
    QTest::newRow("days apart, times at their ends")
        << byDateAndTime << Record{QDate(2024, 2, 9), QTime(10, 0)} << Record{QDate(2024, 2, 2), QTime(15, 0)};
}

// A view ordered downwards by date, cut to a range: the rows the scan gives, newest
// first, and the range handed to the descending index on disk.
void TestPxDescending::rangesOfADescendingOrder()
{
    QFETCH(QStringList, order);
    QFETCH(Record, from);
    QFETCH(Record, to);
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 2000; ++i)
        rows.append(Record{i, QStringLiteral("U"), QDate(2024, 1, 1).addDays((i * 7919) % 60), QTime(7 + (i / 3) % 12, (i * 13) % 60)});
    QVERIFY(makeTable(dir.path(), QString::fromLatin1(kTable), QStringLiteral("INTNR:I,ART:A1,Datum:D,Uhrzeit:T"),
                      rows, 1));
    const QString path = PxFile::findFile(dir.path(), QString::fromLatin1(kTable));
    QString error;
    QVERIFY2(makeIndex(path, order, QStringLiteral("Down"), false, true, &error), qPrintable(error));
    IndexOptions down;
    down.descending = true;
    PxTable withIndex, scan;
    QVERIFY(withIndex.open(dir.path(), QString::fromLatin1(kTable)));
    QVERIFY(scan.open(dir.path(), QString::fromLatin1(kTable)));
    scan.setIndexUse(false);
    for (PxTable *t : {&withIndex, &scan}) {
        t->addIndex(QStringLiteral("Datum_Down"), order, down);
        QVERIFY(t->setIndexName(QStringLiteral("Datum_Down")));
        QVERIFY2(t->setRange(from, to), qPrintable(t->lastError()));
    }
    const QList<Record> a = walk(withIndex), b = walk(scan);
    // Done here: the rows between the bounds, newest first.
    auto keyOf = [&](const Record &r) {
        Record k;
        for (const QString &f : order)
            k.append(r[f == QLatin1String("Datum") ? 2 : 3]);
        return k;
    };
    const Record low = compareRecords(from, to) <= 0 ? from : to, high = compareRecords(from, to) <= 0 ? to : from;
    QList<Record> expected;
    for (const Record &r : std::as_const(rows))
        if (compareRecords(keyOf(r), low) >= 0 && compareRecords(keyOf(r), high) <= 0)
            expected.append(r);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const Record &x, const Record &y) { return compareRecords(keyOf(x), keyOf(y)) > 0; });
    QVERIFY(!expected.isEmpty());
    QCOMPARE(a, b);
    QCOMPARE(b.size(), expected.size());
    QCOMPARE(a.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(keyOf(b[i]), keyOf(expected[i]));
        QCOMPARE(keyOf(a[i]), keyOf(expected[i]));
    }
    QCOMPARE(withIndex.lastIndexUse(), PxTable::IndexUse::OnDisk);
}

QTEST_GUILESS_MAIN(TestPxDescending)
#include "tst_pxdescending.moc"
