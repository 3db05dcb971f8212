#include "data/paradox/pxgraphic.h"

#include <QtEndian>

namespace trovix::data::paradox {

namespace {

constexpr quint16 kCount = 1;
constexpr quint16 kKind = 0x0100;

} // namespace

QByteArray graphicBlob(const QByteArray &picture)
{
    QByteArray out(kGraphicHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint16>(kCount, out.data());
    qToLittleEndian<quint16>(kKind, out.data() + 2);
    qToLittleEndian<quint32>(quint32(picture.size()), out.data() + 4);
    return out + picture;
}

bool graphicPicture(const QByteArray &blob, QByteArray *picture)
{
    // The length must account for every byte after it, so that a picture stored without
    // the header is not cut by bytes that merely look like one.
    if (blob.size() < kGraphicHeaderSize || qFromLittleEndian<quint16>(blob.constData()) != kCount
        || qFromLittleEndian<quint16>(blob.constData() + 2) != kKind
        || qFromLittleEndian<quint32>(blob.constData() + 4) != quint32(blob.size() - kGraphicHeaderSize))
        return false;
    *picture = blob.mid(kGraphicHeaderSize);
    return true;
}

} // namespace trovix::data::paradox
