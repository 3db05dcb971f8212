/*
 * Reads doctor's order records: whether an order runs on a given day, whether it has an end and
 * which medication number it carries. Fields the table lacks count as blank, while content that
 * cannot be read is flagged apart from blank. The caller turns that flag into the messages built
 * at the end.
 */
#include "medication/orders.h"

#include "data/dataset.h"
#include "medication/medtables.h"
#include "services/fieldvalues.h"

namespace trovix::medication {

using services::textOf;

namespace {

// A day or a moment of a date/time field; invalid when blank, `bad` when it is neither.
QDateTime momentOf(const data::Value &v, bool *bad)
{
    *bad = false;
    if (data::isNull(v) || textOf(v).isEmpty())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QDate d = services::dateOf(v);
    if (!d.isValid()) {
        *bad = true;
        return {};
    }
    return QDateTime(d, QTime(0, 0));
}

data::Value fieldValue(const data::Dataset &row, QStringView field)
{
    return row.hasField(field) ? row.value(field) : data::Value();
}

} // namespace

OrderWindow orderWindow(const data::Dataset &order, const QDate &day)
{
    bool vonBad = false;
    bool bisBad = false;
    const QDateTime von = momentOf(fieldValue(order, u"VON"), &vonBad);
    const QDateTime bis = momentOf(fieldValue(order, u"BIS"), &bisBad);
    OrderWindow out;
    out.damaged = vonBad || bisBad;
    // An order without VON is never inside, but it is not damaged either, so no message follows
    // from it.
    if (out.damaged || !von.isValid())
        return out;
    const QDateTime start(day, QTime(0, 0));
    // Both ends are compared with 00:00 of the day. A VON of 05.03. 08:00 is outside on 05.03. and
    // inside from 06.03.; a BIS of 05.03. without a time still includes 05.03.
    out.inside = von <= start && (!bis.isValid() || bis >= start);
    return out;
}

bool hasEnd(const data::Dataset &order)
{
    return !textOf(order, u"BIS").isEmpty();
}

std::optional<int> medIdOf(const data::Dataset &record, bool *bad)
{
    return services::intOf(fieldValue(record, u"MedID"), bad);
}

QString damagedDatesText(const QString &kbz, const QString &medication)
{
    return QStringLiteral("Die ärztliche Verordnung ") + recordName(kbz, medication)
           + QStringLiteral(" hat ein ungültiges Datum (von/bis) und wurde nicht berücksichtigt.");
}

QString badMedIdText(const QString &kbz, const QString &medication, const QString &medId)
{
    return QStringLiteral("Die ärztliche Verordnung ") + recordName(kbz, medication)
           + QStringLiteral(" hat keine gültige Medikamentennummer (\"") + medId
           + QStringLiteral("\"); der Bestand kann dafür nicht geprüft und nicht gebucht werden.");
}

} // namespace trovix::medication
