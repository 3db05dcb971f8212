/*
 * Builds a small program folder on disk, opens a session on it and hands out the environment that
 * a ResidentList works with. The constructor makes the folders and sets the session to client 1
 * and station 1; a test then writes the tables it needs, loads the station record and calls
 * environment(). That environment holds pointers to the fixture's members and callbacks that
 * change them, so the fixture must outlive a list that uses it. Questions about attendance are
 * answered from memory by FakeAttendance and not from tables.
 */
#pragma once

// A client with two stations for the resident tests: the tables of the main program
// written into a temporary folder, a session on them and the station record.
#include "common/clock.h"
#include "data/session.h"
#include "demotree.h"
#include "residents/residentlist.h"
#include "stations/stations.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace trovix::test {

// The calendar as the list sees it: who is away on which day, and the regular codes.
struct FakeAttendance {
    // Pairs of INTNR and day. A pair that is not in the set counts as present, so with an empty
    // set everyone is there.
    QSet<QPair<int, QDate>> absent;
    // Goes up with each call of isPresent, which lets a test see how often the list asks.
    int presenceQuestions = 0;

    residents::AttendanceSource source()
    {
        residents::AttendanceSource s;
        s.isPresent = [this](int intnr, const QDate &day) {
            ++presenceQuestions;
            return !absent.contains({intnr, day});
        };
        s.monthCodes = [](int intnr, int, int) {
            return intnr == 12 ? QPair<QString, QString>(QStringLiteral("KZ"), QStringLiteral("KZ"))
                               : QPair<QString, QString>(QStringLiteral("AN"), QStringLiteral("AN"));
        };
        // The remainder keeps the month to one digit from 1 to 9: resident 12 gives 12 % 9 + 1 =
        // 4, so "01.04.2020".
        s.latestEntry = [](int intnr) { return QStringLiteral("01.0%1.2020").arg(intnr % 9 + 1); };
        s.latestExit = [](int) { return QString(); };
        return s;
    }
};

struct ResidentRow {
    int intnr;
    QString kbz;
    int station = 1;
    bool aktiv = true;
    QDate gebdat = QDate(1935, 5, 5);
    QString versStatus = QStringLiteral("Rentner");
    QString versStatus2 = QStringLiteral("AOK");
};

class ResidentFixture {
public:
    ResidentFixture()
    {
        // The slash at the end belongs to root, as the paths below are made by appending to it
        // directly.
        root = dir.path() + QLatin1Char('/');
        QDir().mkpath(root + QStringLiteral("1/1"));
        QDir().mkpath(root + QStringLiteral("1/2"));
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
    }

    QString clientFolder() const { return root + QStringLiteral("1"); }
    QString stationFolder(int inr = 1) const { return root + QStringLiteral("1/%1").arg(inr); }

    bool write(const QString &folder, const demo::TableDef &def, const QList<demo::NamedRow> &rows)
    {
        demo::DemoTreeOptions options;
        // A table that is already there is replaced, so a test can write it again with other rows.
        options.replace = true;
        QString error;
        if (!demo::createTable(folder, def, rows, options, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Stations "1" and "2", each with the switches given.
    bool writeStations(const QList<int> &one, const QList<int> &two = {})
    {
        auto row = [](const QString &inr, const QString &kbz, const QList<int> &on) {
            demo::NamedRow r{{QStringLiteral("INR"), inr}, {QStringLiteral("KBZ"), kbz}};
            // All twenty switches are written, on or off: {3} sets KZ3 and clears the other
            // nineteen. Numbers outside 1 to 20 have no effect.
            for (int i = 1; i <= 20; ++i)
                r.append({QStringLiteral("KZ%1").arg(i), on.contains(i)});
            return r;
        };
        return write(clientFolder(), demo::tables::gpStationen(),
                     {row(QStringLiteral("1"), QStringLiteral("Rosengarten"), one),
                      row(QStringLiteral("2"), QStringLiteral("Lindenhof"), two)});
    }

    bool loadStation(const QString &inr = QStringLiteral("1"))
    {
        // Moves the session to the station as well as loading its record. environment() points to
        // this same station object, so a list made earlier sees the new record too.
        session.setStation(inr);
        return station.LoadStationRecord(session, inr);
    }

    bool writeResidents(const QList<ResidentRow> &rows)
    {
        QList<demo::NamedRow> named;
        for (const ResidentRow &r : rows) {
            // "Becker, Paul" is split into NAME and Vorname. Without the comma and space the whole
            // text is the name, and value(1) gives an empty first name.
            const QStringList parts = r.kbz.split(QStringLiteral(", "));
            // Resident 7 gets BNR 1007 and room "107". An empty kbz or an invalid birth date is
            // written as a null field.
            named << demo::NamedRow{
                {QStringLiteral("INTNR"), r.intnr},
                {QStringLiteral("BNR"), 1000 + r.intnr},
                {QStringLiteral("NAME"), parts.value(0)},
                {QStringLiteral("Vorname"), parts.value(1)},
                {QStringLiteral("KBZ"), r.kbz.isEmpty() ? QVariant() : QVariant(r.kbz)},
                {QStringLiteral("ZIMMER"), QStringLiteral("1%1").arg(r.intnr, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("GEBDAT"), r.gebdat.isValid() ? QVariant(r.gebdat) : QVariant()},
                {QStringLiteral("VersStatus"), r.versStatus},
                {QStringLiteral("VersStatus2"), r.versStatus2},
                {QStringLiteral("STATION"), r.station},
                {QStringLiteral("AKTIV"), r.aktiv},
            };
        }
        return write(clientFolder(), demo::tables::gpBtrStamm(), named);
    }

    bool writeMarkers(int inr, const QList<QPair<int, QList<int>>> &markers)
    {
        QList<demo::NamedRow> rows;
        for (const auto &[intnr, on] : markers) {
            // BNR holds the plain INTNR in this table, unlike the 1000 + INTNR that
            // writeResidents() puts into its own BNR.
            demo::NamedRow r{{QStringLiteral("BNR"), intnr}};
            for (int w = 1; w <= 8; ++w)
                r.append({QStringLiteral("W%1").arg(w), on.contains(w)});
            rows << r;
        }
        return write(stationFolder(inr), demo::tables::pdKennzeichen(), rows);
    }

    residents::ResidentList::Environment environment(shell::Messages *messages)
    {
        residents::ResidentList::Environment env;
        env.session = &session;
        env.station = &station;
        env.messages = messages;
        env.client = &client;
        env.attendance = attendance.source();
        // Both callbacks share the member level, so a right set by the list is what it reads next
        // and what the test can look at.
        env.rightLevel = [this] { return level; };
        env.setRightLevel = [this](int l) { level = l; };
        return env;
    }

    // Declared first and so destroyed last: the folder is removed after the session on it has
    // ended.
    QTemporaryDir dir;
    QString root;
    data::DatabaseSession session;
    stations::Station station;
    shell::ClientSettings client;
    FakeAttendance attendance;
    int level = 4;
};

} // namespace trovix::test
