/*
 * Tests the field types, field-list parser, value conversion and comparison behind data/value.h,
 * plus the name ordering that compareValues can switch to. Tables in the _data functions supply
 * input and expected result, and the function of the same name without the suffix runs once per
 * row. The tests of refused input also look at the output argument, which has to survive a failed
 * call. Comparisons are run in both directions, so an order that contradicts itself fails. No
 * state passes from one test to the next.
 */
#include "data/value.h"

#include "common/nameorder.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

using namespace trovix::data;
using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH carry cells through the meta-type system, so a type used as a column
// has to be registered. The macro must stand outside any namespace, hence the fully qualified
// names.
Q_DECLARE_METATYPE(trovix::data::FieldType)
Q_DECLARE_METATYPE(trovix::data::FieldDef)

namespace {

// The argument order differs from FieldDef, which takes name, type, size. Rows that don't care
// about the name get "F"; rows that search an error message for the field pass their own name.
FieldDef field(FieldType type, int size = 0, const QString &name = QStringLiteral("F"))
{
    return FieldDef{name, type, size};
}

// Compares by stored type as well as by value: a short field must hold an int, not
// the text it was given.
bool sameValue(const Value &a, const Value &b)
{
    // Validity is settled first: NULL against a real value differs, and two NULLs are equal
    // without looking at type or content.
    if (a.isValid() != b.isValid())
        return false;
    // An equality that converts between numeric types would let int 3 pass for double 3.0.
    // Requiring the same type id makes the "number from int" row fail if an int comes back.
    return !a.isValid() || (a.typeId() == b.typeId() && a == b);
}

// Text for failure messages. The type name goes in front because values of different types can
// print alike: int(12) and QString(12) would both read 12.
QString shown(const Value &v)
{
    if (!v.isValid())
        return QStringLiteral("NULL");
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A new test must be declared in this section to run, and its table must have the same name
// plus _data, or it won't be picked up.
class TestValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typeLetters_data();
    void typeLetters();
    void typeGroups();
    void unknownTypeCodes();
    void parseFieldList_data();
    void parseFieldList();
    void parseFieldListErrors_data();
    void parseFieldListErrors();
    void coerce_data();
    void coerce();
    void coerceErrors_data();
    void coerceErrors();
    void compareValues_data();
    void compareValues();
    void compareRecords();
    void namesInGermanOrder_data();
    void namesInGermanOrder();
    void fieldLookupIgnoresCase();
};

// One row for each of the 17 known types, tying the enum value to its letter, display name and
// numeric code. A new type needs a row here and a higher count in unknownTypeCodes().
void TestValue::typeLetters_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");

    QTest::newRow("alpha") << FieldType::Alpha << "A" << "alpha" << 0x01;
    QTest::newRow("date") << FieldType::Date << "D" << "date" << 0x02;
    QTest::newRow("short") << FieldType::Short << "S" << "short" << 0x03;
    // Letters don't always follow the names: Long is written I, while L stands for Logical.
    QTest::newRow("long") << FieldType::Long << "I" << "long" << 0x04;
    QTest::newRow("currency") << FieldType::Currency << "$" << "currency" << 0x05;
    QTest::newRow("number") << FieldType::Number << "N" << "number" << 0x06;
    QTest::newRow("logical") << FieldType::Logical << "L" << "logical" << 0x09;
    QTest::newRow("memo") << FieldType::Memo << "M" << "memo" << 0x0C;
    QTest::newRow("blob") << FieldType::Blob << "B" << "blob" << 0x0D;
    QTest::newRow("fmtmemo") << FieldType::FmtMemo << "F" << "formatted memo" << 0x0E;
    QTest::newRow("ole") << FieldType::Ole << "O" << "ole" << 0x0F;
    QTest::newRow("graphic") << FieldType::Graphic << "G" << "graphic" << 0x10;
    QTest::newRow("time") << FieldType::Time << "T" << "time" << 0x14;
    QTest::newRow("timestamp") << FieldType::Timestamp << "@" << "timestamp" << 0x15;
    QTest::newRow("autoinc") << FieldType::AutoInc << "+" << "autoincrement" << 0x16;
    QTest::newRow("bcd") << FieldType::Bcd << "#" << "bcd" << 0x17;
    QTest::newRow("bytes") << FieldType::Bytes << "Y" << "bytes" << 0x18;
}

