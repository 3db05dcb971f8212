// The login dialog's wiring: caption, fields, buttons, the identifier drop-down, the
// on-screen keyboard and how the dialog ends. The checks themselves are tst_login's.
#include "demotree.h"
#include "whenshown.h"
#include "scriptedprompter.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"
#include "shell/terminalcontext.h"
#include "shell/ui/keyboard.h"
#include "users/login.h"
#include "users/ui/logindialog.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace trovix;
using users::ui::LoginDialog;
using Outcome = users::ui::LoginDialog::Outcome;

// Drives LoginDialog with real clicks and key presses against a program folder on disk that init
// builds anew before each test function or data row. Tablet supplies the login logic with a
// scripted prompter, and the dialog is built on top of it. prepare() comes before show(), then
// fields are filled and a button or key ends the attempt. The effects are read from the dialog's
// outcome, the Tablet's current login, the prompter's messages and the AKTIV column of the user
// table. A fixed clock stays installed for the whole run.
Q_DECLARE_METATYPE(trovix::users::ui::LoginDialog::Outcome)

namespace {

// Feeds both the installed clock and the demo data, so the program's date and the data's date
// agree.
const QDate kToday(2025, 3, 13);

using test::whenShown;

// One tablet terminal on a demo tree.
struct Tablet {
    // identifierMode reaches only the login's context. The dialog has its own flag in its options,
    // so a test of the identifier mode must set both.
    explicit Tablet(const QString &root, bool identifierMode = false)
    {
        context.programFolder = root + QLatin1Char('/');
        context.workFolder = QDir(root).filePath(QStringLiteral("TOUCHTMP"));
        // mkpath also succeeds when the folder is already there, which altF12ReleasesTheTypedUser
        // needs: its two Tablets share one root and so one work folder.
        QDir().mkpath(context.workFolder);
        context.clientParameter = QStringLiteral("1");
        context.stationParameter = QStringLiteral("1");
        context.tabletMode = true;
        context.userIdentifierMode = identifierMode;
        session.setProgramFolder(context.programFolder);
        session.setWorkFolder(context.workFolder);
        // The environment holds pointers to this object's own members, and the tests read the
        // login's result back through current. A Tablet therefore has to stay where it was built.
        users::Login::Environment env;
        env.context = &context;
        env.session = &session;
        env.messages = &messages;
        env.current = &current;
        login = std::make_unique<users::Login>(env);
        logic = std::make_unique<users::PasswordLogin>(*login);
    }

    // The member order matters. messages takes the address of prompter, and login and logic come
    // last so that they are destroyed before what they point to, logic before the login it was
    // built on.
    shell::TerminalContext context;
    data::DatabaseSession session;
    test::ScriptedPrompter prompter;
    shell::Messages messages{&prompter, nullptr};
    users::CurrentLogin current;
    std::unique_ptr<users::Login> login;
    std::unique_ptr<users::PasswordLogin> logic;
};

// The external keyboard is the default here, so tests can click and set texts without handling a
// keyboard window. touchingAFieldOpensTheKeyboard switches it off again.
LoginDialog::Options options(bool identifierMode = false, bool quitButton = false)
{
    LoginDialog::Options o;
    o.userIdentifierMode = identifierMode;
    o.quitButton = quitButton;
    o.keyboard.useExternalKeyboard = true;
    return o;
}

} // namespace

class TestLoginDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fieldsAndTexts();
    void quitButtonOnlyWithTheSwitch_data();
    void quitButtonOnlyWithTheSwitch();
    void captionFollowsTheAttempts();
    void refusedClientCheckClosesWithoutAccess();
    void identifierDropDown();
    void endings_data();
    void endings();
    void keyboardRequests();
    void touchingAFieldOpensTheKeyboard();
    void altF12ReleasesTheTypedUser();

private:
    QString active(const QString &kbz) const;

    QTemporaryDir m_dir;
    QString m_root;
    // Clock::install gets only the raw pointer, so this object must live until cleanupTestCase has
    // installed nullptr.
    std::unique_ptr<FixedClock> m_clock;
};

void TestLoginDialog::initTestCase()
{
    m_clock = std::make_unique<FixedClock>(QDateTime(kToday, QTime(9, 30)));
    Clock::install(m_clock.get());
}

void TestLoginDialog::cleanupTestCase()
{
    Clock::install(nullptr);
}

