// The message journal in one process: an operation whose writer died after its intent
// was committed is carried to its end, whatever part of it had reached the tables, and
// nothing is written twice; what was never committed, is damaged or still has a live
// writer is left as it is.
#include "messagefixture.h"

#include "fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace trovix;
using namespace trovix::reports;
using trovix::test::kNow;
using trovix::test::MessageFixture;

namespace {

// Numbered 10100 for MK, 10101 for AH and 10102 for PW, since each number is taken from the list's
// size before the append. Separate calls must give equal records: intentRoundTrip compares the
// results of two.
QList<MessageRecord> threeDeliveries()
{
    QList<MessageRecord> out;
    for (const char *an : {"MK", "AH", "PW"})
        out << MessageFixture::delivery(QStringLiteral("SB"), QString::fromLatin1(an),
                                        QString::number(10100 + int(out.size())), messageMoment(kNow));
    return out;
}

// The whole records go into the intent, not just their numbers, because recovery may have to write
// rows of which nothing reached a table.
QJsonObject sendPayload(const QList<MessageRecord> &deliveries)
{
    QJsonArray a;
    for (const MessageRecord &d : deliveries)
        a.append(MessageStore::toJson(d));
    return {{QStringLiteral("kind"), QStringLiteral("send")},
            {QStringLiteral("terminal"), QStringLiteral("00000009")},
            {QStringLiteral("deliveries"), a}};
}

// An intent as a writer leaves it when it dies right after committing it.
void leaveIntent(MessageFixture &f, const QJsonObject &payload)
{
    QString error;
    // The handle goes out of scope at the closing brace. That ends the writer's hold on the intent
    // but leaves its file behind, which is the state recover() looks for.
    std::unique_ptr<MessageJournal::Intent> intent = f.journal->begin(payload, &error);
    // A failure here returns from this helper only; the calling test runs on until one of its own
    // checks stops it.
    QVERIFY2(intent, qPrintable(error));
}

// Keys look like "10100>MK". A delivery written twice counts 2, and a missing one reads as 0
// through value().
QMap<QString, int> countByNumber(const QList<MessageRecord> &records)
{
    QMap<QString, int> out;
    for (const MessageRecord &m : records)
        ++out[m.number + u'>' + m.an];
    return out;
}

void setAge(const QString &path, int seconds)
{
    // Counted back from the real clock, not from kNow, because the age of a file on disk is what
    // uncommittedFiles is about.
    struct utimbuf times {};
    times.actime = times.modtime = time(nullptr) - seconds;
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

// The recovery tests share one pattern: put the tables into the state a dead writer would leave,
// leave the matching intent, call recover() and read the tables back. Each test, and each data
// row, has a fixture of its own, so no rows carry over.
class TstMessageJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void intentRoundTrip()
    {
        const QJsonObject payload = sendPayload(threeDeliveries());
        const QByteArray bytes = MessageJournal::encode(payload);
        QJsonObject back;
        QVERIFY(MessageJournal::decode(bytes, &back));
        QCOMPARE(back, payload);
        // The record's own JSON form must lose nothing either, or a recovered row would differ
        // from the one that was sent.
        QCOMPARE(MessageStore::fromJson(MessageStore::toJson(threeDeliveries()[1])), threeDeliveries()[1]);
        // Any byte changed, or the end cut off, is no intent.
        for (qsizetype at : {qsizetype(3), bytes.size() / 2, bytes.size() - 3}) {
            // Flipping the lowest bit makes the byte differ whatever it held before. The three
            // places lie near the start, in the middle and near the end, so damage is noticed
            // throughout the entry.
            QByteArray torn = bytes;
            torn[at] = char(torn[at] ^ 0x01);
            QVERIFY(!MessageJournal::decode(torn, &back));
        }
        QVERIFY(!MessageJournal::decode(bytes.left(bytes.size() - 10), &back));
    }

    // Which part of a send reached the tables before its writer died.
    void sendIsCarriedOn_data()
    {
        // Both columns say how many of the three deliveries, counted from the first, had arrived.
        // The outbox is filled before the inbox, so 3 and 1 means a whole outbox and only MK's row
        // in the inbox.
        QTest::addColumn<int>("inOutbox");
        QTest::addColumn<int>("inInbox");
        QTest::newRow("nothing written") << 0 << 0;
        QTest::newRow("outbox written") << 3 << 0;
        QTest::newRow("both written") << 3 << 3;
        QTest::newRow("first of three in the inbox") << 3 << 1;
    }
    void sendIsCarriedOn()
    {
        QFETCH(int, inOutbox);
        QFETCH(int, inInbox);
        MessageFixture f;
        QVERIFY(f.ok);
        const QList<MessageRecord> d = threeDeliveries();
        // mid(0, 0) is empty, so the first data row puts none of the deliveries into the tables.
        QVERIFY(f.put(msgtables::outboxFile(), d.mid(0, inOutbox)));
        QVERIFY(f.put(msgtables::inboxFile(), d.mid(0, inInbox)));
        // Someone else's message with the same sender and recipient stays as it is.
        const MessageRecord foreign = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("9999"));
        QVERIFY(f.put(msgtables::inboxFile(), {foreign}));
        leaveIntent(f, sendPayload(d));
        QCOMPARE(f.journal->pendingFiles().size(), 1);

        // The result counts intents carried to their end, not rows: one here, although up to six
        // rows had to be written.
        QCOMPARE(f.store->recover(), 1);
        QVERIFY(f.journal->pendingFiles().isEmpty());
        const QMap<QString, int> outbox = countByNumber(f.all(msgtables::outboxFile()));
        const QMap<QString, int> inbox = countByNumber(f.all(msgtables::inboxFile()));
        for (const MessageRecord &m : d) {
            // Exactly one in each table: 0 would be a delivery lost, 2 one that recovery wrote
            // again although it was already there.
            QCOMPARE(outbox.value(m.number + u'>' + m.an), 1);
            QCOMPARE(inbox.value(m.number + u'>' + m.an), 1);
        }
        QCOMPARE(inbox.value(QStringLiteral("9999>MK")), 1);
        // The text has to survive as well; for a row that recovery wrote, it can only have come
        // from the intent.
        QCOMPARE(f.all(msgtables::inboxFile()).back().memo, QStringLiteral("Text von SB"));
        QVERIFY(f.events.join(u'\n').contains(QStringLiteral("zu Ende geführt")));
        // Carrying it on again finds nothing to do.
        QCOMPARE(f.store->recover(), 0);
        // The three deliveries and the foreign message; a second pass must not add to them.
        QCOMPARE(f.all(msgtables::inboxFile()).size(), 4);
    }

