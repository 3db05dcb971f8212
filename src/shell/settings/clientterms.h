#pragma once

#include <QString>

namespace trovix::shell {

struct ClientSettings;

// The captions that carry the client's own words (the Cap keys of the client settings
// file), as they read after each login. Every page takes its caption from here, so a
// client that says "Bewohner" instead of "Betreute" reads its word everywhere.
struct ClientTermCaptions {
    QString residentStep;              // "1. " + Cap4 + " auswählen ..."
    QString infoButton;                // PgmBTN3
    QString residentCatalogueButton;   // PgmBTN7
    QString infoPageTitle;             // title of the resident information page
    QString relationColumn;            // relation column of the resident's contacts
    QString medicationResidentColumn;  // resident column of the medication grid
    QString residentAppointments;      // appointment option T_2
    QString residentBirthdays;         // appointment option T_3
    QString hideResidentAge;           // appointment option T_3_1
    QString extraResidentDates;        // group of the date values T_4..T_8
    QString carePlanReview;            // reminder option T_15
    QString nursingOrders;             // expiry option T_18
    QString carePlanPrint;             // print buttons of the resident information
    QString reportsPrint;
    QString handoverAllPrint;
    QString handoverCurrentPrint;
    QString keyCarer;                  // " " + Cap52
    QString carerAndKeyCarer;          // "Betreuer/" + Cap52
    QString stationChange;             // option UseStationChange
};

ClientTermCaptions clientTermCaptions(const ClientSettings &client);

// The client's words of the plan page and the service history. The pages take them
// at every login, after the client's file has been read.
struct ServicePageTerms {
    QString residentsHeader;    // Cap6: "Schritt 1 von 3 - Auswahl der " + Cap6
    QString oneResident;        // Cap7: "Bitte wählen Sie mindestens einen " + Cap7 + " aus."
    QString residentColumn;     // Cap9: the resident column of the history
    QString residentStep;       // "1. " + Cap4 + " auswählen ..."
    QString residents;          // Cap4: "Leistungskatalog " + Cap4, a table missing
    QString plannedServices;    // Cap30: the planned-services table missing
};

ServicePageTerms servicePageTerms(const ClientSettings &client);

} // namespace trovix::shell
