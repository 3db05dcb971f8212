/*
 * Checks a text against a table field before storing and words the first obstacle for the user:
 * the code page is tested first, the length second, and an empty result means neither objected.
 */
#include "data/fieldfit.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxtable.h"

#include <QSet>

namespace trovix::data {

QString unencodableCharacters(int codePageNumber, const QString &text)
{
    const paradox::CodePage *page = paradox::CodePage::get(codePageNumber);
    QByteArray scratch;
    // An unknown page gives the same empty result as a text that fits.
    if (!page || page->encode(text, &scratch))
        return {};
    QString out;
    QSet<char32_t> seen;
    // Going by code point keeps a surrogate pair together, so such a character is tested and
    // listed whole.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (seen.contains(c) || page->encode(one, &scratch))
            continue;
        seen.insert(c);
        out += one;
    }
    return out;
}

QString fieldProblem(const Dataset &table, const QString &field, const QString &text, const QString &what, int maxChars)
{
    const int index = table.fieldIndex(field);
    if (index < 0 || text.isEmpty())
        return {};
    const FieldDef &def = table.fields().at(index);
    // Only a Paradox table has a code page; an in-memory one holds any text.
    if (const auto *px = dynamic_cast<const PxTable *>(&table)) {
        const paradox::CodePage *page = const_cast<PxTable *>(px)->file().codePage();
        const QString bad = page ? unencodableCharacters(page->number(), text) : QString();
        if (!bad.isEmpty())
            return what + QStringLiteral(" enthält Zeichen, die nicht gespeichert werden können: ") + bad + u'.';
    }
    // An alpha field's size overrides even a smaller maxChars; for other types a negative maxChars
    // means no limit. QString::size() counts UTF-16 units, so a surrogate pair uses two.
    const int limit = def.type == FieldType::Alpha ? def.size : maxChars;
    if (limit >= 0 && text.size() > limit)
        return what + QStringLiteral(" ist zu lang: %1 Zeichen, höchstens %2.").arg(text.size()).arg(limit);
    return {};
}

} // namespace trovix::data
