/*
 * Drives the shell's dialogs the way a user, a timer or an outside close signal would, and checks
 * what each returns, shows and logs. Blocking calls such as ask(), edit(), pick() and run() hold
 * up the test function, so a callback registered beforehand through whenShown works on the open
 * dialog from inside its event loop and ends it. Every test row gets a fresh settings folder,
 * which also carries the close signal, and a watchdog that rejects a dialog left open. Modeless
 * parts, the embedded keyboard and the progress window, are driven directly and polled where the
 * event loop has to run first.
 */
#include "common/clock.h"
#include "shell/dialogclosewatcher.h"
#include "shell/messages.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/progresswindow.h"
#include "shell/ui/timepad.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace trovix;
using namespace trovix::shell;
using namespace Qt::StringLiterals;
using trovix::test::whenShown;

// Test data columns are stored as QVariant, so the types passed to addColumn and QFETCH are
// declared as meta types. The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(trovix::shell::Buttons)
Q_DECLARE_METATYPE(trovix::shell::MessageKind)
Q_DECLARE_METATYPE(trovix::shell::InputKind)

namespace {

// Searches the whole widget tree below the parent by object name, not by caption, so captions can
// change without touching these tests. The result is null when no button has that name.
QPushButton *buttonNamed(const QWidget *parent, const QString &name)
{
    return parent->findChild<QPushButton *>(name);
}

// Finds a button by its visible caption, for windows whose buttons the tests know by caption, such
// as the time pad. The comparison is exact, so "7" does not match "07"; the first hit wins and
// null means no such caption.
QPushButton *buttonWithText(const QWidget *parent, const QString &text)
{
    const QList<QPushButton *> buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Key presses as a real keyboard delivers them; QTest::keyClicks knows only ASCII.
void typeOn(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // Latin-1 characters use the upper case code as the key, as Qt does: "a" (0x61) becomes
        // 0x41, which is Qt::Key_A. "€" is 0x20AC and gets Key_unknown, so the widget has to rely
        // on the event's text.
        const int key = ch.unicode() < 0x100 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack and the caller can check the text as soon as typeOn returns.
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Uses the full screen and not the available area, so space reserved for a panel does not count:
// the dialogs are expected to centre on, cover or touch the edge of the whole screen.
QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

// Writes a small but valid picture, so code that loads it finds real image data. The format is
// given explicitly and does not depend on how the file extension is spelled. False means the file
// could not be saved, for example because its folder does not exist.
bool writeBmp(const QString &path)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image.save(path, "BMP");
}

// Builds the message used throughout the tests. A closeMs of 0 leaves the dialog waiting for the
// user, and a defaultResult of 0 means no default, which the dialog reports as cancel (2) when it
// closes by itself.
Message message(int defaultResult, int closeMs, Buttons buttons = Button::Ok,
                MessageKind kind = MessageKind::Information)
{
    Message m;
    // The log test and the icon test repeat this text literally, so a change here has to be made
    // there as well.
    m.text = u"Die Datei GP_USER.DB wurde nicht gefunden. Abbruch!"_s;
    m.kind = kind;
    m.defaultResult = defaultResult;
    m.closeMs = closeMs;
    m.buttons = buttons;
    return m;
}

// The cases in which the on-screen keys and a real keyboard must agree on what a
// digits-only field takes.
void addDigitsOnlyRows()
{
    // Columns must exist before the first row is added. Callers therefore call this function first
    // and append their own rows afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("expected");

    QTest::newRow("12,5 with comma") << u"12,5"_s << true << u"12,5"_s;
    // The decimal point is refused even where a comma is allowed: "12.5" loses only the point and
    // leaves "125".
    QTest::newRow("12.5 refuses the point") << u"12.5"_s << true << u"125"_s;
    QTest::newRow("comma not allowed") << u"12,5"_s << false << u"125"_s;
}

// Sets only the two rules under test. Callers add a prompt or a start text to the returned request
// as they need.
KeyboardRequest digitsOnlyRequest(bool commaAllowed)
{
    KeyboardRequest request;
    request.digitsOnly = true;
    request.commaAllowed = commaAllowed;
    return request;
}

// A control's own background, which the keyboard has to hand back when it is done.
const QColor kOwnBase(0xFF, 0xF8, 0xDC);

// A form with one labelled input control, like the pages that open the keyboard.
struct Form {
    // Held by value while the label and the edit are its children, so destroying the form deletes
    // all three in one go.
    QWidget window;
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;

    explicit Form(const QString &labelText = u"&Name:"_s, const QString &text = u"Meier"_s)
    {
        window.setObjectName(u"TestForm"_s);
        window.resize(800, 600);
        label = new QLabel(labelText, &window);
        edit = new QLineEdit(text, &window);
        // The keyboard log names the control by its object name, so the expected line "Keyboard
        // Show: NameEdit" depends on this.
        edit->setObjectName(u"NameEdit"_s);
        // The buddy link is how the keyboard finds a caption when the request carries a blank
        // prompt; blankPromptTakesLabel removes it to check the opposite case.
        label->setBuddy(edit);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(edit);
    }

    // Gives the edit a background that differs from the application palette. Only then can a test
    // tell "restored to its own colour" from "reset to the standard colour".
    void giveEditItsOwnBase()
    {
        // Starts from the current palette so that only the Base role changes and the other colours
        // stay as they were.
        QPalette own = edit->palette();
        own.setColor(QPalette::Base, kOwnBase);
        edit->setPalette(own);
    }
};

} // namespace

// Qt Test runs the private slots one after the other. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row, with init() before and cleanup()
// after every row.
class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // timed message dialog
    void messageClosesItself_data();
    void messageClosesItself();
    void closeTimerIsOneShot();
    void zeroCloseTimeWaitsForTheUser();
    void messagesLogAroundTheDialog();
    void buttonsReturnTheirResult_data();
    void buttonsReturnTheirResult();
    void buttonCaptionsAndSizes();
    void kindsHaveTitleAndIcon_data();
    void kindsHaveTitleAndIcon();
    void closeSignalClosesMessage_data();
    void closeSignalClosesMessage();
    void waitCursorTurnsNormal();

    // keyboard window
    void keyboardCaption_data();
    void keyboardCaption();
    void blankPromptTakesLabel_data();
    void blankPromptTakesLabel();
    void digitsOnlyKeys_data();
    void digitsOnlyKeys();
    void digitsOnlyTyping_data();
    void digitsOnlyTyping();
    void lengthLimit_data();
    void lengthLimit();
    void startTextAndHiddenInput();
    void closeSignalClosesKeyboard();
    void fertigWritesBack();
    void abbruchKeepsText();
    void formattedTextKeepsFormat();
    void otherKeyboardsShowNoWindow_data();
    void otherKeyboardsShowNoWindow();
    void placementAndCover_data();
    void placementAndCover();

    // embedded keyboard
    void embeddedSizes_data();
    void embeddedSizes();
    void ampersandKeyShowsItsCharacter();
    void returnConfirmsAOneLineField_data();
    void returnConfirmsAOneLineField();
    void keyPictures_data();
    void keyPictures();
    void embeddedKeysActOnFocus_data();
    void embeddedKeysActOnFocus();
    void embeddedRules();
    void embeddedHideKeyAndLog();
    void embeddedClosesOnSignal();
    void keyAnimation_data();
    void keyAnimation();

    // time pad
    void timePadButtons_data();
    void timePadButtons();
    void timePadHasEveryButton();
    void timePadStartsNow_data();
    void timePadStartsNow();
    void timePadSpinner_data();
    void timePadSpinner();
    void timePadResult_data();
    void timePadResult();

    // progress window
    void progressStepsToMaximum_data();
    void progressStepsToMaximum();
    void progressTitleAndClose();
    void progressClosesOnSignal();

    void coverShadesEveryWindowWhole();
    void keyboardWindowIsBuiltOnce();
    void focusReturnsWhenADialogCloses_data();
    void focusReturnsWhenADialogCloses();

private:
    // Created in init() and deleted in cleanup(), so one watchdog covers exactly one test row.
    QTimer *m_watchdog = nullptr;
    // Set by the watchdog's timeout and read in cleanup(), which turns a dialog closed by force
    // into a failure even if the test's own checks happened to pass.
    bool m_watchdogFired = false;
    // Stands in for the settings folder that the dialogs watch for the close signal. A new one for
    // each row keeps a signal fired in one test from reaching a dialog in another.
    std::unique_ptr<QTemporaryDir> m_settings;
};