void TestLoginDialog::init()
{
    trovix::test::failOnQtWarnings();
    // Gives each data row its own folder: the row "title bar" of endings becomes
    // "endings_title_bar". A test without rows has no tag and just ends in an underscore. A tag
    // that starts with a slash, such as "/TabletLogin", makes a subfolder.
    m_root = QDir(m_dir.path()).filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_')
                                         + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    demo::DemoTreeOptions o;
    o.today = kToday;
    QString error;
    // A failed check in init makes Qt Test skip the test function, so no test runs on a half-built
    // tree.
    QVERIFY2(demo::buildProgramFolder(m_root, o, &error), qPrintable(error));
    QVERIFY2(demo::buildClient(m_root, 1, o, &error), qPrintable(error));
    // Client 1 and station 1 are the ones Tablet names in its parameters. The numbers must change
    // together.
    QVERIFY(QDir().mkpath(demo::stationFolder(m_root, 1, 1)));
}

// Opens the table anew on every call, so it sees what the login has written to disk. A missing
// table and a missing row both give "<no row>", which matches neither "T" nor "F" and so fails the
// comparison.
QString TestLoginDialog::active(const QString &kbz) const
{
    data::PxTable users;
    if (!users.open(m_root, QStringLiteral("GP_USER.DB")) || !users.locate(QStringLiteral("KBZ"), kbz))
        return QStringLiteral("<no row>");
    return users.value(u"AKTIV").toString();
}

void TestLoginDialog::fieldsAndTexts()
{
    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options());
    dialog.prepare();
    QCOMPARE(dialog.objectName(), QStringLiteral("PasswordDlg"));
    // The number in the caption goes down with a refused attempt: captionFollowsTheAttempts sees 2
    // after one wrong password.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Anmeldung...(3)"));
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    // Sorted because the order of findChildren follows the widget tree; the check is about the
    // texts, not their arrangement.
    labels.sort();
    // The title line repeats the caption: no window manager shows it otherwise.
    QCOMPARE(labels, (QStringList{QStringLiteral("Anmeldung...(3)"),
                                  QStringLiteral("Bitte geben Sie Kürzel und  Passwort ein."), QStringLiteral("Kürzel"),
                                  QStringLiteral("Passwort")}));
    QVERIFY(dialog.shortSignField());
    QVERIFY(!dialog.identifierField());
    QCOMPARE(dialog.shortSignField()->maxLength(), 3);
    QCOMPARE(dialog.passwordField()->maxLength(), 8);
    QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.doneButton()->text(), QStringLiteral("Fertig"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Abbruch"));
    // The button exists even though these options do not ask for it. The switch decides only
    // whether it is visible.
    QCOMPARE(dialog.quitButton()->text(), QStringLiteral("Beenden"));
    // Finger-sized.
    QVERIFY(dialog.doneButton()->minimumHeight() >= 60);
    QVERIFY(dialog.passwordField()->minimumHeight() >= 50);
    // The label belongs to its field, so the keyboard can name it.
    QCOMPARE(shell::KeyboardWindow::labelCaptionFor(dialog.passwordField()), QStringLiteral("Passwort"));
    QVERIFY(t.prompter.shown.isEmpty());
}

void TestLoginDialog::quitButtonOnlyWithTheSwitch_data()
{
    QTest::addColumn<bool>("tabletLoginA");
    QTest::newRow("/TabletLogin") << false;
    QTest::newRow("/TabletLoginA") << true;
}

void TestLoginDialog::quitButtonOnlyWithTheSwitch()
{
    QFETCH(bool, tabletLoginA);
    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options(false, tabletLoginA));
    dialog.prepare();
    // A child of a window that is not shown is never visible, so without show() the row expecting
    // a hidden button would pass for the wrong reason.
    dialog.show();
    QCOMPARE(dialog.quitButton()->isVisible(), tabletLoginA);
    QVERIFY(dialog.doneButton()->isVisible());
    QVERIFY(dialog.cancelButton()->isVisible());
}

