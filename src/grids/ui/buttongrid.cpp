/*
 * Builds the touch-button grids and turns taps into selections. A builder calls beginGrid, which
 * frees the old buttons, resets the shared layout and adds the "alle" button as number 0; addItem
 * then places the items one by one, with setNextCodes called beforehand for ranges that carry
 * codes. A tap goes from GridButton::clicked to MultiPanelUpDown, which changes state and colour,
 * emits toggled and, for a select-all button, runs back through itself for the chosen items. The
 * colour is part of the state: selection queries and the direction of a select-all read it. As one
 * layout serves all ranges, grids have to be filled one after another.
 */
#include "grids/ui/buttongrid.h"

#include "common/clock.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/progresswindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

#include <memory>

namespace trovix::grids::ui {

namespace {

const QFont &gridFont()
{
    // Built on first use rather than at program start, because a QFont needs the application
    // object to exist.
    static const QFont font = [] {
        QFont f(QStringLiteral("Tahoma"), 10, QFont::Bold);
        f.setStyleHint(QFont::SansSerif);
        return f;
    }();
    return font;
}

// Shows the wait cursor for the length of a scope, on early returns too. Qt keeps override cursors
// on a stack, so scopes may nest. A copy would pop the stack a second time, hence no copying.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Pads to at least three digits: 7 gives "007", while 1234 stays "1234".
QString threeDigits(int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

} // namespace

// Buttons have to be children of content(), not of the scroll area itself, or they would not
// scroll. setWidget hands the content widget to the scroll area, which deletes it.
WorkPlace::WorkPlace(const QString &name, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setFixedWidth(40);
    setFont(gridFont());
    m_content = new QWidget;
    m_content->setObjectName(name + QStringLiteral("Content"));
    setWidget(m_content);
    // The content follows the viewport's size but never shrinks below its minimum height, so the
    // minimum set in extendTo is what makes the area scroll.
    setWidgetResizable(true);
}

// Only grows the content, so the order in which buttons report their lower edge does not matter;
// freeRange sets it back to 0.
void WorkPlace::extendTo(int bottom)
{
    if (m_content->minimumHeight() < bottom)
        m_content->setMinimumHeight(bottom);
}

GridButton::GridButton(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setFont(gridFont());
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GridButton::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void GridButton::setCodes(int shiftCode, int dateCode)
{
    m_shiftCode = shiftCode;
    m_dateCode = dateCode;
}

// State and colour are set together because callers tell kinds of "down" apart by colour: green
// for an item, other colours for the select-all buttons.
void GridButton::setState(bool down, const QColor &color)
{
    m_down = down;
    m_color = color;
    update();
}

void GridButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, m_color);
    // Up: raised outer frame with a flat inner edge; down: both frames sunken.
    qDrawShadePanel(&p, r, palette(), m_down, 2);
    if (m_down)
        qDrawShadePanel(&p, r.adjusted(3, 3, -3, -3), palette(), true, 1);
    p.setPen(Qt::black);
    const QRect area = captionArea();
    shell::ui::drawFittedCaption(p, area, shell::ui::fitCaption(m_caption, font(), area.size()));
}

// The space left for the caption beside the child widgets, which are recognised by the start of
// their names. On a button 60 high, a picture at x 4 and 60 wide ends at 63, so the text starts at
// 69. A marker at y 53 lies in the lower half and lifts the bottom from 55 to 51; one at y 2 with
// height 5 moves the top from 4 to 8.
QRect GridButton::captionArea() const
{
    QRect area = rect().adjusted(6, 4, -6, -4);
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        const QString name = child->objectName();
        if (name.startsWith(QLatin1String("BTRPIC")))
            area.setLeft(std::max(area.left(), child->geometry().right() + 6));
        else if (name.startsWith(QLatin1String("MEDIN")) && child->y() < height() / 2)
            area.setTop(std::max(area.top(), child->geometry().bottom() + 2));
        else if (name.startsWith(QLatin1String("MEDIN")))
            area.setBottom(std::min(area.bottom(), child->y() - 2));
    }
    return area;
}

void GridButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

// A tap counts only when the left button went down and came up inside the widget, so sliding off
// cancels it. The flag is cleared before clicked is emitted, since the handlers may go on to free
// this very button.
void GridButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(this);
}

