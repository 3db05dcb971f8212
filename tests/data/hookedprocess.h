#pragma once

// A child process run with the system-call hook (syscallhook.cpp): the calls it makes
// to change files in one folder recorded, and the process killed just before one of
// them, as a crash at that point of a write would leave the files.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace hooked {

struct Call {
    QString op;          // create, trunc-open, pwrite, write, ftruncate, unlink, rename, fsync, fdatasync, pread
    QString path;
    qint64 offset = -1;  // pwrite, write; ftruncate: the new length
    qint64 length = -1;
    bool changesAFile() const;
    QString text() const;
};

QList<Call> readLog(const QString &path);

struct Run {
    Run(const QString &program, const QStringList &arguments, const QString &folder)
        : program(program), arguments(arguments), folder(folder)
    {
    }
    Run &killedAt(int call) { killAt = call; return *this; }
    Run &loggedTo(const QString &file) { log = file; return *this; }
    Run &reading(const QByteArray &bytes) { input = bytes; return *this; }

    QString program;
    QStringList arguments;
    QString folder;      // the calls on files in it count
    int killAt = 0;      // 1-based call that changes a file; 0: runs to its end
    bool tear = false;   // that call, a write across a page boundary, first writes up to it
    QString log;         // where the calls are recorded; empty: nowhere
    QByteArray input;    // on standard input
    int runAt = 0;       // 1-based recorded call of any kind (reads too) before which
    QString command;     // this shell command runs, as another program would write then
};

// Exit status and code of the finished (or killed) process.
QProcess::ExitStatus run(const Run &r, int *exitCode);

} // namespace hooked
