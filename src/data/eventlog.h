#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace trovix::data {

// The monthly event log that all terminals of a client share: one line per event,
// "|"-separated, one byte per character, opened and closed for every line so that the
// file is complete whenever the terminal is switched off.
class EventLog {
public:
    struct Identity {
        QString folder;           // log folder: program folder, after login the client's EventLog
        QString versionText;      // "TX_" + this is the first field; left out while empty
        QString client;           // ENR of the logged-in client
        QString station;          // INR of the logged-in station
        QString loginName;        // nothing is written while this is empty
        QString terminalId;
    };

    // Reports a failed write to the user (the timed message dialog). The log suppresses
    // its own lines while the report is shown, so the report cannot loop.
    using FailureReporter = std::function<void(const QString &message)>;

    void setIdentity(const Identity &identity) { m_identity = identity; }
    const Identity &identity() const { return m_identity; }
    void setFailureReporter(FailureReporter reporter) { m_reporter = std::move(reporter); }

    // Appends one line; false when nothing was written because the text is empty,
    // nobody is logged in, or the write failed unexpectedly.
    bool write(const QString &text);
    // The same without asking for a login: for a log whose identity names nobody, the
    // program folder's, where faults that happen while nobody is logged in go (the
    // idle screen's nurse-call display). Client, station and user are written as the
    // identity has them.
    bool writeWithoutLogin(const QString &text);

    // The file a line written now goes to.
    QString currentFile() const;
    // The line as it would be written now (without the line feed).
    QString formatLine(const QString &text) const;

    // The texts of a failed write, as the user sees them.
    static QString writeFailedText();
    static QString createFailedText();

    // One byte per character, the low byte of each UTF-16 code: what the files that
    // other programs and terminals read (log and lock files) are made of.
    static QByteArray singleBytes(const QString &text);

    // How many times a line waits briefly for a file that another terminal has open
    // before the line is dropped; the user interface must never wait on the log.
    static constexpr int kLockAttempts = 5;
    static constexpr int kLockPauseMs = 2;

private:
    bool append(const QString &text);
    QString fileFor(const QDateTime &at) const;
    QString lineAt(const QDateTime &at, const QString &text) const;
    void report(const QString &message);

    Identity m_identity;
    FailureReporter m_reporter;
    bool m_reporting = false;
};

} // namespace trovix::data
