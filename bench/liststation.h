#pragma once

// What a printed list of the benchmarks reads, on station 1 of client 1 of a tree in a
// temporary folder: the session with its work folder, the station record, the client's
// terms, the resident list, the login of "SB" and the list context made of them. Every
// message is answered unattended and kept, so that a benchmark can fail on it.
#include "data/session.h"
#include "printing/lists/listcontext.h"
#include "residents/residentlist.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"
#include "stations/stations.h"
#include "users/login.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace trovix::bench {

class KeepingPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        said << message.text;
        return message.unattendedResult();
    }
    QStringList said;
};

class ListStation {
public:
    ListStation() : root(dir.path() + QStringLiteral("/")) { QDir().mkpath(root + QStringLiteral("TOUCHTMP")); }

    QString clientFolder() const { return root + QStringLiteral("1"); }
    QString stationFolder() const { return root + QStringLiteral("1/1"); }

    // Once the tables are there: the session on the station and the list context.
    bool open(QString *error)
    {
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("TOUCHTMP"));
        session.initialise();
        if (!session.isActive() || !session.setClient(QStringLiteral("1")) || !session.setStation(QStringLiteral("1"))
            || !stationRecord.LoadStationRecord(session, QStringLiteral("1"))) {
            *error = QStringLiteral("the session on the station cannot be opened");
            return false;
        }
        residents::ResidentList::Environment env;
        env.session = &session;
        env.station = &stationRecord;
        env.messages = &messages;
        env.client = &client;
        list = std::make_unique<residents::ResidentList>(env);
        login.loginName = QStringLiteral("SB");
        login.clientNumber = QStringLiteral("1");
        login.clientShortName = QStringLiteral("Haus am See");
        context.session = &session;
        context.messages = &messages;
        context.login = &login;
        context.client = &client;
        context.residents = list.get();
        context.station = &stationRecord;
        return true;
    }

    QTemporaryDir dir;
    QString root;
    KeepingPrompter prompter;
    shell::Messages messages{&prompter, {}};
    data::DatabaseSession session;
    stations::Station stationRecord;
    shell::ClientSettings client;
    std::unique_ptr<residents::ResidentList> list;
    users::CurrentLogin login;
    printlists::ListContext context;
};

} // namespace trovix::bench
