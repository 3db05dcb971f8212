// The receive rules of the key reader: which chunk sequences become a key telegram,
// a check-byte error or nothing, and that no byte stream can make it report anything
// it was not sent three times in a row.
#include "users/telegramreceiver.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace trovix::users;

namespace {

using Chunks = QList<QByteArray>;

// A key is six bytes written as twelve hex digits. The check byte is the XOR of the six:
// A1^B2^C3^D4^E5^F6 = 17, so this key's telegram is 02A1B2C3D4E5F60317.
const QString kKeyA = QStringLiteral("A1B2C3D4E5F6");
const QString kKeyB = QStringLiteral("0102030405FF");
const QString kEmpty = QStringLiteral("000000000000");

// Nine bytes: 02, the six key bytes, 03 and the check byte. A malformed key gives an empty array.
QByteArray telegram(const QString &key)
{
    return TelegramReceiver::telegramBytes(key);
}

QByteArray wrongCheckByte(const QString &key)
{
    QByteArray t = telegram(key);
    // Byte 8 is the last one. XOR with a value other than zero always changes it, here from 17 to
    // 4D, so the telegram keeps its frame and can fail on nothing but the check byte.
    t[8] = char(t[8] ^ 0x5A);
    return t;
}

QString hex(const QByteArray &bytes)
{
    return TelegramReceiver::toHex(bytes);
}

// Each copy is a chunk of its own. The copies are not joined into one long chunk.
Chunks repeated(const QByteArray &chunk, int times)
{
    return Chunks(times, chunk);
}

// One telegram sent in pieces of `size` bytes (the last piece may be shorter).
Chunks pieces(const QByteArray &bytes, int size)
{
    Chunks out;
    // Nine bytes cut by 4 give pieces of 4, 4 and 1. The size must be above zero, or the loop
    // would never end.
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out.append(bytes.mid(at, size));
    return out;
}

// What a chunk led to, as "index:K:telegram" or "index:C:telegram".
QString event(int index, const ReceiveResult &r)
{
    // Everything that is not a key telegram becomes "C", so a result of kind Nothing must be
    // filtered out before the call, as feed() does.
    const char *kind = r.kind == ReceiveResult::Kind::KeyTelegram ? "K" : "C";
    // The index is that of the chunk that completed the report, counted from zero, e.g.
    // "2:K:02A1B2C3D4E5F60317" for the third of three whole telegrams.
    return QStringLiteral("%1:%2:%3").arg(index).arg(QLatin1String(kind), r.telegram);
}

QString key(int index, const QByteArray &t)
{
    return event(index, {ReceiveResult::Kind::KeyTelegram, hex(t)});
}

QString crc(int index, const QByteArray &t)
{
    return event(index, {ReceiveResult::Kind::CheckByteWrong, hex(t)});
}

// The index starts at zero with each call, but the receiver keeps its state, so a test can feed it
// in several steps and see what it remembered.
QStringList feed(TelegramReceiver &rx, const Chunks &chunks)
{
    QStringList out;
    for (int i = 0; i < chunks.size(); ++i) {
        const ReceiveResult r = rx.receive(chunks.at(i));
        if (r.kind != ReceiveResult::Kind::Nothing)
            out.append(event(i, r));
    }
    return out;
}

QByteArray randomBytes(QRandomGenerator &rng, int length)
{
    // The bytes start out uninitialised, which is fine because the loop writes every one of them.
    // A length of 0 gives an empty chunk.
    QByteArray out(length, Qt::Uninitialized);
    for (char &c : out)
        c = char(rng.bounded(256));
    return out;
}

QString randomKey(QRandomGenerator &rng)
{
    return TelegramReceiver::toHex(randomBytes(rng, 6));
}

// Cuts a telegram at random places into one to nine pieces.
Chunks randomPieces(QRandomGenerator &rng, const QByteArray &bytes)
{
    Chunks out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Between 1 and all remaining bytes, so a piece is never empty, the loop always moves on
        // and the last piece ends exactly with the telegram.
        const qsizetype size = 1 + rng.bounded(int(bytes.size() - at));
        out.append(bytes.mid(at, size));
        at += size;
    }
    return out;
}

} // namespace

