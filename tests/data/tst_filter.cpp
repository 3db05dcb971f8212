/*
 * Runs filter expressions over a fixed table of seven rows and checks which row IDs stay visible,
 * then compiles broken expressions and checks the wording and position in the error. The slots
 * share one table, which init() closes and refills before every test function and every data row,
 * so a filter set by one case cannot leak into the next. The data functions supply expression and
 * expected result to the slot of the same name without the suffix. The remaining tests cover a
 * compiled filter used without a table, and how the table keeps the filter text, its on/off flag
 * and a rejected filter apart.
 */
#include "data/filter.h"
#include "data/memtable.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

using namespace trovix::data;
using namespace Qt::StringLiterals;

namespace {

// Field names as the tables of the other program spell them; the filters below are
// the ones its pages build.
const char *const kFields = "ID:I,BNR:I,INR:I,Datum:D,AKTIV:L,Abwesend:L,STORNOID:A10,KUERZEL:A10,"
                            "Schicht:A20,Erledigt:L,Empfaenger:A10,Range:I,Status:A5,Am:@,Zeit:T,"
                            "Betrag:N,Preis:#2,Flag:A1";

// One value for each of the 18 fields in kFields, in the same order. Everything but the ID is a
// Value, so that a row can hold NULL there.
struct Row {
    int id;
    Value bnr, inr, datum, aktiv, abwesend, stornoid, kuerzel, schicht, erledigt, empfaenger, range, status, am,
        zeit, betrag, preis, flag;
};

// A text that does not parse would give an invalid date instead of an error, so the literals in
// the rows must be real days written with two-digit day and month.
Value d(const char *text) { return QDate::fromString(QString::fromLatin1(text), u"dd.MM.yyyy"_s); }
Value ts(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), u"dd.MM.yyyy hh:mm"_s); }
// Decodes UTF-8, unlike the date helpers, because the texts hold umlauts: read as Latin-1,
// "Frühschicht" would get two characters for its "ü" and no longer equal the same word in a
// filter.
Value s(const char *text) { return QString::fromUtf8(text); }
Value t(int h, int m) { return QTime(h, m); }

const Value N;  // NULL
const Value T(true);
const Value F(false);

// Seven rows that between them hit every branch: equal and different values,
// NULLs, upper and lower case, a quote inside a text.
const QList<Row> &rows()
{
    // The expected lists below name rows by the ID in the first column, so changing a value here
    // can change the result of many cases. Near misses are deliberate test data: Range holds 14
    // and 140, INR holds 2, 20 and 12, and Status holds both "X" and "x".
    static const QList<Row> all{
        {1, 12, 2, d("05.03.2013"), T, F, N, s("ABC"), s("Frühschicht"), F, s("ABC"), 14, s("X"),
         ts("05.03.2013 08:30"), t(8, 30), 1.5, s("10.00"), s("T")},
        {2, 12, 3, d("06.03.2013"), T, T, s("7"), s("abc"), s("Spätschicht"), T, s("XYZ"), 7, N, N, N, 2.0,
         s("9.50"), s("F")},
        {3, 3, 2, d("01.03.2013"), T, N, N, s("ABC"), s("Frühschicht"), N, s("ABC"), 14, s("Y"),
         ts("05.03.2013 00:00"), N, N, N, N},
        {4, 3, 20, d("31.03.2013"), F, F, N, s("XYZ"), s("Nachtschicht"), F, N, N, s("x"), N, N, -3.25, N,
         s("F")},
        {5, 3, N, d("28.02.2013"), N, N, s("12"), s("ABC"), s("frühschicht"), T, s("ABC"), 14, N,
         ts("04.03.2013 23:59"), N, 0.0, N, s("T")},
        {6, N, 12, N, T, F, N, N, N, F, s("abc"), 140, s("X"), N, N, 10.0, N, N},
        {7, 12, 7, d("05.03.2013"), F, T, s("3"), s("ABC"), s("Frühschicht"), F, s("ABC"), 14, s("O'K"),
         ts("05.03.2013 12:00"), t(12, 0), 1.25, N, s("T")},
    };
    return all;
}

