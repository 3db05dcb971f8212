/*
 * Checks that the touch interface stays legible and large enough to hit on each of the configured
 * screen widths. A test builds a main window through Screen, brings up a page or dialog by
 * touching buttons or constructing it, lets the event loop settle, then grabs widgets into images
 * and inspects geometry and pixels. Tests of the login dialog also build a demo program tree and a
 * Tablet on it, and that tree must exist before the Tablet does. The data slots supply the widths,
 * page numbers and kinds as rows. The screen configuration has to be in place before the
 * application object, which is why main() is written out here.
 */
#include "demotree.h"
#include "fixtures.h"
#include "scriptedprompter.h"
#include "touchchecks.h"
#include "whenshown.h"

#include "common/clock.h"
#include "grids/ui/buttongrid.h"
#include "shell/messages.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "data/session.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/frameddialog.h"
#include "shell/ui/helpwindow.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/timepad.h"
#include "shell/ui/look.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/optionspage.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"
#include "users/login.h"
#include "users/ui/logindialog.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::shell;
using namespace trovix::shell::ui;
using trovix::test::ScriptedPrompter;
using trovix::test::grayRange;
using trovix::test::screenOfWidth;
using trovix::test::showOnScreen;
using trovix::test::verifyFrameAndTitle;
using trovix::test::verifyTouchTargets;
using trovix::test::writeBytes;

namespace {

// The three screen sizes of the terminals in the homes, side by side.
const QList<QSize> &kScreens = trovix::test::touchScreens();

// Shared by the data slots that vary only the screen. The column name must stay "width", since the
// tests fetch it by that name, and the row tag reads like "800x600" for a screen of that size.
void addScreenRows()
{
    QTest::addColumn<int>("width");
    for (const QSize &size : kScreens)
        QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
}

// Pixels dark enough to be caption text (not the light button faces of the look).
int darkPixels(const QImage &image, const QRect &band, int threshold)
{
    // The comparison is strict: with a threshold of 110, grey 109 counts as ink and grey 110 does
    // not.
    int count = 0;
    // Clipping to the image keeps pixel() within range. A band wholly outside gives an empty
    // rectangle, so the loops do not run and the count is 0.
    const QRect area = band.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                ++count;
    return count;
}

// Nothing of the caption in the strips between the button's frame and its caption
// area, on all four sides: a caption that runs over its area shows up there.
void verifyNothingInTheMargins(QWidget *button, const QRect &captionArea, int frame, int threshold,
                               bool leftStrip = true)
{
    // Widget coordinates are used directly as image coordinates, which presumes a device pixel
    // ratio of 1.
    const QImage image = button->grab().toImage();
    const QRect r = button->rect();
    // Built from two corner points, a QRect includes both of them. For a button 100 wide with
    // frame 3 and a caption area from column 10 to 89, the left strip covers columns 3 to 8 and
    // the right strip 91 to 96. The single column or row touching the caption area is left out on
    // each side.
    const QList<QRect> strips{
        QRect(QPoint(frame, captionArea.top()), QPoint(captionArea.left() - 2, captionArea.bottom())),
        QRect(QPoint(captionArea.right() + 2, captionArea.top()), QPoint(r.right() - frame, captionArea.bottom())),
        QRect(QPoint(captionArea.left(), frame), QPoint(captionArea.right(), captionArea.top() - 2)),
        QRect(QPoint(captionArea.left(), captionArea.bottom() + 2), QPoint(captionArea.right(), r.bottom() - frame)),
    };
    // The left strip has to stay first in the list, because mid(1) is what drops it when leftStrip
    // is false. A failing check returns from this helper only: the failure is recorded, but the
    // calling test carries on with its next control.
    for (const QRect &strip : strips.mid(leftStrip ? 0 : 1))
        QVERIFY2(darkPixels(image, strip, threshold) == 0,
                 qPrintable(QStringLiteral("%1 (%2x%3) caption runs over its edge")
                                .arg(button->objectName())
                                .arg(r.width())
                                .arg(r.height())));
}

// The main window on one of the screens, with its options page and the look of the
// standard scheme.
struct Screen {
    // The order matters: the folders exist before the settings file is written, the file is read
    // before the options page is installed on it, and the window is shown last, when its pages and
    // look are in place.
    explicit Screen(int width, int colorSchema = 0)
    {
        context.programFolder = dir.path() + QLatin1Char('/');
        context.settingsFolder = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(context.settingsFolder);
        MainWindow::Hooks hooks;
        // The hook captures this, so a Screen must stay where it was constructed. Lines from the
        // window and from messages end up in the same list.
        hooks.writeEvent = [this](const QString &line) { lines.append(line); };
        // Opening the options is allowed without any further condition, so tests can reach the
        // options page by touches alone.
        hooks.mayOpenOptions = [] { return true; };
        window = std::make_unique<MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        const QString path = TerminalSettings::filePath(context.settingsFolder);
        // A throwaway object writes the default file and the member then reads it back, so the
        // page starts from settings that really went through the file.
        TerminalSettings first;
        first.writeDefaultFile(path);
        settings.read(path);
        OptionsPageEnvironment environment;
        environment.settingsPath = path;
        environment.buildText = QStringLiteral("3.4.1 Build 17");
        window->installOptionsPage(&settings, environment);
        applyLook(window.get(), {colorSchema, true, false});
        // The returned rectangle is kept because a test composes an image of the whole screen area
        // from it later.
        geometry = showOnScreen(window.get(), width);
    }

