#pragma once

// Reads a written PDF back with poppler's command-line tools, as a second reader that
// shares no code with the writer.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Skips the calling test when poppler-utils are missing. Needs <QTest>.
#define TROVIX_NEED_POPPLER()                                                       \
    do {                                                                           \
        if (!trovix::test::havePoppler())                                          \
            QSKIP("pdftotext/pdftoppm (poppler-utils) not installed: scripts/deps.sh installs them"); \
    } while (false)

namespace trovix::test {

bool havePoppler();
// The text of every page as `pdftotext -layout` gives it; empty when it fails.
QStringList pdfPages(const QString &path);
// Page `page` (1-based) rendered at `dpi`; null when it fails.
QImage pdfPageImage(const QString &path, int page, int dpi);
// `pdfinfo` as key -> value ("Pages", "Page size", "Title").
QString pdfInfo(const QString &path, const QString &key);
// The rows of `pdffonts`, one per font, without the two heading lines.
QStringList pdfFonts(const QString &path);
// A word on a page as `pdftotext -bbox` places it, in millimetres from the page's top
// left corner.
struct PdfWord {
    int page = 0;
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};
QList<PdfWord> pdfWords(const QString &path);

// The first of `expected` that `text` lacks, each looked for after the one before it;
// empty when all are there in this order.
QString firstMissingInOrder(const QString &text, const QStringList &expected);

// The colour most pixels of a horizontal strip of `image` show, `yMm` millimetres from
// the top and from `leftMm` to `rightMm` from the left edge of the page rendered at
// `dpi`: a band's background, whatever text stands on it.
QColor majorityColour(const QImage &image, double leftMm, double rightMm, double yMm, int dpi);

// The vertical middle, in millimetres from the top, of the first word `text` on page
// `page`; -1 when there is none.
double middleOf(const QList<PdfWord> &words, const QString &text, int page = 1);

// All pages' text with the page breaks and the layout's runs of blanks and line
// breaks taken out, for checking that a text went through whole.
QString squeezed(const QString &text);

} // namespace trovix::test