// Gives an empty, closed table its fields and the seven rows. It leaves filter and flag alone,
// which lets a test set them beforehand and see them applied to the filled table.
bool fill(MemTable *table, QString *error)
{
    FieldList fields;
    if (!parseFieldList(QString::fromLatin1(kFields), &fields, error))
        return false;
    // Has to come before open(), since an open table refuses a new structure.
    table->setFields(fields);
    if (!table->open())
        return false;
    for (const Row &r : rows()) {
        // The values are stored by position, so this list must follow the order of kFields; two
        // swapped entries would end up in each other's fields.
        const Record values{r.id, r.bnr, r.inr, r.datum, r.aktiv, r.abwesend, r.stornoid, r.kuerzel, r.schicht,
                            r.erledigt, r.empfaenger, r.range, r.status, r.am, r.zeit, r.betrag, r.preis, r.flag};
        table->append();
        for (int i = 0; i < values.size(); ++i) {
            // The table converts each value to the type of its field here, such as the text
            // "10.00" for Preis.
            if (!table->setValue(i, values.at(i))) {
                *error = table->lastError();
                return false;
            }
        }
        if (!table->post()) {
            *error = table->lastError();
            return false;
        }
    }
    return true;
}

// Walks the current view from its first row until next() returns false, which also leaves the
// cursor on the last row. An empty view gives an empty list because first() already fails.
QList<int> visibleIds(MemTable &table)
{
    QList<int> ids;
    for (bool more = table.first(); more; more = table.next())
        ids.append(table.value(u"ID").toInt());
    return ids;
}

// Lets a compiled filter read its field values from a bare Record, so that matching can be tested
// with no table or cursor involved.
class RecordRow : public RowAccessor {
public:
    explicit RecordRow(Record r) : m_record(std::move(r)) {}
    Value value(int field) const override { return m_record.value(field); }

private:
    Record m_record;
};

} // namespace

// Qt Test calls the private slots itself, and uses a slot ending in _data to feed the slot it is
// named after. init() is a reserved name, run before each case.
class TestFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void matches_data();
    void matches();
    void malformed_data();
    void malformed();
    void compiledFilterAloneOnRecords();
    void filterTextAndFlagAreSeparate();
    void badFilterKeepsTheOldOne();
    void emptyFilterClears();
    void filterSetBeforeFieldsAreKnown();

private:
    // Shared by all slots, so every case relies on init() for its starting state.
    MemTable m_table;
};

void TestFilter::init()
{
    // Closing drops the rows, the filter and the flag of the previous case. Without it setFields()
    // would be refused and the rows would be appended to the old ones.
    m_table.close();
    QString error;
    QVERIFY2(fill(&m_table, &error), qPrintable(error));
    QCOMPARE(m_table.recordCount(), rows().size());
}

