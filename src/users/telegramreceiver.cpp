/*
 * Gathers the bytes of a key reader into telegrams of 18 hex characters and reports each new one
 * with the verdict on its check byte. Chunks fill three buffers one after the other; when all
 * three agree, the text moves to the accepted buffer and takeAccepted() compares it with the last
 * one reported. The buffers and that last telegram persist between calls, so chunks must arrive in
 * order. The static functions build and check the same format.
 */
#include "users/telegramreceiver.h"

#include <optional>

namespace trovix::users {

namespace {

const QString kStart = QStringLiteral("02");

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

bool allHex(QStringView text)
{
    for (QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

// The bytes of a text of hex digits; nullopt when it is not one.
std::optional<QByteArray> bytesOf(QStringView hex)
{
    // Checked beforehand because QByteArray::fromHex() skips invalid characters instead of
    // failing.
    if (hex.size() % 2 != 0 || !allHex(hex))
        return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

// For the key "010203040506" the bytes 1 to 6 combine to 7, so the check characters are "07".
std::optional<quint8> xorOfKey(QStringView keyHex)
{
    if (keyHex.size() != TelegramReceiver::KeyLength)
        return std::nullopt;
    const std::optional<QByteArray> bytes = bytesOf(keyHex);
    if (!bytes)
        return std::nullopt;
    quint8 x = 0;
    for (char b : *bytes)
        x ^= quint8(b);
    return x;
}

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(uint(value), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ReceiveResult TelegramReceiver::receive(QByteArrayView chunk)
{
    const QString hex = toHex(chunk);
    // The chunk that completes a copy ends the call here; otherwise the same bytes would also be
    // put into the next buffer.
    if (collect(m_first, hex, true))
        return {};
    dropIfNoTelegram(m_first);
    if (m_first.size() == TelegramLength) {
        if (collect(m_second, hex, true))
            return {};
        dropIfNoTelegram(m_second);
        if (m_second.size() == TelegramLength) {
            // The third copy is compared as soon as it is complete: three telegrams are
            // enough, a fourth is not awaited.
            collect(m_third, hex, false);
            dropIfNoTelegram(m_third);
            if (m_third.size() == TelegramLength) {
                // If one copy differs, nothing is accepted and all three are collected anew.
                if (m_first == m_second && m_second == m_third)
                    m_accepted = m_first;
                m_first.clear();
                m_second.clear();
                m_third.clear();
            }
        }
    }
    return takeAccepted();
}

bool TelegramReceiver::collect(QString &buffer, const QString &hex, bool waitWhenComplete)
{
    // A full buffer refuses the chunk, which lets receive() offer it to the next one.
    if (buffer.size() >= TelegramLength)
        return false;
    buffer += hex;
    return waitWhenComplete && buffer.size() == TelegramLength;
}

// Also applied to partial buffers, so noise at the start is dropped before a full length is
// reached.
void TelegramReceiver::dropIfNoTelegram(QString &buffer)
{
    if (!buffer.startsWith(kStart) || buffer.size() > TelegramLength)
        buffer.clear();
}

ReceiveResult TelegramReceiver::takeAccepted()
{
    if (m_accepted.size() != TelegramLength) {
        dropIfNoTelegram(m_accepted);
        return {};
    }
    const QString telegram = m_accepted;
    m_accepted.clear();
    // The same key is not reported again until another telegram or reset() has replaced the
    // remembered one.
    if (telegram == m_last)
        return {};
    // Remembered before the check: a reader that keeps sending the same garbled
    // telegram shows its error once, not on every poll.
    m_last = telegram;
    return {checkByteRight(telegram) ? ReceiveResult::Kind::KeyTelegram : ReceiveResult::Kind::CheckByteWrong,
            telegram};
}

void TelegramReceiver::reset()
{
    m_first.clear();
    m_second.clear();
    m_third.clear();
    m_accepted.clear();
    m_last.clear();
}

QString TelegramReceiver::toHex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

QString TelegramReceiver::checkCharacters(const QString &keyId)
{
    const std::optional<quint8> x = xorOfKey(keyId);
    return x ? hexByte(*x) : QString();
}

QByteArray TelegramReceiver::telegramBytes(const QString &keyId)
{
    const std::optional<quint8> x = xorOfKey(keyId);
    if (!x)
        return {};
    QByteArray out;
    out.reserve(9);
    out.append(char(0x02));
    out.append(QByteArray::fromHex(keyId.toLatin1()));
    out.append(char(0x03));
    out.append(char(*x));
    return out;
}

bool TelegramReceiver::checkByteRight(const QString &telegram)
{
    if (telegram.size() != TelegramLength)
        return false;
    // Characters 0 and 1 are the start, 2 to 13 the key, and 16 and 17 the check byte.
    const std::optional<quint8> x = xorOfKey(QStringView(telegram).mid(2, KeyLength));
    const std::optional<QByteArray> check = bytesOf(QStringView(telegram).mid(16, 2));
    return x && check && quint8(check->at(0)) == *x;
}

QString TelegramReceiver::checkByteMessage(const QString &telegram)
{
    return QStringLiteral("CRC-Fehler bei der Datenübermittlung (seriell [Read:") + telegram + QStringLiteral("])!");
}

} // namespace trovix::users
