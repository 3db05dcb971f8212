#pragma once

#include "printing/bands.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QPaintDevice;
class QTextDocument;

namespace trovix::printing {

// One line of a measured text; lengths in millimetres from the top left corner of
// the text's area (its box less the padding).
struct TextLineBox {
    int start = 0, length = 0;
    double x = 0, y = 0, width = 0, height = 0, ascent = 0;
    // Rich text: the paragraph of the document and the line in it.
    int block = -1, lineInBlock = -1;
    double bottom() const { return y + height; }
};

struct MeasuredText {
    QString text;
    std::vector<TextLineBox> lines;
    double height = 0;
    // Rich text: the laid-out document, painted as it is; `lines` tell where its
    // lines lie, for breaking it over pages.
    std::shared_ptr<QTextDocument> document;
    // Keeps the lines that end within `height` millimetres, and the first line always.
    void truncate(double height);
};

// Breaks texts into lines with the metrics of the device they will be painted on, so
// that what the layout measured is what the page shows.
class TextMeasurer {
public:
    explicit TextMeasurer(QPaintDevice *device);

    // `width` in millimetres; `wrap` false keeps each paragraph on one line. Line
    // breaks in the text ("\n", "\r\n") start new lines; an empty paragraph keeps the
    // height of one line.
    MeasuredText measure(const QString &text, const Font &font, double width, Qt::Alignment align,
                         bool wrap) const;
    // The same for rich text; `align` is the default alignment of its paragraphs.
    MeasuredText measureRich(const QString &html, const Font &font, double width, Qt::Alignment align) const;
    QFont font(const Font &font) const;

    QPaintDevice *device() const { return m_device; }
    double pixelsPerMmX() const { return m_xPerMm; }
    double pixelsPerMmY() const { return m_yPerMm; }

private:
    void measureParagraph(MeasuredText &out, int start, int length, const QFont &font, double widthPx,
                          Qt::Alignment align, bool wrap) const;

    QPaintDevice *m_device;
    double m_xPerMm, m_yPerMm;
    mutable QHash<QString, QFont> m_fonts;
};

} // namespace trovix::printing