void TestDialogs::init()
{
    trovix::test::failOnQtWarnings();
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    // A dialog that never closes would hang the run: close it and fail instead.
    m_watchdogFired = false;
    // The timeout is delivered by whichever event loop is running, including the nested one of a
    // modal dialog, so it gets through while the test function itself is blocked in ask() or
    // edit().
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    // The flag is set first and without condition: a row that runs past the limit fails even if no
    // modal dialog is open at that moment. Rejecting the dialog lets the blocked call return, so
    // the run can go on to cleanup().
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        m_watchdogFired = true;
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    });
    // Longer than the 10000 ms used as the longest close time in these tests, so a dialog's own
    // timer would still fire before the watchdog steps in.
    m_watchdog->start(15000);
}

void TestDialogs::cleanup()
{
    // Deleted at once and not through deleteLater, so no late timeout can set the flag during the
    // next row.
    delete m_watchdog;
    m_watchdog = nullptr;
    QVERIFY2(!m_watchdogFired, "a dialog stayed open");
    // A failing check makes a test return early, before it can take its own clock out again.
    // Removing it here keeps the next test from reading a FixedClock that went out of scope.
    Clock::install(nullptr);
    // Destroying the QTemporaryDir also removes the folder and what the dialogs left in it.
    m_settings.reset();
}

// ---------------------------------------------------------------------------------
// timed message dialog

void TestDialogs::messageClosesItself_data()
{
    QTest::addColumn<int>("defaultResult");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<int>("expected");

    QTest::newRow("OK message, default 1") << 1 << Buttons(Button::Ok) << 1;
    // With no default the self-closing dialog answers 2, cancel, although this message offers no
    // cancel button.
    QTest::newRow("OK message, default 0 gives cancel") << 0 << Buttons(Button::Ok) << 2;
    QTest::newRow("question, default yes") << 6 << (Button::Yes | Button::No) << 6;
    QTest::newRow("question, default no") << 7 << (Button::Yes | Button::No) << 7;
    QTest::newRow("question without default") << 0 << (Button::Yes | Button::No) << 2;
}

// Nobody presses anything here, so the 50 ms timer is the only way out of ask(), and the answer
// must come from the default result.
void TestDialogs::messageClosesItself()
{
    QFETCH(int, defaultResult);
    QFETCH(Buttons, buttons);
    QFETCH(int, expected);

    TimedMessageDialog dialog(m_settings->path());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dialog.ask(message(defaultResult, 50, buttons)), expected);
    // The timer, not an instant close: coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 45, qPrintable(QString::number(clock.elapsed())));
    // A dialog left modal after ask() has returned would block input to the windows behind it.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestDialogs::closeTimerIsOneShot()
{
    bool seen = false;
    // Has to be registered before ask(), which returns only once the dialog is closed. The
    // callback then runs while the dialog is open.
    whenShown<MessageBoxDialog>([&seen](MessageBoxDialog *box) {
        QTimer *timer = box->findChild<QTimer *>(u"CloseTimer"_s);
        // In a callback QVERIFY returns from the lambda only, not from the test. The flag set
        // further down tells the test function whether the callback got through all its checks.
        QVERIFY(timer);
        // The timer can be reached by object name and through closeTimer(); both have to lead to
        // the same object, or shortening one would not close the dialog.
        QCOMPARE(timer, box->closeTimer());
        QVERIFY(timer->isSingleShot());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        // A coarse timer may be scheduled up to 5 % late.
        QVERIFY2(timer->remainingTime() > 4000 && timer->remainingTime() <= 5250,
                 qPrintable(QString::number(timer->remainingTime())));
        seen = true;
        // Nobody touches it; only the wait is shortened.
        timer->start(20);
    });
    TimedMessageDialog dialog(m_settings->path());
    QCOMPARE(dialog.ask(message(1, 5000)), 1);
    QVERIFY(seen);
}

// A close time of 0 must mean "no timer" and not "close at once".
void TestDialogs::zeroCloseTimeWaitsForTheUser()
{
    bool timerIdle = false;
    whenShown<MessageBoxDialog>([&timerIdle](MessageBoxDialog *box) {
        timerIdle = !box->closeTimer()->isActive();
        // The pause gives a wrongly running timer the chance to close the dialog first. That would
        // return 2, because there is no default, while the click returns 1. Using the box as
        // context drops the call if the box is gone by then.
        QTimer::singleShot(100, box, [box] { buttonNamed(box, u"OKBtn"_s)->click(); });
    });
    TimedMessageDialog dialog(m_settings->path());
    QCOMPARE(dialog.ask(message(0, 0)), 1);
    QVERIFY(timerIdle);
}

void TestDialogs::messagesLogAroundTheDialog()
{
    // Messages gets a pointer to this dialog, so the dialog is declared first and outlives it.
    // Both calls below share the one object.
    TimedMessageDialog dialog(m_settings->path());
    QStringList log;
    Messages messages(&dialog, [&log](const QString &line) { log << line; });
    QCOMPARE(messages.show(message(1, 50)), 1);
    // One line is written before the dialog and one after it, the second with the numeric result,
    // so the log shows what was asked and how it ended.
    QCOMPARE(log, QStringList({u"MSDLG: Die Datei GP_USER.DB wurde nicht gefunden. Abbruch!"_s,
                               u"MSDLG_Result 1"_s}));

    log.clear();
    // question() takes the default result and the close time directly. The dialog closes itself
    // after 50 ms with ResultYes, which is the 6 in the log line.
    QCOMPARE(messages.question(u"Änderungen speichern?"_s, ResultYes, 50), int(ResultYes));
    QCOMPARE(log, QStringList({u"MSDLG: Änderungen speichern?"_s, u"MSDLG_Result 6"_s}));
}

void TestDialogs::buttonsReturnTheirResult_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("expected");

    QTest::newRow("OK") << Buttons(Button::Ok) << u"OKBtn"_s << 1;
    QTest::newRow("Ja") << (Button::Yes | Button::No) << u"JaBtn"_s << 6;
    QTest::newRow("Nein") << (Button::Yes | Button::No) << u"NeinBtn"_s << 7;
    QTest::newRow("Abbruch") << (Button::Ok | Button::Cancel) << u"AbbruchBtn"_s << 2;
    QTest::newRow("OK next to Abbruch") << (Button::Ok | Button::Cancel) << u"OKBtn"_s << 1;
    // No button name tells the test to close the window instead. The answer is 2 even though only
    // Yes and No are offered, so callers must expect cancel from any question.
    QTest::newRow("window closed counts as cancel") << (Button::Yes | Button::No) << QString() << 2;
}

void TestDialogs::buttonsReturnTheirResult()
{
    QFETCH(Buttons, buttons);
    QFETCH(QString, press);
    QFETCH(int, expected);

    whenShown<MessageBoxDialog>([press](MessageBoxDialog *box) {
        if (press.isEmpty()) {
            box->close();
            return;
        }
        QPushButton *button = buttonNamed(box, press);
        QVERIFY2(button, qPrintable(press));
        button->click();
    });
    TimedMessageDialog dialog(m_settings->path());
    // Default 1 and a long time: only the button can give any other answer in time.
    const int defaultResult = expected == 1 ? 7 : 1;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dialog.ask(message(defaultResult, 10000, buttons)), expected);
    // Half the close time: an answer that came from the 10 second timer would fail here as well.
    QVERIFY(clock.elapsed() < 5000);
}

void TestDialogs::buttonCaptionsAndSizes()
{
    // The box is never shown. Sizes, fonts and position have to be final once the constructor is
    // done, which is what the checks below rely on.
    MessageBoxDialog box(message(0, 5000, Button::Yes | Button::No | Button::Ok | Button::Cancel),
                         m_settings->path());
    const QStringList names{u"JaBtn"_s, u"NeinBtn"_s, u"OKBtn"_s, u"AbbruchBtn"_s};
    const QStringList captions{u"Ja"_s, u"Nein"_s, u"OK"_s, u"Abbruch"_s};
    for (int i = 0; i < names.size(); ++i) {
        QPushButton *button = buttonNamed(&box, names.at(i));
        QVERIFY2(button, qPrintable(names.at(i)));
        QCOMPARE(button->text(), captions.at(i));
        // Finger-sized rather than the platform's 35 pixels.
        QCOMPARE(button->height(), 48);
        // The height is fixed but the width is only a minimum, so a longer caption such as
        // "Abbruch" may widen its button.
        QVERIFY(button->width() >= 48);
        QCOMPARE(button->font().pointSize(), 10);
        QVERIFY(button->font().bold());
    }
    // Each requested button exists exactly once and nothing is added to them.
    QCOMPARE(box.findChildren<QPushButton *>().size(), 4);

    QVERIFY(box.builtHeight() > 35);
    // The window is 15 pixels higher than the height its contents were built with. For a built
    // height of 120 it would be 135.
    QCOMPARE(box.height(), box.builtHeight() + 15);
    // The centre of a rectangle is rounded to whole pixels, so the offset may be a pixel in each
    // direction, a sum of 2 at most.
    const QPoint offset = box.frameGeometry().center() - screenRect().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(offset.x()).arg(offset.y())));

    const QFont font = box.font();
    QCOMPARE(font.pointSize(), 10);
    QVERIFY(font.bold());
    // Tahoma is not installed everywhere. Without it the dialog is expected to fall back to the
    // application's font family, so the test passes on either kind of machine.
    const QString expectedFamily =
        QFontDatabase::hasFamily(u"Tahoma"_s) ? u"Tahoma"_s : QApplication::font().family();
    QCOMPARE(font.family(), expectedFamily);

    // An empty button set would leave a message that nobody can confirm, which matters most when
    // it has no close time.
    MessageBoxDialog plain(message(0, 5000, Buttons()), m_settings->path());
    QVERIFY2(buttonNamed(&plain, u"OKBtn"_s), "a message without buttons still gets OK");
}

