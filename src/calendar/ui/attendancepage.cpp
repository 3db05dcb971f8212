/*
 * Draws a resident's month as touchable day cells and lets the user give the selected days a code.
 * The sheet, m_sheet, holds the month, the selection and the entered codes; the cells keep only a
 * copy for painting. A touch travels from the cell's signal to toggle(), which changes the sheet
 * and redraws that cell, while larger changes go through refresh(), which copies everything from
 * the sheet again. The resident is set first, then open() loads his month, and finish() or
 * cancel() ends the work, closing only when the sheet agrees.
 */
#include "calendar/ui/attendancepage.h"

#include "common/clock.h"
#include "grids/gridranges.h"
#include "shell/ui/selectdialogs.h"
#include "shell/messages.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trovix::calendar::ui {

namespace {

const QStringList &weekdayNames()
{
    // Built once on the first call; the order matches the grid columns, so index 0 is Monday's
    // column.
    static const QStringList names = {QStringLiteral("Montag"),  QStringLiteral("Dienstag"),
                                      QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"),
                                      QStringLiteral("Freitag"), QStringLiteral("Samstag"),
                                      QStringLiteral("Sonntag")};
    return names;
}

QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::Red:
        return Qt::red;
    case Tone::Blue:
        return Qt::blue;
    // Black leaves the switch and shares the final return with any value outside the enumerators,
    // so a colour is returned in every case.
    case Tone::Black:
        break;
    }
    return Qt::black;
}

constexpr int kMargin = 3;
constexpr int kMinimumPointSize = 6;

} // namespace

// --- one day ---------------------------------------------------------------------

DayCellWidget::DayCellWidget(int index, QWidget *parent) : QWidget(parent), m_index(index)
{
    // The name counts from 1 with two digits: index 0 becomes AnwTag01, index 41 becomes AnwTag42.
    setObjectName(QStringLiteral("AnwTag%1").arg(index + 1, 2, 10, QLatin1Char('0')));
    setMinimumSize(kMinimumSide, kMinimumSide);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_Hover, false);
    // Hidden until display() gets a visible day. The qualified call makes plain that no override
    // is reached from the constructor.
    QWidget::setVisible(false);
}

void DayCellWidget::display(const DayCell &cell, bool selected)
{
    m_cell = cell;
    // A hidden cell never counts as selected, whatever the caller passes.
    m_selected = selected && cell.visible;
    setToolTip(cell.hint);
    setVisible(cell.visible);
    update();
}

QRect DayCellWidget::dayBoxRect() const
{
    // A third of the height, held between 16 and 28 pixels: a cell 48 high gets a box 22 wide and
    // 16 high, one 90 high gets 34 by 28 instead of growing to 30.
    const int side = std::clamp(height() / 3, 16, 28);
    return QRect(kMargin, kMargin, side + 6, side);
}

QRect DayCellWidget::captionRect() const
{
    const QRect box = dayBoxRect();
    // QRect::bottom() is the last row inside the box, not the one after it. For a 48 by 48 cell
    // the box ends at row 18, so the caption starts at row 20 and is 42 wide and 25 high, which
    // leaves the margin free below.
    return QRect(kMargin, box.bottom() + 2, width() - 2 * kMargin, height() - box.bottom() - 2 - kMargin);
}

QFont DayCellWidget::captionFont() const
{
    QFont f = font();
    f.setBold(m_cell.bold);
    const QRect area = captionRect();
    // Tries the widget's own size first and goes down a point at a time. A font set in pixels
    // reports a point size of -1, so the search then starts at the minimum. When nothing fits, the
    // loop ends with f at the minimum size, and paintEvent() has to shorten the text.
    for (int size = std::max(f.pointSize(), kMinimumPointSize); size >= kMinimumPointSize; --size) {
        f.setPointSize(size);
        const QRect needed = QFontMetrics(f).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, m_cell.caption);
        if (needed.width() <= area.width() && needed.height() <= area.height())
            return f;
    }
    return f;
}

void DayCellWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_selected ? grids::colors::selected : grids::colors::normalUp);
    p.setPen(QPen(m_selected ? QColor(0x40, 0x80, 0x40) : QColor(0xA0, 0xA0, 0xA0), m_selected ? 3 : 1));
    // An outline drawn with a pen reaches one pixel past the rectangle's width and height; without
    // the reduction the right and bottom edges would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect box = dayBoxRect();
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::white);
    p.drawRect(box);
    QFont dayFont = font();
    dayFont.setBold(true);
    p.setFont(dayFont);
    p.setPen(m_cell.dayRed ? Qt::red : Qt::black);
    p.drawText(box, Qt::AlignCenter, QString::number(m_cell.day));

    p.setFont(captionFont());
    p.setPen(toneColor(m_cell.tone));
    const QRect area = captionRect();
    // Shortens by total length, taking about three wrapped lines as the room: an area 42 wide
    // allows 126 pixels of text before the ellipsis.
    const QString text = QFontMetrics(p.font()).elidedText(m_cell.caption, Qt::ElideRight, area.width() * 3);
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void DayCellWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release to the cell that was pressed even when the pointer has left it, so
    // sliding off before letting go cancels the touch.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT touched(m_index);
}

bool DayCellWidget::event(QEvent *event)
{
    // The day box tells the holiday, the rest of the cell the form's name.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = dayBoxRect().contains(help->pos()) && !m_cell.dayHint.isEmpty() ? m_cell.dayHint
                                                                                             : m_cell.hint;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Handled here in full; passing it on would let QWidget show the tooltip set in display(),
        // also over the day box.
        return true;
    }
    return QWidget::event(event);
}

// --- the page ----------------------------------------------------------------------

OneItemChooser attendanceFormChooser(const QString &settingsFolder)
{
    // The folder is captured by value because the returned function outlives the reference it was
    // made from.
    return [settingsFolder](const QList<QPair<QString, QString>> &lines, QWidget *parent) {
        shell::ui::TTouch_SelOneItemForm form(settingsFolder, parent);
        // The name column keeps its width instead of filling the list.
        form.list()->header()->setStretchLastSection(false);
        form.list()->setColumnWidth(1, 369);
        for (const auto &[code, name] : lines)
            form.addItem(code, name);
        return form.run();
    };
}

// Members are initialised in the order the class declares them: m_env takes over the argument
// first, and the sheet and the chooser then read from m_env, not from the moved-from parameter.
// Keep that declaration order.
AttendancePage::AttendancePage(Environment environment, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_sheet(m_env.sheet),
      m_chooser(attendanceFormChooser(m_env.settingsFolder))
{
    setObjectName(QStringLiteral("AnwTabSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);

    m_month = new QLabel(this);
    m_month->setObjectName(QStringLiteral("AnwMonatLabel"));
    QFont big = m_month->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_month->setFont(big);
    m_month->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_month);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("AnwKalender"));
    auto *grid = new QGridLayout(m_grid);
    grid->setSpacing(3);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int column = 0; column < 7; ++column) {
        auto *name = new QLabel(weekdayNames().at(column), m_grid);
        name->setAlignment(Qt::AlignCenter);
        name->setMinimumWidth(DayCellWidget::kMinimumSide);
        if (column >= 5)
            name->setStyleSheet(QStringLiteral("color: red;"));
        grid->addWidget(name, 0, column);
        grid->setColumnStretch(column, 1);
    }
    for (int i = 0; i < MonthView::kCells; ++i) {
        auto *cell = new DayCellWidget(i, m_grid);
        // A hidden cell keeps its place: the weeks stay in their columns.
        QSizePolicy policy = cell->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        cell->setSizePolicy(policy);
        connect(cell, &DayCellWidget::touched, this, &AttendancePage::toggle);
        // Row 0 holds the weekday names, so cell 9 lands in row 2, column 2, the Wednesday of the
        // second week.
        grid->addWidget(cell, 1 + i / 7, i % 7);
        m_cells[size_t(i)] = cell;
    }
    // Only the week rows stretch; the row of names keeps its natural height.
    for (int row = 1; row <= 6; ++row)
        grid->setRowStretch(row, 1);
    layout->addWidget(m_grid, 1);

    m_enter = new QPushButton(enterCaption(), this);
    m_enter->setObjectName(QStringLiteral("AnwKuerzelBTN"));
    m_enter->setMinimumHeight(50);
    m_enter->setMinimumWidth(m_enter->fontMetrics().horizontalAdvance(enterCaption()) + 40);
    m_enter->setFocusPolicy(Qt::NoFocus);
    m_enter->setEnabled(false);
    connect(m_enter, &QPushButton::clicked, this, &AttendancePage::chooseAndEnter);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_enter);
    row->addStretch(1);
    layout->addLayout(row);
    // Must come last: it uses the label, the cells and the button created above.
    refresh();
}

