#pragma once

#include "services/servicehistory.h"
#include "services/storno.h"
#include "services/ui/serviceinfo.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;
class QTableView;

namespace trovix::shell {
struct ServicePageTerms;
}

namespace trovix::stations {
class Station;
}

namespace trovix::services::ui {

// The rows of the service history as the grid shows them: a cancelled row italic and
// struck through, every row in the colour of its shift.
class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Datum, Uhrzeit, Betreuter, Anzahl, LstNr, LstName, Schicht, ErledVon, StornoId, ColumnCount };

    HistoryModel(const stations::Station *station, QObject *parent = nullptr) : QAbstractTableModel(parent), m_station(station) {}

    void setResidentTerm(const QString &term);
    void setRows(const QList<HistoryRow> &rows);
    const HistoryRow &row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const stations::Station *m_station;
    QString m_residentTerm = QStringLiteral("Betreuter");
    QList<HistoryRow> m_rows;
};

// The page "Leistungsnachweis (Historie)" (LstNachHistorie).
class ServiceHistoryPage : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        ServiceHistory *history = nullptr;
        Storno *storno = nullptr;
        const stations::Station *station = nullptr;
        ServiceRecords *records = nullptr;                 // the sign-off checks of a signature
        std::function<QString()> loginName;                // who signs and edits: the login of now
        QString residentTerm = QStringLiteral("Betreuter");   // Cap9
        std::function<int()> catalogueLevel;               // the right level of PgmBTN4
        std::function<void(const Storno::Info &)> showStornoInfo;
        // The right level of the page as its program button opened it; 2 or less only reads.
        std::function<int()> rightLevel;
        // What the service information window needs of the terminal (messages, close
        // signal, keyboard); the login name and the record's access are the page's.
        std::function<TLstgInfoScreen::Setup()> infoSetup;
        // The day field's calendar: the day taken, or nothing. The house's calendar
        // dialog (DayDialog) unless a test says otherwise.
        std::function<std::optional<QDate>(const QDate &shown, QWidget *parent)> chooseDay;
    };

    static QString programName() { return QStringLiteral("Leistungsnachweis"); }

    explicit ServiceHistoryPage(Environment environment, QWidget *parent = nullptr);

    // The client's words, taken at every login.
    void setTerms(const shell::ServicePageTerms &terms);
    // Lists the records of `day` (of `resident`, -1 for all).
    void showDay(const QDate &day, int resident = -1);
    // The day listed; invalid until a day is shown after forget().
    QDate shownDay() const { return m_shownDay; }
    // The page that showed it has ended: the next one starts with today again.
    void forget();

    QTableView *grid() const { return m_grid; }
    HistoryModel *model() const { return m_model; }
    QPushButton *dayField() const { return m_day; }
    QCheckBox *multiSelect() const { return m_multi; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *infoButton() const { return m_info; }
    QPushButton *signButton() const { return m_sign; }

    // The day field: its calendar opens; the day taken there is listed.
    void LstHistDatumClick();
    void StornoBTNClick();
    void SetLstWithUserBTNClick();
    // "Info": the cancellation of a cancelled record, otherwise the service information
    // window on the record (editable by whoever signed it, or by anyone while unsigned).
    void InfoBTNClick();

Q_SIGNALS:
    // "STORNIERT" in the status bar while a cancelled record is current.
    void cancelledCurrent(bool cancelled);

protected:
    // Out of view (the recording tab again) no record of the list is current.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString loginName() const { return m_env.loginName ? m_env.loginName() : QString(); }
    void reload(int keepIntnr);
    void updateState();
    void move(int row);
    QList<int> selectedIntnrs() const;
    int currentRow() const;
    void showServiceInfo(int row);
    // The columns share the width of the list: the short ones as wide as their texts,
    // the resident and the service name the rest (also after the side panel folds).
    void fitColumns();

    Environment m_env;
    QDate m_shownDay;
    HistoryModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_day = nullptr;
    QCheckBox *m_multi = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_last = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_sign = nullptr;
};

} // namespace trovix::services::ui
