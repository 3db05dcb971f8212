#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace trovix::grids {

// The seven kinds of touch-button grid. The order is the order of the switches of
// FreeWorkPlaces.
enum class Range { Residents, ServiceGroups, Services, Shifts, PlannedServices, MedsToPrepare, MedsToGive };
inline constexpr int kRangeCount = 7;

struct RangeInfo {
    Range range;
    QString code;      // what a builder passes ("B", "LG", "LS", "SH", "LSP", "MST", "MNA")
    QString prefix;    // what the buttons' names begin with
    int digits;        // running number, zero-padded
    int height;        // button height
    int rowStep;       // how far a full row moves the top down
    bool carriesCodes; // shift and date code (planned services and medications)
};

const RangeInfo &rangeInfo(Range range);
std::optional<Range> rangeOfCode(const QString &code);
// The range a button belongs to, by the prefix of its name. "LST" is tested before
// "LSP"'s shorter neighbours so that no prefix hides another.
std::optional<Range> rangeOfName(const QString &name);
QString buttonName(Range range, int number);

// Fixed colours of the grids.
namespace colors {
inline const QColor normalUp{0xF7, 0xF6, 0xF5};
inline const QColor selected{0x97, 0xEC, 0x8A};
inline const QColor allUp{0xF7, 0xF6, 0xF5};
inline const QColor allDown{0xB7, 0xBB, 0xF0};
inline const QColor specialUp{0xF7, 0xF6, 0xF5};
inline const QColor specialDown{0xF5, 0x2E, 0x23};
inline const QColor overdue{0xF5, 0x2E, 0x23};
inline const QColor nightShift{0xC0, 0x98, 0xFF};
inline const QColor earlyShift{0xFF, 0xFF, 0x90};
inline const QColor dayShift{0x30, 0x68, 0xFF};
inline const QColor lateShift{0x30, 0x98, 0x60};
inline const QColor firstMedMarker{0xFF, 0x00, 0x00};
inline const QColor secondMedMarkerPrepare{0xFF, 0xFF, 0x80};
inline const QColor secondMedMarkerGive{0x00, 0x00, 0xFF};
} // namespace colors

// Shift codes of planned-service buttons: 1000 + the shift index.
inline constexpr int kNightAfterMidnightCode = 1000;
inline constexpr int kEarlyCode = 1001;
inline constexpr int kDayCode = 1002;
inline constexpr int kLateCode = 1003;
inline constexpr int kNightCode = 1004;
// Medication buttons use 1001 in either code to switch on a marker bar.
inline constexpr int kMedMarkerOn = 1001;
inline constexpr int kNoDateCode = 20060101;

struct SpecialColor {
    QColor color;
    bool overdue = false;  // raises the mark the planned-services builder reads
};
// The up colour of a planned-service button: red when its date lies before the
// overdue reference date, else the colour of its shift.
SpecialColor GetSpecialUpColor(int shiftCode, int dateCode, const QDate &overdueReference);

// Where buttons go. One layout state is shared by all grids, as each builder resets
// it before it starts.
struct GridLayout {
    int columns = 2;
    int usableWidth = 0;
    int column = 1;
    int top = 5;
    int rowStep = 65;

    static int columnsForScreenWidth(int screenWidth);
    void setScreenWidth(int screenWidth);
    int buttonWidth() const;
    // Columns beyond the fourth are not positioned: a new panel's left stays 0.
    int leftOfColumn(int column) const;
};

} // namespace trovix::grids