// Pairs each expression with the IDs it must leave visible, in the order the rows were entered.
// Many results hinge on blanks: NULL equals '', sorts below every value, counts as False in a
// logical field and satisfies <> against any real value.
void TestFilter::matches_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");

    using L = QList<int>;
    // The filters the pages build, as they write them.
    QTest::newRow("resident and day") << "BNR=12 and Datum='05.03.2013'" << L{1, 7};
    // Row 3 has no value in Abwesend and still passes, because a blank differs from True. Row 2 is
    // absent and drops out.
    QTest::newRow("active and not absent") << "(AKTIV='True') and (Abwesend <> 'True')" << L{1, 3, 6};
    QTest::newRow("resident") << "BNR=12" << L{1, 2, 7};
    QTest::newRow("not cancelled") << "STORNOID=''" << L{1, 3, 4, 6};
    QTest::newRow("not cancelled, both ways") << "(STORNOID='' or STORNOID=NULL)" << L{1, 3, 4, 6};
    // Both bounds belong to the range: row 3 lies on 01.03. and row 4 on 31.03., while row 5 on
    // 28.02. and row 6 without a date fall out.
    QTest::newRow("month") << "(Datum>='01.03.2013') and (Datum<='31.03.2013')" << L{1, 2, 3, 4, 7};
    QTest::newRow("author and shift") << "KUERZEL='ABC' and Schicht='Frühschicht'" << L{1, 3, 7};
    QTest::newRow("open messages") << "Erledigt='F' and Empfaenger='ABC'" << L{1, 7};
    QTest::newRow("number range") << "Range=14" << L{1, 3, 5, 7};
    QTest::newRow("open, not cancelled")
        << "(BNR=3) and (STORNOID = '') and (Erledigt <> 'T')" << L{3, 4};
    // "not" covers just the comparison in the parentheses, so the "or" still adds the rows with a
    // blank Status, 2 and 5.
    QTest::newRow("status not X or blank") << "not (Status='X') OR Status=NULL" << L{2, 3, 4, 5, 7};
    QTest::newRow("bare logical") << "AKTIV" << L{1, 2, 3, 6};
    QTest::newRow("not bare logical") << "not AKTIV" << L{4, 5, 7};
    QTest::newRow("quoted number on integer") << "INR='2'" << L{1, 3};

    // Further forms that occur in the pages.
    QTest::newRow("no blank before and") << "BNR=12and Datum='05.03.2013'" << L{1, 7};
    QTest::newRow("= NULL with blanks") << "STORNOID = NULL" << L{1, 3, 4, 6};
    QTest::newRow("<> NULL") << "STORNOID<>NULL" << L{2, 5, 7};
    QTest::newRow("<> ''") << "STORNOID<>''" << L{2, 5, 7};
    // No row has a BNR of 0 or less; row 6 matches because its BNR is NULL, which sorts below 1.
    QTest::newRow("blank below 1") << "BNR< 1" << L{6};
    QTest::newRow("not done, blank counts") << "Erledigt<>'True'" << L{1, 3, 4, 6, 7};
    QTest::newRow("not done, bare") << "not Erledigt" << L{1, 3, 4, 6, 7};
    QTest::newRow("station or zero") << "(INR=2 or INR=12) and AKTIV" << L{1, 3, 6};
    QTest::newRow("negative number") << "BNR=-9999" << L{};
    QTest::newRow("blank text flag") << "Flag=''" << L{3, 6};
    QTest::newRow("text flag") << "Flag='T' and STORNOID=''" << L{1};
    QTest::newRow("blank recipient") << "Empfaenger<>'ABC'" << L{2, 4, 6};

    // The language itself.
    QTest::newRow("keywords in any case") << "bnr=12 AND datum='05.03.2013' oR BNR=3 aNd NOT aktiv" << L{1, 4, 5, 7};
    // "and" binds tighter, so this reads as BNR=3 or (BNR=12 and AKTIV). Rows 4 and 5 are in by
    // their BNR alone; the parentheses of the next case shut them out.
    QTest::newRow("and before or") << "BNR=3 or BNR=12 and AKTIV" << L{1, 2, 3, 4, 5};
    QTest::newRow("parentheses") << "(BNR=3 or BNR=12) and AKTIV" << L{1, 2, 3};
    QTest::newRow("nested parentheses") << "((BNR=3) or ((BNR=12))) and (not (not AKTIV))" << L{1, 2, 3};
    QTest::newRow("constant first") << "12=BNR" << L{1, 2, 7};
    // Swapping the sides must also turn the operator round: 3<BNR means BNR>3, which keeps the
    // rows with 12 and not those with 3.
    QTest::newRow("constant first, mirrored <") << "3<BNR" << L{1, 2, 7};
    QTest::newRow("date constant first") << "'05.03.2013'<=Datum" << L{1, 2, 4, 7};
    QTest::newRow("bracketed name") << "[Datum]='05.03.2013'" << L{1, 7};
    QTest::newRow("double-quoted name") << "\"kuerzel\"='XYZ'" << L{4};
    QTest::newRow("short date") << "Datum='5.3.2013'" << L{1, 7};
    QTest::newRow("text is case-sensitive") << "KUERZEL='abc'" << L{2};
    QTest::newRow("text order by code") << "Status>='X'" << L{1, 3, 4, 6};
    // By character code "x" comes after "Y", so row 4 is out, while the blanks in rows 2 and 5
    // sort below everything and are in.
    QTest::newRow("blank text below all") << "Status<'Y'" << L{1, 2, 5, 6, 7};
    QTest::newRow("doubled quote") << "Status='O''K'" << L{7};
    QTest::newRow("True keyword") << "AKTIV=True" << L{1, 2, 3, 6};
    QTest::newRow("logical T letter") << "Abwesend='T'" << L{2, 7};
    QTest::newRow("logical lower case") << "aktiv = 'true' AND NOT abwesend" << L{1, 3, 6};
    QTest::newRow("decimal constant") << "Range=14.0" << L{1, 3, 5, 7};
    QTest::newRow("non-whole constant on integer") << "Range>14.5" << L{6};
    QTest::newRow("float field") << "Betrag>1.25" << L{1, 2, 6};
    QTest::newRow("float field, comma text") << "Betrag='1,5'" << L{1};
    QTest::newRow("float field, blank below zero") << "Betrag<0" << L{3, 4};
    // As text "10.00" would sort before "9.75" and row 1 would be lost; compared as numbers, it is
    // the one price above the limit.
    QTest::newRow("bcd compares as number") << "Preis>9.75" << L{1};
    // A date without a time stands for 00:00 of that day, so row 3 matches and rows 1 and 7, later
    // on the same day, do not.
    QTest::newRow("timestamp by day is midnight") << "Am='05.03.2013'" << L{3};
    QTest::newRow("timestamp from day") << "Am>='05.03.2013'" << L{1, 3, 7};
    // Row 7 at exactly 12:00 is excluded by <. The second condition is needed because blank
    // timestamps sort below any time and would match too.
    QTest::newRow("timestamp with time") << "Am<'05.03.2013 12:00' and Am<>NULL" << L{1, 3, 5};
    QTest::newRow("time field") << "Zeit>='08:30'" << L{1, 7};
    // The field decides how a constant is read: against a text field the quoted date stays plain
    // text, so this is a valid filter without a match.
    QTest::newRow("text that looks like a date") << "Schicht='05.03.2013'" << L{};
    QTest::newRow("number on a text field") << "STORNOID=12" << L{5};
    QTest::newRow("no match") << "BNR=99" << L{};
    QTest::newRow("tabs and line breaks") << "BNR=12\n\tand\r\nAKTIV" << L{1, 2};
    // Machine-made filters: as deep as allowed, and chains far longer than the stack.
    QTest::newRow("200 nested parentheses") << QString(200, u'(') + u"BNR=12"_s + QString(200, u')') << L{1, 2, 7};
    // An even number of negations cancels out, so the result is that of AKTIV alone.
    QTest::newRow("200 nested not") << u"not "_s.repeated(200) + u"AKTIV"_s << L{1, 2, 3, 6};
    // The one term that differs stands at the very end: BNR=12 keeps rows 1, 2 and 7, and row 7
    // goes only if the last AKTIV is evaluated as well.
    QTest::newRow("a million and terms") << (QStringList(999999, u"BNR=12"_s) << u"AKTIV"_s).join(u" and "_s) << L{1, 2};
    QTest::newRow("100000 or terms") << (QStringList(99999, u"BNR=99"_s) << u"BNR=3"_s).join(u" or "_s) << L{3, 4, 5};
}

