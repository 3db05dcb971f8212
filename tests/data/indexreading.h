#pragma once

// Reading a keyed table's index files on their own, as the tests of the engine's index
// upkeep do: every .X/.Y against a sort of the table done here, the .PX against the
// table's block chain, and random values to write.

#include "data/paradox/pxfile.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace indexreading {

using trovix::data::Record;
using trovix::data::Value;
using trovix::data::paradox::PxField;
using trovix::data::paradox::PxFile;

// Every file of a folder by name.
QMap<QString, QByteArray> snapshot(const QString &folder);
// A Borland sample copied into `folder` without its validity file: those hold checks
// this engine does not honour (referential integrity, pictures), which stop every write
// to the table; tst_pxvalidity covers them.
QString copyWithoutValidity(const QString &sample, const QString &folder);
quint16 u16(const QByteArray &b, int at);
qint16 s16(const QByteArray &b, int at);
// An index's block number or count: big-endian with the top bit flipped.
quint32 bigShort(const QByteArray &b, int at);
// Where an .X header lists its fields' numbers in the table (after the field names).
int fieldNumbersAt(const QByteArray &x);
// The secondary index files beside a table, by their own names (`kind` "X" or "Y").
QStringList indexFiles(const QString &folder, const QString &base, const QString &kind);

struct TableRecord {
    QByteArray bytes;
    Record values;
    quint32 block;
};

// The table's records with their blocks, read through the engine.
QList<TableRecord> tableRecords(PxFile &f);
// One .X with its .Y read on their own against the table sorted here, and the stamps
// (in step with the table when `ours`, after a write of ours).
void verifyIndex(const QString &folder, const QString &xName, const QString &yName, PxFile &table, bool ours);
// Every secondary index beside the table, then the engine's own check.
void verifyAllIndexes(const QString &folder, PxFile &table, bool ours = true);
// The .PX on its own: one chain through all its blocks, the entries above the leaves
// naming their blocks' first keys and sums, the leaves naming the data chain's blocks
// with their first keys and counts (what building the index anew gives, entry for
// entry), the header's entry count; its stamp the table's when `ours`.
void verifyPrimaryIndex(PxFile &table, bool ours = true);
// A random value of the field's type (null for types it does not draw).
Value randomValue(const PxField &f, quint32 r);

struct Placed {
    qint64 handle;
    Record values;
};

QList<Placed> placedRecords(PxFile &f);
// The key fields of a record as one string.
QString keyOf(const Record &r, int keyFields);

} // namespace indexreading
