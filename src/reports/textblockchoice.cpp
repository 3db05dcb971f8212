/*
 * Loads a table that mixes text block categories with the blocks themselves, then answers choices
 * from memory. FormActivate fills both lists and selects the first entry, selectCategory and
 * selectBlock move two indices, and finish() turns them into a name and a text. The block index
 * counts rows of the filtered list from blocks(), so it has a meaning only together with the
 * current category and is set anew whenever that changes.
 */
#include "reports/textblockchoice.h"

#include "common/storedrichtext.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "reports/reporttables.h"
#include "services/fieldvalues.h"

#include <QHash>

#include <algorithm>

namespace trovix::reports {

using data::DatabaseSession;

QStringList TextBlockChoice::columnHeaders()
{
    return {QStringLiteral("Kategorie"), QStringLiteral("Name des Textbausteins"), QStringLiteral("Textbaustein")};
}

bool TextBlockChoice::FormActivate(DatabaseSession &session, QString *message)
{
    m_categories.clear();
    m_all.clear();
    m_leftOut = 0;
    m_category = m_block = -1;
    if (!data::PxTable::exists(session.folder(DatabaseSession::Folder::Station), textBlockFileName()))
        return false;
    QList<TextBlockCategory> categories;
    bool read = false;
    const bool opened = session.lookup(
        DatabaseSession::Folder::Station, textBlockFileName(),
        [&](data::PxTable &t) {
            for (bool more = t.first(); more; more = t.next()) {
                const std::optional<int> intnr = services::intOf(t.value(u"INTNR"));
                const data::Value parentValue = t.value(u"Parent");
                const QString name = services::textOf(t, u"NAME");
                // An empty Parent marks a category, a Parent above 0 a block. INTNR 5 without a
                // Parent is a category, INTNR 9 with Parent 5 a block in it; categories without a
                // name and rows without an INTNR are skipped.
                if (data::isNull(parentValue)) {
                    if (intnr && !name.isEmpty())
                        categories.append({name, *intnr});
                    continue;
                }
                const std::optional<int> parent = services::intOf(parentValue);
                if (!intnr || !parent || *parent <= 0)
                    continue;
                TextBlock b;
                b.intnr = *intnr;
                b.parent = *parent;
                b.name = name;
                b.text = t.value(u"TEXTE");
                b.plainText = richtext::StoredRichText(data::isNull(b.text) ? QString() : b.text.toString()).plainText();
                m_all.append(b);
            }
            // The end of the loop does not tell the last row from a failed read, so the table's
            // error text decides.
            read = t.lastError().isEmpty();
            if (!read && message)
                *message = DatabaseSession::userText(t.lastError());
        },
        message, QStringLiteral("Textbausteine"), DatabaseSession::Access::ReadOnly);
    if (!opened || !read) {
        m_all.clear();
        return false;
    }
    const auto byIntnr = [](const auto &a, const auto &b) { return a.intnr < b.intnr; };
    std::stable_sort(categories.begin(), categories.end(), byIntnr);
    std::stable_sort(m_all.begin(), m_all.end(), byIntnr);
    QHash<int, QString> names;
    // Filled from the full list before the limit below applies, so blocks of a left-out category
    // still show its name. A block whose parent is not among the categories gets an empty name and
    // appears only under "alle".
    for (const TextBlockCategory &c : std::as_const(categories))
        names.insert(c.intnr, c.name);
    for (TextBlock &b : m_all)
        b.category = names.value(b.parent);
    m_categories.append({allCategories(), -1});
    for (const TextBlockCategory &c : std::as_const(categories)) {
        // "alle" takes one place, leaving 999 for the table's own categories: with 1200 of them,
        // 201 are left out.
        if (m_categories.size() >= kMaxCategories) {
            ++m_leftOut;
            continue;
        }
        m_categories.append(c);
    }
    selectCategory(0);
    return true;
}

bool TextBlockChoice::selectCategory(qsizetype index)
{
    if (index < 0 || index >= m_categories.size())
        return false;
    m_category = index;
    m_block = blocks().isEmpty() ? -1 : 0;
    return true;
}

QList<TextBlock> TextBlockChoice::blocks() const
{
    if (m_category < 0)
        return {};
    const int parent = m_categories.at(m_category).intnr;
    if (parent < 0)
        return m_all;
    QList<TextBlock> out;
    for (const TextBlock &b : m_all)
        if (b.parent == parent)
            out.append(b);
    return out;
}

bool TextBlockChoice::selectBlock(qsizetype row)
{
    if (row < 0 || row >= blocks().size())
        return false;
    m_block = row;
    return true;
}

std::optional<ChosenTextBlock> TextBlockChoice::finish() const
{
    // blocks() returns a new list, so it is kept in a local for the reference below to stay valid.
    const QList<TextBlock> shown = blocks();
    if (m_block < 0 || m_block >= shown.size())
        return std::nullopt;
    const TextBlock &b = shown.at(m_block);
    return ChosenTextBlock{b.name, b.text};
}

void TextBlockChoice::close()
{
    // The lists stay loaded, but without a selected block finish() returns nothing, so the result
    // has to be fetched before closing.
    m_category = m_categories.isEmpty() ? -1 : 0;
    m_block = -1;
}

} // namespace trovix::reports
