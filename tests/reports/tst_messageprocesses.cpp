// Terminals as separate processes on one demo tree: a message sent on one is counted on
// the other; two sending at the same moment draw distinct numbers; a terminal killed at
// any write point of sending, marking done or withdrawing leaves each delivery whole
// once the next terminal has checked its inbox.
#include "demotree.h"
#include "fixtures.h"
#include "msgworkerprocess.h"

#include "data/paradox/pxtable.h"
#include "reports/messagejournal.h"
#include "reports/messagetables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::reports;

namespace {

// The tree and the terminals must share this day, so it is passed to both and does not come from
// the clock.
const QDate kDay(2025, 3, 10);

// The message tests' terminal of that day.
struct Worker : test::MessageWorker {
    // With killAt left empty the process runs until quit(); otherwise it dies on reaching the
    // write point of that name.
    Worker(const QString &root, const QString &id, const QString &login, const QString &shift,
           const QByteArray &killAt = {})
        : MessageWorker(root, id, login, shift, kDay, killAt)
    {
    }
};

// The caller owns the directory and must declare it before its workers, so that it is removed only
// after they are gone. The path is returned even if the build fails; the reason is then in the
// log.
QString buildTree(const QTemporaryDir &dir)
{
    demo::DemoTreeOptions options;
    options.today = kDay;
    QString error;
    if (!demo::buildDemoTree(dir.path(), options, &error))
        qWarning("%s", qPrintable(error));
    return dir.path();
}

// Opens the table afresh on every call and so sees what the other processes have written by then.
// A table that cannot be opened gives an empty list, just like one without rows.
QList<MessageRecord> readTable(const QString &root, const QString &file)
{
    QList<MessageRecord> out;
    data::PxTable t;
    if (!t.open(demo::clientFolder(root, 1), file))
        return out;
    for (bool more = t.first(); more; more = t.next())
        out << readMessage(t, true);
    return out;
}

// "count 4" gives 4. A line with another beginning gives -1, which callers tell from a real count
// by checking for 0 or more.
int countCount(const QString &line)
{
    return line.startsWith(QLatin1String("count ")) ? line.mid(6).toInt() : -1;
}

// The deliveries of one subject: number -> recipient, and whether any came twice.
QMap<QString, QString> deliveriesOf(const QList<MessageRecord> &records, const QString &subject, bool *twice)
{
    QMap<QString, QString> out;
    for (const MessageRecord &m : records) {
        if (m.betreff != subject)
            continue;
        // The flag is only ever set, never cleared, so one variable can collect the result of the
        // outbox and the inbox. Callers have to start it at false.
        if (out.contains(m.number))
            *twice = true;
        out.insert(m.number, m.an);
    }
    return out;
}

// Lists committed intents and those still being written; an entry set aside as .damaged would not
// show up here. A folder that does not exist gives an empty list.
QStringList pending(const QString &root)
{
    return QDir(demo::clientFolder(root, 1) + u'/' + MessageJournal::folderName())
        .entryList({QStringLiteral("*.intent"), QStringLiteral("*.tmp")}, QDir::Files);
}

quint32 seed()
{
    // Without the variable the seed is random. It is logged either way, so a failed run can be
    // repeated with the same value.
    const QByteArray fixed = qgetenv("TROVIX_TEST_SEED");
    const quint32 s = fixed.isEmpty() ? QRandomGenerator::global()->generate() : fixed.toUInt();
    qInfo("seed %u (TROVIX_TEST_SEED=%u repeats it)", s, s);
    return s;
}

} // namespace

// Each test, and each data row, builds its own tree, so a killed terminal leaves nothing for the
// next case. The terminals are driven by text commands, and the results are read straight from the
// tables.
class TstMessageProcesses : public QObject {
    Q_OBJECT

    QRandomGenerator m_random;

private Q_SLOTS:
    // All data rows draw from this one generator in turn. Repeating a failure therefore takes the
    // same selection of tests as well as the same seed; a row run alone draws other values.
    void initTestCase() { m_random.seed(seed()); }

