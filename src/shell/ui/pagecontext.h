#pragma once

#include "common/clock.h"

#include <QString>

#include <functional>

// What the pages of every subsystem share, handed to each subsystem's installer. The
// struct holds references only: the terminal owns every one of these for the run of the
// process, and builds them before it calls the installers.
//
// Some members belong to libraries above the shell (users, stations, residents, grids).
// They are only declared here, never included: a page that uses one includes its header
// from its own library, which links that library, so the arrows still point down.

namespace trovix::data {
class DatabaseSession;
class RecordStamper;
class WorkLocks;
} // namespace trovix::data

namespace trovix::grids::ui {
class ButtonGrids;
}

namespace trovix::printing {
class PrintedLists;
}

namespace trovix::residents {
class ResidentList;
namespace ui {
class ResidentControls;
}
} // namespace trovix::residents

namespace trovix::stations {
class Station;
}

namespace trovix::users {
class Rights;
struct CurrentLogin;
} // namespace trovix::users

namespace trovix::shell {
class Messages;
struct CareModel;
struct ClientSettings;
struct TerminalContext;
struct TerminalSettings;
} // namespace trovix::shell

namespace trovix::shell::ui {

class MainWindow;

struct PageContext {
    const TerminalContext &terminal;         // folders, terminal identifier, tablet mode, image set
    const TerminalSettings &settings;        // DuzirUreduzid.INI (the options page may change it)
    const ClientSettings &client;            // the client's settings and terms, read at every login
    const CareModel &careModel;
    data::DatabaseSession &session;
    // Every message and question goes through here, to the prompter the terminal was
    // given: the self-closing dialog, or a test's script.
    Messages &messages;
    data::WorkLocks &workLocks;              // PT, MS, MN; a page's locks go back when it ends
    const data::RecordStamper &stamper;      // day, minute, resident, login name, shift of a new record
    // One line into the event log of the logged-in user ("PGM_Start: " and the like).
    std::function<void(const QString &text)> writeEvent;
    // The page host: installPage() with a PageSetup registers a page with its "Fertig",
    // "Abbruch", "Info", resident filter and history tab; the bars and program buttons.
    MainWindow &window;
    const users::CurrentLogin &login;        // who is logged in, for which client and station
    const users::Rights &rights;
    const stations::Station &station;        // the station record and the current shift
    residents::ResidentList &residents;      // the station's residents and the current one
    residents::ui::ResidentControls &residentControls;   // the resident bar and its dialog
    grids::ui::ButtonGrids &grids;           // the touch button grids of every page
    // The printed lists: a subsystem provides the lists it owns by the name of their
    // button, the document page shows them, a list button opens its list by name.
    printing::PrintedLists &printedLists;

    // Today and now; tests install a fixed clock.
    const Clock &clock() const { return Clock::instance(); }
};

// What an installer leaves behind: the logic its pages share (tables, work lists),
// kept for as long as the window. The pages themselves belong to the window.
class InstalledPages {
public:
    virtual ~InstalledPages() = default;
    // The user changed to another station ("Dienstprogramme"): what the pages keep of
    // the station is read again. The session already points at the new station.
    virtual void stationChanged() {}
    // The end of a login completion, by key or by the login dialog: what the pages start
    // after login (notices, timers). And the end of a logout: what they stop.
    virtual void loggedIn(bool /*byKey*/) {}
    virtual void loggedOut() {}
};

} // namespace trovix::shell::ui
