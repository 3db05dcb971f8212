/*
 * Sets up a station on Paradox tables in a temporary directory and gives the frame under test
 * callbacks that read the fixture's own members, so a test changes the surroundings by assigning
 * to `resident`, `login`, `switches` or `idle` between two calls. A test stores its records with
 * write(), builds a frame from environment(), acts on it and reads the disk back through rows().
 * otherTerminalEdits() and mainProgramEdits() change the same tables behind the frame's back.
 * Message and protocol lines collect in `messageLog` and `events`.
 */
#pragma once

// A station for the protocol tests: the tables in a temporary tree, a session on them,
// a fixed clock, scripted answers, the page protocol with the lines it writes, the
// stamper, the cancellation core, and the current resident, login and station switches
// that the frame asks for.
#include "common/clock.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "demotree.h"
#include "fixtures.h"
#include "protocols/protocolframe.h"
#include "scriptedprompter.h"
#include "services/storno.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace trovix::test {

// A record by its field names in upper case.
using TableRow = QHash<QString, data::Value>;

// Every record of a table, in natural order.
inline QList<TableRow> tableRows(const QString &folder, const QString &fileName)
{
    // A table that cannot be opened gives an empty list, just like one without records; the
    // warning in the test output is what tells the two apart.
    QList<TableRow> out;
    data::PxTable t;
    if (!t.open(folder, fileName)) {
        qWarning("%s", qPrintable(t.lastError()));
        return out;
    }
    for (bool more = t.first(); more; more = t.next()) {
        TableRow row;
        // Tables spell the same field differently, so "Datum" and "DATUM" both become the key
        // "DATUM". Lookups in a TableRow must use capitals too.
        for (int i = 0; i < t.fields().size(); ++i)
            row.insert(t.fields().at(i).name.toUpper(), t.value(i));
        out << row;
    }
    return out;
}

// A vital measurement of resident `bnr` as the page or the main program stores it.
using VitalValues = QList<QPair<QString, data::Value>>;
inline demo::NamedRow vitalMeasurement(int bnr, const QDate &day, const QString &author, const VitalValues &values,
                                       const QTime &time = QTime(7, 30))
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr}, {QStringLiteral("Zeit"), time}};
    // An invalid date or an empty author leaves the field out of the row altogether, which is how
    // a test gets a measurement without them.
    if (day.isValid())
        row.append({QStringLiteral("DATUM"), day});
    if (!author.isEmpty())
        row.append({QStringLiteral("KUERZEL"), author});
    row += values;
    return row;
}

inline const QDateTime kProtocolNow(QDate(2026, 3, 10), QTime(9, 15, 42));

// The environment hands out pointers to members and lambdas that capture `this`, so the fixture
// must outlive each frame built from it. Fixtures must not overlap in time either: the destructor
// installs a null clock, not the one that was there before.
class ProtocolFixture {
public:
    ProtocolFixture()
        : clock(kProtocolNow), messages(&prompter, [this](const QString &line) { messageLog << line; }),
          protocol([this](const QString &line) { events << line; })
    {
        Clock::install(&clock);
        // The recording and history tabs, as the installers of these pages give them.
        using shell::Page;
        for (const shell::TabPair &pair : {shell::TabPair{Page::TrinkTabSheet, Page::TrinkTabHistorie},
                                           shell::TabPair{Page::BerichtTabSheet, Page::BerichtTabHistorie},
                                           shell::TabPair{Page::Mikt_ErfassTAB, Page::Mikt_HistTAB},
                                           shell::TabPair{Page::Bilanz_ErfassTAB, Page::Bilanz_HistTAB},
                                           shell::TabPair{Page::FixVerlaufSheet, Page::FixVerlaufSheetHistorie},
                                           shell::TabPair{Page::ErnProtSheet, Page::ErnProtHistorie}})
            protocol.addTabPair(pair);
        // The slash ends the root once and for all, since the folders are made by plain
        // concatenation: root + "1/1" would otherwise become a sibling of the temporary directory
        // and not be removed with it.
        root = dir.path() + QLatin1Char('/');
        // mkpath creates missing parents, so making "1/1" makes the client folder "1" as well.
        QDir().mkpath(stationFolder());
        QDir().mkpath(root + QStringLiteral("work"));
        // The folders are known to the session before initialise() runs; client and station follow
        // it and must match the "1/1" in stationFolder(), or the session and write() would work in
        // different places.
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        // The source reads clock, resident and login when it is called, so a change made in
        // mid-test shows in the next stamp. The shift is fixed and does not follow the clock.
        stamper.setSource([this] {
            data::RecordStamp s;
            s.now = clock.now();
            s.residentNumber = resident.intnr;
            s.loginName = login;
            s.shiftName = QStringLiteral("Frühschicht");
            s.shiftColor = QStringLiteral("clGreen");
            return s;
        });
        services::Storno::Environment se;
        se.session = &session;
        se.messages = &messages;
        se.loginName = [this] { return login; };
        se.askReason = [this] { return reason; };
        storno = std::make_unique<services::Storno>(se);
        resident.intnr = 7;
        resident.name = QStringLiteral("Schäfer");
        resident.geschlecht = QStringLiteral("M");
        resident.aktAlter = QStringLiteral("89");
    }
    ~ProtocolFixture() { Clock::install(nullptr); }

