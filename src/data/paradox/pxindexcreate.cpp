// Making a secondary index beside a keyed table, laid out as Borland's tools lay
// one out, so that their engine keeps it as its own and ours keeps it on every write.

#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxsecondary.h"

#include "common/clock.h"
#include "data/filelock.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

// Where the variable part of a header begins; Borland keeps its ends relative to it.
constexpr int kFixedPart = 0x58;
constexpr int kMaxIndexFields = 16;
const char kBlockNumberField[] = "Blk Num";

// The field names of a table header as its bytes hold them.
QList<QByteArray> rawFieldNames(const QByteArray &head, const PxHeader &h)
{
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const int n = h.numFields;
    qint64 pos = (h.hasExtendedHeader() ? 0x78 : 0x58) + 2 * n + 4 + 4 * n + (h.version >= 12 ? 261 : 79);
    QList<QByteArray> out;
    for (int i = 0; i < n && pos < head.size(); ++i) {
        const qint64 start = pos;
        while (pos < head.size() && p[pos])
            ++pos;
        out.append(head.mid(start, pos - start));
        ++pos;
    }
    return out;
}

// The number at 0x12 after the highest that the table's files carry: a runtime value of
// the program that last wrote each file (the .DB's and .PX's of ours are 3 and 4).
quint16 nextFileNumber(const PxFile::Impl &d, const QList<QPair<QString, QString>> &indexes)
{
    quint16 highest = le16(reinterpret_cast<const uchar *>(d.headerBytes.constData()) + 0x12);
    QStringList paths{PxFile::companion(d.path, QStringLiteral(".PX"))};
    for (const auto &[x, y] : indexes)
        paths << x << y;
    for (const QString &path : std::as_const(paths)) {
        QFile f(path);
        uchar word[2];
        if (!path.isEmpty() && f.open(QIODevice::ReadOnly) && f.seek(0x12) && f.read(reinterpret_cast<char *>(word), 2) == 2)
            highest = std::max(highest, le16(word));
    }
    return quint16(std::min<int>(highest + 1, 0xFFFE));
}

// The name a named index carries after its sort order; empty for an unnamed one or
// a header that does not reach so far.
QString storedIndexName(const QByteArray &xHead, const PxHeader &xh)
{
    const auto *p = reinterpret_cast<const uchar *>(xHead.constData());
    const qint64 end = xHead.size();
    const int n = xh.numFields;
    qint64 pos = 0x78 + 2 * n + 4 + 4 * n + (xh.version >= 12 ? 261 : 79);
    for (int i = 0; i < n + 1 && pos < end; ++i) { // the names, then the sort order's
        if (i == n)
            pos += 2 * n;
        while (pos < end && p[pos])
            ++pos;
        ++pos;
    }
    const qint64 start = pos;
    while (pos < end && p[pos])
        ++pos;
    return pos < end ? QString::fromLatin1(xHead.mid(start, pos - start)) : QString();
}

bool writeNew(const QString &path, const QByteArray &bytes, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(QFileInfo(path).fileName(), sysError());
        return false;
    }
    const bool ok = pwriteAll(fd, bytes.constData(), bytes.size(), 0) && ::fsync(fd) == 0;
    if (!ok)
        *error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(path).fileName(), sysError());
    ::close(fd);
    return ok;
}

// The open that makes the index: exclusive mark and table lock, released on every
// way out.
struct Holder {
    PxFile::Impl &d;
    bool marked = false;
    bool locked = false;
    ~Holder()
    {
        if (locked)
            d.unlock();
        if (marked)
            RangeLock::lock(d.fd, kOpenMarkOffset, 1, RangeLock::Mode::Shared, false, nullptr);
    }
};

} // namespace