void TestDialogs::kindsHaveTitleAndIcon_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<QString>("title");

    QTest::newRow("warning") << MessageKind::Warning << u"Warnung"_s;
    QTest::newRow("error") << MessageKind::Error << u"Fehler"_s;
    QTest::newRow("information") << MessageKind::Information << u"Information"_s;
    QTest::newRow("confirmation") << MessageKind::Confirmation << u"Bestätigen"_s;
}

void TestDialogs::kindsHaveTitleAndIcon()
{
    QFETCH(MessageKind, kind);
    QFETCH(QString, title);
    MessageBoxDialog box(message(0, 5000, Button::Ok, kind), m_settings->path());
    QCOMPARE(box.windowTitle(), title);
    auto *icon = box.findChild<QLabel *>(u"MessageIcon"_s);
    QVERIFY(icon);
    // The label alone proves little, since it would also be found with no picture in it.
    QVERIFY(!icon->pixmap().isNull());
    auto *text = box.findChild<QLabel *>(u"MessageText"_s);
    QVERIFY(text);
    QCOMPARE(text->text(), u"Die Datei GP_USER.DB wurde nicht gefunden. Abbruch!"_s);
}

void TestDialogs::closeSignalClosesMessage_data()
{
    QTest::addColumn<int>("defaultResult");
    QTest::addColumn<int>("expected");

    QTest::newRow("no default: cancel") << 0 << 2;
    QTest::newRow("default yes") << 6 << 6;
    // The question below offers only Yes and No, yet a default of 1 comes back as 1: the default
    // is returned as given and not matched against the buttons shown.
    QTest::newRow("default OK") << 1 << 1;
}

// The close signal is expected to end the message the same way as its timer: with the default
// result if there is one, otherwise with cancel.
void TestDialogs::closeSignalClosesMessage()
{
    QFETCH(int, defaultResult);
    QFETCH(int, expected);

    const QString folder = m_settings->path();
    bool armed = false;
    whenShown<MessageBoxDialog>([folder, &armed](MessageBoxDialog *box) {
        // Read before the signal is fired, because firing closes the box. Thread.TXT has to be in
        // the settings folder while the watcher is armed.
        armed = box->closeWatcher()->isArmed() && QFile::exists(folder + u"/Thread.TXT"_s);
        QVERIFY(DialogCloseWatcher::fireIn(folder));
    });
    TimedMessageDialog dialog(folder);
    QElapsedTimer clock;
    clock.start();
    // The timer would give the same answer after 10 seconds, so only the time check below shows
    // that the signal closed the box.
    QCOMPARE(dialog.ask(message(defaultResult, 10000, Button::Yes | Button::No)), expected);
    QVERIFY(armed);
    QVERIFY(clock.elapsed() < 5000);
}

void TestDialogs::waitCursorTurnsNormal()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Starts with the wrong shape on purpose: if the callback does not run, the comparison with
    // the arrow fails.
    Qt::CursorShape during = Qt::WaitCursor;
    whenShown<MessageBoxDialog>([&during](MessageBoxDialog *box) {
        during = QGuiApplication::overrideCursor()->shape();
        buttonNamed(box, u"OKBtn"_s)->click();
    });
    TimedMessageDialog dialog(m_settings->path());
    QCOMPARE(dialog.ask(message(0, 10000)), 1);
    // Takes back the test's own wait cursor. If the stack is empty after that, the dialog has
    // removed exactly as many override cursors as it added.
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(during, Qt::ArrowCursor);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// ---------------------------------------------------------------------------------
// keyboard window

void TestDialogs::keyboardCaption_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("caption");

    QTest::newRow("label text") << u"Name:"_s << u"Eingabe -> Name"_s;
    // Colons and minus signs are removed, not replaced: "Geb.-Datum:" becomes "Geb.Datum" while
    // the full stop stays.
    QTest::newRow("colons and minus") << u"Geb.-Datum:"_s << u"Eingabe -> Geb.Datum"_s;
    // With a blank prompt and no control to take a label from, the arrow is dropped too.
    QTest::newRow("single blank") << u" "_s << u"Eingabe"_s;
    // Only the minus goes, the blanks on both sides of it stay, which is why the expected caption
    // has two blanks in a row.
    QTest::newRow("folder of the slide show") << u"Diashow - Verzeichnis:"_s << u"Eingabe -> Diashow  Verzeichnis"_s;
}

void TestDialogs::keyboardCaption()
{
    QFETCH(QString, prompt);
    QFETCH(QString, caption);
    KeyboardRequest request;
    request.prompt = prompt;
    KeyboardWindow window(request, KeyboardOptions());
    // The same text must appear in three places: the accessor, the label drawn in the window and
    // the window title.
    QCOMPARE(window.caption(), caption);
    QCOMPARE(window.findChild<QLabel *>(u"CaptionLabel"_s)->text(), caption);
    QCOMPARE(window.windowTitle(), caption);
    QVERIFY(buttonWithText(&window, u"Fertig"_s));
    QVERIFY(buttonWithText(&window, u"Abbruch"_s));
}

void TestDialogs::blankPromptTakesLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("buddy");
    QTest::addColumn<QString>("caption");

    // A single ampersand marks the mnemonic and must not show up in the caption.
    QTest::newRow("buddy label with mnemonic") << u"&Vorname:"_s << true << u"Eingabe -> Vorname"_s;
    QTest::newRow("buddy label with minus") << u"Geb.-Datum"_s << true << u"Eingabe -> Geb.Datum"_s;
    // A doubled ampersand is Qt's way to write a real one, so it becomes a single "&" in the
    // caption.
    QTest::newRow("literal ampersand") << u"Name && Ort:"_s << true << u"Eingabe -> Name & Ort"_s;
    // A label that merely stands next to the control is not used; only the buddy link counts.
    QTest::newRow("label is no buddy") << u"Vorname:"_s << false << u"Eingabe"_s;
}

void TestDialogs::blankPromptTakesLabel()
{
    QFETCH(QString, label);
    QFETCH(bool, buddy);
    QFETCH(QString, caption);

    Form form(label);
    if (!buddy)
        form.label->setBuddy(nullptr);
    QString shown;
    // The caption is copied while the window is open, and the cancel button then lets edit()
    // return.
    whenShown<KeyboardWindow>([&shown](KeyboardWindow *window) {
        shown = window->caption();
        buttonNamed(window, u"AbbruchBtn"_s)->click();
    });
    KeyboardRequest request;
    // One blank is the request for the label's text; a real prompt would be used as it stands.
    request.prompt = u" "_s;
    KeyboardOptions options;
    options.useTransKeyboard = false;
    const KeyboardResult result = KeyboardWindow::edit(form.edit, request, options);
    QVERIFY(!result.accepted);
    QCOMPARE(shown, caption);
}

void TestDialogs::digitsOnlyKeys_data()
{
    addDigitsOnlyRows();
    QTest::newRow("letters refused") << u"a1b2"_s << false << u"12"_s;
    QTest::newRow("blank refused") << u"1 2"_s << true << u"12"_s;
    // The digits rule refuses only characters up to code 255, so "€" (0x20AC) is accepted here,
    // while "ä" (0xE4) is refused in the typing test.
    QTest::newRow("above 255 passes") << u"€5"_s << false << u"€5"_s;
}

void TestDialogs::digitsOnlyKeys()
{
    QFETCH(QString, typed);
    QFETCH(bool, comma);
    QFETCH(QString, expected);

    KeyboardRequest request = digitsOnlyRequest(comma);
    request.prompt = u"Menge:"_s;
    KeyboardWindow window(request, KeyboardOptions());
    for (const QChar ch : typed) {
        // Character keys are named after the character they type unshifted, "Key_1" or "Key_,".
        // The blank has a name of its own.
        const QString name = ch == QLatin1Char(' ') ? u"Key_Space"_s : u"Key_"_s + ch;
        QPushButton *key = buttonNamed(window.keys(), name);
        QVERIFY2(key, qPrintable(name));
        key->click();
    }
    QCOMPARE(window.text(), expected);
}

