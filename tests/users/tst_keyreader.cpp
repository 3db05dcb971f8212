// The key reader on a real serial line: a pseudo-terminal whose master side plays the
// reader, answering every poll request with the telegram of the key lying on it.
#include "common/clock.h"
#include "shell/settings/terminalsettings.h"
#include "shell/terminalcontext.h"
#include "users/keyreader.h"
#include "users/telegramreceiver.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::shell;
using namespace trovix::users;

namespace {

// Six bytes in hex. The check byte in the expected telegrams is their exclusive or:
// A1^B2^C3^D4^E5^F6 = 17.
const QString kKey = QStringLiteral("A1B2C3D4E5F6");
const QString kEmptyKey = QStringLiteral("000000000000");
// Short, to keep the tests quick; the waits and limits below are multiples of it, so they move
// along when it changes.
constexpr int kPollMs = 20;

// A telegram is nine bytes: 02, six key bytes, 03 and the check byte at index 8. Flipping its
// lowest bit turns the 17 of kKey into 16 and leaves the rest intact, so nothing but the check can
// fail.
QByteArray wrongCheckByte(const QString &key)
{
    QByteArray t = TelegramReceiver::telegramBytes(key);
    t[8] = char(t[8] ^ 0x01);
    return t;
}

// The reader's end of the line. It reads what the terminal sends and answers every
// poll request with `answer` (nothing while it is empty), as a reader does.
class FakeReader : public QObject {
public:
    // Each step that fails returns early and leaves slavePath empty, which is what ok() reports
    // and init() checks.
    FakeReader()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        // Raw mode keeps the line discipline from echoing, translating the carriage return of the
        // reset or holding bytes back until a line end; the poll request has none.
        termios raw{};
        if (::tcgetattr(m_master, &raw) != 0)
            return;
        ::cfmakeraw(&raw);
        if (::tcsetattr(m_master, TCSANOW, &raw) != 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Set only after the line is fully prepared, since a non-empty path is the sign of
        // success.
        slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        // A timer rather than a socket notifier: the master reports a hang-up for as
        // long as the terminal has the line closed, which would make a notifier spin.
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &FakeReader::readLine);
        m_timer.start();
    }
    // The master is still -1 when it could not be opened, and then there is nothing to close.
    ~FakeReader() override
    {
        if (m_master >= 0)
            ::close(m_master);
    }

    bool ok() const { return !slavePath.isEmpty(); }

    QString slavePath;
    QByteArray answer;
    // Kept whole for comparison, while m_pending loses what has been interpreted.
    QByteArray received;     // everything the terminal sent
    int polls = 0;
    // An answer that could not be written in full is counted here as well.
    int unexpected = 0;      // bytes that are neither reset nor poll request
    QList<qint64> pollTimes; // ms since the reader was made
    // Starts with the first run of readLine(); the tests use only differences between poll times,
    // so the starting point does not matter.
    QElapsedTimer clock;

private:
    // Runs on each timer tick: first empties the line into m_pending, then takes complete commands
    // off its front. Commands may arrive split over several ticks or several at once, so both
    // steps loop.
    void readLine()
    {
        if (!clock.isValid())
            clock.start();
        char buffer[512];
        for (;;) {
            // The master is non-blocking, so an empty line returns at once instead of stopping the
            // event loop that the terminal's side runs in as well.
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;   // nothing there, or no terminal on the line (EIO)
            received.append(buffer, n);
            m_pending.append(buffer, n);
        }
        for (;;) {
            if (m_pending.startsWith(KeyReader::resetCommand())) {
                m_pending.remove(0, KeyReader::resetCommand().size());
            } else if (m_pending.startsWith(KeyReader::pollRequest())) {
                m_pending.remove(0, 2);
                ++polls;
                pollTimes.append(clock.elapsed());
                // The answer is read afresh at each poll, so a test can change the key in the
                // middle of a run.
                if (!answer.isEmpty() && ::write(m_master, answer.constData(), size_t(answer.size())) != answer.size())
                    ++unexpected;
            } else if (m_pending.size() >= 4 || (!m_pending.isEmpty() && !KeyReader::resetCommand().startsWith(m_pending)
                                                 && !KeyReader::pollRequest().startsWith(m_pending))) {
                // Neither command can start here: four bytes would hold either in full, and fewer
                // are no beginning of one. Dropping a single byte finds the next start: 00 33 31
                // counts one unexpected byte, then one poll.
                ++unexpected;
                m_pending.remove(0, 1);
            } else {
                // Nothing is left, or only the beginning of a command such as a lone 33; it waits
                // for the next tick.
                break;
            }
        }
    }

