#pragma once

// The order in which Borland's engine keeps alpha key values. Only what can be
// shown from Borland-written tables is claimed: byte order for the 'ascii'
// orders, and for the international dictionary orders the order of plain
// letters, digits and blanks. Where two values differ in anything else the
// order is not known, and a write that would have to place such a value is
// refused instead of guessed.

#include "data/paradox/pxfile.h"

#include <QByteArray>

namespace trovix::data::paradox {

class KeyCollation {
public:
    enum class Kind { Binary, Dictionary, Unknown };

    // From the sort order name the header carries (older tables: only the
    // number).
    static KeyCollation forSortOrder(const QByteArray &sortOrderId, quint8 sortOrder);

    Kind kind() const { return m_kind; }
    QByteArray name() const { return m_name; }
    // A case-insensitive secondary index compares letters without their case.
    void setCaseInsensitive(bool on) { m_caseInsensitive = on; }
    bool caseInsensitive() const { return m_caseInsensitive; }

    enum Result { Less = -1, Equal = 0, Greater = 1, Unknown = 2 };
    // Compares two alpha field values (NUL-padded, `length` bytes).
    Result compareAlpha(const uchar *a, const uchar *b, int length) const;

private:
    Kind m_kind = Kind::Unknown;
    QByteArray m_name;
    bool m_caseInsensitive = false;
};

// A key: consecutive fields of a record, compared field by field. Non-alpha
// fields are stored so that byte order is value order; a descending part turns
// its field's order round.
struct KeyPart {
    int offset = 0;
    int bytes = 0;
    bool alpha = false;
    bool descending = false;
};

KeyCollation::Result compareKeys(const KeyCollation &collation, const QList<KeyPart> &parts, const uchar *a,
                                 const uchar *b);

// The parts of a table's primary key, at their record offsets.
QList<KeyPart> primaryKeyParts(const PxHeader &h, const QList<PxField> &fields);
bool hasAlphaPart(const QList<KeyPart> &parts);

} // namespace trovix::data::paradox