void TestDialogs::digitsOnlyTyping_data()
{
    addDigitsOnlyRows();
    QTest::newRow("umlaut refused") << u"1ä2"_s << false << u"12"_s;
}

void TestDialogs::digitsOnlyTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, comma);
    QFETCH(QString, expected);

    KeyboardRequest request = digitsOnlyRequest(comma);
    // The start text shows that the rule filters what is typed and leaves existing text alone.
    request.startText = u"7"_s;
    KeyboardWindow window(request, KeyboardOptions());
    typeOn(window.inputField(), typed);
    QCOMPARE(window.text(), u"7"_s + expected);
    // Backspace is a control character and must keep working.
    QTest::keyClick(window.inputField(), Qt::Key_Backspace);
    // With "12,5" typed and the comma allowed, the field holds "712,5" and then "712,". A filter
    // that let only digits through would swallow the backspace.
    QCOMPARE(window.text(), (u"7"_s + expected).chopped(1));
}

void TestDialogs::lengthLimit_data()
{
    QTest::addColumn<InputKind>("kind");
    QTest::newRow("single line") << InputKind::SingleLine;
    QTest::newRow("multi line") << InputKind::MultiLine;
    QTest::newRow("formatted text") << InputKind::FormattedText;
}

// All three kinds of editor must keep the same limit, although only QLineEdit has one built in.
void TestDialogs::lengthLimit()
{
    QFETCH(InputKind, kind);
    KeyboardRequest request;
    request.kind = kind;
    // The limit counts the start text too: "ab" plus c, d and e makes five, so f and g are
    // dropped.
    request.maxLength = 5;
    request.startText = u"ab"_s;
    KeyboardWindow window(request, KeyboardOptions());
    for (const QString &name : {u"Key_c"_s, u"Key_d"_s, u"Key_e"_s, u"Key_f"_s, u"Key_g"_s})
        buttonNamed(window.keys(), name)->click();
    // Asked as SingleLine for every kind, so all three editors are compared as plain text with the
    // same string.
    QCOMPARE(KeyboardWindow::textOf(window.inputField(), InputKind::SingleLine), u"abcde"_s);
    // Typing on a real keyboard meets the same limit.
    typeOn(window.inputField(), u"xyz"_s);
    QCOMPARE(KeyboardWindow::textOf(window.inputField(), InputKind::SingleLine), u"abcde"_s);
    // Backspace still works at the limit.
    buttonNamed(window.keys(), u"Key_Backspace"_s)->click();
    QCOMPARE(KeyboardWindow::textOf(window.inputField(), InputKind::SingleLine), u"abcd"_s);
}

void TestDialogs::startTextAndHiddenInput()
{
    KeyboardRequest request;
    request.startText = u"geheim"_s;
    request.hidden = true;
    KeyboardWindow hidden(request, KeyboardOptions());
    auto *line = qobject_cast<QLineEdit *>(hidden.inputField());
    QVERIFY(line);
    QCOMPARE(line->echoMode(), QLineEdit::Password);
    QCOMPARE(line->text(), u"geheim"_s);
    // The cursor stands behind the sixth character, so that typing continues the text instead of
    // going in front of it.
    QCOMPARE(line->cursorPosition(), 6);

    request.hidden = false;
    request.kind = InputKind::MultiLine;
    request.startText = u"erste Zeile\nzweite Zeile"_s;
    KeyboardWindow multi(request, KeyboardOptions());
    auto *plain = qobject_cast<QPlainTextEdit *>(multi.inputField());
    QVERIFY(plain);
    // The line break has to survive, which a single-line field could not offer.
    QCOMPARE(plain->toPlainText(), request.startText);
    QVERIFY(plain->textCursor().atEnd());

    request.kind = InputKind::FormattedText;
    KeyboardWindow rich(request, KeyboardOptions());
    QVERIFY(qobject_cast<QTextEdit *>(rich.inputField()));
}

// The signal must end the keyboard like a cancel: nothing written back, highlight removed and both
// log lines present.
void TestDialogs::closeSignalClosesKeyboard()
{
    Form form;
    const QString folder = m_settings->path();
    // The highlight must be visible at all for the check below to mean something.
    QVERIFY(form.edit->palette().color(QPalette::Base) != form.edit->palette().color(QPalette::ToolTipBase));
    bool highlighted = false;
    whenShown<KeyboardWindow>([&form, &highlighted, folder](KeyboardWindow *window) {
        // While the window is open, the control being edited is marked by giving its Base role the
        // tooltip background colour.
        const QPalette palette = form.edit->palette();
        highlighted = palette.color(QPalette::Base) == palette.color(QPalette::ToolTipBase);
        auto *input = qobject_cast<QLineEdit *>(window->inputField());
        QVERIFY(input);
        QCOMPARE(input->text(), u"Meier"_s);
        input->setText(u"Schulz"_s);  // typed, but never confirmed
        QVERIFY(DialogCloseWatcher::fireIn(folder));
    });
    QStringList log;
    KeyboardOptions options;
    // The keyboard watches this folder, so it has to be the same one the callback fires in.
    options.settingsFolder = folder;
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    const KeyboardResult result =
        KeyboardWindow::edit(form.edit, request, options, [&log](const QString &line) { log << line; });

    QVERIFY(!result.accepted);
    QVERIFY(highlighted);
    QCOMPARE(form.edit->text(), u"Meier"_s);
    // This edit has no colour of its own, so removing the highlight leads back to the
    // application's standard colour.
    QCOMPARE(form.edit->palette().color(QPalette::Base), QApplication::palette(form.edit).color(QPalette::Base));
    QCOMPARE(log, QStringList({u"Keyboard Show: NameEdit"_s, u"Keyboard Hide"_s}));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Typing with the on-screen keys and pressing the finishing button must reach both the returned
// result and the control itself.
void TestDialogs::fertigWritesBack()
{
    Form form;
    form.giveEditItsOwnBase();
    whenShown<KeyboardWindow>([](KeyboardWindow *window) {
        EmbeddedKeyboard *keys = window->keys();
        buttonNamed(keys, u"Key_Space"_s)->click();
        // Shift holds for one key only: after it "o" gives "O" and the next key gives a small "k",
        // so the text becomes "Meier Ok".
        buttonNamed(keys, u"Key_Shift"_s)->click();
        buttonNamed(keys, u"Key_o"_s)->click();
        buttonNamed(keys, u"Key_k"_s)->click();
        buttonNamed(window, u"FertigBtn"_s)->click();
    });
    KeyboardOptions options;
    options.settingsFolder = m_settings->path();
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    const KeyboardResult result = KeyboardWindow::edit(form.edit, request, options);
    QVERIFY(result.accepted);
    QCOMPARE(result.text, u"Meier Ok"_s);
    QCOMPARE(form.edit->text(), u"Meier Ok"_s);
    // Back to its own colour, not the highlight.
    QCOMPARE(form.edit->palette().color(QPalette::Base), kOwnBase);
}

void TestDialogs::abbruchKeepsText()
{
    Form form;
    form.giveEditItsOwnBase();
    QStringList log;
    whenShown<KeyboardWindow>([](KeyboardWindow *window) {
        buttonNamed(window->keys(), u"Key_x"_s)->click();
        // Shows that the key really changed the window's text. Otherwise an unchanged control
        // after the cancel would mean nothing.
        QCOMPARE(window->text(), u"Meierx"_s);
        buttonNamed(window, u"AbbruchBtn"_s)->click();
    });
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    const KeyboardResult result =
        KeyboardWindow::edit(form.edit, request, KeyboardOptions(), [&log](const QString &line) { log << line; });
    QVERIFY(!result.accepted);
    // A cancelled edit hands out no text, not even the old one, so callers have to look at
    // accepted before they use it.
    QVERIFY(result.text.isEmpty());
    QCOMPARE(form.edit->text(), u"Meier"_s);
    // Cancelled controls get the plain window colour, not their own.
    QCOMPARE(form.edit->palette().color(QPalette::Base), QApplication::palette(form.edit).color(QPalette::Base));
    QCOMPARE(log, QStringList({u"Keyboard Show: NameEdit"_s, u"Keyboard Hide"_s}));
}

void TestDialogs::formattedTextKeepsFormat()
{
    QWidget form;
    auto *report = new QTextEdit(&form);
    report->setObjectName(u"BerichtEdit"_s);
    report->setHtml(u"<b>Hallo</b>"_s);
    whenShown<KeyboardWindow>([](KeyboardWindow *window) {
        QVERIFY(qobject_cast<QTextEdit *>(window->inputField()));
        // Shift and "1" type "!", which is appended because the cursor starts at the end.
        buttonNamed(window->keys(), u"Key_Shift"_s)->click();
        buttonNamed(window->keys(), u"Key_1"_s)->click();
        buttonNamed(window, u"FertigBtn"_s)->click();
    });
    KeyboardRequest request;
    request.prompt = u"Bericht:"_s;
    request.kind = InputKind::FormattedText;
    const KeyboardResult result = KeyboardWindow::edit(report, request, KeyboardOptions());
    QVERIFY(result.accepted);
    QCOMPARE(report->toPlainText(), u"Hallo!"_s);
    QTextCursor cursor(report->document());
    // charFormat() describes the character before the cursor, here the "a" of "Hallo". If it is
    // still bold, the format survived the way into the window and back.
    cursor.setPosition(2);
    QVERIFY(cursor.charFormat().font().bold());
}

void TestDialogs::otherKeyboardsShowNoWindow_data()
{
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("classic");
    QTest::newRow("external keyboard") << true << false;
    QTest::newRow("classic keyboard") << false << true;
}

// When another keyboard is selected, edit() must return unaccepted without opening a window,
// changing the control or logging anything.
void TestDialogs::otherKeyboardsShowNoWindow()
{
    QFETCH(bool, external);
    QFETCH(bool, classic);
    Form form;
    bool opened = false;
    whenShown<KeyboardWindow>([&opened](KeyboardWindow *window) {
        opened = true;
        window->reject();
    }, 300);
    QStringList log;
    KeyboardOptions options;
    options.useExternalKeyboard = external;
    options.useOldKeyboard = classic;
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    const KeyboardResult result =
        KeyboardWindow::edit(form.edit, request, options, [&log](const QString &line) { log << line; });
    // Waits a little longer than the 300 given to whenShown, so that a window opened with a delay
    // would still be noticed.
    QTest::qWait(350);
    QVERIFY(!opened);
    QVERIFY(!result.accepted);
    QVERIFY(log.isEmpty());
    QCOMPARE(form.edit->text(), u"Meier"_s);
}

void TestDialogs::placementAndCover_data()
{
    QTest::addColumn<bool>("trans");
    QTest::newRow("with cover") << true;
    QTest::newRow("without cover") << false;
}

void TestDialogs::placementAndCover()
{
    QFETCH(bool, trans);
    Form form;
    // As the terminal's main window: frameless and as large as the screen.
    form.window.setWindowFlag(Qt::FramelessWindowHint);
    // By default a layout imposes its minimum size on the window. Switching that off lets the
    // window take exactly the screen's geometry on a small screen too.
    form.window.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    form.window.setGeometry(screenRect());
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QRect windowRect;
    QRect coverRect;
    bool coverShown = false;
    int coverWindows = 0;
    whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
        windowRect = window->frameGeometry();
        // The cover is a layer inside the form's own window, never a window of its own.
        if (auto *layer = form.window.findChild<QWidget *>(u"KeyboardCover"_s); layer && layer->isVisible()) {
            coverShown = true;
            // The layer's own position is relative to its parent, so it is mapped to global
            // coordinates before it is compared with the screen.
            coverRect = QRect(layer->mapToGlobal(QPoint(0, 0)), layer->size());
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == u"KeyboardCover"_s)
                ++coverWindows;
        window->reject();
    });
    KeyboardOptions options;
    options.useTransKeyboard = trans;
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    KeyboardWindow::edit(form.edit, request, options);

    const QRect screen = screenRect();
    // The keyboard sits on the bottom edge of the screen and is centred across it. One pixel is
    // allowed for rounding odd widths.
    QCOMPARE(windowRect.bottom(), screen.bottom());
    QVERIFY(qAbs(windowRect.center().x() - screen.center().x()) <= 1);
    QVERIFY(windowRect.width() <= screen.width());
    QCOMPARE(coverShown, trans);
    QCOMPARE(coverWindows, 0);
    // The whole window behind, not a band across it.
    if (trans)
        QCOMPARE(coverRect, screen);
    // Checked right after edit() returns: the cover must have been destroyed by then, not just
    // hidden or left for later deletion.
    QVERIFY2(!form.window.findChild<QWidget *>(u"KeyboardCover"_s), "the cover goes with the keyboard");
}

