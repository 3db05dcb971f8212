#include "stations/ui/shiftbuttons.h"

#include "grids/ui/buttongrid.h"
#include "stations/stations.h"

namespace trovix::stations::ui {

using grids::Range;

bool GenShiftSelectButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *workArea, const Station &station,
                           bool highlightCurrent)
{
    grids.beginGrid(Range::Shifts, workArea);
    for (const ShiftButtonItem &item : station.shiftButtonItems()) {
        grids::ui::GridButton *button = grids.addItem(Range::Shifts, workArea, item.key, item.label, item.label);
        // With the night split the captions carry "(vor/nach 0 Uhr)" and so never match
        // the current shift's plain name.
        if (button && highlightCurrent && button->caption() == station.currentShiftName())
            grids.MultiPanelUpDown(button);
    }
    return grids.finishGrid(Range::Shifts);
}

} // namespace trovix::stations::ui
