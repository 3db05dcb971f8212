// The listing of a table's folder is kept between writes. Whatever another program does
// to the folder between two of our calls (creates, removes or renames a file, puts a
// folder in a file's place, replaces the folder itself) the next call must answer as a
// fresh listing would, and the next write must find and keep the companion files that
// are there now, not those that were there before.
#include "fixtures.h"
#include "indexreading.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxfolderlist.h"
#include "data/paradox/pxsecondary.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;
using namespace indexreading;

namespace {

// Another program changes the folder: a shell of its own, in `folder`.
bool otherProgram(const QString &folder, const QString &command)
{
    QProcess sh;
    sh.setWorkingDirectory(folder);
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return sh.waitForFinished(30000) && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
}

QString kindOf(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return QStringLiteral("folder");
    case DT_LNK:
        return QStringLiteral("link");
    case DT_REG:
        return QStringLiteral("file");
    default:
        return QStringLiteral("other");
    }
}

QStringList asListed(const FolderEntries &entries)
{
    QStringList out;
    for (const FolderEntry &e : entries)
        out.append(QFile::decodeName(e.name) + QLatin1Char(' ') + kindOf(e.type));
    out.sort();
    return out;
}

QStringList listedAfresh(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo fi(dir.filePath(name));
        out.append(name + QLatin1Char(' ')
                   + (fi.isSymLink() ? QStringLiteral("link") : fi.isDir() ? QStringLiteral("folder")
                                                              : fi.isFile() ? QStringLiteral("file")
                                                                            : QStringLiteral("other")));
    }
    out.sort();
    return out;
}

bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestPxFolderList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listingFollowsOtherPrograms_data();
    void listingFollowsOtherPrograms();
    void writeFindsRenamedPrimaryIndex_data();
    void writeFindsRenamedPrimaryIndex();
    void writeKeepsSecondaryIndexesAsTheyAreNow_data();
    void writeKeepsSecondaryIndexesAsTheyAreNow();
};

void TestPxFolderList::listingFollowsOtherPrograms_data()
{
    // Run in the folder F, which holds OLD.DB, OLD.PX and keep.txt; ../S holds IN.X02.
    QTest::addColumn<QString>("change");
    QTest::newRow("file created") << "touch NEW.X01";
    QTest::newRow("file removed") << "rm OLD.DB";
    QTest::newRow("renamed to lower case") << "mv OLD.PX old.px";
    QTest::newRow("moved in") << "mv ../S/IN.X02 .";
    QTest::newRow("moved out") << "mv OLD.PX ../S/";
    QTest::newRow("renamed over another file") << "mv keep.txt OLD.PX";
    QTest::newRow("file replaced by a folder") << "rm OLD.PX && mkdir OLD.PX";
    QTest::newRow("link created") << "ln -s OLD.DB LINK.DB";
    QTest::newRow("created and removed again") << "touch GONE.Y01 && rm GONE.Y01";
    QTest::newRow("removed and created again") << "rm OLD.PX && touch OLD.PX";
    QTest::newRow("hard link") << "ln OLD.DB TWIN.DB";
    QTest::newRow("many files") << "i=0; while [ $i -lt 400 ]; do touch T$i.DB; i=$((i+1)); done";
    QTest::newRow("folder moved away, another in its place") << "cd .. && mv F F.old && mkdir F && touch F/OTHER.DB";
    QTest::newRow("folder removed and made anew") << "cd .. && rm -r F && mkdir F";
    QTest::newRow("nothing") << "true";
}

void TestPxFolderList::listingFollowsOtherPrograms()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(dir.filePath(QStringLiteral("S"))));
    for (const char *name : {"OLD.DB", "OLD.PX", "keep.txt"})
        QVERIFY(touch(QDir(folder).filePath(QString::fromLatin1(name))));
    QVERIFY(touch(dir.filePath(QStringLiteral("S/IN.X02"))));

    const auto before = folderEntries(folder);
    QVERIFY(before);
    QCOMPARE(asListed(*before), listedAfresh(folder));
    QVERIFY(otherProgram(folder, change));
    const auto after = folderEntries(folder);
    QVERIFY(after);
    QCOMPARE(asListed(*after), listedAfresh(folder));
    // What a caller still holds stays as it was listed.
    QCOMPARE(asListed(*before).size(), 3);

    // And once more, after a change of our own.
    QVERIFY(touch(QDir(folder).filePath(QStringLiteral("OURS.X03"))));
    QCOMPARE(asListed(*folderEntries(folder)), listedAfresh(folder));
}

void TestPxFolderList::writeFindsRenamedPrimaryIndex_data()
{
    QTest::addColumn<bool>("openAgain");   // each write through a new open, as a terminal does
    QTest::newRow("same open") << false;
    QTest::newRow("new open per write") << true;
}

