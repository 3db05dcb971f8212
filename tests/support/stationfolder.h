#pragma once

// Station 1 of client 1 in a temporary tree, with the terminal's session on it as after
// a login, the station record read back, and the station's work locks for terminal
// 00000001: what the tests of the documentation subsystems set up before they write
// their own tables. Header only; a test that uses it links trovix_demotree and
// trovix_stations.

#include "data/session.h"
#include "data/worklocks.h"
#include "demotree.h"
#include "stations/stations.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace trovix::test {

class StationFolder {
public:
    explicit StationFolder(const QString &loginName)
    {
        root = m_dir.path() + QLatin1Char('/');
        QDir().mkpath(stationFolder());
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        locks.setStationFolder(stationFolder());
        locks.setTerminalId(QStringLiteral("00000001"));
        locks.setLoginName(loginName);
        locks.setEventWriter([this](const QString &text) { events << text; });
    }

    QString clientFolder() const { return root + QStringLiteral("1"); }
    QString stationFolder() const { return root + QStringLiteral("1/1"); }

    // Writes the table `def` afresh into `folder` with `rows`; false (and a warning
    // with the reason) when the builder refuses.
    static bool writeTable(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
    {
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        if (!demo::createTable(folder, def, rows, options, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // GP_STATIONEN with station 1: early 06:00-14:00, late 14:00-22:00, night
    // 22:00-06:00, the switches `on`, and the fields of `more`; read back into `station`.
    bool writeStationRecord(const QList<int> &on, const demo::NamedRow &more = {})
    {
        demo::NamedRow row = {
            {QStringLiteral("INR"), QStringLiteral("1")},          {QStringLiteral("FRUEHVERW"), true},
            {QStringLiteral("SPAETVERW"), true},                   {QStringLiteral("NACHTVERW"), true},
            {QStringLiteral("FRUEHVON"), QStringLiteral("06:00")}, {QStringLiteral("FRUEHBIS"), QStringLiteral("14:00")},
            {QStringLiteral("Spaetvon"), QStringLiteral("14:00")}, {QStringLiteral("Spaetbis"), QStringLiteral("22:00")},
            {QStringLiteral("Nachtvon"), QStringLiteral("22:00")}, {QStringLiteral("Nachtbis"), QStringLiteral("06:00")},
        };
        row += more;
        for (int i = 1; i <= 20; ++i)
            row.append({QStringLiteral("KZ%1").arg(i), on.contains(i)});
        return writeTable(clientFolder(), demo::tables::gpStationen(), {row})
               && station.LoadStationRecord(session, QStringLiteral("1"));
    }

private:
    QTemporaryDir m_dir;

public:
    QString root;                   // the program folder, with its trailing slash
    data::DatabaseSession session;
    data::WorkLocks locks;
    stations::Station station;
    QStringList events;             // what the locks wrote into the event log
};

} // namespace trovix::test
