#pragma once

#include "grids/gridranges.h"

#include <QDate>
#include <QList>
#include <QString>

namespace trovix::medication {

// A button of a medication grid as the page lays it out: label, key and markers come
// from here, the grid engine draws them.
struct MedButtonItem {
    int key = -1;                 // the record the button stands for; -1 is "alle"
    int bnr = -1;
    QString hint;                 // the resident's KBZ
    QString label;                // three lines
    QString value;                // the dose the button gives (administration grids)
    bool narcotic = false;        // red marker: BTM
    bool secondMarker = false;    // yellow on "MST" (stock), blue on "MNA" (resident absent)
    bool groupBreak = false;      // a new resident: a new row
    bool overdue = false;         // its station window ended more than an hour ago

    bool isAll() const { return key == -1; }
    // The two codes AddOneButton takes the markers from.
    int shiftCode() const { return narcotic ? grids::kMedMarkerOn : 0; }
    int dateCode() const { return secondMarker ? grids::kMedMarkerOn : 0; }
};

struct MedButtonList {
    grids::Range range = grids::Range::MedsToPrepare;
    QList<MedButtonItem> items;   // "alle" first

    // GenMedStellSelectButtons and its kin return true when more than "alle" exists.
    bool hasMedications() const { return items.size() > 1; }
    const MedButtonItem *find(int key) const
    {
        for (const MedButtonItem &i : items) {
            if (i.key == key)
                return &i;
        }
        return nullptr;
    }
};

// "alle", key -1: the first button of every medication grid.
inline MedButtonItem allButton()
{
    MedButtonItem all;
    all.label = QStringLiteral("alle");
    all.hint = QStringLiteral("alle");
    return all;
}

} // namespace trovix::medication
