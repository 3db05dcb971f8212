/*
 * Builds a table and changes it in numbered steps, with sizes, bytes and picks drawn from one
 * generator per step. A step opens the table at its path afresh, so it depends only on the file it
 * finds, the seed and its own number. The helpers work upwards from single values to records, then
 * to batches, deletes and edits, and hand the same generator down. Adding, dropping or reordering
 * a draw therefore changes everything the step does after it. Failures come back as false and end
 * the step, with the writes made before them not undone here.
 */
#include "blobscenario.h"

#include "data/paradox/pxfile.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace trovix::test {

using data::FieldType;
using data::Record;
using data::Value;
using data::paradox::PxField;
using data::paradox::PxFile;

namespace {

bool isBlob(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::FmtMemo || t == FieldType::Blob || t == FieldType::Ole
           || t == FieldType::Graphic;
}

// Sizes around every boundary the blob file has: the record's leader, the 2 KiB below
// which blobs share a block, one block and several.
int blobSize(QRandomGenerator &random, int leader)
{
    // The shares follow from the thresholds: 10% empty, 10% from 1 byte up to the leader, 10% 2000
    // to 2099, 30% 20 to 2049, 37% 2048 to 24047, and 3% 24000 to 113999.
    const int kind = int(random.bounded(100));
    if (kind < 10)
        return 0;
    if (kind < 20)
        return 1 + int(random.bounded(std::max(leader, 1)));
    if (kind < 30)
        return 2000 + int(random.bounded(100));
    if (kind < 60)
        return 20 + int(random.bounded(2030));
    if (kind < 97)
        return 2048 + int(random.bounded(22000));
    return 24000 + int(random.bounded(90000));
}

Value blobValue(QRandomGenerator &random, const PxField &f, qint64 seq)
{
    const int size = blobSize(random, f.def.size);
    if (size == 0)
        return Value();
    if (f.def.type == FieldType::Memo || f.def.type == FieldType::FmtMemo) {
        // The sequence number in front tells which write a text came from; short sizes cut into
        // it, so size 3 with number 100000 leaves "S10".
        QString text = QStringLiteral("S%1:").arg(seq);
        text.reserve(size);
        // Every index divisible by 61 gets a non-ASCII letter and takes no draw from the
        // generator; the prefix covers index 0, so the first one is at 61.
        while (text.size() < size)
            text += QChar(char16_t(text.size() % 61 == 0 ? u'ä' : u'a' + random.bounded(26)));
        text.truncate(size);
        return text;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Uses the sequence number alone, without a random draw, so distinct numbers give distinct Long
// keys. Other types repeat sooner: a Short starts over after 30000 (100003 gives 10003), and an
// Alpha narrower than 8 characters loses the last digits ("Z0100003" becomes "Z010" in a field of
// 4).
Value plainValue(const PxField &f, qint64 seq)
{
    switch (f.def.type) {
    case FieldType::Alpha:
        return QStringLiteral("Z%1").arg(seq, 7, 10, QLatin1Char('0')).left(std::max(f.def.size, 1));
    case FieldType::Short:
        return int(seq % 30000);
    case FieldType::Long:
        return int(seq);
    case FieldType::Number:
    case FieldType::Currency:
        return double(seq) * 0.5;
    case FieldType::Date:
        return QDate(2020, 1, 1).addDays(seq % 3000);
    case FieldType::Logical:
        return seq % 2 == 0;
    default:
        return Value();   // auto-increment values come from the header, the rest stays empty
    }
}

Record newRecord(QRandomGenerator &random, const QList<PxField> &fields, qint64 seq)
{
    Record r;
    for (const PxField &f : fields)
        r.append(isBlob(f.def.type) ? blobValue(random, f, seq) : plainValue(f, seq));
    return r;
}

struct Opened {
    PxFile file;
    QString *error;
    explicit Opened(QString *e) : error(e) {}
    bool open(const QString &path, const BlobScenario &s) { return file.open(path, true, s.password, error); }
};

// Copies handles and decoded records out under the shared lock and releases it before returning,
// so callers write only after this lock is gone.
bool records(PxFile &f, QList<QPair<qint64, Record>> *out, QString *error)
{
    out->clear();
    if (!f.lockShared(error))
        return false;
    const bool ok = f.forEachRecord([&](qint64 handle, const uchar *r) {
        out->append({handle, f.decodeRecord(r, error)});
        return true;
    }, error);
    f.unlock();
    return ok;
}

bool batch(PxFile &f, QRandomGenerator &random, int count, qint64 firstSeq, QString *error)
{
    QList<Record> rows;
    for (int i = 0; i < count; ++i)
        rows.append(newRecord(random, f.fields(), firstSeq + i));
    return f.insertMany(rows, error);
}

// `count` records of the table, picked at random, latest handle first: a delete moves
// only the records after it in its block (and block 1 takes over the next block's
// records only once it is empty), so the handles still to come stay where they are.
bool pick(PxFile &f, QRandomGenerator &random, int count, QList<QPair<qint64, Record>> *out, QString *error)
{
    if (!records(f, out, error))
        return false;
    // Takes one draw however many records there are. The order std::shuffle produces is left to
    // the standard library, so picks repeat only between builds that use the same one.
    std::shuffle(out->begin(), out->end(), std::mt19937(random.generate()));
    out->resize(std::min<qsizetype>(count, out->size()));
    std::sort(out->begin(), out->end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return true;
}

// `share` is a divisor and must not be 0: 90 records with a share of 3 lose 30. A table with fewer
// records than `share` loses none, and that counts as success.
bool deletes(PxFile &f, QRandomGenerator &random, int share, QString *error)
{
    QList<QPair<qint64, Record>> picked;
    if (!pick(f, random, int(f.header().numRecords) / share, &picked, error))
        return false;
    for (const auto &[handle, before] : std::as_const(picked))
        if (!f.remove(handle, before, error))
            return false;
    return true;
}

// Blob fields only: the key stays, and with it every record's place.
bool edits(PxFile &f, QRandomGenerator &random, int count, qint64 firstSeq, QString *error)
{
    QList<QPair<qint64, Record>> picked;
    if (!pick(f, random, count, &picked, error))
        return false;
    qint64 seq = firstSeq;
    for (const auto &[handle, before] : std::as_const(picked)) {
        Record after = before;
        // Each blob field is rewritten with a chance of two in three, and the number goes up per
        // rewritten field, not per record. A record may thus reach update() unchanged, or have a
        // blob emptied by size 0.
        for (int k = 0; k < f.fields().size(); ++k)
            if (isBlob(f.fields()[k].def.type) && random.bounded(3) != 0)
                after[k] = blobValue(random, f.fields()[k], ++seq);
        if (!f.update(handle, before, after, nullptr, error))
            return false;
    }
    return true;
}

} // namespace

bool createBlobScenarioTable(const QString &path, const BlobScenario &scenario, QString *error)
{
    data::FieldList fields;
    data::paradox::CreateOptions options;
    options.keyFields = scenario.keyFields;
    return data::parseFieldList(scenario.fields, &fields, error) && PxFile::create(path, fields, options, error);
}

bool runBlobScenarioStep(const QString &path, const BlobScenario &scenario, int step, QString *error)
{
    // Seed 1 gives step 3 the generator seed 1003, so a step's draws don't depend on how many the
    // earlier steps took.
    QRandomGenerator random(scenario.seed * 1000 + quint32(step));
    Opened t(error);
    if (!t.open(path, scenario))
        return false;
    PxFile &f = t.file;
    // Step 0 numbers from 100000 and step 3 from 400000. No step comes near 100000 rows, so the
    // rows of different steps can't share a number.
    const qint64 seq = 100000 * (step + 1);
    switch (step) {
    case 0: return batch(f, random, 40 + int(random.bounded(80)), seq, error);
    case 1: return deletes(f, random, 3, error);
    case 2: return edits(f, random, 8, seq, error);
    case 3: return batch(f, random, 80 + int(random.bounded(150)), seq, error);
    case 4:
        for (int i = 0; i < 5; ++i)
            if (!f.insert(newRecord(random, f.fields(), seq + i), nullptr, error))
                return false;
        return true;
    // The batch starts 1000 further on, at 601000, and is skipped if a delete fails.
    case 5: return deletes(f, random, 4, error) && batch(f, random, 60, seq + 1000, error);
    case 6: return edits(f, random, 20, seq, error);
    default: return true;
    }
}

} // namespace trovix::test