    ~Screen()
    {
        // Runs while every member is still alive. The members are destroyed only after this body,
        // in reverse order of declaration.
        window->hide();
    }

    // Declared first and therefore destroyed last: the folder outlives the objects that were given
    // paths into it.
    QTemporaryDir dir;
    TerminalContext context;
    TerminalSettings settings;
    ScriptedPrompter prompter;
    QStringList lines;
    // Must follow prompter and lines, as it is initialised with the address of the one and appends
    // to the other.
    Messages messages{&prompter, [this](const QString &line) { lines.append(line); }};
    QRect geometry;
    // Declared last so that it is destroyed first, while the context, settings and messages whose
    // addresses it was given still exist.
    std::unique_ptr<MainWindow> window;
};

// A tablet terminal on a demo tree: the login dialog's checks run for real.
struct Tablet {
    // The caller owns the root folder, must have filled it with buildTree() and must keep it for
    // as long as the Tablet lives.
    explicit Tablet(const QString &root)
    {
        context.programFolder = root + QLatin1Char('/');
        context.workFolder = QDir(root).filePath(QStringLiteral("TOUCHTMP"));
        QDir().mkpath(context.workFolder);
        context.settingsFolder = QDir(root).filePath(QStringLiteral("settings"));
        QDir().mkpath(context.settingsFolder);
        // Client 1 and station 1 have to match the numbers buildTree() uses for the client and the
        // station folder.
        context.clientParameter = QStringLiteral("1");
        context.stationParameter = QStringLiteral("1");
        context.tabletMode = true;
        session.setProgramFolder(context.programFolder);
        session.setWorkFolder(context.workFolder);
        // The environment holds addresses of this object's own members, so a Tablet must not be
        // moved once it is built.
        users::Login::Environment env;
        env.context = &context;
        env.session = &session;
        env.messages = &messages;
        env.current = &current;
        login = std::make_unique<users::Login>(env);
        logic = std::make_unique<users::PasswordLogin>(*login);
    }

    // Static, so that a test can build the tree before it constructs a Tablet on it. The steps are
    // joined by &&: the first failure stops the rest and yields false, and the error text is not
    // passed on.
    static bool buildTree(const QString &root)
    {
        demo::DemoTreeOptions o;
        // The same day as the fixed clock of the test class, so the demo data and the current date
        // agree.
        o.today = QDate(2014, 3, 5);
        QString error;
        return demo::buildProgramFolder(root, o, &error) && demo::buildClient(root, 1, o, &error)
            && QDir().mkpath(demo::stationFolder(root, 1, 1));
    }

    // Returned by value, so a test can change its copy, as the dialog target test does for the
    // identifier mode and the quit button.
    users::ui::LoginDialog::Options options() const
    {
        users::ui::LoginDialog::Options o;
        o.keyboard.useTransKeyboard = true;
        o.keyboard.tabletMode = true;
        o.keyboard.programFolder = context.programFolder;
        o.keyboard.settingsFolder = context.settingsFolder;
        return o;
    }

    TerminalContext context;
    data::DatabaseSession session;
    ScriptedPrompter prompter;
    // No line callback is given here, unlike in Screen, which collects the lines.
    Messages messages{&prompter, nullptr};
    users::CurrentLogin current;
    std::unique_ptr<users::Login> login;
    // Built on *login, so it has to be declared after login and is destroyed before it.
    std::unique_ptr<users::PasswordLogin> logic;
};

// Gives the widget's rectangle in the coordinates of window, which must be an ancestor of widget
// for mapTo() to work. This makes it usable on an image grabbed from window.
QRect rectIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// The tests share nothing but the clock: each builds its own Screen, so no row depends on another
// having run.
class TestTouchScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Called before every test function and again for each data row, so the rule about Qt warnings
    // is set anew each time.
    void init() { trovix::test::failOnQtWarnings(); }
    void initTestCase();
    void programCaptionsFit_data();
    void programCaptionsFit();
    void gridCaptionsFit_data();
    void gridCaptionsFit();
    void optionCaptionsFit_data();
    void optionCaptionsFit();
    void coverLetsTheLoginFieldsShowThrough();
    void coverShadesTheLoginDialogWhole_data() { addScreenRows(); }
    void coverShadesTheLoginDialogWhole();
    void windowsDrawTheirFrameAndTitle_data();
    void windowsDrawTheirFrameAndTitle();
    void loginAttemptsShowInTheTitleLine();
    void everyTargetOfTheWindowIsLargeEnough_data();
    void everyTargetOfTheWindowIsLargeEnough();
    void everyTargetOfTheDialogsIsLargeEnough_data();
    void everyTargetOfTheDialogsIsLargeEnough();
    void mailboxStandsBesideItsCaption_data();
    void mailboxStandsBesideItsCaption();
    void disabledButtonsLookDisabled_data();
    void disabledButtonsLookDisabled();
    void residentBarShowsItsTextWhole_data();
    void residentBarShowsItsTextWhole();
    void arrowsAreLargeEnoughToSee_data();
    void arrowsAreLargeEnoughToSee();

private:
    // A member rather than a local of initTestCase(), because the installed pointer is needed for
    // as long as tests run.
    FixedClock m_clock{QDateTime(QDate(2014, 3, 5), QTime(12, 0))};
};

void TestTouchScreens::initTestCase()
{
    Clock::install(&m_clock);
    // Stops early if a configured width has no screen. A failure in initTestCase() makes Qt Test
    // skip all the test functions, which is clearer than each of them failing on its own.
    for (const QSize &size : kScreens)
        QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
}