bool PxFile::createIndex(const QString &path, const SecondaryIndexOptions &options, QString *made, QString *error)
{
    const QString tableName = QFileInfo(path).fileName();
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(tableName, what);
        return false;
    };
    const bool named = !options.name.isEmpty();
    if (options.fields.isEmpty())
        return fail(QStringLiteral("an index needs at least one field"));
    if (!named && options.fields.size() > 1)
        return fail(QStringLiteral("an index of several fields needs a name"));
    if (options.fields.size() > kMaxIndexFields)
        return fail(QStringLiteral("an index takes at most %1 fields").arg(kMaxIndexFields));
    if (named) {
        // The name is stored as text ending in a zero byte and names no file; the
        // bound on its length is ours (Borland's names seen are short words).
        const QString &n = options.name;
        const bool printable = std::all_of(n.begin(), n.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
        if (n.size() > 31 || !printable || n.trimmed() != n)
            return fail(QStringLiteral("the index name \"%1\" is not one of 1 to 31 printable ASCII characters without "
                                       "leading or trailing blanks")
                            .arg(n));
    }

    PxFile t;
    t.setLockWait(options.lockWaitMs);
    QString openError;
    if (!t.open(path, true, options.password, &openError)) {
        if (error)
            *error = openError;
        return false;
    }
    Impl &d = *t.d;
    Holder hold{d};
    // Nobody else may have the table open: a program that has would go on writing
    // without knowing of the new index.
    if (!RangeLock::lock(d.fd, kOpenMarkOffset, 1, RangeLock::Mode::Exclusive, false, nullptr))
        return fail(QStringLiteral("the table is open elsewhere; close it everywhere before making an index"));
    hold.marked = true;
    if (!d.lock(true, error))
        return false;
    hold.locked = true;
    if (!d.refuseWhileJournalKept(error) || !d.loadHeader(error))
        return false;
    const PxHeader &h = d.h;
    if (h.keyFields == 0)
        return fail(QStringLiteral("the table has no key; indexes of tables without a key are not made by this program"));
    if (h.encryption)
        return fail(QStringLiteral("indexes of encrypted tables are not made by this program"));
    if (h.version < 5)
        return fail(QStringLiteral("indexes of Paradox 3 tables are not made by this program"));
    // The format notes know the direction byte from the indexes of Paradox 7 tables only.
    if (options.descending && h.version < 12)
        return fail(QStringLiteral("descending indexes belong to Paradox 7 tables; this table is of an older "
                                   "version (%1)")
                        .arg(h.version));

    // The index's fields by the table's numbers.
    QList<int> numbers;
    for (const QString &name : options.fields) {
        int found = -1;
        for (int i = 0; i < d.fields.size(); ++i)
            if (d.fields[i].def.name.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            return fail(QStringLiteral("the table has no field \"%1\"").arg(name));
        if (numbers.contains(found + 1))
            return fail(QStringLiteral("the field \"%1\" is named twice").arg(name));
        if (found < h.keyFields)
            return fail(QStringLiteral("\"%1\" is a key field; the key is part of every index already").arg(name));
        if (isBlobType(d.fields[found].def.type))
            return fail(QStringLiteral("\"%1\" is a blob field; blob fields cannot be indexed").arg(name));
        numbers.append(found + 1);
    }

    // What is there already: an index of this field, or of this name.
    const QString base = companionFileName(tableName, QString());
    QString xName, yName;
    const QList<QPair<QString, QString>> existing = secondaryIndexFiles(path);
    if (!named) {
        const QString nn = QStringLiteral("%1").arg(numbers.first(), 2, 16, QLatin1Char('0')).toUpper();
        xName = base + QStringLiteral(".X") + nn;
        yName = base + QStringLiteral(".Y") + nn;
        for (const auto &e : existing)
            if (QFileInfo(e.first).fileName().compare(xName, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("the field \"%1\" has an index already (%2)")
                                .arg(d.fields[numbers.first() - 1].def.name, QFileInfo(e.first).fileName()));
    } else {
        QSet<int> taken;
        for (const auto &e : existing) {
            const QString fileName = QFileInfo(e.first).fileName();
            const QString ext = fileName.mid(base.size() + 1).toUpper();
            if (!ext.startsWith(QStringLiteral("XG")))
                continue;
            taken.insert(ext.mid(2).toInt(nullptr, 16));
            SecondaryIndex other;
            other.xPath = e.first;
            other.yPath = e.second;
            loadSecondaryIndex(other, h, d.fields);
            if (other.xHead.isEmpty())
                return fail(QStringLiteral("the index %1 beside the table cannot be read: %2; it could carry the "
                                           "same name")
                                .arg(fileName, other.fault));
            if (storedIndexName(other.xHead, other.xh).compare(options.name, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("the table has an index named \"%1\" already (%2)").arg(options.name, fileName));
        }
        int g = 0;
        while (taken.contains(g))
            ++g;
        if (g > 15)
            return fail(QStringLiteral("the table has 16 named indexes; no further one fits"));
        xName = base + QStringLiteral(".XG") + QString::number(g, 16).toUpper();
        yName = base + QStringLiteral(".YG") + QString::number(g, 16).toUpper();
    }
    const QDir folder = QFileInfo(path).dir();
    const QString xPath = folder.filePath(xName), yPath = folder.filePath(yName);

    // The .X: the index fields, the table's key, the block number.
    const QList<QByteArray> tableNames = rawFieldNames(d.headerBytes, h);
    if (tableNames.size() != h.numFields)
        return fail(QStringLiteral("the field names in its header cannot be read"));
    QList<int> xFieldsOf = numbers; // table field numbers (1-based) of the .X fields but the last
    for (int i = 1; i <= h.keyFields; ++i)
        xFieldsOf.append(i);
    const int n = int(xFieldsOf.size()) + 1;
    int keyBytes = 0;
    for (int f : std::as_const(xFieldsOf))
        keyBytes += d.fields[f - 1].bytes;
    const int recordSize = keyBytes + 2;
    if (recordSize > h.blockSize() - 6)
        return fail(QStringLiteral("index records of %1 bytes do not fit blocks of %2 KiB")
                        .arg(recordSize)
                        .arg(h.blockSizeCode));
    const int nameLength = h.version >= 12 ? 261 : 79;
    QByteArray names;
    for (int f : std::as_const(xFieldsOf))
        names += tableNames[f - 1] + '\0';
    names += QByteArray(kBlockNumberField) + '\0';
    const QByteArray sortId = h.sortOrderId + '\0';
    const QByteArray indexName = named ? options.name.toLatin1() + '\0' : QByteArray();
    const qint64 needed = 0x78 + 2 * n + 4 + 4 * n + nameLength + names.size() + 2 * n + sortId.size() + indexName.size();
    const int headerSize = int((needed + kDefaultHeaderSize - 1) / kDefaultHeaderSize * kDefaultHeaderSize);
    QByteArray xHead(headerSize, '\0');
    auto *p = reinterpret_cast<uchar *>(xHead.data());
    const auto *tp = reinterpret_cast<const uchar *>(d.headerBytes.constData());
    put16(p, quint16(recordSize));
    put16(p + 2, quint16(headerSize));
    p[4] = named ? 8 : 5; // kept up to date by every write
    p[5] = h.blockSizeCode;
    // Borland numbers the files of a table as it writes them, each apart (joins/C: the
    // .DB 3, the .PX 4, the two .X/.Y 6/7 and 8/9; fk4: 3, 4, 5, 6): the index takes
    // the next two after the table's files.
    const quint16 fileNumber = nextFileNumber(d, existing);
    put16(p + 0x12, fileNumber);
    p[0x15] = uchar(numbers.first());
    put16(p + 0x21, quint16(n));
    put16(p + 0x23, quint16(n - 1));
    put32(p + 0x25, 0xFF00FF00u);
    p[0x29] = h.sortOrder;
    p[0x2C] = 0xFF;
    p[0x39] = h.version;
    p[0x3E] = tp[0x3E];
    p[0x3F] = tp[0x3F];
    std::memcpy(p + 0x49, tp + 0x49, 4);
    // As the format notes list them: a descending index sets 0x10, and its low bit then
    // stands for a case-sensitive one (Borland's descending sample, of a number, 0x11).
    p[0x55] = options.descending ? (options.caseInsensitive ? 0x10 : 0x11) : (options.caseInsensitive ? 0x01 : 0x00);
    p[0x56] = 0x20;
    std::memcpy(p + 0x58, tp + 0x58, 4);
    put32(p + 0x60, quint32(qMax<qint64>(0, Clock::instance().now().toSecsSinceEpoch())));
    int highest = n;
    for (int f : std::as_const(numbers))
        highest = std::max(highest, f);
    put16(p + 0x64, quint16(highest + 1));
    std::memcpy(p + 0x6A, tp + 0x6A, 2);
    p[0x6C] = 1;
    p[0x6D] = 1;
    int pos = 0x78;
    const int headFields = h.hasExtendedHeader() ? 0x78 : 0x58;
    for (int f : std::as_const(xFieldsOf)) {
        p[pos++] = tp[headFields + 2 * (f - 1)];
        p[pos++] = tp[headFields + 2 * (f - 1) + 1];
    }
    p[pos++] = uchar(FieldType::Short);
    p[pos++] = 2;
    pos += 4 + 4 * n;
    const QByteArray ownName = xName.toLatin1().left(nameLength - 1);
    std::memcpy(p + pos, ownName.constData(), ownName.size());
    pos += nameLength;
    std::memcpy(p + pos, names.constData(), names.size());
    pos += int(names.size());
    put16(p + 0x66, quint16(pos - kFixedPart));
    // The index fields by their numbers in the table, the top bit set on each that runs
    // downwards; the others by their place here.
    for (int i = 0; i < n; ++i) {
        const bool indexField = i < numbers.size();
        put16(p + pos, quint16(indexField ? numbers[i] | (options.descending ? 0x8000 : 0) : i + 1));
        pos += 2;
    }
    put16(p + 0x6E, quint16(pos - kFixedPart));
    std::memcpy(p + pos, sortId.constData(), sortId.size());
    pos += int(sortId.size());
    if (named) {
        put16(p + 0x68, quint16(pos - kFixedPart));
        std::memcpy(p + pos, indexName.constData(), indexName.size());
        pos += int(indexName.size());
    }
    put16(p + 0x51, quint16(pos));

    // The .Y: a primary index of the .X, without the block number.
    QByteArray yHead(kDefaultHeaderSize, '\0');
    auto *yp = reinterpret_cast<uchar *>(yHead.data());
    put16(yp, quint16(keyBytes + 6));
    put16(yp + 2, kDefaultHeaderSize);
    yp[4] = named ? 7 : 4;
    // 2 KiB blocks whatever the table's, as for its primary index, unless fewer than
    // three keys would fit.
    for (int kib : {2, 4, 16, 32}) {
        yp[5] = uchar(kib);
        if ((kib * 1024 - 6) / (keyBytes + 6) >= 3)
            break;
    }
    put16(yp + 0x12, quint16(fileNumber + 1));
    // Made and not written since: every such .Y of Borland's holds 2.
    put32(yp + 0x49, 2);
    put16(yp + 0x21, quint16(n - 1));
    yp[0x29] = h.sortOrder;
    yp[0x39] = h.version;
    int ypos = 0x58;
    for (int i = 0; i < n - 1; ++i) {
        yp[ypos++] = p[0x78 + 2 * i];
        yp[ypos++] = p[0x78 + 2 * i + 1];
    }
    ypos += 4;
    const QByteArray yOwnName = yName.toLatin1().left(nameLength - 1);
    std::memcpy(yp + ypos, yOwnName.constData(), yOwnName.size());
    put16(yp + 0x51, quint16(ypos + nameLength));

    // Written under names no reader takes for an index, then given their own: the .Y
    // first, so that a crash leaves at most a .Y without its .X, which nothing reads.
    const QString xTemp = xPath + QStringLiteral(".new"), yTemp = yPath + QStringLiteral(".new");
    QString why;
    if (!writeNew(xTemp, xHead, &why) || !writeNew(yTemp, yHead, &why)) {
        QFile::remove(xTemp);
        QFile::remove(yTemp);
        return fail(why);
    }
    SecondaryIndex ix;
    ix.xPath = xTemp;
    ix.yPath = yTemp;
    loadSecondaryIndex(ix, h, d.fields);
    if (!ix.fault.isEmpty()) {
        QFile::remove(xTemp);
        QFile::remove(yTemp);
        return fail(QStringLiteral("the index would not be kept: %1").arg(ix.fault));
    }

    // The entries: only the indexed fields of each record, side by side, so that a table
    // of millions of records is not copied whole.
    SecondaryIndex compact = ix;
    int at = 0;
    for (qsizetype i = 0; i < compact.tableOffsets.size(); ++i) {
        compact.tableOffsets[i] = at;
        at += ix.xFields[i].bytes;
    }
    QByteArray packed;
    packed.reserve(qsizetype(d.recordCountHint()) * keyBytes);
    std::vector<quint32> blockOf;
    blockOf.reserve(size_t(d.recordCountHint()));
    const bool walked = d.walkChain(
        [&](quint32 b, const uchar *blk, int count) {
            for (int r = 0; r < count; ++r) {
                const uchar *rec = blk + 6 + r * h.recordSize;
                for (qsizetype i = 0; i < ix.tableOffsets.size(); ++i)
                    packed.append(reinterpret_cast<const char *>(rec + ix.tableOffsets[i]), ix.xFields[i].bytes);
                blockOf.push_back(b);
            }
            return true;
        },
        &why);
    QList<PlacedRecord> records;
    records.reserve(qsizetype(blockOf.size()));
    for (size_t i = 0; i < blockOf.size(); ++i)
        records.append({reinterpret_cast<const uchar *>(packed.constData()) + qsizetype(i) * keyBytes, blockOf[i]});
    QByteArray sorted, xFile, yFile;
    if (!walked || !secondaryRecords(compact, h, records, &sorted, &why)) {
        QFile::remove(xTemp);
        QFile::remove(yTemp);
        return fail(why.isEmpty() ? QStringLiteral("its records cannot be read") : why);
    }
    records.clear();
    packed.clear();
    buildSecondaryFiles(ix, sorted, d.headerBytes, &xFile, &yFile);
    // In step with the primary index, as a check of the table expects it.
    QByteArray px;
    QString pxError;
    if (d.readIndexFile(&px, &pxError) && px.size() > 0x2C)
        xFile[0x2F] = px.at(0x2C);
    if (!writeNew(xTemp, xFile, &why) || !writeNew(yTemp, yFile, &why)) {
        QFile::remove(xTemp);
        QFile::remove(yTemp);
        return fail(why);
    }
    // A .Y left by a crash that cut a former making short, under another case.
    for (const QString &e : filesStartingWith(folder.path(), base))
        if (e.compare(yName, Qt::CaseInsensitive) == 0 && e != yName)
            QFile::remove(folder.filePath(e));
    if (::rename(QFile::encodeName(yTemp).constData(), QFile::encodeName(yPath).constData()) != 0 ||
        ::rename(QFile::encodeName(xTemp).constData(), QFile::encodeName(xPath).constData()) != 0) {
        why = sysError();
        QFile::remove(xTemp);
        QFile::remove(yTemp);
        return fail(QStringLiteral("cannot put the index in place: %1").arg(why));
    }
    syncFolder(folder.path());
    if (made)
        *made = xPath;
    return true;
}

} // namespace trovix::data::paradox
