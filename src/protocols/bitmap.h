#pragma once

#include <QByteArray>

#include <functional>

namespace trovix::protocols {

struct BitmapPixel {
    unsigned char blue = 0xFF;
    unsigned char green = 0xFF;
    unsigned char red = 0xFF;
};

// A 24-bit Windows bitmap (BMP file bytes), as the main program's graphic fields keep a
// picture, painted without a display: `pixel(x, y)` is asked for every pixel, y counted
// from the bottom row up as the file stores its rows. Empty for a size of 0 or less.
QByteArray windowsBitmap(int width, int height, const std::function<BitmapPixel(int x, int y)> &pixel);

} // namespace trovix::protocols