void TestTouchScreens::programCaptionsFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("opener");
    for (const QSize &size : kScreens) {
        // An empty opener means the page the window starts on. It has no button name to show, so
        // its row tag uses "Programmauswahl" instead, as in "800 Programmauswahl".
        for (const char *opener : {"", "PgmBTN20", "PgmBTN15"})
            QTest::addRow("%d %s", size.width(), *opener ? opener : "Programmauswahl") << size.width()
                                                                                       << QString::fromLatin1(opener);
    }
}

void TestTouchScreens::programCaptionsFit()
{
    QFETCH(int, width);
    QFETCH(QString, opener);
    Screen s(width);
    if (!opener.isEmpty())
        QVERIFY(s.window->touchButton(opener));
    // Taken after the touch, so this is the page that was just opened. The cast yields null if
    // that is not a page of buttons, and the next check catches it.
    ButtonPage *page = qobject_cast<ButtonPage *>(s.window->page(s.window->currentPage()));
    QVERIFY(page);
    // Runs the event loop briefly so that pending layout and paint events are handled before
    // anything is measured or grabbed.
    QTest::qWait(1);
    test::saveScreen(s.window.get(), QStringLiteral("%1-%2").arg(page->objectName()).arg(width));
    for (QPushButton *b : page->buttons()) {
        auto *button = qobject_cast<ProgramButtonWidget *>(b);
        QVERIFY(button);
        const FittedCaption fitted = button->fittedCaption();
        QVERIFY2(fitted.fits, qPrintable(button->text()));
        QVERIFY(fitted.size.width() <= button->captionArea().width());
        QVERIFY(fitted.size.height() <= button->captionArea().height());
        // The high threshold of 180 also catches the paler edge pixels of smoothed letters, so
        // even a faint overrun counts.
        verifyNothingInTheMargins(button, button->captionArea(), 3, 180);
    }
    // One font for the captions of a page: the largest at which every one of them fits.
    QSet<qreal> sizes;
    // Collecting the sizes in a set leaves one entry when all are equal. The check for exactly 1
    // also rejects a page without buttons, where the set would be empty.
    for (QPushButton *b : page->buttons())
        sizes.insert(qobject_cast<ProgramButtonWidget *>(b)->fittedCaption().font.pointSizeF());
    QVERIFY2(sizes.size() == 1, qPrintable(QStringLiteral("%1 sizes on %2").arg(sizes.size()).arg(width)));
}

void TestTouchScreens::gridCaptionsFit_data() { addScreenRows(); }

void TestTouchScreens::gridCaptionsFit()
{
    QFETCH(int, width);
    Screen s(width);
    grids::ui::ButtonGrids::Options options;
    options.screenWidth = width;
    options.progressWindows = false;
    grids::ui::ButtonGrids engine(options);
    auto *area = new grids::ui::WorkPlace(QStringLiteral("LstWorkPlace1"));
    s.window->installPage(Page::LstNachKatalogSheet, area);
    // The first caption is one long word without a blank to break at, while others have several
    // words and need more than one line. Both ways of fitting are exercised.
    const QStringList captions{QStringLiteral("Bewegungsförderungsprotokoll"),
                               QStringLiteral("Leistungsnachweis (aus Katalog des Betreuten)"),
                               QStringLiteral("Medikamentennachweis"), QStringLiteral("Verlauf selbstschützende Maßnahme"),
                               QStringLiteral("Inkontinenzversorgung mit Hautpflege und Lagerungswechsel")};
    engine.beginGrid(grids::Range::Services, area);
    // Each item needs its own key, so they count up as "1", "2" and so on. The caption is passed
    // for both remaining text arguments.
    int key = 1;
    for (const QString &caption : captions)
        engine.addItem(grids::Range::Services, area, QString::number(key++), caption, caption);
    // The page is opened only after it is installed and filled, so the grid is already complete
    // when it is shown.
    QVERIFY(s.window->touchButton(QStringLiteral("PgmBTN4")));
    QTest::qWait(1);
    test::saveScreen(s.window.get(), QStringLiteral("grid-%1").arg(width));
    for (int n = 0; n < engine.counter(grids::Range::Services); ++n) {
        grids::ui::GridButton *button = engine.button(grids::Range::Services, n);
        const QRect captionArea = button->captionArea();
        // Fits the caption afresh from the button's own text, font and area, instead of taking the
        // button's word for it.
        QVERIFY2(fitCaption(button->caption(), button->font(), captionArea.size()).fits, qPrintable(button->caption()));
        // right() is the last column inside the rectangle, hence the strict comparison: in a
        // viewport 800 wide, a button ending in column 799 passes and one ending in 800 fails.
        QVERIFY2(button->geometry().right() < area->viewport()->width(), qPrintable(button->caption()));
        verifyNothingInTheMargins(button, captionArea, 2, 110);
    }
}

void TestTouchScreens::optionCaptionsFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("subPage");
    // Crosses every width with every options sub-page, counted from 0, so a failure names both, as
    // in "800 page 2".
    for (const QSize &size : kScreens)
        for (int page = 0; page < OptionsRules::PageCount; ++page)
            QTest::addRow("%d page %d", size.width(), page) << size.width() << page;
}

