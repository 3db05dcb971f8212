#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::services {

// One button of the group or service grid: the catalogue key and the text shown.
struct CatalogueItem {
    int key = -1;
    QString label;
};

// A button of the group grid as the filter sees it: "alle" or a group's caption.
struct GroupChoice {
    bool all = false;
    QString caption;
};

// The service catalogue of the catalogue folder (the station's own, or the one the
// client shares): its groups, services, options and durations, and the in-memory copies
// of catalogue and options that the sign-off checks read.
class ServiceCatalogue {
public:
    static QString catalogueCopyName() { return QStringLiteral("MT_Lst_LstKatTAB"); }
    static QString optionsCopyName() { return QStringLiteral("MT_Lst_LstOptionsTAB"); }

    explicit ServiceCatalogue(data::DatabaseSession &session);
    ~ServiceCatalogue();

    // True when the copy is open afterwards. With `reload` the copy is read again.
    bool LoadCatalogCopy(bool reload);
    bool LoadOptionsCopy(bool reload);
    data::MemTable *catalogueCopy() const;
    data::MemTable *optionsCopy() const;

    // The groups ordered by name, those without a name left out; nullopt when the
    // group table is missing.
    std::optional<QList<CatalogueItem>> groupItems();
    // The services passing `filter` (none when empty) ordered by KBZ, those without a
    // short name left out; nullopt when the group table is missing.
    std::optional<QList<CatalogueItem>> serviceItems(const QString &filter);

    // The filter of the services of the chosen groups that are not cancelled; empty
    // when nothing is chosen. A quote inside a group's name is doubled so that the
    // name still selects exactly its group.
    static QString GetLeistkatFilter(const QList<GroupChoice> &chosen);

    // The duration in minutes of `service` (catalogue INTNR as text) valid on `dateText`
    // ("dd.MM.yyyy"): the billed duration of the last price row from on or before that
    // day. "0" without such a row, without the price table or without arguments; empty
    // when the row has only a planned duration.
    QString GetMaxDauer(const QString &service, const QString &dateText);

    // Closes the price table, the catalogue and group tables and both copies: the end
    // of a services page.
    void close();

    // The text of the degree of assistance 0..6 (client terms Cap54..Cap60); empty
    // outside that range.
    static QString degreeText(const shell::ClientSettings &client, int grad);
    // The lines of the degree drop-down: "0->" + text 0 ... "6->" + text 6.
    static QStringList degreeLines(const shell::ClientSettings &client);

    static QString dateText(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

private:
    bool loadCopy(const QString &copyName, const QString &fileName, bool reload);
    data::PxTable *prices();

    data::DatabaseSession &m_session;
    std::shared_ptr<data::PxTable> m_prices;
    bool m_pricesMissing = false;
};

} // namespace trovix::services
