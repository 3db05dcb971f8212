// The timers of the message service without a window: what starts after each kind of
// login, in what order the dialog login's notices come, what the periodic check does,
// what stops at logout; and the idle screen's counts, read off the user-interface thread.
#include "demotree.h"
#include "fixtures.h"

#include "reports/messagenotices.h"
#include "reports/shiftcountreader.h"
#include "shell/settings/terminalsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::reports;

namespace {

constexpr int kNoticeMs = 20;
constexpr int kPeriodicMs = 40;

// What the hooks were asked, in order.
struct Calls {
    QStringList log;
    bool loggedIn = true;

    MessageNotices::Hooks hooks()
    {
        MessageNotices::Hooks h;
        h.checkInbox = [this](InboxCheck::Ask ask) { log << (ask == InboxCheck::Ask::Yes ? "ask" : "count"); };
        h.openAppointments = [this] { log << "appointments"; };
        h.loggedIn = [this] { return loggedIn; };
        h.refreshIdleCounts = [this] { log << "idle"; };
        return h;
    }
};

LoginNotices notices(bool showTerm, bool showNach, bool perm, LoginKind kind)
{
    shell::TerminalSettings s;
    s.showTerm = showTerm;
    s.showNach = showNach;
    s.showNachPerm = perm;
    return loginNotices(s, kind);
}

ShiftCountSource sourceOf(const QString &root, const QString &station = QStringLiteral("1"))
{
    return {root + QLatin1Char('/'), root + QStringLiteral("/TOUCHTMP"), QStringLiteral("1"), station};
}

} // namespace

class TstMessageNotices : public QObject {
    Q_OBJECT

    QTemporaryDir m_tree;

private Q_SLOTS:
    void initTestCase()
    {
        demo::DemoTreeOptions options;
        options.today = QDate(2025, 3, 10);
        QString error;
        QVERIFY2(demo::buildDemoTree(m_tree.path(), options, &error), qPrintable(error));
        QVERIFY(QDir().mkpath(m_tree.filePath(QStringLiteral("TOUCHTMP"))));
    }

