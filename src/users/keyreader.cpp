/*
 * Drives a key reader on a serial port, from the settings to the signals the login listens to.
 * open() checks the settings, opens the device and sends the reset; after that a timer sends poll
 * requests until it is stopped or the time-out ends it. Answers go through onReadyRead() to the
 * telegram receiver, and handle() turns its result into a signal. m_busy links the two directions:
 * while a chunk is handled, no request goes out. Traffic in both directions is collected in
 * m_trace and appended to a file when the buffer fills or the port closes.
 */
#include "users/keyreader.h"

#include "common/clock.h"
#include "data/session.h"
#include "shell/settings/terminalsettings.h"
#include "shell/startup.h"
#include "shell/terminalcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <sys/stat.h>

namespace trovix::users {

namespace {

const QString kDevPrefix = QStringLiteral("/dev/");
const QString kTraceBase = QStringLiteral("RS232LOG");
const QString kTraceExtension = QStringLiteral(".LOG");

// The trace is meant to be written when the port closes, but polling runs for as long
// as a user is logged in; beyond this much the lines go to the file early so that the
// terminal's memory does not grow with its uptime.
constexpr qsizetype kTraceFlushBytes = 256 * 1024;
// Past this many numbered trace files something is wrong with the folder; give up
// rather than probe on.
constexpr int kMaxTraceFiles = 100000;

// The second driver takes the speed by the position of the chosen entry in its own
// list, which starts at 110 where the options page shows 150.
constexpr std::array<qint32, 8> kSecondDriverSpeeds{110, 300, 600, 1200, 2400, 4800, 9600, 19200};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// stat() follows symbolic links, so a link under /dev/serial/by-id passes when its target is a
// character device. A path that does not exist counts as no device.
bool isCharacterDevice(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// With the first driver the text is the speed itself and any positive number is taken. With the
// second, only the text's position in the options list counts: position 6 gives 9600. A text not
// in that list, or beyond the eight speeds, gives nullopt.
std::optional<qint32> baudRate(const shell::TerminalSettings &s)
{
    const QString text = s.comBaud.trimmed();
    if (s.useAsyncPro) {
        bool ok = false;
        const int rate = text.toInt(&ok);
        return ok && rate > 0 ? std::optional<qint32>(rate) : std::nullopt;
    }
    const qsizetype index = shell::OptionsRules::baudItems().indexOf(text);
    if (index < 0 || index >= qsizetype(kSecondDriverSpeeds.size()))
        return std::nullopt;
    return kSecondDriverSpeeds[size_t(index)];
}

std::optional<QSerialPort::DataBits> dataBits(const QString &text)
{
    const QString t = text.trimmed();
    if (t == u"5")
        return QSerialPort::Data5;
    if (t == u"6")
        return QSerialPort::Data6;
    if (t == u"7")
        return QSerialPort::Data7;
    if (t == u"8")
        return QSerialPort::Data8;
    return std::nullopt;
}

// The setting must match exactly apart from surrounding blanks; upper and lower case count.
std::optional<QSerialPort::Parity> parity(const QString &text)
{
    const QString t = text.trimmed();
    if (t == u"pNone")
        return QSerialPort::NoParity;
    if (t == u"pOdd")
        return QSerialPort::OddParity;
    if (t == u"pEven")
        return QSerialPort::EvenParity;
    if (t == u"pMark")
        return QSerialPort::MarkParity;
    if (t == u"pSpace")
        return QSerialPort::SpaceParity;
    return std::nullopt;
}

std::optional<QSerialPort::StopBits> stopBits(const QString &text)
{
    const QString t = text.trimmed();
    if (t == u"1")
        return QSerialPort::OneStop;
    if (t == u"2")
        return QSerialPort::TwoStop;
    return std::nullopt;
}

// The reset command "ATZ\r" becomes "41 54 5A 0D".
QString hexWithBlanks(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

KeyReader::KeyReader(QObject *parent) : QObject(parent)
{
    m_pollTimer.setInterval(100);
    m_pollTimeoutTimer.setInterval(DefaultPollTimeoutMs);
    m_pollTimeoutTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &KeyReader::poll);
    // Only the requests end here. The port stays open, so a late answer is still read and
    // startPolling() can begin again.
    connect(&m_pollTimeoutTimer, &QTimer::timeout, this, [this] { m_pollTimer.stop(); });
    connect(&m_port, &QSerialPort::readyRead, this, &KeyReader::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &KeyReader::onError);
}

KeyReader::~KeyReader()
{
    // Also writes out trace lines still in memory.
    close();
}

bool KeyReader::wanted(const shell::TerminalSettings &settings, bool tabletMode)
{
    return settings.useCom && !tabletMode && settings.portSettingsComplete();
}

std::optional<QString> KeyReader::portName(const QString &setting)
{
    const QString s = setting.trimmed();
    // "3" gives '3' - '1' = 2, hence /dev/ttyS2.
    if (s.size() == 1 && s.at(0) >= u'1' && s.at(0) <= u'8')
        return QStringLiteral("/dev/ttyS") + QString::number(s.at(0).unicode() - u'1');
    // The path must already be in its cleaned form: "/dev/../etc/x" cleans to "/etc/x" and is
    // refused, as are doubled or trailing slashes. The size test refuses a bare "/dev/".
    if (s.size() > kDevPrefix.size() && s.startsWith(kDevPrefix) && QDir::cleanPath(s) == s)
        return s;
    return std::nullopt;
}

// Stops at the first setting that does not fit, so the reason names one setting even if several
// are wrong.
std::optional<PortParameters> KeyReader::portParameters(const shell::TerminalSettings &settings, QString *error)
{
    PortParameters p;
    const std::optional<QString> name = portName(settings.comPort);
    if (!name) {
        setError(error, QStringLiteral("port setting \"%1\" is neither a port number 1 to 8 nor a device path under /dev/")
                            .arg(settings.comPort));
        return std::nullopt;
    }
    p.portName = *name;
    const std::optional<qint32> rate = baudRate(settings);
    if (!rate) {
        setError(error, QStringLiteral("speed \"%1\" is not one of the serial driver's speeds").arg(settings.comBaud));
        return std::nullopt;
    }
    p.baudRate = *rate;
    const std::optional<QSerialPort::DataBits> bits = dataBits(settings.comDaBit);
    if (!bits) {
        // The options page offers 4, which no serial port of this system can do.
        setError(error, QStringLiteral("%1 data bits: the serial port takes 5 to 8").arg(settings.comDaBit));
        return std::nullopt;
    }
    p.dataBits = *bits;
    const std::optional<QSerialPort::Parity> par = parity(settings.comPari);
    if (!par) {
        setError(error, QStringLiteral("parity \"%1\" is unknown").arg(settings.comPari));
        return std::nullopt;
    }
    p.parity = *par;
    const std::optional<QSerialPort::StopBits> stop = stopBits(settings.comStBit);
    if (!stop) {
        setError(error, QStringLiteral("stop bits \"%1\" are neither 1 nor 2").arg(settings.comStBit));
        return std::nullopt;
    }
    p.stopBits = *stop;
    // A QTimer with interval 0 fires on every pass of the event loop, which would flood the line
    // with requests.
    if (settings.comPoll <= 0) {
        setError(error, QStringLiteral("no poll interval"));
        return std::nullopt;
    }
    p.pollMs = settings.comPoll;
    return p;
}

// Both names become folder names, so each must pass the plain-name test before a path is built
// from it. An empty result makes open() go on without a trace.
QString KeyReader::traceFolder(const shell::TerminalContext &context)
{
    if (context.programFolder.isEmpty() || !shell::isPlainFolderName(context.clientParameter)
        || !shell::isPlainFolderName(context.terminalId))
        return {};
    const QString client = data::DatabaseSession::childPath(context.programFolder, context.clientParameter);
    const QString log = data::DatabaseSession::childPath(client, QStringLiteral("EventLog"));
    return data::DatabaseSession::childPath(log, context.terminalId);
}

QString KeyReader::freeTraceFile(const QString &folder)
{
    const QDir dir(folder);
    QString name = kTraceBase + kTraceExtension;
    // Each round tests the name built in the round before. With RS232LOG.LOG and "RS232LOG
    // [1].LOG" present, the loop ends with "RS232LOG [2].LOG". An empty result means no name was
    // found.
    for (int n = 1; QFileInfo::exists(data::DatabaseSession::childPath(folder, name)); ++n) {
        if (n > kMaxTraceFiles)
            return {};
        name = kTraceBase + QStringLiteral(" [%1]").arg(n) + kTraceExtension;
    }
    return dir.filePath(name);
}

KeyReader::OpenResult KeyReader::open(const shell::TerminalSettings &settings, const shell::TerminalContext &context,
                                      QString *error)
{
    // Comes first so that the trace of an earlier session still reaches its own file; the trace
    // fields are cleared further down.
    close();
    // NotUsed leaves `error` untouched, as this is no failure.
    if (!wanted(settings, context.tabletMode))
        return OpenResult::NotUsed;
    const std::optional<PortParameters> p = portParameters(settings, error);
    if (!p)
        return OpenResult::Failed;
    // Tested before opening, so that a path to an ordinary file is never opened, let alone written
    // to.
    if (!isCharacterDevice(p->portName)) {
        setError(error, QStringLiteral("%1 is no serial device").arg(p->portName));
        return OpenResult::Failed;
    }
    m_port.setPortName(p->portName);
    m_port.setBaudRate(p->baudRate);
    m_port.setDataBits(p->dataBits);
    m_port.setParity(p->parity);
    m_port.setStopBits(p->stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        setError(error, p->portName + QStringLiteral(": ") + m_port.errorString());
        return OpenResult::Failed;
    }
    m_portName = p->portName;
    m_receiver.reset();
    m_pollTimer.setInterval(p->pollMs);

    // Only the first driver could trace; the second one never offered it.
    m_tracing = settings.comProt && settings.useAsyncPro;
    // A missing trace folder switches off the trace, not the reader.
    m_traceFolder = m_tracing ? traceFolder(context) : QString();
    m_tracing = m_tracing && !m_traceFolder.isEmpty();
    m_traceFile.clear();
    m_trace.clear();

    // Sent after the trace is set up, so that the reset is the first line recorded. Polling does
    // not start here; the caller does that.
    send(resetCommand());
    return OpenResult::Opened;
}

void KeyReader::close()
{
    stopPolling();
    if (m_port.isOpen())
        m_port.close();
    // Must run while m_tracing is still set, because flushTrace() does nothing without it. The
    // file name is kept, so traceFile() still answers after closing.
    flushTrace();
    m_tracing = false;
}

// Starting a running timer restarts it, so another tap gives the full time-out again. The first
// request goes out one poll interval later, not at once. Called after pollUntilStopped(), this
// brings the time-out back.
void KeyReader::startPolling()
{
    if (!m_port.isOpen())
        return;
    m_pollTimer.start();
    m_pollTimeoutTimer.start();
}

void KeyReader::pollUntilStopped()
{
    if (!m_port.isOpen())
        return;
    m_pollTimer.start();
    // A time-out left running by startPolling() would otherwise end the polling in the middle of
    // the login.
    m_pollTimeoutTimer.stop();
}

void KeyReader::stopPolling()
{
    m_pollTimer.stop();
    m_pollTimeoutTimer.stop();
}

void KeyReader::poll()
{
    // A tick that falls into the handling of a chunk is dropped, not made up for later; the timer
    // itself runs on.
    if (!m_busy)
        send(pollRequest());
}

void KeyReader::send(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    record("TX", bytes);
    m_port.write(bytes);
}

void KeyReader::onReadyRead()
{
    // A slot below may run a modal dialog; new bytes that arrive meanwhile are read by
    // this loop once it returns, not by a second, nested call.
    if (m_busy)
        return;
    m_busy = true;
    // The port is tested on each round because a slot called from handle() may have closed it.
    while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        const QByteArray chunk = m_port.readAll();
        record("RX", chunk);
        handle(m_receiver.receive(chunk));
    }
    m_busy = false;
}

void KeyReader::handle(const ReceiveResult &result)
{
    switch (result.kind) {
    case ReceiveResult::Kind::Nothing:
        return;
    // The time-out is stopped before the signal goes out, so a slot that starts or stops polling
    // has the last word.
    case ReceiveResult::Kind::KeyTelegram:
        // Whoever put the key on is now logged in (or out): poll until logout.
        m_pollTimeoutTimer.stop();
        Q_EMIT keyMessage(result.telegram + u'\r');
        return;
    // The time-out keeps running here: a garbled telegram does not show that someone has logged
    // in.
    case ReceiveResult::Kind::CheckByteWrong:
        Q_EMIT checkByteWrong(result.telegram);
        return;
    }
}

void KeyReader::onError(QSerialPort::SerialPortError error)
{
    // The adapter was pulled or the line died: stop writing into a dead port.
    if (error == QSerialPort::ResourceError && m_port.isOpen())
        close();
}

// Adds one line per chunk: date and time, direction, then the bytes in hex. The poll request "31"
// is two characters of text and so appears as "TX 33 31".
void KeyReader::record(const char *direction, const QByteArray &bytes)
{
    if (!m_tracing || bytes.isEmpty())
        return;
    const QString line = Clock::instance().now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")) + u' '
        + QLatin1String(direction) + u' ' + hexWithBlanks(bytes) + u'\n';
    m_trace.append(line.toLatin1());
    if (m_trace.size() >= kTraceFlushBytes)
        flushTrace();
}

// The file is named at the first write, so a session without traffic leaves none behind; later
// calls append to the same file. After a failed write m_tracing stays off until the next open().
void KeyReader::flushTrace()
{
    if (!m_tracing || m_trace.isEmpty())
        return;
    if (m_traceFile.isEmpty() && QDir().mkpath(m_traceFolder))
        m_traceFile = freeTraceFile(m_traceFolder);
    QFile file(m_traceFile);
    // A trace that cannot be written is given up; the reader goes on working.
    if (m_traceFile.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append)
        || file.write(m_trace) != m_trace.size())
        m_tracing = false;
    // Cleared after a failed write too, so that lines which cannot be saved do not stay in memory.
    m_trace.clear();
}

} // namespace trovix::users
