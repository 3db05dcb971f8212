#pragma once

#include "medication/medenvironment.h"
#include "services/storno.h"

#include "data/value.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace trovix::data {
class PxTable;
}

namespace trovix::medication {

// One column of a history grid; hidden ones are there for the display rules.
struct HistoryColumn {
    QString field;
    QString title;
    bool visible = true;
    bool markOnly = false;       // a flag: the cell shows no text, only its colour
};

// The two history pages of medication: "gestellte Medikamente (Historie)" over the
// preparation records and "Medikamentennachweis (Historie)" over the administration
// records, each for one day and all residents. What the grid shows (columns, texts,
// colours), which row is current and which are selected, what the buttons may do on
// the current row, navigation, signing (preparations) and cancelling come from here;
// the page lays them out.
class MedHistory {
public:
    enum class Kind { Preparation, Administration };
    enum class Move { First, Prior, Next, Last };

    MedHistory(Kind kind, const MedEnvironment &env);
    ~MedHistory();
    MedHistory(const MedHistory &) = delete;
    MedHistory &operator=(const MedHistory &) = delete;

    Kind kind() const { return m_kind; }
    QList<HistoryColumn> columns() const;
    static QString cancelledLabel() { return QStringLiteral("STORNIERT"); }
    QString program() const;       // the name a cancellation records

    // Opens the table (reported when it is missing) and reads the day's records.
    bool show(const QDate &day);
    bool reload();
    QDate day() const { return m_day; }
    void close();

    int rowCount() const { return int(m_rows.size()); }
    int intnrAt(int row) const;
    bool isCancelled(int row) const;
    // The grid's text of a cell (columns() order), its colour (invalid: none), the
    // row's background (invalid: none) and whether it is drawn italic and struck out.
    QString displayText(int row, int column) const;
    QColor cellColor(int row, int column) const;
    QColor rowBackground(int row) const;
    bool struckOut(int row) const { return isCancelled(row); }

    // --- current row and selection ---------------------------------------------------
    int current() const { return m_current; }
    // "Auswahl mehrerer Datensätze erlauben": touches add rows to the selection.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multi; }
    // A touch on a row: it becomes current; with multi-selection it is added to or
    // taken from the selection, without it the selection is cleared.
    void click(int row);
    // The navigation buttons move the current row and clear the selection unless
    // multi-selection is on.
    bool move(Move where);
    QList<int> selectedRows() const;           // in grid order
    // What the sign and cancel buttons act on: the selection when it holds several
    // rows, else the current row.
    QList<int> targets() const;

    struct Status {
        bool cancelledShown = false;           // the "STORNIERT" label
        bool infoEnabled = false;
        bool cancelEnabled = false;
        bool signEnabled = false;              // SetMedWithUserBTN (preparation history)
        bool firstEnabled = false;
        bool priorEnabled = false;
        bool nextEnabled = false;
        bool lastEnabled = false;
    };
    // `rightLevel` is the page's; `cancelLevel` that of the program button the cancel
    // right is taken from. Cancelling needs both: a view-only page cancels nothing.
    Status status(int rightLevel, int cancelLevel) const;

    // SetMedWithUserBTNClick: the targets that are unsigned, valid and (with stock
    // management) in stock are signed by the login, each under its record's lock; one
    // signed meanwhile on another terminal is not signed again and the nurse is told.
    // Books no stock. Returns how many were signed; the selection is cleared.
    int signTargets();
    // The cancel button: the targets through the cancellation core (one question and
    // one reason for several). Returns how many were cancelled; the selection is cleared.
    int cancelTargets();
    // The cancellation entry of the current row, for the Info button.
    std::optional<services::Storno::Info> cancellationInfo() const;

private:
    struct Row {
        data::Record values;
    };
    QString fileName() const;
    int column(QStringView field) const;
    data::Value valueAt(int row, QStringView field) const;
    bool rowSignable(int row) const;
    void keepCurrent(int intnr);

    Kind m_kind;
    MedEnvironment m_env;
    std::shared_ptr<data::PxTable> m_table;
    data::FieldList m_fields;
    QDate m_day;
    QList<Row> m_rows;
    int m_current = -1;
    bool m_multi = false;
    QSet<int> m_selected;
};

// The history tab of a medication page: its grid's logic and the day it shows (today
// when the page opens, the day of step 1 once it was passed).
class HistoryTab {
public:
    HistoryTab(MedHistory::Kind kind, const MedEnvironment &env) : m_history(kind, env) {}

    MedHistory &history() { return m_history; }
    QDate day() const { return m_day; }
    void setDay(const QDate &day) { m_day = day; }
    // Entering the tab shows its day; leaving it closes the table.
    bool enter() { return m_history.show(m_day); }
    void leave() { m_history.close(); }
    // A day picked in the calendar.
    bool pick(const QDate &day)
    {
        if (!day.isValid())
            return false;
        m_day = day;
        return m_history.show(day);
    }

private:
    MedHistory m_history;
    QDate m_day;
};

} // namespace trovix::medication