void TestTouchScreens::optionCaptionsFit()
{
    QFETCH(int, width);
    QFETCH(int, subPage);
    Screen s(width);
    // The order is fixed: the first touch opens the page on which the second button is found.
    QVERIFY(s.window->touchButton(QStringLiteral("PgmBTN15")));
    QVERIFY(s.window->touchButton(QStringLiteral("DPBtn1")));
    auto *options = s.window->findChild<OptionsPage *>();
    QVERIFY(options);
    options->showPage(subPage);
    QTest::qWait(1);
    test::saveScreen(s.window.get(), QStringLiteral("options%1-%2").arg(subPage).arg(width));
    auto *pages = options->findChild<QStackedWidget *>(QStringLiteral("OptionsPages"));
    QWidget *shown = pages->currentWidget();
    const QList<QAbstractButton *> controls = shown->findChildren<QAbstractButton *>();
    int checked = 0;
    for (QAbstractButton *control : controls) {
        // Push buttons and other button types are passed over, since only check boxes and radio
        // buttons carry an indicator with a caption beside it.
        if (!qobject_cast<QCheckBox *>(control) && !qobject_cast<QRadioButton *>(control))
            continue;
        // isVisibleTo() asks whether the control would show along with the options page. Controls
        // merely scrolled out of view are still checked, while those hidden on purpose are not.
        if (!control->isVisibleTo(options))
            continue;
        ++checked;
        // The two touch classes each have their own fittedCaption(), so the concrete type has to
        // be found first. A plain Qt check box or radio button fails the test here.
        FittedCaption fitted;
        if (auto *box = dynamic_cast<TouchCheckBox *>(control))
            fitted = box->fittedCaption();
        else if (auto *radio = dynamic_cast<TouchRadioButton *>(control))
            fitted = radio->fittedCaption();
        else
            QFAIL(qPrintable(control->objectName() + QStringLiteral(" is no touch control")));
        QVERIFY2(fitted.fits, qPrintable(control->text()));
        // Wrapped rather than shrunk: at most a little smaller than the other options.
        QVERIFY2(fitted.font.pointSizeF() >= control->font().pointSizeF() * 0.75,
                 qPrintable(QStringLiteral("%1: %2 pt in %3 px").arg(control->text()).arg(fitted.font.pointSizeF()).arg(control->width())));
        // Inside the page, not cut at its right edge.
        const QRect onPage(control->mapTo(shown, QPoint(0, 0)), control->size());
        QVERIFY2(onPage.right() < shown->width(), qPrintable(control->text()));
        // The indicator sits left of the caption.
        verifyNothingInTheMargins(control, touchindicator::captionRect(control->rect()), 0, 110, false);
    }
    // Guards against a sub-page passing merely because the loop found nothing to check.
    QVERIFY(checked > 0);
}

void TestTouchScreens::coverLetsTheLoginFieldsShowThrough()
{
    // The login fields lie under the cover and above the keyboard window: the nurse
    // has to see what she types into.
    QTemporaryDir tree;
    QVERIFY(Tablet::buildTree(tree.path()));
    Tablet t(tree.path());
    Screen s(1280);
    users::ui::LoginDialog dialog(*t.logic, t.options(), s.window.get());
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The text is set before the first images are taken, so the cover is the intended difference
    // between before and under.
    dialog.shortSignField()->setText(QStringLiteral("SB"));
    // Drawn in by 4 pixels on each side, so that the field's border does not enter the colour and
    // contrast checks.
    const QRect field = rectIn(dialog.shortSignField(), &dialog).adjusted(4, 4, -4, -4);
    const QImage dialogBefore = dialog.grab().toImage();
    const QImage windowBefore = s.window->grab().toImage();
    const QPoint inWindow(s.window->width() / 2, 20);

    QImage dialogUnder;
    QImage windowUnder;
    int coverWindows = 0;
    // Has to be registered before the click that opens the keyboard. The callback takes its images
    // while the keyboard is up and then closes it itself, so the test does not wait on a keyboard
    // nobody uses.
    const auto ran = trovix::test::whenShown<KeyboardWindow>([&](KeyboardWindow *keyboard) {
        dialogUnder = dialog.grab().toImage();
        windowUnder = s.window->grab().toImage();
        // A cover that is a child of the dialog does not appear among the top-level widgets, so
        // the expected count is 0. It does appear in the dialog's grab, which renders children
        // too.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("KeyboardCover") && w->isVisible())
                ++coverWindows;
        keyboard->reject();
    });
    QTest::mouseClick(dialog.shortSignField(), Qt::LeftButton);
    // The flag is set from the callback, so it is polled with a timeout instead of being read
    // once.
    QTRY_VERIFY(*ran);
    QTRY_VERIFY(!dialogUnder.isNull());
    test::saveScreen(&dialog, QStringLiteral("login-under-cover-1280"));

    // Nothing of it is a window of its own that a compositor would have to blend.
    QCOMPARE(coverWindows, 0);
    // The field is shaded, not hidden: 40 % darker, with its text still readable.
    const QColor fieldBefore = dialogBefore.pixelColor(field.topLeft() + QPoint(1, 1));
    const QColor fieldUnder = dialogUnder.pixelColor(field.topLeft() + QPoint(1, 1));
    // Integer arithmetic with a tolerance of 6: a white field with red 255 gives 255 * 6 / 10 =
    // 153, so anything from 147 to 159 passes.
    QVERIFY2(std::abs(fieldUnder.red() - fieldBefore.red() * 6 / 10) <= 6,
             qPrintable(QStringLiteral("%1 under the cover, %2 before").arg(fieldUnder.name(), fieldBefore.name())));
    QVERIFY(fieldUnder.red() > 80);
    // The pair holds the darkest and the lightest grey within the field. A blank field would give
    // a difference near 0, while letters on their shaded ground must differ by more than 80.
    const QPair<int, int> text = grayRange(dialogUnder, field);
    QVERIFY2(text.second - text.first > 80, "the typed text does not show through the cover");
    // The program area of the main window lies under it as well.
    const QColor mainBefore = windowBefore.pixelColor(inWindow);
    const QColor mainUnder = windowUnder.pixelColor(inWindow);
    // The same 60 % rule as for the field, measured on the green channel this time.
    QVERIFY(std::abs(mainUnder.green() - mainBefore.green() * 6 / 10) <= 6);
    // And it is gone with the keyboard.
    QTRY_VERIFY(dialog.findChild<QWidget *>(QStringLiteral("KeyboardCover")) == nullptr);
    const QImage dialogAfter = dialog.grab().toImage();
    QCOMPARE(dialogAfter.pixelColor(field.topLeft() + QPoint(1, 1)), fieldBefore);
    dialog.cancelButton()->click();
}

