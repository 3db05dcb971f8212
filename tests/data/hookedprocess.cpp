/*
 * Runs a program with a preloaded hook library that takes its orders from environment variables,
 * and turns the log it leaves into a list of calls. run() blocks until the child has ended, so a
 * log is complete when readLog() is called after it.
 */
#include "hookedprocess.h"

#include "fixtures.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace hooked {

bool Call::changesAFile() const
{
    return op != QLatin1String("fsync") && op != QLatin1String("fdatasync") && op != QLatin1String("pread");
}

QString Call::text() const
{
    return QStringLiteral("%1 %2%3").arg(op, QFileInfo(path).fileName(),
                                         op == QLatin1String("pwrite") || op == QLatin1String("write") || op == QLatin1String("pread")
                                             ? QStringLiteral(" at %1 (%2 bytes)").arg(offset).arg(length)
                                             : QString());
}

// A line without exactly four tab-separated fields is skipped, which also drops the empty piece
// after the last newline.
QList<Call> readLog(const QString &path)
{
    QList<Call> calls;
    const QList<QByteArray> lines = trovix::test::readBytes(path).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 4)
            calls.append({QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), f[2].toLongLong(), f[3].toLongLong()});
    }
    return calls;
}

// The exit code means something only if the returned status is NormalExit.
QProcess::ExitStatus run(const Run &r, int *exitCode)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SYSCALLHOOK));
    // Under AddressSanitizer its runtime would insist on coming first.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    // The canonical path has symbolic links resolved, and it is empty if the folder does not
    // exist, so the folder must be there before the run.
    env.insert(QStringLiteral("TROVIX_SYSCALL_DIR"), QFileInfo(r.folder).canonicalFilePath());
    if (!r.log.isEmpty())
        env.insert(QStringLiteral("TROVIX_SYSCALL_LOG"), r.log);
    if (r.killAt > 0)
        env.insert(QStringLiteral("TROVIX_SYSCALL_KILL_AT"), QString::number(r.killAt));
    if (r.runAt > 0) {
        env.insert(QStringLiteral("TROVIX_SYSCALL_RUN_AT"), QString::number(r.runAt));
        env.insert(QStringLiteral("TROVIX_SYSCALL_RUN"), r.command);
    }
    if (r.tear)
        env.insert(QStringLiteral("TROVIX_SYSCALL_TEAR"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(r.program, r.arguments);
    if (!r.input.isEmpty())
        p.write(r.input);
    // Closed even without input, so that a child reading standard input to its end doesn't wait
    // forever.
    p.closeWriteChannel();
    // After two minutes the child is killed; the second wait lets QProcess take in its end before
    // code and status are read.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitCode();
    return p.exitStatus();
}

} // namespace hooked
