#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace trovix::data {

// Field types, numbered as Paradox numbers them in its header so that the engine can
// take them from the file as they are. In-memory tables use the same set.
enum class FieldType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

bool isKnownFieldType(quint8 code);
bool isBlobType(FieldType t);       // memo, formatted memo, BLOb, OLE, graphic
bool isTextType(FieldType t);       // alpha, memo, formatted memo
bool isIntegerType(FieldType t);    // short, long, autoincrement
bool isFloatType(FieldType t);      // number, currency
// Paradox's own letter for a type ("A", "N", "$", "D", ...).
QString fieldTypeLetter(FieldType t);
QString fieldTypeName(FieldType t);  // "alpha", "memo", ... for messages and JSON

// One field of a table. `size` is what Paradox declares: the length of an alpha or
// bytes field, the in-record part of a blob field (its leader, without the 10 bytes
// of blob reference), the number of decimals of a BCD field; 0 for the fixed types.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0;

    bool operator==(const FieldDef &) const = default;
};
using FieldList = QList<FieldDef>;

// Parses "NAME:TYPE" lists such as "BNR:I,Name:A40,Text:M10,Preis:$" (Paradox letters,
// with the size after the letter where the type has one). Returns false and an error
// text naming the bad item.
bool parseFieldList(const QString &text, FieldList *out, QString *error);

// A field value. NULL (a blank field) is an invalid QVariant and stands apart from
// 0, false and "". The stored types:
//   alpha, memo, formatted memo  QString       short, long, autoincrement  int
//   number, currency             double        logical                     bool
//   date QDate   time QTime   timestamp QDateTime (Qt::LocalTime, no zone shift)
//   BCD QString with the decimal digits ("-12.50")
//   BLOb, graphic, OLE, bytes    QByteArray
using Value = QVariant;
using Record = QList<Value>;

inline bool isNull(const Value &v) { return !v.isValid(); }

// Converts a value given by a caller (say a text "12" for a short field) to the stored
// type of `def`. Returns false with an error when it does not fit: a text longer than
// the field, a number out of range, a date that is not a date.
bool coerceValue(const FieldDef &def, const Value &in, Value *out, QString *error);

struct CompareOptions {
    bool caseInsensitive = false;
    bool nameOrder = false;      // texts as names of people (compareNames)
};
// Orders two values of one field: NULL first, then by value. Texts compare by
// character code (or case-insensitively, or as names), numbers numerically across int
// and double.
int compareValues(const Value &a, const Value &b, CompareOptions options = {});
// Compare on several fields at once, field by field.
int compareRecords(const Record &a, const Record &b, CompareOptions options = {});

// Field names are matched without regard to case everywhere.
int indexOfField(const FieldList &fields, QStringView name);

} // namespace trovix::data
