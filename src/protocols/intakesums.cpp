/*
 * Adds up intake fields over a resident's day and shift, and shows the result of a demand
 * calculation. sumDayAndShift takes day and shift from the frame's current record, posts it and
 * then walks the resident's records through the frame. showDemandForDay is independent of the sums
 * and leaves the calculation to VitalDemand.
 */
#include "protocols/intakesums.h"

#include "data/dataset.h"
#include "protocols/protocolframe.h"
#include "protocols/vitaldemand.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

namespace trovix::protocols {

namespace {

constexpr int kDemandMs = 10000;

// The double is tried only when no whole number can be read: 250.7 counts as 250, and null as 0.
qint64 wholeNumber(const data::Value &v)
{
    bool bad = false;
    if (const std::optional<int> n = services::intOf(v, &bad))
        return *n;
    // A fraction stored by the main program counts by its whole part.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && !data::isNull(v) ? qint64(d) : 0;
}

} // namespace

QString dayFilter(const QDate &day, const QString &field)
{
    return field + QLatin1Char('=') + services::filterDate(day);
}

QDate recordDay(const ProtocolFrame &frame)
{
    return services::dateOf(frame.value(u"Datum"));
}

std::optional<DayShiftSums> sumDayAndShift(ProtocolFrame &frame, const QStringList &fields)
{
    if (!frame.hasRecord() || frame.state().cancelled)
        return std::nullopt;
    const QDate day = recordDay(frame);
    const QString shift = services::textOf(frame.value(u"SCHICHT"));
    // post() stands last, so nothing is written when the day or shift is missing.
    if (!day.isValid() || shift.isEmpty() || !frame.post())
        return std::nullopt;
    DayShiftSums sums;
    sums.day.fill(0, fields.size());
    sums.shift.fill(0, fields.size());
    const bool read = frame.readResidentRecords(dayFilter(day), [&](const data::Dataset &t) {
        // The day is compared again here, so the sum does not rest on the filter alone.
        if (!services::textOf(t, u"STORNOID").isEmpty() || services::dateOf(t.value(u"Datum")) != day)
            return;
        // With 200 in the current record's shift and 300 in another, the day sum is 500 and the
        // shift sum 200.
        const bool sameShift = services::textOf(t, u"SCHICHT") == shift;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A field the table lacks adds 0, which keeps the sums in the same positions as
            // `fields`.
            const qint64 v = t.hasField(fields.at(i)) ? wholeNumber(t.value(fields.at(i))) : 0;
            sums.day[i] += v;
            if (sameShift)
                sums.shift[i] += v;
        }
    });
    if (!read)
        return std::nullopt;
    return sums;
}

QString showDemandForDay(ProtocolFrame &frame, VitalDemand *demand, const QDate &day,
                         std::optional<DemandFigures> *figures)
{
    // Without a demand object no message appears and `figures` is left untouched.
    if (!demand)
        return {};
    // An invalid day is handed on as an empty text.
    const QString dateText = (day.isValid() ? day : QDate()).toString(QStringLiteral("dd.MM.yyyy"));
    const QString result = demand->DemandForDay(QString::number(frame.residentNumber()), dateText, figures);
    const QString text = QStringLiteral("Ergebnis der Berechnung: ") + result;
    if (frame.environment().messages)
        frame.environment().messages->info(text, kDemandMs);
    return text;
}

} // namespace trovix::protocols
