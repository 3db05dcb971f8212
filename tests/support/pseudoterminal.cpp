#include "pseudoterminal.h"

#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace trovix::test {

namespace {

bool makeRaw(int fd)
{
    termios raw{};
    if (::tcgetattr(fd, &raw) != 0)
        return false;
    ::cfmakeraw(&raw);
    return ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return;
    const char *name = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
    const int slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    if (slave < 0 || !makeRaw(master) || !makeRaw(slave)) {
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return;
    }
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray PseudoTerminal::lockSection(int pollMs) const
{
    return "[Lock]\r\nUseUSB=0\r\nUseCom=1\r\nComPort=" + m_slavePath.toLocal8Bit()
           + "\r\nComBaud=9600\r\nComDaBit=8\r\nComPari=pNone\r\nComStBit=1\r\nComPoll=" + QByteArray::number(pollMs)
           + "\r\n";
}

QByteArray PseudoTerminal::heard()
{
    char buffer[256];
    for (;;) {
        const ssize_t n = m_master >= 0 ? ::read(m_master, buffer, sizeof buffer) : -1;
        if (n <= 0)
            break;
        m_heard.append(buffer, int(n));
    }
    return m_heard;
}

bool PseudoTerminal::waitToHear(const QByteArray &what, int timeoutMs)
{
    return QTest::qWaitFor([&] { return heard().contains(what); }, timeoutMs);
}

int PseudoTerminal::waiting() const
{
    if (m_slave < 0)
        return -1;
    // What the master writes reaches the line discipline later, from a kernel worker;
    // a poll of this end pushes it through first, so that the count is not 0 for bytes
    // still on their way.
    pollfd pending{m_slave, POLLIN, 0};
    ::poll(&pending, 1, 0);
    int n = 0;
    return ::ioctl(m_slave, FIONREAD, &n) == 0 ? n : -1;
}

bool PseudoTerminal::send(const QByteArray &bytes, int timeoutMs)
{
    const auto taken = [this] { return waiting() == 0; };
    if (!isOpen() || !QTest::qWaitFor(taken, timeoutMs))
        return false;
    if (::write(m_master, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return false;
    // Back only once the terminal has read them: a terminal in this process reads while
    // the event loop runs here, one elsewhere in its own time.
    return QTest::qWaitFor(taken, timeoutMs);
}

bool PseudoTerminal::sendUntil(const QByteArray &bytes, const std::function<bool()> &done, int attempts)
{
    for (int i = 0; i < attempts && !done(); ++i)
        if (!send(bytes))
            return false;
    // A terminal in another process may still be busy with the last one.
    return QTest::qWaitFor(done, 5000);
}

} // namespace trovix::test
