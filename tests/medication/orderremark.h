#pragma once

// The orders the order worker writes, so that a reader can tell a whole one from a torn
// one: each remark names its order and has a length of its own (none, short, and long
// enough for the blob file's larger blocks).
#include <QString>

namespace trovix::test {

inline QString orderName(int seq)
{
    return QStringLiteral("Nachtrag-%1").arg(seq, 4, 10, QLatin1Char('0'));
}

inline QString orderRemark(int seq)
{
    const int length = seq % 4 == 0 ? 0 : seq % 4 == 1 ? 60 + seq % 50 : 1500 + (seq * 37) % 2000;
    if (length == 0)
        return {};
    QString text = QStringLiteral("Bemerkung zu ") + orderName(seq) + QLatin1Char(':');
    while (text.size() < length)
        text += QStringLiteral(" Wort%1").arg((text.size() + seq) % 97);
    return text;
}

} // namespace trovix::test
