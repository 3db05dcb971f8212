/*
 * Drives the nurse-call display together with an idle screen on a plain window and checks what a
 * person in front of it would see. Calls take one of two routes: records appended to a protocol
 * file, which the watch notices and reports, or the watch's signals emitted directly, which skips
 * file and waiting. Either way the display creates or removes a label on the window and hides or
 * returns the logo. The idle screen has to be shown before a call can appear, and the file route
 * also needs the watch to have settled.
 */
#include "fixtures.h"
#include "qtwarnings.h"
#include "nursecall/callnotice.h"
#include "nursecall/ui/calllabel.h"
#include "nursecall/ui/nursecalldisplay.h"
#include "shell/ui/idlescreen.h"
#include "watchfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

using namespace trovix;
using namespace trovix::nursecall;
using trovix::nursecall::ui::CallLabel;
using trovix::nursecall::ui::NurseCallDisplay;
using trovix::shell::IdleSettings;
using trovix::shell::ui::IdleScreen;
using test::callLine;
using State = NurseCallWatch::State;

namespace {

// An idle screen alone on a window as large as the screen, with the logo of the
// program folder and the nurse-call display in its hooks, as the terminal builds it.
struct IdleFixture {
    // The order matters: the logo files exist before setSetup() names their folder, the display
    // fills the hooks before the idle screen is built with them, and attach() needs the finished
    // idle screen.
    explicit IdleFixture(const QSize &screen = QSize(1024, 768), const IdleSettings &settings = stillLogo(),
                         bool tablet = false)
    {
        QImage logo(500, 169, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QDir().mkpath(program.filePath(QStringLiteral("Bilder")));
        logo.save(program.filePath(QStringLiteral("Bilder/kv_tx_anmeldung.jpg")), "JPG");
        logo.save(program.filePath(QStringLiteral("Bilder/kv_tx_anmeldung_i.jpg")), "JPG");

        cover = std::make_unique<QWidget>();
        cover->resize(screen);
        // A child widget counts as visible only while its window is shown, so without this the
        // isVisible() checks on logo and label would fail.
        cover->show();
        display = std::make_unique<NurseCallDisplay>(lr.options());
        IdleScreen::Hooks hooks;
        display->fillHooks(hooks);
        idle = std::make_unique<IdleScreen>(cover.get(), hooks);
        display->attach(idle.get());
        idle->setSetup({program.path() + QLatin1Char('/'), tablet, settings});
    }
    ~IdleFixture()
    {
        // The idle screen goes before the display that filled its hooks, and both go while the
        // window still exists. The remaining members are then destroyed in reverse order of
        // declaration, so cover has to stay declared above the two.
        idle.reset();
        display.reset();
    }

    static IdleSettings stillLogo()
    {
        IdleSettings s;
        s.useMovingLogo = false;
        return s;
    }
    // Shows the idle screen on today's file with one cleared call and waits for the
    // watch and its first look.
    bool showWatching()
    {
        // Returns false if the file cannot be written or the watch has not settled within five
        // seconds. Waiting for the pending check too means that a record appended afterwards is a
        // new change and not part of the first look.
        if (!test::writeFile(lr.file(), callLine(3, '0')))
            return false;
        idle->show();
        return QTest::qWaitFor(
            [this] { return display->watch().state() == State::Watching && !display->watch().checkPending(); },
            5000);
    }
    // Tests also emit signals through this reference to play a call without touching the file.
    NurseCallWatch &watch() { return display->watch(); }
    // Null while no call is shown. The label is freed when the call ends, so tests ask again
    // instead of keeping the pointer across a clearing.
    CallLabel *label() const { return display->label(); }

    test::ProtocolFolder lr;
    QTemporaryDir program;
    std::unique_ptr<QWidget> cover;
    std::unique_ptr<NurseCallDisplay> display;
    std::unique_ptr<IdleScreen> idle;
};

bool centredIn(const QWidget *widget, const QSize &area)
{
    // QRect::center() rounds down: a label spanning x from 0 to 1023 has its centre at 511, while
    // 1024 / 2 is 512. Hence the tolerance of one pixel.
    const QPoint centre = widget->geometry().center();
    return qAbs(centre.x() - area.width() / 2) <= 1 && qAbs(centre.y() - area.height() / 2) <= 1;
}

} // namespace

class TestNurseCallDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row.
    void init() { test::failOnQtWarnings(); }