// On every screen the login dialog under the keyboard is shaded whole or not at all:
// never a band across it, whatever part of the screen the keyboard takes.
void TestTouchScreens::coverShadesTheLoginDialogWhole()
{
    QFETCH(int, width);
    QTemporaryDir tree;
    QVERIFY(Tablet::buildTree(tree.path()));
    Tablet t(tree.path());
    Screen s(width);
    users::ui::LoginDialog dialog(*t.logic, t.options(), s.window.get());
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Stays a null rectangle if no visible cover is found, and then cannot equal the dialog's
    // rectangle. A missing cover therefore fails just like one that shades only a band.
    QRect layer;
    const auto ran = trovix::test::whenShown<KeyboardWindow>([&](KeyboardWindow *keyboard) {
        if (auto *cover = dialog.findChild<QWidget *>(QStringLiteral("KeyboardCover")); cover && cover->isVisible())
            layer = cover->geometry();
        // Must come before reject(), as the composed picture is meant to show the dialog and the
        // keyboard together.
        trovix::test::saveImage(trovix::test::composeScreen(s.geometry),
                                QStringLiteral("login-keyboard-%1").arg(width));
        keyboard->reject();
    });
    QTest::mouseClick(dialog.shortSignField(), Qt::LeftButton);
    QTRY_VERIFY(*ran);
    QCOMPARE(layer, dialog.rect());
    dialog.cancelButton()->click();
}

void TestTouchScreens::windowsDrawTheirFrameAndTitle_data()
{
    // The strings are matched one by one in the test, and anything not named there falls through
    // to the login dialog. A new kind needs both a row here and a branch there.
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << QStringLiteral("message");
    QTest::newRow("help") << QStringLiteral("help");
    QTest::newRow("time pad") << QStringLiteral("timepad");
    QTest::newRow("login") << QStringLiteral("login");
}

void TestTouchScreens::windowsDrawTheirFrameAndTitle()
{
    QFETCH(QString, kind);
    Screen s(1024);
    // The declaration order is deliberate: the dialog is destroyed first, then the tablet whose
    // logic a login dialog refers to, then the folder with the files.
    QTemporaryDir tree;
    std::unique_ptr<Tablet> tablet;
    std::unique_ptr<FramedDialog> dialog;
    if (kind == QLatin1String("message")) {
        dialog = std::make_unique<MessageBoxDialog>(Message{QStringLiteral("Die Datei wurde nicht gefunden.")},
                                                    QString(), s.window.get());
    } else if (kind == QLatin1String("help")) {
        const QString page = QDir(tree.path()).filePath(QStringLiteral("Hilfe/Trovix/0001.htm"));
        QVERIFY(writeBytes(page, "<html><body>Hilfe</body></html>"));
        dialog = std::make_unique<HelpWindow>(QStringLiteral("Leistungsnachweis (lt. Planung)"), page, QString(),
                                              s.window.get());
    } else if (kind == QLatin1String("timepad")) {
        dialog = std::make_unique<TimePad>(QTime(14, 30), TimePad::Variant::Buttons, QString(), s.window.get());
    } else {
        QVERIFY(Tablet::buildTree(tree.path()));
        tablet = std::make_unique<Tablet>(tree.path());
        // Kept under its concrete type until prepare() has been called, then handed over to the
        // common base pointer.
        auto login = std::make_unique<users::ui::LoginDialog>(*tablet->logic, tablet->options(), s.window.get());
        login->prepare();
        dialog = std::move(login);
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    test::saveScreen(dialog.get(), QStringLiteral("framed-%1").arg(kind));
    verifyFrameAndTitle(dialog.get());
    dialog->hide();
}

void TestTouchScreens::loginAttemptsShowInTheTitleLine()
{
    QTemporaryDir tree;
    QVERIFY(Tablet::buildTree(tree.path()));
    Tablet t(tree.path());
    Screen s(800);
    users::ui::LoginDialog dialog(*t.logic, t.options(), s.window.get());
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The number in brackets is the count of attempts left. One wrong password must take it from 3
    // to 2.
    QCOMPARE(dialog.titleLine()->text(), QStringLiteral("Anmeldung...(3)"));
    // Only the title's part of the dialog is grabbed. Otherwise the text typed into the fields
    // would already make the two images differ.
    const QImage before = dialog.grab(dialog.titleLine()->geometry()).toImage();
    dialog.shortSignField()->setText(QStringLiteral("SB"));
    dialog.passwordField()->setText(QStringLiteral("falsch"));
    dialog.doneButton()->click();
    // Read straight after click() without waiting, so the login check has to be finished within
    // the click.
    QCOMPARE(dialog.titleLine()->text(), QStringLiteral("Anmeldung...(2)"));
    QVERIFY(dialog.titleLine()->isVisible());
    // What the nurse sees changed with it.
    QVERIFY(dialog.grab(dialog.titleLine()->geometry()).toImage() != before);
    dialog.cancelButton()->click();
}

void TestTouchScreens::everyTargetOfTheWindowIsLargeEnough_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("touches");
    // A value of -1 means that the row does not go to an options sub-page. The touches are button
    // names, pressed in list order.
    QTest::addColumn<int>("subPage");
    for (const QSize &size : kScreens) {
        const int w = size.width();
        QTest::addRow("%d Programmauswahl", w) << w << QStringList{} << -1;
        QTest::addRow("%d weitere Programme", w) << w << QStringList{QStringLiteral("PgmBTN20")} << -1;
        QTest::addRow("%d Dienstprogramme", w) << w << QStringList{QStringLiteral("PgmBTN15")} << -1;
        for (int page = 0; page < OptionsRules::PageCount; ++page)
            QTest::addRow("%d Optionen %d", w, page)
                << w << QStringList{QStringLiteral("PgmBTN15"), QStringLiteral("DPBtn1")} << page;
    }
}

