#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

namespace trovix::reports {

// The write-ahead journal of the message service.
//
// Sending a message writes two tables (outbox, then inbox), marking it done three
// (outbox, done log, inbox), withdrawing it three (done log, inbox, outbox). The
// engine makes each table's write whole, but nothing spans two tables, and a
// terminal can die between them. So before the first table is touched, everything
// the operation will write is put into an intent file in the client folder's
// TRVX_MsgJournal folder: written as "*.tmp", flushed to disk, then renamed to
// "*.intent". The rename is the commit: from then on the operation counts as done and
// will be carried to its end, by this terminal or, if it dies, by the next terminal
// of the client that checks its inbox or opens the message window. The operation's
// steps are written so that running them again finds what is already there and adds
// only what is missing (a delivery is found by its number, sender and recipient), so
// carrying on after a kill at any point leaves each delivery in both tables, and never
// twice. The file is removed once every step is through.
//
// While the writer lives it holds an exclusive lock (an OFD lock, which the kernel
// drops when the process dies) on its intent; a terminal that finds an intent it can
// lock knows the writer is gone. A "*.tmp" was never committed and nothing was
// written for it: it is removed once it is older than a minute. An intent that cannot
// be read back whole (its sum is wrong) is renamed "*.damaged" and reported, never
// removed.
class MessageJournal {
public:
    // Called at each point where a kill would leave a different state on disk; the
    // tests' worker process ends itself at the point it was told.
    using WritePoint = std::function<void(const char *point)>;
    using EventWriter = std::function<void(const QString &text)>;

    struct Environment {
        QString clientFolder;
        QString terminalId;
        WritePoint writePoint;
        EventWriter writeEvent;
    };

    static QString folderName() { return QStringLiteral("TRVX_MsgJournal"); }

    explicit MessageJournal(Environment env);
    ~MessageJournal();

    const Environment &environment() const { return m_env; }
    void point(const char *name) const;
    QString folder() const;

    // An operation under way: its intent is on disk and locked.
    class Intent {
    public:
        ~Intent();
        Intent(const Intent &) = delete;
        Intent &operator=(const Intent &) = delete;
        const QJsonObject &payload() const { return m_payload; }
        // Every step is through: the intent is removed and its lock released.
        void finish();

    private:
        friend class MessageJournal;
        Intent(const MessageJournal *journal, int fd, QString path, QJsonObject payload);
        const MessageJournal *m_journal;
        int m_fd;
        QString m_path;
        QJsonObject m_payload;
    };

    // Writes and commits the intent. Null, with the reason, when it could not be
    // written; nothing of the operation may then be written either.
    std::unique_ptr<Intent> begin(const QJsonObject &payload, QString *error);

    // Carries every committed intent whose writer is gone to its end: `apply` runs the
    // operation's steps again and returns true when they are all through (the intent
    // is then removed) or false to keep it for a later try. Returns how many intents
    // were completed.
    int recover(const std::function<bool(const QJsonObject &payload)> &apply);

    // Intents and unfinished files in the folder (for tests and the maintainer).
    QStringList pendingFiles() const;

    static QByteArray encode(const QJsonObject &payload);
    // False when the bytes are not a whole intent.
    static bool decode(const QByteArray &bytes, QJsonObject *payload);

private:
    void event(const QString &text) const;

    Environment m_env;
    mutable quint64 m_counter = 0;
};

} // namespace trovix::reports
