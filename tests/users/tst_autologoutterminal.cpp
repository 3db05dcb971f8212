// The automatic logout in the whole terminal in tablet mode: the warning over the
// screen after the minutes set, what keeps the login, and the logout at the end of the
// count going the way "Abmelden" goes (locks, log, markers, dialogs, pages, idle screen).
#include "app/terminal.h"
#include "calendar/ui/attendancepage.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/worklocks.h"
#include "fixtures.h"
#include "qtwarnings.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/dialogclosewatcher.h"
#include "shell/ui/helpwindow.h"
#include "shell/ui/idlescreen.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "touchchecks.h"
#include "users/autologout.h"
#include "users/ui/logoutwarning.h"
#include "whenshown.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using users::AutoLogout;
using users::ui::LogoutWarning;
using State = AutoLogout::State;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));

QStringList linesOf(const QString &log)
{
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What a line says, without the time stamp: "|SB|Terminal-ID#...|abgemeldet".
QString withoutTime(const QString &line)
{
    const QStringList fields = line.trimmed().split(QLatin1Char('|'));
    return fields.mid(2).join(QLatin1Char('|'));
}

} // namespace

class TestAutoLogoutTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    app::Terminal &terminal() const { return m_t->terminal(); }
    shell::ui::MainWindow *window() const { return m_t->window(); }
    AutoLogout &autoLogout() const { return terminal().autoLogout(); }
    LogoutWarning *warning() const { return terminal().logoutWarning(); }
    bool warningShown() const { return warning() && warning()->isVisible(); }

    // Time passes without a touch, then the terminal's timer looks at the clock.
    void idle(qint64 seconds)
    {
        m_clock.advance(seconds * 1000);
        autoLogout().tick();
    }

    // The tablet terminal with the minutes set, the nurse logged in by the login dialog
    // and the minutes running from now.
    void startLoggedIn(const QByteArray &minutes = "1", QRect screen = QRect(0, 0, 1024, 768))
    {
        TerminalFixture::Options options;
        options.keyReader = false;
        options.extraArguments = {QStringLiteral("/TabletLogin")};
        options.screen = screen;
        if (!minutes.isNull())
            options.settings = "[Interface]\r\nAutoLogoutMin=" + minutes + "\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByDialog());
        autoLogout().tick();
    }

    // The user record's one-workplace marker.
    QString aktivOf(const QString &kbz) const
    {
        data::PxTable users;
        if (!users.open(m_t->tree(), QStringLiteral("GP_USER.DB")))
            return QStringLiteral("<no table>");
        for (bool more = users.first(); more; more = users.next())
            if (users.value(QStringLiteral("KBZ")).toString() == kbz)
                return users.value(QStringLiteral("AKTIV")).toString();
        return QStringLiteral("<no user %1>").arg(kbz);
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup()
    {
        m_t.reset();
        m_clock.set(kMorning);
    }

    void warningAfterAMinute_data();
    void warningAfterAMinute();
    void inputKeepsTheLogin_data();
    void inputKeepsTheLogin();
    void noTouchLogsOutAsAbmelden();
    void openDialogIsClosed();
    void pendingChangesAreAsked();
    void neverWhereNotSet_data();
    void neverWhereNotSet();
};

void TestAutoLogoutTerminal::warningAfterAMinute_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (const QSize &screen : touchScreens())
        QTest::addRow("%d", screen.width()) << screen.width() << screen.height();
}

// A minute without a touch: the warning covers the screen in the terminal's own frame,
// counts down from 30 seconds, and its button is there for a gloved finger.
void TestAutoLogoutTerminal::warningAfterAMinute()
{
    QFETCH(int, width);
    QFETCH(int, height);
    startLoggedIn("1", QRect(0, 0, width, height));
    if (QTest::currentTestFailed())
        return;
    idle(59);
    QVERIFY(!warningShown());
    idle(1);
    QVERIFY(warningShown());
    QVERIFY(warning()->isModal());
    QCOMPARE(warning()->geometry(), window()->geometry());
    QCOMPARE(warning()->windowTitle(), QStringLiteral("Automatische Abmeldung"));
    verifyFrameAndTitle(warning());
    QCOMPARE(warning()->textLabel()->text(),
             QStringLiteral("Seit 1 Minute keine Eingabe.\nSie werden in 30 Sekunden abgemeldet."));
    QPushButton *keep = warning()->keepWorkingButton();
    QCOMPARE(keep->text(), QStringLiteral("Weiterarbeiten"));
    verifyTouchTargets(warning(), QStringLiteral("warning at %1").arg(width));
    QVERIFY(keep->width() >= 300 && keep->height() >= 100);
    const shell::ui::FittedCaption caption = shell::ui::fitCaption(keep->text(), keep->font(), keep->contentsRect().size());
    QVERIFY(caption.fits);
    QCOMPARE(caption.lines, QStringList{keep->text()});
    QCOMPARE(caption.font.pointSizeF(), keep->font().pointSizeF());
    // The whole text is inside the screen.
    QLabel *text = warning()->textLabel();
    QVERIFY(text->heightForWidth(text->width()) <= text->height());
    saveScreen(warning(), QStringLiteral("autologout-warning-%1").arg(width));

    idle(12);
    QCOMPARE(warning()->textLabel()->text(),
             QStringLiteral("Seit 1 Minute keine Eingabe.\nSie werden in 18 Sekunden abgemeldet."));
    QVERIFY(terminal().currentLogin().isLoggedIn());
}

