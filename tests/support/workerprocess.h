#pragma once

// A second terminal as a process of its own, for the tests that need several at once:
// started with its arguments, read line by line, told to quit or killed.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace trovix::test {

class WorkerProcess {
public:
    WorkerProcess(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~WorkerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    // The next line that starts with one of `prefixes`; empty after `timeoutMs` or at
    // the end of the process. Every line read is kept in `lines`.
    QString waitFor(const QStringList &prefixes, int timeoutMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                lines << line;
                for (const QString &p : prefixes) {
                    if (line.startsWith(p))
                        return line;
                }
            }
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return {};
            m_process.waitForReadyRead(100);
        }
        return {};
    }
    // Every line up to the end of the process.
    QStringList finish(int timeoutMs = 60000)
    {
        m_process.waitForFinished(timeoutMs);
        while (m_process.canReadLine())
            lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return lines;
    }
    // The start signal of a worker that waits for a line before it goes on.
    bool signal()
    {
        return m_process.write("go\n") == 3 && m_process.waitForBytesWritten(5000);
    }
    // Writes "quit" to a worker that waits for it and expects a clean end.
    void quit()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        QVERIFY(m_process.waitForFinished(30000));
        QCOMPARE(m_process.exitCode(), 0);
    }
    void kill()
    {
        m_process.kill();
        QVERIFY(m_process.waitForFinished(10000));
    }

    QStringList lines;

private:
    QProcess m_process;
};

} // namespace trovix::test