// Setting the text shows nothing yet, so the flag is switched on before the rows are read. The
// count is compared too, since it must agree with the rows the cursor can reach.
void TestFilter::matches()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);
    QVERIFY2(m_table.setFilter(expression), qPrintable(m_table.lastError()));
    m_table.setFiltered(true);
    QCOMPARE(visibleIds(m_table), ids);
    QCOMPARE(m_table.recordCount(), ids.size());
}

// Each case names a part of the message and the place it must point at. Positions count characters
// from 1: in Datum='31.02.2013' the opening quote is the seventh character, so a bad date is
// reported at position 7.
void TestFilter::malformed_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("where");   // empty where there is no place to point at

    QTest::newRow("value missing") << "BNR=" << "expected a value after '='" << "at the end";
    QTest::newRow("unclosed parenthesis") << "(BNR=1" << "expected ')' to close the '(' at position 1"
                                          << "at the end";
    QTest::newRow("dangling and") << "BNR=1 and" << "expected a condition" << "at the end";
    QTest::newRow("unknown field") << "Foo=1" << "unknown field \"Foo\"" << "at position 1";
    QTest::newRow("31 February") << "Datum='31.02.2013'" << "'31.02.2013' is not a valid date" << "at position 7";
    QTest::newRow("stray parenthesis") << "BNR=1)" << "')' without its '('" << "at position 6";
    // The first = is taken as the operator, so the complaint is about the second one, at position
    // 5, where a value should begin.
    QTest::newRow("double =") << "BNR==1" << "expected a value after '='" << "at position 5";
    QTest::newRow("text alone") << "'abc'" << "a value on its own" << "at position 1";
    QTest::newRow("empty") << "" << "the expression is empty" << "";
    QTest::newRow("only blanks") << "   " << "the expression is empty" << "";
    QTest::newRow("text for a number") << "BNR='abc'" << "'abc' is not a number" << "at position 5";
    QTest::newRow("bare text field") << "KUERZEL" << "not logical" << "at position 1";
    QTest::newRow("two comparisons") << "BNR=1 BNR=2" << "unexpected 'BNR'" << "at position 7";
    QTest::newRow("word after a field") << "BNR=1 and AKTIV xyz" << "expected a comparison after field AKTIV"
                                        << "at position 17";
    // Points at the opening quote, character 8, and not at the end of the text where the closing
    // one was expected.
    QTest::newRow("open text") << "Status='abc" << "closing quote" << "at position 8";
    QTest::newRow("open bracket") << "[Datum='01.01.2013'" << "closing ]" << "at position 1";
    QTest::newRow("field against field") << "BNR=INR" << "not with field INR" << "at position 5";
    QTest::newRow("no field") << "1=2" << "needs a field" << "at position 1";
    QTest::newRow("logical word") << "AKTIV='maybe'" << "not True or False" << "at position 7";
    QTest::newRow("unquoted date") << "Datum=5" << "not a valid date" << "at position 7";
    QTest::newRow("odd character") << "BNR ! 1" << "unexpected character '!'" << "at position 5";
    QTest::newRow("not alone") << "not" << "expected a condition" << "at the end";
    QTest::newRow("or without right side") << "BNR=12 and (AKTIV or)" << "expected a condition, found ')'"
                                           << "at position 21";
    QTest::newRow("empty parentheses") << "()" << "expected a condition, found ')'" << "at position 2";
    QTest::newRow("last comparison cut off") << "Zeit=NULL and Preis>1 and KUERZEL<" << "expected a value after '<'"
                                << "at the end";
    QTest::newRow("operator first") << "=5" << "expected a condition, found '='" << "at position 1";
    // The first 200 parentheses are within the limit, and the 201st, at position 201, is the one
    // reported.
    QTest::newRow("20000 parentheses") << QString(20000, u'(') + u"BNR=1"_s + QString(20000, u')')
                                       << "nest deeper than 200 levels" << "at position 201";
    // "not " takes four characters, so the 201st starts at 200 * 4 + 1 = 801.
    QTest::newRow("20000 not") << u"not "_s.repeated(20000) + u"AKTIV"_s << "nest deeper than 200 levels"
                               << "at position 801";
    // Both kinds of nesting count towards one limit. Each "not (" adds two levels in five
    // characters, so 100 of them use up the 200 levels and the next "not" stands at 100 * 5 + 1 =
    // 501.
    QTest::newRow("not and parentheses together") << u"not ("_s.repeated(101) + u"AKTIV"_s + QString(101, u')')
                                                  << "nest deeper than 200 levels" << "at position 501";
}