void TestTouchScreens::everyTargetOfTheWindowIsLargeEnough()
{
    QFETCH(int, width);
    QFETCH(QStringList, touches);
    QFETCH(int, subPage);
    Screen s(width);
    // Every touch has to succeed, since later names in the list may belong to the page opened by
    // an earlier one.
    for (const QString &name : touches)
        QVERIFY(s.window->touchButton(name));
    if (subPage >= 0) {
        auto *options = s.window->findChild<OptionsPage *>();
        options->showPage(subPage);
        // Every control of a long sub-page, scrolled into view or not.
        for (QCheckBox *box : options->findChildren<QCheckBox *>())
            box->setEnabled(true);
    }
    QTest::qWait(1);
    // The row's tag goes along as a label, so that a target can be traced to its width and page.
    verifyTouchTargets(s.window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

void TestTouchScreens::everyTargetOfTheDialogsIsLargeEnough_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kind");
    // Seven kinds for each width. "login" and "identifiers" share a branch in the test, as do
    // "timepad" and "spinner".
    for (const QSize &size : kScreens)
        for (const char *kind : {"keyboard", "login", "identifiers", "question", "help", "timepad", "spinner"})
            QTest::addRow("%d %s", size.width(), kind) << size.width() << QString::fromLatin1(kind);
}

void TestTouchScreens::everyTargetOfTheDialogsIsLargeEnough()
{
    QFETCH(int, width);
    QFETCH(QString, kind);
    Screen s(width);
    QTemporaryDir tree;
    std::unique_ptr<Tablet> tablet;
    // A plain QDialog pointer, the base that all the kinds have in common. As in the frame test,
    // it is declared after the tablet so that it goes first.
    std::unique_ptr<QDialog> dialog;
    if (kind == QLatin1String("keyboard")) {
        KeyboardOptions options;
        KeyboardRequest request;
        request.prompt = QStringLiteral("Name");
        dialog = std::make_unique<KeyboardWindow>(request, options, s.window.get());
    } else if (kind == QLatin1String("login") || kind == QLatin1String("identifiers")) {
        QVERIFY(Tablet::buildTree(tree.path()));
        tablet = std::make_unique<Tablet>(tree.path());
        auto options = tablet->options();
        // The one setting that separates the two login rows. The quit button is switched on in
        // both, so that it is measured as well.
        options.userIdentifierMode = kind == QLatin1String("identifiers");
        options.quitButton = true;
        auto login = std::make_unique<users::ui::LoginDialog>(*tablet->logic, options, s.window.get());
        login->prepare();
        dialog = std::move(login);
    } else if (kind == QLatin1String("question")) {
        // Both answers are offered so that two buttons stand side by side and each has to be large
        // enough.
        Message question{QStringLiteral("Änderungen speichern?"), MessageKind::Confirmation, ResultYes, 5000,
                         Buttons(Button::Yes) | Button::No};
        dialog = std::make_unique<MessageBoxDialog>(question, QString(), s.window.get());
    } else if (kind == QLatin1String("help")) {
        const QString page = QDir(tree.path()).filePath(QStringLiteral("Hilfe/Trovix/0000.htm"));
        QVERIFY(writeBytes(page, "<html><body>Grundlagen</body></html>"));
        dialog = std::make_unique<HelpWindow>(QStringLiteral("Grundlagen"), page, QString(), s.window.get());
    } else {
        // The last branch covers both time pads, and any kind other than "spinner" gets the
        // variant with buttons.
        const auto variant = kind == QLatin1String("spinner") ? TimePad::Variant::Spinner : TimePad::Variant::Buttons;
        dialog = std::make_unique<TimePad>(QTime(14, 30), variant, QString(), s.window.get());
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    test::saveScreen(dialog.get(), QStringLiteral("targets-%1-%2").arg(kind).arg(width));
    verifyTouchTargets(dialog.get(), QString::fromLatin1(QTest::currentDataTag()));
    dialog->hide();
}

namespace {

// The smallest rectangle around the pixels that `pick` chooses.
QRect boundingBox(const QImage &image, const std::function<bool(QColor)> &pick)
{
    // Starts as a null rectangle, which united() ignores, so the first chosen pixel sets the box.
    // Pixels at (4,5) and (9,7) give a box at 4,5 that is 6 wide and 3 high. If nothing is chosen
    // the box stays null, with isEmpty() true and size 0, and callers rely on that.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pick(image.pixelColor(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The limits leave some room for smoothing at the picture's edges while excluding the greys of
// captions and faces.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

} // namespace

void TestTouchScreens::mailboxStandsBesideItsCaption_data() { addScreenRows(); }

void TestTouchScreens::mailboxStandsBesideItsCaption()
{
    QFETCH(int, width);
    Screen s(width);
    // A picture with a frame and a red inside, bigger than the button has room for.
    QPixmap mailbox(96, 96);
    mailbox.fill(Qt::red);
    s.window->programButton(QStringLiteral("PgmBTN12"))->setIcon(QIcon(mailbox));
    auto *button = qobject_cast<ProgramButtonWidget *>(s.window->programButton(QStringLiteral("PgmBTN12")));
    QVERIFY(button);
    // Setting the icon may change the button's layout, so events are run before its areas are
    // read.
    QTest::qWait(1);
    const QRect icon = button->iconArea();
    const QRect caption = button->captionArea();
    QVERIFY(!icon.isEmpty());
    QVERIFY2(!icon.intersects(caption), "the picture lies under the caption");
    QVERIFY(button->fittedCaption().fits);
    const QImage image = button->grab().toImage();
    test::saveScreen(button, QStringLiteral("mailbox-%1").arg(width));
    // The picture is drawn, and only where it belongs.
    const QRect red = boundingBox(image, isRed);
    QVERIFY(!red.isEmpty());
    QVERIFY2(icon.contains(red), qPrintable(QStringLiteral("picture drawn at %1,%2 %3x%4")
                                               .arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height())));
    // The caption is there, whole, beside it.
    const QRect text = boundingBox(image, [](QColor c) { return qGray(c.rgb()) < 80; });
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.intersects(icon), "caption letters inside the picture's place");
    // One pixel of tolerance on each side, for the smoothed edges of letters.
    QVERIFY(caption.adjusted(-1, -1, 1, 1).contains(text));
}

void TestTouchScreens::disabledButtonsLookDisabled_data()
{
    QTest::addColumn<int>("scheme");
    // The row's value is the index in the list of names, which Screen takes as its colour scheme.
    const QStringList names = TerminalSettings::colorSchemeNames();
    for (int i = 0; i < names.size(); ++i)
        QTest::addRow("%s", qPrintable(names.at(i))) << i;
}

void TestTouchScreens::disabledButtonsLookDisabled()
{
    QFETCH(int, scheme);
    Screen s(1024, scheme);
    QPushButton *enabled = s.window->programButton(QStringLiteral("PgmBTN14"));   // "Vitalwerte"
    QPushButton *disabled = s.window->programButton(QStringLiteral("PgmBTN16"));  // "..." place
    // With the same text on both buttons, the two images can be compared for their state alone.
    disabled->setText(enabled->text());
    QVERIFY(enabled->isEnabled() && !disabled->isEnabled());
    QTest::qWait(1);
    const QImage on = enabled->grab().toImage();
    const QImage off = disabled->grab().toImage();
    test::saveScreen(enabled, QStringLiteral("enabled-%1").arg(scheme));
    test::saveScreen(disabled, QStringLiteral("disabled-%1").arg(scheme));
    // The face: a point beside the caption, clear of the border.
    const QPoint face(8, on.height() / 2);
    const QColor faceOff = off.pixelColor(face);
    // Saturation runs from 0 for pure grey to 255. A face of 200,200,190 has about 13 and passes,
    // while 200,180,150 has about 64 and would still look coloured.
    QVERIFY2(faceOff.hsvSaturation() <= 25,
             qPrintable(QStringLiteral("disabled face %1 keeps the scheme's colour").arg(faceOff.name())));
    // The enabled button's caption area is used on both images, which presumes that the two
    // buttons have the same size and layout.
    const QRect caption = qobject_cast<ProgramButtonWidget *>(enabled)->captionArea();
    const QPair<int, int> textOn = grayRange(on, caption);
    const QPair<int, int> textOff = grayRange(off, caption);
    // Enabled: black letters. Disabled: grey letters, still readable on their face.
    QVERIFY(textOn.first < 60);
    QVERIFY2(textOff.first >= 100, qPrintable(QStringLiteral("darkest disabled letter %1").arg(textOff.first)));
    // Both limits work together: a darkest letter of 100 needs a face of at least 160, and a
    // lighter letter needs a correspondingly lighter face.
    QVERIFY2(qGray(faceOff.rgb()) - textOff.first >= 60, "the disabled caption cannot be read");
}

void TestTouchScreens::residentBarShowsItsTextWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("absent");
    for (const QSize &size : kScreens) {
        QTest::addRow("%d", size.width()) << size.width() << false;
        QTest::addRow("%d absent", size.width()) << size.width() << true;
    }
}