// Goes from the type to its letter, name and code, then back from the letter to the type through
// the parser, so both directions must agree.
void TestValue::typeLetters()
{
    QFETCH(FieldType, type);
    QFETCH(QString, letter);
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(fieldTypeLetter(type), letter);
    QCOMPARE(fieldTypeName(type), name);
    QCOMPARE(int(type), code);
    QVERIFY(isKnownFieldType(quint8(code)));

    // The letter names the type again when a field list is read.
    FieldList fields;
    QString error;
    // The call is qualified because inside this class the plain name parseFieldList finds the test
    // slot, which hides the namespace function. No size follows the letter, so this also requires
    // that each type can be written without one.
    QVERIFY2(trovix::data::parseFieldList(QStringLiteral("X:") + letter, &fields, &error), qPrintable(error));
    QCOMPARE(fields.first().type, type);
}

// Each list is the complete membership of its group: a type missing from it must give false. Memo
// and FmtMemo belong to both blobs and texts, while Bcd is no float and Bytes is no blob.
void TestValue::typeGroups()
{
    const QList<FieldType> blobs{FieldType::Memo, FieldType::FmtMemo, FieldType::Blob, FieldType::Ole,
                                 FieldType::Graphic};
    const QList<FieldType> texts{FieldType::Alpha, FieldType::Memo, FieldType::FmtMemo};
    const QList<FieldType> integers{FieldType::Short, FieldType::Long, FieldType::AutoInc};
    const QList<FieldType> floats{FieldType::Number, FieldType::Currency};
    for (int code = 0; code < 256; ++code) {
        // The group functions are checked for known codes alone; their answer for other codes is
        // left open here.
        if (!isKnownFieldType(quint8(code)))
            continue;
        const auto t = FieldType(code);
        QCOMPARE(isBlobType(t), blobs.contains(t));
        QCOMPARE(isTextType(t), texts.contains(t));
        QCOMPARE(isIntegerType(t), integers.contains(t));
        QCOMPARE(isFloatType(t), floats.contains(t));
    }
}

// Walks the full byte range. typeLetters() shows that 17 particular codes are known, so a total of
// exactly 17 means that all the others are refused.
void TestValue::unknownTypeCodes()
{
    int known = 0;
    for (int code = 0; code < 256; ++code)
        known += isKnownFieldType(quint8(code)) ? 1 : 0;
    QCOMPARE(known, 17);
    // The count would only say that the total is off. These codes, taken from the gaps and the
    // ends of the range, name the offender in hex when the check fails.
    for (int code : {0x00, 0x07, 0x08, 0x0A, 0x0B, 0x11, 0x13, 0x19, 0xFF})
        QVERIFY2(!isKnownFieldType(quint8(code)), qPrintable(QString::number(code, 16)));
}

// The expected lists are in the order of the text, since a field's position is its index in a
// record.
void TestValue::parseFieldList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FieldList>("expected");

    // The number after a memo or blob letter is stored as the size, but it doesn't limit the
    // content: coerce_data() puts 5000 characters into a memo of size 10.
    QTest::newRow("mixed") << "BNR:I,Name:A40,Text:M10,Preis:$"
                           << FieldList{field(FieldType::Long, 0, "BNR"), field(FieldType::Alpha, 40, "Name"),
                                        field(FieldType::Memo, 10, "Text"), field(FieldType::Currency, 0, "Preis")};
    QTest::newRow("fixed types") << "a:N,b:D,c:S,d:L,e:T,f:@,g:+"
                                 << FieldList{field(FieldType::Number, 0, "a"), field(FieldType::Date, 0, "b"),
                                              field(FieldType::Short, 0, "c"), field(FieldType::Logical, 0, "d"),
                                              field(FieldType::Time, 0, "e"), field(FieldType::Timestamp, 0, "f"),
                                              field(FieldType::AutoInc, 0, "g")};
    QTest::newRow("blob leaders") << "a:F10,b:B10,c:G10,d:O10,e:Y10"
                                  << FieldList{field(FieldType::FmtMemo, 10, "a"), field(FieldType::Blob, 10, "b"),
                                               field(FieldType::Graphic, 10, "c"), field(FieldType::Ole, 10, "d"),
                                               field(FieldType::Bytes, 10, "e")};
    // For Bcd the size holds the number of decimals. A bare # means 2 and #0 means 0, so the
    // parser must tell a missing number from a zero.
    QTest::newRow("bcd decimals") << "a:#2,b:#,c:#0,d:#4"
                                  << FieldList{field(FieldType::Bcd, 2, "a"), field(FieldType::Bcd, 2, "b"),
                                               field(FieldType::Bcd, 0, "c"), field(FieldType::Bcd, 4, "d")};
    // Blanks are dropped around the name and around the type, on both sides of the colon and the
    // comma. The next row shows that a blank inside a name stays.
    QTest::newRow("spaces around") << " BNR : I , Datum:D "
                                   << FieldList{field(FieldType::Long, 0, "BNR"), field(FieldType::Date, 0, "Datum")};
    QTest::newRow("name with blank and umlaut") << "Art Maßnahme:A60"
                                                << FieldList{field(FieldType::Alpha, 60, "Art Maßnahme")};
    // Size 0 means no limit for Alpha, which the row "alpha size 0 no limit" in coerce_data()
    // relies on.
    QTest::newRow("alpha without size is unlimited") << "Notiz:A" << FieldList{field(FieldType::Alpha, 0, "Notiz")};
    QTest::newRow("lower-case letters") << "x:a20,y:m" << FieldList{field(FieldType::Alpha, 20, "x"),
                                                                    field(FieldType::Memo, 0, "y")};
}

