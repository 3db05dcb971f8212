#pragma once

#include "grids/gridranges.h"
#include "medication/medbuttons.h"

#include <QColor>
#include <QList>

namespace trovix::grids::ui {
class ButtonGrids;
class GridButton;
class WorkPlace;
} // namespace trovix::grids::ui

namespace trovix::medication::ui {

// The face of an item button whose dose is overdue while it is up: orange, since red
// is taken by the narcotic marker and a red face would hide it.
inline const QColor kOverdueFace{0xFF, 0xC0, 0x70};

// Lays `list` out in `area` on the grid engine: "alle" first, a new row for every
// resident, the red, yellow and blue markers from each item, the overdue face.
// False when there is nothing but "alle".
bool showMedButtons(grids::ui::ButtonGrids &grids, grids::ui::WorkPlace *area, const MedButtonList &list);

// The keys of the buttons of `range` that are down, in creation order; "alle" as -1
// first when it is down.
QList<int> downKeys(const grids::ui::ButtonGrids &grids, grids::Range range);

// Whether `button` was laid out as overdue.
bool isOverdueButton(const grids::ui::GridButton *button);

// Gives an overdue button its face back whenever it comes up again; once per engine.
void keepOverdueFaces(grids::ui::ButtonGrids &grids);

} // namespace trovix::medication::ui
