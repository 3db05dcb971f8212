/*
 * Copies the terminal's numbered settings into the named options that the appointment overview and
 * its steps read. The switches go over unchanged, while the four day counts pass through
 * OptionsRules first.
 */
#include "calendar/appointmentoptions.h"

#include "shell/settings/terminalsettings.h"

namespace trovix::calendar {

using shell::OptionsRules;

AppointmentOptions AppointmentOptions::from(const shell::TerminalSettings &s)
{
    AppointmentOptions o;
    o.lookAheadDays = OptionsRules::lookAheadDays(s.t23);
    o.lookBack = s.t24;
    o.lookBackDays = OptionsRules::lookBackDays(s.t24_1);
    o.ownAppointments = s.t1;
    o.releasedAppointments = s.t1_1;
    o.residentAppointments = s.t2;
    o.residentBirthdays = s.t3;
    o.hideResidentAge = s.t3_1;
    o.staffBirthdays = s.t9;
    o.hideStaffAge = s.t9_1;
    o.identityDocuments = s.t21;
    o.feeExemptions = s.t22;
    // Position counts here: T_4 lands at index 0 and T_8 at index 4.
    o.freeDates = {s.t4, s.t5, s.t6, s.t7, s.t8};
    o.absences = s.t30;
    o.absenceDays = OptionsRules::absenceDays(s.t30_1);
    o.stool = s.t34;
    o.stoolDays = OptionsRules::stoolDays(s.t34_1);
    o.protectiveMeasures = s.t32;
    o.doctorsOrders = s.t17;
    o.careOrders = s.t18;
    o.aids = s.t19;
    o.fleet = s.t20;
    o.activities = s.t16;
    o.carePlans = s.t15;
    o.movementAnalysis = s.t31;
    o.norton = s.t11;
    o.braden = s.t12;
    o.wounds = s.t13;
    o.breathing = s.t10;
    o.fallRisk = s.t14;
    o.fallPrevention = s.t25;
    o.mna = s.t33;
    // The index must match the row of the table list in dementia() in appointmentoverview.cpp:
    // T_35 at index 0 switches PD_DemWohl.DB, T_40 at index 5 switches PD_DemAllKomp.DB.
    o.dementia = {s.t35, s.t36, s.t37, s.t38, s.t39, s.t40};
    o.continence = s.t41;
    o.nutrition = s.t42;
    return o;
}

} // namespace trovix::calendar
