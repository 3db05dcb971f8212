#pragma once

#include "services/storno.h"

class QWidget;

namespace trovix::services::ui {

// Applies the record edit guard to every data-entry control inside `page`: edits,
// number and date fields, memos, list and combo boxes, check boxes, radio buttons and
// sliders. A control's tag is its dynamic property "tag" (an int): tag 9 follows
// `tag9Editable`, tags 10..999 count as 0. Data grids are always read-only.
void applyRecordEditGuard(QWidget *page, const RecordEditState &state);

} // namespace trovix::services::ui
