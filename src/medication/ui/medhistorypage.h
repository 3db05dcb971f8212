#pragma once

#include "medication/medhistory.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace trovix::medication::ui {

class DayField;

// The rows of a medication history as the grid shows them: the texts, colours and
// strike-through of MedHistory, a mark at the current row.
class MedHistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // True for a cell that shows a flag by its colour alone (BTM, BED).
    static constexpr int MarkCellRole = Qt::UserRole + 1;

    void setHistory(const MedHistory *history);
    // After the history read its rows again, or its current row moved.
    void refresh();
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const MedHistory *m_history = nullptr;
    QList<HistoryColumn> m_columns;
};

// "gestellte Medikamente (Historie)" (GestMedSheet) and "Medikamentennachweis
// (Historie)" (MNachHistorie): one day of preparation or administration records, its
// day picked in a pop-up calendar, navigation, multi-selection, cancelling and (for
// the preparations) signing. Everything it shows and does comes from the history tab
// of the page's logic, attached while the page is open.
class MedHistoryPage : public QWidget {
    Q_OBJECT

public:
    struct Names {
        QString page;
        QString grid;
        QString day;
        QString multiSelect;
        QString first, prior, next, last;
        QString sign;          // empty: the page has no sign-off
        QString cancel;
        QString hint;          // empty: no stock hint
    };
    struct Environment {
        QString settingsFolder;                  // the dialog close signal of the calendar
        std::function<int()> rightLevel;         // the page's, as its button opened it
        std::function<int()> cancelLevel;        // of the button the cancel right is tied to
        std::function<void(const services::Storno::Info &)> showStornoInfo;
    };

    static Names preparationNames();
    static Names administrationNames();

    MedHistoryPage(const Names &names, Environment environment, QWidget *parent = nullptr);

    // The history tab of the opened page; nullptr when the page has ended.
    void attach(HistoryTab *tab, bool stockHint);
    HistoryTab *tab() const { return m_tab; }
    // Shows what the history holds now.
    void refresh();

    QTableView *grid() const { return m_grid; }
    MedHistoryModel *model() const { return m_model; }
    DayField *dayField() const { return m_day; }
    QCheckBox *multiSelect() const { return m_multi; }
    QPushButton *signButton() const { return m_sign; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *navigationButton(MedHistory::Move where) const;

    // A day chosen in the calendar of the day field.
    void pickDay(const QDate &day);
    void GridClickCell(int row);
    void moveTo(MedHistory::Move where);
    void SetMedWithUserBTNClick();
    void StornoBTNClick();
    // "Info" of the bottom bar: the cancellation of a cancelled record.
    void InfoBTNClick();

Q_SIGNALS:
    // After every change of the current row: "STORNIERT" in the status bar and whether
    // "Info" has something to show.
    void statusChanged(bool cancelled, bool infoEnabled);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
    void updateState();
    void syncSelection();

    Names m_names;
    Environment m_env;
    HistoryTab *m_tab = nullptr;
    MedHistoryModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    DayField *m_day = nullptr;
    QCheckBox *m_multi = nullptr;
    QPushButton *m_moves[4] = {};
    QPushButton *m_sign = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace trovix::medication::ui