// ---------------------------------------------------------------------------------
// embedded keyboard

void TestDialogs::embeddedSizes_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QSize>("size");

    // The name of the picture set also decides the keyboard's size; each step adds 100 pixels in
    // width and 20 in height.
    QTest::newRow("42") << u"42"_s << QSize(720, 240);
    QTest::newRow("52") << u"52"_s << QSize(820, 260);
    QTest::newRow("62") << u"62"_s << QSize(920, 280);
}

// A button reads a single "&" in its text as a mnemonic mark and draws nothing for it, so a key
// can have the right text and still look empty. The test therefore compares pictures of the key.
void TestDialogs::ampersandKeyShowsItsCharacter()
{
    KeyboardOptions options;
    EmbeddedKeyboard keys(options);
    keys.setShifted(true);
    auto *key = keys.findChild<QPushButton *>(u"Key_6"_s);
    QVERIFY(key);
    keys.resize(keys.size());
    // grab() renders the key into a pixmap without showing the keyboard. The second picture, taken
    // with no caption, is the reference for an empty key.
    const QImage withCaption = key->grab().toImage();
    const QString text = key->text();
    key->setText(QString());
    const QImage empty = key->grab().toImage();
    // The caption is put back before the click, so the key is in its normal state again when it
    // types.
    key->setText(text);
    QVERIFY2(withCaption != empty, "the shifted 6 key shows no \"&\"");
    // And it types the character itself.
    QLineEdit target;
    // Nothing has the focus in this test, so the target is set directly.
    keys.setTarget(&target);
    key->click();
    QCOMPARE(target.text(), u"&"_s);
}

void TestDialogs::returnConfirmsAOneLineField_data()
{
    QTest::addColumn<bool>("onScreenKey");
    QTest::newRow("on-screen key") << true;
    QTest::newRow("real keyboard") << false;
}

void TestDialogs::returnConfirmsAOneLineField()
{
    QFETCH(bool, onScreenKey);
    Form form;
    bool closedByIt = false;
    whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
        // An empty code with a character just types it, so "Meier" becomes "Meierr" and the
        // written-back text can be told from the original.
        window->keys()->press(QString(), u"r"_s);
        if (onScreenKey)
            window->keys()->findChild<QPushButton *>(u"Key_Enter"_s)->click();
        else
            QTest::keyClick(window->inputField(), Qt::Key_Return);
        // Return has to close the window at once, within the same call, so no waiting is needed
        // here.
        closedByIt = !window->isVisible();
        // Without this a Return that does nothing would leave edit() blocked until the watchdog
        // steps in.
        if (!closedByIt)
            window->reject();
    });
    KeyboardOptions options;
    options.useTransKeyboard = false;
    KeyboardRequest request;
    request.prompt = u"Name:"_s;
    const KeyboardResult result = KeyboardWindow::edit(form.edit, request, options);
    QVERIFY(closedByIt);
    QVERIFY(result.accepted);
    QCOMPARE(result.text, u"Meierr"_s);
    QCOMPARE(form.edit->text(), u"Meierr"_s);
}

void TestDialogs::embeddedSizes()
{
    QFETCH(QString, set);
    QFETCH(QSize, size);

    QWidget form;
    form.resize(1280, 800);
    KeyboardOptions options;
    options.imageSet = set;
    auto *keys = new EmbeddedKeyboard(options, &form);
    // The size is already fixed after construction, before the keyboard is placed or shown.
    QCOMPARE(keys->size(), size);
    form.show();
    keys->showInside(&form, 500);
    // Centred across the form at the given height: for the 720 pixel set x is (1280 - 720) / 2 =
    // 280.
    QCOMPARE(keys->pos(), QPoint((1280 - size.width()) / 2, 500));
    form.resize(1024, 768);
    // The keyboard follows a resized form and keeps its height: for 720 pixels x becomes (1024 -
    // 720) / 2 = 152. The check is repeated because the move may need the event loop.
    QTRY_COMPARE(keys->pos(), QPoint((1024 - size.width()) / 2, 500));
    // Every key lies inside the keyboard.
    for (const QPushButton *key : keys->findChildren<QPushButton *>()) {
        // isHidden() is true for keys hidden on purpose, which do not have to fit.
        if (!key->isHidden())
            QVERIFY2(keys->rect().contains(key->geometry()), qPrintable(key->objectName()));
    }
}