void TestFilter::malformed()
{
    QFETCH(QString, expression);
    QFETCH(QString, says);
    QFETCH(QString, where);
    QString error;
    // Compiling needs the field list and no rows. Failure shows as a null pointer, with the reason
    // in error.
    const std::unique_ptr<Filter> filter = Filter::compile(expression, m_table.fields(), &error);
    QVERIFY(!filter);
    QVERIFY2(error.contains(says), qPrintable(error));
    if (where.isEmpty())
        QVERIFY2(!error.contains(u"position"_s) && !error.contains(u"at the end"_s), qPrintable(error));
    else
        QVERIFY2(error.contains(where), qPrintable(error));
    // A long expression is quoted by its start only.
    QVERIFY2(error.contains(u'"' + (expression.size() > 200 ? expression.left(200) + u"...\""_s : expression + u'"')),
             qPrintable(error));
}

void TestFilter::compiledFilterAloneOnRecords()
{
    // Built by hand from name, type and size, as a Blob field is needed here that kFields does not
    // have.
    const FieldList fields{{u"BNR"_s, FieldType::Long, 0}, {u"Datum"_s, FieldType::Date, 0},
                           {u"Bild"_s, FieldType::Blob, 10}};
    QString error;
    const auto filter = Filter::compile(u"BNR=5 and Datum='05.03.2013'"_s, fields, &error);
    QVERIFY2(filter, qPrintable(error));
    QVERIFY(filter->matches(RecordRow({5, QDate(2013, 3, 5), Value()})));
    QVERIFY(!filter->matches(RecordRow({5, QDate(2013, 3, 6), Value()})));
    QVERIFY(!filter->matches(RecordRow({6, QDate(2013, 3, 5), Value()})));
    // A row of NULLs fails both comparisons, since a blank equals neither 5 nor the date.
    QVERIFY(!filter->matches(RecordRow({Value(), Value(), Value()})));

    // Comparing a Blob with a value is refused when the filter is compiled, before any row is
    // looked at.
    QVERIFY(!Filter::compile(u"Bild='x'"_s, fields, &error));
    QVERIFY2(error.contains(u"cannot be filtered"_s), qPrintable(error));
    // Blank tests work on every field, binary ones included.
    const auto blank = Filter::compile(u"Bild=NULL"_s, fields, &error);
    QVERIFY2(blank, qPrintable(error));
    QVERIFY(blank->matches(RecordRow({1, Value(), Value()})));
    QVERIFY(!blank->matches(RecordRow({1, Value(), QByteArray("x")})));
}