void TestValue::parseFieldList()
{
    QFETCH(QString, text);
    QFETCH(FieldList, expected);
    FieldList fields;
    QString error;
    QVERIFY2(trovix::data::parseFieldList(text, &fields, &error), qPrintable(error));
    QCOMPARE(fields, expected);
}

void TestValue::parseFieldListErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("naming");   // the item the error must name

    // The error quotes the item at fault. For an empty text that item is empty, so the message
    // must contain a bare pair of quotes.
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("no type") << "BNR:I,Name" << "\"Name\"";
    QTest::newRow("no name") << ":I" << "\":I\"";
    QTest::newRow("unknown letter") << "BNR:Q" << "\"BNR:Q\"";
    QTest::newRow("size on a fixed type") << "BNR:I4" << "\"BNR:I4\"";
    QTest::newRow("alpha too long") << "Name:A256" << "\"Name:A256\"";
    QTest::newRow("bad size") << "Name:A4x" << "\"Name:A4x\"";
    QTest::newRow("too many decimals") << "Preis:#33" << "\"Preis:#33\"";
    // Field names are unique without regard to case, matching the lookup by indexOfField(). The
    // second occurrence is the one reported.
    QTest::newRow("twice, other case") << "BNR:I,bnr:S" << "\"bnr:S\"";
    // The comma opens one more item, which is empty and is refused just like an empty text.
    QTest::newRow("trailing comma") << "BNR:I," << "\"\"";
}

void TestValue::parseFieldListErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, naming);
    // Starts with one entry so that a change on failure shows in the size. Clearing the list first
    // would leave 0 for the empty text; appending while parsing would leave 2 for "BNR:I,Name".
    FieldList fields{field(FieldType::Alpha, 1, "untouched")};
    QString error;
    QVERIFY(!trovix::data::parseFieldList(text, &fields, &error));
    QVERIFY2(error.contains(naming), qPrintable(error));
    QCOMPARE(fields.size(), 1);
}

