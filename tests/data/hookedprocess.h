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
    QString op;          // create, trunc-open, pwrite, write, ftruncate, unlink, rename, fsync, fdatasync
    QString path;
    qint64 offset = -1;  // pwrite, write; ftruncate: the new length
    qint64 length = -1;
    bool changesAFile() const;
    QString text() const;
};

QList<Call> readLog(const QString &path);

struct Run {
    QString program;
    QStringList arguments;
    QString folder;      // the calls on files in it count
    int killAt = 0;      // 1-based call that changes a file; 0: runs to its end
    bool tear = false;   // that call, a write across a page boundary, first writes up to it
    QString log;         // where the calls are recorded; empty: nowhere
    QByteArray input;    // on standard input
};

// Exit status and code of the finished (or killed) process.
QProcess::ExitStatus run(const Run &r, int *exitCode);

} // namespace hooked
