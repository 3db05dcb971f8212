#pragma once

#include "data/dataset.h"

namespace trovix::data {

// A text as a constant of the filter language: in single quotes, a quote doubled.
inline QString quotedFilterText(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The filter language of the terminal's tables, compiled once against a field list:
//   comparisons  =  <>  <  <=  >  >=      between a field and a constant (either side)
//   and, or, not (any case), parentheses
//   constants    'quoted text' (with '' for a quote), numbers, 'dd.mm.yyyy' dates for
//                date fields, 'True'/'False' for logical fields, NULL, '' (blank)
//   a bare logical field stands for "field = True"
// Numbers given as quoted text compare as numbers on numeric fields. A blank text field
// equals both NULL and ''.
class Filter {
public:
    ~Filter();
    Filter(Filter &&) noexcept;
    Filter &operator=(Filter &&) noexcept;

    // Returns nullptr and an error text that says what and where when the expression
    // is malformed or names a field the table does not have.
    static std::unique_ptr<Filter> compile(const QString &expression, const FieldList &fields,
                                           QString *error);

    bool matches(const RowAccessor &row) const;
    // Comparisons of a field with a constant that every matching row passes (the
    // terms of the top-level "and" that an index can answer); the rest of the
    // expression is left to matches().
    QList<IndexCondition> conditions() const;

    struct Node;

private:
    Filter();
    std::unique_ptr<Node> m_root;
};

} // namespace trovix::data