void TestAutoLogoutTerminal::inputKeepsTheLogin_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Weiterarbeiten") << "button";
    QTest::newRow("a touch beside the button") << "face";
    QTest::newRow("a key") << "key";
}

// Whatever she touches during the count-down, the warning goes and she stays logged
// in; the minutes start again from her touch.
void TestAutoLogoutTerminal::inputKeepsTheLogin()
{
    QFETCH(QString, how);
    startLoggedIn();
    if (QTest::currentTestFailed())
        return;
    idle(60);
    idle(29);
    QVERIFY(warningShown());
    if (how == QLatin1String("button"))
        m_t->touch(warning()->keepWorkingButton());
    else if (how == QLatin1String("face"))
        QTest::mouseClick(warning(), Qt::LeftButton, {}, QPoint(warning()->width() / 2, warning()->height() - 20));
    else
        QTest::keyClick(warning(), Qt::Key_Space);
    QVERIFY(!warningShown());
    QVERIFY(terminal().currentLogin().isLoggedIn());
    QCOMPARE(autoLogout().state(), State::Counting);
    idle(59);
    QVERIFY(!warningShown());
    QVERIFY(terminal().currentLogin().isLoggedIn());
    // Not a word of it in the log: nothing happened to her login.
    QVERIFY(!m_t->eventLog().contains(QStringLiteral("Automatische Abmeldung")));
    // Touches on the page itself count too.
    m_t->touch(m_t->named<QPushButton>(QStringLiteral("PgmBTN15")));
    idle(59);
    QVERIFY(!warningShown());
    idle(1);
    QVERIFY(warningShown());
}

// The end of the count-down logs her out as "Abmelden" does: the same lines after one
// of its own, her work lock given back, her marker reset, the idle screen back.
void TestAutoLogoutTerminal::noTouchLogsOutAsAbmelden()
{
    QStringList linesOfLogout[2];
    for (int automatic = 0; automatic < 2; ++automatic) {
        startLoggedIn();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(aktivOf(QStringLiteral("SB")), QStringLiteral("T"));
        QVERIFY(terminal().workLocks().acquire(data::WorkLocks::Kind::PT).isEmpty());
        const QString lock = m_t->stationFolder() + QLatin1Char('/') + data::WorkLocks::fileName(data::WorkLocks::Kind::PT);
        QVERIFY(QFile::exists(lock));
        const int before = int(linesOf(m_t->eventLog()).size());

        if (automatic) {
            idle(60);
            QVERIFY(warningShown());
            idle(29);
            QVERIFY(terminal().currentLogin().isLoggedIn());
            idle(1);
        } else {
            QVERIFY(window()->touchButton(QStringLiteral("PgmBTN21")));
        }

        QVERIFY(!warningShown());
        QVERIFY(!terminal().currentLogin().hasUser());
        QVERIFY(window()->idleCoverShown());
        QVERIFY(terminal().idleScreen()->isShown());
        QCOMPARE(window()->windowTitle(), shell::ui::MainWindow::loggedOutCaption());
        QVERIFY(!QFile::exists(lock));
        QCOMPARE(aktivOf(QStringLiteral("SB")), QStringLiteral("F"));
        QVERIFY(m_t->prompter.shown.isEmpty());
        for (const QString &line : linesOf(m_t->eventLog()).mid(before))
            linesOfLogout[automatic] << withoutTime(line);
        m_t->stop();
    }
    const QString who = QStringLiteral("1|1|SB|Terminal-ID#");
    QCOMPARE(linesOfLogout[1].size(), linesOfLogout[0].size() + 1);
    QVERIFY2(linesOfLogout[1].first().startsWith(who), qPrintable(linesOfLogout[1].first()));
    QVERIFY2(linesOfLogout[1].first().endsWith(QStringLiteral("|Automatische Abmeldung nach 1 Minute ohne Eingabe")),
             qPrintable(linesOfLogout[1].first()));
    QVERIFY2(linesOfLogout[0].last().endsWith(QStringLiteral("|abgemeldet")), qPrintable(linesOfLogout[0].join('\n')));
    // Past the terminal identifiers of two starts, the same lines.
    auto events = [](const QStringList &lines) {
        QStringList out;
        for (const QString &line : lines)
            out << line.section(QLatin1Char('|'), 0, 2) + QLatin1Char('|') + line.section(QLatin1Char('|'), 4);
        return out;
    };
    QCOMPARE(events(linesOfLogout[1].mid(1)), events(linesOfLogout[0]));
}

