/*
 * Rebuilds the resident buttons of the grid; the old ones are freed before the list is read, so a
 * list that is not open ends with false and no stale buttons.
 */
#include "residents/ui/residentbuttons.h"

#include "grids/ui/buttongrid.h"
#include "residents/residentlist.h"

namespace trovix::residents::ui {

bool GenBTRSelectButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *workArea, ResidentList &list)
{
    grids.freeRange(grids::Range::Residents);
    const QList<ResidentButtonItem> items = list.residentsForGrid();
    if (!list.isOpen())
        return false;
    grids.beginGrid(grids::Range::Residents, workArea);
    for (const ResidentButtonItem &item : items)
        grids.addItem(grids::Range::Residents, workArea, QString::number(item.intnr), item.kbz, item.label);
    return grids.finishGrid(grids::Range::Residents);
}

} // namespace trovix::residents::ui
