/*
 * Collects the overview's items under their headings and renders them as plain lines or as rich
 * text. add keeps the items sorted while they arrive, so lines and toHtml simply walk the sections
 * in order and put the notes last. Sections exist from their first item on, which means that none
 * is ever empty.
 */
#include "calendar/overviewdocument.h"

#include <algorithm>

namespace trovix::calendar {

void OverviewDocument::clear()
{
    m_sections.clear();
    m_notes.clear();
}

void OverviewDocument::add(const QString &heading, const QString &text, bool red, const QDateTime &when)
{
    // Headings are told apart by their exact text, as the page searched for them.
    auto section = std::find_if(m_sections.begin(), m_sections.end(),
                                [&](const OverviewSection &s) { return s.heading == heading; });
    if (section == m_sections.end()) {
        // The section takes its colour from this first item for good; a red item added later does
        // not recolour the heading.
        m_sections.append({heading, red, {}});
        // append may move the list's storage and invalidates the old iterator, so it is fetched
        // anew.
        section = m_sections.end() - 1;
    }
    const OverviewItem item{text, red, when};
    // Two items without a valid time compare as equal, which keeps this a strict ordering as
    // upper_bound requires.
    auto before = [](const OverviewItem &a, const OverviewItem &b) {
        if (!a.when.isValid())
            return false;
        return !b.when.isValid() || a.when < b.when;
    };
    // upper_bound inserts behind equal items. If A and B both have 05.03.2024 00:00 and A was
    // added first, A stays in front.
    section->items.insert(std::upper_bound(section->items.begin(), section->items.end(), item, before), item);
}

void OverviewDocument::note(const QString &text)
{
    // Several sections may report the same problem; it is shown once.
    if (!m_notes.contains(text))
        m_notes << text;
}

QStringList OverviewDocument::lines() const
{
    QStringList out;
    for (const OverviewSection &s : m_sections) {
        out << QString() << s.heading << QString();
        for (const OverviewItem &i : s.items)
            out << i.text;
    }
    if (!m_notes.isEmpty()) {
        out << QString() << notesHeading() << QString();
        out << m_notes;
    }
    return out;
}

namespace {

QString colourOf(bool red)
{
    return red ? QStringLiteral("#ff0000") : QStringLiteral("#000000");
}

QString sectionHtml(const QString &heading, bool red, const QList<QPair<QString, bool>> &items)
{
    // Both values go into a single arg call, so a "%1" inside a heading is left as text and not
    // replaced. Escaping keeps "<" and "&" from table fields from being read as markup.
    QString html = QStringLiteral("<p style=\"font-size:14pt; font-weight:bold; color:%1\">%2</p>\n<ul>\n")
                       .arg(colourOf(red), heading.toHtmlEscaped());
    for (const auto &[text, itemRed] : items)
        // The items' double and triple blanks are part of their layout: not collapsed.
        html += QStringLiteral("<li style=\"font-size:12pt; color:%1; white-space:pre-wrap\">%2</li>\n")
                    .arg(colourOf(itemRed), text.toHtmlEscaped());
    return html + QStringLiteral("</ul>\n");
}

} // namespace

QString OverviewDocument::toHtml() const
{
    QString html = QStringLiteral("<html><body>\n");
    for (const OverviewSection &s : m_sections) {
        QList<QPair<QString, bool>> items;
        for (const OverviewItem &i : s.items)
            items.append({i.text, i.red});
        html += sectionHtml(s.heading, s.red, items);
    }
    if (!m_notes.isEmpty()) {
        QList<QPair<QString, bool>> items;
        for (const QString &n : m_notes)
            items.append({n, false});
        // Notes use the same layout as a section but are black throughout.
        html += sectionHtml(notesHeading(), false, items);
    }
    return html + QStringLiteral("</body></html>\n");
}

} // namespace trovix::calendar
