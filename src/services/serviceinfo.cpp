/*
 * Carries the values of the service information window between a table record and
 * ServiceInfoValues, and decides on captions and write access. of() reads a record into the
 * values, and saveServiceInfo() writes them back as one edit that is either posted whole or
 * cancelled. Numbers stay optional on both ways, so a blank field is kept apart from a zero.
 */
#include "services/serviceinfo.h"

#include "data/dataset.h"
#include "services/servicerecords.h"
#include "services/storno.h"

namespace trovix::services {

namespace {

std::optional<int> intOf(const data::Dataset &record, QStringView field)
{
    if (!record.hasField(field))
        return std::nullopt;
    // The field is read as text: " 3 " gives 3, while a blank or "2x" gives no value instead of 0.
    bool isNumber = false;
    const int value = record.value(field).toString().trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(value) : std::nullopt;
}

data::Value valueOf(const std::optional<int> &value)
{
    return value ? data::Value(*value) : data::Value();
}

} // namespace

ServiceInfoValues ServiceInfoValues::of(const data::Dataset &record)
{
    ServiceInfoValues v;
    v.lstnr = intOf(record, u"LstNr");
    v.lstName = record.value(u"LstName").toString();
    v.anzahl = intOf(record, u"Anzahl");
    v.dauer = intOf(record, u"Dauer");
    v.grad = intOf(record, u"Grad");
    v.individual = record.value(u"Individual").toString();
    return v;
}

QString serviceInfoWindowTitle()
{
    return QStringLiteral("Informationen zu einer Leistung ...");
}

QString serviceInfoCaption(const QString &loginName)
{
    return QStringLiteral("Informationen Leistung - Benutzer ") + loginName;
}

QString serviceInfoTabCaption(const QString &mode, const QString &kbz, bool readOnly)
{
    // Only "A" means planned; other modes get the caption of a recorded service.
    if (mode == QLatin1String("A"))
        return QStringLiteral("Informationen zu einer geplanten Leistung von ") + kbz;
    return (readOnly ? QStringLiteral("Informationen zu einer erbrachten Leistung von ")
                     : QStringLiteral("Eingaben zu einer erbrachten Leistung von "))
           + kbz;
}

bool recordedServiceReadOnly(const QString &erledVon, const QString &loginName, int rightLevel)
{
    // The right level and the login are tested first, so they lock an unsigned record too. From
    // level 3 on, a record is locked only when somebody else has signed it.
    if (rightLevel <= 2 || loginName.trimmed().isEmpty())
        return true;
    return !erledVon.trimmed().isEmpty() && !isLoginName(erledVon, loginName);
}

std::optional<int> dauerGesamt(const ServiceInfoValues &values)
{
    if (!values.anzahl || !values.dauer)
        return std::nullopt;
    // A count of 2 with a duration of 15 gives 30.
    return *values.anzahl * *values.dauer;
}

bool saveServiceInfo(data::Dataset &record, const ServiceInfoValues &values, QString *message)
{
    // The length is tested before edit(), so a name that does not fit leaves the record untouched.
    // With a field size of 40, 40 characters pass and 41 are refused.
    const int nameField = record.fieldIndex(u"LstName");
    if (nameField >= 0) {
        const data::FieldDef &def = record.fields().at(nameField);
        if (def.type == data::FieldType::Alpha && values.lstName.size() > def.size) {
            *message = ServiceRecords::textTooLongText(QStringLiteral("Bezeichnung der Leistung"),
                                                       int(values.lstName.size()), def.size, values.lstName.left(20));
            return false;
        }
    }
    if (!record.edit()) {
        *message = ServiceRecords::notSavedText(values.lstName);
        return false;
    }
    // The chain stops at the first refused value, and post() runs only when all were accepted. An
    // unset number or an empty text is written as an empty value, which clears what the field held
    // before.
    const bool ok = record.setValue(u"LstNr", valueOf(values.lstnr))
                    && record.setValue(u"LstName", values.lstName.isEmpty() ? data::Value() : data::Value(values.lstName))
                    && record.setValue(u"Anzahl", valueOf(values.anzahl))
                    && record.setValue(u"Dauer", valueOf(values.dauer))
                    && record.setValue(u"Grad", valueOf(values.grad))
                    && record.setValue(u"Individual",
                                       values.individual.isEmpty() ? data::Value() : data::Value(values.individual))
                    && record.post();
    if (!ok) {
        // Drops the values already set in this edit, so no half-changed record remains open.
        record.cancel();
        *message = ServiceRecords::notSavedText(values.lstName);
    }
    return ok;
}

} // namespace trovix::services
