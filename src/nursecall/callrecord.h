#pragma once

#include <QByteArray>
#include <QString>

namespace trovix::nursecall {

// The nurse-call system's protocol record: one byte per character; the terminal reads
// the last one only.
struct CallRecord {
    // The record is the 34 bytes that begin 35 bytes before the end of the file; the
    // file's very last byte belongs to no record.
    static constexpr int kLength = 34;
    static constexpr int kDistanceFromEnd = 35;
    // Positions counted from 1, as the nurse-call system documents them.
    static constexpr int kRoomFrom = 5;
    static constexpr int kRoomLength = 4;
    static constexpr int kStatePosition = 30;
    static constexpr char kClearedState = '0';
};

// What the last record says.
struct CallReading {
    enum class Kind {
        Open,      // an open call from `room`
        Cleared,   // "0" at the state position
        Garbage,   // the room field holds no number: the display stays as it was
    };
    Kind kind = Kind::Garbage;
    QString room;        // without leading zeros ("0012" is "12")
    QByteArray field;    // the room field as read, for the log
};

// Reads a record of exactly CallRecord::kLength bytes; anything else is garbage. The
// room field is four decimal digits; blanks around them are allowed (a system that
// pads the field instead of filling it with zeros), anything else is garbage.
CallReading readCall(const QByteArray &record);

// The room field with every byte that is not printable ASCII written as \xNN, so that
// a line of garbage in the log stays one readable line.
QString printableField(const QByteArray &bytes);

} // namespace trovix::nursecall
