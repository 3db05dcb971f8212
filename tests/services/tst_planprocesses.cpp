// Two terminals opening the plan page on one demo tree at the same moment, and a
// terminal killed in the middle of the transfer: real processes, real lock files.
#include "demotree.h"
#include "fixtures.h"
#include "workerprocess.h"

#include "data/worklocks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;

namespace {

// The trees are built for this day and the workers receive it as an argument, so the counts do not
// depend on the date of the test run.
const QDate kDay(2025, 3, 10);

// Starts the worker program with, in this order, tree, terminal id, login name, go file and day. A
// worker whose go file already exists starts its transfer without a signal from the test.
class Worker : public test::WorkerProcess {
public:
    Worker(const QString &root, const QString &id, const QString &login, const QString &go)
        : WorkerProcess(QStringLiteral(PLANWORKER), {root, id, login, go, kDay.toString(Qt::ISODate)})
    {
    }
};

QString buildTree(QTemporaryDir &dir)
{
    // A failed build prints its reason; the path is returned in either case.
    demo::DemoTreeOptions options;
    options.today = kDay;
    QString error;
    if (!demo::buildDemoTree(dir.path(), options, &error))
        qWarning("%s", qPrintable(error));
    return dir.path();
}

QString station(const QString &root)
{
    return demo::stationFolder(root, 1, 1);
}

// Planned services from the day on, and how many of them are the same service twice.
QPair<int, int> plannedFromDay(const QString &root)
{
    // -1 marks a table that could not be opened and stays distinct from 0, an opened table with no
    // planned service from the day on.
    data::PxTable t;
    if (!t.open(station(root), QStringLiteral("PD_PFLTERMINE.DB")))
        return {-1, -1};
    int count = 0;
    QSet<QString> seen;
    int twice = 0;
    for (bool ok = t.first(); ok; ok = t.next()) {
        if (t.value(u"DATUM").toDate() < kDay)
            continue;
        ++count;
        // Six fields together identify a planned service. The separator keeps neighbouring values
        // apart: 1 and 12 would otherwise read the same as 11 and 2.
        const QString key = QStringList{t.value(u"BNR").toString(), t.value(u"DATUM").toString(),
                                        t.value(u"BEGINN").toString(), t.value(u"LSTNR").toString(),
                                        t.value(u"SCHICHT").toString(), t.value(u"INTBTRLSTNR").toString()}
                                .join(u'|');
        // Counts the surplus records: a service present three times adds 2.
        if (seen.contains(key))
            ++twice;
        seen.insert(key);
    }
    return {count, twice};
}

int transferredCount(const QString &line)
{
    // "transferred " has 12 characters, so "transferred 0" gives 0. A refusal, or the empty line
    // of a wait without result, gives -1 and cannot be taken for a transfer that added nothing.
    return line.startsWith(QLatin1String("transferred ")) ? line.mid(12).toInt() : -1;
}

} // namespace

