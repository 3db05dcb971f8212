#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <memory>

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::services {

class ServiceRecords;

// One line of the service history.
struct HistoryRow {
    int intnr = -1;
    int bnr = -1;
    QDate datum;
    QTime beginn;
    QString kbz;
    QString anzahl;
    QString lstnr;
    QString lstName;
    QString schicht;
    QString erledVon;
    QString kuerzel;
    QString stornoId;
    bool cancelled() const { return !stornoId.isEmpty(); }
    bool isSigned() const { return !erledVon.isEmpty(); }
};

// The page "Leistungsnachweis (Historie)": the service records of one day, of all
// residents or of one, read from PD_PFLNachweis in the order of their day.
class ServiceHistory {
public:
    explicit ServiceHistory(data::DatabaseSession &session);
    ~ServiceHistory();

    static QString fileName() { return QStringLiteral("PD_PFLNachweis.DB"); }
    static QString dayFilter(const QDate &day, int resident);

    // Opens the table when needed and filters it to the day (and resident, -1 for all);
    // false when the table is missing or cannot be opened.
    bool show(const QDate &day, int resident = -1);
    QDate day() const { return m_day; }
    int resident() const { return m_resident; }
    // Reads the table again (after a cancellation or signature).
    bool reload();

    const QList<HistoryRow> &rows() const { return m_rows; }
    data::PxTable *table() const { return m_table.get(); }
    // Moves the table to the record of row `index`; false when it is gone.
    bool makeCurrent(int index);

    // Signs the unsigned, valid records among `intnrs` with the login name; the sign-off
    // checks may leave a record unsigned. Returns how many were signed.
    int sign(const QList<int> &intnrs, ServiceRecords &records, const QString &loginName);

    void close();

private:
    data::DatabaseSession &m_session;
    std::shared_ptr<data::PxTable> m_table;
    QDate m_day;
    int m_resident = -1;
    QList<HistoryRow> m_rows;
};

} // namespace trovix::services