    void liveWriterIsLeftAlone()
    {
        MessageFixture f;
        QString error;
        // Holding this handle is what makes the writer count as alive. It has to stay in scope
        // until the first recover() has been checked.
        std::unique_ptr<MessageJournal::Intent> intent = f.journal->begin(sendPayload(threeDeliveries()), &error);
        QVERIFY(intent);
        QCOMPARE(f.store->recover(), 0);
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
        intent.reset();          // the writer dies without finishing
        QCOMPARE(f.store->recover(), 1);
        QCOMPARE(f.all(msgtables::outboxFile()).size(), 3);
    }

    void damagedIntentIsKept()
    {
        MessageFixture f;
        const QString folder = f.journal->folder();
        // No begin() runs in this test, so the folder has to be made by hand before a file can be
        // put into it.
        QVERIFY(QDir().mkpath(folder));
        QByteArray bytes = MessageJournal::encode(sendPayload(threeDeliveries()));
        bytes[bytes.size() / 2] = 'X';
        // The ending .intent marks the file as committed, so recovery has to try to read it and
        // finds the changed byte.
        QVERIFY(test::writeBytes(folder + QStringLiteral("/00000007-1-2-3.intent"), bytes));
        QCOMPARE(f.store->recover(), 0);
        // The entry keeps its name but for the ending, which becomes .damaged, and is still listed
        // as pending. Its bytes stay as they were, so it can be looked into later.
        QCOMPARE(f.journal->pendingFiles(), QStringList{QStringLiteral("00000007-1-2-3.damaged")});
        QCOMPARE(test::readBytes(folder + QStringLiteral("/00000007-1-2-3.damaged")), bytes);
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
        QVERIFY(f.events.join(u'\n').contains(QStringLiteral("unlesbarer Journaleintrag")));
    }