// KEYED.PX becomes keyed.px between two writes: the second must keep keyed.px, not
// build a KEYED.PX beside it.
void TestPxFolderList::writeFindsRenamedPrimaryIndex()
{
    QFETCH(bool, openAgain);
    QTemporaryDir dir;
    QList<Record> rows;
    for (int i = 1; i <= 50; ++i)
        rows.append({i, QStringLiteral("Name %1").arg(i)});
    QVERIFY(makeTable(dir.path(), QStringLiteral("KEYED.DB"), QStringLiteral("K:I,Name:A20"), rows, 1));
    const QString path = dir.filePath(QStringLiteral("KEYED.DB"));
    auto file = std::make_unique<PxFile>();
    QString error;
    QVERIFY2(file->open(path, true, {}, &error), qPrintable(error));
    QVERIFY2(file->insert({100, QStringLiteral("first")}, nullptr, &error), qPrintable(error));
    QVERIFY(otherProgram(dir.path(), QStringLiteral("mv KEYED.PX keyed.px")));
    if (openAgain) {
        file = std::make_unique<PxFile>();
        QVERIFY2(file->open(path, true, {}, &error), qPrintable(error));
    }
    QVERIFY2(file->insert({200, QStringLiteral("second")}, nullptr, &error), qPrintable(error));
    QVERIFY2(file->insert({75, QStringLiteral("between")}, nullptr, &error), qPrintable(error));
    const QStringList indexes = QDir(dir.path()).entryList({QStringLiteral("*.px")}, QDir::Files);
    QCOMPARE(indexes, QStringList{QStringLiteral("keyed.px")});
    verifyPrimaryIndex(*file);
    QCOMPARE(file->check(), QStringList());
}

void TestPxFolderList::writeKeepsSecondaryIndexesAsTheyAreNow_data()
{
    QTest::addColumn<QString>("setup");       // in the table's folder, before our first look
    QTest::addColumn<bool>("firstWrite");     // our first look is a write, not only a lookup
    QTest::addColumn<QString>("change");      // by another program, after our first look
    QTest::addColumn<int>("indexesAfter");
    TROVIX_NEED_FIXTURES();
    QTest::newRow("index added") << "mkdir ../S && mv CUSTOMER.X06 CUSTOMER.Y06 ../S/" << false
                                 << "mv ../S/CUSTOMER.X06 ../S/CUSTOMER.Y06 ." << 1;
    QTest::newRow("index added in lower case") << "mkdir ../S && mv CUSTOMER.X06 CUSTOMER.Y06 ../S/" << false
                                               << "mv ../S/CUSTOMER.X06 customer.x06 && mv ../S/CUSTOMER.Y06 customer.y06"
                                               << 1;
    QTest::newRow("index removed") << QString() << true << "rm CUSTOMER.X06 CUSTOMER.Y06" << 0;
    QTest::newRow("index renamed to lower case") << QString() << true
                                                 << "mv CUSTOMER.X06 customer.x06 && mv CUSTOMER.Y06 customer.y06" << 1;
    QTest::newRow("index moved out and back") << QString() << true
                                              << "mkdir ../S && mv CUSTOMER.X06 ../S/ && mv ../S/CUSTOMER.X06 ." << 1;
}

void TestPxFolderList::writeKeepsSecondaryIndexesAsTheyAreNow()
{
    QFETCH(QString, setup);
    QFETCH(bool, firstWrite);
    QFETCH(QString, change);
    QFETCH(int, indexesAfter);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = copyWithoutValidity(QStringLiteral("db/CUSTOMER.DB"), folder);
    QVERIFY(!path.isEmpty());
    if (!setup.isEmpty())
        QVERIFY(otherProgram(folder, setup));
    QString error;
    // Each write through a new open, as a terminal does.
    auto appendOne = [&](const QString &name) {
        PxFile file;
        if (!file.open(path, true, {}, &error))
            return false;
        Record row(file.fields().size());
        row[1] = name;
        return file.insert(row, nullptr, &error);
    };
    if (firstWrite)
        QVERIFY2(appendOne(QStringLiteral("Anna")), qPrintable(error));
    else
        QCOMPARE(secondaryIndexFiles(path).size(), 0);
    QVERIFY(otherProgram(folder, change));
    QVERIFY2(appendOne(QStringLiteral("Berta")), qPrintable(error));
    QVERIFY2(appendOne(QStringLiteral("Clara")), qPrintable(error));

    QCOMPARE(int(secondaryIndexFiles(path).size()), indexesAfter);
    QCOMPARE(int(indexFiles(folder, QStringLiteral("CUSTOMER"), QStringLiteral("X")).size()), indexesAfter);
    QCOMPARE(int(indexFiles(folder, QStringLiteral("CUSTOMER"), QStringLiteral("Y")).size()), indexesAfter);
    PxFile table;
    QVERIFY2(table.open(path, false, {}, &error), qPrintable(error));
    // Every index there lists the records written after it came: Berta and Clara.
    verifyAllIndexes(folder, table);
}

QTEST_GUILESS_MAIN(TestPxFolderList)
#include "tst_pxfolderlist.moc"
