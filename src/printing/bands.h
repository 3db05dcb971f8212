#pragma once

// How a list describes its printout: bands of fields, groups and page bands. The list
// says what goes where; layout.h decides which page it lands on. All lengths are
// millimetres, measured from the top left corner of the band, whose left edge is the
// page's left margin.

#include "printing/datasource.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace trovix::printing {

// What the callbacks of a band see while it is laid out.
struct Scope {
    // The row the band is printed for. Title, page header and page footer bands see
    // the row that is about to be printed (the last one after the end); summary bands
    // the last row. Invalid when the source has no rows.
    Row row;
    // The page the band is laid out on (1-based). A band that does not fit after it
    // was measured moves on to the next page with what it was measured with.
    int page = 0;
    // The number of pages: known only to texts marked `late`, 0 everywhere else.
    int pageCount = 0;
    // For detail bands: the outermost group level whose header was printed just before
    // this row (0 = the outermost group), or -1 when the row continues its groups.
    int groupStart = -1;
};

// A property that is either fixed or worked out per row and page.
template <typename T>
class Dyn {
public:
    Dyn() = default;
    template <typename U>
        requires(!std::same_as<std::remove_cvref_t<U>, Dyn> && !std::invocable<U &, const Scope &>
                 && std::constructible_from<T, U &&>)
    Dyn(U &&value) : m_value(std::forward<U>(value))
    {
    }
    template <typename F>
        requires(std::invocable<F &, const Scope &>
                 && std::convertible_to<std::invoke_result_t<F &, const Scope &>, T>)
    Dyn(F fn) : m_fn(std::move(fn))
    {
    }

    T operator()(const Scope &scope) const { return m_fn ? T(m_fn(scope)) : m_value; }

private:
    T m_value{};
    std::function<T(const Scope &)> m_fn;
};

// A row's value as printed (Row::text), for text fields.
Dyn<QString> field(const QString &name);
// A row's value as it is, for group keys.
Dyn<QVariant> key(const QString &name);
// A late text (see Text::late) from a pattern with %1 for the page and %2 for the
// page count: pageNumbers(u"Seite %1 von %2"_s).
Dyn<QString> pageNumbers(const QString &pattern);

// A colour as the shared tables store it: a Windows colour number with red in the low
// byte, then green, then blue (16777215 white, 8093433 light red). Negative numbers
// (system colours) and numbers above 0xFFFFFF give an invalid colour.
QColor colorFromNumber(qint64 number);

struct Font {
    QString family = QStringLiteral("DejaVu Sans");
    double points = 9;
    bool bold = false;
    bool italic = false;
};

enum Side : unsigned { NoSides = 0, LeftSide = 1, TopSide = 2, RightSide = 4, BottomSide = 8, AllSides = 15 };

struct Frame {
    unsigned sides = NoSides;
    double width = 0.2;
    QColor color = QColor(Qt::black);
    Qt::PenStyle style = Qt::SolidLine;
};

struct Text {
    double left = 0, top = 0, width = 0, height = 5;
    Dyn<QString> text;
    Font font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    Dyn<QColor> color = QColor(Qt::black);
    Dyn<QColor> background = QColor(Qt::transparent);
    Frame frame;
    // Room between the box and its text on every side.
    double padding = 0.5;
    // Wraps at word boundaries and makes the band as tall as its lines need; a band
    // taller than a page is split between two lines of such a text.
    bool grows = false;
    // Without `grows`: wraps inside the box (lines below it are left out, the first
    // line always shows) or keeps each paragraph on one line.
    bool wraps = true;
    // The text is Qt rich text (the HTML subset of QTextDocument): paragraphs, bold,
    // italic, underline, colours, sizes, lists. `font` is its default font, `color`
    // the colour of text that sets none. A split falls between lines as they follow in
    // the document, so tables side by side inside it do not split well.
    bool rich = false;
    // Worked out when the page is painted, when Scope::pageCount is known ("Seite x
    // von y"). Keeps its box; never grows.
    bool late = false;
    // Keeps its distance to the bottom edge of the band when the band grows.
    bool anchorBottom = false;
    Dyn<bool> visible = true;
};

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.2;
    Dyn<QColor> color = QColor(Qt::black);
    bool anchorBottom = false;
    Dyn<bool> visible = true;
};

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
    Dyn<QColor> fill = QColor(Qt::transparent);
    Frame frame{AllSides};
    bool anchorBottom = false;
    Dyn<bool> visible = true;
};

