/*
 * Holds an INI file in memory as a list of lines, each marked as section header, entry or other,
 * so that it can be edited and written back without losing what it does not understand. Loading
 * decodes the bytes and classifies the lines; lookups find the section header first and then scan
 * the entries up to the next header. Names match without regard to case, and the first match wins.
 * Setters and removers change just the list, so save() has to follow before a change reaches the
 * disk.
 */
#include "shell/settings/inifile.h"

#include "common/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace trovix::shell {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString &raw)
{
    // A lone quote character is too short to be a pair and stays. Just the outer pair goes: "'a'"
    // in double quotes becomes 'a' with its single quotes kept.
    if (raw.size() >= 2) {
        const QChar first = raw.front();
        if ((first == u'"' || first == u'\'') && raw.back() == first)
            return raw.mid(1, raw.size() - 2);
    }
    return raw;
}

} // namespace

QString decodeWindows1252(const QByteArray &bytes)
{
    // One byte gives exactly one character, so the size is known beforehand and the loop fills
    // every position of the uninitialized string.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(cp1252::toUnicode(uchar(bytes[i])));
    return out;
}

std::optional<QByteArray> encodeWindows1252(QStringView text, QChar *badChar)
{
    QByteArray out;
    out.reserve(text.size());
    // The walk goes over UTF-16 units, so for a character outside the basic plane `badChar` can
    // hold one half of the pair.
    for (QChar c : text) {
        const auto b = cp1252::fromUnicode(c.unicode());
        if (!b) {
            if (badChar)
                *badChar = c;
            return std::nullopt;
        }
        out.append(char(*b));
    }
    return out;
}