    // A file that never became an intent: nothing was written for it.
    void uncommittedFiles_data()
    {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        // The two ages lie on either side of the limit: a .tmp file of 5 seconds must stay, one of
        // 120 seconds is cleared away.
        QTest::newRow("just written") << 5 << false;
        QTest::newRow("two minutes old") << 120 << true;
    }
    void uncommittedFiles()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        MessageFixture f;
        const QString folder = f.journal->folder();
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/00000007-1-2-3.tmp");
        // The content is a complete, readable intent. Only the ending .tmp keeps recovery from
        // carrying it out, so the tables must stay empty at either age.
        QVERIFY(test::writeBytes(path, MessageJournal::encode(sendPayload(threeDeliveries()))));
        setAge(path, ageSeconds);
        QCOMPARE(f.store->recover(), 0);
        QCOMPARE(QFile::exists(path), !removed);
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
        QVERIFY(f.all(msgtables::inboxFile()).isEmpty());
    }

    void unknownKindIsKept()
    {
        MessageFixture f;
        // This entry decodes without error, but recovery has no steps for its kind. It must stay
        // pending under its own name and be reported, not dropped or counted as finished.
        leaveIntent(f, {{QStringLiteral("kind"), QStringLiteral("forward")}});
        QCOMPARE(f.store->recover(), 0);
        QCOMPARE(f.journal->pendingFiles().size(), 1);
        QVERIFY(f.events.join(u'\n').contains(QStringLiteral("noch nicht abgeschlossen")));
    }

    // Marking done, interrupted after each of its steps.
    void doneIsCarriedOn_data()
    {
        // The columns follow the order of the writes: outbox row marked, copy put into the done
        // log, inbox row closed. Each data row is one step further than the one before.
        QTest::addColumn<bool>("outboxDone");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing yet") << false << false << false;
        QTest::newRow("outbox marked") << true << false << false;
        QTest::newRow("copied") << true << true << false;
        QTest::newRow("all but the intent's removal") << true << true << true;
    }
    void doneIsCarriedOn()
    {
        QFETCH(bool, outboxDone);
        QFETCH(bool, copied);
        QFETCH(bool, closed);
        MessageFixture f;
        // From MK to SB, so SB is the recipient who marks it done and whose login the intent
        // carries.
        MessageRecord d = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10201"));
        MessageRecord out = d;
        out.gelesen = out.erledigt = outboxDone;
        QVERIFY(f.put(msgtables::outboxFile(), {out}));
        MessageRecord in = d;
        // One moment serves the closed inbox row, the log copy and the intent, so the prepared
        // state looks like the work of a single run.
        const QDateTime at = messageMoment(kNow);
        if (closed) {
            in.gelesen = in.erledigt = true;
            in.erledDurch = QStringLiteral("SB");
            in.erledAm = at;
        }
        QVERIFY(f.put(msgtables::inboxFile(), {in}));
        if (copied) {
            MessageRecord c = d;
            c.gelesen = c.erledigt = true;
            c.erledDurch = QStringLiteral("SB");
            c.erledAm = at;
            QVERIFY(f.put(msgtables::doneLogFile(), {c}));
        }
        // Read back from the table so that it matches the stored row. The done fields are then
        // cleared because the intent is committed before the first step and holds the row as it
        // was while still open, even where the inbox row is already closed.
        MessageRecord row = f.all(msgtables::inboxFile()).front();
        row.gelesen = row.erledigt = false;
        row.erledDurch.clear();
        row.erledAm = {};
        leaveIntent(f, {{QStringLiteral("kind"), QStringLiteral("done")},
                        {QStringLiteral("terminal"), QStringLiteral("00000009")},
                        {QStringLiteral("login"), QStringLiteral("SB")},
                        {QStringLiteral("at"), at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
                        {QStringLiteral("rows"), QJsonArray{MessageStore::toJson(row)}}});
        QCOMPARE(f.store->recover(), 1);
        const MessageRecord o = f.all(msgtables::outboxFile()).front();
        QVERIFY(o.gelesen && o.erledigt);
        const MessageRecord i = f.all(msgtables::inboxFile()).front();
        QVERIFY(i.gelesen && i.erledigt);
        QCOMPARE(i.erledDurch, QStringLiteral("SB"));
        const QList<MessageRecord> log = f.all(msgtables::doneLogFile());
        // One copy in all four cases: recovery writes it in the first two and must recognise the
        // existing one in the last two.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].memo, d.memo);
    }

    void withdrawIsCarriedOn_data()
    {
        // The outbox row is there in all three cases because it is the last to go; the log copy
        // comes first, so the message is at no point missing everywhere.
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("inboxGone");
        QTest::newRow("nothing yet") << false << false;
        QTest::newRow("copied") << true << false;
        QTest::newRow("copied, inbox removed") << true << true;
    }
    void withdrawIsCarriedOn()
    {
        QFETCH(bool, copied);
        QFETCH(bool, inboxGone);
        MessageFixture f;
        const MessageRecord d = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("10301"));
        // Same sender and recipient, different number: a withdrawal that matched on the names
        // alone would take this one too.
        const MessageRecord other = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("10302"));
        QVERIFY(f.put(msgtables::outboxFile(), {d, other}));
        if (!inboxGone)
            QVERIFY(f.put(msgtables::inboxFile(), {d}));
        QVERIFY(f.put(msgtables::inboxFile(), {other}));
        const QDateTime at = messageMoment(kNow);
        if (copied) {
            MessageRecord c = d;
            // Only erledigt is set, not gelesen as in the done case: a withdrawn message was
            // closed by its sender without having been read.
            c.erledigt = true;
            c.erledDurch = QStringLiteral("SB");
            c.erledAm = at;
            QVERIFY(f.put(msgtables::doneLogFile(), {c}));
        }
        // The first row is 10301, as d was put in before other; the checks below rely on 10302
        // being the one that remains.
        const MessageRecord row = f.all(msgtables::outboxFile()).front();
        leaveIntent(f, {{QStringLiteral("kind"), QStringLiteral("withdraw")},
                        {QStringLiteral("terminal"), QStringLiteral("00000009")},
                        {QStringLiteral("login"), QStringLiteral("SB")},
                        {QStringLiteral("at"), at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
                        {QStringLiteral("row"), MessageStore::toJson(row)}});
        QCOMPARE(f.store->recover(), 1);
        QCOMPARE(f.all(msgtables::outboxFile()).size(), 1);
        QCOMPARE(f.all(msgtables::outboxFile()).front().number, QStringLiteral("10302"));
        QCOMPARE(f.all(msgtables::inboxFile()).size(), 1);
        QCOMPARE(f.all(msgtables::inboxFile()).front().number, QStringLiteral("10302"));
        QCOMPARE(f.all(msgtables::doneLogFile()).size(), 1);
    }

    void journalFolderNotWritable()
    {
        MessageFixture f;
        // A file where the folder should be: nothing can be committed, nothing is sent.
        QVERIFY(test::writeBytes(f.journal->folder(), "not a folder"));
        QString error;
        // An intent is committed before any table is touched, so a send that cannot commit must
        // report NotStarted with an error text and leave both tables empty.
        QCOMPARE(f.store->send(threeDeliveries(), &error), MessageStore::Outcome::NotStarted);
        QVERIFY(!error.isEmpty());
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
        QVERIFY(f.all(msgtables::inboxFile()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstMessageJournal)
#include "tst_messagejournal.moc"
