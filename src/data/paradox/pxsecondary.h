#pragma once

// Secondary indexes beside a keyed table: NAME.Xnn with NAME.Ynn (one field)
// and NAME.XGn with NAME.YGn (named, one or more fields). The .X file is a
// keyed table of its own (the index fields, the table's key, and the number of
// the data block that holds the record); the .Y file is its primary index.
// Every write of the table changes the entries of the records it touched in the
// same journalled write (or builds an index anew where that cannot be done), or is
// refused when one of them is of a kind this engine cannot keep as Borland's
// engine expects.

#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfile_p.h"

namespace trovix::data::paradox {

struct SecondaryIndex {
    QString xPath;
    QString yPath;
    QByteArray xHead; // the .X header as on disk
    QByteArray yHead; // the .Y header as on disk
    PxHeader xh;
    QList<PxField> xFields;
    QList<int> tableFields;  // the table field (0-based) of each index field
    QList<int> tableOffsets; // and where it lies in the table's record
    KeyCollation collation;
    bool descending = false; // the index fields run from the highest value down
    QList<KeyPart> keyParts; // the .X key: index fields, then the table's key
    QString fault;           // why it cannot be kept; empty when it can
    bool damaged = false;    // the fault is damage, not a kind this program does not keep

    QString name() const { return QFileInfo(xPath).fileName(); }
    int keyLength() const { return xh.recordSize - 2; }
    // Byte order over the whole key is the index's order: every part ascends under a
    // byte collation.
    bool bytewise() const
    {
        return collation.kind() == KeyCollation::Kind::Binary && !collation.caseInsensitive() && !descending;
    }
};

// What an .X header says of its index beyond its fields' types: the table fields it
// covers and the way it runs.
//
// Byte 0x55 holds the options. The format notes give 0x00 ascending and 0x01 ascending
// without regard to case, 0x10 descending without regard to case and 0x11 descending
// with it (Borland's one descending sample, an index of a number, holds 0x11), and 0x20
// and up for unique indexes. Each index field's number in the table, in the list after
// the field names, has its top bit (0x8000) set when that field runs downwards
// (Borland's sample: 0x8001); the fields after them have it clear. An index whose
// fields run both ways, or whose fields' marks and 0x55 disagree, is refused: neither
// the notes nor a sample show how Borland's engine orders one.
struct IndexLayout {
    QList<int> fields; // the index fields' numbers in the table, 0-based
    bool descending = false;
    bool caseInsensitive = false;
};
// False with the reason in `fault`; `damaged` when the header is broken rather than
// of a kind this program does not keep. `indexFields` is the number of index fields
// (the .X's key fields less the table's).
bool readIndexLayout(const QByteArray &xHead, const PxHeader &xh, int indexFields, int tableFieldCount,
                     IndexLayout *out, QString *fault, bool *damaged);

// The secondary indexes beside `tablePath`, each read and judged.
// The .X files beside a table with their .Y (empty when it is missing), names found
// without regard to case.
QList<QPair<QString, QString>> secondaryIndexFiles(const QString &tablePath);
// Reads and judges the .X/.Y pair that `ix` names; `ix.fault` says why it cannot be kept.
// With `view`, the files as that open of the table reads them (around the journal of an
// interrupted write), else as they are.
void loadSecondaryIndex(SecondaryIndex &ix, const PxHeader &table, const QList<PxField> &tableFields,
                        const PxFile::Impl *view = nullptr);
QList<SecondaryIndex> findSecondaryIndexes(const QString &tablePath, const PxHeader &table,
                                           const QList<PxField> &tableFields, const PxFile::Impl *view = nullptr);

// A record of the table and the data block holding it.
struct PlacedRecord {
    const uchar *record;
    quint32 block;
};

// The .X records of `records` in the index's order, one after the other in one
// buffer; false (with the reason) when two of them cannot be ordered with certainty.
bool secondaryRecords(const SecondaryIndex &ix, const PxHeader &table, const QList<PlacedRecord> &records,
                      QByteArray *out, QString *error);

// New .X and .Y files holding `sorted` (as secondaryRecords gives them),
// stamped in step with the table's header `tableHeader`.
void buildSecondaryFiles(const SecondaryIndex &ix, const QByteArray &sorted, const QByteArray &tableHeader,
                         QByteArray *xFile, QByteArray *yFile);

// Faults of one index against the table's records, empty when it lists them
// exactly.
QStringList checkSecondaryIndex(const SecondaryIndex &ix, const PxHeader &table, const QList<PlacedRecord> &records,
                                quint8 indexStamp, const PxFile::Impl *view = nullptr);

// Adds the faults of every secondary index beside the table (under the caller's
// lock).
void checkSecondaryIndexes(PxFile::Impl &d, QStringList *faults);

} // namespace trovix::data::paradox