ButtonGrids::ButtonGrids(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // Reads m_options because the parameter has already been moved from.
    m_layout.setScreenWidth(m_options.screenWidth);
}

// Affects resident buttons added from now on; existing ones keep what they have.
void ButtonGrids::setResidentPictures(bool on, std::function<QPixmap()> picture)
{
    m_options.residentPictures = on;
    m_options.residentPicture = std::move(picture);
}

// The values stay in force for every later button of a code-carrying range until the next call, so
// set them before each addItem.
void ButtonGrids::setNextCodes(int shiftCode, int dateCode, bool hasInfoText)
{
    m_nextShiftCode = shiftCode;
    m_nextDateCode = dateCode;
    m_nextHasInfo = hasInfoText;
}

// Falls back to the current day when no valid reference date has been set.
QDate ButtonGrids::overdueReference() const
{
    return m_overdueReference.isValid() ? m_overdueReference : Clock::instance().today();
}

// Creates one button at the current layout position and appends it to its range. It moves the top
// down after the last column but leaves the column to beginGrid and addItem.
GridButton *ButtonGrids::AddOneButton(WorkPlace *workArea, const QString &key, QWidget *slot,
                                      const QString &rangeCode, const QString &hint, const QString &label)
{
    Q_UNUSED(slot)
    const std::optional<Range> range = rangeOfCode(rangeCode);
    // The hint is required as well as the key: without either, nothing is created and the caller
    // gets null.
    if (!workArea || key.isEmpty() || hint.isEmpty() || !range)
        return nullptr;
    WaitCursor wait;
    const RangeInfo &info = rangeInfo(*range);
    auto &buttons = m_buttons[index(*range)];
    // The number is the index in the list, so names restart at 0 once freeRange has emptied it.
    const int number = buttons.size();

    auto *button = new GridButton(buttonName(*range, number), workArea->content());
    button->setNumber(number);
    button->setCaption(label);
    bool isNumber = false;
    const int tag = key.trimmed().toInt(&isNumber);
    // A key that is not a whole number gets the same tag, -1, as the "alle" button with its key
    // "-1".
    button->setTag(isNumber ? tag : -1);
    button->setHint(hint);
    // Codes go in before the colour is chosen, as upColor and the markers read them. For planned
    // services the caller's hint is replaced by "Y" or "N", which MultiPanelUpDown later checks to
    // enable the info button.
    if (info.carriesCodes) {
        button->setCodes(m_nextShiftCode, m_nextDateCode);
        if (*range == Range::PlannedServices)
            button->setHint(m_nextHasInfo ? QStringLiteral("Y") : QStringLiteral("N"));
    }

    const int width = m_layout.buttonWidth();
    button->setGeometry(m_layout.leftOfColumn(m_layout.column), m_layout.top, width, info.height);
    const bool itemButton = !button->isSelectAll() && !button->isSpecialSelectAll();
    if (*range == Range::PlannedServices && itemButton)
        button->setState(false, upColor(button, *range));
    else
        button->setState(false, colors::normalUp);

    // Needs the geometry set above, since the bars and the picture are sized from the button.
    if ((*range == Range::MedsToPrepare || *range == Range::MedsToGive) && itemButton)
        addMedicationMarkers(button, *range, number);
    if (*range == Range::Residents && itemButton && m_options.residentPictures)
        addResidentPicture(button, number);

    connect(button, &GridButton::clicked, this, &ButtonGrids::MultiPanelUpDown);
    // Shown after its children exist: Qt shows them along with the parent, whereas a child added
    // to a visible widget would need its own show().
    button->show();
    workArea->extendTo(m_layout.top + info.height + 5);
    m_areas[index(*range)] = workArea;

    // With two columns and a row step of 65, a button in column 2 at top 5 moves the top to 70.
    // addItem wraps the column when the next item comes.
    if (m_layout.column == m_layout.columns)
        m_layout.top += m_layout.rowStep;
    buttons.append(button);
    return button;
}