    void sentOnOneCountedOnTheOther()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        Worker nurse(root, QStringLiteral("00000001"), QStringLiteral("SB"), QStringLiteral("Frühschicht"));
        Worker carer(root, QStringLiteral("00000002"), QStringLiteral("MK"), QStringLiteral("Spätschicht"));
        QVERIFY(nurse.ready() && carer.ready());
        // The demo tree may already hold messages for MK, so the test compares with this first
        // count and not with a fixed number.
        const int before = countCount(carer.ask(QStringLiteral("check"), QStringLiteral("count")));
        QVERIFY(before >= 0);
        QCOMPARE(nurse.ask(QStringLiteral("send Dienstplan MK"), QStringLiteral("sent")), QStringLiteral("sent 0"));
        QCOMPARE(countCount(carer.ask(QStringLiteral("check"), QStringLiteral("count"))), before + 1);
        // The nurse's own count is not touched by what she sent.
        const int own = countCount(nurse.ask(QStringLiteral("check"), QStringLiteral("count")));
        QCOMPARE(carer.ask(QStringLiteral("send Antwort SB"), QStringLiteral("sent")), QStringLiteral("sent 0"));
        QCOMPARE(countCount(nurse.ask(QStringLiteral("check"), QStringLiteral("count"))), own + 1);
        nurse.quit();
        carer.quit();
    }

    void sendingAtTheSameMoment()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        Worker a(root, QStringLiteral("00000001"), QStringLiteral("SB"), QStringLiteral("Frühschicht"));
        Worker b(root, QStringLiteral("00000002"), QStringLiteral("MK"), QStringLiteral("Frühschicht"));
        QVERIFY(a.ready() && b.ready());
        // Both wait on their input: the two commands, written one right after the other,
        // set them off at the same moment.
        a.write(QStringLiteral("send Gleichzeitig MK AH PW"));
        b.write(QStringLiteral("send Gleichzeitig SB AH PW"));
        QSet<QString> numbers;
        for (Worker *w : {&a, &b}) {
            QCOMPARE(w->waitFor({QStringLiteral("sent")}), QStringLiteral("sent 0"));
            // The answer is the word, a blank and the numbers separated by commas; mid(8) cuts off
            // the eight characters of "numbers ".
            const QString line = w->waitFor({QStringLiteral("numbers ")});
            for (const QString &n : line.mid(8).split(u','))
                numbers.insert(n);
        }
        // Two sends to three recipients each. Had both terminals drawn the same number once, the
        // set would hold only five.
        QCOMPARE(numbers.size(), 6);
        bool twice = false;
        const QMap<QString, QString> outbox = deliveriesOf(readTable(root, msgtables::outboxFile()),
                                                           QStringLiteral("Gleichzeitig"), &twice);
        const QMap<QString, QString> inbox = deliveriesOf(readTable(root, msgtables::inboxFile()),
                                                          QStringLiteral("Gleichzeitig"), &twice);
        QVERIFY(!twice);
        // The numbers the terminals reported must be the ones stored, and below, each number must
        // belong to the same recipient in both tables.
        QCOMPARE(QSet<QString>(outbox.keyBegin(), outbox.keyEnd()), numbers);
        QCOMPARE(inbox, outbox);
        a.quit();
        b.quit();
    }

    // Every write point of the three operations, killed there; the recipients and the
    // text length come from the seed. The point before the commit leaves nothing; every
    // later one leaves an intent that the next terminal's check carries to its end.
    void killedAtAWritePoint_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<bool>("committed");
        // The points stand in the order in which each operation reaches them. Marking done writes
        // the outbox first, withdrawing writes it last. A write step added to an operation needs
        // its point here, or it goes untested.
        const QList<QPair<const char *, QList<QByteArray>>> ops = {
            {"send", {"intent-written", "intent-committed", "outbox-written", "inbox-written", "intent-removed"}},
            {"done",
             {"intent-written", "intent-committed", "outbox-written", "donelog-written", "inbox-written", "intent-removed"}},
            {"withdraw",
             {"intent-written", "intent-committed", "donelog-written", "inbox-written", "outbox-written", "intent-removed"}},
        };
        for (const auto &[op, points] : ops) {
            // Only "intent-written" lies before the commit, so it alone gets committed = false.
            for (const QByteArray &p : points)
                QTest::addRow("%s at %s", op, p.constData()) << QString::fromLatin1(op) << p << (p != "intent-written");
        }
    }
    void killedAtAWritePoint()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, point);
        QFETCH(bool, committed);
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        QStringList everyone = {QStringLiteral("MK"), QStringLiteral("AH"), QStringLiteral("PW"), QStringLiteral("SB")};
        QStringList recipients;
        for (const QString &u : everyone) {
            // The first name, MK, is always taken because the list is still empty; the others come
            // in by chance, which gives one to four recipients. The draw stands first in the
            // condition, so one number is used up per name in any case.
            if (m_random.bounded(2) || recipients.isEmpty())
                recipients << u;
        }
        // Between 10 and 3009 characters, so that short and long texts are both tried.
        const int textSize = 10 + int(m_random.bounded(3000));
        // The subject tells this run's deliveries from the messages the demo tree already holds.
        const QString subject = QStringLiteral("Fall%1").arg(m_random.bounded(100000));

        if (operation == QLatin1String("send")) {
            Worker victim(root, QStringLiteral("00000001"), QStringLiteral("SB"), QStringLiteral("Frühschicht"), point);
            QVERIFY(victim.ready());
            // No answer is waited for: the process dies during the send, and killed() is what
            // confirms it.
            victim.write(QStringLiteral("textsize %1").arg(textSize));
            victim.write(QStringLiteral("send ") + subject + u' ' + recipients.join(u' '));
            QVERIFY(victim.killed());
            // One file is left at every point but the last: a .tmp before the commit, an .intent
            // after it. At "intent-removed" the work is complete and the file gone.
            QCOMPARE(pending(root).size(), point == "intent-removed" ? 0 : 1);
            checkOnAnotherTerminal(root);
            bool twice = false;
            const QMap<QString, QString> outbox = deliveriesOf(readTable(root, msgtables::outboxFile()), subject, &twice);
            const QMap<QString, QString> inbox = deliveriesOf(readTable(root, msgtables::inboxFile()), subject, &twice);
            QVERIFY(!twice);
            QCOMPARE(inbox, outbox);
            // All or nothing: killed at "intent-committed", with no table written yet, a send to
            // three recipients must still end with three rows.
            QCOMPARE(int(outbox.size()), committed ? int(recipients.size()) : 0);
            for (const MessageRecord &m : readTable(root, msgtables::inboxFile())) {
                if (m.betreff == subject)
                    QCOMPARE(int(m.memo.size()), textSize);
            }
            return;
        }

        if (operation == QLatin1String("done")) {
            {
                // The inner block ends this terminal before the victim starts. Its message gives
                // MK at least one open row with the drawn text length.
                Worker sender(root, QStringLiteral("00000003"), QStringLiteral("AH"), QStringLiteral("Frühschicht"));
                QVERIFY(sender.ready());
                sender.write(QStringLiteral("textsize %1").arg(textSize));
                QCOMPARE(sender.ask(QStringLiteral("send ") + subject + QStringLiteral(" MK"), QStringLiteral("sent")),
                         QStringLiteral("sent 0"));
                sender.quit();
            }
            // Taken before the victim starts, because afterwards the rows can no longer be told by
            // their open state; intnr finds them again. At least two are needed so that the
            // operation covers several rows.
            const QList<int> open = openInboxOfMk(root);
            QVERIFY(open.size() >= 2);
            Worker victim(root, QStringLiteral("00000002"), QStringLiteral("MK"), QStringLiteral("Spätschicht"), point);
            QVERIFY(victim.ready());
            victim.write(QStringLiteral("done"));
            QVERIFY(victim.killed());
            checkOnAnotherTerminal(root);
            const QList<MessageRecord> inbox = readTable(root, msgtables::inboxFile());
            for (const MessageRecord &m : inbox) {
                if (open.contains(m.intnr))
                    QCOMPARE(m.erledigt, committed);
            }
            int copies = 0;
            QSet<QString> seen;
            for (const MessageRecord &m : readTable(root, msgtables::doneLogFile())) {
                // Copies closed by others may come from the demo tree and do not count here.
                if (m.erledDurch != QLatin1String("MK"))
                    continue;
                ++copies;
                // Sender, recipient, number and time together identify a delivery; the same key
                // twice means recovery copied a row that was already in the log.
                const QString key = m.von + u'|' + m.an + u'|' + m.number + u'|' + messageTimeKey(m.sent);
                QVERIFY2(!seen.contains(key), qPrintable(key));
                seen.insert(key);
            }
            // One copy for each row that was open, so none is missing either; before the commit
            // there must be none at all.
            QCOMPARE(copies, committed ? int(open.size()) : 0);
            return;
        }

        // Withdrawing SB's first unread delivery.
        Worker victim(root, QStringLiteral("00000001"), QStringLiteral("SB"), QStringLiteral("Frühschicht"), point);
        QVERIFY(victim.ready());
        // Has to be read before the command goes out: once withdrawn, the row is no longer in the
        // outbox.
        const QString number = firstUnreadOutboxNumberOfSb(root);
        QVERIFY(!number.isEmpty());
        victim.write(QStringLiteral("withdraw"));
        QVERIFY(victim.killed());
        checkOnAnotherTerminal(root);
        auto has = [&](const QString &file) {
            int n = 0;
            for (const MessageRecord &m : readTable(root, file))
                n += m.number == number ? 1 : 0;
            return n;
        };
        // After the commit the delivery has left both tables and stands once in the log; before
        // it, the reverse holds. A half-finished withdrawal fails at least one of the three.
        QCOMPARE(has(msgtables::outboxFile()), committed ? 0 : 1);
        QCOMPARE(has(msgtables::inboxFile()), committed ? 0 : 1);
        QCOMPARE(has(msgtables::doneLogFile()), committed ? 1 : 0);
    }