void TestLoginDialog::captionFollowsTheAttempts()
{
    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options());
    dialog.prepare();
    dialog.show();
    // The focus widget is only meaningful once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.doneButton());

    dialog.shortSignField()->setText(QStringLiteral("SB"));
    // Differs from the accepted password only in its capital letter. The second attempt shows the
    // opposite for the short sign: "sb" is taken, and the login is recorded as "SB".
    dialog.passwordField()->setText(QStringLiteral("Rose"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Anmeldung...(2)"));
    QVERIFY(dialog.shortSignField()->text().isEmpty());
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.outcome().has_value());
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("Benutzer oder Passwort sind falsch!")});

    dialog.shortSignField()->setText(QStringLiteral("sb"));
    dialog.passwordField()->setText(QStringLiteral("rose"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(Outcome::AccessGranted));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(t.current.loginName, QStringLiteral("SB"));
    QCOMPARE(active(QStringLiteral("SB")), QStringLiteral("T"));
}

// Unlike a wrong password, this refusal closes the dialog at the first click, with no further
// attempt. Both fields are emptied, and the user's marker on disk stays "F".
void TestLoginDialog::refusedClientCheckClosesWithoutAccess()
{
    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options());
    dialog.prepare();
    dialog.show();
    dialog.shortSignField()->setText(QStringLiteral("LR"));
    dialog.passwordField()->setText(QStringLiteral("birke"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(Outcome::NotGranted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.shortSignField()->text().isEmpty());
    QVERIFY(dialog.passwordField()->text().isEmpty());
    QVERIFY(!t.current.hasUser());
    QCOMPARE(active(QStringLiteral("LR")), QStringLiteral("F"));
}

void TestLoginDialog::identifierDropDown()
{
    Tablet t(m_root, true);
    LoginDialog dialog(*t.logic, options(true));
    dialog.prepare();
    dialog.show();
    QVERIFY(!dialog.shortSignField());
    QComboBox *list = dialog.identifierField();
    QVERIFY(list);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    // Compared unsorted, so the order of the entries is checked too; index 1 below relies on it to
    // pick m.keller.
    QCOMPARE(items, (QStringList{QStringLiteral("s.brandt"), QStringLiteral("m.keller"), QStringLiteral("a.hoffmann"),
                                 QStringLiteral("l.roth"), QStringLiteral("p.wolf")}));
    QVERIFY(list->currentText().isEmpty());
    QCOMPARE(dialog.keyboardRequest(list).maxLength, 40);

    list->setCurrentIndex(1);
    dialog.passwordField()->setText(QStringLiteral("linde"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(Outcome::AccessGranted));
    // In this mode the login name is the chosen identifier, while the short sign is still filled
    // in separately.
    QCOMPARE(t.current.loginName, QStringLiteral("m.keller"));
    QCOMPARE(t.current.shortSign, QStringLiteral("MK"));
}

void TestLoginDialog::endings_data()
{
    QTest::addColumn<QString>("how");
    // A column of this type goes through Qt's meta-type system, which the declaration at the top
    // of the file serves.
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("Abbruch") << "Abbruch" << Outcome::Cancelled;
    QTest::newRow("Escape") << "Escape" << Outcome::Cancelled;
    QTest::newRow("Beenden") << "Beenden" << Outcome::QuitProgram;
    // The value "close" matches none of the names compared in endings and reaches its final else,
    // which calls close(). Alt+F4 has a different outcome, so the two ways must stay separate
    // rows.
    QTest::newRow("title bar") << "close" << Outcome::QuitProgram;
    QTest::newRow("Alt+F4") << "Alt+F4" << Outcome::QuitNow;
}

void TestLoginDialog::endings()
{
    QFETCH(QString, how);
    QFETCH(Outcome, outcome);

    Tablet t(m_root);
    // The quit button is switched on for all rows, since the "Beenden" row has to click it and a
    // hidden button cannot be clicked.
    LoginDialog dialog(*t.logic, options(false, true));
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how == QLatin1String("Abbruch"))
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    else if (how == QLatin1String("Beenden"))
        QTest::mouseClick(dialog.quitButton(), Qt::LeftButton);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else if (how == QLatin1String("Alt+F4"))
        QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    else
        dialog.close();
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(outcome));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!t.current.hasUser());
    QVERIFY(t.prompter.shown.isEmpty());
}

// Asks for the requests without prepare() or show(), so they must be available as soon as the
// dialog is constructed.
void TestLoginDialog::keyboardRequests()
{
    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options());
    const shell::KeyboardRequest name = dialog.keyboardRequest(dialog.shortSignField());
    QCOMPARE(name.prompt, QStringLiteral("Login - Benutzerkürzel"));
    QCOMPARE(name.maxLength, 3);
    QVERIFY(!name.hidden);
    const shell::KeyboardRequest password = dialog.keyboardRequest(dialog.passwordField());
    QCOMPARE(password.prompt, QStringLiteral("Login - Passwort"));
    QCOMPARE(password.maxLength, 8);
    QVERIFY(password.hidden);
}

