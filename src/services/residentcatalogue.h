#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace trovix::data {
class DatabaseSession;
class MemTable;
} // namespace trovix::data

namespace trovix::services {

// One button of the resident-catalogue grid.
struct ResidentServiceButton {
    int key = -1;            // INTNR of the row
    int bnr = -1;            // the resident: a new row of buttons starts when he changes
    QString label;
    int shiftCode = 0;
    bool hasInfo = false;    // the row carries individual remarks
};

// The services assigned to residents for their shifts (PD_BTRLeistKat of the station
// folder), copied for the chosen residents and shifts into the work table
// MTBTRLeistkatTAB, which the resident-catalogue page reads and saves from.
class ResidentCatalogue {
public:
    static QString fileName() { return QStringLiteral("PD_BTRLeistKat.DB"); }
    static QString workTableName() { return QStringLiteral("MTBTRLeistkatTAB"); }

    explicit ResidentCatalogue(data::DatabaseSession &session);

    bool tableExists() const;
    // The filter of the rows of the chosen residents and shift captions valid today.
    static QString filterFor(const QList<int> &residents, const QStringList &shiftCaptions, const QDate &today);
    // Fills the work table from the rows passing `filter`; `residentKbz` gives the KBZ
    // of a resident INTNR. False when the table is missing or cannot be read.
    bool load(const QString &filter, const std::function<QString(int)> &residentKbz);
    // The buttons in resident and shift order.
    QList<ResidentServiceButton> buttons();
    data::MemTable &work() const;
    void close();

    static int shiftCode(const QString &shiftName);

private:
    data::DatabaseSession &m_session;
};

} // namespace trovix::services
