#pragma once

#include "calendar/appointmentoptions.h"
#include "calendar/overviewdocument.h"

#include <QString>

#include <functional>
#include <memory>

namespace trovix {
class Clock;
}

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::residents {
class ResidentList;
}

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::calendar {

namespace overview {
struct Context;
}

// The overview "Aktuelle Termine" (TTKModul) without its widgets: what falls due in
// the look-ahead and, with the look-back, what became overdue, gathered from every
// source table in the order of its sections.
//
// It is built in 31 steps (the station's resident list, then one section or group of
// sections each). The page runs them on the user-interface thread one at a time —
// start(), then step() from a zero-delay timer until it returns false — and moves its
// progress bar after each, so the window keeps answering touches; each step reads one
// or a few tables through the index of their date where there is one. run() does all
// steps at once with a progress callback. Nothing else is touched but the session it
// is given and its document, so a worker thread with a session of its own could run it
// as well; the page does not need that.
class AppointmentOverview {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        const shell::ClientSettings *client = nullptr;
        residents::ResidentList *residents = nullptr;   // its selection is cleared on close
        QString loginName;
        QString fullName;           // "Name, Vorname" of the user
        QString stationInr;
        const Clock *clock = nullptr;
    };
    using Progress = std::function<void(int done, int total)>;

    static constexpr int kSteps = 31;

    explicit AppointmentOverview(Environment env);
    ~AppointmentOverview();

    QString caption() const;                      // "Aktuelle Termine - Benutzer " + login
    static QString programName() { return QStringLiteral("Termine einsehen"); }
    static QString helpTopic() { return QStringLiteral("0024"); }
    static QString waitText() { return QStringLiteral("... bitte warten."); }
    QString ownAppointmentsHint() const;          // "... Termine des Benutzers " + full name
    QString residentAppointmentsCaption() const;  // "Termine " + Cap4

    // Clears the page and prepares the steps.
    void start(const AppointmentOptions &options);
    // The next step; false once all have run (the page enables its buttons again).
    bool step();
    bool running() const { return m_next < kSteps && m_context != nullptr; }
    int stepsDone() const { return m_next; }
    // Every step, reporting after each.
    void run(const AppointmentOptions &options, const Progress &progress = {});

    const OverviewDocument &document() const { return m_document; }

    // Closing the overview: no resident is selected afterwards.
    void close();

private:
    Environment m_env;
    OverviewDocument m_document;
    std::unique_ptr<overview::Context> m_context;
    int m_next = kSteps;
};

} // namespace trovix::calendar
