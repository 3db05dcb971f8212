#pragma once

#include "pseudoterminal.h"
#include "scriptedprompter.h"
#include "shell/ui/mainwindow.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace trovix::app {
class Terminal;
}

namespace trovix::test {

// The terminal as the terminal-level tests start it: on a demo tree in a folder of its
// own, with its settings file written, its key reader on a pseudo-terminal and every
// message answered by `prompter` (unattended answers unless the test scripts others),
// so that no test waits for a dialog to close itself.
//
//     TerminalFixture t;
//     QVERIFY(t.start());             // client 1, station 1, the nurse's key reader
//     QVERIFY(t.logInByKey());        // her key on the reader
//     QVERIFY(t.window()->touchButton(QStringLiteral("PgmBTN4")));
//     QCOMPARE(t.prompter.texts(), QStringList{...});
//
// The demo tree is built once per test program, for the day of the clock installed at
// the first start() (a test installs a FixedClock first), and copied for each start.
class TerminalFixture {
public:
    struct Options {
        QString station = QStringLiteral("1");
        QStringList extraArguments;   // the third start parameter: "/TabletLogin", a test key
        QByteArray settings;          // further sections of DuzirUreduzid.INI ("[Interface]\r\n...")
        QByteArray clientSettings;    // the client's settings file (1/1.INI); empty: the demo's
        bool keyReader = true;        // false: "USB - Port", no reader at all
        int pollMs = 20;              // ComPoll of the reader
        QRect screen{0, 0, 1024, 768};
        // How long a table lock of another program is waited for (TROVIX.INI,
        // SperrWartezeit); 0: the engine's ten seconds.
        int lockWaitSeconds = 0;
    };

    static QString nurseKey() { return QStringLiteral("0A1B2C3D4E5F"); }    // SB, every right
    static QString helperKey() { return QStringLiteral("1F2E3D4C5B6A"); }   // MK, fewer rights

    TerminalFixture();
    ~TerminalFixture();
    TerminalFixture(const TerminalFixture &) = delete;
    TerminalFixture &operator=(const TerminalFixture &) = delete;

    // Builds the tree and starts the terminal; false when either failed (the calling
    // test has failed already then: QVERIFY(t.start())).
    bool start(const Options &options);
    bool start() { return start(Options()); }
    // Closes the window (the terminal's shutdown) and forgets the terminal.
    void stop();

    // The key put on the reader: its telegram again and again until the terminal has
    // logged its user in.
    bool logInByKey(const QString &key = nurseKey());
    // The key taken off: until nobody is logged in.
    bool logOutByKey();
    // Tablet mode: the idle screen tapped, short sign and password typed into the login
    // dialog and "Fertig" touched; true when the login went through.
    bool logInByDialog(const QString &shortSign = QStringLiteral("SB"), const QString &password = QStringLiteral("rose"));

    app::Terminal &terminal() const { return *m_terminal; }
    shell::ui::MainWindow *window() const;
    PseudoTerminal &reader() { return m_reader; }

    QString tree() const;                          // the program folder
    QString stationFolder(int inr = 1) const;      // client 1's station folder
    // Client 1's event log of the clock's month; "<missing>" before the first line.
    QString eventLog() const;

    // The window's child of that object name and type; where several pages carry one
    // (each protocol page its own "NewBTN"), the one in view.
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        if (!window())
            return nullptr;
        const QList<T *> all = window()->findChildren<T *>(name);
        for (T *w : all)
            if (w->isVisible())
                return w;
        return all.isEmpty() ? nullptr : all.first();
    }
    // A finger's tap on the middle of `widget`; fails the test when it is missing,
    // hidden or disabled.
    void touch(QWidget *widget) const;

    ScriptedPrompter prompter;

private:
    PseudoTerminal m_reader;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<app::Terminal> m_terminal;
};

} // namespace trovix::test
