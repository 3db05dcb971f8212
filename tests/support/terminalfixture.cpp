/*
 * Runs the terminal for a test in a folder of its own and drives it by key telegrams or by typing
 * into its login dialog. A start stops any earlier run, copies the cached demo tree, writes the
 * settings over the copy, starts the terminal and, with a key reader, waits for its reset on the
 * pseudo-terminal. The login helpers and window access work on that running terminal, so a
 * successful start comes first.
 */
#include "terminalfixture.h"

#include "app/terminal.h"
#include "common/clock.h"
#include "demotree.h"
#include "fixtures.h"
#include "shell/startup.h"
#include "users/telegramreceiver.h"
#include "users/ui/logindialog.h"
#include "whenshown.h"

#include <QLineEdit>
#include <QPushButton>

#include <QDir>
#include <QTest>
#include <QWidget>

namespace trovix::test {

namespace {

// The demo tree of this test program, built on the first day asked for.
QString demoTree(const QDate &today, QString *error)
{
    static QTemporaryDir dir;
    static QDate builtFor;
    const QString root = dir.filePath(QStringLiteral("tree"));
    // The built tree is shared by later calls for the same day; another day rebuilds it. The day
    // is stored only after a successful build, so a failed one is tried again.
    if (builtFor == today)
        return root;
    QDir(root).removeRecursively();
    demo::DemoTreeOptions options;
    options.today = today;
    if (!dir.isValid() || !demo::buildDemoTree(root, options, error))
        return {};
    builtFor = today;
    return root;
}

} // namespace

// Constructor and destructor are defined here because the header only declares app::Terminal, and
// unique_ptr needs the complete type to delete it.
TerminalFixture::TerminalFixture() = default;

TerminalFixture::~TerminalFixture()
{
    stop();
}

bool TerminalFixture::start(const Options &options)
{
    stop();
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    const QString master = demoTree(Clock::instance().today(), &error);
    // QVERIFY returns from the function it stands in without a value, so the checks sit in a void
    // lambda; currentTestFailed() then turns a failure into false.
    [&] {
        QVERIFY(m_dir->isValid());
        QVERIFY2(!master.isEmpty(), qPrintable(error));
        QVERIFY(copyTree(master, tree()));
        if (options.lockWaitSeconds > 0)
            QVERIFY(writeBytes(tree() + QStringLiteral("/TROVIX.INI"),
                               "[Datenbank]\r\nTabellenPasswort=\r\nSperrWartezeit="
                                   + QByteArray::number(options.lockWaitSeconds) + "\r\n"));
        if (!options.clientSettings.isEmpty())
            QVERIFY(writeBytes(tree() + QStringLiteral("/1/1.INI"), options.clientSettings));
        QVERIFY(m_reader.isOpen());
        const QByteArray lock =
            options.keyReader ? m_reader.lockSection(options.pollMs) : QByteArray("[Lock]\r\nUseUSB=1\r\nUseCom=0\r\n");
        QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI")),
                           lock + options.settings));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tmp"))));
    }();
    if (QTest::currentTestFailed())
        return false;

    shell::StartEnvironment env;
    env.programFolder = tree();
    env.tempFolder = m_dir->filePath(QStringLiteral("tmp"));
    env.appDataFolder = m_dir->filePath(QStringLiteral("data"));
    env.screen = options.screen.size();
    env.arguments = QStringList{QStringLiteral("1"), options.station} + options.extraArguments;
    m_terminal = std::make_unique<app::Terminal>(prompter);
    if (!m_terminal->start(env, options.screen)) {
        // qFail() only records the failure and does not leave the function, hence the explicit
        // return.
        QTest::qFail("the terminal did not start", __FILE__, __LINE__);
        return false;
    }
    if (options.keyReader && !m_reader.waitToHear("ATZ\r", 5000)) {
        QTest::qFail("the key reader was not opened on the pseudo-terminal", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void TerminalFixture::stop()
{
    // The window closes while the terminal still exists, and the folder goes last, so shutdown
    // still finds its files.
    if (m_terminal && m_terminal->window())
        m_terminal->window()->close();
    m_terminal.reset();
    m_dir.reset();
}

bool TerminalFixture::logInByKey(const QString &key)
{
    const users::CurrentLogin &current = m_terminal->currentLogin();
    // The condition is tested before each send, so a key already logged in sends nothing; another
    // user's login does not satisfy it.
    return m_reader.sendUntil(users::TelegramReceiver::telegramBytes(key),
                              [&] { return current.isLoggedIn() && current.keyId == key; });
}

bool TerminalFixture::logOutByKey()
{
    const users::CurrentLogin &current = m_terminal->currentLogin();
    return m_reader.sendUntil(users::TelegramReceiver::telegramBytes(users::Login::emptyKey()),
                              [&] { return !current.hasUser(); });
}

bool TerminalFixture::logInByDialog(const QString &shortSign, const QString &password)
{
    // The dialog runs its own loop: the typing happens from inside it.
    const auto typed = whenShown<users::ui::LoginDialog>([shortSign, password](users::ui::LoginDialog *dialog) {
        dialog->shortSignField()->setText(shortSign);
        dialog->passwordField()->setText(password);
        dialog->doneButton()->click();
    });
    // The handler must be in place before this tap, which may not return until the dialog has
    // closed.
    touch(window()->idleCover());
    return *typed && m_terminal->currentLogin().isLoggedIn();
}

shell::ui::MainWindow *TerminalFixture::window() const
{
    return m_terminal ? m_terminal->window() : nullptr;
}

QString TerminalFixture::tree() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("tree")) : QString();
}

QString TerminalFixture::stationFolder(int inr) const
{
    return tree() + QStringLiteral("/1/") + QString::number(inr);
}

QString TerminalFixture::eventLog() const
{
    const QDate today = Clock::instance().today();
    // The month is padded to two digits: March 2024 gives TRVX_202403.log.
    return QString::fromLatin1(readBytes(tree() + QStringLiteral("/1/EventLog/TRVX_%1%2.log")
                                                    .arg(today.year())
                                                    .arg(today.month(), 2, 10, QLatin1Char('0'))));
}

void TerminalFixture::touch(QWidget *widget) const
{
    // A failed check returns before the click, but the caller carries on.
    QVERIFY(widget);
    QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace trovix::test