private:
    // Another terminal's inbox check finishes what the killed one left.
    static void checkOnAnotherTerminal(const QString &root)
    {
        Worker other(root, QStringLiteral("00000009"), QStringLiteral("PW"), QStringLiteral("Nachtschicht"));
        QVERIFY(other.ready());
        QVERIFY(countCount(other.ask(QStringLiteral("check"), QStringLiteral("count"))) >= 0);
        other.quit();
        // A .tmp may remain because it is only seconds old and recovery leaves young ones alone,
        // as uncommittedFiles in the journal test shows. An .intent must be gone.
        for (const QString &name : pending(root))
            QVERIFY2(name.endsWith(QLatin1String(".tmp")), qPrintable(name));
    }

    static QList<int> openInboxOfMk(const QString &root)
    {
        QList<int> out;
        for (const MessageRecord &m : readTable(root, msgtables::inboxFile())) {
            // MK is reached by name, through the late shift or through "alle". The shift must be
            // the one the victim logs in with, or the expected rows would not match those it
            // marks.
            const bool mine = m.an == QLatin1String("MK") || m.an == u"Spätschicht"
                              || m.an == QLatin1String("alle");
            if (mine && !m.erledigt)
                out << m.intnr;
        }
        return out;
    }

    static QString firstUnreadOutboxNumberOfSb(const QString &root)
    {
        QList<MessageRecord> mine;
        for (const MessageRecord &m : readTable(root, msgtables::outboxFile())) {
            if (m.von == QLatin1String("SB") && !m.erledigt)
                mine << m;
        }
        // Sorted by sending time, as "first" means the earliest sent and not the first in the
        // table. Rows already read are passed over; if none is left the result is empty, which the
        // caller checks.
        std::sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) { return a.sent < b.sent; });
        for (const MessageRecord &m : mine) {
            if (!m.gelesen)
                return m.number;
        }
        return {};
    }
};

QTEST_GUILESS_MAIN(TstMessageProcesses)
#include "tst_messageprocesses.moc"
