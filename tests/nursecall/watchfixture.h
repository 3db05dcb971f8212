#pragma once

// A nurse-call watch on a protocol folder in a temporary folder, with the terminal's
// clock fixed and the log lines kept: what the watch and the display tests share.

#include "common/clock.h"
#include "nursecall/nursecallwatch.h"
#include "protocolrecords.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace trovix::test {

class ProtocolFolder {
public:
    ProtocolFolder() : m_clock(QDateTime(QDate(2013, 3, 5), QTime(12, 0, 0)))
    {
        QDir().mkpath(folder());
        settings.use = true;
        settings.folder = folder();
        Clock::install(&m_clock);
    }
    ~ProtocolFolder() { Clock::install(nullptr); }
    ProtocolFolder(const ProtocolFolder &) = delete;
    ProtocolFolder &operator=(const ProtocolFolder &) = delete;

    bool valid() const { return m_root.isValid(); }
    QString folder() const { return m_root.filePath(QStringLiteral("Lichtruf")); }
    // Today's file by the default pattern.
    QString file(const QString &name = QStringLiteral("130305.log")) const
    {
        return QDir(folder()).filePath(name);
    }
    FixedClock &clock() { return m_clock; }

    nursecall::NurseCallWatch::Options options()
    {
        nursecall::NurseCallWatch::Options o;
        o.settings = [this] { return settings; };
        o.log = [this](const QString &line) { lines << line; };
        return o;
    }
    // Log lines that begin with `prefix`.
    int logged(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    nursecall::NurseCallSettings settings;
    QStringList lines;

private:
    QTemporaryDir m_root;
    FixedClock m_clock;
};

// A watch with its signals recorded.
struct RunningWatch {
    explicit RunningWatch(nursecall::NurseCallWatch::Options options)
        : watch(std::move(options)),
          opened(&watch, &nursecall::NurseCallWatch::callOpened),
          cleared(&watch, &nursecall::NurseCallWatch::callCleared),
          checked(&watch, &nursecall::NurseCallWatch::checked)
    {
    }

    // Puts one cleared call into today's file, starts the watch and waits until it is
    // in `state` and has taken its first look; false when it does not get there. The
    // signals of that first look are not kept.
    bool start(const ProtocolFolder &lr,
               nursecall::NurseCallWatch::State state = nursecall::NurseCallWatch::State::Watching)
    {
        if (!writeFile(lr.file(), callLine(3, '0')))
            return false;
        watch.start();
        if (!QTest::qWaitFor([&] { return watch.state() == state && !watch.checkPending(); }, 5000))
            return false;
        opened.clear();
        cleared.clear();
        checked.clear();
        return true;
    }
    QString room(int call) const { return opened.at(call).at(0).toString(); }

    nursecall::NurseCallWatch watch;
    QSignalSpy opened;
    QSignalSpy cleared;
    QSignalSpy checked;
};

} // namespace trovix::test
