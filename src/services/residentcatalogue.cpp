/*
 * Copies the rows of the station's PD_BTRLeistKat that pass a filter into an in-memory work table
 * and turns that copy into button data. filterFor() builds the filter text, load() applies it and
 * refills the work table, and buttons() walks the result in the index order load() selected. The
 * object itself holds only the session; the rows stay in the work table that work() looks up by
 * name, so load() has to succeed before buttons() has rows to show.
 */
#include "services/residentcatalogue.h"

#include "data/memtable.h"
#include "data/session.h"
#include "grids/gridranges.h"
#include "services/catalogue.h"
#include "stations/stations.h"

namespace trovix::services {

using Folder = data::DatabaseSession::Folder;

namespace {

QString quotedText(const QString &text)
{
    QString inner = text;
    // A quote inside the text is doubled so that it does not end the literal early: O'Neil becomes
    // 'O''Neil'.
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace

ResidentCatalogue::ResidentCatalogue(data::DatabaseSession &session) : m_session(session) {}

bool ResidentCatalogue::tableExists() const
{
    return data::PxTable::exists(m_session.folder(Folder::Station), fileName());
}

QString ResidentCatalogue::filterFor(const QList<int> &residents, const QStringList &shiftCaptions, const QDate &today)
{
    // Only the first term goes without "or": residents 3 and 7 give "(BNR=3) or (BNR=7) ".
    QString who;
    for (int bnr : residents)
        who += (who.isEmpty() ? QStringLiteral("(BNR=") : QStringLiteral("or (BNR=")) + QString::number(bnr)
               + QStringLiteral(") ");
    QString shifts;
    for (const QString &caption : shiftCaptions)
        shifts += (shifts.isEmpty() ? QStringLiteral("(SCHICHT=") : QStringLiteral("or (SCHICHT="))
                  + quotedText(caption) + QStringLiteral(") ");
    const QString day = quotedText(ServiceCatalogue::dateText(today));
    // When either list is empty both conditions are dropped and the date alone restricts the rows.
    if (who.isEmpty() || shifts.isEmpty())
        return QStringLiteral("DATUM<=") + day;
    return QLatin1Char('(') + who + QStringLiteral(") and (") + shifts + QStringLiteral(") and (DATUM<=")
           + day + QLatin1Char(')');
}

data::MemTable &ResidentCatalogue::work() const
{
    return *m_session.workTable(workTableName());
}

bool ResidentCatalogue::load(const QString &filter, const std::function<QString(int)> &residentKbz)
{
    data::MemTable &work = this->work();
    // Closed before the lookup, so a missing file or a refused filter does not leave the previous
    // selection on show; buttons() returns an empty list for a closed table.
    work.close();
    // Stays false unless the callback runs through to its last line, which also covers a lookup
    // that never calls it.
    bool ok = false;
    m_session.lookup(Folder::Station, fileName(), [&](data::PxTable &source) {
        if (!source.setFilter(filter))
            return;
        source.setFiltered(true);
        data::FieldList fields = source.fields();
        for (data::FieldDef &def : fields)
            if (def.type == data::FieldType::AutoInc)
                def.type = data::FieldType::Long;   // the copy keeps the numbers, it does not draw new ones
        fields.append({QStringLiteral("BKBZ"), data::FieldType::Alpha, 80});
        work.setFields(fields);
        if (!work.loadFrom(source))
            return;
        for (bool more = work.first(); more; more = work.next()) {
            const QString kbz = residentKbz ? residentKbz(work.value(u"BNR").toInt()) : QString();
            // A row that refuses the short name is cancelled and stays in the copy without it; the
            // load goes on.
            if (!work.edit() || !work.setValue(u"BKBZ", kbz.left(80)) || !work.post())
                work.cancel();
        }
        work.addIndex(QStringLiteral("Intern"), {QStringLiteral("INTNR")});
        data::IndexOptions byName;
        byName.nameOrder = true;   // the residents in the order of a German dictionary
        // Resident first, then shift, keeps the buttons of one resident together, which the row
        // breaks of the grid depend on.
        work.addIndex(QStringLiteral("BTRKBZIDX"), {QStringLiteral("BKBZ"), QStringLiteral("SchichtIDX")}, byName);
        ok = work.setIndexName(QStringLiteral("BTRKBZIDX"));
    });
    return ok;
}

int ResidentCatalogue::shiftCode(const QString &name)
{
    if (name == stations::kNightAfterMidnight)
        return grids::kNightAfterMidnightCode;
    // The part before midnight shares the code of the whole night shift; only the part after
    // midnight has its own. An unknown name ends as 0.
    if (name == stations::kNightBeforeMidnight || name == stations::shiftName(stations::ShiftKind::Night))
        return grids::kNightCode;
    if (name == stations::shiftName(stations::ShiftKind::Early))
        return grids::kEarlyCode;
    if (name == stations::shiftName(stations::ShiftKind::Day))
        return grids::kDayCode;
    if (name == stations::shiftName(stations::ShiftKind::Late))
        return grids::kLateCode;
    return 0;
}

QList<ResidentServiceButton> ResidentCatalogue::buttons()
{
    QList<ResidentServiceButton> out;
    data::MemTable &work = this->work();
    if (!work.isOpen())
        return out;
    for (bool more = work.first(); more; more = work.next()) {
        ResidentServiceButton b;
        b.key = work.value(u"INTNR").toInt();
        b.bnr = work.value(u"BNR").toInt();
        const QString shift = work.value(u"SCHICHT").toString();
        // Three lines: the shift in brackets, the resident, then count and service, such as "2 x
        // Waschen".
        b.label = QLatin1Char('(') + shift + QStringLiteral(")\n") + work.value(u"BKBZ").toString() + QLatin1Char('\n')
                  + work.value(u"Anzahl").toString() + QStringLiteral(" x ") + work.value(u"LSTNAME").toString();
        b.shiftCode = shiftCode(shift);
        b.hasInfo = !work.value(u"Individual").toString().isEmpty();
        out << b;
    }
    return out;
}

void ResidentCatalogue::close()
{
    work().close();
}

} // namespace trovix::services
