/*
 * Supplies the ready-made callbacks for row values and page numbers, which read the scope only
 * when a band is laid out or painted, and the conversions from stored numbers to colours and tick
 * styles.
 */
#include "printing/bands.h"

namespace trovix::printing {

Dyn<QString> field(const QString &name)
{
    return [name](const Scope &scope) { return scope.row.text(name); };
}

Dyn<QVariant> key(const QString &name)
{
    return [name](const Scope &scope) { return scope.row.value(name); };
}

Dyn<QString> pageNumbers(const QString &pattern)
{
    // Each arg() fills the lowest-numbered marker left, so a pattern with only %2 would get the
    // page, not the count.
    return [pattern](const Scope &scope) { return pattern.arg(scope.page).arg(scope.pageCount); };
}

QColor colorFromNumber(qint64 number)
{
    if (number < 0 || number > 0xFFFFFF)
        return {};
    // 8093433 is 0x7B7EF9, which gives red 249, green 126 and blue 123.
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

std::optional<CheckBoxTick> tickStyleFrom(int value)
{
    switch (value) {
    case 0:
        return CheckBoxTick::tsCross;
    case 1:
        return CheckBoxTick::tsTick;
    default:
        return std::nullopt;
    }
}

QSizeF PageSetup::size() const
{
    return orientation == Orientation::Portrait ? QSizeF(210, 297) : QSizeF(297, 210);
}

} // namespace trovix::printing
