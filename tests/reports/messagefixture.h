/*
 * Builds a complete message environment in a temporary folder, with everything done in the
 * constructor. Failures are gathered in ok, which has to be checked before the rest is used.
 * Journal and store report into the shared events list, and the store works through the journal.
 * Tests can go past both with put and all, which open the table files directly. The window
 * environment and the inbox check receive pointers to members, so the fixture must outlive
 * whatever is made from them.
 */
#pragma once

// A client for the message tests: the demo's program folder (users of client 1: SB,
// MK through GP_USER2, AH through F3, PW; TW's access has run out, LR works for client
// 2), empty message tables and number range 7 in the client folder, a session, a
// journal and the store on them, a fixed clock and a scripted prompter.
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "reports/inboxcheck.h"
#include "reports/messagejournal.h"
#include "reports/messagestore.h"
#include "reports/messagetables.h"
#include "reports/messagewindow.h"
#include "scriptedprompter.h"
#include "shell/messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace trovix::test {

inline const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30, 15));

class MessageFixture {
public:
    MessageFixture() : clock(kNow)
    {
        Clock::install(&clock);
        // The flag lives outside the fixture, so it is reset here and in the destructor to keep
        // one test from passing its state to the next.
        setMessageWindowOpenFlag(false);
        // The trailing slash is needed because clientFolder simply appends the client number:
        // "/tmp/x/" becomes "/tmp/x/1".
        root = dir.path() + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("work"));
        demo::DemoTreeOptions options;
        options.today = kNow.date();
        QString error;
        // The chain stops at the first failure. The program folder comes first because the four
        // tables are written into the client folder inside it. Only that first step fills error;
        // writeClientTable prints its own warning.
        ok = demo::buildProgramFolder(root, options, &error) && writeClientTable(demo::tables::gpAutoWerte(), {})
             && writeClientTable(demo::tables::gpSendLog(), {}) && writeClientTable(demo::tables::gpRecLog(), {})
             && writeClientTable(demo::tables::gpErledLog(), {});
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        // The session is opened only on a complete tree, and the client is chosen only once the
        // session is ready.
        ok = ok && session.initialise() == data::DatabaseSession::InitResult::Ready && session.setClient(QStringLiteral("1"));
        // Created before the store, which takes its address. The empty third member is the
        // write-point hook that msgworker uses for its kill points.
        journal = std::make_unique<reports::MessageJournal>(reports::MessageJournal::Environment{
            clientFolder(), QStringLiteral("00000001"), {}, [this](const QString &e) { events << e; }});
        store = std::make_unique<reports::MessageStore>(reports::MessageStore::Environment{
            &session, journal.get(), QStringLiteral("00000001"), [this](const QString &e) { events << e; }});
    }
    ~MessageFixture()
    {
        setMessageWindowOpenFlag(false);
        // Uninstalls the clock before the member it points to is destroyed.
        Clock::install(nullptr);
    }

    static void setMessageWindowOpenFlag(bool open) { reports::setMessageWindowOpen(open); }

    QString clientFolder() const { return root + QStringLiteral("1"); }

    bool writeClientTable(const demo::TableDef &def, const QList<demo::NamedRow> &rows)
    {
        demo::DemoTreeOptions options;
        // Lets a test write a table again that the constructor has already created, this time with
        // rows.
        options.replace = true;
        QString error;
        if (!demo::createTable(clientFolder(), def, rows, options, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Appends the records as another program would.
    bool put(const QString &file, const QList<reports::MessageRecord> &records)
    {
        data::PxTable t;
        if (!t.open(clientFolder(), file))
            return false;
        QList<data::Record> rows;
        // The records are converted against the opened table, so it has to be open before the rows
        // can be built. All of them then go to appendMessages in one call.
        for (const reports::MessageRecord &m : records)
            rows << reports::messageRecord(t, m);
        QString error;
        const bool done = reports::appendMessages(t, rows, &error);
        if (!done)
            qWarning("%s", qPrintable(error));
        return done;
    }

    QList<reports::MessageRecord> all(const QString &file)
    {
        QList<reports::MessageRecord> out;
        data::PxTable t;
        // A table that cannot be opened gives the same empty list as one without records.
        if (!t.open(clientFolder(), file))
            return out;
        for (bool more = t.first(); more; more = t.next())
            out << reports::readMessage(t, true);
        return out;
    }

    // A delivery as this terminal writes it, in both tables.
    static reports::MessageRecord delivery(const QString &von, const QString &an, const QString &number,
                                           const QDateTime &sent = kNow.addSecs(-3600),
                                           const QString &betreff = QStringLiteral("Betreff"))
    {
        // Fields not set here keep the defaults of MessageRecord. With the default time, the
        // message was sent at 08:30:15, one hour before kNow.
        reports::MessageRecord m;
        m.sent = sent;
        m.von = von;
        m.an = an;
        m.number = number;
        m.betreff = betreff;
        m.memo = QStringLiteral("Text von ") + von;
        return m;
    }

    reports::MessageWindow::Environment windowEnv(const QString &login = QStringLiteral("SB"),
                                                  const QString &shortSign = QStringLiteral("SB"),
                                                  const QString &shift = QStringLiteral("Frühschicht"),
                                                  bool identifierMode = false)
    {
        reports::MessageWindow::Environment env;
        env.session = &session;
        env.messages = &messages;
        env.store = store.get();
        env.loginName = login;
        env.shortSign = shortSign;
        env.shiftName = shift;
        env.clientNumber = QStringLiteral("1");
        env.identifierMode = identifierMode;
        env.usedShifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"), QStringLiteral("Nachtschicht")};
        // Only SB and MK have a full name; any other login gets a null string.
        env.fullNameOf = [](const QString &login) {
            if (login == QLatin1String("SB"))
                return QStringLiteral("Brandt, Sabine");
            if (login == QLatin1String("MK"))
                return QStringLiteral("Keller, Markus");
            return QString();
        };
        env.clock = &clock;
        return env;
    }

    reports::InboxCheck inboxCheck()
    {
        return reports::InboxCheck({&session, &messages, store.get(), root});
    }

    // Declared first and so destroyed last: the folder is removed only after the session, journal
    // and store are gone.
    QTemporaryDir dir;
    QString root;
    bool ok = false;
    FixedClock clock;
    ScriptedPrompter prompter;
    shell::Messages messages{&prompter, {}};
    data::DatabaseSession session;
    // Must stand before the journal and the store, whose callbacks append to it.
    QStringList events;
    std::unique_ptr<reports::MessageJournal> journal;
    // Declared after the journal, so it is destroyed first and its journal pointer stays valid
    // throughout its life.
    std::unique_ptr<reports::MessageStore> store;
};

} // namespace trovix::test