// With the keyboard window: a touch opens it with the field's prompt, and "Fertig"
// there puts the text into the field.
void TestLoginDialog::touchingAFieldOpensTheKeyboard()
{
    Tablet t(m_root);
    LoginDialog::Options o = options();
    o.keyboard.useExternalKeyboard = false;
    o.keyboard.useTransKeyboard = false;
    o.keyboard.settingsFolder = t.context.workFolder;
    QStringList keyboardLog;
    // Captures the list by reference. It is declared before the dialog and so outlives it.
    o.keyboardLog = [&](const QString &line) { keyboardLog << line; };
    LoginDialog dialog(*t.logic, o);
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy touched(&dialog, &LoginDialog::fieldTouched);

    struct Typed {
        QLineEdit *field;
        QString caption;
        QString text;
        bool hidden;
    };
    // The prompts checked in keyboardRequests turn up changed in the window: "Login - Passwort"
    // becomes "Eingabe -> Login  Passwort", with a prefix in front and the hyphen gone, which
    // leaves two spaces.
    for (const Typed &typed : {Typed{dialog.shortSignField(), QStringLiteral("Eingabe -> Login  Benutzerkürzel"),
                                     QStringLiteral("SB"), false},
                               Typed{dialog.passwordField(), QStringLiteral("Eingabe -> Login  Passwort"),
                                     QStringLiteral("rose"), true}}) {
        QString caption;
        // Starts at a value no field has, so the comparison below fails if the keyboard window or
        // its input field was not found.
        int maxLength = -1;
        bool hidden = false;
        // Set up before the click, because this callback is what fills in and closes the window
        // that the click opens.
        whenShown<shell::KeyboardWindow>([&](shell::KeyboardWindow *window) {
            caption = window->caption();
            auto *input = qobject_cast<QLineEdit *>(window->inputField());
            maxLength = input ? input->maxLength() : -1;
            hidden = input && input->echoMode() == QLineEdit::Password;
            if (input)
                input->setText(typed.text);
            window->accept();
        });
        QTest::mouseClick(typed.field, Qt::LeftButton);
        // Waits for the text, which need not be in the field yet when the click returns. The
        // captured values are compared only after that.
        QTRY_COMPARE(typed.field->text(), typed.text);
        QCOMPARE(caption, typed.caption);
        QCOMPARE(maxLength, typed.field->maxLength());
        QCOMPARE(hidden, typed.hidden);
    }
    QCOMPARE(touched.count(), 2);
    QCOMPARE(keyboardLog.first(), QStringLiteral("Keyboard Show: KuerzelEdit"));
    // Two touches leave four lines in the log.
    QCOMPARE(keyboardLog.size(), 4);

    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(Outcome::AccessGranted));
}

void TestLoginDialog::altF12ReleasesTheTypedUser()
{
    // A second terminal on the same tree. It shares only the files with t, so the user's marker on
    // disk is how t learns of the other login.
    Tablet elsewhere(m_root);
    QVERIFY(elsewhere.logic->open());
    QVERIFY(elsewhere.logic->submit(QStringLiteral("MK"), QStringLiteral("linde")).accessGranted);

    Tablet t(m_root);
    LoginDialog dialog(*t.logic, options());
    dialog.prepare();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.shortSignField()->setText(QStringLiteral("MK"));
    dialog.passwordField()->setText(QStringLiteral("linde"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(t.prompter.texts(), QStringList{QStringLiteral("Sie sind bereits an einem anderen Arbeitsplatz angemeldet.")});
    QCOMPARE(active(QStringLiteral("MK")), QStringLiteral("T"));

    // Only the short sign is typed again. The password from the refused attempt is still in its
    // field, and the last click logs in with it once Alt+F12 has set the marker to "F".
    dialog.shortSignField()->setText(QStringLiteral("mk"));
    QTest::keyClick(&dialog, Qt::Key_F12, Qt::AltModifier);
    QCOMPARE(active(QStringLiteral("MK")), QStringLiteral("F"));
    QTest::mouseClick(dialog.doneButton(), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), std::optional<Outcome>(Outcome::AccessGranted));
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
