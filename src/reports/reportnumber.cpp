/*
 * Draws the number a new report is stored under, and turns a failed draw into an error box and an
 * empty result. newReportValues builds a record's starting values on the number from
 * drawReportNumber, so a caller that gets nothing back has no values to begin a report with.
 */
#include "reports/reportnumber.h"

#include "data/numberrange.h"
#include "data/session.h"
#include "protocols/protocolframe.h"
#include "shell/messages.h"

namespace trovix::reports {

namespace {

constexpr int kErrorMs = 10000;

} // namespace

QString numberRangeErrorText(const QString &rangeName)
{
    return QStringLiteral("Es war nicht möglich für den Bereich %s, eine automatisch generierte Nummer (AutoID) von der "
                          "Datenbank zu beziehen. Das Erfassen eines neuen Datensatzes ist nicht möglich. Falls dieser "
                          "Fehler erneut beim Anlegen eines neuen Datensatzes auftreten sollte, wenden Sie sich bitte an "
                          "Ihren Systemverantwortlichen oder an Hersteller.")
        .replace(QStringLiteral("%s"), rangeName);
}

std::optional<int> drawReportNumber(data::DatabaseSession *session, shell::Messages *messages)
{
    // A missing session takes the same path as a failed draw, since both give a negative number; 0
    // still counts as drawn.
    const int number = session ? data::NumberRange::draw(*session, data::NumberRange::CareReports) : -1;
    if (number >= 0)
        return number;
    if (messages)
        messages->error(numberRangeErrorText(QStringLiteral("Berichte")), kErrorMs);
    return std::nullopt;
}

std::optional<protocols::FieldValues> newReportValues(protocols::ProtocolFrame &frame)
{
    // The error box belongs to drawReportNumber, so an empty result is passed on without a second
    // message.
    const std::optional<int> number = drawReportNumber(frame.environment().session, frame.environment().messages);
    if (!number)
        return std::nullopt;
    return protocols::FieldValues{{QStringLiteral("MasterID"), QString::number(*number)},
                                  {QStringLiteral("B"), false},
                                  {QStringLiteral("V"), false},
                                  {QStringLiteral("E"), false}};
}

} // namespace trovix::reports
