// A second terminal for the tests that need several at once: runs the transfer from
// planning on a demo tree as one terminal would and holds the plan page open until
// told to close it.
//   planworker ROOT TERMINALID LOGIN GOFILE DATE
// Prints "ready", waits for GOFILE, prints "rule N" after each time rule, then
// "transferred N" or "refused TEXT"; then waits for a line "quit" on its input and
// closes the page (which gives the PT lock back).
#include "calendar/presence.h"
#include "common/clock.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "app/calendarattendance.h"
#include "residents/residentlist.h"
#include "services/plantransfer.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

using namespace trovix;

namespace {

class PrintingPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        last = message.text;
        return message.unattendedResult();
    }
    QString last;
};

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: planworker ROOT TERMINALID LOGIN GOFILE DATE\n");
        return 2;
    }
    FixedClock clock(QDateTime(QDate::fromString(args[5], Qt::ISODate), QTime(9, 0)));
    Clock::install(&clock);

    PrintingPrompter prompter;
    shell::Messages messages(&prompter, [](const QString &) {});
    data::DatabaseSession session;
    session.setProgramFolder(args[1] + QLatin1Char('/'));
    const QString work = args[1] + QStringLiteral("/work-") + args[2];
    QDir().mkpath(work);
    session.setWorkFolder(work);
    if (!session.isActive() && session.initialise() == data::DatabaseSession::InitResult::EnvironmentFailed) {
        say(QStringLiteral("no session"));
        return 1;
    }
    session.setClient(QStringLiteral("1"));
    session.setStation(QStringLiteral("1"));
    stations::Station station;
    station.LoadStationRecord(session, QStringLiteral("1"));
    data::WorkLocks locks;
    locks.setStationFolder(session.folder(data::DatabaseSession::Folder::Station));
    locks.setTerminalId(args[2]);
    locks.setLoginName(args[3]);
    QStringList events;
    locks.setEventWriter([&events](const QString &text) { events << text; });

    calendar::Presence presence(&session);
    shell::ClientSettings client;
    residents::ResidentList::Environment listEnv;
    listEnv.session = &session;
    listEnv.station = &station;
    listEnv.messages = &messages;
    listEnv.client = &client;
    listEnv.attendance = app::attendanceFromCalendar(presence);
    residents::ResidentList list(listEnv);

    services::PlanTransfer::Environment env;
    env.session = &session;
    env.station = &station;
    env.messages = &messages;
    env.locks = &locks;
    env.residents = [&list] { return services::PlanTransfer::activeResidents(list); };
    env.isPresent = [&presence](int intnr, const QDate &day) { return presence.isPresent(intnr, day); };
    env.writeEvent = [&events](const QString &text) { events << text; };
    int rules = 0;
    env.closeSignalFired = [&rules] {
        say(QStringLiteral("rule %1").arg(++rules));
        // The planned services are written per resident in one go, so the run between
        // two writes is short: a little pause per rule lets a test's kill land in the
        // middle of the transfer, as it would on a slow terminal.
        QThread::msleep(5);
        return false;
    };
    services::PlanTransfer transfer(env);

    say(QStringLiteral("ready"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(args[4])) {
        if (waited.elapsed() > 60000) {
            say(QStringLiteral("no go"));
            return 1;
        }
        QThread::msleep(2);
    }
    if (transfer.TransferFromPlanning())
        say(QStringLiteral("transferred %1").arg(transfer.appendedCount()));
    else
        say(QStringLiteral("refused ") + prompter.last);
    for (const QString &e : events)
        say(QStringLiteral("event ") + e);

    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    transfer.closePlanTables();
    say(QStringLiteral("closed"));
    return 0;
}
