/*
 * Copies planned services into a work table, turns its rows into button items and books chosen
 * ones as service records. SetPlanTABFilter() restricts the planned table and calls
 * BuildPlanWorkTable(), which fills m_work; the name filter and buttonItems() work on that copy
 * and have no effect before it exists. SaveLstByPlan() takes keys, appends a record for each
 * planned row it finds, sets SELECTED there and removes the row from the work list. The plan
 * filter leaves out selected rows, so a booked service does not return at the next build.
 */
#include "services/planworklist.h"

#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "grids/gridranges.h"
#include "services/catalogue.h"
#include "services/fieldvalues.h"

#include <QSet>

namespace trovix::services {

namespace {

// Doubles each quote inside the text so that it stays one literal in the filter: Tag's becomes
// 'Tag''s'.
QString quoted(const QString &text)
{
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

PlanWorkList::PlanWorkList(data::DatabaseSession &session) : m_session(session) {}

// Residents 3 and 7 with shift F give ((BNR=3) or (BNR=7) ) and ((SCHICHT='F') ) in front of the
// tail. If either list is empty, both conditions are left out, and the unselected services of all
// residents and shifts up to the day pass. The date test lets earlier days through, so services
// left open stay in the list.
QString PlanWorkList::planFilter(const QList<int> &residents, const QStringList &shifts, const QDate &planDate)
{
    QString who;
    for (int bnr : residents)
        who += (who.isEmpty() ? QStringLiteral("(BNR=") : QStringLiteral("or (BNR=")) + QString::number(bnr)
               + QStringLiteral(") ");
    QString when;
    for (const QString &shift : shifts)
        when += (when.isEmpty() ? QStringLiteral("(SCHICHT=") : QStringLiteral("or (SCHICHT=")) + quoted(shift)
                + QStringLiteral(") ");
    const QString tail = QStringLiteral("(Selected<>'True') and (DATUM<=") + filterDate(planDate) + QLatin1Char(')');
    if (who.isEmpty() || when.isEmpty())
        return tail;
    return QLatin1Char('(') + who + QStringLiteral(") ") + QStringLiteral("and ") + QLatin1Char('(') + when
           + QLatin1Char(')') + QStringLiteral(" and ") + tail;
}

bool PlanWorkList::SetPlanTABFilter(data::PxTable &planned, const QList<int> &residents, const QStringList &shifts,
                                    const QDate &planDate)
{
    if (!planned.isOpen())
        return false;
    if (!planned.setFilter(planFilter(residents, shifts, planDate)))
        return false;
    planned.setFiltered(true);
    return BuildPlanWorkTable(planned);
}

bool PlanWorkList::BuildPlanWorkTable(data::Dataset &planned)
{
    if (!planned.isOpen())
        return false;
    m_work = m_session.workTable(workTableName());
    m_work->close();
    data::FieldList fields = planned.fields();
    fields.append({QStringLiteral("Abwesend"), data::FieldType::Logical, 0});
    fields.append({QStringLiteral("DauerGesamt"), data::FieldType::Long, 0});
    m_work->setFields(fields);
    if (!m_work->loadFrom(planned))
        return false;
    // An ANZAHL of 2 and a Dauer of 15 give 30; if either is missing, DauerGesamt stays unset.
    // Abwesend is only added as a column here and gets no value.
    for (bool ok = m_work->first(); ok; ok = m_work->next()) {
        const std::optional<int> anzahl = intOf(m_work->value(u"ANZAHL"));
        const std::optional<int> dauer = intOf(m_work->value(u"Dauer"));
        if (anzahl && dauer && m_work->edit()) {
            m_work->setValue(u"DauerGesamt", *anzahl * *dauer);
            m_work->post();
        }
    }
    // The residents' short names in the order of a German dictionary wherever they sort.
    data::IndexOptions names;
    names.nameOrder = true;
    m_work->addIndex(QStringLiteral("KB"), {QStringLiteral("KBZ")}, names);
    m_work->addIndex(QStringLiteral("LeistNr"), {QStringLiteral("LstNr")});
    m_work->addIndex(QStringLiteral("LeistNa"), {QStringLiteral("LstName")});
    m_work->addIndex(QStringLiteral("SchichtNa"), {QStringLiteral("Schicht")});
    m_work->addIndex(QStringLiteral("Dat"), {QStringLiteral("Datum")});
    m_work->addIndex(QStringLiteral("Beg"), {QStringLiteral("Beginn")});
    m_work->addIndex(QStringLiteral("Coust1"), residentOrder().split(u';'), names);
    m_work->addIndex(QStringLiteral("Coust2"), timeOrder().split(u';'), names);
    // The leading empty entry stands for all services, as setServiceNameFilter() takes an empty
    // name as no filter. The names follow in the order of their first appearance.
    m_names = {QString()};
    QSet<QString> seen;
    for (bool ok = m_work->first(); ok; ok = m_work->next()) {
        const QString name = textOf(m_work->value(u"LstName"));
        if (!seen.contains(name)) {
            seen.insert(name);
            m_names << name;
        }
    }
    m_grouping = true;
    m_work->first();
    return true;
}

void PlanWorkList::setServiceNameFilter(const QString &name)
{
    if (!m_work)
        return;
    if (name.isEmpty()) {
        m_work->setFiltered(false);
        m_work->setFilter(QString());
        m_grouping = true;
        return;
    }
    m_work->setFilter(QStringLiteral("LstName=") + quoted(name));
    m_work->setFiltered(true);
    // With a single service shown, buttonItems() sets no group breaks; an empty name turns them on
    // again.
    m_grouping = false;
}

QList<PlanButtonItem> PlanWorkList::buttonItems(bool useTimeSorting, const QDate &planDate) const
{
    QList<PlanButtonItem> out;
    if (!m_work || !m_work->isOpen())
        return out;
    // Although the method is const, it switches the index and moves the cursor of the work table.
    m_work->setIndexName(useTimeSorting ? QStringLiteral("Coust2") : QStringLiteral("Coust1"));
    int previousBnr = -1;
    for (bool ok = m_work->first(); ok; ok = m_work->next()) {
        const QString kbz = textOf(m_work->value(u"KBZ"));
        if (kbz.isEmpty())
            continue;
        PlanButtonItem item;
        item.key = intOf(m_work->value(u"INTNR")).value_or(-1);
        item.bnr = intOf(m_work->value(u"BNR")).value_or(-1);
        item.hint = kbz;
        // The first item gets no break: residents 3, 3, 7 give one before the third item. In an
        // order that mixes residents, such as 3, 7, 3, each change gives a break. Skipped rows
        // without KBZ do not count as a change.
        item.groupBreak = m_grouping && !out.isEmpty() && item.bnr != previousBnr;
        previousBnr = item.bnr;
        const QDate datum = dateOf(m_work->value(u"DATUM"));
        const TimeValue beginn = timeOf(m_work->value(u"BEGINN"));
        QString head = datum.toString(QStringLiteral("dd.MM.yyyy"));
        if (beginn.time.isValid())
            head += QLatin1Char(' ') + beginn.time.toString(QStringLiteral("hh:mm"));
        const std::optional<int> anzahl = intOf(m_work->value(u"ANZAHL"));
        item.label = head + QStringLiteral(" (") + textOf(m_work->value(u"SCHICHT")) + QStringLiteral(")\n") + kbz
                     + QLatin1Char('\n') + (anzahl ? QString::number(*anzahl) : QString()) + QStringLiteral(" x ")
                     + textOf(m_work->value(u"LstName"));
        // A shift index of 4 becomes 1004, a missing one 1000. The date becomes year, month and
        // day in one number, so 5 March 2024 is 20240305 and a missing date 0. Both must be set
        // before GetSpecialUpColor() judges from them whether the service is overdue.
        item.shiftCode = 1000 + intOf(m_work->value(u"SCHICHTIDX")).value_or(0);
        item.dateCode = datum.isValid() ? datum.year() * 10000 + datum.month() * 100 + datum.day() : 0;
        item.info = !textOf(m_work->value(u"Individual")).isEmpty();
        item.overdue = grids::GetSpecialUpColor(item.shiftCode, item.dateCode, planDate).overdue;
        out << item;
    }
    return out;
}

void PlanWorkList::close()
{
    if (m_work)
        m_work->close();
    m_names.clear();
}

ServiceRecords::Saved SaveLstByPlan(ServiceRecords &records, ServiceCatalogue *catalogue, data::Dataset &planned,
                                    data::Dataset *workList, const QList<int> &keys)
{
    ServiceRecords::Saved saved;
    if (keys.isEmpty() || !planned.isOpen() || !records.open())
        return saved;
    // Taken once before the loop, so all records of this call start from the same stamp.
    const ServiceRecord stamp = records.stampedRecord();
    for (int key : keys) {
        // buttonItems() gives -1 to a row without INTNR. Such keys, and keys no longer found, are
        // passed over and appear in none of the counts.
        if (key < 0 || !planned.locate(QStringLiteral("INTNR"), key))
            continue;
        ServiceRecord record = stamp;
        record.bnr = intOf(planned.value(u"BNR")).value_or(-1);
        record.datum = dateOf(planned.value(u"DATUM"));
        record.intLstNr = intOf(planned.value(u"INTLSTNR"));
        record.anzahl = intOf(planned.value(u"ANZAHL"));
        record.lstnr = intOf(planned.value(u"LSTNR"));
        record.lstName = textOf(planned, u"LSTNAME");
        record.schicht = textOf(planned, u"SCHICHT");
        record.schichtColor = textOf(planned, u"SCHICHTCOLOR");
        record.schichtIdx = textOf(planned, u"SCHICHTIDX");
        record.verknuepf = textOf(planned, u"VERKNUEPF");
        const TimeValue beginn = timeOf(planned.value(u"BEGINN"));
        if (beginn.time.isValid())
            record.beginn = beginn.time;          // else the stamp's time with UseAutoTimeEntry
        record.individual = planned.hasField(u"Individual") ? planned.value(u"Individual").toString() : QString();
        record.grad = intOf(planned.value(u"Grad"));
        record.kbz = textOf(planned, u"KBZ");
        const std::optional<int> dauer = intOf(planned.value(u"Dauer"));
        // The planned row's own duration wins. GetMaxDauer() is asked only if that is missing and
        // both a catalogue and a service number are there.
        record.dauer = dauer ? dauer
                             : intOf(catalogue && record.intLstNr
                                         ? catalogue->GetMaxDauer(QString::number(*record.intLstNr),
                                                                  ServiceCatalogue::dateText(record.datum))
                                         : QString());
        // The append comes before the marking, so a refused record leaves its planned row
        // unselected and in the work list for another try. Unsigned records count twice: of three
        // keys with one refused and one unsigned, written is 2, unsignedCount 1 and refused 1.
        const ServiceRecords::Appended outcome = records.append(record);
        if (outcome == ServiceRecords::Appended::NotWritten) {
            ++saved.refused;
            continue;
        }
        ++saved.written;
        if (outcome == ServiceRecords::Appended::Unsigned)
            ++saved.unsignedCount;
        // The row is located by key again, so the marking does not depend on where the cursor
        // stands after the append.
        if (planned.locate(QStringLiteral("INTNR"), key) && planned.edit()) {
            planned.setValue(u"SELECTED", true);
            planned.post();
        }
        if (workList && workList->locate(QStringLiteral("INTNR"), key))
            workList->remove();
    }
    return saved;
}

} // namespace trovix::services
