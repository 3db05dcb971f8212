#pragma once

namespace trovix::grids::ui {
class ButtonGrids;
class WorkPlace;
}

namespace trovix::stations {
class Station;

namespace ui {

// The shift grid of the services-by-plan and resident-catalogue pages. With
// `highlightCurrent` the button of the current shift starts selected. True when the
// station offers at least one shift.
bool GenShiftSelectButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *workArea, const Station &station,
                           bool highlightCurrent);

} // namespace ui
} // namespace trovix::stations