std::optional<int> parseDelphiInt(QStringView text)
{
    QStringView s = text;
    bool negative = false;
    // The sign comes before the base prefix: "-$10" gives -16.
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    // Catches the empty text as well as a bare sign or prefix such as "-" or "$".
    if (s.isEmpty())
        return std::nullopt;
    qint64 magnitude = 0;
    for (QChar c : s) {
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, hence the ASCII limit.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                          : (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    // Hexadecimal spells the 32 bits of the number, as Delphi's colour constants do
    // ($FF00000F is a negative integer); decimal must fit the signed range.
    if (base == 16) {
        // $FF00000F is 4278190095 as a magnitude and becomes -16777201 once its 32 bits are read
        // as signed.
        const auto bits = quint32(magnitude);
        const int value = int(bits);
        return negative ? -value : value;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // The limit in the loop lets magnitudes up to 4294967295 through, so the signed range needs
    // its own test: "-2147483648" passes, "2147483648" does not.
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

bool IniFile::load(const QString &path)
{
    // Cleared before the file is opened, so a failed load cannot leave the lines of an earlier
    // file behind.
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    loadFromBytes(bytes);
    return true;
}

void IniFile::loadFromBytes(const QByteArray &bytes)
{
    m_lines.clear();
    QString text = decodeWindows1252(bytes);
    if (text.isEmpty())
        return;
    // The final line feed ends the last line and does not start another. Without this, split()
    // would yield an extra empty line, and the file would grow by one line with each load and
    // save.
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList rawLines = text.split(u'\n');
    bool inSection = false;
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        Line line;
        line.text = rawLines.at(i);
        // The stored text carries no line ending, because toBytes() appends CRLF to each line.
        if (line.text.endsWith(u'\r'))
            line.text.chop(1);
        // Parsing works on a copy, so that the mark and the blanks cut off below stay in line.text
        // and are written back.
        QString body = line.text;
        // A UTF-8 mark written by some editor must not hide the first section.
        if (i == 0 && body.startsWith(QStringLiteral("\u00EF\u00BB\u00BF")))
            body = body.mid(3);
        const QString trimmed = body.trimmed();
        // The last bracket closes the name: "[A]B]" names the section "A]B", and text behind that
        // bracket is ignored.
        if (trimmed.startsWith(u'[') && trimmed.lastIndexOf(u']') > 0) {
            line.kind = Line::Section;
            line.name = trimmed.mid(1, trimmed.lastIndexOf(u']') - 1).trimmed();
            inSection = true;
        } else if (inSection && !trimmed.startsWith(u';')) {
            // The first equals sign separates key and value, so "a=b=c" is key "a" with value
            // "b=c". A line that starts with the sign has no key and stays Other, as does anything
            // before the first section.
            const qsizetype eq = trimmed.indexOf(u'=');
            if (eq > 0) {
                const QString key = trimmed.left(eq).trimmed();
                if (!key.isEmpty()) {
                    line.kind = Line::Entry;
                    line.name = key;
                    line.value = trimmed.mid(eq + 1).trimmed();
                }
            }
        }
        m_lines.append(line);
    }
}

std::optional<QByteArray> IniFile::toBytes(QString *error) const
{
    QByteArray out;
    for (const Line &line : m_lines) {
        // Only lines set by us are tested. A line that was loaded may hold a stray carriage return
        // inside and has to go out as it came.
        if (line.ours && (line.text.contains(u'\n') || line.text.contains(u'\r'))) {
            if (error)
                *error = QStringLiteral("Der Wert von %1 enthält einen Zeilenumbruch.").arg(line.name);
            return std::nullopt;
        }
        QChar bad;
        const auto bytes = encodeWindows1252(line.text, &bad);
        if (!bytes) {
            if (error)
                *error = QStringLiteral("Das Zeichen U+%1 in \"%2\" kann nicht in Windows-1252 geschrieben werden.")
                             .arg(bad.unicode(), 4, 16, QChar(u'0'))
                             .arg(line.text);
            return std::nullopt;
        }
        out += *bytes;
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(const QString &path, QString *error) const
{
    // Encoding comes first, so a text that cannot be written fails before the file on disk is
    // opened.
    const auto bytes = toBytes(error);
    if (!bytes)
        return false;
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, reason);
        return false;
    };
    // What the file held, to put back should a write straight into it (no temporary
    // file allowed in the folder) stop half way.
    QFile old(path);
    // Stays nullopt when there is no old file to read, and putBack then does nothing.
    const std::optional<QByteArray> before =
        old.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(old.readAll()) : std::nullopt;
    old.close();
    const auto putBack = [&] {
        // An unchanged size is taken to mean that the old content is still in place, as it is when
        // only the temporary file was written.
        if (!before || QFileInfo(path).size() == before->size())
            return;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(*before);
    };

    QSaveFile file(path);
    // Where no temporary file can be created, QSaveFile then writes directly into the target,
    // which is the case putBack exists for.
    file.setDirectWriteFallback(true);
    // Every byte must have reached the file before it replaces the old one: Qt 6.4's
    // commit() reports success for a file that a full disk left short or empty.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.flush()
                         && file.error() == QFileDevice::NoError && file.size() == bytes->size();
    if (!written) {
        // Fetched before cancelWriting() and commit(), which can change the error state.
        const QString reason = file.errorString();
        file.cancelWriting();
        // After cancelWriting() this commit discards the temporary file instead of replacing the
        // target, and it closes the file before putBack opens it again.
        file.commit();
        putBack();
        return fail(reason);
    }
    // The size is read once more from the path itself, since only that shows what the replacement
    // left there.
    if (!file.commit() || file.error() != QFileDevice::NoError || QFileInfo(path).size() != bytes->size()) {
        const QString reason = file.errorString();
        putBack();
        return fail(reason);
    }
    return true;
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).kind == Line::Section && sameName(m_lines.at(i).name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    // Gives the index one past the section's last line, which is the list size for the last
    // section.
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines.at(i).kind != Line::Section)
        ++i;
    return i;
}

qsizetype IniFile::findEntry(qsizetype header, const QString &key) const
{
    // Accepting -1 lets callers pass the result of findSection() straight in without testing it.
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Line::Entry && sameName(m_lines.at(i).name, key))
            return i;
    }
    return -1;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findEntry(findSection(section), key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const qsizetype at = findEntry(findSection(section), key);
    return at < 0 ? fallback : unquoted(m_lines.at(at).value);
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    qsizetype header = findSection(section);
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.text = u'[' + section + u']';
        head.ours = true;
        m_lines.append(head);
        // The new header is the last line, so the search below finds no entry and the key lands
        // directly behind it.
        header = m_lines.size() - 1;
    }
    const qsizetype at = findEntry(header, key);
    if (at >= 0) {
        Line &line = m_lines[at];
        // The comparison uses the raw value, quotes included. An equal value leaves the line
        // alone, so spacing such as "key = x" survives; a different one rewrites it without
        // blanks, in the key spelling the file already uses.
        if (line.value != value) {
            line.value = value;
            line.text = line.name + u'=' + value;
            line.ours = true;
        }
        return;
    }
    // After the last entry, so that the blank line or comment that closes the section
    // stays where the owner put it.
    qsizetype insertAt = header + 1;
    // With the header at 4, entries at 5 and 6, a blank line at 7 and the next header at 8, the
    // new entry goes in at 7 and the blank line moves to 8. A section without entries takes it
    // right after the header.
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Line::Entry)
            insertAt = i + 1;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.name = key;
    entry.value = value;
    entry.text = key + u'=' + value;
    entry.ours = true;
    m_lines.insert(insertAt, entry);
}

bool IniFile::remove(const QString &section, const QString &key)
{
    const qsizetype at = findEntry(findSection(section), key);
    if (at < 0)
        return false;
    m_lines.removeAt(at);
    return true;
}

bool IniFile::removeSection(const QString &section)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    // The count runs from the header to the next header, so comments and blank lines in between go
    // too.
    m_lines.remove(header, sectionEnd(header) - header);
    return true;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool fallback) const
{
    // A missing key reads as empty text, which is no number and so leads to the fallback, just as
    // a word like "T" does.
    const auto number = parseDelphiInt(value(section, key));
    return number ? *number != 0 : fallback;
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    return parseDelphiInt(value(section, key)).value_or(fallback);
}

void IniFile::setBool(const QString &section, const QString &key, bool on)
{
    setValue(section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::setInt(const QString &section, const QString &key, int number)
{
    setValue(section, key, QString::number(number));
}

QStringList IniFile::sections() const
{
    // Names come in file order, and a section that occurs twice is listed twice.
    QStringList out;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Section)
            out.append(line.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const qsizetype header = findSection(section);
    if (header < 0)
        return out;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line &line = m_lines.at(i);
        // A repeated key is listed once, in its first spelling, matching value(), which reads the
        // first occurrence.
        if (line.kind == Line::Entry && !out.contains(line.name, Qt::CaseInsensitive))
            out.append(line.name);
    }
    return out;
}

} // namespace trovix::shell
