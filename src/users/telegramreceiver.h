#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace trovix::users {

// What one received chunk led to. A chunk can complete at most one telegram, so there
// is at most one thing to report per chunk.
struct ReceiveResult {
    enum class Kind {
        Nothing,         // still collecting, noise dropped, or the same telegram again
        KeyTelegram,     // a new telegram whose check byte is right
        CheckByteWrong,  // a new telegram whose check byte is wrong
    };
    Kind kind = Kind::Nothing;
    QString telegram;    // the 18 hex characters, empty with Nothing

    bool operator==(const ReceiveResult &) const = default;
};

// Turns the bytes the key reader sends into key telegrams. No I/O: the port hands in
// every chunk as it arrived.
//
// The reader answers every poll, and a cheap reader wire picks up noise, so the
// telegram is collected three times in a row into three buffers (as hex text, two
// upper-case characters per byte) and taken only when all three are equal. A buffer
// that does not start with "02" or grows past one telegram is thrown away. Of the
// telegrams taken, only one that differs from the last one acted on is reported: the
// same key lying on the reader is one login, not one every poll; the empty-reader
// telegram in between is what lets the same key log in again.
class TelegramReceiver {
public:
    static constexpr int TelegramLength = 18;   // 9 bytes as hex text
    static constexpr int KeyLength = 12;        // 6 key bytes as hex text

    // Handles one chunk of received bytes.
    ReceiveResult receive(QByteArrayView chunk);

    // Forgets the buffers and the last telegram acted on, as after start-up.
    void reset();

    const QString &lastTelegram() const { return m_last; }

    // Two upper-case hex characters per byte.
    static QString toHex(QByteArrayView bytes);

    // The two upper-case hex digits of the exclusive-or of the six bytes that the twelve
    // hex digits of `keyId` stand for (either case). Empty when `keyId` is not twelve
    // hex digits: such a key has no check characters.
    static QString checkCharacters(const QString &keyId);

    // The nine bytes a reader sends for `keyId`: 0x02, the six key bytes, 0x03 and the
    // check byte. Empty when `keyId` is not twelve hex digits.
    static QByteArray telegramBytes(const QString &keyId);
    // The same as the 18-character text the receiver hands on ("02" + key + "03" +
    // check characters, upper case); what the key-message handler and the key table
    // use. Empty when `keyId` is not twelve hex digits.
    static QString telegramText(const QString &keyId) { return toHex(telegramBytes(keyId)); }

    // Whether an 18-character telegram carries the exclusive-or of its key bytes in its
    // last two characters. False for anything that is not such a telegram.
    static bool checkByteRight(const QString &telegram);

    // Characters 3 to 14 of a telegram.
    static QString keyIdentifier(const QString &telegram) { return telegram.mid(2, KeyLength); }

    // The error shown for a telegram whose check byte is wrong.
    static QString checkByteMessage(const QString &telegram);

private:
    // Appends the chunk to `buffer` if it is still collecting. True when the buffer has
    // just become complete: the rest waits for the next chunk.
    static bool collect(QString &buffer, const QString &hex, bool waitWhenComplete);
    static void dropIfNoTelegram(QString &buffer);
    ReceiveResult takeAccepted();

    QString m_first;
    QString m_second;
    QString m_third;
    QString m_accepted;
    QString m_last;
};

} // namespace trovix::users