void TestDialogs::keyPictures_data()
{
    QTest::addColumn<QString>("files");  // comma-separated names below Bilder
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("pictures");

    // No picture set is chosen in the options, so these rows also show that the default is the 52
    // set. Pictures are used only if the normal and the pressed one both exist in the colour for
    // the mode, white on a tablet and blue otherwise.
    QTest::newRow("blue pair") << u"key_normal_52_blue.bmp,key_down_52_blue.bmp"_s << false << true;
    QTest::newRow("white pair on a tablet") << u"key_normal_52_white.bmp,key_down_52_white.bmp"_s << true << true;
    QTest::newRow("blue pair but tablet") << u"key_normal_52_blue.bmp,key_down_52_blue.bmp"_s << true << false;
    QTest::newRow("other picture set") << u"key_normal_42_blue.bmp,key_down_42_blue.bmp"_s << false << false;
    QTest::newRow("down picture missing") << u"key_normal_52_blue.bmp"_s << false << false;
    QTest::newRow("no pictures") << QString() << false << false;
    // The lookup ignores upper and lower case, which matters on file systems that tell them apart.
    QTest::newRow("names in other case") << u"KEY_NORMAL_52_BLUE.BMP,Key_Down_52_Blue.bmp"_s << false << true;
}

void TestDialogs::keyPictures()
{
    QFETCH(QString, files);
    QFETCH(bool, tablet);
    QFETCH(bool, pictures);

    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath(u"Bilder"_s));
    // Skipping empty parts makes the row without names create no file at all instead of one with
    // an empty name.
    for (const QString &name : files.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY(writeBmp(program.filePath(u"Bilder/"_s + name)));

    KeyboardOptions options;
    options.programFolder = program.path() + u"/"_s;
    options.tabletMode = tablet;
    EmbeddedKeyboard keys(options);
    QCOMPARE(keys.usesPictures(), pictures);
    const QString normal = EmbeddedKeyboard::picturePath(options.programFolder, false, u"52"_s, tablet);
    if (pictures) {
        // Compared without regard to case because the path may carry the spelling found on disk.
        QVERIFY(normal.endsWith(tablet ? u"_white.bmp"_s : u"_blue.bmp"_s, Qt::CaseInsensitive));
        QVERIFY(keys.styleSheet().contains(QFileInfo(normal).fileName()));
    } else {
        // Without a full pair the keys fall back to plain drawing, and no picture may be left in
        // the style sheet.
        QVERIFY(!keys.styleSheet().contains(u"border-image"_s));
    }
}

void TestDialogs::embeddedKeysActOnFocus_data()
{
    QTest::addColumn<int>("editor");  // 0 line edit, 1 plain text, 2 rich text
    QTest::newRow("line edit") << 0;
    QTest::newRow("plain text") << 1;
    QTest::newRow("formatted text") << 2;
}

// No target is set here, so the keys have to find the editor through the focus, and all three
// editor classes must react alike.
void TestDialogs::embeddedKeysActOnFocus()
{
    QFETCH(int, editor);

    QWidget form;
    form.resize(1024, 768);
    QWidget *edit = nullptr;
    if (editor == 0)
        edit = new QLineEdit(&form);
    else if (editor == 1)
        edit = new QPlainTextEdit(&form);
    else
        edit = new QTextEdit(&form);
    edit->setObjectName(u"BemerkungEdit"_s);
    edit->setGeometry(10, 10, 300, 80);
    auto *other = new QLineEdit(&form);
    other->setGeometry(10, 100, 300, 30);

    KeyboardOptions options;
    auto *keys = new EmbeddedKeyboard(options, &form);
    form.show();
    // Focus is only effective in an active window, so the test waits for that before it sets the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    keys->showInside(&form, 300);

    const auto text = [edit] { return KeyboardWindow::textOf(edit, InputKind::SingleLine); };
    // Shift affects only the "b"; the "c" is small again and the "1" stays a digit, which gives
    // "aBc1".
    for (const QString &name : {u"Key_a"_s, u"Key_Shift"_s, u"Key_b"_s, u"Key_c"_s, u"Key_1"_s})
        buttonNamed(keys, name)->click();
    QCOMPARE(text(), u"aBc1"_s);
    QCOMPARE(QApplication::focusWidget(), edit);  // keys never take the focus

    buttonNamed(keys, u"Key_Backspace"_s)->click();
    QCOMPARE(text(), u"aBc"_s);

    // Delete removes the character after the cursor.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(edit, &home);
    buttonNamed(keys, u"Key_Delete"_s)->click();
    QCOMPARE(text(), u"Bc"_s);

    // The code decides, not the key: a "4" as code hides, a "4" as character types.
    keys->press(QString(), u"4"_s);
    QCOMPARE(text(), u"4Bc"_s);
    QVERIFY(keys->isVisible());

    // The keys follow the focus to another control.
    other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), other);
    buttonNamed(keys, u"Key_z"_s)->click();
    QCOMPARE(other->text(), u"z"_s);
    // The first editor must stay unchanged once the focus has moved on.
    QCOMPARE(text(), u"4Bc"_s);
}

void TestDialogs::embeddedRules()
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    KeyboardOptions options;
    auto *keys = new EmbeddedKeyboard(options, &form);
    keys->setTarget(edit);
    // Four characters at most, digits only, comma allowed. From 1 2 . , a 5 6 the point and the
    // letter are refused, the 5 fills the fourth place and the 6 no longer fits, leaving "12,5".
    keys->setRules(4, true, true);
    for (const QString &name : {u"Key_1"_s, u"Key_2"_s, u"Key_."_s, u"Key_,"_s, u"Key_a"_s, u"Key_5"_s, u"Key_6"_s})
        buttonNamed(keys, name)->click();
    QCOMPARE(edit->text(), u"12,5"_s);
}

void TestDialogs::embeddedHideKeyAndLog()
{
    QWidget form;
    form.resize(1024, 768);
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(u"DiaShowDirEdit"_s);
    QStringList log;
    KeyboardOptions options;
    auto *keys = new EmbeddedKeyboard(options, &form);
    // Set before the keyboard is shown, because the show line in the log names the target control.
    keys->setTarget(edit);
    keys->setLog([&log](const QString &line) { log << line; });
    QSignalSpy hidden(keys, &EmbeddedKeyboard::keyboardHidden);
    form.show();
    keys->showInside(&form, 400);
    QVERIFY(keys->isVisible());
    QCOMPARE(log, QStringList({u"Keyboard Show: DiaShowDirEdit"_s}));

    QPushButton *hide = buttonNamed(keys, u"Key_Hide"_s);
    QVERIFY(hide);
    hide->click();
    QVERIFY(!keys->isVisible());
    // Each hiding must emit the signal once, whether it came from the key or, further down, from
    // the code.
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(log, QStringList({u"Keyboard Show: DiaShowDirEdit"_s, u"Keyboard Hide"_s}));

    // Code "4" hides as well.
    keys->showInside(&form, 400);
    // Only a code is passed and no character, so the keyboard hides without typing anything; the
    // empty edit at the end confirms that.
    keys->press(EmbeddedKeyboard::hideCode());
    QVERIFY(!keys->isVisible());
    QCOMPARE(hidden.count(), 2);
    QCOMPARE(edit->text(), QString());
}

void TestDialogs::embeddedClosesOnSignal()
{
    QWidget form;
    form.resize(1024, 768);
    auto *edit = new QLineEdit(u"Anna"_s, &form);
    KeyboardOptions options;
    options.settingsFolder = m_settings->path();
    auto *keys = new EmbeddedKeyboard(options, &form);
    keys->setTarget(edit);
    form.show();
    keys->showInside(&form, 400);
    // The file has to be there once the keyboard is shown, otherwise the signal below would have
    // nothing to act on.
    QVERIFY(QFile::exists(m_settings->filePath(u"Thread.TXT"_s)));
    QVERIFY(DialogCloseWatcher::fireIn(m_settings->path()));
    // The embedded keyboard runs no event loop of its own, so the test polls until the signal has
    // been handled.
    QTRY_VERIFY(!keys->isVisible());
    QCOMPARE(edit->text(), u"Anna"_s);
}

void TestDialogs::keyAnimation_data()
{
    QTest::addColumn<bool>("animated");
    QTest::newRow("animated") << true;
    QTest::newRow("still") << false;
}

