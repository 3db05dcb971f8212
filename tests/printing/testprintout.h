#pragma once

// Small band descriptions the printing tests build their reports from.

#include "printing/bands.h"
#include "printing/datasource.h"

#include <QString>

#include <functional>

namespace trovix::test {

using namespace trovix::printing;

// A band of `height` millimetres with one text field across 100 mm.
inline Band textBand(const QString &name, double height, Dyn<QString> text, bool grows = false)
{
    Band band;
    band.name = name;
    band.height = height;
    Text field;
    field.width = 100;
    field.height = height;
    field.text = std::move(text);
    field.grows = grows;
    band.elements.push_back(std::move(field));
    return band;
}

// The page frame most tests use: a 10 mm page header "KOPF" and an 8 mm footer with
// "Seite x von y". A4 portrait with 10 mm margins leaves 259 mm for the list.
constexpr double FrameRoom = 297 - 10 - 10 - 10 - 8;

inline Printout framedPrintout()
{
    Printout printout;
    printout.pageHeader.push_back(textBand(QStringLiteral("header"), 10, QStringLiteral("KOPF")));
    Band footer = textBand(QStringLiteral("footer"), 8, pageNumbers(QStringLiteral("Seite %1 von %2")));
    std::get<Text>(footer.elements[0]).late = true;
    printout.pageFooter.push_back(std::move(footer));
    return printout;
}

inline QString rowId(int row)
{
    return QStringLiteral("ROW-%1").arg(row + 1, 3, 10, QLatin1Char('0'));
}

// `count` rows with "id" = ROW-001 ... and whatever `more` adds.
inline RowList numberedRows(int count, const std::function<void(int, QVariantHash &)> &more = {})
{
    RowList rows;
    for (int i = 0; i < count; ++i) {
        QVariantHash row{{QStringLiteral("id"), rowId(i)}};
        if (more)
            more(i, row);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace trovix::test