// Workers run as separate processes on a shared tree and report by lines of output, which waitFor
// picks out by their beginning. The tests compare those reports with the planned-services table
// and the lock file on disk.
class TstPlanProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoTerminalsAtOnce()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        const QString go = dir.filePath(QStringLiteral("go"));
        Worker a(root, QStringLiteral("00000001"), QStringLiteral("SCHW"), go);
        Worker b(root, QStringLiteral("00000002"), QStringLiteral("MAIER"), go);
        QCOMPARE(a.waitFor({QStringLiteral("ready")}), QStringLiteral("ready"));
        QCOMPARE(b.waitFor({QStringLiteral("ready")}), QStringLiteral("ready"));
        // Written once both workers have reported ready, so neither gets a head start from its
        // program start.
        QVERIFY(test::writeBytes(go, "go"));

        const QStringList outcome = {QStringLiteral("transferred"), QStringLiteral("refused")};
        const QString ra = a.waitFor(outcome);
        const QString rb = b.waitFor(outcome);
        QVERIFY2(!ra.isEmpty() && !rb.isEmpty(), qPrintable(a.lines.join(u'\n') + QLatin1Char('\n') + b.lines.join(u'\n')));
        // Either terminal may win the race; the checks are phrased for winner and loser, whichever
        // they are.
        const bool aWon = ra.startsWith(QLatin1String("transferred"));
        const QString won = aWon ? ra : rb;
        const QString lost = aWon ? rb : ra;
        QVERIFY2(transferredCount(won) > 0, qPrintable(won));
        const QString winner = aWon ? QStringLiteral("SCHW") : QStringLiteral("MAIER");
        // The holder's name is expected filled up with underscores on the left to 40 characters:
        // 36 before SCHW, 35 before MAIER.
        QCOMPARE(lost, QStringLiteral("refused ")
                           + data::WorkLocks::planningHeldMessage(QString(40 - winner.size(), u'_') + winner));

        a.quit();
        b.quit();
        QVERIFY(!QFile::exists(station(root) + QStringLiteral("/KV_LLOCK.LCK")));
        const QPair<int, int> planned = plannedFromDay(root);
        // Equal numbers mean that the refused terminal wrote nothing and that the planned services
        // from the day on all come from the winner.
        QCOMPARE(planned.first, transferredCount(won));
        QCOMPARE(planned.second, 0);

        // Opening the page again that day adds nothing.
        Worker again(root, QStringLiteral("00000002"), QStringLiteral("MAIER"), go);
        // A transfer of 0 and not a refusal: the lock is free again, and services already taken
        // over are recognised.
        QCOMPARE(again.waitFor(outcome), QStringLiteral("transferred 0"));
        again.quit();
    }

    void terminalKilledDuringTheTransfer()
    {
        // What one undisturbed transfer writes on this tree.
        QTemporaryDir cleanDir;
        const QString clean = buildTree(cleanDir);
        const QString cleanGo = cleanDir.filePath(QStringLiteral("go"));
        QVERIFY(test::writeBytes(cleanGo, "go"));
        int expected = -1;
        {
            Worker w(clean, QStringLiteral("00000001"), QStringLiteral("SCHW"), cleanGo);
            expected = transferredCount(w.waitFor({QStringLiteral("transferred"), QStringLiteral("refused")}));
            w.quit();
        }
        // Also catches the -1 of a refused or missing transfer. The number must be large enough
        // that a terminal stopped at rule 12 still has work left.
        QVERIFY(expected > 20);

        QTemporaryDir dir;
        const QString root = buildTree(dir);
        const QString go = dir.filePath(QStringLiteral("go"));
        QVERIFY(test::writeBytes(go, "go"));
        {
            Worker victim(root, QStringLiteral("00000001"), QStringLiteral("SCHW"), go);
            // The progress line shows that the transfer is under way; the process is then killed
            // without a chance to release its lock.
            QCOMPARE(victim.waitFor({QStringLiteral("rule 12")}), QStringLiteral("rule 12"));
            victim.kill();
        }
        // The lock stays behind; every record written so far is whole.
        QVERIFY(QFile::exists(station(root) + QStringLiteral("/KV_LLOCK.LCK")));
        const QPair<int, int> partial = plannedFromDay(root);
        // A range and not an exact number, since the worker may write further records between its
        // line and the kill. The lower bound rules out a table that can no longer be opened.
        QVERIFY2(partial.first >= 0 && partial.first < expected, qPrintable(QString::number(partial.first)));
        QCOMPARE(partial.second, 0);

        // Another terminal is still refused ...
        {
            Worker other(root, QStringLiteral("00000002"), QStringLiteral("MAIER"), go);
            const QString r = other.waitFor({QStringLiteral("transferred"), QStringLiteral("refused")});
            QVERIFY2(r.startsWith(QLatin1String("refused ")) && r.contains(QLatin1String("\"SCHW\"")), qPrintable(r));
            other.quit();
        }
        // ... the killed terminal takes its own lock over and completes the day's plan.
        Worker restarted(root, QStringLiteral("00000001"), QStringLiteral("SCHW"), go);
        const QString r = restarted.waitFor({QStringLiteral("transferred"), QStringLiteral("refused")});
        // The restarted terminal adds just the missing part. If 30 were expected and 11 written
        // before the kill, it has to report 19, and the table then holds 30 with none twice.
        QCOMPARE(transferredCount(r), expected - partial.first);
        QVERIFY(restarted.waitFor({QStringLiteral("event")}).contains(QLatin1String("nach Programmabsturz entfernt")));
        restarted.quit();
        const QPair<int, int> planned = plannedFromDay(root);
        QCOMPARE(planned.first, expected);
        QCOMPARE(planned.second, 0);
    }
};

// No widgets are created in this process, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstPlanProcesses)
#include "tst_planprocesses.moc"