// She walked away from the help window: the warning comes over it, and at the logout
// the dialog close signal closes the help window as well.
void TestAutoLogoutTerminal::openDialogIsClosed()
{
    startLoggedIn();
    if (QTest::currentTestFailed())
        return;
    bool warnedOverHelp = false;
    const auto inHelp = whenShown<shell::ui::HelpWindow>([&](shell::ui::HelpWindow *help) {
        QVERIFY(help->closeWatcher() && help->closeWatcher()->isArmed());
        idle(60);
        warnedOverHelp = warningShown() && QApplication::activeModalWidget() == warning();
        idle(30);
        // Still logged in is a failure, not a test that waits for ever.
        if (terminal().currentLogin().hasUser())
            help->reject();
    });
    // The help window runs its own loop until it is closed.
    QVERIFY(window()->touchButton(QStringLiteral("PgmBTN18")));
    QVERIFY(*inHelp);
    QVERIFY(warnedOverHelp);
    QVERIFY(!terminal().currentLogin().hasUser());
    QVERIFY(window()->idleCoverShown());
    QVERIFY(window()->findChildren<shell::ui::HelpWindow *>().isEmpty()
            || !window()->findChild<shell::ui::HelpWindow *>()->isVisible());
}

// A page with a change not yet saved: the usual question about it, answered as an
// unattended terminal answers it ("Ja" after its five seconds), the change kept.
void TestAutoLogoutTerminal::pendingChangesAreAsked()
{
    startLoggedIn();
    if (QTest::currentTestFailed())
        return;
    const auto picked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *dialog) {
        QTableWidget *grid = dialog->grid();
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->text() == QStringLiteral("1001"))
                dialog->moveTo(row);
        dialog->finish();
    });
    QVERIFY(window()->touchButton(QStringLiteral("PgmBTN6")));
    QVERIFY(*picked);
    QCOMPARE(window()->currentPage(), shell::Page::AnwTabSheet);
    auto *page = m_t->named<calendar::ui::AttendancePage>(QStringLiteral("AnwTabSheet"));
    QVERIFY(page);
    const int today = page->sheet().view().cellOfDay(kMorning.date().day());
    QVERIFY(today >= 0);
    m_t->touch(page->cell(today));
    page->setChooser([](const QList<QPair<QString, QString>> &, QWidget *) { return QStringLiteral("UR"); });
    m_t->touch(page->enterButton());
    QVERIFY(page->sheet().hasPendingChanges());

    idle(60);
    idle(30);
    QVERIFY(!terminal().currentLogin().hasUser());
    QCOMPARE(m_t->prompter.texts(), QStringList{QStringLiteral("Änderungen speichern?          ")});
    QCOMPARE(m_t->prompter.shown.first().unattendedResult(), int(shell::ResultYes));
    QVERIFY(!page->sheet().hasPendingChanges());
    QVERIFY(window()->idleCoverShown());
    bool saved = false;
    for (const data::Record &row : readAll(m_t->tree() + QStringLiteral("/1"), QStringLiteral("GP_Anwesen.DB")))
        for (const data::Value &value : row)
            saved = saved || value.toString() == QStringLiteral("UR");
    QVERIFY2(saved, "the code entered before the logout is in the attendance table");
}

void TestAutoLogoutTerminal::neverWhereNotSet_data()
{
    QTest::addColumn<QByteArray>("minutes");
    QTest::addColumn<bool>("tablet");
    QTest::newRow("0 in tablet mode") << QByteArray("0") << true;
    QTest::newRow("not in the file") << QByteArray() << true;
    QTest::newRow("not a number") << QByteArray("bald") << true;
    // A key stays on its reader: the next tap would log her in again.
    QTest::newRow("1 with a key reader") << QByteArray("1") << false;
}

void TestAutoLogoutTerminal::neverWhereNotSet()
{
    QFETCH(QByteArray, minutes);
    QFETCH(bool, tablet);
    if (tablet) {
        startLoggedIn(minutes);
    } else {
        TerminalFixture::Options options;
        options.settings = "[Interface]\r\nAutoLogoutMin=" + minutes + "\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        autoLogout().tick();
    }
    if (QTest::currentTestFailed())
        return;
    for (int hour = 0; hour < 10; ++hour)
        idle(3600);
    QVERIFY(!warningShown());
    QCOMPARE(autoLogout().state(), State::Off);
    QVERIFY(terminal().currentLogin().isLoggedIn());
}

QTEST_MAIN(TestAutoLogoutTerminal)
#include "tst_autologoutterminal.moc"