class TestTelegramReceiver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void receive_data();
    void receive();
    void passingTelegramCarriesTheKey();
    void checkCharacters_data();
    void checkCharacters();
    void testKeyMessageMatchesReaderTelegram();
    void checkByteRight_data();
    void checkByteRight();
    void checkByteMessage();
    void resetForgetsTheLastTelegram();
    void fuzzReportsOnlyWhatWasSentThreeTimes();
    void splitsInsideTelegramsChangeNothing();
};

// The expected index tells which chunk triggers the report, so these rows pin down the moment as
// well as the outcome.
void TestTelegramReceiver::receive_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QByteArray a = telegram(kKeyA);
    const QByteArray b = telegram(kKeyB);
    const QByteArray empty = telegram(kEmpty);
    const QByteArray bad = wrongCheckByte(kKeyA);

    QTest::newRow("two equal are not enough") << repeated(a, 2) << QStringList();
    // The third equal copy has index 2. More copies stay silent, because the telegram is the one
    // reported last.
    QTest::newRow("three equal: taken at the third") << repeated(a, 3) << QStringList{key(2, a)};
    QTest::newRow("further equal ones ignored") << repeated(a, 12) << QStringList{key(2, a)};
    QTest::newRow("two equal and a different one discarded")
        << Chunks{a, a, b} << QStringList();
    // Telegrams are judged in groups of three. The first b completes the group a, a, b and is
    // thrown away with it, so the next group is made of the chunks 3, 4 and 5.
    QTest::newRow("after a discard three equal are needed again")
        << Chunks{a, a, b, b, b, b} << QStringList{key(5, b)};
    // a, b, b is discarded as a group, which leaves just two copies of b, one too few.
    QTest::newRow("one equal and two different discarded")
        << Chunks{a, b, b} + repeated(b, 2) << QStringList();

    // One byte too many spoils the chunk, even though it starts with a valid telegram. Nothing of
    // it is kept, so the three good ones that follow are counted from scratch and end at index 5.
    Chunks tenBytes = repeated(a + QByteArray(1, '\x00'), 3);
    QTest::newRow("10-byte chunks discarded") << tenBytes << QStringList();
    QTest::newRow("10-byte chunks, then telegrams") << tenBytes + repeated(a, 3) << QStringList{key(5, a)};
    // Only the long chunk is lost. The copy before it still counts, so the chunks 0, 2 and 3 make
    // up the three.
    QTest::newRow("10-byte chunk between copies dropped alone")
        << Chunks{a, a + QByteArray(1, '\x00'), a, a, a} << QStringList{key(3, a)};

    // Pieces of 4 make three chunks per telegram, nine for three telegrams, so the report comes
    // with chunk 8. Pieces of 1 make 27 chunks and the report comes with chunk 26.
    for (int size : {1, 2, 4, 5}) {
        const Chunks split = pieces(a, size);
        QTest::addRow("telegrams in pieces of %d", size)
            << split + split + split << QStringList{key(int(split.size()) * 3 - 1, a)};
    }
    // The three copies are cut into 3, 9 and 2 pieces, 14 chunks in all, with the report at index
    // 13. The copies are compared once complete, not piece by piece.
    const Chunks mixed = pieces(a, 4) + pieces(a, 1) + pieces(a, 5);
    QTest::newRow("pieces of different sizes") << mixed << QStringList{key(int(mixed.size()) - 1, a)};

    // Noise that does not start with 02 leaves nothing behind, so the first telegram after it
    // already counts.
    QTest::newRow("noise before the telegram")
        << Chunks{QByteArray::fromHex("FF0012"), QByteArray::fromHex("0301")} + repeated(a, 3)
        << QStringList{key(4, a)};
    // The bytes 02 AA are held as a possible start and cost the first copy that follows. The
    // chunks 2, 3 and 4 then give the report, which is why four copies are sent.
    QTest::newRow("noise that starts like a telegram")
        << Chunks{QByteArray::fromHex("02AA")} + repeated(a, 4) << QStringList{key(4, a)};
    QTest::newRow("telegram not starting with 02")
        << repeated(QByteArray::fromHex("03A1B2C3D4E5F60317"), 3) << QStringList();

    // A wrong check byte is reported under the same rule of three equal copies, and a repeat is
    // silent just as for a good key.
    QTest::newRow("check byte wrong: one message") << repeated(bad, 3) << QStringList{crc(2, bad)};
    QTest::newRow("same wrong telegram again: no second message") << repeated(bad, 9) << QStringList{crc(2, bad)};
    QTest::newRow("wrong, then right") << repeated(bad, 3) + repeated(a, 3)
                                       << QStringList{crc(2, bad), key(5, a)};

    QTest::newRow("empty reader passes") << repeated(empty, 3) << QStringList{key(2, empty)};
    // Only the telegram reported last is suppressed. Once the empty reader has been reported in
    // between, the same key is news again.
    QTest::newRow("key, empty, key")
        << repeated(a, 3) + repeated(empty, 3) + repeated(a, 3)
        << QStringList{key(2, a), key(5, empty), key(8, a)};
    QTest::newRow("key changed without removal")
        << repeated(a, 3) + repeated(b, 3) << QStringList{key(2, a), key(5, b)};
    // The empty chunks still take up an index, so the third copy is chunk 4, but they neither add
    // to the buffer nor break the run.
    QTest::newRow("empty chunks change nothing")
        << Chunks{a, QByteArray(), a, QByteArray(), a} << QStringList{key(4, a)};
}

