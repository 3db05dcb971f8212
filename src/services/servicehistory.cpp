/*
 * Shows the service records of one day and lets the user sign them. show() opens the table once,
 * filters it and calls reload(), which copies the visible records into m_rows; makeCurrent() goes
 * back from such a row to its table record by INTNR. sign() works on the table directly, puts each
 * record through the sign-off check of ServiceRecords and then reloads, so the copied rows match
 * the table again.
 */
#include "services/servicehistory.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "services/fieldvalues.h"
#include "services/servicerecords.h"

namespace trovix::services {

ServiceHistory::ServiceHistory(data::DatabaseSession &session) : m_session(session) {}

ServiceHistory::~ServiceHistory()
{
    close();
}

QString ServiceHistory::dayFilter(const QDate &day, int resident)
{
    const QString date = QStringLiteral("Datum=") + filterDate(day);
    return resident >= 0 ? QStringLiteral("BNR=") + QString::number(resident) + QStringLiteral(" and ") + date : date;
}

bool ServiceHistory::show(const QDate &day, int resident)
{
    // The open table and its day index are kept between calls; a later call only changes the
    // filter.
    if (!m_table) {
        const data::DatabaseSession::Opened opened =
            m_session.openTable(data::DatabaseSession::Folder::Station, fileName());
        if (!opened)
            return false;
        m_table = opened.table;
        m_table->addIndex(QStringLiteral("IDXDatum"), {QStringLiteral("DATUM")});
        m_table->setIndexName(QStringLiteral("IDXDatum"));
    }
    m_day = day;
    m_resident = resident;
    if (!m_table->setFilter(dayFilter(day, resident)))
        return false;
    m_table->setFiltered(true);
    return reload();
}

bool ServiceHistory::reload()
{
    m_rows.clear();
    if (!m_table)
        return false;
    m_table->refresh();
    for (bool ok = m_table->first(); ok; ok = m_table->next()) {
        HistoryRow r;
        // A missing key becomes -1, the same value an unfilled HistoryRow has.
        r.intnr = intOf(m_table->value(u"INTNR")).value_or(-1);
        r.bnr = intOf(m_table->value(u"BNR")).value_or(-1);
        r.datum = dateOf(m_table->value(u"DATUM"));
        r.beginn = timeOf(m_table->value(u"Beginn")).time;
        r.kbz = textOf(*m_table, u"KBZ");
        r.anzahl = textOf(*m_table, u"Anzahl");
        r.lstnr = textOf(*m_table, u"Lstnr");
        r.lstName = textOf(*m_table, u"LstName");
        r.schicht = textOf(*m_table, u"Schicht");
        r.erledVon = textOf(*m_table, u"Erledvon");
        r.kuerzel = textOf(*m_table, u"KUERZEL");
        r.stornoId = textOf(*m_table, u"STORNOID");
        m_rows << r;
    }
    // The loop has run past the last record, so the cursor is put back on the first.
    m_table->first();
    return true;
}

bool ServiceHistory::makeCurrent(int index)
{
    if (!m_table || index < 0 || index >= m_rows.size())
        return false;
    return m_table->locate(QStringLiteral("INTNR"), m_rows.at(index).intnr);
}

int ServiceHistory::sign(const QList<int> &intnrs, ServiceRecords &records, const QString &loginName)
{
    if (!m_table)
        return 0;
    int signedCount = 0;
    for (int intnr : intnrs) {
        if (!m_table->locate(QStringLiteral("INTNR"), intnr))
            continue;
        const QString signerBefore = textOf(*m_table, u"Erledvon");
        // Signed and cancelled records are passed over, so an existing signature is not replaced.
        if (!signerBefore.isEmpty() || !textOf(*m_table, u"STORNOID").isEmpty())
            continue;
        // A scratch record with just the values the check reads. A refusal shows itself as an
        // emptied erledVon, and the table record is then left as it was.
        ServiceRecord check;
        check.datum = dateOf(m_table->value(u"DATUM"));
        check.intLstNr = intOf(m_table->value(u"INTLSTNR"));
        check.lstName = textOf(*m_table, u"LstName");
        check.erledVon = loginName;
        records.BtrPflegNachTABBeforePost(check);
        if (check.erledVon.isEmpty() || !m_table->edit())
            continue;
        if (m_table->setValue(u"Erledvon", loginName) && m_table->post()) {
            ++signedCount;
            // The signer read before the edit is passed on, not the new one; the guard above makes
            // it empty here.
            records.recordPosted(*m_table, signerBefore);
        } else
            m_table->cancel();
    }
    reload();
    return signedCount;
}

void ServiceHistory::close()
{
    if (m_table)
        m_table->close();
    m_table.reset();
    m_rows.clear();
}

} // namespace trovix::services