    // Static, so a test's data function can use the day without building a fixture; today() asks
    // the installed clock instead.
    static QDate kToday() { return kProtocolNow.date(); }
    QString clientFolder() const { return root + QStringLiteral("1"); }
    QString stationFolder() const { return root + QStringLiteral("1/1"); }
    QDate today() const { return clock.today(); }

    bool write(const demo::TableDef &def, const QList<demo::NamedRow> &rows, const QString &folder = {})
    {
        // With `replace` set, a test may write the same table twice and the second set of rows
        // takes the place of the first. An empty `folder` means the station folder; client-wide
        // tables need clientFolder() passed in.
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        if (!demo::createTable(folder.isEmpty() ? stationFolder() : folder, def, rows, options, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    protocols::FrameEnvironment environment()
    {
        // A new struct on each call, but over the same session, stamper and host, so two frames of
        // one fixture share their state. A test may override single callbacks before it builds the
        // frame.
        protocols::FrameEnvironment env;
        env.session = &session;
        env.messages = &messages;
        env.stamper = &stamper;
        env.host = &host;
        env.storno = storno.get();
        env.client = &client;
        env.resident = [this] { return resident; };
        env.loginName = [this] { return login; };
        env.stationSwitch = [this](int n) { return switches.contains(n); };
        env.idleScreenShown = [this] { return idle; };
        env.setDocumentationPage = [this](bool on) { documentationPage = on; };
        // Counts the calls as well as answering them, so a test can check how often the resident
        // was prepared and refuse through `residentConfirmed`.
        env.prepareResident = [this] {
            ++residentPreparations;
            return residentConfirmed;
        };
        return env;
    }

    // Reads through a table of its own, so values a frame has not yet posted do not appear here.
    QList<TableRow> rows(const QString &fileName) { return tableRows(stationFolder(), fileName); }

    // Another terminal: our engine, with its record locks, on a table of its own.
    bool otherTerminalEdits(const QString &fileName, int intnr, const QString &field, const data::Value &value)
    {
        data::PxTable t;
        // The chain ends at the first step that fails; false alone does not tell a missing record
        // from a refused edit.
        return t.open(stationFolder(), fileName) && t.locate(QStringLiteral("INTNR"), intnr) && t.edit()
               && t.setValue(field, value) && t.post();
    }

    // The main program: it writes through BDE, which knows nothing of our record locks.
    bool mainProgramEdits(const QString &fileName, int intnr, const QString &field, const data::Value &value)
    {
        data::paradox::PxFile file;
        QString error;
        if (!file.open(data::paradox::PxFile::findFile(stationFolder(), fileName), true, {}, &error))
            return false;
        data::FieldList fields;
        for (const data::paradox::PxField &f : file.fields())
            fields.append(f.def);
        const int intnrField = data::indexOfField(fields, u"INTNR");
        const int target = data::indexOfField(fields, field);
        // Stays -1 when no record carries the number, which the scan itself does not report.
        qint64 handle = -1;
        data::Record before;
        file.forEachRecord(
            [&](qint64 h, const uchar *r) {
                const data::Record rec = file.decodeRecord(r);
                // True goes on to the next record and false ends the scan, so the first match is
                // the one changed.
                if (rec.value(intnrField).toInt() != intnr)
                    return true;
                handle = h;
                before = rec;
                return false;
            },
            &error);
        if (handle < 0)
            return false;
        // update() gets the complete old and new record, which differ in the one target field
        // only.
        data::Record after = before;
        after[target] = value;
        return file.update(handle, before, after, nullptr, &error);
    }

    // Members are built in this order and destroyed in reverse: `prompter` and `messageLog` come
    // before `messages`, `events` before `protocol`, and `protocol` before the `host` that refers
    // to it. Moving them would let a callback reach a list that does not exist yet.
    QTemporaryDir dir;
    QString root;
    FixedClock clock;
    ScriptedPrompter prompter;
    QStringList messageLog;
    shell::Messages messages;
    QStringList events;
    shell::PageProtocol protocol;
    protocols::PageProtocolHost host{protocol};
    data::DatabaseSession session;
    data::RecordStamper stamper;
    std::unique_ptr<services::Storno> storno;
    // Handed on as the answer when a reason is asked for; an empty optional lets a test answer
    // with none.
    std::optional<QString> reason = QStringLiteral("Fehleingabe");
    shell::ClientSettings client;
    residents::CurrentResident resident;
    QString login = QStringLiteral("SB");
    QSet<int> switches;
    bool idle = false;
    bool documentationPage = false;
    bool residentConfirmed = true;
    int residentPreparations = 0;
};

} // namespace trovix::test