void TestDialogs::keyAnimation()
{
    QFETCH(bool, animated);
    QLineEdit edit;
    KeyboardOptions options;
    options.useAnimatedKeyboard = animated;
    EmbeddedKeyboard keys(options);
    keys.setTarget(&edit);
    QCOMPARE(keys.isAnimated(), animated);
    QPushButton *key = buttonNamed(&keys, u"Key_q"_s);
    // The character must arrive with the click itself, with or without animation.
    key->click();
    QCOMPARE(edit.text(), u"q"_s);
    // The property marks a key drawn as pressed. It is set during the click only when animation is
    // on, and the following line waits until the key comes up again.
    QCOMPARE(key->property("keyDown").toBool(), animated);
    QTRY_VERIFY(!key->property("keyDown").toBool());
}

// ---------------------------------------------------------------------------------
// time pad

void TestDialogs::timePadButtons_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QString>("shown");

    // The minute buttons do real clock arithmetic: 23:58 plus 5 minutes passes midnight and gives
    // 00:03, with the hour carried along.
    QTest::newRow("23:58 + 5 min") << QTime(23, 58) << QStringList{u"+ 5 min"_s} << u"00:03"_s;
    // An hour button replaces only the hour and a ":50" button only the minutes, so 14:30 becomes
    // 07:30 and then 07:50.
    QTest::newRow("hour 7 on 14:30") << QTime(14, 30) << QStringList{u"7"_s} << u"07:30"_s;
    QTest::newRow("then :50") << QTime(14, 30) << QStringList{u"7"_s, u":50"_s} << u"07:50"_s;
    QTest::newRow("00:01 - 5 min") << QTime(0, 1) << QStringList{u"- 5 min"_s} << u"23:56"_s;
    QTest::newRow("twice - 1 min") << QTime(12, 0) << QStringList{u"- 1 min"_s, u"- 1 min"_s} << u"11:58"_s;
    QTest::newRow("23:59 + 1 min") << QTime(23, 59) << QStringList{u"+ 1 min"_s} << u"00:00"_s;
    QTest::newRow("hour 23 then :00") << QTime(6, 45) << QStringList{u"23"_s, u":00"_s} << u"23:00"_s;
}

void TestDialogs::timePadButtons()
{
    QFETCH(QTime, start);
    QFETCH(QStringList, pressed);
    QFETCH(QString, shown);

    TimePad pad(start);
    QCOMPARE(pad.displayText(), start.toString(u"HH:mm"_s));
    for (const QString &caption : pressed) {
        QPushButton *button = buttonWithText(&pad, caption);
        QVERIFY2(button, qPrintable(caption));
        button->click();
    }
    // The accessor, the label on the pad and the returned time must agree after the last press.
    QCOMPARE(pad.displayText(), shown);
    QCOMPARE(pad.findChild<QLabel *>(u"TimeDisplay"_s)->text(), shown);
    QCOMPARE(pad.time().toString(u"HH:mm"_s), shown);
}

void TestDialogs::timePadHasEveryButton()
{
    TimePad pad(QTime(8, 0));
    QStringList captions;
    for (int hour = 0; hour < 24; ++hour)
        captions << QString::number(hour);
    captions << u":00"_s << u":10"_s << u":20"_s << u":30"_s << u":40"_s << u":50"_s;
    captions << u"+ 1 min"_s << u"+ 5 min"_s << u"- 1 min"_s << u"- 5 min"_s << u"Fertig"_s << u"Abbruch"_s;
    for (const QString &caption : captions)
        QVERIFY2(buttonWithText(&pad, caption), qPrintable(caption));
    // 24 hours, 6 minute values, 4 step buttons and 2 closing buttons make 36, so an extra button
    // fails as much as a missing one.
    QCOMPARE(pad.findChildren<QPushButton *>().size(), captions.size());
    QVERIFY2(!buttonWithText(&pad, u"07"_s), "hour buttons carry no leading zero");
}

void TestDialogs::timePadStartsNow_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QString>("shown");

    // Midnight is a valid QTime but counts as "not given" here, so a pad cannot be opened on
    // 00:00; it shows the current time instead.
    QTest::newRow("0 means now") << QTime(0, 0) << u"09:41"_s;
    QTest::newRow("no time means now") << QTime() << u"09:41"_s;
    QTest::newRow("given time") << QTime(16, 5) << u"16:05"_s;
}

void TestDialogs::timePadStartsNow()
{
    QFETCH(QTime, start);
    QFETCH(QString, shown);
    // A fixed time makes "now" predictable. The 30 seconds show that the display cuts them off and
    // does not round up to 09:42.
    FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(9, 41, 30)));
    Clock::install(&clock);
    TimePad pad(start);
    QCOMPARE(pad.displayText(), shown);
    TimePad spinner(start, TimePad::Variant::Spinner);
    QCOMPARE(spinner.displayText(), shown);
    // The installed pointer refers to a local object, so it is removed before that object goes out
    // of scope.
    Clock::install(nullptr);
}

void TestDialogs::timePadSpinner_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("hour up wraps") << QTime(23, 58) << QStringList{u"HourSpinUpBtn"_s} << u"00:58"_s;
    QTest::newRow("hour down wraps") << QTime(0, 15) << QStringList{u"HourSpinDownBtn"_s} << u"23:15"_s;
    // Unlike the "+ 1 min" button, the spinner does not carry: 10:59 goes to 10:00 and the hour
    // stays.
    QTest::newRow("minute up wraps in its column")
        << QTime(10, 59) << QStringList{u"MinuteSpinUpBtn"_s} << u"10:00"_s;
    // Going down from 00 wraps to 59 and then to 58, again without touching the hour.
    QTest::newRow("minute down") << QTime(10, 0) << QStringList{u"MinuteSpinDownBtn"_s, u"MinuteSpinDownBtn"_s}
                                 << u"10:58"_s;
    QTest::newRow("both columns") << QTime(7, 30) << QStringList{u"HourSpinUpBtn"_s, u"MinuteSpinUpBtn"_s}
                                  << u"08:31"_s;
}

void TestDialogs::timePadSpinner()
{
    QFETCH(QTime, start);
    QFETCH(QStringList, pressed);
    QFETCH(QString, shown);

    TimePad pad(start, TimePad::Variant::Spinner);
    QCOMPARE(pad.variant(), TimePad::Variant::Spinner);
    QVERIFY2(!buttonWithText(&pad, u"+ 5 min"_s), "the spinner replaces the buttons");
    for (const QString &name : pressed) {
        QPushButton *button = buttonNamed(&pad, name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
    QCOMPARE(pad.displayText(), shown);
    const QString hours = pad.findChild<QLabel *>(u"HourSpinValue"_s)->text();
    const QString minutes = pad.findChild<QLabel *>(u"MinuteSpinValue"_s)->text();
    // Each column has its own label; together they must give the same time as the pad's display
    // text.
    QCOMPARE(hours + u":"_s + minutes, shown);
}

void TestDialogs::timePadResult_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("Fertig") << u"Fertig"_s << true;
    QTest::newRow("Abbruch") << u"Abbruch"_s << false;
    // The close signal counts as a cancel, even after a time has been chosen.
    QTest::newRow("dialog close signal") << u"signal"_s << false;
}

void TestDialogs::timePadResult()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);

    const QString folder = m_settings->path();
    whenShown<TimePad>([how, folder](TimePad *pad) {
        // The time is changed to 07:50 in every row, so the cancelled rows prove that a changed
        // time is not handed out.
        buttonWithText(pad, u"7"_s)->click();
        buttonWithText(pad, u":50"_s)->click();
        if (how == u"signal"_s)
            QVERIFY(DialogCloseWatcher::fireIn(folder));
        else
            buttonWithText(pad, how)->click();
    });
    const TimePad::Result result = TimePad::pick(QTime(14, 30), TimePad::Variant::Buttons, folder);
    QCOMPARE(result.accepted, accepted);
    // A cancelled pad returns an invalid time, not the start time, so callers must check accepted
    // before they store anything.
    if (accepted)
        QCOMPARE(result.time, QTime(7, 50));
    else
        QVERIFY(!result.time.isValid());
}

// ---------------------------------------------------------------------------------
// progress window

void TestDialogs::progressStepsToMaximum_data()
{
    QTest::addColumn<bool>("closeAtMaximum");
    QTest::newRow("closes at maximum") << true;
    QTest::newRow("stays open") << false;
}

void TestDialogs::progressStepsToMaximum()
{
    QFETCH(bool, closeAtMaximum);
    ProgressWindow window(u" Tabellen kopieren"_s, 0, 3, closeAtMaximum, m_settings->path());
    QSignalSpy finished(&window, &QDialog::finished);
    // start() shows the window and returns, unlike the blocking dialogs, so the caller goes on
    // with its work and calls step() in between.
    window.start();
    QVERIFY(window.isVisible());
    QCOMPARE(window.position(), 0);
    window.step();
    window.step();
    QCOMPARE(window.position(), 2);
    QVERIFY(window.isVisible());
    window.step();
    QCOMPARE(window.position(), 3);
    QCOMPARE(window.isVisible(), !closeAtMaximum);
    // finished must come exactly once when the window closes by itself, and not at all while it
    // stays open.
    QCOMPARE(finished.count(), closeAtMaximum ? 1 : 0);
    // A further step is allowed in both cases, even after the window has closed itself.
    window.step();
    QCOMPARE(window.position(), 3);  // the bar never runs past its maximum
    window.close();
    QVERIFY(!window.isVisible());
}

