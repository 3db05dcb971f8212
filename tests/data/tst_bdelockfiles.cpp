// The event log line on the lock files of Borland's engine in the session's folders:
// found whatever the case of their names, each folder named once, "keine" where none is.
#include "data/bdelockfiles.h"
#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::data;

// Each data row names the files to create and the whole line expected for them. note() lays out a
// temporary tree with the program folder at its root, client 1 below it and station 2 below that,
// puts the files in, points a session at the three folders and compares the complete text.
class TestBdeLockFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void note_data();
    void note();
};

void TestBdeLockFiles::note_data()
{
    QTest::addColumn<QStringList>("files");   // relative to the program folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{}
                          << QStringLiteral("BDE-Sperrdateien: Programmordner keine; Mandantenordner keine; Stationsordner keine");
    QTest::newRow("net file and table locks")
        << QStringList{QStringLiteral("PDOXUSRS.NET"), QStringLiteral("1/PDOXUSRS.LCK"), QStringLiteral("1/PARADOX.LCK")}
        << QStringLiteral("BDE-Sperrdateien: Programmordner PDOXUSRS.NET; Mandantenordner PDOXUSRS.LCK, PARADOX.LCK; "
                          "Stationsordner keine");
    // These files are created in lower and mixed case while the expected line has capitals, so the
    // note must print a fixed spelling and not the name found on disk.
    QTest::newRow("names in any case") << QStringList{QStringLiteral("pdoxusrs.net"), QStringLiteral("1/2/Paradox.lck")}
                                       << QStringLiteral("BDE-Sperrdateien: Programmordner PDOXUSRS.NET; Mandantenordner keine; "
                                                         "Stationsordner PARADOX.LCK");
}

void TestBdeLockFiles::note()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("1/2")));
    // The files are opened and left empty, so names alone have to be enough for the note. Each one
    // is closed by its destructor at the end of the pass, before the session looks.
    for (const QString &f : std::as_const(files)) {
        QFile file(root.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DatabaseSession session;
    session.setProgramFolder(root.path());
    session.setWorkFolder(root.path());
    QVERIFY(session.setClient(QStringLiteral("1")));
    QVERIFY(session.setStation(QStringLiteral("2")));
    QCOMPARE(bdeLockFilesNote(session), expected);
}

QTEST_GUILESS_MAIN(TestBdeLockFiles)
#include "tst_bdelockfiles.moc"
