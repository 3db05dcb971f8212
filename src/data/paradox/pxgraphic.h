#pragma once

#include <QByteArray>

namespace trovix::data::paradox {

// A graphic field (type G) as Borland stores it in the blob file: a header of a 16-bit
// count (1), a 16-bit kind (0x0100) and the picture's length (32 bits, all
// little-endian), then the picture. The record's leader shows the picture itself.
constexpr int kGraphicHeaderSize = 8;

QByteArray graphicBlob(const QByteArray &picture);

// The picture inside `blob`; false where `blob` carries no such header (earlier
// versions of this engine stored the picture alone), and then the blob is the picture.
bool graphicPicture(const QByteArray &blob, QByteArray *picture);

} // namespace trovix::data::paradox
