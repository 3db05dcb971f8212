#pragma once

#include <QColor>
#include <QString>

namespace trovix::nursecall {

// How an open call is shown on the idle screen.
struct CallNotice {
    static QString text(const QString &room) { return QStringLiteral("Ruf Zimmer ") + room; }
    static QString fontFamily() { return QStringLiteral("Tahoma"); }
    // The Windows colour 255 (0x00BBGGRR): red, for the letters and for their blink.
    static QColor colour() { return QColor(255, 0, 0); }
    static constexpr int kBlinkOnMs = 1000;
    static constexpr int kBlinkOffMs = 1000;
    // 60 points at exactly 800 pixels, 80 at 1024, 100 at 1280, 120 above 1280 and 40
    // at every other width.
    static int fontPointSize(int screenWidth);
};

} // namespace trovix::nursecall
