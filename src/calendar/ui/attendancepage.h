#pragma once

#include "calendar/attendancesheet.h"
#include <QList>
#include <QPair>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace trovix::calendar::ui {

// Picks one line of a two-column list (code, name) and returns its code; empty when
// nothing was chosen.
using OneItemChooser = std::function<QString(const QList<QPair<QString, QString>> &lines, QWidget *parent)>;

// The house's one-item choice "Bitte wählen ..." with the calendar's column widths.
OneItemChooser attendanceFormChooser(const QString &settingsFolder);

// One day of the month calendar: a small box with the day number and the day's code
// with its name below. A touch toggles its selection, in the look of the button grids.
class DayCellWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumSide = 48;

    DayCellWidget(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    void display(const DayCell &cell, bool selected);
    const DayCell &cell() const { return m_cell; }
    bool isSelected() const { return m_selected; }

    // Where the caption goes and the font it is drawn in: the largest that lets the
    // whole caption fit the cell.
    QRect captionRect() const;
    QFont captionFont() const;
    QRect dayBoxRect() const;

Q_SIGNALS:
    void touched(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_index;
    DayCell m_cell;
    bool m_selected = false;
};

// The page "An- und Abwesenheiten" (AnwTabSheet): the current resident's month as 42
// day cells, Monday first, and the button that gives the selected days a code.
class AttendancePage : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        AttendanceSheet::Environment sheet;
        QString settingsFolder;        // the dialog close signal of the choice
    };

    explicit AttendancePage(Environment environment, QWidget *parent = nullptr);

    static QString enterCaption() { return QStringLiteral("Kalenderkürzel Auswählen und Eintragen"); }

    // The choice of a code; the page's own small dialog unless another is given.
    void setChooser(OneItemChooser chooser) { m_chooser = std::move(chooser); }

    // The resident the page shows; while the page is open it changes to him at once.
    // False when it stays with the resident shown, whose entered codes could not be
    // written (the nurse has been told); currentResident() is then still he.
    bool setCurrentResident(const CalendarResident &resident);
    const CalendarResident &currentResident() const { return m_resident; }

    // The page has been opened with the button's right level.
    void open(int rightLevel);
    // "Fertig": writes the month; false (and told) when it could not.
    bool finish();
    // "Abbruch": asks about unsaved codes, then leaves. False, the page staying open
    // with the codes, when they were to be saved and could not be.
    bool cancel();
    bool isOpen() const { return m_open; }

    AttendanceSheet &sheet() { return m_sheet; }
    DayCellWidget *cell(int index) const { return m_cells[size_t(index)]; }
    QPushButton *enterButton() const { return m_enter; }
    QLabel *monthLabel() const { return m_month; }

    // "Kalenderkürzel Auswählen und Eintragen".
    void chooseAndEnter();

private:
    void toggle(int index);
    void refresh();
    void updateEnterButton();

    Environment m_env;
    AttendanceSheet m_sheet;
    OneItemChooser m_chooser;
    CalendarResident m_resident;
    int m_rightLevel = 0;
    bool m_open = false;
    QLabel *m_month = nullptr;
    QWidget *m_grid = nullptr;
    std::array<DayCellWidget *, MonthView::kCells> m_cells{};
    QPushButton *m_enter = nullptr;
};

} // namespace trovix::calendar::ui
