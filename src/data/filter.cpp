/*
 * Turns the text of a filter into a tree once, so that testing a row needs no parsing or name
 * lookup. The Lexer cuts the text into tokens, and the Parser descends through or, and, not and
 * parentheses, resolves field names to indexes and converts constants to match their fields. Each
 * leaf gets a function pointer for its kind and operator, which evaluate() calls with the row's
 * value. Because the tree holds only field indexes, the rows tested must number their fields as
 * the list given to compile() did. The terms joined by "and" at the top can also be read out as
 * conditions for an index.
 */
#include "data/filter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <vector>

namespace trovix::data {

namespace {

// The order matters: opText() uses the value as an index into its table of spellings.
enum class Op : quint8 { Eq, Ne, Lt, Le, Gt, Ge };

// Turns a three-way result into the answer for one operator; c is negative when the field's value
// orders before the constant, zero when they are equal and positive when it orders after.
inline bool holds(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// "5 < BNR" is kept as "BNR > 5" so that evaluation always has the field on the left.
Op mirrored(Op op)
{
    // Only the order operators change sides; = and <> read the same from both.
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Le: return Op::Ge;
    case Op::Gt: return Op::Lt;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Besides wording error messages, this gives readCompare() the number of characters to skip, so
// each text must be as long as the operator is in the source.
QString opText(Op op)
{
    static const char *const texts[] = {"=", "<>", "<", "<=", ">", ">="};
    return QString::fromLatin1(texts[int(op)]);
}

// Without branches: a filter compares a field of every row with its constant, and
// whether a row's value lies below or above it is a coin toss the CPU cannot predict.
template <typename T>
inline int threeWay(T a, T b)
{
    // For 3 against 5 this is 0 - 1 = -1, for 5 against 3 it is 1 - 0 = 1, and for equal values 0.
    return int(b < a) - int(a < b);
}

// Reads the value's storage as a T without a conversion or a check, so the caller must have
// compared typeId() with T first.
template <typename T>
inline const T &stored(const Value &v)
{
    return *static_cast<const T *>(v.constData());
}

} // namespace

// A compiled expression. Constants are held in the stored type of their field, so a
// row is tested with one type check and one comparison per leaf, without conversions.
//
// Blank values (NULL, and the empty text that some writers leave in alpha fields)
// order before every other value, as they do in an index: "BNR < 1" takes a blank
// BNR, "Erledigt <> 'True'" takes a blank Erledigt, "BNR = 5" does not.
struct Filter::Node {
    // And, Or and Not combine other nodes; the remaining kinds are leaves that test one field.
    // Blank is a comparison with null or an empty text, whatever the field's type.
    enum class Kind : quint8 { And, Or, Not, Blank, Number, Text, Day, Clock, Stamp, Logical };

    // A leaf's comparison, chosen at compile time for its kind and operator.
    using Test = bool (*)(const Node &, const Value &);

    // Which members count depends on the kind: number for Number, day for Day, msecs for Clock,
    // both of these for Stamp, logical for Logical and text for Text. The combining kinds leave
    // field at -1 and test null.
    Kind kind = Kind::Blank;
    // bareLogical() relies on this default: a logical field named alone is tested for equality
    // with true.
    Op op = Op::Eq;
    Test test = nullptr;
    // Lets isBlankValue() treat an empty string as blank in text fields only.
    bool textField = false;
    int field = -1;
    double number = 0;
    qint64 day = 0;
    int msecs = 0;
    bool logical = false;
    QString text;
    // The operand of Not; the terms of And and Or, side by side, so that a long chain
    // is neither evaluated nor destroyed by recursion.
    std::unique_ptr<Node> left;
    std::vector<std::unique_ptr<Node>> terms;
};

namespace {

using Node = Filter::Node;
using Kind = Filter::Node::Kind;

// Counts parentheses and "not" together, so 200 open levels pass and the next one is an error.
constexpr int kMaxFilterDepth = 200;

// -1 for a blank value, which orders before any constant.
constexpr int kBlank = -1;

// An invalid value is blank in any field; an empty string is blank only where the field itself is
// a text field.
bool isBlankValue(const Node &n, const Value &v)
{
    if (!v.isValid())
        return true;
    return n.textField && v.typeId() == QMetaType::QString && stored<QString>(v).isEmpty();
}

// Int and Double are read straight from storage since they need no conversion; an int fits a
// double exactly, so comparing as double loses nothing.
int compareNumber(const Node &n, const Value &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: return threeWay(double(stored<int>(v)), n.number);
    case QMetaType::Double: return threeWay(stored<double>(v), n.number);
    case QMetaType::UnknownType: return kBlank;
    default: break;
    }
    // BCD digits and any store that hands out another numeric type.
    bool ok = false;
    // A value that cannot be read as a number counts as blank instead of stopping the filter.
    const double d = v.toDouble(&ok);
    return ok ? threeWay(d, n.number) : kBlank;
}

// The constant is never empty here, because leaf() turns an empty text into a Blank node. An empty
// field therefore always orders before it.
int compareText(const Node &n, const Value &v)
{
    if (v.typeId() != QMetaType::QString)
        return v.isValid() ? threeWay(QString::compare(v.toString(), n.text), 0) : kBlank;
    const QString &s = stored<QString>(v);
    if (s.isEmpty())
        return kBlank;
    // For = and <> only equality matters, so any nonzero result will do for a difference and the
    // strings need not be ordered.
    if (n.op == Op::Eq || n.op == Op::Ne)
        return s == n.text ? 0 : 1;
    return threeWay(QString::compare(s, n.text), 0);
}

// A value with a time of day is compared by its date alone, so any time on 05.03.2013 equals the
// constant '05.03.2013'.
int compareDay(const Node &n, const Value &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return threeWay(stored<QDate>(v).toJulianDay(), n.day);
    case QMetaType::QDateTime: return threeWay(stored<QDateTime>(v).date().toJulianDay(), n.day);
    default: return kBlank;
    }
}

// Compares the day first and the time only within the same day. A value that is a plain date
// counts as midnight: 05.03.2013 against a constant of 08:30 that day ties on the day, then
// compares 0 with 30600000 ms and orders before it.
int compareStamp(const Node &n, const Value &v)
{
    qint64 day = 0;
    int msecs = 0;
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime &dt = stored<QDateTime>(v);
        day = dt.date().toJulianDay();
        msecs = dt.time().msecsSinceStartOfDay();
    } else if (v.typeId() == QMetaType::QDate) {
        day = stored<QDate>(v).toJulianDay();
    } else {
        return kBlank;
    }
    if (const int c = threeWay(day, n.day))
        return c;
    return threeWay(msecs, n.msecs);
}

int compareClock(const Node &n, const Value &v)
{
    return v.typeId() == QMetaType::QTime ? threeWay(stored<QTime>(v).msecsSinceStartOfDay(), n.msecs) : kBlank;
}

// False orders before True, and a blank before both. "= False" therefore does not take a blank
// field, while "<> True" does.
int compareLogical(const Node &n, const Value &v)
{
    return v.typeId() == QMetaType::Bool ? threeWay(stored<bool>(v), n.logical) : kBlank;
}

// A filled value orders after the blank constant, so "BNR = null" takes the blank rows, "BNR <>
// null" and "BNR > null" the filled ones, and "BNR < null" none.
int compareBlank(const Node &n, const Value &v)
{
    return isBlankValue(n, v) ? 0 : 1;
}

using Compare = int (*)(const Node &, const Value &);

// One instance per comparison and operator, so that both are inlined into the test
// a row runs through: a filter goes over every row of a large table.
template <Compare compare, Op op>
bool leafTest(const Node &n, const Value &v)
{
    return holds(op, compare(n, v));
}

// A template argument must be known at compile time, while the parser learns the operator at run
// time; this switch joins the two by picking one of the six ready instances.
template <Compare compare>
Node::Test leafTestFor(Op op)
{
    switch (op) {
    case Op::Eq: return &leafTest<compare, Op::Eq>;
    case Op::Ne: return &leafTest<compare, Op::Ne>;
    case Op::Lt: return &leafTest<compare, Op::Lt>;
    case Op::Le: return &leafTest<compare, Op::Le>;
    case Op::Gt: return &leafTest<compare, Op::Gt>;
    case Op::Ge: return &leafTest<compare, Op::Ge>;
    }
    return nullptr;
}

// Gives null for And, Or and Not, which evaluate() handles before it would call a test.
Node::Test testFor(Kind kind, Op op)
{
    switch (kind) {
    case Kind::Blank: return leafTestFor<compareBlank>(op);
    case Kind::Number: return leafTestFor<compareNumber>(op);
    case Kind::Text: return leafTestFor<compareText>(op);
    case Kind::Day: return leafTestFor<compareDay>(op);
    case Kind::Stamp: return leafTestFor<compareStamp>(op);
    case Kind::Clock: return leafTestFor<compareClock>(op);
    case Kind::Logical: return leafTestFor<compareLogical>(op);
    default: return nullptr;
    }
}

// Recurses only as deep as parentheses and "not" nest, which the parser limits.
bool evaluate(const Node &n, const RowAccessor &row)
{
    // Terms are tested in the order they were written, and the first one that settles the result
    // ends the loop.
    switch (n.kind) {
    case Kind::And:
        for (const auto &t : n.terms)
            if (!evaluate(*t, row))
                return false;
        return true;
    case Kind::Or:
        for (const auto &t : n.terms)
            if (evaluate(*t, row))
                return true;
        return false;
    // There is no third, unknown result as in SQL: "BNR = 5" is false for a blank BNR, so "not BNR
    // = 5" takes that row.
    case Kind::Not: return !evaluate(*n.left, row);
    default: return n.test(n, row.value(n.field));
    }
}

// The text is the content without its quotes or brackets, and stays empty for operators,
// parentheses and the end. The op means something only for Compare, and pos is the zero-based
// start used in error messages.
struct Token {
    enum class Type { End, Name, QuotedName, Text, Number, Open, Close, Compare };
    Type type = Type::End;
    QString text;
    Op op = Op::Eq;
    qsizetype pos = 0;
};

// One side of a comparison. The text keeps the spelling of the source for constants too, since the
// conversion waits until the field on the other side is known.
struct Operand {
    enum class Type { Field, Text, Number, Null, Boolean };
    Type type = Type::Text;
    int field = -1;
    QString text;
    qsizetype pos = 0;
};

// Walks the source once with m_i as its only position, so an object serves for a single run(). It
// refers to the source string, which must outlive it.
class Lexer {
public:
    explicit Lexer(const QString &source) : m_src(source) {}