    int m_master = -1;
    QTimer m_timer;
    // Bytes received but not yet interpreted; carries a split command from one tick to the next.
    QByteArray m_pending;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so a row
// may change settings and context freely. Terminal and fake reader share one thread: the fake
// answers only while the event loop runs, which is why the tests wait with QTRY_ macros and
// qWait() and never sleep.
class TestKeyReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensAndResets();
    void pollsAtTheInterval();
    void threeEqualTelegramsGiveOneKeyMessage();
    void wrongCheckByteReportedOnce();
    void noPollWhileAChunkIsHandled();
    void pollTimeoutStopsPolling();
    void keyKeepsPollingPastTheTimeout();
    void stopPollingStopsRequests();
    void notUsed_data();
    void notUsed();
    void refusedPort_data();
    void refusedPort();
    void portName_data();
    void portName();
    void portParameters_data();
    void portParameters();
    void traceWrittenAtClose();
    void noTrace_data();
    void noTrace();
    void traceFolderStaysInTheTree_data();
    void traceFolderStaysInTheTree();

private:
    // Trace files anywhere below the temporary folder, sorted.
    QStringList traceFiles() const;

    // Serves as the program folder, so traces land in it and vanish with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeReader> m_fake;
    TerminalSettings m_settings;
    TerminalContext m_context;
};

// A failed check here makes Qt Test skip the test function, so the tests can rely on a working
// line.
void TestKeyReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeReader>();
    QVERIFY2(m_fake->ok(), "no pseudo-terminal");
    // Settings start from their defaults, which the tests show to be enough for opening; only the
    // port and the interval are replaced.
    m_settings = TerminalSettings();
    m_settings.comPort = m_fake->slavePath;
    m_settings.comPoll = kPollMs;
    m_context = TerminalContext();
    m_context.programFolder = m_dir->path() + u'/';
    // Client and terminal id name the folders of the trace: 101/EventLog/00004711 below the
    // program folder.
    m_context.clientParameter = QStringLiteral("101");
    m_context.terminalId = QStringLiteral("00004711");
}

void TestKeyReader::cleanup()
{
    // Runs after a failed test too. The fixed clock is a local of traceWrittenAtClose() and must
    // not stay installed once that function has returned.
    Clock::install(nullptr);
    m_fake.reset();
}