// For medications the two codes are switches, not a shift and a date. When preparing, both bars
// share the lower edge, one half each; when giving, the second runs along the upper edge.
// captionArea relies on these positions to keep the text clear.
void ButtonGrids::addMedicationMarkers(GridButton *button, Range range, int number)
{
    const int width = button->width();
    const int height = button->height();
    auto bar = [button](const QString &name, const QColor &color, const QRect &geometry) {
        auto *frame = new QFrame(button);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setAutoFillBackground(true);
        QPalette pal = frame->palette();
        pal.setColor(QPalette::Window, color);
        frame->setPalette(pal);
        frame->setGeometry(geometry);
        // Lets taps pass through to the button beneath.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    };
    if (button->shiftCode() == kMedMarkerOn)
        bar(QStringLiteral("MEDINA") + threeDigits(number), colors::firstMedMarker,
            QRect(3, height - 7, width / 2 - 3, 5));
    if (button->dateCode() == kMedMarkerOn) {
        if (range == Range::MedsToPrepare)
            bar(QStringLiteral("MEDINB") + threeDigits(number), colors::secondMedMarkerPrepare,
                QRect(width / 2, height - 7, width / 2 - 2, 5));
        else
            bar(QStringLiteral("MEDINB") + threeDigits(number), colors::secondMedMarkerGive,
                QRect(2, 2, width - 4, 5));
    }
}

void ButtonGrids::addResidentPicture(GridButton *button, int number)
{
    auto *picture = new QLabel(button);
    picture->setObjectName(QStringLiteral("BTRPIC") + threeDigits(number));
    const int height = button->height() - 8;
    picture->setGeometry(4, 4, button->height(), height);
    picture->setAlignment(Qt::AlignCenter);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a provider or with a null pixmap the label stays empty but still takes its room, so
    // captions of all residents line up.
    if (m_options.residentPicture) {
        const QPixmap pixmap = m_options.residentPicture();
        if (!pixmap.isNull())
            picture->setPixmap(pixmap.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

// Not a pure query: an overdue item also raises m_someOverdue, which is not lowered here. Use
// isOverdue to ask without that effect.
QColor ButtonGrids::upColor(const GridButton *button, Range range)
{
    if (range != Range::PlannedServices || button->isSelectAll() || button->isSpecialSelectAll())
        return colors::normalUp;
    const SpecialColor special = GetSpecialUpColor(button->shiftCode(), button->dateCode(), overdueReference());
    if (special.overdue)
        m_someOverdue = true;
    return special.color;
}

bool ButtonGrids::isOverdue(const GridButton *button) const
{
    return GetSpecialUpColor(button->shiftCode(), button->dateCode(), overdueReference()).overdue;
}

// Keeps the info button enabled exactly while there is a target.
void ButtonGrids::setInfoTarget(GridButton *target)
{
    m_infoTarget = target;
    if (m_info)
        m_info->setEnabled(target != nullptr);
}

void ButtonGrids::setInfoButton(QWidget *info)
{
    m_info = info;
    // Starts the new info button disabled, with no target carried over.
    setInfoTarget(nullptr);
}

// Flips one button, whether tapped or reached through a select-all. The range comes from the
// object name, so a button without a known prefix is ignored.
void ButtonGrids::MultiPanelUpDown(GridButton *button)
{
    if (!button)
        return;
    const std::optional<Range> range = rangeOfName(button->objectName());
    if (!range)
        return;
    // The select-all buttons of this range carry no service, so they must not touch the info
    // target.
    const bool plannedItem = *range == Range::PlannedServices && !button->isSelectAll()
                             && !button->isSpecialSelectAll();
    if (!button->isDown()) {
        if (button->isSelectAll())
            button->setState(true, colors::allDown);
        else if (button->isSpecialSelectAll())
            button->setState(true, colors::specialDown);
        else
            button->setState(true, colors::selected);
        // The service selected last decides the target; one without an info text clears it.
        if (plannedItem)
            setInfoTarget(button->hint() == QStringLiteral("Y") ? button : nullptr);
    } else {
        // While a select-all switches on, items already down stay down and emit nothing. Without
        // this they would flip up.
        if (m_setAll)
            return;
        if (button->isSelectAll())
            button->setState(false, colors::allUp);
        else if (button->isSpecialSelectAll())
            button->setState(false, colors::specialUp);
        else if (plannedItem) {
            button->setState(false, upColor(button, *range));
            // Releasing any planned service clears the target, even if it was another button.
            setInfoTarget(nullptr);
        } else
            button->setState(false, colors::normalUp);
    }
    // Emitted before the group runs, so listeners hear of the select-all button first and of its
    // items afterwards.
    Q_EMIT toggled(button);
    if (button->isSelectAll())
        MultiMultiPanelUpDown(button);
    else if (button->isSpecialSelectAll())
        MultiMultiSpecialPanelUpDown(button);
}

namespace {
// The progress window of a select-all over planned services or medications.
std::unique_ptr<shell::ProgressWindow> selectProgress(Range range, int count, const QString &settingsFolder,
                                                      QWidget *parent)
{
    // Ranges other than planned services and medications get no window, and toggleItems then runs
    // without one.
    QString what;
    if (range == Range::PlannedServices)
        what = QStringLiteral(" Leistungen.");
    else if (range == Range::MedsToPrepare || range == Range::MedsToGive)
        what = QStringLiteral(" Medikamenten.");
    else
        return nullptr;
    auto window = std::make_unique<shell::ProgressWindow>(
        QStringLiteral(" selektiere aus ") + QString::number(count) + what, 0, count, false, settingsFolder,
        parent ? parent->window() : nullptr);
    window->start();
    return window;
}
} // namespace

void ButtonGrids::MultiMultiPanelUpDown(GridButton *button)
{
    const std::optional<Range> range = rangeOfName(button->objectName());
    if (!range)
        return;
    // MultiPanelUpDown has already recoloured the button, so its colour tells the direction. The
    // special button is left out of planned services: toggling it would start a nested
    // toggleItems, which resets m_setAll in the middle of this run.
    toggleItems(*range, button, button->color() == colors::allDown,
                [planned = *range == Range::PlannedServices](const GridButton *item) {
                    return !(planned && item->isSpecialSelectAll());
                });
}

void ButtonGrids::MultiMultiSpecialPanelUpDown(GridButton *button)
{
    // Overdue by its date, not by its present colour: once selected an overdue item is
    // green, and toggling the special button up must still give it back.
    toggleItems(Range::PlannedServices, button, button->color() == colors::specialDown,
                [this](const GridButton *item) { return !item->isSpecialSelectAll() && isOverdue(item); });
}

// Sends the chosen items through MultiPanelUpDown, so each gets its colour and its toggled signal
// as if tapped. With setAll true, items already down are skipped; with false, each chosen item
// simply flips.
void ButtonGrids::toggleItems(Range range, GridButton *origin, bool setAll,
                              const std::function<bool(const GridButton *)> &chosen)
{
    WaitCursor wait;
    m_setAll = setAll;
    const auto &buttons = m_buttons[index(range)];
    std::unique_ptr<shell::ProgressWindow> progress;
    if (m_options.progressWindows)
        progress = selectProgress(range, buttons.size(), m_options.settingsFolder, origin);
    // Starts at 1 because number 0 is the "alle" button that beginGrid adds.
    for (int i = 1; i < buttons.size(); ++i) {
        GridButton *item = buttons.at(i);
        if (item && chosen(item))
            MultiPanelUpDown(item);
        if (progress)
            progress->step();
    }
    if (progress)
        progress->close();
    m_setAll = false;
}

void ButtonGrids::FreeWorkPlaces(bool residents, bool serviceGroups, bool services, bool shifts,
                                 bool plannedServices, bool medsToPrepare, bool medsToGive)
{
    // Must keep the order of Range, as the index is cast to it below.
    const std::array<bool, kRangeCount> chosen{residents, serviceGroups, services, shifts,
                                               plannedServices, medsToPrepare, medsToGive};
    for (int i = 0; i < kRangeCount; ++i)
        if (chosen[i])
            freeRange(static_cast<Range>(i));
}

void ButtonGrids::freeRange(Range range)
{
    auto &buttons = m_buttons[index(range)];
    // Runs even when the list is empty, so other widgets left in this area go too. Buttons of
    // other ranges in the same area stay.
    if (range == Range::Residents && m_planWorkPlace1) {
        const auto leftovers = m_planWorkPlace1->content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : leftovers)
            if (!qobject_cast<GridButton *>(w) || rangeOfName(w->objectName()) == Range::Residents) {
                w->hide();
                w->deleteLater();
            }
    }
    if (buttons.isEmpty())
        return;
    std::unique_ptr<shell::ProgressWindow> progress;
    if (m_options.progressWindows && range != Range::Shifts) {
        progress = std::make_unique<shell::ProgressWindow>(QString(), 0, buttons.size(), false,
                                                           m_options.settingsFolder,
                                                           m_areas[index(range)] ? m_areas[index(range)]->window()
                                                                                  : nullptr);
        progress->start();
    }
    for (const QPointer<GridButton> &button : buttons) {
        if (button) {
            if (button == m_infoTarget)
                setInfoTarget(nullptr);
            // Deleted later: the touch that led here may still be on a button's stack.
            button->hide();
            // The button lives on until the event loop deletes it. Without its name it cannot be
            // mistaken for a new button that reuses the number, and once disconnected a late tap
            // no longer reaches this object.
            button->setObjectName(QString());
            button->disconnect(this);
            button->deleteLater();
        }
        if (progress)
            progress->step();
    }
    buttons.clear();
    if (m_areas[index(range)]) {
        m_areas[index(range)]->content()->setMinimumHeight(0);
    }
    if (progress)
        progress->close();
}

// Looks for the item colour, so a pressed select-all button alone does not count.
bool ButtonGrids::oneIsSelected(Range range) const
{
    for (const QPointer<GridButton> &button : m_buttons[index(range)])
        if (button && button->color() == colors::selected)
            return true;
    return false;
}

GridButton *ButtonGrids::button(Range range, int number) const
{
    const auto &buttons = m_buttons[index(range)];
    // Null for a number outside the list and also for a button destroyed in the meantime.
    return number >= 0 && number < buttons.size() ? buttons.at(number).data() : nullptr;
}

QList<GridButton *> ButtonGrids::selectedButtons(Range range) const
{
    QList<GridButton *> result;
    const auto &buttons = m_buttons[index(range)];
    for (int i = 1; i < buttons.size(); ++i)
        if (buttons.at(i) && buttons.at(i)->color() == colors::selected)
            result.append(buttons.at(i));
    return result;
}

// Frees first so that "alle" becomes number 0, and clears the codes so that it does not take those
// of the last item built.
void ButtonGrids::beginGrid(Range range, WorkPlace *workArea)
{
    freeRange(range);
    const RangeInfo &info = rangeInfo(range);
    m_layout.top = 5;
    m_layout.rowStep = info.rowStep;
    m_layout.column = 1;
    setNextCodes(0, 0, false);
    AddOneButton(workArea, QStringLiteral("-1"), nullptr, info.code, QStringLiteral("alle"), QStringLiteral("alle"));
    ++m_layout.column;
}

GridButton *ButtonGrids::addItem(Range range, WorkPlace *workArea, const QString &key, const QString &hint,
                                 const QString &label)
{
    // The wrap waits until an item really follows; until then the column may stand one past the
    // last, a state groupBreak relies on.
    if (m_layout.column > m_layout.columns)
        m_layout.column = 1;
    GridButton *button = AddOneButton(workArea, key, nullptr, rangeInfo(range).code, hint, label);
    ++m_layout.column;
    return button;
}

// Gives the place of a button to the next item. With two columns and a row step of 65, hiding the
// button in column 2 at y 5 takes the layout from column 3, top 70 back to column 2, top 5. The
// hidden button keeps its number and its entry in the list.
void ButtonGrids::hideInPlace(GridButton *button)
{
    if (!button)
        return;
    button->hide();
    for (int c = 1; c <= m_layout.columns; ++c) {
        if (m_layout.leftOfColumn(c) == button->x()) {
            m_layout.column = c;
            m_layout.top = button->y();
            return;
        }
    }
}

void ButtonGrids::groupBreak()
{
    // After a full row the top has moved down already, though the column only wraps
    // with the next item: then, as at the start of a row, only the gap is added (a
    // whole empty row there would part two residents by more than a row of buttons).
    if (m_layout.column == 1 || m_layout.column > m_layout.columns) {
        m_layout.column = 1;
        m_layout.top += 20;
    } else {
        // The row is only partly filled, so the top has not moved yet: with a row step of 65 it
        // goes from 5 to 90.
        m_layout.column = 1;
        m_layout.top += m_layout.rowStep + 20;
    }
}

} // namespace trovix::grids::ui
