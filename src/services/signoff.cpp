/*
 * Decides whether a signer may sign a service, and answers with a German warning or an empty
 * string. refusal() looks the service up in the catalogue and options copies, then asks
 * vitalShortfall() about the demanded measurement and Rights about the qualification.
 * vitalShortfall() turns an area letter into table fields and has anyRow() scan the signer's rows
 * of that day. The lookups move the current row of the copies, which are obtained from the
 * ServiceCatalogue, so a caller should not rely on their position afterwards.
 */
#include "services/signoff.h"

#include "data/memtable.h"
#include "data/session.h"
#include "services/catalogue.h"
#include "users/rights.h"

namespace trovix::services {

using Folder = data::DatabaseSession::Folder;

namespace {

// The third outcome of vitalShortfall(), next to empty and an area name. refusal() compares
// against it, so no area may carry this name.
const QString kNone = QStringLiteral("kein");

// Reads a switch stored as a boolean or as text: "True" in any letter case and "1" are set, blanks
// around them ignored. A missing value or any other text is unset.
bool flagSet(const data::Value &value)
{
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// Only emptiness is tested, so a stored 0 counts as a value. A column the table lacks counts as
// not present.
bool present(const data::Dataset &row, const QString &field)
{
    if (!row.hasField(field))
        return false;
    const data::Value value = row.value(field);
    return value.isValid() && !value.toString().trimmed().isEmpty();
}

struct Area {
    QString code;
    QString name;
    QStringList fields;      // any of them present satisfies the area
};

// The name is inserted into the warning text. One filled column is enough for an area: for F, a
// row with only ReSys passes.
const QList<Area> &vitalAreas()
{
    static const QList<Area> areas = {
        {QStringLiteral("A"), QStringLiteral("Temperatur"), {QStringLiteral("Temp")}},
        {QStringLiteral("B"), QStringLiteral("Gewicht"), {QStringLiteral("Gewicht")}},
        {QStringLiteral("C"), QStringLiteral("Puls"), {QStringLiteral("Puls")}},
        {QStringLiteral("D"), QStringLiteral("Blutzucker"), {QStringLiteral("BZ")}},
        {QStringLiteral("E"), QStringLiteral("Harnzucker"), {QStringLiteral("HZ")}},
        {QStringLiteral("F"), QStringLiteral("Blutdruck"),
         {QStringLiteral("LiDias"), QStringLiteral("ReDias"), QStringLiteral("LiSys"), QStringLiteral("ReSys")}},
        {QStringLiteral("G"), QStringLiteral("Ein- /Ausfuhr (Vitalw.)"), {QStringLiteral("REIN"), QStringLiteral("RAUS")}},
        {QStringLiteral("H"), QStringLiteral("Ein- /Ausfuhr (Erfassung)"),
         {QStringLiteral("Einfuhr"), QStringLiteral("Ausfuhr")}},
    };
    return areas;
}

} // namespace

SignOffCheck::SignOffCheck(data::DatabaseSession &session, ServiceCatalogue &catalogue, const users::Rights &rights)
    : m_session(session), m_catalogue(catalogue), m_rights(rights)
{
}

QString SignOffCheck::noVitalRecordText()
{
    return QStringLiteral("Das Abzeichnen der Leistung ist nicht möglich, da diese Leistung eine Vitalwerterfassung "
                          "erfordert, die nicht gefunden wurde.");
}

QString SignOffCheck::vitalValueMissingText(const QString &areaName)
{
    return QStringLiteral("Das Abzeichnen der Leistung ist nicht möglich, da diese Leistung eine Vitalwerterfassung "
                          "erfordert, die zwar vorhanden ist, jedoch keine Daten enthält (Bereich:")
           + areaName + QStringLiteral(").");
}

// The day is filtered by the table, the signer is compared in the loop so that blanks and letter
// case do not matter. The result starts as nullopt, becomes false at a valid row that fails `has`,
// and true at the first one that passes, which ends the scan. Two rows, the first without a pulse
// and the second with one, thus give true. A filter that cannot be set leaves nullopt, the same as
// no row.
std::optional<bool> SignOffCheck::anyRow(const QString &fileName, const QDate &day, const QString &signer,
                                         const std::function<bool(const data::Dataset &)> &has)
{
    std::optional<bool> result;
    m_session.lookup(Folder::Station, fileName, [&](data::PxTable &table) {
        if (!table.setFilter(QStringLiteral("Datum='") + ServiceCatalogue::dateText(day) + QLatin1Char('\'')))
            return;
        table.setFiltered(true);
        // Without this column no row is treated as cancelled.
        const bool cancellable = table.hasField(QStringLiteral("STORNOID"));
        for (bool more = table.first(); more; more = table.next()) {
            if (table.value(u"Kuerzel").toString().trimmed().compare(signer.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            // A cancelled record documents nothing.
            if (cancellable && !table.value(u"STORNOID").toString().trimmed().isEmpty())
                continue;
            // A nurse may have taken several records that day; any of them counts.
            if (has(table)) {
                result = true;
                return;
            }
            result = false;
        }
    });
    return result;
}

QString SignOffCheck::vitalShortfall(const QString &code, const QDate &day, const QString &signer)
{
    const QString wanted = code.trimmed().toUpper();
    const Area *area = nullptr;
    for (const Area &a : vitalAreas())
        if (a.code == wanted)
            area = &a;
    const auto hasArea = [area](const data::Dataset &row) {
        if (!area)
            return false;
        for (const QString &field : area->fields)
            if (present(row, field))
                return true;
        return false;
    };
    // For H any row in PD_VITAL will do, because its values are looked up in the balance table
    // below. The explicit std::function gives both branches of the conditional a common type; two
    // different lambdas have none.
    const std::optional<bool> vital = anyRow(QStringLiteral("PD_VITAL.DB"), day, signer,
                                             wanted == QLatin1String("H") ? [](const data::Dataset &) { return true; }
                                                                          : std::function<bool(const data::Dataset &)>(hasArea));
    // An unknown letter ends here even when rows exist, as there is no area name to report.
    if (!vital || !area)
        return kNone;
    if (wanted != QLatin1String("H"))
        return *vital ? QString() : area->name;
    // Intake and output recorded on the balance page.
    const std::optional<bool> balance = anyRow(QStringLiteral("PD_Bilanzierung.DB"), day, signer, hasArea);
    // A missing balance row is reported as "kein", a row with both Einfuhr and Ausfuhr blank as
    // the area's name.
    if (!balance)
        return kNone;
    return *balance ? QString() : area->name;
}

// The vital check comes first, so a signer who fails both checks sees only the vital warning.
QString SignOffCheck::refusal(int intLstNr, const QString &lstName, const QDate &day, const QString &signer)
{
    if (signer.trimmed().isEmpty())
        return {};
    if (!m_catalogue.LoadCatalogCopy(false) || !m_catalogue.LoadOptionsCopy(false))
        return {};
    data::MemTable *catalogue = m_catalogue.catalogueCopy();
    data::MemTable *options = m_catalogue.optionsCopy();
    // Both copies must stand on the service's row before the value() calls below read from them.
    if (!catalogue->locate(QStringLiteral("INTNR"), intLstNr) || !options->locate(QStringLiteral("LstNr"), intLstNr))
        return {};

    if (flagSet(options->value(u"KZ2"))) {
        const QString shortfall = vitalShortfall(options->value(u"Strg5").toString(), day, signer);
        // "kein" has to be tested before the general case: it is not empty either and would be
        // shown as an area name.
        if (shortfall == kNone)
            return noVitalRecordText();
        if (!shortfall.isEmpty())
            return vitalValueMissingText(shortfall);
    }
    const QString required = catalogue->value(u"Qualifikation").toString().trimmed();
    if (flagSet(options->value(u"KZ6")) && !required.isEmpty() && !m_rights.qualificationSufficient(required, signer))
        return users::Rights::signingRefusedText(lstName, required);
    return {};
}

} // namespace trovix::services