    bool run(std::vector<Token> *out, QString *error, qsizetype *errorPos);

private:
    bool readQuoted(QChar close, Token::Type type, Token *tok);
    void readNumber(Token *tok);
    void readName(Token *tok);
    bool readCompare(Token *tok);
    // Past the end this gives a null character, which is no digit, letter, space or quote. The
    // reading loops thus stop by themselves, and looking one or two characters ahead needs no
    // bounds check.
    QChar at(qsizetype i) const { return i < m_src.size() ? m_src.at(i) : QChar(); }
    bool startsNumber() const;

    const QString &m_src;
    qsizetype m_i = 0;
    QString m_error;
};

// A sign belongs to the number, as the language has no arithmetic: "-5", "+.5" and ".5" start one,
// while a sign without a digit behind it ends up as an unexpected character.
bool Lexer::startsNumber() const
{
    const QChar c = at(m_i);
    if (c.isDigit())
        return true;
    if (c == QLatin1Char('-') || c == QLatin1Char('+'))
        return at(m_i + 1).isDigit() || (at(m_i + 1) == QLatin1Char('.') && at(m_i + 2).isDigit());
    return c == QLatin1Char('.') && at(m_i + 1).isDigit();
}

// Expects m_i on the opening quote and leaves it behind the closing one. Only texts know a doubled
// quote: 'a''b' gives a'b, whereas a field name ends at the first closing character.
bool Lexer::readQuoted(QChar close, Token::Type type, Token *tok)
{
    tok->type = type;
    ++m_i;
    while (m_i < m_src.size()) {
        const QChar c = m_src.at(m_i++);
        if (c != close) {
            tok->text += c;
        } else if (type == Token::Type::Text && at(m_i) == close) {
            tok->text += c;  // '' inside a text is one quote
            ++m_i;
        } else {
            return true;
        }
    }
    m_error = type == Token::Type::Text ? QStringLiteral("text without its closing quote")
                                        : QStringLiteral("field name without its closing %1").arg(close);
    return false;
}

void Lexer::readNumber(Token *tok)
{
    tok->type = Token::Type::Number;
    const qsizetype start = m_i;
    if (at(m_i) == QLatin1Char('-') || at(m_i) == QLatin1Char('+'))
        ++m_i;
    while (at(m_i).isDigit())
        ++m_i;
    // The point is taken only with a digit behind it, so "5." yields the number 5 and leaves the
    // point to be reported as unexpected.
    if (at(m_i) == QLatin1Char('.') && at(m_i + 1).isDigit()) {
        ++m_i;
        while (at(m_i).isDigit())
            ++m_i;
    }
    tok->text = m_src.mid(start, m_i - start);
}

// run() has already checked that the first character is a letter or an underscore; digits are
// accepted from the second one on.
void Lexer::readName(Token *tok)
{
    tok->type = Token::Type::Name;
    const qsizetype start = m_i;
    while (at(m_i).isLetterOrNumber() || at(m_i) == QLatin1Char('_'))
        ++m_i;
    tok->text = m_src.mid(start, m_i - start);
}

// Tries the two-character operators before the single ones, so "<=" is not read as "<" followed by
// "=". When no operator starts here it returns false without moving, and run() reports the
// character.
bool Lexer::readCompare(Token *tok)
{
    tok->type = Token::Type::Compare;
    const QChar c = at(m_i);
    const QChar next = at(m_i + 1);
    if (c == QLatin1Char('=')) {
        tok->op = Op::Eq;
    } else if (c == QLatin1Char('<')) {
        tok->op = next == QLatin1Char('>') ? Op::Ne : (next == QLatin1Char('=') ? Op::Le : Op::Lt);
    } else if (c == QLatin1Char('>')) {
        tok->op = next == QLatin1Char('=') ? Op::Ge : Op::Gt;
    } else {
        return false;
    }
    m_i += opText(tok->op).size();
    return true;
}

// On success the list ends with an End token placed at the length of the source. The parser
// depends on it, as peek() has no bounds check.
bool Lexer::run(std::vector<Token> *out, QString *error, qsizetype *errorPos)
{
    while (true) {
        while (at(m_i).isSpace())
            ++m_i;
        Token tok;
        tok.pos = m_i;
        const QChar c = at(m_i);
        bool ok = true;
        if (m_i >= m_src.size()) {
            out->push_back(tok);
            return true;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tok.type = c == QLatin1Char('(') ? Token::Type::Open : Token::Type::Close;
            ++m_i;
        } else if (c == QLatin1Char('\'')) {
            ok = readQuoted(c, Token::Type::Text, &tok);
        } else if (c == QLatin1Char('[')) {
            ok = readQuoted(QLatin1Char(']'), Token::Type::QuotedName, &tok);
        } else if (c == QLatin1Char('"')) {
            ok = readQuoted(c, Token::Type::QuotedName, &tok);
        } else if (startsNumber()) {
            readNumber(&tok);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            readName(&tok);
        } else if (!readCompare(&tok)) {
            m_error = QStringLiteral("unexpected character '%1'").arg(c);
            ok = false;
        }
        if (!ok) {
            *error = m_error;
            *errorPos = tok.pos;
            return false;
        }
        out->push_back(tok);
    }
}

// A recursive descent parser for one expression. Each parse function starts at the first token of
// its part and stops behind the last, or returns null once an error is recorded. The source and
// the field list are held by reference and must outlive the object.
class Parser {
public:
    Parser(const QString &source, const FieldList &fields) : m_src(source), m_fields(fields) {}

