/*
 * Keeps the residents' entry and exit periods in memory and tells which one, and which regular
 * code, applies to a day or a month. load() copies the rows of two tables through append(), which
 * also files each row's index under its resident, so a look-up walks just that resident's rows in
 * load order. Indexes stay right while the vector grows, but the pointers handed out by
 * periodsOf() and periodCovering() do not: append(), clear() and load() can invalidate them.
 */
#include "calendar/periods.h"

#include "calendar/calendardates.h"
#include "data/dataset.h"

namespace trovix::calendar {

// Both ends count as covered: with entry on 10 March and exit on 20 March, the 10th and the 20th
// are inside.
bool ResidencePeriod::covers(const QDate &day) const
{
    if (edat.isValid() && day < edat)
        return false;
    if (adat.isValid() && day > adat)
        return false;
    return true;
}

// Only months are compared, so one day is enough: a period from 31 March to 1 April covers both
// March and April.
bool ResidencePeriod::coversMonth(int year, int month) const
{
    const int key = monthKey(year, month);
    if (edat.isValid() && key < monthKey(edat))
        return false;
    if (adat.isValid() && key > monthKey(adat))
        return false;
    return true;
}

namespace {

struct Columns {
    int intnr, bnr, edat, adat, werk, saso, einGrund, ausGrund;
    // The columns are looked up once per table, before its rows are walked. A negative index marks
    // a column the table does not have, and valueAt() turns it into an empty value.
    explicit Columns(const data::Dataset &t)
        : intnr(t.fieldIndex(u"INTNR")), bnr(t.fieldIndex(u"BNR")), edat(t.fieldIndex(u"EDAT")),
          adat(t.fieldIndex(u"ADAT")), werk(t.fieldIndex(u"Anw_Werk")), saso(t.fieldIndex(u"Anw_SaSo")),
          einGrund(t.fieldIndex(u"EinGrund")), ausGrund(t.fieldIndex(u"AusGrund"))
    {
    }
};

data::Value valueAt(const data::Dataset &t, int field)
{
    return field >= 0 ? t.value(field) : data::Value();
}

} // namespace

void ResidencePeriods::load(data::Dataset *master, data::Dataset *eaZeiten)
{
    clear();
    if (master) {
        data::Dataset &btrStamm = *master;
        const Columns c(btrStamm);
        for (bool ok = btrStamm.first(); ok && !btrStamm.eof(); ok = btrStamm.next()) {
            const data::Value intnr = valueAt(btrStamm, c.intnr);
            if (data::isNull(intnr))
                continue;
            // In the master table INTNR is the resident's own number, so it goes into bnr, and -1
            // marks the row's origin.
            append({-1, intnr.toInt(), dateOfValue(valueAt(btrStamm, c.edat)), dateOfValue(valueAt(btrStamm, c.adat)),
                    textOfValue(valueAt(btrStamm, c.werk)), textOfValue(valueAt(btrStamm, c.saso)), QString(),
                    textOfValue(valueAt(btrStamm, c.ausGrund))});
        }
    }
    if (eaZeiten) {
        const Columns c(*eaZeiten);
        for (bool ok = eaZeiten->first(); ok && !eaZeiten->eof(); ok = eaZeiten->next()) {
            const data::Value bnr = valueAt(*eaZeiten, c.bnr);
            if (data::isNull(bnr))
                continue;
            const data::Value intnr = valueAt(*eaZeiten, c.intnr);
            // A missing INTNR becomes 0, which keeps the row distinct from a master row with its
            // -1.
            append({data::isNull(intnr) ? 0 : intnr.toInt(), bnr.toInt(), dateOfValue(valueAt(*eaZeiten, c.edat)),
                    dateOfValue(valueAt(*eaZeiten, c.adat)), textOfValue(valueAt(*eaZeiten, c.werk)),
                    textOfValue(valueAt(*eaZeiten, c.saso)), textOfValue(valueAt(*eaZeiten, c.einGrund)),
                    textOfValue(valueAt(*eaZeiten, c.ausGrund))});
        }
    }
    // Set even when both tables are null: an empty list counts as loaded too.
    m_loaded = true;
}

void ResidencePeriods::append(const ResidencePeriod &period)
{
    // The size before push_back() is the index the new row is about to get, so these two lines
    // must keep their order.
    m_byResident[period.bnr].append(int(m_rows.size()));
    m_rows.push_back(period);
}

void ResidencePeriods::clear()
{
    m_rows.clear();
    m_byResident.clear();
    m_loaded = false;
}

const QList<int> *ResidencePeriods::indexesOf(int bnr) const
{
    const auto it = m_byResident.constFind(bnr);
    return it == m_byResident.constEnd() ? nullptr : &it.value();
}

QList<const ResidencePeriod *> ResidencePeriods::periodsOf(int bnr) const
{
    QList<const ResidencePeriod *> out;
    if (const QList<int> *indexes = indexesOf(bnr)) {
        for (int i : *indexes)
            out.append(&m_rows[size_t(i)]);
    }
    return out;
}

const ResidencePeriod *ResidencePeriods::periodCovering(int bnr, const QDate &day) const
{
    if (const QList<int> *indexes = indexesOf(bnr)) {
        for (int i : *indexes) {
            const ResidencePeriod &p = m_rows[size_t(i)];
            if (p.covers(day))
                return &p;
        }
    }
    return nullptr;
}

QString ResidencePeriods::presenceCode(int bnr, const QDate &day, DayType type) const
{
    const ResidencePeriod *p = periodCovering(bnr, day);
    return p ? p->code(type) : QString();
}

// When two periods touch the same month, the earlier row supplies the code for all of it.
// ensureMonthRecord() uses this only as a month-wide default and asks day by day when an entry or
// exit falls in the month.
QString ResidencePeriods::presenceCode(int bnr, int year, int month, DayType type) const
{
    if (const QList<int> *indexes = indexesOf(bnr)) {
        for (int i : *indexes) {
            const ResidencePeriod &p = m_rows[size_t(i)];
            if (p.coversMonth(year, month))
                return p.code(type);
        }
    }
    return {};
}

QDate ResidencePeriods::entryDateInMonth(int bnr, int year, int month) const
{
    for (const ResidencePeriod *p : periodsOf(bnr)) {
        // Validity is tested first because an open end has no month to compare.
        if (p->edat.isValid() && monthKey(p->edat) == monthKey(year, month))
            return p->edat;
    }
    return {};
}

QDate ResidencePeriods::exitDateInMonth(int bnr, int year, int month) const
{
    for (const ResidencePeriod *p : periodsOf(bnr)) {
        if (p->adat.isValid() && monthKey(p->adat) == monthKey(year, month))
            return p->adat;
    }
    return {};
}

// Load order decides and dates are not compared: a row from the second table comes after the
// resident's master row.
QDate ResidencePeriods::latestEntryDate(int bnr) const
{
    const QList<int> *indexes = indexesOf(bnr);
    return indexes && !indexes->isEmpty() ? m_rows[size_t(indexes->last())].edat : QDate();
}

QDate ResidencePeriods::latestExitDate(int bnr) const
{
    const QList<int> *indexes = indexesOf(bnr);
    return indexes && !indexes->isEmpty() ? m_rows[size_t(indexes->last())].adat : QDate();
}

bool ResidencePeriods::hasSeveralPeriods(int bnr) const
{
    const QList<int> *indexes = indexesOf(bnr);
    return indexes && indexes->size() > 1;
}

bool ResidencePeriods::residesInMonth(int bnr, int year, int month) const
{
    const QList<int> *indexes = indexesOf(bnr);
    // Unknown residents are let through here although periodCovering() finds nothing for them, so
    // a month record can still be made from the caller's regular codes.
    if (!indexes || indexes->isEmpty())
        return true;
    for (int i : *indexes) {
        if (m_rows[size_t(i)].coversMonth(year, month))
            return true;
    }
    return false;
}

} // namespace trovix::calendar
