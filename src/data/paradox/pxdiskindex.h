#pragma once

#include "data/paradox/pxmemindex.h"

#include <vector>

namespace trovix::data::paradox {

// Filters and ranges answered by the indexes on disk beside a keyed table: its
// primary index (.PX) and the secondary ones (.Xnn/.Ynn, .XGn/.YGn), for the leading
// index fields the plan narrows (whole numbers, dates, times). An index is used only
// while it is in step with the table (its stamp is the table's change count and it
// lists as many records); one out of step, damaged, or disagreeing with the blocks it
// leads to is left alone, and the caller answers another way.
//
// Under the table's shared lock after PxFile::refreshHeader(). True when an index
// served: `handles` then holds, in the table's natural order, every record whose
// fields lie in the plan's bounds (the filter still tests each row), and `name` the
// index file used.
bool lookupDiskIndex(PxFile &file, const PxIndexPlan &plan, std::vector<qint64> *handles, QString *name);

} // namespace trovix::data::paradox