    std::unique_ptr<Node> parse(QString *error);

private:
    using NodePtr = std::unique_ptr<Node>;

    // Stays within the list because End is never taken: parseOperand() refuses it, and the other
    // callers of take() check the token's type first.
    const Token &peek() const { return m_tokens[m_next]; }
    // The reference stays valid after later calls, since no token is added once parsing has begun;
    // parsePrimary() uses its "(" again after reading everything inside.
    const Token &take() { return m_tokens[m_next++]; }
    bool isKeyword(const Token &t, const char *word) const;
    bool endsCondition(const Token &t) const;
    QString describe(const Token &t) const;

    NodePtr parseOr();
    NodePtr parseAnd();
    NodePtr chain(Kind kind, const char *keyword, NodePtr (Parser::*term)());
    bool enter(const Token &t);
    NodePtr parseUnary();
    NodePtr parsePrimary();
    bool parseOperand(Operand *out);
    NodePtr bareLogical(const Operand &field);
    NodePtr comparison(Operand lhs, Op op, Operand rhs);
    NodePtr leaf(int field, Op op, const Operand &value);
    bool numberConstant(const FieldDef &def, const Operand &value, Node *node);
    bool dateConstant(const FieldDef &def, const Operand &value, Node *node);
    bool logicalConstant(const FieldDef &def, const Operand &value, Node *node);