    void callBlinksInTheMiddle();
    void clearedCallGivesTheLogoBack();
    void labelBySize_data();
    void labelBySize();
    void logoIsHiddenInsteadOfMoved();
    void loginFreesTheLabel();
    void anotherProcessAppends_data();
    void anotherProcessAppends();
    void loginDialogPausesAndResumes();
    void nothingWithoutAnIdleScreen();
    void tapOnTheLabelStartsALogin();
};

// Room 0012 with "1" at position 30: "Ruf Zimmer 12", Tahoma bold red, blinking a
// second lit and a second dark, in the middle of the screen; the logo gives way.
void TestNurseCallDisplay::callBlinksInTheMiddle()
{
    IdleFixture f;
    QVERIFY(f.showWatching());
    QVERIFY(f.idle->logo()->isVisible());
    QVERIFY(!f.display->callLabelShown());
    QVERIFY(test::appendTo(f.lr.file(), callLine(12)));
    // The watch lets a second pass between a notification and its check, so the label cannot be
    // expected at once; two seconds is the limit the display has to keep.
    QTRY_VERIFY_WITH_TIMEOUT(f.label(), 2000);

    CallLabel *label = f.label();
    QCOMPARE(label->text(), QStringLiteral("Ruf Zimmer 12"));
    QCOMPARE(label->parentWidget(), f.cover.get());
    QCOMPARE(label->font().families().value(0), QStringLiteral("Tahoma"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pointSize(), 80);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(label->isVisible());
    QVERIFY(centredIn(label, QSize(1024, 768)));
    QVERIFY(f.cover->rect().contains(label->geometry()));
    QVERIFY(!f.idle->logo()->isVisible());
    QVERIFY(f.display->callLabelShown());

    QVERIFY(label->isBlinking());
    QCOMPARE(label->blinkTimer().interval(), 1000);
    // Has to be checked soon after the label appears, since the first change to dark follows after
    // one interval of 1000 ms. The waits below allow 1500 ms, one interval and a half.
    QVERIFY(label->isLit());
    QCOMPARE(label->textColour(), QColor(255, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!label->isLit(), 1500);
    // In the dark phase the text is fully transparent; the label itself stays in place, so its
    // geometry does not change with the blinking.
    QCOMPARE(label->textColour().alpha(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(label->isLit(), 1500);
    QCOMPARE(label->textColour(), QColor(255, 0, 0));
}

// "0" at position 30: the label goes and the logo returns.
void TestNurseCallDisplay::clearedCallGivesTheLogoBack()
{
    IdleFixture f;
    QVERIFY(f.showWatching());
    QVERIFY(test::appendTo(f.lr.file(), callLine(12)));
    QTRY_VERIFY_WITH_TIMEOUT(f.label(), 2000);
    QVERIFY(test::appendTo(f.lr.file(), callLine(12, '0')));
    QTRY_VERIFY_WITH_TIMEOUT(!f.label(), 2000);
    QVERIFY(f.idle->logo()->isVisible());
    QVERIFY(!f.display->callLabelShown());
    // Searches the window itself, so a label that the display has forgotten but not deleted would
    // be found as well.
    QVERIFY(f.cover->findChildren<CallLabel *>().isEmpty());
}

void TestNurseCallDisplay::labelBySize_data()
{
    // The sizes do not grow steadily with the width: 1152 gets 40 points although the narrower
    // 1024 gets 80, and 1366 and 1920 share 120. A value cannot be worked out from its neighbours.
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("points");
    QTest::newRow("800") << QSize(800, 600) << 60;
    QTest::newRow("1024") << QSize(1024, 768) << 80;
    QTest::newRow("1280") << QSize(1280, 1024) << 100;
    QTest::newRow("1366") << QSize(1366, 768) << 120;
    QTest::newRow("1152") << QSize(1152, 864) << 40;
    QTest::newRow("1920") << QSize(1920, 1080) << 120;
}

// The font follows the screen's width; the longest room number stays on the screen,
// wrapped where it is wider, and in its middle.
void TestNurseCallDisplay::labelBySize()
{
    QFETCH(QSize, screen);
    QFETCH(int, points);
    IdleFixture f(screen);
    f.idle->show();
    // The signal reaches the display directly, so the label exists as soon as the emit returns and
    // no wait is needed.
    Q_EMIT f.watch().callOpened(QStringLiteral("1234"));
    CallLabel *label = f.label();
    QVERIFY(label);
    QCOMPARE(label->font().pointSize(), points);
    // The width alone decides the size; label and CallNotice have to agree on it.
    QCOMPARE(CallNotice::fontPointSize(screen.width()), points);
    QVERIFY2(QRect(QPoint(0, 0), screen).contains(label->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(label->x()).arg(label->y()).arg(label->width()).arg(label->height())));
    QVERIFY(centredIn(label, screen));
    const QFontMetrics metrics(label->font());
    // Text wider than the screen must have wrapped, giving at least two line heights; otherwise
    // the label must stay below two, so it neither wraps nor takes spare room without need.
    if (metrics.horizontalAdvance(label->text()) > screen.width())
        QVERIFY(label->height() >= 2 * metrics.height());
    else
        QVERIFY(label->height() < 2 * metrics.height());
}

void TestNurseCallDisplay::logoIsHiddenInsteadOfMoved()
{
    // Default settings, unlike stillLogo(), have to let the logo move: the last check of this test
    // expects a tick to draw new random numbers.
    IdleSettings moving;
    IdleFixture f(QSize(1024, 768), moving);
    int draws = 0;
    // Counts the draws and gives repeatable numbers below n: with n = 100 the first two are 97 and
    // 94. qMax keeps the remainder defined when n is 0.
    f.idle->setRandom([&draws](int n) { return (++draws * 97) % qMax(1, n); });
    f.idle->show();
    QLabel *logo = f.idle->logo();
    QVERIFY(logo->isVisible());
    Q_EMIT f.watch().callOpened(QStringLiteral("7"));
    QVERIFY(!logo->isVisible());
    const QPoint where = logo->pos();
    const int drawn = draws;
    // Ticks by hand instead of waiting for a timer. While the call is shown, a tick may neither
    // bring the logo back nor move it, nor even draw a random number.
    f.idle->tick();
    QVERIFY(!logo->isVisible());
    QCOMPARE(logo->pos(), where);
    QCOMPARE(draws, drawn);

    Q_EMIT f.watch().callCleared();
    QVERIFY(logo->isVisible());
    f.idle->tick();
    QVERIFY(logo->isVisible());
    QVERIFY(draws > drawn);
}

// Nothing of it while someone is logged in: the login frees the label, and what the
// file says then reaches no screen.
void TestNurseCallDisplay::loginFreesTheLabel()
{
    IdleFixture f;
    QVERIFY(f.showWatching());
    QVERIFY(test::appendTo(f.lr.file(), callLine(12)));
    QTRY_VERIFY_WITH_TIMEOUT(f.label(), 2000);
    // Stands for the login: the idle screen is taken down, which also switches the watch off. The
    // checks that follow do not wait, so the label has to be gone when remove() returns.
    f.idle->remove();
    QVERIFY(!f.label());
    QVERIFY(!f.display->callLabelShown());
    QCOMPARE(f.watch().state(), State::Off);
    QVERIFY(f.cover->findChildren<CallLabel *>().isEmpty());

    QVERIFY(test::appendTo(f.lr.file(), callLine(14)));
    QCoreApplication::processEvents();
    QVERIFY(!f.watch().checkPending());
    // Emitted by hand because the stopped watch would not report this call. It shows that the
    // display itself ignores a call when no idle screen is up.
    Q_EMIT f.watch().callOpened(QStringLiteral("14"));
    QVERIFY(f.cover->findChildren<CallLabel *>().isEmpty());
}

void TestNurseCallDisplay::anotherProcessAppends_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<QStringList>("clear");
    // The macro has to expand to a string literal, the path of the demo script.
    const QString script = QStringLiteral(TROVIX_NURSECALL_DEMO);
    // With "sh -c", the first argument after the command becomes $0, here the protocol file that
    // run() appends. The doubled backslashes leave \r\n for printf to turn into the line end. Each
    // record is 35 bytes long, with the state digit at position 30, counted from 1.
    QTest::newRow("shell") << "sh"
                           << QStringList{"-c", "printf 'LR1 0012 05.03.13 14:22:05 ST1 B1\\r\\n' >> \"$0\""}
                           << QStringList{"-c", "printf 'LR1 0012 05.03.13 14:25:40 ST0 B1\\r\\n' >> \"$0\""};
    QTest::newRow("demo script") << "bash" << QStringList{script, "call", "0012"} << QStringList{script, "clear", "12"};
}

// The nurse-call system is another program: its appends reach the idle screen within
// two seconds, and so does its clearing.
void TestNurseCallDisplay::anotherProcessAppends()
{
    QFETCH(QString, program);
    QFETCH(QStringList, call);
    QFETCH(QStringList, clear);
    IdleFixture f;
    QVERIFY(f.showWatching());
    // Takes the arguments by value, since it adds the file name to its own copy. True only if the
    // program started, ended within ten seconds and returned 0.
    auto run = [&](QStringList arguments) {
        arguments << f.lr.file();
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    QVERIFY(run(call));
    // run() blocks without serving the event loop, so the label can only appear in the wait below.
    // The time is counted from the end of the other program.
    QElapsedTimer took;
    took.start();
    QTRY_VERIFY_WITH_TIMEOUT(f.label(), 2000);
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(f.label()->text(), QStringLiteral("Ruf Zimmer 12"));
    QVERIFY(f.label()->isBlinking());

    QVERIFY(run(clear));
    took.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!f.label(), 2000);
    QVERIFY(f.idle->logo()->isVisible());
    // Three records of 35 bytes: the cleared call written by showWatching(), the call and its
    // clearing.
    QCOMPARE(f.watch().lastKnownSize(), qint64(105));
}

void TestNurseCallDisplay::loginDialogPausesAndResumes()
{
    IdleFixture f(QSize(1024, 768), IdleFixture::stillLogo(), true);
    QVERIFY(f.showWatching());
    QVERIFY(test::appendTo(f.lr.file(), callLine(12)));
    QTRY_VERIFY_WITH_TIMEOUT(f.label(), 2000);
    f.idle->pause();
    QCOMPARE(f.watch().state(), State::Paused);
    QVERIFY(f.label());   // behind the dialog, still there when it is left
    // The call is cleared while the watch is paused. Nothing is written after resume(), so the
    // label can only go if resuming looks at the file again.
    QVERIFY(test::appendTo(f.lr.file(), callLine(12, '0')));
    f.idle->resume();
    QTRY_VERIFY_WITH_TIMEOUT(!f.label(), 2000);
    QCOMPARE(f.watch().state(), State::Watching);
}

// A call that arrives where no idle screen is shown puts nothing anywhere.
void TestNurseCallDisplay::nothingWithoutAnIdleScreen()
{
    IdleFixture f;
    // The idle screen is built and attached but never shown, so being attached is not enough for a
    // label to appear.
    Q_EMIT f.watch().callOpened(QStringLiteral("12"));
    QVERIFY(!f.label());
    QVERIFY(f.cover->findChildren<CallLabel *>().isEmpty());
}

void TestNurseCallDisplay::tapOnTheLabelStartsALogin()
{
    IdleFixture f(QSize(1024, 768), IdleFixture::stillLogo(), true);
    int dialogs = 0;
    IdleScreen::Hooks hooks;
    // fillHooks() comes first and the counter is set after it, so the display cannot overwrite the
    // test's own hook.
    f.display->fillHooks(hooks);
    hooks.openLoginDialog = [&dialogs] { ++dialogs; };
    // The assignment destroys the idle screen the display was attached to, so attach() and
    // setSetup() have to be repeated for the new one.
    f.idle = std::make_unique<IdleScreen>(f.cover.get(), hooks);
    f.display->attach(f.idle.get());
    f.idle->setSetup({f.program.path() + QLatin1Char('/'), true, IdleFixture::stillLogo()});
    f.idle->show();
    Q_EMIT f.watch().callOpened(QStringLiteral("12"));
    QVERIFY(f.label());
    // childAt() passes over widgets that are transparent to the mouse and returns null where no
    // child is left, in which case the window itself takes the click. The label must not be the
    // one found, or it would swallow the tap.
    QWidget *under = f.cover->childAt(f.label()->geometry().center());
    QVERIFY(under != f.label());
    // mouseClick() delivers straight to the widget it is given, which is why the receiver is
    // looked up first. The position has to be converted from window coordinates to those of the
    // receiver.
    QTest::mouseClick(under ? under : f.cover.get(), Qt::LeftButton, {},
                      (under ? under : f.cover.get())->mapFrom(f.cover.get(), f.label()->geometry().center()));
    QCOMPARE(dialogs, 1);
}

// Creates a QApplication, which the widgets here require.
QTEST_MAIN(TestNurseCallDisplay)
#include "tst_nursecalldisplay.moc"
