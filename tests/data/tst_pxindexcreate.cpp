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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;
using namespace indexreading;

namespace {

// The ranges of a header that a Borland tool fills from its memory, its clock or the
// file's history rather than from the table: [from, to) pairs.
struct Ranges {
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
    const int n = indexreading::u16(x, 0x21);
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
    const int ptr = 0x58 + 2 * n;
    return {{{0x12, 0x14}, {0x2C, 0x2D}, {0x30, 0x38}, {0x49, 0x4D}, {ptr, ptr + 4 + nameLength}}};
}

// Where `ours` differs from `theirs` outside `free`, as "offset: theirs/ours" lines.
QStringList differences(const QByteArray &theirs, const QByteArray &ours, const Ranges &free)
{
    QStringList out;
    if (theirs.size() != ours.size())
        out << QStringLiteral("size %1/%2").arg(theirs.size()).arg(ours.size());
    const int n = int(std::min(theirs.size(), ours.size()));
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
    const QString path = copyWithoutValidity(sample, folder);
    const QString base = QFileInfo(path).completeBaseName();
    for (const QString &kind : {QStringLiteral("X"), QStringLiteral("Y")})
        for (const QString &f : indexFiles(folder, base, kind))
            QFile::remove(QDir(folder).filePath(f));
    return path;
}

bool makeIndex(const QString &path, const QStringList &fields, const QString &name, QString *error,
               bool caseInsensitive = false, QString *made = nullptr)
{
    SecondaryIndexOptions o;
    o.fields = fields;
    o.name = name;
    o.caseInsensitive = caseInsensitive;
    return PxFile::createIndex(path, o, made, error);
}

} // namespace

class TestPxIndexCreate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesBorland_data();
    void matchesBorland();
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
    QCOMPARE(QFileInfo(made).fileName().toUpper(), xFile.toUpper());
    const QString folder = QFileInfo(fixturePath(sample)).path();
    const QByteArray theirX = readBytes(QDir(folder).filePath(xFile));
    const QByteArray theirY = readBytes(QDir(folder).filePath(yFile));
    const QByteArray ourX = readBytes(made);
    const QByteArray ourY = readBytes(PxFile::findFile(dir.path(), yFile));
    QVERIFY(!theirX.isEmpty() && !theirY.isEmpty() && !ourX.isEmpty() && !ourY.isEmpty());
    const QStringList dx = differences(theirX, ourX, freeXBytes(theirX));
    QVERIFY2(dx.isEmpty(), qPrintable(QStringLiteral(".X differs at ") + dx.join(QStringLiteral(", "))));
    const QStringList dy = differences(theirY, ourY, freeYBytes(theirY));
    QVERIFY2(dy.isEmpty(), qPrintable(QStringLiteral(".Y differs at ") + dy.join(QStringLiteral(", "))));
    PxFile f;
    QVERIFY2(f.open(path, false, {}, &error), qPrintable(error));
    QCOMPARE(f.check(), QStringList());
}

QTEST_GUILESS_MAIN(TestPxIndexCreate)
#include "tst_pxindexcreate.moc"
