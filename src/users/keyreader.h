#pragma once

#include "users/telegramreceiver.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <optional>

namespace trovix::shell {
struct TerminalContext;
struct TerminalSettings;
} // namespace trovix::shell

namespace trovix::users {

// Which device the port setting opens. `ComPort` normally holds one of the port numbers
// the options page offers, "1" to "8"; port n opens the n-th on-board serial port,
// "/dev/ttyS" + (n - 1), which is the port Windows calls COMn (so "1" is /dev/ttyS0).
// A reader on a USB-serial adapter, or a port that should keep its name across reboots,
// is set by editing the settings file to the full device path, for example
// "/dev/ttyUSB0" or "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"; such a path must
// begin with "/dev/", must not contain "." or ".." steps, and must name a character
// device when the port is opened. Nothing else is taken: "COM3", "0", "9", relative
// paths and paths outside /dev are refused and the terminal stops at start-up with its
// message asking to check COMPORT, so that an edited settings file can never make the
// terminal read from or write to an ordinary file.

// The serial line as the settings ask for it.
struct PortParameters {
    QString portName;
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    int pollMs = 100;
};

// The personal-key reader on a serial port. It polls the reader while someone may be
// about to log in or is logged in, and reports each new telegram: a key telegram as
// the key message (telegram + carriage return) the login handles, a garbled one for
// the CRC message. It shows nothing itself.
//
// Slots connected to the signals run while the received chunk is being handled; a
// modal message shown there keeps the poll requests back until it closes, as the
// reader's answer would otherwise pile up behind the dialog. Do not delete the reader
// from such a slot (use deleteLater()).
class KeyReader : public QObject {
    Q_OBJECT

public:
    enum class OpenResult {
        Opened,
        NotUsed,   // tablet mode, the USB reader, or a blank port setting: no key reading
        Failed,    // the port could not be opened; the terminal cannot work
    };

    static constexpr int DefaultPollTimeoutMs = 30000;

    explicit KeyReader(QObject *parent = nullptr);
    ~KeyReader() override;

    // Whether start-up opens the serial reader at all.
    static bool wanted(const shell::TerminalSettings &settings, bool tabletMode);
    // The device of a `ComPort` setting (see above), without looking at the file system.
    static std::optional<QString> portName(const QString &setting);
    // Everything needed to open the port; nullopt with the reason in `error` when a
    // setting is not one the port can be opened with.
    static std::optional<PortParameters> portParameters(const shell::TerminalSettings &settings,
                                                        QString *error = nullptr);
    // Program folder + client + "EventLog" + terminal identifier; empty when the client
    // parameter or the terminal identifier would lead out of the tree.
    static QString traceFolder(const shell::TerminalContext &context);
    // "RS232LOG.LOG" in `folder`, or the first "RS232LOG [n].LOG" that does not exist.
    static QString freeTraceFile(const QString &folder);

    // Opens the port, sends the reset and makes ready for polling. The traffic trace
    // is kept with the first driver and tracing switched on. `error` gets the reason of
    // a failure, for the log; the user sees the start-up message about COMPORT.
    OpenResult open(const shell::TerminalSettings &settings, const shell::TerminalContext &context,
                    QString *error = nullptr);
    // Stops polling, closes the port and writes out the rest of the trace.
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    const QString &portName() const { return m_portName; }

    // A tap on the idle screen: polls for the poll time-out, or until logout once a key
    // was read.
    void startPolling();
    // Someone logged in by key: the reader is polled without time-out until logout, so
    // that taking the key off is seen.
    void pollUntilStopped();
    // Logout: no more poll requests.
    void stopPolling();
    bool isPolling() const { return m_pollTimer.isActive(); }
    bool pollTimeoutRunning() const { return m_pollTimeoutTimer.isActive(); }
    int pollInterval() const { return m_pollTimer.interval(); }
    void setPollTimeout(int ms) { m_pollTimeoutTimer.setInterval(ms); }

    // Whether a received chunk is being handled right now.
    bool isBusy() const { return m_busy; }

    // The trace file written in this session; empty while nothing was written.
    const QString &traceFile() const { return m_traceFile; }

    static QByteArray pollRequest() { return QByteArrayLiteral("31"); }
    static QByteArray resetCommand() { return QByteArrayLiteral("ATZ\r"); }

Q_SIGNALS:
    // A new telegram with a right check byte, followed by a carriage return.
    void keyMessage(const QString &message);
    // A new telegram whose check byte is wrong.
    void checkByteWrong(const QString &telegram);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void poll();
    void send(const QByteArray &bytes);
    void handle(const ReceiveResult &result);
    void record(const char *direction, const QByteArray &bytes);
    void flushTrace();

    QSerialPort m_port;
    QString m_portName;
    QTimer m_pollTimer;
    QTimer m_pollTimeoutTimer;
    TelegramReceiver m_receiver;
    bool m_busy = false;

    bool m_tracing = false;
    QString m_traceFolder;
    QString m_traceFile;
    QByteArray m_trace;
};

} // namespace trovix::users