void TestDialogs::progressTitleAndClose()
{
    ProgressWindow window(u"Liste wird erstellt"_s, 5, 10, true);
    // The text is joined to the fixed beginning without a blank. A caller who wants one puts it in
    // front of the text, as the other progress tests do.
    QCOMPARE(window.windowTitle(), u"Bitte warten ...Liste wird erstellt"_s);
    QCOMPARE(window.findChild<QLabel *>(u"CaptionLabel"_s)->text(), window.windowTitle());
    QCOMPARE(window.minimum(), 5);
    QCOMPARE(window.maximum(), 10);
    // The bar starts at the minimum and not at 0, so the first step of a 5 to 10 range leads to 6.
    QCOMPARE(window.position(), 5);
    window.start();
    window.step();
    QCOMPARE(window.position(), 6);
    // The window may be closed before the maximum is reached; close() returns false if the window
    // refuses.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void TestDialogs::progressClosesOnSignal()
{
    ProgressWindow window(u" Daten laden"_s, 0, 100, true, m_settings->path());
    window.start();
    window.step();
    QVERIFY(window.isVisible());
    QVERIFY(DialogCloseWatcher::fireIn(m_settings->path()));
    QTRY_VERIFY(!window.isVisible());
    // Being closed by the signal must not move the bar on; it stays where the single step left it.
    QCOMPARE(window.position(), 1);
}

// Provides main() with a QApplication and runs the class. The moc output is included because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

void TestDialogs::focusReturnsWhenADialogCloses_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("message") << u"message"_s;
    QTest::newRow("keyboard window") << u"keyboard"_s;
    QTest::newRow("waiting window") << u"progress"_s;
    QTest::newRow("message over a message") << u"nested"_s;
}

// Without a window manager nothing gives the keyboard focus back when a window of ours
// closes: it falls to the root window, and a real keyboard or Alt+F9 do nothing until
// the next touch. It goes back to the window below, the main window at last.
void TestDialogs::focusReturnsWhenADialogCloses()
{
    QFETCH(QString, dialog);
    QMainWindow main;
    auto *edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    // The main window has to be active at the start, or "it becomes active again" would say
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    edit->setFocus();

    if (dialog == u"message"_s) {
        MessageBoxDialog box(message(ResultOk, 0), m_settings->path(), &main);
        // Registered before run(), which blocks until the dialog has been accepted.
        whenShown<MessageBoxDialog>([](MessageBoxDialog *d) { d->accept(); });
        box.run();
    } else if (dialog == u"keyboard"_s) {
        KeyboardWindow keys(KeyboardRequest(), KeyboardOptions(), &main);
        whenShown<KeyboardWindow>([](KeyboardWindow *d) { d->reject(); });
        keys.run();
    } else if (dialog == u"progress"_s) {
        ProgressWindow window(u" Tabellen kopieren"_s, 0, 1, true, m_settings->path(), &main);
        window.start();
        // Waits until the progress window has really taken over. Otherwise the main window might
        // still be active and the final check would pass without any return of focus.
        QTRY_VERIFY(QApplication::activeWindow() == &window);
        // The range ends at 1 and the window closes at its maximum, so this single step closes it.
        window.step();
        QVERIFY(!window.isVisible());
    } else {
        MessageBoxDialog outer(message(ResultOk, 0), m_settings->path(), &main);
        QWidget *below = nullptr;
        QWidget *activeAfterInner = nullptr;
        whenShown<MessageBoxDialog>([&](MessageBoxDialog *d) {
            below = d;
            // Opened from within the outer dialog's callback, so two event loops are nested and
            // the inner dialog has the outer one as its parent.
            MessageBoxDialog inner(message(ResultOk, 0), m_settings->path(), d);
            // Queued and not called directly: it runs only once inner.run() has started its event
            // loop, so the inner dialog is truly open when it is accepted.
            QTimer::singleShot(0, &inner, [&inner] { inner.accept(); });
            inner.run();
            // Focus has to go back one step at a time, to the outer message first and not straight
            // to the main window.
            QTRY_COMPARE(QApplication::activeWindow(), d);
            activeAfterInner = QApplication::activeWindow();
            d->accept();
        });
        outer.run();
        // Also fails if the callback ended early, because the active window is then still null.
        QCOMPARE(activeAfterInner, below);
    }
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    // The active widget window and the focus window that receives key events are tracked
    // separately, so both are compared.
    QCOMPARE(QGuiApplication::focusWindow(), main.windowHandle());
    QVERIFY(main.focusWidget());
}

// A dialog under the keyboard is shaded whole, as the main window is: the cover never
// lays a band across a window the nurse still reads.
void TestDialogs::coverShadesEveryWindowWhole()
{
    QMainWindow main;
    main.setGeometry(screenRect());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // A dialog reaching from the covered top into the lower part of the screen.
    QDialog dialog(&main);
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    const QRect screen = screenRect();
    // On a screen 800 pixels high the dialog reaches from 40 to 760, so it lies partly beside and
    // partly behind the keyboard.
    dialog.setGeometry(screen.left() + 100, screen.top() + 40, 400, screen.height() - 80);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QRect onDialog;
    QRect onMain;
    whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
        // Each window is expected to have a layer of its own. Its geometry is relative to that
        // window, so a full cover equals the window's rect(), starting at 0,0.
        if (auto *layer = dialog.findChild<QWidget *>(u"KeyboardCover"_s); layer && layer->isVisible())
            onDialog = layer->geometry();
        if (auto *layer = main.findChild<QWidget *>(u"KeyboardCover"_s); layer && layer->isVisible())
            onMain = layer->geometry();
        window->reject();
    });
    KeyboardOptions options;
    options.useTransKeyboard = true;
    KeyboardWindow::edit(edit, KeyboardRequest(), options);
    // Both rectangles stay empty if no visible layer was found, so a missing cover fails here too.
    QCOMPARE(onDialog, dialog.rect());
    QCOMPARE(onMain, main.rect());
}

// The keyboard window is built at its first use and shown again for every later field,
// set up for that field: the nurse does not wait for its keys to be made each time.
void TestDialogs::keyboardWindowIsBuiltOnce()
{
    Form form;
    auto *second = new QLineEdit(u"12"_s, &form.window);
    second->setObjectName(u"AgeEdit"_s);
    form.window.layout()->addWidget(second);
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    KeyboardOptions options;
    options.settingsFolder = m_settings->path();

    // QPointer turns null when the window is deleted. Its being set after edit() has returned
    // shows that the window was kept and only hidden.
    QPointer<KeyboardWindow> firstWindow;
    QString firstStart;
    whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
        firstWindow = window;
        firstStart = window->text();
        window->reject();
    });
    KeyboardRequest name;
    name.prompt = u"Name:"_s;
    // Differs from the second request on purpose: a limit of 20 or a missing digits rule left over
    // from this use would show in the second field.
    name.maxLength = 20;
    KeyboardWindow::edit(form.edit, name, options);
    QVERIFY(firstWindow);

    QPointer<KeyboardWindow> secondWindow;
    QString caption;
    QString start;
    QString typed;
    whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
        secondWindow = window;
        caption = window->caption();
        start = window->text();
        // From "12" the 3 is taken, the "x" breaks the digits rule and the 4 would be the fourth
        // character, so "123" remains.
        typeOn(window->inputField(), u"3x4"_s);
        typed = window->text();
        window->accept();
    });
    KeyboardRequest age;
    age.prompt = u"Alter:"_s;
    age.digitsOnly = true;
    age.maxLength = 3;
    const KeyboardResult result = KeyboardWindow::edit(second, age, options);
    QCOMPARE(firstStart, u"Meier"_s);
    // The same object must serve both fields; had the first window been deleted, its pointer would
    // be null here.
    QCOMPARE(secondWindow.data(), firstWindow.data());
    QCOMPARE(caption, u"Eingabe -> Alter"_s);
    QCOMPARE(start, u"12"_s);
    QCOMPARE(typed, u"123"_s);   // digits only, three at most
    QVERIFY(result.accepted);
    QCOMPARE(second->text(), u"123"_s);
    // The reused window must write only to the field it was opened for last, so the first one
    // keeps its text.
    QCOMPARE(form.edit->text(), u"Meier"_s);
}