QStringList TestKeyReader::traceFiles() const
{
    QStringList out;
    // Searches the whole tree rather than the expected folder, so a trace that landed elsewhere in
    // it is found as well.
    QDirIterator it(m_dir->path(), {QStringLiteral("RS232LOG*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    // The iterator gives no fixed order, and the callers compare whole lists.
    out.sort();
    return out;
}

void TestKeyReader::opensAndResets()
{
    KeyReader reader;
    QString error;
    QCOMPARE(reader.open(m_settings, m_context, &error), KeyReader::OpenResult::Opened);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(reader.isOpen());
    QCOMPARE(reader.portName(), m_fake->slavePath);
    QCOMPARE(reader.pollInterval(), kPollMs);
    // The bytes arrive only once the event loop has run on both sides, hence the retrying
    // comparison.
    QTRY_COMPARE(m_fake->received, QByteArray("ATZ\r"));
    // Opening alone does not poll: that waits for a tap on the idle screen.
    QVERIFY(!reader.isPolling());
    // Five intervals, 100 ms, would show several requests if opening had started the polling.
    QTest::qWait(5 * kPollMs);
    QCOMPARE(m_fake->polls, 0);
    reader.close();
    QVERIFY(!reader.isOpen());
}

void TestKeyReader::pollsAtTheInterval()
{
    KeyReader reader;
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    reader.startPolling();
    QVERIFY(reader.isPolling());
    QVERIFY(reader.pollTimeoutRunning());
    QTRY_VERIFY(m_fake->polls >= 11);
    // Eleven polls enclose ten intervals, nominally 200 ms. At least 160 ms shows that requests
    // are not sent in bursts; the upper limit of 2000 ms is wide because a loaded machine delays
    // timers.
    const qint64 tenIntervals = m_fake->pollTimes.at(10) - m_fake->pollTimes.at(0);
    QVERIFY2(tenIntervals >= 8 * kPollMs, qPrintable(QString::number(tenIntervals)));
    QVERIFY2(tenIntervals <= 100 * kPollMs, qPrintable(QString::number(tenIntervals)));
    // The requests arrived whole, with no stray bytes in between.
    QCOMPARE(m_fake->unexpected, 0);
}

void TestKeyReader::threeEqualTelegramsGiveOneKeyMessage()
{
    KeyReader reader;
    QSignalSpy keys(&reader, &KeyReader::keyMessage);
    QSignalSpy crcs(&reader, &KeyReader::checkByteWrong);
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // Set before polling starts, so the very first request is answered.
    m_fake->answer = TelegramReceiver::telegramBytes(kKey);
    reader.startPolling();

    QTRY_COMPARE(keys.count(), 1);
    // The message is the telegram as hex digits with a carriage return: 02, the key, 03, check
    // byte 17.
    QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("02A1B2C3D4E5F60317\r"));
    QVERIFY(m_fake->polls >= 3);
    const int polls = m_fake->polls;
    // The key stays on the reader for ten more polls and must not be reported again.
    QTRY_VERIFY(m_fake->polls >= polls + 10);
    QCOMPARE(keys.count(), 1);
    // A key ends the time-out but not the polling; otherwise the change of key below would go
    // unnoticed.
    QVERIFY(!reader.pollTimeoutRunning());
    QVERIFY(reader.isPolling());

    m_fake->answer = TelegramReceiver::telegramBytes(kEmptyKey);
    QTRY_COMPARE(keys.count(), 2);
    QCOMPARE(keys.at(1).at(0).toString(), QStringLiteral("020000000000000300\r"));
    // The first key counts as new again because another telegram came in between.
    m_fake->answer = TelegramReceiver::telegramBytes(kKey);
    QTRY_COMPARE(keys.count(), 3);
    QCOMPARE(keys.at(2).at(0).toString(), QStringLiteral("02A1B2C3D4E5F60317\r"));
    QCOMPARE(crcs.count(), 0);
}

void TestKeyReader::wrongCheckByteReportedOnce()
{
    KeyReader reader;
    QSignalSpy keys(&reader, &KeyReader::keyMessage);
    QSignalSpy crcs(&reader, &KeyReader::checkByteWrong);
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // Kept in a variable because the signal must hand over exactly these bytes as hex.
    const QByteArray bad = wrongCheckByte(kKey);
    m_fake->answer = bad;
    reader.startPolling();

    QTRY_COMPARE(crcs.count(), 1);
    QCOMPARE(crcs.at(0).at(0).toString(), TelegramReceiver::toHex(bad));
    const int polls = m_fake->polls;
    // The same garbled telegram goes on arriving for ten polls without a second report and without
    // ever passing for a key.
    QTRY_VERIFY(m_fake->polls >= polls + 10);
    QCOMPARE(crcs.count(), 1);
    QCOMPARE(keys.count(), 0);
    // A garbled telegram is no login: the time-out still runs.
    QVERIFY(reader.pollTimeoutRunning());
}

// The login behind a key message may show a modal dialog; while it is open the reader
// must not be asked again and again.
void TestKeyReader::noPollWhileAChunkIsHandled()
{
    KeyReader reader;
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // Stays -1 until the slot has run to its end; the wait below relies on that.
    int pollsDuringDialog = -1;
    bool busyInSlot = false;
    // qWait() runs a nested event loop inside the slot, as a modal dialog does, so timers and the
    // line stay alive and a poll would get through if the reader did not hold it back. The key
    // stays the same and is reported once, so the slot runs once.
    connect(&reader, &KeyReader::keyMessage, this, [&] {
        busyInSlot = reader.isBusy();
        QTest::qWait(2 * kPollMs);   // a request sent just before may still be on its way
        const int before = m_fake->polls;
        // Room for about twelve requests, of which none may arrive.
        QTest::qWait(12 * kPollMs);
        pollsDuringDialog = m_fake->polls - before;
    });
    m_fake->answer = TelegramReceiver::telegramBytes(kKey);
    reader.startPolling();
    QTRY_VERIFY(pollsDuringDialog >= 0);
    QVERIFY(busyInSlot);
    QCOMPARE(pollsDuringDialog, 0);
    QVERIFY(!reader.isBusy());
    // Once the slot has returned, polling has to go on by itself, without another startPolling().
    const int polls = m_fake->polls;
    QTRY_VERIFY(m_fake->polls >= polls + 3);
}

void TestKeyReader::pollTimeoutStopsPolling()
{
    KeyReader reader;
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // 160 ms instead of the default, enough for several polls before it expires.
    reader.setPollTimeout(8 * kPollMs);
    QElapsedTimer elapsed;
    elapsed.start();
    reader.startPolling();
    QTRY_VERIFY(!reader.isPolling());
    // One interval less than the time-out allows for timer inaccuracy.
    QVERIFY(elapsed.elapsed() >= 7 * kPollMs);
    QVERIFY(!reader.pollTimeoutRunning());
    // Lets a request still on its way arrive before the count is taken; the count must then stand
    // still for six intervals.
    QTest::qWait(2 * kPollMs);
    const int polls = m_fake->polls;
    QVERIFY(polls >= 3);
    QTest::qWait(6 * kPollMs);
    QCOMPARE(m_fake->polls, polls);

    // Another tap on the idle screen polls again.
    reader.startPolling();
    // The count goes on from the old value, so three more polls prove a real restart.
    QTRY_VERIFY(m_fake->polls >= polls + 3);
}

void TestKeyReader::keyKeepsPollingPastTheTimeout()
{
    KeyReader reader;
    QSignalSpy keys(&reader, &KeyReader::keyMessage);
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // 200 ms: the key needs three equal telegrams, about 60 ms, and so arrives before the time-out
    // would strike.
    reader.setPollTimeout(10 * kPollMs);
    m_fake->answer = TelegramReceiver::telegramBytes(kKey);
    reader.startPolling();
    QTRY_COMPARE(keys.count(), 1);
    QTest::qWait(12 * kPollMs);   // past the time-out
    QVERIFY(reader.isPolling());
    const int polls = m_fake->polls;
    QTRY_VERIFY(m_fake->polls >= polls + 3);
}

void TestKeyReader::stopPollingStopsRequests()
{
    KeyReader reader;
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    reader.startPolling();
    QTRY_VERIFY(m_fake->polls >= 3);
    reader.stopPolling();
    QVERIFY(!reader.isPolling());
    QVERIFY(!reader.pollTimeoutRunning());
    // A request sent just before the stop may still be in the line; counting starts after it.
    QTest::qWait(2 * kPollMs);
    const int polls = m_fake->polls;
    QTest::qWait(8 * kPollMs);
    QCOMPARE(m_fake->polls, polls);
}

// Each row takes away one condition from settings that otherwise open, so each of them alone must
// be enough to leave the reader unused.
void TestKeyReader::notUsed_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("tablet mode") << QStringLiteral("tablet");
    QTest::newRow("USB reader") << QStringLiteral("usb");
    QTest::newRow("port blank") << QStringLiteral("port");
    QTest::newRow("speed blank") << QStringLiteral("baud");
    QTest::newRow("parity blank") << QStringLiteral("parity");
    QTest::newRow("poll interval blank") << QStringLiteral("poll");
}

void TestKeyReader::notUsed()
{
    QFETCH(QString, change);
    if (change == u"tablet")
        m_context.tabletMode = true;
    else if (change == u"usb")
        OptionsRules::chooseUsb(m_settings, true);   // the radio alone, fields kept
    else if (change == u"port")
        m_settings.comPort.clear();
    else if (change == u"baud")
        m_settings.comBaud.clear();
    else if (change == u"parity")
        m_settings.comPari.clear();
    else if (change == u"poll")
        m_settings.comPoll = 0;

    // The static check and open() have to agree on the same settings.
    QVERIFY(!KeyReader::wanted(m_settings, m_context.tabletMode));
    KeyReader reader;
    QString error;
    QCOMPARE(reader.open(m_settings, m_context, &error), KeyReader::OpenResult::NotUsed);
    QVERIFY(!reader.isOpen());
    // Without an open port this must have no effect, rather than start a timer that writes to
    // nothing.
    reader.startPolling();
    QVERIFY(!reader.isPolling());
    QTest::qWait(3 * kPollMs);
    // Not even the reset may have been sent: an unused reader leaves the line alone.
    QCOMPARE(m_fake->received, QByteArray());
}

// With touchesFile the test appends the path of a file it creates, as the temporary folder is
// known only at run time.
void TestKeyReader::refusedPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("touchesFile");
    QTest::newRow("port 0") << QStringLiteral("0") << false;
    QTest::newRow("port 9") << QStringLiteral("9") << false;
    QTest::newRow("Windows name") << QStringLiteral("COM3") << false;
    QTest::newRow("name without folder") << QStringLiteral("ttyS0") << false;
    QTest::newRow("folder only") << QStringLiteral("/dev/") << false;
    QTest::newRow("dot step") << QStringLiteral("/dev/./ttyS0") << false;
    QTest::newRow("ordinary file") << QString() << true;
    // Becomes /dev/.. followed by the absolute path of the file: it begins with /dev/ yet leads
    // out of it.
    QTest::newRow("out of /dev") << QStringLiteral("/dev/..") << true;
    QTest::newRow("device that is no serial port") << QStringLiteral("/dev/null") << false;
    QTest::newRow("missing device") << QStringLiteral("/dev/ttyTROVIX9") << false;
}

