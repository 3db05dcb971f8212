#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace trovix::calendar {

struct OverviewItem {
    QString text;
    bool red = false;            // overdue, or a missing bowel movement
    QDateTime when;              // what the section is ordered by; invalid sorts last
};

struct OverviewSection {
    QString heading;
    bool red = false;            // the colour of the item that opened the section
    QList<OverviewItem> items;   // ascending by `when`, found order among equals
};

// The page "Aktuelle Termine": sections in the order in which they were first given an
// item, each heading once. Items are ordered by their date within their section,
// whatever order their table was read in.
class OverviewDocument {
public:
    void clear();
    void add(const QString &heading, const QString &text, bool red, const QDateTime &when = {});
    // A line for the closing section that says what could not be read or was skipped.
    void note(const QString &text);

    const QList<OverviewSection> &sections() const { return m_sections; }
    const QStringList &notes() const { return m_notes; }
    bool isEmpty() const { return m_sections.isEmpty() && m_notes.isEmpty(); }

    static QString notesHeading() { return QStringLiteral("Hinweise"); }

    // As plain lines: a blank line, the heading, a blank line and its items, for each.
    QStringList lines() const;
    // Rich text for the page: bold headings of size 14, bulleted items of size 12,
    // red (255) for overdue ones.
    QString toHtml() const;

private:
    QList<OverviewSection> m_sections;
    QStringList m_notes;
};

} // namespace trovix::calendar