// setFilter() stores the text and setFiltered() decides whether it is applied. With the flag off
// all seven rows stay visible; with it on, a new text takes effect at once, without setting the
// flag again.
void TestFilter::filterTextAndFlagAreSeparate()
{
    QVERIFY(m_table.setFilter(u"BNR=3"_s));
    QCOMPARE(m_table.filter(), u"BNR=3"_s);
    QVERIFY(!m_table.isFiltered());
    QCOMPARE(visibleIds(m_table), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    m_table.setFiltered(true);
    QCOMPARE(visibleIds(m_table), (QList<int>{3, 4, 5}));
    QVERIFY(m_table.setFilter(u"BNR=12"_s));
    QCOMPARE(visibleIds(m_table), (QList<int>{1, 2, 7}));
    m_table.setFiltered(false);
    QCOMPARE(m_table.recordCount(), 7);
}

void TestFilter::badFilterKeepsTheOldOne()
{
    QVERIFY(m_table.setFilter(u"BNR=3"_s));
    m_table.setFiltered(true);
    // The first half is valid on its own, so this also shows that a filter is taken over whole or
    // not at all: text and visible rows stay those of BNR=3.
    QVERIFY(!m_table.setFilter(u"BNR=3 and Foo=1"_s));
    QVERIFY2(m_table.lastError().contains(u"unknown field \"Foo\""_s), qPrintable(m_table.lastError()));
    QCOMPARE(m_table.filter(), u"BNR=3"_s);
    QCOMPARE(visibleIds(m_table), (QList<int>{3, 4, 5}));
}

// Blanks alone clear the filter of a table, although Filter::compile() reports the same text as an
// error. The flag stays on, yet all seven rows are back because there is nothing left to apply.
void TestFilter::emptyFilterClears()
{
    QVERIFY(m_table.setFilter(u"BNR=3"_s));
    m_table.setFiltered(true);
    QCOMPARE(m_table.recordCount(), 3);
    QVERIFY(m_table.setFilter(u"  "_s));
    QCOMPARE(m_table.filter(), QString());
    QCOMPARE(m_table.recordCount(), 7);
}

void TestFilter::filterSetBeforeFieldsAreKnown()
{
    // Pages set the filter of a table before they open it, when its fields are not
    // known yet; the filter is checked when the rows are first shown.
    MemTable table;
    // Succeeds although no field called BNR exists yet, as there is nothing to check the name
    // against.
    QVERIFY(table.setFilter(u"BNR=12"_s));
    table.setFiltered(true);
    QString error;
    QVERIFY2(fill(&table, &error), qPrintable(error));
    QCOMPARE(visibleIds(table), (QList<int>{1, 2, 7}));

    // A filter that does not fit the fields shows no rows rather than all of them.
    MemTable broken;
    QVERIFY(broken.setFilter(u"Nummer=12"_s));
    broken.setFiltered(true);
    // Filling still works, because the unusable filter affects which rows are shown and not
    // whether they can be written.
    QVERIFY2(fill(&broken, &error), qPrintable(error));
    QCOMPARE(broken.recordCount(), 0);
    QVERIFY(broken.eof());
    QVERIFY2(broken.lastError().contains(u"unknown field \"Nummer\""_s), qPrintable(broken.lastError()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