// Columns are the field definition, the value given and the value to be stored. sameValue()
// compares the last one by type too, so Value(12) and Value(u"12"_s) are different expectations.
void TestValue::coerce_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<Value>("in");
    QTest::addColumn<Value>("expected");

    // A default-constructed Value is invalid, and that is how NULL is represented.
    const Value null;
    QTest::newRow("alpha text") << field(FieldType::Alpha, 5) << Value(u"Abc"_s) << Value(u"Abc"_s);
    QTest::newRow("alpha at its size") << field(FieldType::Alpha, 5) << Value(u"Abcde"_s) << Value(u"Abcde"_s);
    QTest::newRow("alpha blank is NULL") << field(FieldType::Alpha, 5) << Value(QString()) << null;
    QTest::newRow("alpha empty is NULL") << field(FieldType::Alpha, 5) << Value(u""_s) << null;
    // Only an empty text becomes NULL. Two blanks are content for Alpha, whereas the Short row
    // below ignores blanks around a number.
    QTest::newRow("alpha keeps blanks") << field(FieldType::Alpha, 5) << Value(u"  "_s) << Value(u"  "_s);
    QTest::newRow("alpha from int") << field(FieldType::Alpha, 5) << Value(12) << Value(u"12"_s);
    QTest::newRow("alpha size 0 no limit") << field(FieldType::Alpha, 0) << Value(QString(300, u'x'))
                                           << Value(QString(300, u'x'));
    QTest::newRow("memo has no limit") << field(FieldType::Memo, 10) << Value(QString(5000, u'm'))
                                       << Value(QString(5000, u'm'));
    QTest::newRow("NULL stays NULL") << field(FieldType::Long) << null << null;
    QTest::newRow("short from text") << field(FieldType::Short) << Value(u" 12 "_s) << Value(12);
    QTest::newRow("short upper end") << field(FieldType::Short) << Value(32767) << Value(32767);
    // The lowest Short accepted is -32767; coerceErrors_data() shows -32768 being refused. Long
    // has the same symmetric range.
    QTest::newRow("short lower end") << field(FieldType::Short) << Value(-32767) << Value(-32767);
    QTest::newRow("long from whole double") << field(FieldType::Long) << Value(7.0) << Value(7);
    QTest::newRow("long from qint64") << field(FieldType::Long) << Value(qint64(2147483647)) << Value(2147483647);
    QTest::newRow("long blank text is NULL") << field(FieldType::Long) << Value(u""_s) << null;
    QTest::newRow("autoinc from text") << field(FieldType::AutoInc) << Value(u"5"_s) << Value(5);
    QTest::newRow("number from int") << field(FieldType::Number) << Value(3) << Value(3.0);
    QTest::newRow("number from text") << field(FieldType::Number) << Value(u"12.5"_s) << Value(12.5);
    // Comma and point both work as the decimal separator, whatever the locale of the machine.
    QTest::newRow("number from comma text") << field(FieldType::Number) << Value(u"12,5"_s) << Value(12.5);
    QTest::newRow("currency from text") << field(FieldType::Currency) << Value(u"-3.25"_s) << Value(-3.25);
    QTest::newRow("logical T") << field(FieldType::Logical) << Value(u"T"_s) << Value(true);
    QTest::newRow("logical F") << field(FieldType::Logical) << Value(u"F"_s) << Value(false);
    QTest::newRow("logical True") << field(FieldType::Logical) << Value(u"True"_s) << Value(true);
    QTest::newRow("logical false any case") << field(FieldType::Logical) << Value(u"fALSE"_s) << Value(false);
    QTest::newRow("logical bool") << field(FieldType::Logical) << Value(true) << Value(true);
    QTest::newRow("date German") << field(FieldType::Date) << Value(u"05.03.2013"_s) << Value(QDate(2013, 3, 5));
    QTest::newRow("date short German") << field(FieldType::Date) << Value(u"5.3.2013"_s) << Value(QDate(2013, 3, 5));
    QTest::newRow("date ISO") << field(FieldType::Date) << Value(u"2013-03-05"_s) << Value(QDate(2013, 3, 5));
    // The time of day is cut off, not rounded: 23:59 on 5 March stays 5 March.
    QTest::newRow("date from date-time") << field(FieldType::Date) << Value(QDateTime(QDate(2013, 3, 5), QTime(23, 59)))
                                         << Value(QDate(2013, 3, 5));
    QTest::newRow("date 29 Feb leap year") << field(FieldType::Date) << Value(u"29.02.2012"_s)
                                           << Value(QDate(2012, 2, 29));
    QTest::newRow("time text") << field(FieldType::Time) << Value(u"08:30"_s) << Value(QTime(8, 30));
    QTest::newRow("time with seconds") << field(FieldType::Time) << Value(u"8:30:15"_s) << Value(QTime(8, 30, 15));
    QTest::newRow("timestamp German") << field(FieldType::Timestamp) << Value(u"05.03.2013 08:30"_s)
                                      << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 30)));
    QTest::newRow("timestamp ISO") << field(FieldType::Timestamp) << Value(u"2013-03-05T08:30:15"_s)
                                   << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 30, 15)));
    QTest::newRow("timestamp from date") << field(FieldType::Timestamp) << Value(QDate(2013, 3, 5))
                                         << Value(QDateTime(QDate(2013, 3, 5), QTime(0, 0)));
    // 08:30 UTC must become 08:30 local time. Converting the instant instead would give 09:30 in a
    // zone one hour ahead, so date and time are taken over as displayed.
    QTest::newRow("timestamp keeps wall clock")
        << field(FieldType::Timestamp) << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 30), Qt::UTC))
        << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 30)));
    // Bcd values are stored as text with exactly the field's number of decimals, here -12.5 to
    // -12.50.
    QTest::newRow("bcd pads decimals") << field(FieldType::Bcd, 2) << Value(u"-12.5"_s) << Value(u"-12.50"_s);
    QTest::newRow("bcd rounds half up") << field(FieldType::Bcd, 2) << Value(u"2.675"_s) << Value(u"2.68"_s);
    // The carry runs through all the nines and adds a digit in front: 9.995 becomes 10.00.
    QTest::newRow("bcd rounds up a carry") << field(FieldType::Bcd, 2) << Value(u"9.995"_s) << Value(u"10.00"_s);
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67. The result must match that of the text "2.675".
    QTest::newRow("bcd from double") << field(FieldType::Bcd, 2) << Value(2.675) << Value(u"2.68"_s);
    QTest::newRow("bcd from int") << field(FieldType::Bcd, 2) << Value(7) << Value(u"7.00"_s);
    QTest::newRow("bcd no decimals") << field(FieldType::Bcd, 0) << Value(u"0012"_s) << Value(u"12"_s);
    // Rounding -0.001 to two decimals leaves zero, and the minus sign has to go with it, or zero
    // would have two spellings.
    QTest::newRow("bcd negative zero") << field(FieldType::Bcd, 2) << Value(u"-0.001"_s) << Value(u"0.00"_s);
    // For Bytes the size is an upper limit: two bytes in a field of four are not padded.
    QTest::newRow("bytes") << field(FieldType::Bytes, 4) << Value(QByteArray("\x01\x02", 2))
                           << Value(QByteArray("\x01\x02", 2));
    QTest::newRow("blob no limit") << field(FieldType::Blob, 10) << Value(QByteArray(100000, 'b'))
                                   << Value(QByteArray(100000, 'b'));
}

