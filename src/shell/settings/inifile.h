#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::shell {

// Windows-1252 as Windows itself maps it. The five bytes the page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same number, so every
// byte survives a read and a write unchanged.
QString decodeWindows1252(const QByteArray &bytes);
// Fails (returns nullopt) on the first character the page cannot hold; `badChar`
// then names it, so the caller can report which text is at fault.
std::optional<QByteArray> encodeWindows1252(QStringView text, QChar *badChar = nullptr);

// Delphi's StrToInt as the other program uses it: optional sign, decimal digits or
// "$"/"0x" hexadecimal, 32 bits. Blanks around the number are the caller's business.
std::optional<int> parseDelphiInt(QStringView text);

// A Windows INI file that another program owns. We read it as GetPrivateProfileString
// does and write back only what we changed: every other line (comments, unknown keys,
// lines we cannot parse) is written out again as it was, so the main program finds its
// own keys untouched.
class IniFile {
public:
    // Replaces the content with the file's. A missing or unreadable file leaves the
    // object empty and returns false: reading then yields every default.
    bool load(const QString &path);
    void loadFromBytes(const QByteArray &bytes);
    void clear() { m_lines.clear(); }

    // Writes CRLF lines in Windows-1252, through a temporary file so that a crash
    // never leaves half a settings file. Fails without touching the file when a text
    // cannot be written in 1252; `error` says which.
    bool save(const QString &path, QString *error = nullptr) const;
    std::optional<QByteArray> toBytes(QString *error = nullptr) const;

    bool contains(const QString &section, const QString &key) const;
    bool hasSection(const QString &section) const;
    // The value as Windows returns it: blanks around it removed, one pair of matching
    // quotes around the whole value removed; `fallback` when the key is missing.
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;

    // Changes the first occurrence in place, or adds the key after the last entry of
    // the section, or adds the section at the end.
    void setValue(const QString &section, const QString &key, const QString &value);
    bool remove(const QString &section, const QString &key);
    bool removeSection(const QString &section);

    // Windows booleans: any number other than 0 is true; no number gives `fallback`.
    bool boolValue(const QString &section, const QString &key, bool fallback) const;
    // A number, or `fallback` for anything that is not one.
    int intValue(const QString &section, const QString &key, int fallback) const;
    void setBool(const QString &section, const QString &key, bool on);
    void setInt(const QString &section, const QString &key, int number);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    struct Line {
        enum Kind { Other, Section, Entry };
        Kind kind = Other;
        QString text;   // the line as read or as we last wrote it
        QString name;   // section name or key, blanks removed
        QString value;  // entries only, raw (quotes kept)
        bool ours = false;  // set by us, so a line break in it would split the line
    };

    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findEntry(qsizetype header, const QString &key) const;

    QList<Line> m_lines;
};

} // namespace trovix::shell
