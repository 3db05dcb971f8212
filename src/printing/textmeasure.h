#pragma once

#include "printing/bands.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <vector>

class QPaintDevice;

namespace trovix::printing {

// One line of a measured text; lengths in millimetres from the top left corner of
// the text's area (its box less the padding).
struct TextLineBox {
    int start = 0, length = 0;
    double x = 0, y = 0, width = 0, height = 0, ascent = 0;
    double bottom() const { return y + height; }
};

struct MeasuredText {
    QString text;
    std::vector<TextLineBox> lines;
    double height = 0;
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
