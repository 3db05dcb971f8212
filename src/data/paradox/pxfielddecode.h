#pragma once

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxtextcache.h"
#include "data/paradox/pxvalueslot.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace trovix::data::paradox {

// decodeFixed() for the loops that decode every field of every record (scans,
// cursors, filters): the types of the documentation tables are read with one load
// each and built in the value's own storage, here in the caller; the rest go the
// general way.
Q_ALWAYS_INLINE Value decodeFieldValue(FieldType type, int declaredSize, const uchar *p, const CodePage *codePage)
{
    switch (type) {
    case FieldType::Long:
    case FieldType::AutoInc: {
        const quint32 raw = qFromBigEndian<quint32>(p);
        if (raw == 0)
            return {};
        return valueInPlace(int(qint32(raw ^ 0x80000000u)));
    }
    case FieldType::Date: {
        const quint32 raw = qFromBigEndian<quint32>(p);
        if (raw == 0)
            return {};
        const QDate d = dateFromParadoxDay(qint32(raw ^ 0x80000000u));
        return d.isValid() ? valueInPlace(d) : Value();
    }
    case FieldType::Time: {
        const quint32 raw = qFromBigEndian<quint32>(p);
        const qint32 ms = qint32(raw ^ 0x80000000u);
        if (raw == 0 || ms < 0 || ms >= 86400000)
            return {};
        return valueInPlace(QTime::fromMSecsSinceStartOfDay(ms));
    }
    case FieldType::Number:
    case FieldType::Currency: {
        quint64 raw = qFromBigEndian<quint64>(p);
        if (raw == 0)
            return {};
        // The sign bit flipped for positive values, all bits for negative ones.
        raw = (raw & (quint64(1) << 63)) ? raw & ~(quint64(1) << 63) : ~raw;
        double d;
        std::memcpy(&d, &raw, 8);
        return valueInPlace(d);
    }
    case FieldType::Alpha:
        return decodeAlpha(codePage, p, declaredSize);
    case FieldType::Short: {
        const quint16 raw = qFromBigEndian<quint16>(p);
        if (raw == 0)
            return {};
        return valueInPlace(int(qint16(raw ^ 0x8000u)));
    }
    case FieldType::Logical:
        if (p[0] == 0)
            return {};
        return valueInPlace(p[0] != 0x80);
    default:
        return decodeFixed(type, declaredSize, p, codePage);
    }
}

} // namespace trovix::data::paradox
