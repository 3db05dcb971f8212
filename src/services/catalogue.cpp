/*
 * Gives access to the service catalogue: working copies of two tables, lists to choose groups and
 * services from, the filter for chosen groups, the duration valid on a day, and the degree
 * captions. The copies live in the session under fixed names, while the price table is opened on
 * first use and held by this object. close() gives up both, so that the next access reads the
 * files again. A list without a value means the source is not there, which callers must keep apart
 * from an empty list.
 */
#include "services/catalogue.h"

#include "data/memtable.h"
#include "data/session.h"
#include "shell/settings/clientsettings.h"

namespace trovix::services {

using data::DatabaseSession;
using Folder = data::DatabaseSession::Folder;

namespace {

const QString kGroups = QStringLiteral("PD_Leistgruppen.DB");
const QString kCatalogue = QStringLiteral("PD_Leistkatalog.DB");
const QString kOptions = QStringLiteral("PD_LstOptions.DB");
const QString kPrices = QStringLiteral("PD_Leistpreise.DB");

QString trimmedText(const data::Dataset &table, QStringView field)
{
    return table.value(field).toString().trimmed();
}

// A quote inside a text constant of the filter language is written twice.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace

ServiceCatalogue::ServiceCatalogue(DatabaseSession &session) : m_session(session) {}

ServiceCatalogue::~ServiceCatalogue() = default;

// Fills the named copy from the file unless it is already open. An open copy counts as completely
// loaded, and the steps below keep it that way.
bool ServiceCatalogue::loadCopy(const QString &copyName, const QString &fileName, bool reload)
{
    const std::shared_ptr<data::MemTable> copy = m_session.workTable(copyName);
    // Closed before reading, so a reload that fails leaves no old rows behind and returns false.
    if (reload)
        copy->close();
    if (copy->isOpen())
        return true;
    m_session.lookup(Folder::Catalogue, fileName, [&](data::PxTable &source) {
        copy->setFields(source.fields());
        // A copy that was filled only in part must not stay open, or the next call would take it
        // for complete.
        if (!copy->loadFrom(source))
            copy->close();
    });
    return copy->isOpen();
}

bool ServiceCatalogue::LoadCatalogCopy(bool reload)
{
    return loadCopy(catalogueCopyName(), kCatalogue, reload);
}

bool ServiceCatalogue::LoadOptionsCopy(bool reload)
{
    return loadCopy(optionsCopyName(), kOptions, reload);
}

// The session keeps the ownership, and nothing is loaded here: before LoadCatalogCopy() the table
// may be closed.
data::MemTable *ServiceCatalogue::catalogueCopy() const
{
    return m_session.workTable(catalogueCopyName()).get();
}

data::MemTable *ServiceCatalogue::optionsCopy() const
{
    return m_session.workTable(optionsCopyName()).get();
}

std::optional<QList<CatalogueItem>> ServiceCatalogue::groupItems()
{
    QList<CatalogueItem> items;
    const bool read = m_session.lookup(Folder::Catalogue, kGroups, [&](data::PxTable &groups) {
        if (!groups.setIndexFields({QStringLiteral("LstGrpName")}))
            return;
        for (bool more = groups.first(); more; more = groups.next()) {
            const QString name = trimmedText(groups, u"LstGrpName");
            bool isNumber = false;
            const int key = groups.value(u"INTNR").toInt(&isNumber);
            // The number is the key of the choice, so a row without a readable INTNR is left out,
            // as is one with a blank name.
            if (!name.isEmpty() && isNumber)
                items.append({key, name});
        }
    });
    if (!read)
        return std::nullopt;
    return items;
}

// Returns no value only when the group table is missing; a catalogue that cannot be read or sorted
// gives an empty list.
std::optional<QList<CatalogueItem>> ServiceCatalogue::serviceItems(const QString &filter)
{
    // The catalogue is only offered where its groups are.
    if (!data::PxTable::exists(m_session.folder(Folder::Catalogue), kGroups))
        return std::nullopt;
    QList<CatalogueItem> items;
    m_session.lookup(Folder::Catalogue, kCatalogue, [&](data::PxTable &catalogue) {
        if (!catalogue.setIndexFields({QStringLiteral("KBZ")}))
            return;
        if (!filter.isEmpty()) {
            // A filter the catalogue cannot take lists nothing rather than everything.
            if (!catalogue.setFilter(filter))
                return;
            catalogue.setFiltered(true);
        }
        for (bool more = catalogue.first(); more; more = catalogue.next()) {
            const QString kbz = trimmedText(catalogue, u"KBZ");
            bool isNumber = false;
            const int key = catalogue.value(u"INTNR").toInt(&isNumber);
            if (!kbz.isEmpty() && isNumber)
                items.append({key, kbz});
        }
    });
    return items;
}

// Builds the text that serviceItems() takes as its filter. One group named Bad gives
// ((LSTGRUPPE='Bad')) and (STORNOID=''). No choice gives an empty text, which serviceItems()
// treats as no filter at all.
QString ServiceCatalogue::GetLeistkatFilter(const QList<GroupChoice> &chosen)
{
    QStringList terms;
    for (const GroupChoice &choice : chosen) {
        // This term holds for each row the final condition lets through, so the group terms beside
        // it no longer narrow anything.
        if (choice.all)
            terms << QStringLiteral("(STORNOID='')");
        else
            terms << QStringLiteral("(LSTGRUPPE=") + quoted(choice.caption) + QLatin1Char(')');
    }
    if (terms.isEmpty())
        return {};
    // The outer brackets keep the "or" terms together; without them the last condition would bind
    // to the final group alone.
    return QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QStringLiteral(") and (STORNOID='')");
}

// Opens the price table on first use and returns the same one afterwards. The pointer remains
// owned by this object and must not be used after close().
data::PxTable *ServiceCatalogue::prices()
{
    if (m_prices && m_prices->isOpen())
        return m_prices.get();
    if (m_pricesMissing)
        return nullptr;
    DatabaseSession::Opened opened = m_session.openTable(Folder::Catalogue, kPrices);
    if (!opened) {
        // Looked for once per page: a missing table stays missing until the page ends.
        m_pricesMissing = true;
        return nullptr;
    }
    m_prices = opened.table;
    // Ordered by service and day, so that the last row of a service up to a day is
    // the one valid on that day, whatever order the rows were written in.
    if (!m_prices->setIndexFields({QStringLiteral("LeistNr"), QStringLiteral("Datum")})) {
        m_prices->close();
        m_prices.reset();
        // A table that cannot be ordered is treated like a missing one, because GetMaxDauer()
        // relies on the order by day.
        m_pricesMissing = true;
        return nullptr;
    }
    return m_prices.get();
}

// Looks up the duration of a service on a day. The answer is "0" for unusable input, a missing
// price table, or a service with no price row up to that day.
QString ServiceCatalogue::GetMaxDauer(const QString &service, const QString &dateText)
{
    QString result = QStringLiteral("0");
    if (service.trimmed().isEmpty() || dateText.trimmed().isEmpty())
        return result;
    bool isNumber = false;
    const int serviceNumber = service.trimmed().toInt(&isNumber);
    const QDate day = QDate::fromString(dateText.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!isNumber || !day.isValid())
        return result;
    data::PxTable *table = prices();
    if (!table)
        return result;
    // Every call narrows the table to its own service and day.
    table->cancelRange();
    // The range covers only the service number, the first index field; inside it the rows stay
    // ordered by Datum.
    if (!table->setRange({serviceNumber}, {serviceNumber}))
        return result;
    bool found = false;
    // Goes backwards, so the first hit is the latest row not after the day. With rows from 01.01.,
    // 01.04. and 01.07., the day 15.05. takes the one from 01.04. Rows without a valid date are
    // passed over.
    for (bool more = table->last(); more; more = table->prior()) {
        const QDate from = table->value(u"Datum").toDate();
        if (from.isValid() && from <= day) {
            found = true;
            break;
        }
    }
    if (found) {
        const QString billed = table->value(u"DauerRech").toString().trimmed();
        const QString planned = table->value(u"DauerPlan").toString().trimmed();
        // Three outcomes: DauerRech if it is filled, an empty text if only DauerPlan is, and
        // otherwise the "0" from above.
        if (!billed.isEmpty())
            result = billed;
        else if (!planned.isEmpty())
            result.clear();
    }
    table->cancelRange();
    return result;
}

void ServiceCatalogue::close()
{
    if (m_prices)
        m_prices->close();
    m_prices.reset();
    // Lets prices() try again after a table was found missing.
    m_pricesMissing = false;
    catalogueCopy()->close();
    optionsCopy()->close();
}

QString ServiceCatalogue::degreeText(const shell::ClientSettings &client, int grad)
{
    if (grad < 0 || grad > 6)
        return {};
    // Degrees 0 to 6 use the captions 54 to 60, so degree 3 reads caption 57.
    return client.cap(54 + grad);
}

QStringList ServiceCatalogue::degreeLines(const shell::ClientSettings &client)
{
    QStringList lines;
    for (int grad = 0; grad <= 6; ++grad)
        lines << QString::number(grad) + QStringLiteral("->") + degreeText(client, grad);
    return lines;
}

} // namespace trovix::services