// The bar's line with markers, arrows and search beside it, and "ABWESEND" when that
// is shown: every character of it is drawn, on every screen.
void TestTouchScreens::residentBarShowsItsTextWhole()
{
    QFETCH(int, width);
    QFETCH(bool, absent);
    Screen s(width);
    // An empty widget is enough for the page, as only the bar is examined.
    s.window->installPage(Page::BTRInfoPage, new QWidget);
    QVERIFY(s.window->touchButton(QStringLiteral("PgmBTN3")));
    const QString line = QStringLiteral("(1013) Hoffmann, Anneliese geb.: 17.01.1937 - Zimmer: 108");
    s.window->setResidentName(line);
    s.window->setResidentAbsent(absent);
    // With all eight markers shown the label has less room, which is the hard case for its text.
    for (int n = 1; n <= 8; ++n)
        s.window->findChild<QWidget *>(QStringLiteral("Sig%1").arg(n))->show();
    // Lets the bar lay itself out again with the new texts and markers, so that the label has its
    // final width when it is measured.
    QCoreApplication::processEvents();
    auto *label = s.window->findChild<FittedLabel *>(QStringLiteral("BTRLabel"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), line);
    // Fetched while the label still holds the line. It is used again further down, after the text
    // has been emptied for a moment.
    const FittedCaption fitted = label->fittedCaption();
    QVERIFY2(fitted.fits && fitted.font.pointSizeF() >= 10,
             qPrintable(QStringLiteral("%1 px for \"%2\"").arg(label->contentsRect().width()).arg(line)));
    // Every character, in lines broken at its blanks; at 800 a caption with its value.
    QCOMPARE(fitted.lines.join(u' '), line);
    // The split is checked only when there are two lines. The break must then come after
    // "Anneliese", which keeps "geb.:" together with its date.
    if (fitted.lines.size() == 2)
        QCOMPARE(fitted.lines.last(), QStringLiteral("geb.: 17.01.1937 - Zimmer: 108"));
    // And it is drawn so: the label as painted is its empty face with the fitted lines.
    const QImage drawn = label->grab().toImage();
    // Emptied to obtain the bare background at the same size, then set back at once so that the
    // saved screenshot shows the line.
    label->setText(QString());
    QImage expected = label->grab().toImage();
    label->setText(line);
    {
        // The inner block ends the painter before the image is compared, since an image should not
        // be read while it is being painted on.
        QPainter painter(&expected);
        painter.setPen(label->palette().color(label->foregroundRole()));
        drawFittedCaption(painter, label->contentsRect(), fitted, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Compares every pixel, so the colour, area, alignment and lines used above must match what
    // the label itself uses.
    QVERIFY2(drawn == expected, "the bar does not draw its text whole");
    test::saveScreen(s.window.get(), QStringLiteral("bar-%1%2").arg(width).arg(absent ? "-absent" : ""));
}

void TestTouchScreens::arrowsAreLargeEnoughToSee_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("arrow");
    for (const QSize &size : kScreens)
        for (const char *arrow : {"BTRPrevBTN", "BTRNextBTN", "OptBackBTN", "OptNextBTN"})
            QTest::addRow("%d %s", size.width(), arrow) << size.width() << QString::fromLatin1(arrow);
}

void TestTouchScreens::arrowsAreLargeEnoughToSee()
{
    QFETCH(int, width);
    QFETCH(QString, arrow);
    Screen s(width);
    // The name's prefix decides which page has to be open, because the two pairs of arrows sit in
    // different places.
    if (arrow.startsWith(QLatin1String("Opt"))) {
        QVERIFY(s.window->touchButton(QStringLiteral("PgmBTN15")));
        QVERIFY(s.window->touchButton(QStringLiteral("DPBtn1")));
        // Sub-pages count from 0, so this is the second one. Both option arrows have to be visible
        // on it.
        s.window->findChild<OptionsPage *>()->showPage(1);
    } else {
        // The bar's arrows: on a page of one resident.
        s.window->installPage(Page::BTRInfoPage, new QWidget);
        QVERIFY(s.window->touchButton(QStringLiteral("PgmBTN3")));
    }
    auto *button = s.window->findChild<QToolButton *>(arrow);
    QVERIFY(button && button->isVisible());
    QTest::qWait(1);
    const QImage image = button->grab().toImage();
    const QColor ink = button->palette().color(QPalette::ButtonText);
    // Matches the palette's text colour to within 40 per channel, so that smoothed edges still
    // count as part of the arrow.
    const QRect drawn = boundingBox(image, [ink](QColor c) {
        return std::abs(c.red() - ink.red()) < 40 && std::abs(c.green() - ink.green()) < 40
            && std::abs(c.blue() - ink.blue()) < 40;
    });
    // If no pixel matches, the box is 0 by 0 and fails here, before the tip is looked at.
    QVERIFY2(drawn.width() >= 20 && drawn.height() >= 20,
             qPrintable(QStringLiteral("arrow %1x%2 on a %3x%4 button")
                            .arg(drawn.width()).arg(drawn.height()).arg(button->width()).arg(button->height())));
    // Pointing the right way: the tip is on the side the arrow names.
    const bool left = button->arrowType() == Qt::LeftArrow;
    const int tipColumn = left ? drawn.left() : drawn.right();
    int tipRows = 0;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        if (qGray(image.pixel(tipColumn, y)) < 100)
            ++tipRows;
    // A tip is narrow and a base is wide: for an arrow 20 high at most 5 dark rows are allowed in
    // the outermost column, while the base of a triangle pointing the other way would fill far
    // more.
    QVERIFY2(tipRows <= drawn.height() / 4, "the arrow points the wrong way");
}

// The screens are set by a configuration of the offscreen platform: one process sees
// all three sizes at once.
int main(int argc, char **argv)
{
    // Declared before the application so that the folder with the screen configuration outlives
    // it.
    QTemporaryDir configDir;
    // Has to come before QApplication, which loads the platform plugin and reads its screens while
    // it is being constructed.
    trovix::test::useTouchScreens(configDir);
    QApplication app(argc, argv);
    // Created after the application, since the widgets its tests build need one to exist.
    TestTouchScreens test;
    // Records the source location for Qt Test. The result of qExec() becomes the exit code, which
    // is 0 only if no test failed.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_touchscreens.moc"