void TestValue::coerce()
{
    QFETCH(FieldDef, def);
    QFETCH(Value, in);
    QFETCH(Value, expected);
    // Filled beforehand so that a successful call which forgets to write its result is noticed,
    // above all in the rows that expect NULL.
    Value out(u"untouched"_s);
    QString error;
    QVERIFY2(coerceValue(def, in, &out, &error), qPrintable(error));
    QVERIFY2(sameValue(out, expected), qPrintable(shown(out) + u" != "_s + shown(expected)));
}

// The last column is a fragment that the message must contain: the field name, or the limit or
// rule that was broken.
void TestValue::coerceErrors_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<Value>("in");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("alpha too long") << field(FieldType::Alpha, 5, "KBZ") << Value(u"Abcdef"_s) << "at most 5";
    QTest::newRow("alpha from a date") << field(FieldType::Alpha, 20, "KBZ") << Value(QDate(2013, 3, 5)) << "KBZ";
    QTest::newRow("short too big") << field(FieldType::Short, 0, "Anzahl") << Value(32768) << "32767";
    // Both ends of the range are reported with the same number, so the message for -32768 also
    // mentions 32767.
    QTest::newRow("short too small") << field(FieldType::Short, 0, "Anzahl") << Value(-32768) << "32767";
    QTest::newRow("long too big") << field(FieldType::Long, 0, "BNR") << Value(qint64(2147483648LL)) << "2147483647";
    QTest::newRow("long null pattern") << field(FieldType::Long, 0, "BNR") << Value(qint64(-2147483648LL))
                                       << "2147483647";
    QTest::newRow("long from fraction") << field(FieldType::Long, 0, "BNR") << Value(u"12.5"_s) << "whole number";
    // Digits followed by other characters are refused as a whole; the leading 12 is not used.
    QTest::newRow("long from letters") << field(FieldType::Long, 0, "BNR") << Value(u"12a"_s) << "BNR";
    QTest::newRow("long from bool") << field(FieldType::Long, 0, "BNR") << Value(true) << "BNR";
    QTest::newRow("number from letters") << field(FieldType::Number, 0, "Wert") << Value(u"abc"_s) << "Wert";
    QTest::newRow("date 31 Feb") << field(FieldType::Date, 0, "Datum") << Value(u"31.02.2013"_s) << "Datum";
    QTest::newRow("date two-digit year") << field(FieldType::Date, 0, "Datum") << Value(u"05.03.13"_s) << "Datum";
    // This Value is valid but holds an invalid date. It must be an error and not pass silently as
    // NULL.
    QTest::newRow("date invalid QDate") << field(FieldType::Date, 0, "Datum") << Value(QDate()) << "Datum";
    QTest::newRow("time 25 h") << field(FieldType::Time, 0, "Zeit") << Value(u"25:00"_s) << "Zeit";
    QTest::newRow("timestamp bad time") << field(FieldType::Timestamp, 0, "Am") << Value(u"05.03.2013 8:61"_s)
                                        << "Am";
    QTest::newRow("logical yes") << field(FieldType::Logical, 0, "AKTIV") << Value(u"ja"_s) << "AKTIV";
    QTest::newRow("bcd too many digits") << field(FieldType::Bcd, 2, "Preis") << Value(QString(31, u'9'))
                                         << "Preis";
    QTest::newRow("bcd letters") << field(FieldType::Bcd, 2, "Preis") << Value(u"1.2.3"_s) << "Preis";
    QTest::newRow("bytes too long") << field(FieldType::Bytes, 2, "Kenn") << Value(QByteArray("abc")) << "at most 2";
    // Text is not turned into bytes by itself, since that would need a choice of encoding.
    QTest::newRow("blob from text") << field(FieldType::Blob, 10, "Bild") << Value(u"abc"_s) << "Bild";
}