struct Image {
    double left = 0, top = 0, width = 0, height = 0;
    Dyn<QImage> image;
    // Fits the picture inside the box with its proportions; otherwise stretched.
    bool keepAspect = false;
    bool anchorBottom = false;
    Dyn<bool> visible = true;
};

// The printable check box of the lists. Its frame lies one unit inside the box; a
// checked box shows a cross (both diagonals) or a tick drawn with a pen one unit
// wider than the frame. One unit is CheckBoxUnit millimetres.
enum class CheckBoxTick { tsCross, tsTick };
// A tick style from a stored number (0 cross, 1 tick); none for any other number.
std::optional<CheckBoxTick> tickStyleFrom(int value);
constexpr double CheckBoxUnit = 0.25;

struct TQRCustomCheckBox {
    double left = 0, top = 0, width = 4, height = 4;
    Frame frame{AllSides};
    bool anchorBottom = false;
    Dyn<bool> visible = true;
};

struct TQRCheckBox : TQRCustomCheckBox {
    Dyn<bool> Checked = false;
    CheckBoxTick TickStyle = CheckBoxTick::tsCross;
};

using Element = std::variant<Text, Line, Box, Image, TQRCheckBox>;

// Alternating row backgrounds. Every printed instance of a band that holds it takes
// the next colour: 1st, 3rd, ... `odd`, 2nd, 4th, ... `even`. The count lives as long
// as the object, so a list that keeps one for the whole run continues the shading
// from one print to the next.
class Shading {
public:
    Shading(QColor odd, QColor even) : m_odd(std::move(odd)), m_even(std::move(even)) {}
    QColor next()
    {
        ++m_count;
        return (m_count % 2) ? m_odd : m_even;
    }
    qint64 count() const { return m_count; }
    void setCount(qint64 count) { m_count = count; }

private:
    QColor m_odd, m_even;
    qint64 m_count = 0;
};

struct Band {
    // For the reader of a list and for error texts; the layer does not use it.
    QString name;
    // The design height; the band grows when a growing text needs more.
    double height = 0;
    std::vector<Element> elements;
    // False suppresses the band for this row (or page).
    Dyn<bool> printIf = true;
    // Behind the whole band, margin to margin.
    Dyn<QColor> background = QColor(Qt::transparent);
    // Takes the place of `background` when set.
    std::shared_ptr<Shading> shading;
};

struct Group {
    // The group changes when the key of a row differs from the row before it; an
    // outer group's change starts all groups inside it anew.
    Dyn<QVariant> key;
    std::vector<Band> header;
    // Printed after the last row of the group, with that row.
    std::vector<Band> footer;
    // Every group after the first starts on a fresh page.
    bool startsNewPage = false;
    // A page that continues the group repeats, below the page header, the
    // `continuation` bands, or the header bands when there are none.
    bool repeatOnNewPage = false;
    std::vector<Band> continuation;
};

enum class Orientation { Portrait, Landscape };

// A4 in either orientation; margins in millimetres.
struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    double left = 10, top = 10, right = 10, bottom = 10;

    QSizeF size() const;
    double contentWidth() const { return size().width() - left - right; }
};

enum class WhenEmpty {
    // A source without rows still gives one page with title, page bands and summary.
    OnePage,
    // A source without rows gives a document without pages: no file is written.
    NoPages,
};

struct Printout {
    // The document's title in the PDF's information.
    QString title;
    PageSetup page;
    // Once, at the top of the first page, above the page header.
    std::vector<Band> titleBands;
    std::vector<Band> pageHeader;
    // Outermost first.
    std::vector<Group> groups;
    // Per row, one after the other; each band's printIf decides for itself.
    std::vector<Band> detail;
    // The detail bands of one row start on a fresh page together when they do not fit
    // in what is left of the page but would fit on a page of their own, so that the
    // lines of one entry are read together.
    bool keepDetailsTogether = false;
    // Once, after the last row's group footers.
    std::vector<Band> summary;
    // At the bottom margin of every page, stacked downwards.
    std::vector<Band> pageFooter;
    WhenEmpty whenEmpty = WhenEmpty::OnePage;
};

} // namespace trovix::printing
