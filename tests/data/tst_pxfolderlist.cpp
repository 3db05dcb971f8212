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

// The listing kept through a watch, or (as on a network share) listed every time.
class WatchSetting {
public:
    explicit WatchSetting(bool watched)
    {
        if (watched)
            qunsetenv("TROVIX_NO_FOLDER_WATCH");
        else
            qputenv("TROVIX_NO_FOLDER_WATCH", "1");
    }
    ~WatchSetting() { qunsetenv("TROVIX_NO_FOLDER_WATCH"); }
};

// Each row once with the folder watched and once listed every time.
template <typename AddRow>
void bothWays(AddRow addRow)
{
    for (bool watched : {true, false})
        addRow(watched, watched ? "" : " (listed every time)");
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
    void unwatchedFolderListedOncePerScope();
};

void TestPxFolderList::listingFollowsOtherPrograms_data()
{
    // Run in the folder F, which holds OLD.DB, OLD.PX and keep.txt; ../S holds IN.X02.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("watched");
    const QList<QPair<const char *, const char *>> changes = {
        {"file created", "touch NEW.X01"},
        {"file removed", "rm OLD.DB"},
        {"renamed to lower case", "mv OLD.PX old.px"},
        {"moved in", "mv ../S/IN.X02 ."},
        {"moved out", "mv OLD.PX ../S/"},
        {"renamed over another file", "mv keep.txt OLD.PX"},
        {"file replaced by a folder", "rm OLD.PX && mkdir OLD.PX"},
        {"link created", "ln -s OLD.DB LINK.DB"},
        {"created and removed again", "touch GONE.Y01 && rm GONE.Y01"},
        {"removed and created again", "rm OLD.PX && touch OLD.PX"},
        {"hard link", "ln OLD.DB TWIN.DB"},
        {"many files", "i=0; while [ $i -lt 400 ]; do touch T$i.DB; i=$((i+1)); done"},
        {"folder moved away, another in its place", "cd .. && mv F F.old && mkdir F && touch F/OTHER.DB"},
        {"folder removed and made anew", "cd .. && rm -r F && mkdir F"},
        {"nothing", "true"},
    };
    bothWays([&](bool watched, const char *how) {
        for (const auto &[name, change] : changes)
            QTest::addRow("%s%s", name, how) << QString::fromLatin1(change) << watched;
    });
}

void TestPxFolderList::listingFollowsOtherPrograms()
{
    QFETCH(QString, change);
    QFETCH(bool, watched);
    const WatchSetting setting(watched);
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
    QTest::addColumn<bool>("watched");
    bothWays([](bool watched, const char *how) {
        QTest::addRow("same open%s", how) << false << watched;
        QTest::addRow("new open per write%s", how) << true << watched;
    });
}

// KEYED.PX becomes keyed.px between two writes: the second must keep keyed.px, not
// build a KEYED.PX beside it.
void TestPxFolderList::writeFindsRenamedPrimaryIndex()
{
    QFETCH(bool, openAgain);
    QFETCH(bool, watched);
    const WatchSetting setting(watched);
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
    QTest::addColumn<bool>("watched");
    TROVIX_NEED_FIXTURES();
    const char *aside = "mkdir ../S && mv CUSTOMER.X06 CUSTOMER.Y06 ../S/";
    bothWays([&](bool watched, const char *how) {
        QTest::addRow("index added%s", how) << aside << false << "mv ../S/CUSTOMER.X06 ../S/CUSTOMER.Y06 ." << 1 << watched;
        QTest::addRow("index added in lower case%s", how)
            << aside << false << "mv ../S/CUSTOMER.X06 customer.x06 && mv ../S/CUSTOMER.Y06 customer.y06" << 1 << watched;
        QTest::addRow("index removed%s", how) << QString() << true << "rm CUSTOMER.X06 CUSTOMER.Y06" << 0 << watched;
        QTest::addRow("index renamed to lower case%s", how)
            << QString() << true << "mv CUSTOMER.X06 customer.x06 && mv CUSTOMER.Y06 customer.y06" << 1 << watched;
        QTest::addRow("index moved out and back%s", how)
            << QString() << true << "mkdir ../S && mv CUSTOMER.X06 ../S/ && mv ../S/CUSTOMER.X06 ." << 1 << watched;
    });
}

void TestPxFolderList::writeKeepsSecondaryIndexesAsTheyAreNow()
{
    QFETCH(QString, setup);
    QFETCH(bool, firstWrite);
    QFETCH(QString, change);
    QFETCH(int, indexesAfter);
    QFETCH(bool, watched);
    const WatchSetting setting(watched);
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

// A write on a share lists its folder once: what another program does meanwhile is
// seen by the next write, and a folder that is watched is followed throughout.
void TestPxFolderList::unwatchedFolderListedOncePerScope()
{
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("A.DB"))));
    {
        const WatchSetting setting(false);
        const FolderListingScope write;
        QCOMPARE(asListed(*folderEntries(dir.path())), QStringList{QStringLiteral("A.DB file")});
        QVERIFY(otherProgram(dir.path(), QStringLiteral("touch B.DB")));
        QCOMPARE(asListed(*folderEntries(dir.path())), QStringList{QStringLiteral("A.DB file")});
    }
    {
        const WatchSetting setting(false);
        QCOMPARE(asListed(*folderEntries(dir.path())), listedAfresh(dir.path()));
    }
    const FolderListingScope write;
    QCOMPARE(asListed(*folderEntries(dir.path())), listedAfresh(dir.path()));
    if (!folderListingKept(dir.path()))
        QSKIP("the temporary folder lies where no watch follows it; it is listed as a share is");
    QVERIFY(otherProgram(dir.path(), QStringLiteral("touch C.DB")));
    QCOMPARE(asListed(*folderEntries(dir.path())), listedAfresh(dir.path()));
}

QTEST_GUILESS_MAIN(TestPxFolderList)
#include "tst_pxfolderlist.moc"
