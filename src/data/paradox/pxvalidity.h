#pragma once

// A table's validity checks (NAME.VAL beside NAME.DB), as Borland's engine keeps them
// and checks them on every write. What this program can read of the file's layout
// (versions 9 to 11) it honours: required fields, minimum and maximum, and the default
// of a field left blank on insert. A file it cannot honour (another version, a damaged
// or foreign one, a picture, a table lookup, referential integrity, anything it does not
// know) stops every write to the table, so that nothing is written that Borland's
// engine would have refused; reading is not affected.

#include "data/paradox/pxfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace trovix::data::paradox {

struct ValidityRule {
    int field = 0;               // in the table's field order
    bool required = false;
    QByteArray minimum;          // as the field's record bytes; empty: none
    QByteArray maximum;
    QByteArray defaultValue;
};

struct ValidityRules {
    QList<ValidityRule> rules;
    // Why writes to the table are refused; empty when the rules above are all there is.
    QString refusal;
};

// Reads the bytes of a .VAL against the table it lies beside.
ValidityRules parseValidityFile(const QByteArray &file, const QList<PxField> &fields, const CodePage *codePage);

// Before every write, under the table's lock: reads the table's .VAL when it changed
// and refuses the write when it cannot be honoured.
bool validityAllowsWrites(PxFile::Impl &d, QString *error);
// After a record was encoded for an insert or an update: fills blank fields with their
// defaults (on insert only) and refuses the record when it breaks a check.
bool applyValidity(PxFile::Impl &d, QByteArray *record, bool inserting, QString *error);
// The fault `check` reports for a .VAL that stops writes; empty when there is none.
QString validityFault(PxFile::Impl &d);

} // namespace trovix::data::paradox
