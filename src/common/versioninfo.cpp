#include "common/versioninfo.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace trovix {

namespace {

constexpr quint32 kSignature = 0xFEEF04BD;
constexpr qint64 kMaxScan = 64 * 1024 * 1024;

quint32 le32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

void put32(QByteArray *out, qsizetype at, quint32 v)
{
    v = qToLittleEndian(v);
    std::memcpy(out->data() + at, &v, 4);
}

} // namespace

QString FileVersion::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

FileVersion parseFileVersion(const QByteArray &bytes)
{
    // The block sits on a 4-byte boundary inside the resources; its structure version
    // (the word after the signature) tells a real block from a chance match.
    for (qsizetype at = 0; at + 16 <= bytes.size(); at += 4) {
        const char *p = bytes.constData() + at;
        if (le32(p) != kSignature)
            continue;
        const quint32 structVersion = le32(p + 4);
        if ((structVersion >> 16) > 1)
            continue;
        const quint32 ms = le32(p + 8);
        const quint32 ls = le32(p + 12);
        FileVersion v;
        v.major = int(ms >> 16);
        v.minor = int(ms & 0xFFFF);
        v.release = int(ls >> 16);
        v.build = int(ls & 0xFFFF);
        return v;
    }
    return {};
}

FileVersion readFileVersion(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseFileVersion(f.read(kMaxScan));
}

QByteArray makeVersionedStandIn(const FileVersion &version)
{
    // "MZ" so that it looks like what it stands in for, then a VS_FIXEDFILEINFO.
    QByteArray out(512, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    const qsizetype at = 256;
    put32(&out, at, kSignature);
    put32(&out, at + 4, 0x00010000);
    put32(&out, at + 8, (quint32(version.major) << 16) | quint32(version.minor & 0xFFFF));
    put32(&out, at + 12, (quint32(version.release) << 16) | quint32(version.build & 0xFFFF));
    put32(&out, at + 16, (quint32(version.major) << 16) | quint32(version.minor & 0xFFFF));
    put32(&out, at + 20, (quint32(version.release) << 16) | quint32(version.build & 0xFFFF));
    return out;
}

} // namespace trovix