    void afterLogin_data()
    {
        QTest::addColumn<bool>("showTerm");
        QTest::addColumn<bool>("showNach");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("atOnce");       // during loggedIn()
        QTest::addColumn<QStringList>("afterwards");   // once the timers have fired
        QTest::newRow("key, appointments") << true << true << true << QStringList{"count"}
                                           << QStringList{"count", "appointments"};
        QTest::newRow("key, messages") << false << true << true << QStringList{} << QStringList{"ask"};
        QTest::newRow("key, nothing") << false << false << true << QStringList{"count"} << QStringList{"count"};
        // The dialog login: after the completion, the question first, then the overview.
        QTest::newRow("dialog, both") << true << true << false << QStringList{} << QStringList{"ask", "appointments"};
        QTest::newRow("dialog, appointments") << true << false << false << QStringList{"count"}
                                              << QStringList{"count", "appointments"};
        QTest::newRow("dialog, nothing") << false << false << false << QStringList{"count"} << QStringList{"count"};
    }
    void afterLogin()
    {
        QFETCH(bool, showTerm);
        QFETCH(bool, showNach);
        QFETCH(bool, key);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, afterwards);
        Calls calls;
        MessageNotices n(calls.hooks(), {kNoticeMs, 60000});
        n.loggedIn(notices(showTerm, showNach, false, key ? LoginKind::Key : LoginKind::Dialog));
        QCOMPARE(calls.log, atOnce);
        QCOMPARE(n.appointmentTimer().isActive(), key && showTerm);
        QCOMPARE(n.messageTimer().isActive(), key && !showTerm && showNach);
        QVERIFY(!n.periodicTimer().isActive());
        QTRY_COMPARE(calls.log, afterwards);
        // Each notice once: the start-up timers are one shot and have stopped.
        QVERIFY(n.appointmentTimer().isSingleShot() && n.messageTimer().isSingleShot());
        QVERIFY(!n.appointmentTimer().isActive() && !n.messageTimer().isActive());
    }

    // Logged out before the half second is over: the notice does not come.
    void startUpTimerAfterALogout_data()
    {
        QTest::addColumn<bool>("showTerm");
        QTest::newRow("appointments") << true;
        QTest::newRow("messages") << false;
    }
    void startUpTimerAfterALogout()
    {
        QFETCH(bool, showTerm);
        Calls calls;
        MessageNotices n(calls.hooks(), {kNoticeMs, 60000});
        n.loggedIn(notices(showTerm, true, false, LoginKind::Key));
        calls.loggedIn = false;
        n.loggedOut();
        QVERIFY(!n.appointmentTimer().isActive() && !n.messageTimer().isActive());
        // Even a timeout already under way asks whether someone is logged in.
        calls.log.clear();
        QMetaObject::invokeMethod(const_cast<QTimer *>(showTerm ? &n.appointmentTimer() : &n.messageTimer()), "timeout",
                                  Qt::DirectConnection);
        QVERIFY2(calls.log.isEmpty(), qPrintable(calls.log.join(u' ')));
    }

    void periodicCheckWhileLoggedIn()
    {
        Calls calls;
        MessageNotices n(calls.hooks(), {kNoticeMs, kPeriodicMs});
        n.loggedIn(notices(false, false, true, LoginKind::Key));
        QVERIFY(n.periodicTimer().isActive());
        QVERIFY(!n.idleTimer().isActive());
        QTRY_VERIFY(calls.log.count("count") >= 3);
        QVERIFY(!calls.log.contains("ask") && !calls.log.contains("idle"));
        // At logout the check stops, the idle screen's counts take over.
        calls.loggedIn = false;
        n.loggedOut();
        QVERIFY(!n.periodicTimer().isActive());
        QVERIFY(n.idleTimer().isActive());
        QCOMPARE(calls.log.last(), QStringLiteral("idle"));
        const qsizetype counted = calls.log.count("count");
        QTRY_VERIFY(calls.log.count("idle") >= 3);
        QCOMPARE(calls.log.count("count"), counted);
        // The next login without the periodic switch: neither timer runs.
        calls.loggedIn = true;
        n.loggedIn(notices(false, false, false, LoginKind::Key));
        QVERIFY(!n.periodicTimer().isActive() && !n.idleTimer().isActive());
    }

    void countsOfTheDemoStation()
    {
        const ShiftCounts counts = readShiftCounts(sourceOf(m_tree.path()));
        QVERIFY(counts.read);
        // Station 1 runs the early, late and night shift; each has one unread message.
        QCOMPARE(counts.perShift, (QList<QPair<QString, int>>{{"Frühschicht", 1}, {"Spätschicht", 1}, {"Nachtschicht", 1}}));
        QCOMPARE(idleCountsText(counts), QStringLiteral("Ungelesene Nachrichten an die Schichten\nFrühschicht:\u00A01   "
                                                        "Spätschicht:\u00A01   Nachtschicht:\u00A01"));
    }

    // Nothing to show: the line disappears rather than showing a guess.
    void nothingToShow_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("removeInbox");
        QTest::newRow("unknown station") << "9" << false;
        QTest::newRow("no inbox") << "1" << true;
    }
    void nothingToShow()
    {
        QFETCH(QString, station);
        QFETCH(bool, removeInbox);
        QTemporaryDir copy;
        QVERIFY(test::copyTree(m_tree.path(), copy.path()));
        if (removeInbox)
            QVERIFY(QFile::remove(copy.filePath(QStringLiteral("1/GP_RECLOG.DB"))));
        const ShiftCounts counts = readShiftCounts(sourceOf(copy.path(), station));
        QVERIFY(!counts.read);
        QVERIFY(counts.perShift.isEmpty());
        QCOMPARE(idleCountsText(counts), QString());
    }

    void readerRunsOffTheCallersThread()
    {
        ShiftCountReader reader;
        QVERIFY(!reader.busy());
        QVERIFY(!reader.take());
        QVERIFY(reader.start(sourceOf(m_tree.path())));
        // One read at a time: the next waits for it to come back.
        const bool second = reader.start(sourceOf(m_tree.path()));
        QTRY_VERIFY(!reader.busy());
        const std::optional<ShiftCounts> counts = reader.take();
        QVERIFY(counts && counts->read);
        QCOMPARE(counts->perShift.size(), 3);
        if (!second)
            QVERIFY(!reader.take());
        QVERIFY(reader.start(sourceOf(m_tree.path())));
        QTRY_VERIFY(!reader.busy());
        QVERIFY(reader.take().has_value());
    }
};

QTEST_GUILESS_MAIN(TstMessageNotices)
#include "tst_messagenotices.moc"