    NodePtr fail(qsizetype pos, const QString &message);
    NodePtr fail(const Token &t, const QString &message) { return fail(t.pos, message); }

    const QString &m_src;
    const FieldList &m_fields;
    std::vector<Token> m_tokens;
    size_t m_next = 0;
    int m_depth = 0;              // parentheses and "not" open around the current token
    QString m_message;
    // Negative means that no error has been recorded yet.
    qsizetype m_errorPos = -1;
};

// Returns null in the type of the parse functions, so that a caller can record an error and leave
// in one statement.
std::unique_ptr<Node> Parser::fail(qsizetype pos, const QString &message)
{
    // Only the first error counts; the callers further up just unwind.
    if (m_errorPos < 0) {
        m_errorPos = pos;
        m_message = message;
    }
    return nullptr;
}

// Quoted names never count as keywords, so a field named like one can be written as [and] or
// "not".
bool Parser::isKeyword(const Token &t, const char *word) const
{
    return t.type == Token::Type::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Tells what may follow a logical field that stands alone; anything else means that its comparison
// is missing.
bool Parser::endsCondition(const Token &t) const
{
    return t.type == Token::Type::End || t.type == Token::Type::Close || isKeyword(t, "and")
        || isKeyword(t, "or");
}

QString Parser::describe(const Token &t) const
{
    switch (t.type) {
    case Token::Type::End: return QStringLiteral("the end");
    case Token::Type::Compare: return QLatin1Char('\'') + opText(t.op) + QLatin1Char('\'');
    case Token::Type::Text: return QStringLiteral("text '%1'").arg(t.text);
    case Token::Type::Open: return QStringLiteral("'('");
    case Token::Type::Close: return QStringLiteral("')'");
    default: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    }
}

// Returns null when the expression is empty or wrong, and then fills error unless that is null.
// The lexer runs over the whole source first, so a bad character near the end is reported before a
// grammar error near the start.
std::unique_ptr<Node> Parser::parse(QString *error)
{
    if (m_src.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("filter \"%1\": the expression is empty").arg(m_src);
        return nullptr;
    }
    QString lexError;
    qsizetype lexPos = 0;
    NodePtr root;
    if (!Lexer(m_src).run(&m_tokens, &lexError, &lexPos)) {
        fail(lexPos, lexError);
    } else {
        root = parseOr();
        // parseOr() stops at the first token it cannot use, so leftovers must be refused here. In
        // "BNR = 5 6" the 6 remains and is reported as unexpected at position 9.
        if (root && peek().type != Token::Type::End) {
            const Token &t = peek();
            root = fail(t, t.type == Token::Type::Close ? QStringLiteral("')' without its '('")
                                                        : QStringLiteral("unexpected %1").arg(describe(t)));
        }
    }
    if (!root && error) {
        // Positions are kept from zero but shown from one.
        const QString where = m_errorPos >= m_src.size() ? QStringLiteral("at the end")
                                                         : QStringLiteral("at position %1").arg(m_errorPos + 1);
        // A machine-made filter can be megabytes long; its start says which one it is.
        const QString shown = m_src.size() > 200 ? m_src.left(200) + QStringLiteral("...") : m_src;
        *error = QStringLiteral("filter \"%1\": %2 %3").arg(shown, m_message, where);
    }
    return root;
}

// Terms joined by one keyword become one node holding them all.
std::unique_ptr<Node> Parser::chain(Kind kind, const char *keyword, NodePtr (Parser::*term)())
{
    NodePtr first = (this->*term)();
    // A single term is passed up without a node around it, so the tree for "BNR = 5" is just that
    // leaf.
    if (!first || !isKeyword(peek(), keyword))
        return first;
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->terms.push_back(std::move(first));
    while (isKeyword(peek(), keyword)) {
        take();
        NodePtr next = (this->*term)();
        if (!next)
            return nullptr;
        node->terms.push_back(std::move(next));
    }
    return node;
}

// Or calls And for its terms, and And calls Unary, which makes "and" bind tighter: "a = 1 or b = 2
// and c = 3" becomes an Or of the first comparison and an And of the other two.
std::unique_ptr<Node> Parser::parseOr() { return chain(Kind::Or, "or", &Parser::parseAnd); }

std::unique_ptr<Node> Parser::parseAnd() { return chain(Kind::And, "and", &Parser::parseUnary); }

// Each "(" and "not" costs the parser, the evaluator and the destructor a level of
// the stack; far more than any real filter needs, far less than the stack holds.
bool Parser::enter(const Token &t)
{
    // The callers lower the depth again after the nested part. When the limit is hit it stays
    // raised, which has no effect because the error ends the parse.
    if (++m_depth <= kMaxFilterDepth)
        return true;
    fail(t, QStringLiteral("parentheses and 'not' nest deeper than %1 levels").arg(kMaxFilterDepth));
    return false;
}

// "not" applies to the next condition or parenthesis only: "not a = 1 and b = 2" is an And whose
// first term is the Not. Calling itself allows "not not".
std::unique_ptr<Node> Parser::parseUnary()
{
    if (!isKeyword(peek(), "not"))
        return parsePrimary();
    if (!enter(take()))
        return nullptr;
    NodePtr inner = parseUnary();
    --m_depth;
    if (!inner)
        return nullptr;
    auto node = std::make_unique<Node>();
    node->kind = Kind::Not;
    node->left = std::move(inner);
    return node;
}

// Reads a parenthesised expression, a comparison or a logical field on its own. Parentheses leave
// no node of their own; they only shape the tree.
std::unique_ptr<Node> Parser::parsePrimary()
{
    if (peek().type == Token::Type::Open) {
        const Token &open = take();
        if (!enter(open))
            return nullptr;
        NodePtr inner = parseOr();
        --m_depth;
        if (!inner)
            return nullptr;
        if (peek().type != Token::Type::Close)
            return fail(peek(), QStringLiteral("expected ')' to close the '(' at position %1, found %2")
                                    .arg(open.pos + 1).arg(describe(peek())));
        take();
        return inner;
    }
    Operand lhs;
    // parseOperand() may have recorded a closer reason, such as an unknown field. fail() keeps the
    // first message, so the general one here shows only when there was none.
    if (!parseOperand(&lhs))
        return fail(peek(), QStringLiteral("expected a condition, found %1").arg(describe(peek())));
    if (peek().type == Token::Type::Compare) {
        const Token &opToken = take();
        Operand rhs;
        if (!parseOperand(&rhs))
            return fail(peek(), QStringLiteral("expected a value after '%1', found %2")
                                    .arg(opText(opToken.op), describe(peek())));
        return comparison(lhs, opToken.op, rhs);
    }
    if (lhs.type != Operand::Type::Field)
        return fail(lhs.pos, QStringLiteral("a value on its own is not a condition"));
    if (!endsCondition(peek()))
        return fail(peek(), QStringLiteral("expected a comparison after field %1, found %2")
                                .arg(m_fields.at(lhs.field).name, describe(peek())));
    return bareLogical(lhs);
}

// Takes the token only on success; after a failure it is still the current one, and the caller can
// name it in the message.
bool Parser::parseOperand(Operand *out)
{
    if (m_errorPos >= 0)
        return false;
    const Token &t = peek();
    out->pos = t.pos;
    out->text = t.text;
    switch (t.type) {
    case Token::Type::Text: out->type = Operand::Type::Text; break;
    case Token::Type::Number: out->type = Operand::Type::Number; break;
    case Token::Type::Name:
    case Token::Type::QuotedName: {
        const bool bare = t.type == Token::Type::Name;
        if (bare && (isKeyword(t, "and") || isKeyword(t, "or") || isKeyword(t, "not")))
            return false;
        // An unquoted null is the constant even if the table has a field of that name; such a
        // field needs quotes or brackets.
        if (bare && isKeyword(t, "null")) {
            out->type = Operand::Type::Null;
            break;
        }
        // The field lookup comes before the test for True and False, so a real field of that name
        // wins.
        out->field = indexOfField(m_fields, t.text);
        out->type = Operand::Type::Field;
        if (out->field >= 0)
            break;
        // True and False are constants unless the table has a field of that name.
        if (bare && (isKeyword(t, "true") || isKeyword(t, "false"))) {
            out->type = Operand::Type::Boolean;
            break;
        }
        fail(t, QStringLiteral("unknown field \"%1\"").arg(t.text));
        return false;
    }
    default: return false;
    }
    take();
    return true;
}

// Makes "Erledigt" mean "Erledigt = True". A blank field fails this test and so passes "not
// Erledigt".
std::unique_ptr<Node> Parser::bareLogical(const Operand &field)
{
    const FieldDef &def = m_fields.at(field.field);
    if (def.type != FieldType::Logical)
        return fail(field.pos, QStringLiteral("field %1 is a %2 field, not logical; compare it with a value")
                                   .arg(def.name, fieldTypeName(def.type)));
    auto node = std::make_unique<Node>();
    node->kind = Kind::Logical;
    node->field = field.field;
    node->logical = true;
    node->test = testFor(node->kind, node->op);
    return node;
}

// Brings the field to the left and the constant to the right. The operands are taken by value
// because they may be swapped.
std::unique_ptr<Node> Parser::comparison(Operand lhs, Op op, Operand rhs)
{
    const bool leftField = lhs.type == Operand::Type::Field;
    const bool rightField = rhs.type == Operand::Type::Field;
    if (leftField && rightField)
        return fail(rhs.pos, QStringLiteral("compare field %1 with a value, not with field %2")
                                 .arg(m_fields.at(lhs.field).name, m_fields.at(rhs.field).name));
    if (!leftField && !rightField)
        return fail(lhs.pos, QStringLiteral("a comparison needs a field on one side"));
    if (!leftField) {
        // The operator must turn with the sides: "5 < BNR" swapped without it would read "BNR <
        // 5".
        std::swap(lhs, rhs);
        op = mirrored(op);
    }
    return leaf(lhs.field, op, rhs);
}

std::unique_ptr<Node> Parser::leaf(int field, Op op, const Operand &value)
{
    const FieldDef &def = m_fields.at(field);
    auto node = std::make_unique<Node>();
    node->field = field;
    node->op = op;
    node->textField = isTextType(def.type);
    // Decided before the field's type is looked at, so "BNR = ''" is a test for blank on a number
    // field too, and fields that cannot be compared otherwise can still be tested for null.
    const bool blank = value.type == Operand::Type::Null
        || (value.type == Operand::Type::Text && value.text.isEmpty());
    if (blank) {
        node->kind = Kind::Blank;
        node->test = testFor(node->kind, op);
        return node;
    }
    bool ok = true;
    if (isTextType(def.type)) {
        node->kind = Kind::Text;
        // A text field takes the constant as it was written, quoted or not: a bare 007 is compared
        // as the text 007, not as 7.
        node->text = value.text;
    } else if (isIntegerType(def.type) || isFloatType(def.type) || def.type == FieldType::Bcd) {
        ok = numberConstant(def, value, node.get());
    } else if (def.type == FieldType::Date || def.type == FieldType::Time || def.type == FieldType::Timestamp) {
        ok = dateConstant(def, value, node.get());
    } else if (def.type == FieldType::Logical) {
        ok = logicalConstant(def, value, node.get());
    } else {
        return fail(value.pos, QStringLiteral("field %1 holds %2 data and cannot be filtered")
                                   .arg(def.name, fieldTypeName(def.type)));
    }
    if (!ok)
        return nullptr;
    node->test = testFor(node->kind, op);
    return node;
}

// Converts the constant as a Number, whatever numeric type the field has, because compareNumber()
// compares everything as double. A quoted text is tried as well; True and False are refused.
bool Parser::numberConstant(const FieldDef &def, const Operand &value, Node *node)
{
    Value number;
    const FieldDef asNumber{def.name, FieldType::Number, 0};
    if (value.type == Operand::Type::Boolean || !coerceValue(asNumber, value.text, &number, nullptr)) {
        fail(value.pos, QStringLiteral("'%1' is not a number, as %2 field %3 needs")
                            .arg(value.text, fieldTypeName(def.type), def.name));
        return false;
    }
    node->kind = Kind::Number;
    node->number = number.toDouble();
    return true;
}

// Accepts quoted text only and converts it by the field's own type, so the same text may be valid
// for one field and refused for another.
bool Parser::dateConstant(const FieldDef &def, const Operand &value, Node *node)
{
    Value converted;
    if (value.type != Operand::Type::Text || !coerceValue(def, value.text, &converted, nullptr)) {
        const QString example = def.type == FieldType::Time ? QStringLiteral("'08:30'") : QStringLiteral("'05.03.2013'");
        fail(value.pos, QStringLiteral("'%1' is not a valid %2 for field %3 (write it as %4)")
                            .arg(value.text, fieldTypeName(def.type), def.name, example));
        return false;
    }
    if (def.type == FieldType::Date) {
        node->kind = Kind::Day;
        node->day = converted.toDate().toJulianDay();
    } else if (def.type == FieldType::Time) {
        node->kind = Kind::Clock;
        node->msecs = converted.toTime().msecsSinceStartOfDay();
    } else {
        // Split into day and milliseconds, the two parts compareStamp() compares in turn.
        const QDateTime dt = converted.toDateTime();
        node->kind = Kind::Stamp;
        node->day = dt.date().toJulianDay();
        node->msecs = dt.time().msecsSinceStartOfDay();
    }
    return true;
}

// Takes the words True and False or a quoted text that converts; a bare number such as in
// "Erledigt = 1" is refused.
bool Parser::logicalConstant(const FieldDef &def, const Operand &value, Node *node)
{
    Value converted;
    const bool textual = value.type == Operand::Type::Text || value.type == Operand::Type::Boolean;
    if (!textual || !coerceValue(def, value.text, &converted, nullptr)) {
        fail(value.pos, QStringLiteral("'%1' is not True or False, as logical field %2 needs").arg(value.text, def.name));
        return false;
    }
    node->kind = Kind::Logical;
    node->logical = converted.toBool();
    return true;
}

} // namespace

// These are defined here and not in the class because destroying or moving the root needs the
// complete Node, which only this file defines.
Filter::Filter() = default;
Filter::~Filter() = default;
Filter::Filter(Filter &&) noexcept = default;
Filter &Filter::operator=(Filter &&) noexcept = default;

// Gives a filter only when the whole expression compiled; otherwise null, with the reason in error
// if the caller passed one. The tree holds copies of its constants, so expression and fields may
// go away afterwards.
std::unique_ptr<Filter> Filter::compile(const QString &expression, const FieldList &fields, QString *error)
{
    std::unique_ptr<Node> root = Parser(expression, fields).parse(error);
    if (!root)
        return nullptr;
    std::unique_ptr<Filter> filter(new Filter);
    filter->m_root = std::move(root);
    return filter;
}

// Without a tree, as in a default-constructed or moved-from filter, every row matches.
bool Filter::matches(const RowAccessor &row) const
{
    return !m_root || evaluate(*m_root, row);
}

// Lists conditions that every matching row fulfils. What cannot be expressed is left out, so the
// list may be weaker than the filter or empty, and rows found through it must still pass
// matches().
QList<IndexCondition> Filter::conditions() const
{
    QList<IndexCondition> out;
    if (!m_root)
        return out;
    std::vector<const Node *> leaves;
    // Only the terms of a top-level And hold for every match on their own. A parenthesised And
    // among them is not opened, and an Or or Not gives nothing.
    if (m_root->kind == Kind::And) {
        for (const auto &t : m_root->terms)
            leaves.push_back(t.get());
    } else {
        leaves.push_back(m_root.get());
    }
    for (const Node *n : leaves) {
        IndexCondition c;
        switch (n->op) {
        case Op::Eq: c.op = IndexCondition::Op::Eq; break;
        case Op::Lt: c.op = IndexCondition::Op::Lt; break;
        case Op::Le: c.op = IndexCondition::Op::Le; break;
        case Op::Gt: c.op = IndexCondition::Op::Gt; break;
        case Op::Ge: c.op = IndexCondition::Op::Ge; break;
        // "Not equal" leaves values on both sides of the constant, which no single condition here
        // can express.
        case Op::Ne: continue;
        }
        c.field = n->field;
        switch (n->kind) {
        case Kind::Number:
            // Only whole numbers: an index of an integer field holds nothing else, and
            // a float field's index is not worth its doubts about -0 and NaN.
            if (n->number != std::floor(n->number) || std::abs(n->number) > 2147483647.0)
                continue;
            // The bound checked above keeps the number within int, so this cast cannot overflow:
            // 5.0 becomes 5, while 5.5 and 3000000000 were skipped.
            c.value = int(n->number);
            break;
        case Kind::Day: c.value = QDate::fromJulianDay(n->day); break;
        case Kind::Clock: c.value = QTime::fromMSecsSinceStartOfDay(n->msecs); break;
        // Drops the text, timestamp, logical and blank leaves. And, Or and Not nodes end here too,
        // since their op still has its default Eq and passes the first switch.
        default: continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace trovix::data
