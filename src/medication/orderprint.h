#pragma once

// The doctor's order print: the current resident's live doctor's orders as a printed
// list, one block per order, grouped by order group, read from a fresh work copy of
// the station's order table.

#include "data/memtable.h"
#include "printing/lists/listcontext.h"

#include <QDate>
#include <QString>

#include <memory>

namespace trovix::data {
class Dataset;
class PxTable;
} // namespace trovix::data

namespace trovix::printing {
class Shading;
}

namespace trovix::medication {

// "Medikation (allg.)" for "A" ... "sonstige" for "I"; any other code keeps the caption
// of the group before it (`previous`, "Medikamentengruppe" before the first).
QString orderGroupCaption(const QString &code, const QString &previous);
inline const QString kFirstGroupCaption = QStringLiteral("Medikamentengruppe");

// The filter of the print, to the letter: the resident's orders that no doctor stopped
// and whose end is blank, 01.01.1900 or earlier, or `today` or later.
QString orderPrintFilter(int bnr, const QDate &today);

// An end on or before 01.01.1900 is the main program's way of writing "no end": the
// filter keeps such an order as open-ended, and the print shows no end for it.
bool endMeansOpen(const QDate &bis);

// "tägl. alle 2 Tage", "wöch. alle 2 Wochen", "wöch. (Mo,Do)"; empty for any other
// INTERVALL.
QString repetitionText(const data::Dataset &order);

// The cell of one intermediate dose: empty for a blank dose, "-" and "0"; else the
// dose, with " (" + the first five characters of its clock time + ")" when it has one.
QString intermediateDoseText(const QString &dose, const QString &clockTime);

// The print of one resident's orders (mode "H", current orders). Creating it opens
// what the print reads: the work copy of PD_ARZTVER (made by the consolidation),
// filtered to the resident's live orders, and tests for the resident table; a missing
// file is told and marks the print as failed.
class TPrintArztVerord {
public:
    TPrintArztVerord(const printlists::ListContext &context, int residentIntnr);
    ~TPrintArztVerord();
    TPrintArztVerord(const TPrintArztVerord &) = delete;
    TPrintArztVerord &operator=(const TPrintArztVerord &) = delete;

    bool failed() const { return m_failed; }

    // The report (QuickRep1): its bands and the rows of the orders. Empty when the
    // print failed; a resident without live orders gives a list without pages.
    printlists::PreparedList prepare();

    // The active ingredient and the category of the order at the cursor of `order`
    // from the medication master data, "-" when there is none.
    QString ActiveIngredientOf(const data::Dataset &order);
    QString CategoryOf(const data::Dataset &order);
    // Copies GP_MedStamm into MTMedikamente once; without the file every look-up gives "-".
    void LoadMedicationMaster();

    // The shading of the main order rows: white and silver in turn, one counter for the
    // whole program run, so that the next print goes on where the last one stopped.
    static const std::shared_ptr<printing::Shading> &rowShading();

private:
    QString masterValue(const data::Dataset &order, QStringView field);
    void fail(const QString &text);
    printing::Printout report(const QString &footer) const;

    const printlists::ListContext &m_context;
    int m_resident = -1;
    bool m_failed = false;
    std::shared_ptr<data::PxTable> Table1;
    data::MemTable MTMedikamente;
    bool m_masterLoaded = false;
};

// The list button "akt. ärztliche Verordnungen": the consolidation of PD_ARZTVER, the
// print of the resident `residentIntnr`, fitted to the page width.
printlists::PreparedList prepareCurrentOrders(const printlists::ListContext &context, int residentIntnr);

} // namespace trovix::medication