bool AttendancePage::setCurrentResident(const CalendarResident &resident)
{
    // The same resident again (the bar refreshed): what is entered stays as it is.
    const bool same = m_open && m_sheet.isShown() && m_sheet.resident().intnr == resident.intnr;
    // Stored even while the page is closed, since open() loads the month of m_resident.
    m_resident = resident;
    if (!m_open || same)
        return true;
    m_sheet.open(m_resident, Clock::instance().today());
    refresh();
    // open() stays with the resident shown when his entered codes could not be written.
    if (m_sheet.resident().intnr != resident.intnr) {
        // Taken back from the sheet so that currentResident() names the one still shown; the
        // caller uses it to move its own selection back. If 17 is shown and 23 is refused, this
        // returns to 17.
        m_resident = m_sheet.resident();
        return false;
    }
    return true;
}

void AttendancePage::open(int rightLevel)
{
    // Set before refresh(), which needs the level to decide whether the button is enabled.
    m_rightLevel = rightLevel;
    m_open = true;
    m_sheet.open(m_resident, Clock::instance().today());
    refresh();
}

bool AttendancePage::finish()
{
    QString error;
    // Saving comes before closing: on failure the page stays open with its codes. Without a
    // message receiver, the false result is the only sign of it.
    if (!m_sheet.save(&error)) {
        if (m_env.sheet.messages)
            m_env.sheet.messages->error(error);
        return false;
    }
    m_sheet.close();
    m_open = false;
    refresh();
    return true;
}

bool AttendancePage::cancel()
{
    if (!m_sheet.discard())
        return false;
    m_sheet.close();
    m_open = false;
    refresh();
    return true;
}

void AttendancePage::toggle(int index)
{
    m_sheet.toggle(index);
    // Shows what the sheet holds after the touch, so a selection the sheet did not take over is
    // not painted. The other cells are left alone.
    m_cells[size_t(index)]->display(m_sheet.view().cells[size_t(index)], m_sheet.isSelected(index));
    updateEnterButton();
}

void AttendancePage::chooseAndEnter()
{
    // Asked again here, because this method is public and can be called without the button.
    if (!m_sheet.mayEnterCodes(m_rightLevel) || !m_chooser)
        return;
    QList<QPair<QString, QString>> lines;
    for (const AttendanceForm &form : m_sheet.calendarForms())
        lines.append({form.kbz, form.name});
    const QString code = m_chooser(lines, this);
    // An empty code means nothing was chosen; sheet and selection stay as they were.
    if (code.isEmpty())
        return;
    QString error;
    if (!m_sheet.enterCode(code, &error) && m_env.sheet.messages)
        m_env.sheet.messages->error(error);
    // Runs after a failed entry too, so the cells match whatever the sheet now holds.
    refresh();
}

void AttendancePage::refresh()
{
    const bool shown = m_sheet.isShown();
    m_month->setText(shown ? m_sheet.view().title : QString());
    m_grid->setVisible(shown);
    // The view is read only while a month is shown; otherwise each cell gets an empty DayCell, so
    // no day of the previous month remains in it.
    for (int i = 0; i < MonthView::kCells; ++i)
        m_cells[size_t(i)]->display(shown ? m_sheet.view().cells[size_t(i)] : DayCell(), m_sheet.isSelected(i));
    updateEnterButton();
}

void AttendancePage::updateEnterButton()
{
    m_enter->setVisible(m_sheet.isShown());
    // Depends on the sheet as well as the right level, which is why toggle() also calls this after
    // each change of the selection.
    m_enter->setEnabled(m_sheet.mayEnterCodes(m_rightLevel));
}

} // namespace trovix::calendar::ui
