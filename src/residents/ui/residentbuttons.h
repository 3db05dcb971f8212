#pragma once

namespace trovix::grids::ui {
class ButtonGrids;
class WorkPlace;
} // namespace trovix::grids::ui

namespace trovix::residents {
class ResidentList;

namespace ui {

// The resident grid of the first step of the recording pages: "alle" and one button
// per resident of the filtered list who is not found absent on the way. True when at
// least one resident button was made.
bool GenBTRSelectButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *workArea, ResidentList &list);

} // namespace ui
} // namespace trovix::residents
