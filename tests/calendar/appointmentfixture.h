/*
 * Supplies what a calendar test needs around an AppointmentOverview or an AppointmentEditor.
 * Constructing AppointmentFixture installs its fixed clock, and both environments also get a
 * pointer to that clock, so all date arithmetic starts from one known moment. A test builds rows
 * with appointment() and stores them with writeAppointments(). It then opens an editor on
 * editorEnv(), or calls lines(), which runs a new overview and leaves its document in last.
 * itemsOf() and redOf() read one section of that document by its heading.
 */
#pragma once

// A client with two stations for the appointment tests: the resident fixture's tables,
// a fixed clock, a scripted prompter, and the overview run on them with chosen options.
#include "../residents/residentfixture.h"

#include "calendar/appointmenteditor.h"
#include "calendar/appointmentoverview.h"
#include "common/clock.h"
#include "scriptedprompter.h"
#include "shell/messages.h"

#include <QTest>

namespace trovix::test {

// Every section off: a test switches on what it looks at.
inline calendar::AppointmentOptions noSections(int aheadDays = 7, bool lookBack = false, int backDays = 7)
{
    // Fields not assigned here, such as absenceDays, stoolDays and hideResidentAge, keep the
    // defaults of AppointmentOptions.
    calendar::AppointmentOptions o;
    o.lookAheadDays = aheadDays;
    o.lookBack = lookBack;
    o.lookBackDays = backDays;
    o.ownAppointments = o.releasedAppointments = o.residentAppointments = false;
    o.residentBirthdays = o.staffBirthdays = o.identityDocuments = o.feeExemptions = false;
    o.freeDates = {};
    o.absences = o.stool = o.protectiveMeasures = o.doctorsOrders = o.careOrders = false;
    o.aids = o.fleet = o.activities = false;
    o.carePlans = o.movementAnalysis = o.norton = o.braden = o.wounds = o.breathing = false;
    o.fallRisk = o.fallPrevention = o.mna = o.continence = o.nutrition = false;
    o.dementia = {};
    return o;
}

// The environments point at members of this object, so an editor or overview made from them must
// not outlive it. The destructor installs nullptr, not the clock that was there before, so keep
// one fixture alive at a time.
class AppointmentFixture : public ResidentFixture {
public:
    // Tests that spell out dates such as 13.03.2025 rely on this default, Monday 10 March 2025.
    explicit AppointmentFixture(const QDateTime &now = QDateTime(QDate(2025, 3, 10), QTime(9, 30)))
        : clock(now)
    {
        Clock::install(&clock);
    }
    ~AppointmentFixture() { Clock::install(nullptr); }

    QDate today() const { return clock.today(); }

    // One appointment row of GP_Termine.
    static demo::NamedRow appointment(const QString &art, const QString &owner, int bnr, const QDate &day,
                                      const QString &subject, bool done = false, const QTime &at = QTime(10, 0),
                                      const QString &btrKbz = {})
    {
        // ART is "U" for a user's appointment and "B" for a resident's. With "U", BNR is 0 while
        // private and -9999 once released; with "B" it is the resident's number.
        demo::NamedRow r{{QStringLiteral("ART"), art},         {QStringLiteral("UserKuerzel"), owner},
                         {QStringLiteral("Kuerzel"), owner},   {QStringLiteral("BNR"), bnr},
                         {QStringLiteral("Datum"), day},       {QStringLiteral("Uhrzeit"), at},
                         {QStringLiteral("BETREFF"), subject}, {QStringLiteral("Erledigt"), done}};
        if (!btrKbz.isEmpty())
            r.append({QStringLiteral("BTRKBZ"), btrKbz});
        return r;
    }

    bool writeAppointments(const QList<demo::NamedRow> &rows)
    {
        // An empty list still creates the table; without this call the editor finds none and
        // refuses to open.
        return write(clientFolder(), demo::tables::gpTermine(), rows);
    }

    calendar::AppointmentOverview overview(const QString &login = QStringLiteral("SB"))
    {
        calendar::AppointmentOverview::Environment env;
        env.session = &session;
        env.client = &client;
        env.loginName = login;
        env.fullName = QStringLiteral("Brandt, Sabine");
        env.stationInr = QStringLiteral("1");
        env.clock = &clock;
        return calendar::AppointmentOverview(env);
    }

    // The overview's lines for these options.
    QStringList lines(const calendar::AppointmentOptions &options, const QString &login = QStringLiteral("SB"))
    {
        calendar::AppointmentOverview o = overview(login);
        o.run(options);
        // The overview ends with this function, so its document is kept for the checks that
        // follow.
        last = o.document();
        return last.lines();
    }

    calendar::AppointmentEditor::Environment editorEnv()
    {
        calendar::AppointmentEditor::Environment env;
        env.session = &session;
        env.messages = &messages;
        env.client = &client;
        env.loginName = QStringLiteral("SB");
        env.clock = &clock;
        return env;
    }

    FixedClock clock;
    // Declared before messages, which takes its address, so it is built first and destroyed last.
    ScriptedPrompter prompter;
    shell::Messages messages{&prompter, {}};
    calendar::OverviewDocument last;
};

// The items of one section, as the page lists them.
inline QStringList itemsOf(const calendar::OverviewDocument &doc, const QString &heading)
{
    // An unknown heading gives an empty list, the same as a section that is absent.
    QStringList out;
    for (const calendar::OverviewSection &s : doc.sections()) {
        if (s.heading == heading) {
            for (const calendar::OverviewItem &i : s.items)
                out << i.text;
        }
    }
    return out;
}

// Flags come in the order of itemsOf(), so equal indexes belong to one item.
inline QList<bool> redOf(const calendar::OverviewDocument &doc, const QString &heading)
{
    QList<bool> out;
    for (const calendar::OverviewSection &s : doc.sections()) {
        if (s.heading == heading) {
            for (const calendar::OverviewItem &i : s.items)
                out << i.red;
        }
    }
    return out;
}

} // namespace trovix::test
