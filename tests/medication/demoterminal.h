#pragma once

// One terminal on station 1 of a demo tree, as the medication pages see it after a
// login: the session, the station record and shift, the MS/MN lock, the resident list
// with the attendance calendar, and the medication environment made of them. Messages
// go to a prompter that records them and answers as nobody at the terminal would.
#include "calendar/presence.h"
#include "common/clock.h"
#include "data/session.h"
#include "data/worklocks.h"
#include "medication/medenvironment.h"
#include "app/calendarattendance.h"
#include "residents/residentlist.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace trovix::test {

class RecordingPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        shown << message.text;
        return message.unattendedResult();
    }
    QStringList shown;
};

class DemoTerminal {
public:
    DemoTerminal(const QString &root, const QString &terminalId, const QString &login)
        : messages(&prompter, [](const QString &) {}), presence(&session)
    {
        session.setProgramFolder(root + QLatin1Char('/'));
        const QString work = root + QStringLiteral("/work-") + terminalId;
        QDir().mkpath(work);
        session.setWorkFolder(work);
        ready = session.initialise() != data::DatabaseSession::InitResult::EnvironmentFailed
                && session.setClient(QStringLiteral("1")) && session.setStation(QStringLiteral("1"));
        station.LoadStationRecord(session, QStringLiteral("1"));
        station.FindCurrentShift(Clock::instance().time());
        locks.setStationFolder(session.folder(data::DatabaseSession::Folder::Station));
        locks.setTerminalId(terminalId);
        locks.setLoginName(login);
        residents::ResidentList::Environment listEnv;
        listEnv.session = &session;
        listEnv.station = &station;
        listEnv.messages = &messages;
        listEnv.client = &client;
        listEnv.attendance = app::attendanceFromCalendar(presence);
        list = std::make_unique<residents::ResidentList>(listEnv);
        m_login = login;
    }

    medication::MedEnvironment environment()
    {
        medication::MedEnvironment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.locks = &locks;
        env.loginName = m_login;
        env.residents = [this] { return medication::stationResidents(*list); };
        env.isPresent = [this](int intnr, const QDate &d) { return presence.isPresent(intnr, d); };
        return env;
    }

    bool ready = false;
    RecordingPrompter prompter;
    shell::Messages messages;
    data::DatabaseSession session;
    stations::Station station;
    data::WorkLocks locks;
    calendar::Presence presence;
    shell::ClientSettings client;
    std::unique_ptr<residents::ResidentList> list;

private:
    QString m_login;
};

} // namespace trovix::test
