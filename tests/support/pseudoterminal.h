#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace trovix::test {

// The key reader's end of a serial line: a pseudo-terminal whose other end the terminal
// opens as its port (ComPort = slavePath()). Tests never touch the machine's own serial
// ports.
//
// The terminal must see each telegram in a read of its own, as a reader answers one
// poll at a time: send() writes only once the terminal has taken everything written
// before. For that the pseudo-terminal keeps its own descriptor of the terminal's end,
// only to ask how much is still waiting there; it never reads from it.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }
    // The [Lock] section of DuzirUreduzid.INI that opens this line as the key reader.
    QByteArray lockSection(int pollMs) const;

    // Everything the terminal has sent so far (poll requests, the reset).
    QByteArray heard();
    // Waits, the event loop running, until the terminal has sent `what`.
    bool waitToHear(const QByteArray &what, int timeoutMs);
    // Writes `bytes` once the terminal has taken what was written before.
    bool send(const QByteArray &bytes, int timeoutMs = 5000);
    // Sends `bytes` again and again (a reader repeats its telegram at every poll) until
    // `done` holds; false when it never does.
    bool sendUntil(const QByteArray &bytes, const std::function<bool()> &done, int attempts = 30);
    // Bytes written and not yet taken by the terminal.
    int waiting() const;

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QByteArray m_heard;
};

} // namespace trovix::test
