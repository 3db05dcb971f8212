#pragma once

// A terminal of the message tests in a process of its own (msgworker), driven by the
// lines it is sent and answering with lines: the second terminal of the two-terminal
// tests. MSGWORKER is the worker's path, given by the test's build.
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace trovix::test {

class MessageWorker {
public:
    MessageWorker(const QString &root, const QString &id, const QString &login, const QString &shift, const QDate &day,
                  const QByteArray &killAt = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("TROVIX_MSG_KILL_AT"), QString::fromLatin1(killAt));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MSGWORKER), {root, id, login, shift, day.toString(Qt::ISODate)});
        m_ready = waitFor({QStringLiteral("ready")}) == QLatin1String("ready");
    }
    ~MessageWorker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ready() const { return m_ready; }

    void write(const QString &line) { m_process.write((line + u'\n').toUtf8()); }

    // The next line that starts with one of `prefixes`; empty after 60 s or at the end.
    QString waitFor(const QStringList &prefixes)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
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
    QString ask(const QString &line, const QString &prefix)
    {
        write(line);
        return waitFor({prefix});
    }
    // After a kill point: the process ended by SIGKILL.
    bool killed()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::CrashExit;
    }
    void quit()
    {
        write(QStringLiteral("quit"));
        QVERIFY(m_process.waitForFinished(30000));
        QCOMPARE(m_process.exitCode(), 0);
    }

    QStringList lines;

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace trovix::test
