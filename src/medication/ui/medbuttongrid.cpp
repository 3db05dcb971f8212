/*
 * Lays a medication list out as buttons on the shared grid engine, reads back which of them are
 * down, and keeps the overdue face alive. The layout pass leaves a dynamic property on each
 * overdue button, and the toggled handler later reads that property to restore the face, so no
 * separate list of overdue buttons has to be kept in step with the grid.
 */
#include "medication/ui/medbuttongrid.h"

#include "grids/ui/buttongrid.h"

namespace trovix::medication::ui {

namespace {
const char *const kOverdueProperty = "trovixMedOverdue";
const char *const kWatchedProperty = "trovixMedOverdueWatched";
} // namespace

bool showMedButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *area, const MedButtonList &list)
{
    grids.beginGrid(list.range, area);
    for (const MedButtonItem &item : list.items) {
        if (item.isAll())
            continue;
        if (item.groupBreak) {
            // A resident whose buttons just filled a row has moved the top down already;
            // the break then needs only its gap, not a whole empty row besides.
            grids::GridLayout &layout = grids.layout();
            if (layout.column > layout.columns)
                layout.column = 1;
            grids.groupBreak();
        }
        grids.setNextCodes(item.shiftCode(), item.dateCode());
        grids::ui::GridButton *button =
            grids.addItem(list.range, area, QString::number(item.key), item.hint, item.label);
        if (button && item.overdue) {
            button->setProperty(kOverdueProperty, true);
            button->setState(false, kOverdueFace);
        }
    }
    // The codes of the last item must not carry over to whatever the engine lays out next.
    grids.setNextCodes(0, 0);
    return grids.finishGrid(list.range);
}

QList<int> downKeys(const grids::ui::ButtonGrids &grids, grids::Range range)
{
    QList<int> keys;
    if (const grids::ui::GridButton *all = grids.button(range, 0); all && all->isDown())
        keys << -1;
    for (const grids::ui::GridButton *button : grids.selectedButtons(range))
        keys << button->tag();
    return keys;
}

bool isOverdueButton(const grids::ui::GridButton *button)
{
    return button && button->property(kOverdueProperty).toBool();
}

void keepOverdueFaces(grids::ui::ButtonGrids &grids)
{
    // The mark sits on the engine itself, so a second call for the same engine adds no second
    // connection.
    if (grids.property(kWatchedProperty).toBool())
        return;
    grids.setProperty(kWatchedProperty, true);
    QObject::connect(&grids, &grids::ui::ButtonGrids::toggled, &grids, [](grids::ui::GridButton *button) {
        if (isOverdueButton(button) && !button->isDown())
            button->setState(false, kOverdueFace);
    });
}

} // namespace trovix::medication::ui
