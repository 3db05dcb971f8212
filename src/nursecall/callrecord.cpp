/*
 * Sorts a record into open, cleared or garbage, and makes the room field fit for a log line.
 */
#include "nursecall/callrecord.h"

namespace trovix::nursecall {

CallReading readCall(const QByteArray &record)
{
    CallReading reading;
    if (record.size() != CallRecord::kLength)
        return reading;
    // Position 5 is index 4, so this takes bytes 4 to 7, before any verdict, so that garbage can
    // be logged.
    reading.field = record.mid(CallRecord::kRoomFrom - 1, CallRecord::kRoomLength);
    // Tested before the digits: a cleared record needs no valid room.
    if (record.at(CallRecord::kStatePosition - 1) == CallRecord::kClearedState) {
        reading.kind = CallReading::Kind::Cleared;
        return reading;
    }
    const QByteArray digits = reading.field.trimmed();
    if (digits.isEmpty())
        return reading;
    int room = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return reading;
        room = room * 10 + (c - '0');
    }
    reading.kind = CallReading::Kind::Open;
    reading.room = QString::number(room);
    return reading;
}

QString printableField(const QByteArray &bytes)
{
    QString out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal "\x41" cannot pass for an escaped byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            out += QChar(byte);
        else
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0'));
    }
    return out;
}

} // namespace trovix::nursecall