// A port that is set but unusable is Failed with an error text, unlike a blank one, which is
// NotUsed.
void TestKeyReader::refusedPort()
{
    QFETCH(QString, port);
    QFETCH(bool, touchesFile);
    // Stands for any file a wrong setting might name; it is read again at the end to show that
    // opening neither emptied it nor wrote the reset into it.
    const QString victim = m_dir->filePath(QStringLiteral("settings.txt"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    if (touchesFile)
        port += victim;   // the file itself, or a way to it through /dev/..
    m_settings.comPort = port;

    KeyReader reader;
    QString error;
    QCOMPARE(reader.open(m_settings, m_context, &error), KeyReader::OpenResult::Failed);
    QVERIFY(!error.isEmpty());
    QVERIFY(!reader.isOpen());
    // Polling must not start after a failed open either.
    reader.startPolling();
    QVERIFY(!reader.isPolling());
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

// Numbers count from 1 while the devices count from 0, so 3 gives /dev/ttyS2; 1 to 8 are allowed.
// An empty device column means the setting is refused.
void TestKeyReader::portName_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("device");
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("/dev/ttyS0");
    QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("/dev/ttyS2");
    QTest::newRow("8") << QStringLiteral("8") << QStringLiteral("/dev/ttyS7");
    QTest::newRow("blanks around") << QStringLiteral(" 2 ") << QStringLiteral("/dev/ttyS1");
    QTest::newRow("USB adapter") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("fixed name") << QStringLiteral("/dev/serial/by-id/usb-FTDI-port0")
                                << QStringLiteral("/dev/serial/by-id/usb-FTDI-port0");
    QTest::newRow("0") << QStringLiteral("0") << QString();
    QTest::newRow("9") << QStringLiteral("9") << QString();
    QTest::newRow("10") << QStringLiteral("10") << QString();
    // QString::toInt() would take this for 1; the setting has to be a plain digit.
    QTest::newRow("+1") << QStringLiteral("+1") << QString();
    QTest::newRow("COM1") << QStringLiteral("COM1") << QString();
    // Paths have to lie below /dev without parent steps, empty parts or a closing slash.
    QTest::newRow("parent step") << QStringLiteral("/dev/../etc/passwd") << QString();
    QTest::newRow("double slash") << QStringLiteral("/dev//ttyS0") << QString();
    QTest::newRow("trailing slash") << QStringLiteral("/dev/ttyS0/") << QString();
    QTest::newRow("other folder") << QStringLiteral("/tmp/ttyS0") << QString();
    QTest::newRow("relative") << QStringLiteral("dev/ttyS0") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestKeyReader::portName()
{
    QFETCH(QString, setting);
    QFETCH(QString, device);
    // A refused setting has no value and is compared as an empty string.
    QCOMPARE(KeyReader::portName(setting).value_or(QString()), device);
}

// Speed, data bits, parity and stop bits are given as the settings hold them, as text; the
// expected parity is the number of the QSerialPort value.
void TestKeyReader::portParameters_data()
{
    QTest::addColumn<bool>("firstDriver");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<int>("expectedBaud");   // 0: refused
    QTest::addColumn<int>("expectedParity");

    // The second driver takes the speed by its place in the list, so the first entry
    // shown as 150 runs at 110; the first driver takes the number shown.
    QTest::newRow("second driver, first entry") << false << "150" << "8" << "pNone" << "1" << 110 << int(QSerialPort::NoParity);
    QTest::newRow("second driver, 9600") << false << "9600" << "8" << "pNone" << "1" << 9600 << int(QSerialPort::NoParity);
    QTest::newRow("second driver, 19200") << false << "19200" << "7" << "pEven" << "2" << 19200 << int(QSerialPort::EvenParity);
    QTest::newRow("first driver, 150") << true << "150" << "8" << "pOdd" << "1" << 150 << int(QSerialPort::OddParity);
    QTest::newRow("first driver, unlisted speed") << true << "57600" << "8" << "pMark" << "1" << 57600 << int(QSerialPort::MarkParity);
    // The same speed as in the row above, but it has no place in the list this driver goes by, so
    // it is refused.
    QTest::newRow("second driver, unlisted speed") << false << "57600" << "8" << "pNone" << "1" << 0 << 0;
    QTest::newRow("speed not a number") << true << "fast" << "8" << "pNone" << "1" << 0 << 0;
    // Five data bits are the fewest accepted; the next row tries four.
    QTest::newRow("space parity") << false << "2400" << "5" << "pSpace" << "1" << 2400 << int(QSerialPort::SpaceParity);
    QTest::newRow("4 data bits") << false << "9600" << "4" << "pNone" << "1" << 0 << 0;
    // Parity is known only by its setting names, such as pNone.
    QTest::newRow("unknown parity") << false << "9600" << "8" << "none" << "1" << 0 << 0;
    QTest::newRow("1.5 stop bits") << false << "9600" << "8" << "pNone" << "1.5" << 0 << 0;
}

void TestKeyReader::portParameters()
{
    QFETCH(bool, firstDriver);
    QFETCH(QString, baud);
    QFETCH(QString, dataBits);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    QFETCH(int, expectedBaud);
    QFETCH(int, expectedParity);
    // The port is never opened here, so it need not exist; 2 stands for /dev/ttyS1.
    m_settings.comPort = QStringLiteral("2");
    m_settings.useAsyncPro = firstDriver;
    m_settings.comBaud = baud;
    m_settings.comDaBit = dataBits;
    m_settings.comPari = parity;
    m_settings.comStBit = stopBits;

    QString error;
    const std::optional<PortParameters> p = KeyReader::portParameters(m_settings, &error);
    // A refusal must come with a reason; the other expected values of such a row are not looked
    // at.
    if (expectedBaud == 0) {
        QVERIFY(!p);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(p->portName, QStringLiteral("/dev/ttyS1"));
    QCOMPARE(p->baudRate, expectedBaud);
    // The QSerialPort values for data bits equal the number of bits, so the text converts
    // directly.
    QCOMPARE(int(p->dataBits), dataBits.toInt());
    QCOMPARE(int(p->parity), expectedParity);
    QCOMPARE(int(p->stopBits), stopBits == u"2" ? int(QSerialPort::TwoStop) : int(QSerialPort::OneStop));
    QCOMPARE(p->pollMs, kPollMs);
}

void TestKeyReader::traceWrittenAtClose()
{
    // With the time standing still, all trace lines carry the same stamp and can be compared as a
    // whole.
    FixedClock fixed(QDateTime(QDate(2024, 5, 3), QTime(10, 15)));
    Clock::install(&fixed);
    // Tracing takes both: the first driver and the trace setting. noTrace() covers each one
    // without the other.
    m_settings.useAsyncPro = true;
    m_settings.comProt = true;
    const QString folder = m_dir->filePath(QStringLiteral("101/EventLog/00004711"));
    const QString first = folder + QStringLiteral("/RS232LOG.LOG");

    KeyReader reader;
    QSignalSpy keys(&reader, &KeyReader::keyMessage);
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    m_fake->answer = TelegramReceiver::telegramBytes(kKey);
    reader.startPolling();
    QTRY_COMPARE(keys.count(), 1);
    // Traffic has already passed, yet the file appears only with close().
    QVERIFY(!QFile::exists(first));
    reader.close();
    QCOMPARE(reader.traceFile(), first);

    QFile f(first);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The reset and three pairs of request and answer make seven lines; the closing line end adds
    // an empty eighth piece.
    QVERIFY(lines.size() > 7);
    // 41 54 5A 0D is the reset, ATZ and a carriage return; 33 31 in the next line is the poll
    // request.
    QCOMPARE(lines.first(), QByteArray("03.05.2024 10:15:00.000 TX 41 54 5A 0D"));
    QCOMPARE(lines.at(1), QByteArray("03.05.2024 10:15:00.000 TX 33 31"));
    QVERIFY(lines.contains(QByteArray("03.05.2024 10:15:00.000 RX 02 A1 B2 C3 D4 E5 F6 03 17")));
    QCOMPARE(lines.last(), QByteArray());   // every line ends
    f.close();

    // The next session does not overwrite the last one's trace.
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    // No poll took place this time; the reset alone is enough for a trace.
    reader.close();
    QCOMPARE(reader.traceFile(), folder + QStringLiteral("/RS232LOG [1].LOG"));
    // The numbered file sorts first because a blank comes before a dot.
    QCOMPARE(traceFiles(), QStringList({folder + QStringLiteral("/RS232LOG [1].LOG"), first}));
    // Both earlier names are taken, so the next number is offered.
    QCOMPARE(KeyReader::freeTraceFile(folder), folder + QStringLiteral("/RS232LOG [2].LOG"));
}

// Each row leaves out one of the two conditions for a trace.
void TestKeyReader::noTrace_data()
{
    QTest::addColumn<bool>("firstDriver");
    QTest::addColumn<bool>("comProt");
    QTest::newRow("tracing off") << true << false;
    QTest::newRow("second driver cannot trace") << false << true;
}

void TestKeyReader::noTrace()
{
    QFETCH(bool, firstDriver);
    QFETCH(bool, comProt);
    m_settings.useAsyncPro = firstDriver;
    m_settings.comProt = comProt;
    KeyReader reader;
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    reader.startPolling();
    // Makes sure there was traffic that could have been traced.
    QTRY_VERIFY(m_fake->polls >= 3);
    reader.close();
    QCOMPARE(reader.traceFile(), QString());
    QCOMPARE(traceFiles(), QStringList());
}

// Client and terminal id become folder names. Under 101/EventLog, an id of .. would mean 101
// itself, and ../../x a folder beside it.
void TestKeyReader::traceFolderStaysInTheTree_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("terminalId");
    QTest::newRow("terminal id climbs out") << QStringLiteral("101") << QStringLiteral("..");
    QTest::newRow("terminal id is a path") << QStringLiteral("101") << QStringLiteral("../../x");
    QTest::newRow("client is a path") << QStringLiteral("../101") << QStringLiteral("00004711");
    QTest::newRow("client empty") << QString() << QStringLiteral("00004711");
}

void TestKeyReader::traceFolderStaysInTheTree()
{
    QFETCH(QString, client);
    QFETCH(QString, terminalId);
    m_context.clientParameter = client;
    m_context.terminalId = terminalId;
    // An empty folder is the refusal; the name is not bent into a usable one.
    QCOMPARE(KeyReader::traceFolder(m_context), QString());

    // Both conditions for a trace are met, so its absence can only come from the refused folder.
    m_settings.useAsyncPro = true;
    m_settings.comProt = true;
    KeyReader reader;
    // A refused trace folder costs the trace, not the reader: the port opens and the reset goes
    // out.
    QCOMPARE(reader.open(m_settings, m_context), KeyReader::OpenResult::Opened);
    QTRY_COMPARE(m_fake->received, QByteArray("ATZ\r"));
    reader.close();
    QCOMPARE(reader.traceFile(), QString());
    // The search covers only the program folder; the empty traceFile() above speaks for places
    // outside it.
    QCOMPARE(traceFiles(), QStringList());
}

// A core application without a display is enough, as only timers and the serial line need an event
// loop.
QTEST_GUILESS_MAIN(TestKeyReader)
#include "tst_keyreader.moc"