void TestTelegramReceiver::receive()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    // A new receiver for each row, so no last telegram or half-filled buffer is carried over.
    TelegramReceiver rx;
    QCOMPARE(feed(rx, chunks), expected);
}

void TestTelegramReceiver::passingTelegramCarriesTheKey()
{
    TelegramReceiver rx;
    // The key is given in lower case on purpose: the telegram text and the identifier must come
    // back in upper case.
    const QByteArray t = TelegramReceiver::telegramBytes(QStringLiteral("a1b2c3d4e5f6"));
    QCOMPARE(t.size(), 9);
    ReceiveResult r;
    // Only the third result is looked at afterwards. The two before it are overwritten.
    for (int i = 0; i < 3; ++i)
        r = rx.receive(t);
    QCOMPARE(r.kind, ReceiveResult::Kind::KeyTelegram);
    QCOMPARE(r.telegram, QStringLiteral("02A1B2C3D4E5F60317"));
    // Digits 2 to 13 of the telegram text, which is what remains without 02, 03 and the check
    // byte.
    QCOMPARE(TelegramReceiver::keyIdentifier(r.telegram), QStringLiteral("A1B2C3D4E5F6"));
    QCOMPARE(rx.lastTelegram(), r.telegram);
}

// 1^2^3^4^5^6 is 7, written with two digits as "07". Six times FF cancels out to "00". The key
// with a blank has the right length of twelve, so checking the length alone would let it through.
void TestTelegramReceiver::checkCharacters_data()
{
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty reader") << kEmpty << QStringLiteral("00");
    QTest::newRow("1..6") << QStringLiteral("010203040506") << QStringLiteral("07");
    QTest::newRow("upper case") << kKeyA << QStringLiteral("17");
    QTest::newRow("lower case gives upper-case digits") << QStringLiteral("a1b2c3d4e5f6") << QStringLiteral("17");
    QTest::newRow("one byte set") << QStringLiteral("0000000000FA") << QStringLiteral("FA");
    QTest::newRow("all FF") << QStringLiteral("FFFFFFFFFFFF") << QStringLiteral("00");
    QTest::newRow("eleven digits") << QStringLiteral("0123456789A") << QString();
    QTest::newRow("thirteen digits") << QStringLiteral("0123456789ABC") << QString();
    QTest::newRow("not hex") << QStringLiteral("GG0000000000") << QString();
    QTest::newRow("blank inside") << QStringLiteral("00000 000000") << QString();
}

