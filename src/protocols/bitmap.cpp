/*
 * Builds the bytes of a bitmap file in memory: two headers filled field by field, then the pixel
 * rows as the callback colours them.
 */
#include "protocols/bitmap.h"

#include <QtEndian>

namespace trovix::protocols {

QByteArray windowsBitmap(int width, int height, const std::function<BitmapPixel(int x, int y)> &pixel)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};
    // Every row is padded to a multiple of four bytes.
    const int rowBytes = (width * 3 + 3) & ~3;
    // With a width of 5, the 15 colour bytes round up to a row of 16. The limit of 4096 keeps this
    // product at 50331648 or less, well inside an int.
    const int pixelBytes = rowBytes * height;
    // Bytes not written below stay zero, the row padding among them.
    QByteArray bmp(54 + pixelBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(bmp.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(bmp.size()), p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    qToLittleEndian<quint32>(quint32(pixelBytes), p + 34);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const BitmapPixel c = pixel(x, y);
            uchar *px = p + 54 + y * rowBytes + x * 3;
            px[0] = c.blue;
            px[1] = c.green;
            px[2] = c.red;
        }
    }
    return bmp;
}

} // namespace trovix::protocols