void TestValue::coerceErrors()
{
    QFETCH(FieldDef, def);
    QFETCH(Value, in);
    QFETCH(QString, mentions);
    Value out(u"untouched"_s);
    QString error;
    QVERIFY(!coerceValue(def, in, &out, &error));
    QVERIFY2(error.contains(mentions), qPrintable(error));
    // A failed conversion leaves the caller's value as it was.
    QCOMPARE(out, Value(u"untouched"_s));
}

// Each pair is listed in one direction only, because compareValues() also checks the swapped
// order.
void TestValue::compareValues_data()
{
    QTest::addColumn<Value>("a");
    QTest::addColumn<Value>("b");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("expected");

    const Value null;
    QTest::newRow("null equals null") << null << null << false << 0;
    // NULL sorts before any real value, including negative numbers and the empty text in the next
    // row.
    QTest::newRow("null before number") << null << Value(-5) << false << -1;
    QTest::newRow("null before empty text") << null << Value(u""_s) << false << -1;
    QTest::newRow("number after null") << Value(0) << null << false << 1;
    QTest::newRow("int and double") << Value(2) << Value(2.5) << false << -1;
    QTest::newRow("int equals double") << Value(3) << Value(3.0) << false << 0;
    // By character code Z (0x5A) comes before a (0x61), so Zeta is first. Ignoring case in the
    // next row, z comes after a and the sign flips.
    QTest::newRow("text by code") << Value(u"Zeta"_s) << Value(u"alpha"_s) << false << -1;
    QTest::newRow("text no case") << Value(u"Zeta"_s) << Value(u"alpha"_s) << true << 1;
    QTest::newRow("text equal no case") << Value(u"ABC"_s) << Value(u"abc"_s) << true << 0;
    QTest::newRow("text differs by case") << Value(u"ABC"_s) << Value(u"abc"_s) << false << -1;
    QTest::newRow("dates") << Value(QDate(2013, 3, 5)) << Value(QDate(2013, 3, 4)) << false << 1;
    QTest::newRow("times") << Value(QTime(8, 0)) << Value(QTime(9, 0)) << false << -1;
    QTest::newRow("date-times") << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 0)))
                                << Value(QDateTime(QDate(2013, 3, 5), QTime(8, 0))) << false << 0;
    // A date counts as its midnight, so it comes before one second past midnight on the same day.
    QTest::newRow("date against midnight") << Value(QDate(2013, 3, 5))
                                           << Value(QDateTime(QDate(2013, 3, 5), QTime(0, 0, 1))) << false << -1;
    QTest::newRow("bools") << Value(false) << Value(true) << false << -1;
    QTest::newRow("bytes") << Value(QByteArray("ab")) << Value(QByteArray("abc")) << false << -1;
}