void TestTelegramReceiver::checkCharacters()
{
    QFETCH(QString, keyId);
    QFETCH(QString, expected);
    QCOMPARE(TelegramReceiver::checkCharacters(keyId), expected);
    // The two functions must agree on which keys are malformed: wherever there are no check
    // characters there is no telegram either.
    QCOMPARE(TelegramReceiver::telegramBytes(keyId).isEmpty(), expected.isEmpty());
}

// The Alt+F9 test key builds its message from the check characters; it must be the
// very text a reader's telegram for that key turns into.
void TestTelegramReceiver::testKeyMessageMatchesReaderTelegram()
{
    // A fixed seed gives the same 200 keys in every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int i = 0; i < 200; ++i) {
        const QString k = randomKey(rng);
        const QString message = QStringLiteral("02") + k + QStringLiteral("03") + TelegramReceiver::checkCharacters(k);
        QCOMPARE(message, hex(telegram(k)));
        QVERIFY(TelegramReceiver::checkByteRight(message));
    }
}

// Changing F6 to F7 would need the check byte 16 instead of 17, so a single changed bit is
// noticed. Text that is too short, not hex or empty counts as wrong.
void TestTelegramReceiver::checkByteRight_data()
{
    QTest::addColumn<QString>("telegram");
    QTest::addColumn<bool>("right");
    QTest::newRow("empty reader") << QStringLiteral("020000000000000300") << true;
    QTest::newRow("key") << QStringLiteral("02A1B2C3D4E5F60317") << true;
    QTest::newRow("check byte off by one") << QStringLiteral("02A1B2C3D4E5F60316") << false;
    QTest::newRow("key byte changed") << QStringLiteral("02A1B2C3D4E5F70317") << false;
    QTest::newRow("too short") << QStringLiteral("02A1B2C3D4E5F603") << false;
    QTest::newRow("not hex") << QStringLiteral("02A1B2C3D4E5F603XX") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestTelegramReceiver::checkByteRight()
{
    QFETCH(QString, telegram);
    QFETCH(bool, right);
    QCOMPARE(TelegramReceiver::checkByteRight(telegram), right);
}

void TestTelegramReceiver::checkByteMessage()
{
    // The telegram goes into the message as it was received, including the check byte that did not
    // fit.
    QCOMPARE(TelegramReceiver::checkByteMessage(QStringLiteral("02A1B2C3D4E5F60300")),
             QStringLiteral("CRC-Fehler bei der Datenübermittlung (seriell [Read:02A1B2C3D4E5F60300])!"));
}

void TestTelegramReceiver::resetForgetsTheLastTelegram()
{
    TelegramReceiver rx;
    const QByteArray a = telegram(kKeyA);
    QCOMPARE(feed(rx, repeated(a, 3)), QStringList{key(2, a)});
    // Nothing is reported, because the receiver still remembers this telegram from the line
    // before. That makes the report after the reset meaningful.
    QCOMPARE(feed(rx, repeated(a, 3)), QStringList());
    rx.receive(QByteArray::fromHex("02AA"));   // a half-collected buffer is forgotten too
    rx.reset();
    QCOMPARE(rx.lastTelegram(), QString());
    // Exactly three copies are sent. If the bytes 02 AA were still in the buffer they would cost
    // the first copy, and two would not be enough for a report.
    QCOMPARE(feed(rx, repeated(a, 3)), QStringList{key(2, a)});
}

// Random bytes in random chunks, with real telegrams (right and wrong check bytes,
// whole and in pieces, in runs of one to four) mixed in. Whatever the stream, the
// receiver reports only telegrams that were sent, with the right kind, never the same
// one twice in a row; and six copies of a new telegram always get through, whatever
// the noise left in the buffers.
void TestTelegramReceiver::fuzzReportsOnlyWhatWasSentThreeTimes()
{
    QRandomGenerator rng(20240503);
    // Twelve keys, each with a right and a wrong telegram, 24 in all. The two sets hold the same
    // telegrams as text, so that a report can be checked for having been sent and for the right
    // kind.
    QList<QByteArray> pool;
    QSet<QString> good;
    QSet<QString> bad;
    for (int i = 0; i < 12; ++i) {
        const QString k = i == 0 ? kEmpty : randomKey(rng);
        pool.append(telegram(k));
        good.insert(hex(pool.last()));
        pool.append(wrongCheckByte(k));
        bad.insert(hex(pool.last()));
    }

    TelegramReceiver rx;
    QString previous;
    int keys = 0;
    int crcs = 0;
    int probes = 0;
    // Returns a bool instead of using QVERIFY itself, because that macro leaves with a plain
    // return, which does not fit a function with a result. The callers verify the bool and add the
    // step number.
    auto check = [&](const ReceiveResult &r) {
        if (r.kind == ReceiveResult::Kind::Nothing)
            return true;
        const QString &t = r.telegram;
        // Compared across both kinds, so a key telegram and a check-byte error share one memory,
        // as they do in the receiver.
        if (t == previous) {
            qWarning() << "reported twice in a row:" << t;
            return false;
        }
        previous = t;
        if (r.kind == ReceiveResult::Kind::KeyTelegram) {
            ++keys;
            // Eighteen digits are nine bytes: 02 at digits 0 and 1, 03 at digits 14 and 15, and
            // the check byte at the end.
            const bool ok = good.contains(t) && t.size() == 18 && t.startsWith(QLatin1String("02"))
                && t.mid(14, 2) == QLatin1String("03") && TelegramReceiver::checkByteRight(t);
            if (!ok)
                qWarning() << "key telegram never sent:" << t;
            return ok;
        }
        ++crcs;
        const bool ok = bad.contains(t) && !TelegramReceiver::checkByteRight(t);
        if (!ok)
            qWarning() << "check-byte error for a telegram never sent:" << t;
        return ok;
    };

    for (int step = 0; step < 200000; ++step) {
        // Of 100 steps about 70 are noise, 27 are runs of real telegrams and 3 are probes that
        // must get through.
        const int what = rng.bounded(100);
        if (what < 70) {
            // Lengths from 0 to 40, so that empty chunks, short pieces and chunks longer than a
            // telegram all occur.
            QVERIFY2(check(rx.receive(randomBytes(rng, rng.bounded(41)))), qPrintable(QString::number(step)));
        } else if (what < 97) {
            const QByteArray t = pool.at(rng.bounded(int(pool.size())));
            const int run = 1 + rng.bounded(4);
            const bool split = rng.bounded(2) == 1;
            for (int i = 0; i < run; ++i) {
                // Each copy is cut afresh, so the copies of one run arrive in different pieces.
                const Chunks chunks = split ? randomPieces(rng, t) : Chunks{t};
                for (const QByteArray &c : chunks)
                    QVERIFY2(check(rx.receive(c)), qPrintable(QString::number(step)));
            }
        } else {
            QByteArray t;
            // A telegram equal to the last one reported would rightly stay silent, so the draw is
            // repeated until another one comes up.
            do
                t = pool.at(rng.bounded(int(pool.size())));
            while (hex(t) == rx.lastTelegram());
            int reported = 0;
            // Six is enough for a case like this: leftover bytes cost the first copy, an older
            // telegram forms a discarded group with the second and third, and the copies four to
            // six give the report.
            for (int i = 0; i < 6; ++i) {
                const ReceiveResult r = rx.receive(t);
                QVERIFY2(check(r), qPrintable(QString::number(step)));
                if (r.kind != ReceiveResult::Kind::Nothing) {
                    QCOMPARE(r.telegram, hex(t));
                    ++reported;
                }
            }
            // Exactly one report: none would mean that the noise blocked a telegram, and two that
            // a repeat was not suppressed.
            QVERIFY2(reported == 1, qPrintable(QStringLiteral("step %1: %2 reports").arg(step).arg(reported)));
            ++probes;
        }
    }
    // The run must really have exercised both outcomes, not just survived noise.
    QVERIFY(probes > 1000);
    // With about 6000 probes to be expected in 200000 steps, these limits are far from tight, but
    // they fail if one of the two kinds hardly ever occurs.
    QVERIFY(keys > probes / 4);
    QVERIFY(crcs > probes / 4);
}

// The reader's answers arrive in pieces as the line delivers them. As long as no
// piece holds the end of one telegram and the start of the next, how a telegram is
// cut must not change what is reported, nor after which telegram.
void TestTelegramReceiver::splitsInsideTelegramsChangeNothing()
{
    QRandomGenerator rng(4711);
    QList<QByteArray> kinds;
    for (int i = 0; i < 5; ++i) {
        const QString k = i == 0 ? kEmpty : randomKey(rng);
        kinds.append(telegram(k));
        kinds.append(wrongCheckByte(k));
    }
    QByteArray wrongEnd = telegram(kKeyB);
    // Byte 7 is the closing 03. With 04 in its place the telegram has a wrong end while its start
    // and its check byte remain right.
    wrongEnd[7] = char(0x04);
    kinds.append(wrongEnd);

    QList<QByteArray> stream;
    // Runs are added whole, so the stream can end up slightly longer than 2000. Run lengths of 1
    // to 5 give groups that are too short, just right and too long.
    while (stream.size() < 2000) {
        const QByteArray t = kinds.at(rng.bounded(int(kinds.size())));
        const int run = 1 + rng.bounded(5);
        for (int i = 0; i < run; ++i)
            stream.append(t);
    }

    // What each telegram of the stream led to, reported with its last piece.
    int early = 0;
    // Plays the whole stream through a new receiver, with the way of cutting passed in. It returns
    // one result per telegram instead of one per chunk, which makes runs with different cuts
    // comparable.
    auto resultsPerTelegram = [&](auto cut) {
        TelegramReceiver rx;
        QList<ReceiveResult> out;
        for (const QByteArray &t : std::as_const(stream)) {
            const Chunks chunks = cut(t);
            ReceiveResult last;
            for (int i = 0; i < chunks.size(); ++i) {
                const ReceiveResult r = rx.receive(chunks.at(i));
                // A report before the last piece would come from an incomplete telegram. It is
                // counted here, because the result list keeps only what the last piece gave.
                if (i + 1 < chunks.size() && r.kind != ReceiveResult::Kind::Nothing)
                    ++early;
                last = r;
            }
            out.append(last);
        }
        return out;
    };
    // The reference run: each telegram arrives as a single chunk.
    const QList<ReceiveResult> whole = resultsPerTelegram([](const QByteArray &t) { return Chunks{t}; });
    const auto reports = std::count_if(whole.begin(), whole.end(),
                                       [](const ReceiveResult &r) { return r.kind != ReceiveResult::Kind::Nothing; });
    // Without enough reports the comparison below would mostly match nothing with nothing.
    QVERIFY(reports > 100);

    for (int trial = 0; trial < 50; ++trial) {
        // The generator runs on from trial to trial, so each of the 50 trials cuts the same stream
        // differently. Both kind and text must match at the same telegram.
        const QList<ReceiveResult> split =
            resultsPerTelegram([&](const QByteArray &t) { return randomPieces(rng, t); });
        for (int i = 0; i < whole.size(); ++i)
            QVERIFY2(split.at(i) == whole.at(i), qPrintable(QStringLiteral("trial %1, telegram %2").arg(trial).arg(i)));
    }
    // Covers all trials together, as the counter is never set back.
    QCOMPARE(early, 0);
}

// The receiver is driven by plain calls here, so no application object is created.
QTEST_APPLESS_MAIN(TestTelegramReceiver)
#include "tst_telegramreceiver.moc"
