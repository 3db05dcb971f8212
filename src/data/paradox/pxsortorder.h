#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::data::paradox {

// A sort order as a table header names it: its name (at the end of the field list),
// its number (at 0x29) and the code page its texts are written in.
struct SortOrderInfo {
    const char *id = nullptr;
    quint8 number = 0;
    int codePage = 0;
};

// The sort order of that name (exact spelling, as Borland writes it); nullptr if unknown.
const SortOrderInfo *sortOrderNamed(const QByteArray &id);

// The sort order a new table in `codePage` gets when none is asked for: the one Borland
// tools give it by default. nullptr where the code page has several and none is the
// default (the caller must choose) or none at all; `why` says which.
const SortOrderInfo *defaultSortOrder(int codePage, QString *why);

} // namespace trovix::data::paradox
