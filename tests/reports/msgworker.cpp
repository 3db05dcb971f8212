// A terminal of the message tests, driven line by line on its input:
//   msgworker ROOT TERMINALID LOGIN SHIFT DATE
// (DATE yyyy-mm-dd: the worker's clock stands at 9:00 of that day.)
// Commands:
//   check                     the inbox check (it first finishes interrupted operations);
//                             prints "count N"
//   send SUBJECT LOGIN...     a message to these users; prints "sent OUTCOME" and then
//                             "numbers N,N,..." of the deliveries in the outbox
//   textsize N                the next messages carry a text of N characters
//   done                      "gelesen und erledigt" for every inbox row (all ticked)
//   withdraw                  "Löschen" of the first unread outbox row, answered Yes
//   quit
// With TROVIX_MSG_KILL_AT=POINT[:N] in its environment the worker kills itself (SIGKILL,
// no clean-up) when it reaches the journal's write point POINT for the N-th time.
#include "common/clock.h"
#include "data/session.h"
#include "reports/inboxcheck.h"
#include "reports/messagejournal.h"
#include "reports/messagestore.h"
#include "reports/messagetables.h"
#include "reports/messagewindow.h"
#include "reports/newmessage.h"
#include "shell/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

using namespace trovix;

namespace {

// Answers at once, so that no operation waits for a person: Yes to a confirmation, OK to anything
// else. Each message is also printed, which lets the driving test see what was asked.
class AnsweringPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        std::printf("message %s\n", message.text.toUtf8().constData());
        std::fflush(stdout);
        return message.kind == shell::MessageKind::Confirmation ? shell::ResultYes : shell::ResultOk;
    }
};

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // Output to a pipe is buffered in blocks. Without the flush, a test waiting for this line
    // would not see it while the worker waits for its next command.
    std::fflush(stdout);
}

// Counts the visits to one named write point and ends the process at the chosen one. With a count
// of 3, remaining goes to 2, then 1, and the third visit brings it to 0 and kills. An empty point
// switches the whole thing off.
struct KillPoint {
    QByteArray point;
    int remaining = 0;

    static KillPoint fromEnvironment()
    {
        KillPoint k;
        const QByteArray setting = qgetenv("TROVIX_MSG_KILL_AT");
        if (setting.isEmpty())
            return k;
        const QList<QByteArray> parts = setting.split(':');
        k.point = parts.value(0);
        // Without a count, the first visit kills. So does a count of 0 or one that is not a
        // number, because the countdown is then below 1 at once.
        k.remaining = parts.size() > 1 ? parts[1].toInt() : 1;
        return k;
    }
    void reached(const char *name)
    {
        // The order matters: the countdown comes last, so only visits to the matching point use it
        // up.
        if (point.isEmpty() || point != name || --remaining > 0)
            return;
        // SIGKILL discards whatever is still in the buffer, so the output so far is pushed out
        // first.
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
};

} // namespace

