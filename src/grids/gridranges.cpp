/*
 * Ties the button ranges to their codes and name prefixes, picks a button's colour and works out
 * the column geometry. Both lookups, rangeInfo and buttonName read one constant table, so names
 * are built and recognised from the same prefixes. The geometry starts at setScreenWidth, whose
 * stored column count and usable width feed buttonWidth and, through it, leftOfColumn.
 */
#include "grids/gridranges.h"

namespace trovix::grids {

namespace {
const std::array<RangeInfo, kRangeCount> &table()
{
    // Rows must stay in the order of Range's values, because rangeInfo uses the value as index.
    static const std::array<RangeInfo, kRangeCount> ranges{{
        {Range::Residents, QStringLiteral("B"), QStringLiteral("BTR"), 3, 60, 65, false},
        {Range::ServiceGroups, QStringLiteral("LG"), QStringLiteral("LG"), 3, 60, 65, false},
        {Range::Services, QStringLiteral("LS"), QStringLiteral("LST"), 3, 60, 65, false},
        {Range::Shifts, QStringLiteral("SH"), QStringLiteral("SCH"), 3, 60, 65, false},
        {Range::PlannedServices, QStringLiteral("LSP"), QStringLiteral("LSP"), 4, 80, 85, true},
        {Range::MedsToPrepare, QStringLiteral("MST"), QStringLiteral("MST"), 4, 80, 85, true},
        {Range::MedsToGive, QStringLiteral("MNA"), QStringLiteral("MNA"), 4, 80, 85, true},
    }};
    return ranges;
}
} // namespace

const RangeInfo &rangeInfo(Range range) { return table()[static_cast<size_t>(range)]; }

std::optional<Range> rangeOfCode(const QString &code)
{
    for (const RangeInfo &info : table())
        if (info.code == code)
            return info.range;
    return std::nullopt;
}

std::optional<Range> rangeOfName(const QString &name)
{
    // A name is prefix + digits only, so the prefix is what precedes the digits.
    qsizetype end = 0;
    while (end < name.size() && !name.at(end).isDigit())
        ++end;
    // The whole prefix is compared, with regard to case: "LSP0012" yields "LSP". The digits
    // themselves are not checked.
    const QString prefix = name.left(end);
    for (const RangeInfo &info : table())
        if (info.prefix == prefix)
            return info.range;
    return std::nullopt;
}

QString buttonName(Range range, int number)
{
    const RangeInfo &info = rangeInfo(range);
    // The width is a minimum: resident 7 becomes "BTR007", while 1000 stays uncut as "BTR1000".
    return info.prefix + QStringLiteral("%1").arg(number, info.digits, 10, QLatin1Char('0'));
}

SpecialColor GetSpecialUpColor(int shiftCode, int dateCode, const QDate &overdueReference)
{
    if (shiftCode == 0 || dateCode == 0 || dateCode < 10000000 || dateCode > 99999999)
        return {colors::normalUp, false};
    // Splits yyyymmdd: 20240315 gives 2024, 3 and 15. Overdue is tested before the shift, so it
    // overrides the shift colour; a date equal to the reference is not overdue.
    const QDate date(dateCode / 10000, dateCode / 100 % 100, dateCode % 100);
    // An impossible date (month 13) cannot be before anything; it falls through to the
    // shift colour rather than painting the button red.
    if (date.isValid() && overdueReference.isValid() && date < overdueReference)
        return {colors::overdue, true};
    switch (shiftCode) {
    case kNightAfterMidnightCode:
    case kNightCode:
        return {colors::nightShift, false};
    case kEarlyCode:
        return {colors::earlyShift, false};
    case kDayCode:
        return {colors::dayShift, false};
    case kLateCode:
        return {colors::lateShift, false};
    default:
        return {colors::normalUp, false};
    }
}

int GridLayout::columnsForScreenWidth(int screenWidth)
{
    if (screenWidth == 1024)
        return 3;
    if (screenWidth >= 1280)
        return 4;
    return 2;
}

void GridLayout::setScreenWidth(int screenWidth)
{
    columns = columnsForScreenWidth(screenWidth);
    usableWidth = screenWidth - 65;
}

// Integer division drops the remainder: a 1280 screen has 1215 usable, so four columns get 1135 /
// 4 = 283 each.
int GridLayout::buttonWidth() const { return (usableWidth - 80) / columns; }

// Columns count from 1 with gaps of 5: at width 283 they start at 5, 293, 581 and 869.
int GridLayout::leftOfColumn(int c) const
{
    const int w = buttonWidth();
    switch (c) {
    case 2:
        return w + 10;
    case 3:
        return 2 * w + 15;
    case 4:
        return 3 * w + 20;
    case 1:
        return 5;
    default:
        return 0;
    }
}

} // namespace trovix::grids