void TestValue::compareValues()
{
    QFETCH(Value, a);
    QFETCH(Value, b);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, expected);
    // The braces set the first compare option by position, so reordering the options would change
    // what this tests. The result must be exactly -1, 0 or 1, as it is compared without taking the
    // sign.
    QCOMPARE(trovix::data::compareValues(a, b, {caseInsensitive}), expected);
    QCOMPARE(trovix::data::compareValues(b, a, {caseInsensitive}), -expected);
}

// Fields are compared from left to right and the first difference decides. In a and b the 3s tie,
// then b (0x62) comes after B (0x42), which gives 1 until case is ignored.
void TestValue::compareRecords()
{
    const Record a{Value(3), Value(u"b"_s)};
    const Record b{Value(3), Value(u"B"_s)};
    QCOMPARE(trovix::data::compareRecords(a, b), 1);
    QCOMPARE(trovix::data::compareRecords(a, b, {true}), 0);
    // 2 before 3 settles it, so the larger text in the second field no longer matters.
    QCOMPARE(trovix::data::compareRecords(Record{Value(2), Value(u"z"_s)}, a), -1);
    QCOMPARE(trovix::data::compareRecords(Record{Value(3)}, a), -1);   // the shorter first on a tie
    QCOMPARE(trovix::data::compareRecords(Record{Value()}, Record{Value(0)}), -1);
}

void TestValue::namesInGermanOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    // Compared as Schafer and Schwarz: a comes before w. By character code ä would sort after w
    // and give the opposite result.
    QTest::newRow("umlaut as its base letter") << u"Schäfer"_s << u"Schwarz"_s << -1;
    QTest::newRow("ö as o") << u"Öztürk"_s << u"Otto"_s << 1;
    QTest::newRow("ü as u, before v") << u"Müller"_s << u"Mvogo"_s << -1;
    // ß expands to ss, so Strauss is compared with Straub, and s comes after b. Against Strausz in
    // the next row, the second s comes before z.
    QTest::newRow("ß as ss") << u"Strauß"_s << u"Straub"_s << 1;
    QTest::newRow("ß before the letter after ss") << u"Strauß"_s << u"Strausz"_s << -1;
    QTest::newRow("case does not count") << u"schmidt"_s << u"Schneider"_s << -1;
    QTest::newRow("capital umlaut") << u"ÄRZTE"_s << u"Anton"_s << 1;
    QTest::newRow("a prefix first") << u"Lehmann"_s << u"Lehmann, Otto"_s << -1;
    // Equal as names: the exact text decides, always the same way.
    QTest::newRow("tie: u before ü") << u"Muller"_s << u"Müller"_s << -1;
    // Both spell strauss once expanded, so the original texts are compared: at the sixth character
    // s (0x73) comes before ß (0xDF).
    QTest::newRow("tie: ss before ß") << u"Strauss"_s << u"Strauß"_s << -1;
    QTest::newRow("tie: capital first") << u"Becker"_s << u"becker"_s << -1;
    QTest::newRow("the same name") << u"Krüger, Wilhelm"_s << u"Krüger, Wilhelm"_s << 0;
}

void TestValue::namesInGermanOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // compareNames() is held to the sign of its result only. compareValues() below gets no such
    // reduction and must return -1, 0 or 1 itself.
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    QCOMPARE(sign(trovix::compareNames(a, b)), expected);
    QCOMPARE(sign(trovix::compareNames(b, a)), -expected);
    CompareOptions names;
    // With this option compareValues() has to give the same order as compareNames(), including the
    // tie rows.
    names.nameOrder = true;
    QCOMPARE(trovix::data::compareValues(Value(a), Value(b), names), expected);
}

// Lookup ignores case but needs the whole name: the prefix "Schich" is not found. A miss and an
// empty name both give -1, so callers must test the result before using it as an index.
void TestValue::fieldLookupIgnoresCase()
{
    const FieldList fields{field(FieldType::Long, 0, "BNR"), field(FieldType::Date, 0, "Datum"),
                           field(FieldType::Alpha, 20, "Schicht")};
    QCOMPARE(indexOfField(fields, u"bnr"), 0);
    QCOMPARE(indexOfField(fields, u"DATUM"), 1);
    QCOMPARE(indexOfField(fields, u"Schicht"), 2);
    QCOMPARE(indexOfField(fields, u"Schich"), -1);
    QCOMPARE(indexOfField(fields, u""), -1);
}

// Creates a main() with a core application and no GUI, so the tests run without a display. The
// .moc include is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestValue)
#include "tst_value.moc"