// Sets up one terminal and then serves commands until "quit" or the end of the input. It returns 2
// for wrong arguments, 1 if the session does not become ready and otherwise 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments plus the program name.
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: msgworker ROOT TERMINALID LOGIN SHIFT DATE\n");
        return 2;
    }
    FixedClock clock(QDateTime(QDate::fromString(args[5], Qt::ISODate), QTime(9, 0)));
    Clock::install(&clock);
    const QString login = args[3];
    const QString shift = args[4];
    AnsweringPrompter prompter;
    shell::Messages messages(&prompter, {});
    data::DatabaseSession session;
    session.setProgramFolder(args[1] + QLatin1Char('/'));
    // Each terminal gets its own work folder under the common root, so terminal 00000002 uses
    // "work-00000002" and two workers can run on the same tree.
    const QString work = args[1] + QStringLiteral("/work-") + args[2];
    QDir().mkpath(work);
    session.setWorkFolder(work);
    if (session.initialise() != data::DatabaseSession::InitResult::Ready) {
        say(QStringLiteral("no session"));
        return 1;
    }
    session.setClient(QStringLiteral("1"));
    session.setStation(QStringLiteral("1"));

    // Declared before the journal, whose hook holds a reference to it and changes its counter.
    KillPoint kill = KillPoint::fromEnvironment();
    reports::MessageJournal journal({session.folder(data::DatabaseSession::Folder::Client), args[2],
                                     [&kill](const char *point) { kill.reached(point); },
                                     [](const QString &e) { say(QStringLiteral("event ") + e); }});
    reports::MessageStore store({&session, &journal, args[2], [](const QString &e) { say(QStringLiteral("event ") + e); }});
    reports::InboxCheck check({&session, &messages, &store, args[1]});
    // The login doubles as the short sign, here and in the window environment.
    const reports::MessageIdentity who{login, login, shift};

    reports::MessageWindow::Environment windowEnv;
    windowEnv.session = &session;
    windowEnv.messages = &messages;
    windowEnv.store = &store;
    windowEnv.loginName = login;
    windowEnv.shortSign = login;
    windowEnv.shiftName = shift;
    windowEnv.clientNumber = QStringLiteral("1");
    windowEnv.usedShifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"), QStringLiteral("Nachtschicht")};
    windowEnv.clock = &clock;
    int textSize = 40;

    say(QStringLiteral("ready"));
    std::string raw;
    // The end of the input also ends the loop. MessageWorker::killed relies on this: it closes the
    // channel, and a worker that never reached its kill point exits normally instead of hanging.
    while (std::getline(std::cin, raw)) {
        // Words are split at spaces, so a subject is always a single word.
        const QStringList words = QString::fromUtf8(raw.c_str()).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words[0];
        if (command == QLatin1String("quit"))
            break;
        if (command == QLatin1String("check")) {
            say(QStringLiteral("count %1").arg(check.check(who, reports::InboxCheck::Ask::No).count));
        } else if (command == QLatin1String("textsize")) {
            // Applies to every later send until it is changed. A missing or unreadable number
            // gives 0, which leaves just the opening words of the text.
            textSize = words.value(1).toInt();
            say(QStringLiteral("ok"));
        } else if (command == QLatin1String("send")) {
            reports::MessageWindow window(windowEnv);
            std::unique_ptr<reports::NewMessage> editor = window.newMessage();
            reports::RecipientDialog dialog = editor->recipientDialog();
            // Every candidate is set explicitly, ticked or not, so no preset tick remains. A login
            // that is not among the candidates is passed over without a message.
            for (int i = 0; i < dialog.candidates().size(); ++i)
                dialog.setTicked(i, words.mid(2).contains(dialog.candidates()[i].loginName));
            if (!editor->takeRecipients(dialog)) {
                say(QStringLiteral("sent refused"));
                continue;
            }
            editor->setSubject(words.value(1));
            QString text = QStringLiteral("%1 von %2:").arg(words.value(1), args[2]);
            // Fills up to the size but never shortens. "Hallo von 00000002:" has 19 characters, so
            // a size of 40 adds 21 letters, starting with "t" (19 places after "a"). Each letter
            // follows from its position, so a lost or shifted piece can be recognised.
            while (text.size() < textSize)
                text += QChar(char16_t(u'a' + text.size() % 26));
            editor->setText(text);
            const reports::NewMessage::Finish f = editor->finish();
            QStringList numbers;
            // Read after finish, so that the entries carry the numbers of the deliveries. The line
            // is printed whatever the outcome was.
            for (const reports::RecipientEntry &e : editor->recipients().entries())
                numbers << QString::number(e.number);
            say(QStringLiteral("sent %1").arg(int(f)));
            say(QStringLiteral("numbers ") + numbers.join(u','));
        } else if (command == QLatin1String("done")) {
            reports::MessageWindow window(windowEnv);
            if (!window.open()) {
                say(QStringLiteral("done refused"));
                continue;
            }
            for (int i = 0; i < window.rows().size(); ++i)
                window.toggleTick(i);
            say(QStringLiteral("done %1").arg(window.markDone() ? 1 : 0));
        } else if (command == QLatin1String("withdraw")) {
            reports::MessageWindow window(windowEnv);
            if (!window.open()) {
                say(QStringLiteral("withdraw refused"));
                continue;
            }
            window.showView(reports::MessageView::Outbox);
            int row = -1;
            // Stops at the first outbox row not yet read; row stays at -1 if there is none.
            for (int i = 0; i < window.rows().size() && row < 0; ++i) {
                if (!window.rows()[i].record.gelesen)
                    row = i;
            }
            window.setCurrent(row);
            // The check on row comes first, so remove is not called without a hit and the answer
            // is 0. Its question is answered Yes by AnsweringPrompter.
            say(QStringLiteral("withdraw %1").arg(row >= 0 && window.remove() ? 1 : 0));
        } else {
            say(QStringLiteral("unknown ") + command);
        }
    }
    say(QStringLiteral("bye"));
    return 0;
}
