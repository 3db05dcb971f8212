/*
 * Builds on-screen captions by joining fixed German text with the client's own words, which it
 * looks up by number through cap(). Both functions only read the settings passed in and return a
 * filled struct by value, so a result is a snapshot and must be built again after the settings are
 * read again. A number without a word yields an empty string, which leaves just the fixed part of
 * the caption.
 */
#include "shell/settings/clientterms.h"

#include "shell/settings/clientsettings.h"

namespace trovix::shell {

ClientTermCaptions clientTermCaptions(const ClientSettings &client)
{
    ClientTermCaptions c;
    // With "Bewohner" as word 4 this reads "1. Bewohner auswählen ...".
    c.residentStep = QStringLiteral("1. ") + client.cap(4) + QStringLiteral(" auswählen ...");
    c.infoButton = QStringLiteral("Informationen zum ") + client.cap(8);
    c.residentCatalogueButton = QStringLiteral("Leistungsnachweis (aus Katalog des ") + client.cap(5) + QLatin1Char(')');
    c.infoPageTitle = QStringLiteral("Informationen zum ") + client.cap(8);
    c.relationColumn = QStringLiteral("Verhältnis zum ") + client.cap(8);
    c.medicationResidentColumn = client.cap(9);
    c.residentAppointments = QStringLiteral("Termine ") + client.cap(4);
    c.residentBirthdays = QStringLiteral("Geburtstage ") + client.cap(4);
    c.hideResidentAge = QStringLiteral("Alter der ") + client.cap(6) + QStringLiteral(" verbergen");
    c.extraResidentDates = QStringLiteral("Zusatzinformationen ") + client.cap(4) + QStringLiteral(" ...");
    c.carePlanReview = QStringLiteral("Überprüfung ") + client.cap(25);
    c.nursingOrders = client.cap(26) + QStringLiteral(" Verordnungen");
    c.carePlanPrint = QStringLiteral("aktueller ") + client.cap(24) + QStringLiteral(" Tabellarisch");
    c.reportsPrint = QStringLiteral("Berichte der letzten 7 Tage");
    c.handoverAllPrint = QStringLiteral("Schichtübergabe (alle ") + client.cap(6) + QLatin1Char(')');
    c.handoverCurrentPrint = QStringLiteral("Schichtübergabe (akt. ") + client.cap(9) + QLatin1Char(')');
    // The leading blank is part of the caption.
    c.keyCarer = QStringLiteral(" ") + client.cap(52);
    c.carerAndKeyCarer = QStringLiteral("Betreuer/") + client.cap(52);
    c.stationChange = client.cap(21) + QStringLiteral(" wechseln an diesem Terminal erlauben");
    return c;
}

ServicePageTerms servicePageTerms(const ClientSettings &client)
{
    ServicePageTerms t;
    t.residentsHeader = client.cap(6);
    t.oneResident = client.cap(7);
    t.residentColumn = client.cap(9);
    // Taken from the finished captions rather than joined again, so that the wording of this step
    // is defined in one place.
    t.residentStep = clientTermCaptions(client).residentStep;
    t.residents = client.cap(4);
    t.plannedServices = client.cap(30);
    return t;
}

} // namespace trovix::shell
