#pragma once

#include <array>

namespace trovix::shell {
struct TerminalSettings;
}

namespace trovix::calendar {

// What the overview "Aktuelle Termine" looks for, read from the pages "Optionen -
// Termine I" and "Optionen Termine II" of the terminal's settings.
struct AppointmentOptions {
    int lookAheadDays = 7;          // T_23
    bool lookBack = true;           // T_24
    int lookBackDays = 7;           // T_24_1

    bool ownAppointments = true;    // T_1
    bool releasedAppointments = true;   // T_1_1
    bool residentAppointments = true;   // T_2
    bool residentBirthdays = true;  // T_3
    bool hideResidentAge = false;   // T_3_1
    bool staffBirthdays = true;     // T_9
    bool hideStaffAge = false;      // T_9_1
    bool identityDocuments = true;  // T_21
    bool feeExemptions = true;      // T_22
    std::array<bool, 5> freeDates{};  // T_4 .. T_8
    bool absences = true;           // T_30
    int absenceDays = 14;           // T_30_1
    bool stool = true;              // T_34
    int stoolDays = 2;              // T_34_1
    bool protectiveMeasures = true; // T_32
    bool doctorsOrders = true;      // T_17
    bool careOrders = true;         // T_18
    bool aids = true;               // T_19
    bool fleet = true;              // T_20
    bool activities = true;         // T_16

    // Re-check reminders of the assessment and plan tables.
    bool carePlans = true;          // T_15
    bool movementAnalysis = true;   // T_31
    bool norton = true;             // T_11
    bool braden = true;             // T_12
    bool wounds = true;             // T_13
    bool breathing = true;          // T_10
    bool fallRisk = true;           // T_14
    bool fallPrevention = true;     // T_25
    bool mna = true;                // T_33
    std::array<bool, 6> dementia{true, true, true, true, true, true};   // T_35 .. T_40
    bool continence = true;         // T_41
    bool nutrition = true;          // T_42

    static AppointmentOptions from(const shell::TerminalSettings &settings);
};

} // namespace trovix::calendar
