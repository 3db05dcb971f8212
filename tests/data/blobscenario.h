#pragma once

// Writes of records with blobs of every size (in the record, sub-allocated, in blocks of
// their own, several dozen blocks long) into a table: batches, single inserts, edits and
// deletes, the same for the same seed. Two tables put through the same steps by two ways
// of writing must end up the same, byte for byte.
//
// Only the table's public interface is used, so that the same steps can be built
// against another version of the engine and their files compared.

#include <QByteArray>
#include <QString>

namespace trovix::test {

struct BlobScenario {
    QString fields;          // a new table's field list ("Id:I,Notiz:M10"), or empty with a sample
    int keyFields = 0;
    QString sample;          // a Borland sample to start from, as copied into the folder
    QByteArray password;
    quint32 seed = 1;
};

// Steps: 0 a batch, 1 deletes, 2 edits, 3 a batch, 4 single inserts, 5 deletes and a
// batch, 6 edits.
constexpr int kBlobScenarioSteps = 7;
// The batch whose room comes from what the steps before it freed.
constexpr int kBlobScenarioBatchIntoFreedRoom = 3;

// Makes the new table at `path` (a sample is copied there beforehand by the caller).
bool createBlobScenarioTable(const QString &path, const BlobScenario &scenario, QString *error);
// Runs one step on the table at `path`.
bool runBlobScenarioStep(const QString &path, const BlobScenario &scenario, int step, QString *error);

} // namespace trovix::test
