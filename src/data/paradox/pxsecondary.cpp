/*
 * Finds the .X and .Y file pairs of a table's secondary indexes, judges whether each can be kept,
 * and checks, patches or rebuilds them. The .X holds sorted entries laid out like table records
 * (index fields, table key, block number), and the .Y is a tree that leads to the .X blocks by
 * their first keys. findSecondaryIndexes() fills a SecondaryIndex per pair, and the other
 * functions use its layout only when its fault is empty. During a write, Txn::rebuildSecondary()
 * prepares the new contents and Txn::finishSecondary() later stamps them from the table's header
 * and turns them into file edits. The checking functions instead compare the files with entries
 * computed afresh from the table's records.
 */
#include "data/paradox/pxsecondary.h"
#include "data/paradox/pxbtree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>

namespace trovix::data::paradox {

namespace {

// With a view the file is read as that view sees it, otherwise straight from disk. An empty result
// may also be an empty file, so callers tell failure by `*error`.
QByteArray readWhole(const QString &path, const PxFile::Impl *view, QString *error)
{
    if (view) {
        QByteArray out;
        qint64 size = 0;
        view->readFurther(path, std::numeric_limits<qint64>::max(), &out, &size, error);
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return {};
    }
    return f.readAll();
}

// A file's header (its length at 0x02, at least `minimum` bytes) and the file's size:
// judging an index needs no more, and its files grow with the table.
QByteArray readHead(const QString &path, int minimum, qint64 *size, const PxFile::Impl *view, QString *error)
{
    if (view) {
        QByteArray start, out;
        if (!view->readFurther(path, 4, &start, size, error))
            return {};
        // Four bytes are enough to reach the length word at 2. A file too short for them gives 0,
        // so that `minimum` decides how much is read.
        const int hs = start.size() == 4 ? le16(reinterpret_cast<const uchar *>(start.constData()) + 2) : 0;
        // The result can still be shorter than asked when the file is, which is why
        // loadSecondaryIndex() tests the sizes again.
        view->readFurther(path, std::max(hs, minimum), &out, size, error);
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return {};
    }
    *size = f.size();
    const QByteArray start = f.read(4);
    const int hs = start.size() == 4 ? le16(reinterpret_cast<const uchar *>(start.constData()) + 2) : 0;
    // The first read moved the position to 4, and the header has to be returned from its first
    // byte.
    f.seek(0);
    return f.read(std::max(hs, minimum));
}

} // namespace

// Reads which table fields the index covers and how it is ordered. On false, `*damaged` tells a
// header that contradicts itself from one that is sound but of a kind not kept here, and `out` may
// be partly filled. `indexFields` must not exceed the header's field count, because the bounds
// test below covers just that many words.
bool readIndexLayout(const QByteArray &xHead, const PxHeader &xh, int indexFields, int tableFieldCount,
                     IndexLayout *out, QString *fault, bool *damaged)
{
    *damaged = false;
    const auto *xp = reinterpret_cast<const uchar *>(xHead.constData());
    const int n = xh.numFields;
    const qint64 end = std::min<qint64>(xh.headerSize, xHead.size());
    // The field numbers follow the field names.
    const int tableNameLength = xh.version >= 12 ? 261 : 79;
    // For 3 fields, an extended header and version 12 this is 120 + 6 + 4 + 12 + 261 = 403, where
    // the first field name starts.
    qint64 pos = (xh.hasExtendedHeader() ? 0x78 : 0x58) + 2 * n + 4 + 4 * n + tableNameLength;
    // Each name ends with a NUL, so after n names `pos` is one past the last NUL. A name cut off
    // by the end of the header leaves `pos` beyond `end`, which the next test catches.
    for (int i = 0; i < n && pos < end; ++i) {
        while (pos < end && xp[pos])
            ++pos;
        ++pos;
    }
    // The lower limit of 0x58 also covers the options byte read at 0x55 further down.
    if (end < 0x58 || pos + 2 * n > end) {
        *damaged = true;
        *fault = QStringLiteral("its field numbers run past the header");
        return false;
    }
    out->fields.clear();
    int marked = 0;
    for (int i = 0; i < indexFields; ++i) {
        // The low 15 bits are the field's number counted from 1, and the top bit marks it
        // descending: 0x8003 is field 3, stored as 2, and marked.
        const quint16 word = le16(xp + pos + 2 * i);
        const int number = word & 0x7FFF;
        // loadSecondaryIndex() uses these numbers to index the table's field list, so one out of
        // range has to stop here.
        if (number < 1 || number > tableFieldCount) {
            *damaged = true;
            *fault = QStringLiteral("it names field %1 of %2").arg(number).arg(tableFieldCount);
            return false;
        }
        marked += (word & 0x8000) ? 1 : 0;
        out->fields.append(number - 1);
    }
    const quint8 options = xp[0x55];
    if (options & ~0x11) {
        *fault =
            QStringLiteral("index options 0x%1 are not kept by this program").arg(options, 2, 16, QLatin1Char('0'));
        return false;
    }
    out->descending = options & 0x10;
    // Bit 0x01 changes its meaning with the direction: 0x00 is ascending and case-sensitive, 0x01
    // ascending and case-insensitive, 0x10 descending and case-insensitive, 0x11 descending and
    // case-sensitive.
    out->caseInsensitive = out->descending ? !(options & 0x01) : (options & 0x01);
    const QString hex = QStringLiteral("0x%1").arg(options, 2, 16, QLatin1Char('0'));
    // One direction is kept for all index fields together, so the marks must be on all of them or
    // on none.
    if (marked > 0 && marked < indexFields) {
        *fault = QStringLiteral("%1 of its %2 fields are marked descending, the others not; an index whose "
                                "fields run both ways is not kept by this program")
                     .arg(marked)
                     .arg(indexFields);
        return false;
    }
    // The direction is stored twice, in the options and on the fields. If they disagree there is
    // no telling which order the entries follow.
    if ((marked > 0) != out->descending) {
        *fault = out->descending ? QStringLiteral("its options (%1) make it descending, but none of its fields is "
                                                  "marked so; such an index is not kept by this program")
                                       .arg(hex)
                                 : QStringLiteral("its fields are marked descending, but its options (%1) make it "
                                                  "ascending; such an index is not kept by this program")
                                       .arg(hex);
        return false;
    }
    return true;
}

// Fills `ix` from the two headers, testing from the coarse to the fine. It stops at the first
// fault, so the members set further down (key parts, offsets, collation) are complete only when
// `ix.fault` is empty. `damaged` is set for broken files, while a sound index of a kind not kept
// here gets a fault alone.
void loadSecondaryIndex(SecondaryIndex &ix, const PxHeader &table, const QList<PxField> &tableFields,
                        const PxFile::Impl *view)
{
    QString error;
    qint64 xSize = 0, ySize = 0;
    const QByteArray x = readHead(ix.xPath, 0x78, &xSize, view, &error);
    if (!error.isEmpty()) {
        ix.damaged = true;
        ix.fault = error;
        return;
    }
    if (ix.yPath.isEmpty()) {
        ix.damaged = true;
        ix.fault = QStringLiteral("its partner file (.Y) is missing");
        return;
    }
    const QByteArray y = readHead(ix.yPath, 0x58, &ySize, view, &error);
    if (!error.isEmpty()) {
        ix.damaged = true;
        ix.fault = error;
        return;
    }
    // The fixed offsets read from both headers below lie within these lengths.
    if (x.size() < 0x78 || y.size() < 0x58) {
        ix.damaged = true;
        ix.fault = QStringLiteral("the file is shorter than a header");
        return;
    }
    const auto *xp = reinterpret_cast<const uchar *>(x.constData());
    const auto *yp = reinterpret_cast<const uchar *>(y.constData());
    const quint8 xType = xp[4], yType = yp[4];
    // The two types have to pair up: 3 or 5 in the .X goes with 4 in the .Y, and 6 or 8 goes with
    // 7.
    const bool single = xType == 3 || xType == 5, composite = xType == 6 || xType == 8;
    if (!(single && yType == 4) && !(composite && yType == 7)) {
        ix.damaged = true;
        ix.fault = QStringLiteral("file types %1 and %2 are not those of a secondary index").arg(xType).arg(yType);
        return;
    }
    // The .X header is a table header; read it as one.
    QByteArray asTable = x.left(le16(xp + 2));
    // Only the copy gets the table's type byte. `ix.xHead` is cut from `x` below and keeps the
    // real one, since it is written back when the index is built anew.
    asTable[4] = 0;
    if (!parseHeader(asTable, xSize, ix.name(), &ix.xh, &ix.xFields, &error)) {
        ix.damaged = true;
        ix.fault = error;
        return;
    }
    ix.xHead = x.left(ix.xh.headerSize);
    const quint16 yHeaderSize = le16(yp + 2);
    // The header must lie within the bytes read and within the file. Byte 5 is the block size in
    // units of 1024 bytes, so 1 to 32 of them.
    if (yHeaderSize < 0x58 || yHeaderSize > y.size() || yHeaderSize > ySize || yp[5] < 1 || yp[5] > 32) {
        ix.damaged = true;
        ix.fault = QStringLiteral("the .Y header is damaged");
        return;
    }
    ix.yHead = y.left(yHeaderSize);
    if (table.keyFields == 0) {
        ix.fault = QStringLiteral("indexes of tables without a key are not kept by this program");
        return;
    }
    if (table.encryption || ix.xh.encryption || le32(yp + 0x25)) {
        ix.fault = QStringLiteral("indexes of encrypted tables are not kept by this program");
        return;
    }
    const int n = ix.xFields.size();
    // The .X key is the index fields followed by the table's key. With a one-field table key and
    // an .X of 4 fields, 3 of them key, there are 2 index fields, and the fourth field is the
    // block number.
    const int secCount = ix.xh.keyFields - table.keyFields;
    if (secCount < 1 || ix.xh.keyFields != n - 1 || ix.xFields.last().def.type != FieldType::Short) {
        ix.damaged = true;
        ix.fault = QStringLiteral("its fields are not index fields, the table's key and a block number");
        return;
    }
    IndexLayout layout;
    QString why;
    bool broken = false;
    if (!readIndexLayout(ix.xHead, ix.xh, secCount, int(tableFields.size()), &layout, &why, &broken)) {
        ix.damaged = broken;
        ix.fault = why;
        return;
    }
    // Entry i gives the table field behind .X field i. An index on table field 4 (counted from 0)
    // with a two-field table key gives 4, 0, 1.
    ix.tableFields = layout.fields;
    for (int i = 0; i < table.keyFields; ++i)
        ix.tableFields.append(i);
    for (int i = 0; i < n - 1; ++i) {
        const PxField &xf = ix.xFields[i];
        const PxField &tf = tableFields[ix.tableFields[i]];
        // Entries are made by copying a field's bytes from the record as they are, so type and
        // width must agree exactly. Otherwise a copy would run into the neighbouring field.
        if (xf.def.type != tf.def.type || xf.bytes != tf.bytes || isBlobType(xf.def.type)) {
            ix.damaged = true;
            ix.fault = QStringLiteral("its field %1 does not match the table's field %2").arg(i + 1).arg(tf.def.name);
            return;
        }
        // Only the index fields run descending. The table key that follows them stays ascending,
        // so equal index values are listed in table key order even in a descending index.
        ix.keyParts.append({xf.offset, xf.bytes, xf.def.type == FieldType::Alpha, i < secCount && layout.descending});
        ix.tableOffsets.append(tf.offset);
    }
    ix.descending = layout.descending;
    ix.collation = KeyCollation::forSortOrder(ix.xh.sortOrderId, ix.xh.sortOrder);
    ix.collation.setCaseInsensitive(layout.caseInsensitive);
    // The sort order matters only for text, so an index without an alpha part is kept even if its
    // sort order is unknown.
    if (ix.collation.kind() == KeyCollation::Kind::Unknown && hasAlphaPart(ix.keyParts)) {
        ix.fault = QStringLiteral("the order of alpha values under sort order "
                                  "\"%1\" is not known to this program")
                       .arg(QString::fromLatin1(ix.xh.sortOrderId));
        return;
    }
    // A .Y entry is the .X key and 6 more bytes, so a key of 12 bytes makes entries of 18. The
    // second test makes sure that at least one .X entry fits in a block behind its 6-byte head, or
    // buildSecondaryFiles() would divide by zero.
    const int yKeyLength = le16(yp) - 6;
    if (yKeyLength != ix.keyLength() || ix.xh.recordSize > ix.xh.blockSize() - 6) {
        ix.damaged = true;
        ix.fault = QStringLiteral("its .Y file does not fit the .X file");
        return;
    }
}

// Returns pairs of .X and .Y paths. A missing .Y leaves its path empty rather than dropping the
// pair, so that loadSecondaryIndex() can report it.
QList<QPair<QString, QString>> secondaryIndexFiles(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    const QString base = companionFileName(fi.fileName(), QString());
    const QStringList entries = filesStartingWith(fi.path(), base);
    static const QRegularExpression ext(QStringLiteral("^\\.(X|XG)([0-9A-F]{1,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, QString>> out;
    for (const QString &e : entries) {
        // The rest of the name must be the extension alone: for the base "orders", "orders2.X04"
        // leaves "2.X04" and is passed over.
        const QRegularExpressionMatch m = ext.match(e.mid(base.size()));
        if (!m.hasMatch())
            continue;
        const bool composite = m.captured(1).size() == 2;
        // The pattern allows one or two digits after either letter form, but a plain X takes
        // exactly two and XG exactly one: .X04 and .XG0 count, .X4 and .XG01 do not.
        if ((composite && m.captured(2).size() != 1) || (!composite && m.captured(2).size() != 2))
            continue;
        const QString yName =
            base + QStringLiteral(".Y") + (composite ? QStringLiteral("G") : QString()) + m.captured(2);
        QString yPath;
        // The name is matched without regard to case, but the path keeps the spelling found in the
        // directory, which matters on a case-sensitive file system.
        for (const QString &candidate : entries)
            if (candidate.compare(yName, Qt::CaseInsensitive) == 0)
                yPath = QDir(fi.path()).filePath(candidate);
        out.append({QDir(fi.path()).filePath(e), yPath});
    }
    return out;
}

QList<SecondaryIndex> findSecondaryIndexes(const QString &tablePath, const PxHeader &table,
                                           const QList<PxField> &tableFields, const PxFile::Impl *view)
{
    QList<SecondaryIndex> out;
    for (const auto &[xPath, yPath] : secondaryIndexFiles(tablePath)) {
        // The directory listing shows the files of now, while the view may stand for an earlier
        // state. An .X that did not exist then is no index of that state, and a .Y that did not
        // exist then counts as missing.
        if (view && !view->furtherExisted(xPath))
            continue;
        SecondaryIndex ix;
        ix.xPath = xPath;
        ix.yPath = !view || view->furtherExisted(yPath) ? yPath : QString();
        loadSecondaryIndex(ix, table, tableFields, view);
        out.append(ix);
    }
    return out;
}

// Makes one entry per record and puts them in index order, as the bytes that follow one another in
// the .X blocks. The records' pointers must stay valid during the call. `*out` is set only on
// success, and no records give an empty result.
bool secondaryRecords(const SecondaryIndex &ix, const PxHeader &table, const QList<PlacedRecord> &records,
                      QByteArray *out, QString *error)
{
    Q_UNUSED(table);
    const int rs = ix.xh.recordSize;
    // One buffer for all entries and an order over them: a table of many thousand
    // records is sorted on every write.
    QByteArray flat(records.size() * rs, '\0');
    auto *base = reinterpret_cast<uchar *>(flat.data());
    for (qsizetype n = 0; n < records.size(); ++n) {
        uchar *p = base + n * rs;
        for (int i = 0; i < ix.tableFields.size(); ++i)
            std::memcpy(p + ix.xFields[i].offset, records[n].record + ix.tableOffsets[i], ix.xFields[i].bytes);
        // The block number takes the last two bytes of the entry, outside the key, so it takes no
        // part in the sorting.
        encodeShortIndexValue(p + rs - 2, records[n].block);
    }
    std::vector<int> order(size_t(records.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    const bool bytewise = ix.bytewise();
    const size_t kl = size_t(ix.keyLength());
    bool unknown = false;
    // Only the numbers in `order` are moved while sorting. The entries stay in `flat` and are
    // copied once, at the end.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const uchar *pa = base + qsizetype(a) * rs, *pb = base + qsizetype(b) * rs;
        if (bytewise)
            return std::memcmp(pa, pb, kl) < 0;
        const KeyCollation::Result r = compareKeys(ix.collation, ix.keyParts, pa, pb);
        // A comparison cannot stop the sort, so it notes the failure and answers by bytes to let
        // the sort finish. The order that comes out is then thrown away below.
        if (r == KeyCollation::Unknown) {
            unknown = true;
            return std::memcmp(pa, pb, kl) < 0;
        }
        return r == KeyCollation::Less;
    });
    if (unknown) {
        *error = QStringLiteral("%1: the order of two values under sort order \"%2\" is not known to this program; "
                                "nothing was written")
                     .arg(ix.name(), QString::fromLatin1(ix.collation.name()));
        return false;
    }
    out->resize(flat.size());
    auto *dst = reinterpret_cast<uchar *>(out->data());
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(dst + qsizetype(i) * rs, base + qsizetype(order[i]) * rs, size_t(rs));
    return true;
}

// Lays sorted entries out in full blocks behind the old .X header and builds the .Y over them.
// `sorted` must be whole entries in index order. `tableHeader` must already carry this write's
// change count, as the stamps are taken from it.
void buildSecondaryFiles(const SecondaryIndex &ix, const QByteArray &sorted, const QByteArray &tableHeader,
                         QByteArray *xFile, QByteArray *yFile)
{
    const int rs = ix.xh.recordSize;
    const int bs = ix.xh.blockSize();
    const int per = (bs - 6) / rs;
    const qsizetype count = sorted.size() / rs;
    // Rounded up: blocks of 4096 bytes and entries of 30 hold (4096 - 6) / 30 = 136 each, so 300
    // entries take 3 blocks, the last with 28. No entries make no block at all.
    const int blockCount = int((count + per - 1) / per);
    QByteArray x = ix.xHead;
    x.reserve(x.size() + qsizetype(blockCount) * bs);
    QList<IndexLeaf> leaves;
    for (int b = 0; b < blockCount; ++b) {
        QByteArray blk(bs, '\0');
        auto *p = reinterpret_cast<uchar *>(blk.data());
        const int from = b * per;
        const int n = int(std::min<qsizetype>(per, count - from));
        // The block head is the next block, the previous one and the offset of the last entry,
        // with blocks counted from 1 and 0 for none. The second of three blocks gets 3 and 1, and
        // 28 entries of 30 bytes get 27 * 30 = 810.
        put16(p, b + 1 < blockCount ? b + 2 : 0);
        put16(p + 2, b > 0 ? b : 0);
        put16(p + 4, quint16(qint16((n - 1) * rs)));
        for (int i = 0; i < n; ++i)
            std::memcpy(p + 6 + i * rs, sorted.constData() + qsizetype(from + i) * rs, rs);
        // What the .Y needs to know of a block: its first key, its number and how many entries it
        // holds.
        leaves.append({sorted.mid(qsizetype(from) * rs, ix.keyLength()), quint32(b + 1), quint32(n)});
        x += blk;
    }
    const auto *tp = reinterpret_cast<const uchar *>(tableHeader.constData());
    // Taken after the last append, since appending may move the buffer. The header is still at its
    // front.
    auto *hp = reinterpret_cast<uchar *>(x.data());
    put32(hp + 6, quint32(count));
    put16(hp + 0x0A, quint16(blockCount));
    put16(hp + 0x0C, quint16(blockCount));
    // The first block, or 0 when the index is empty. checkSecondaryIndex() starts its walk from
    // this word.
    put16(hp + 0x0E, blockCount ? 1 : 0);
    put16(hp + 0x10, quint16(blockCount));
    put16(hp + 0x3A, quint16(blockCount));
    put16(hp + 0x4D, 0);
    // Stamps: the index carries the table's and its own change count, as
    // Borland's engine leaves them after it has brought an index up to date.
    hp[0x2D] = uchar(hp[0x2D] + 1);
    hp[0x2E] = tp[0x2E];
    // This byte decides later whether the index is in step with the table, both in
    // rebuildSecondary() and in checkSecondaryIndex().
    hp[0x2F] = tp[0x2D];
    QByteArray yHead = ix.yHead;
    // The .Y repeats the .X file's own count, so it has to be set after that count was raised.
    yHead[0x2C] = char(hp[0x2D]);
    *xFile = x;
    *yFile = buildIndexFile(yHead, leaves, ix.keyLength(), ix.xh.keyFields);
}

// Compares the files of one index with the entries its table should give, and returns the faults
// found, none if they agree. `ix` must have been loaded without a fault, and `records` must be all
// the table's records with their blocks. A broken .X chain ends the check at once, because
// everything after it relies on the entries listed.
QStringList checkSecondaryIndex(const SecondaryIndex &ix, const PxHeader &table, const QList<PlacedRecord> &records,
                                quint8 indexStamp, const PxFile::Impl *view)
{
    QStringList faults;
    const QString name = ix.name();
    QByteArray expectedFlat;
    QString error;
    // The message was worded for a write. Its ending about nothing being written is cut off, as a
    // check writes nothing anyway.
    if (!secondaryRecords(ix, table, records, &expectedFlat, &error))
        return {error.section(QStringLiteral("; nothing"), 0, 0)};
    const QByteArray x = readWhole(ix.xPath, view, &error);
    const QByteArray y = error.isEmpty() ? readWhole(ix.yPath, view, &error) : QByteArray();
    if (!error.isEmpty())
        return {error};
    const auto *xp = reinterpret_cast<const uchar *>(x.constData());
    const int rs = ix.xh.recordSize, bs = ix.xh.blockSize(), hs = ix.xh.headerSize;
    QList<QByteArray> expected;
    for (qsizetype at = 0; at < expectedFlat.size(); at += rs)
        expected.append(expectedFlat.mid(at, rs));
    const quint32 xBlocks = le16(xp + 0x0C);
    QList<QByteArray> listed;
    QList<IndexLeaf> blocks;
    quint32 b = le16(xp + 0x0E), previous = 0, steps = 0;
    while (b) {
        // A chain longer than the number of blocks must have come back to a block it passed, so
        // counting the steps ends a loop. The last test keeps the block's head within the file
        // before it is read.
        if (b > xBlocks || ++steps > xBlocks || hs + qint64(b - 1) * bs + 6 > x.size()) {
            faults.append(QStringLiteral("%1: its block chain is broken at block %2").arg(name).arg(b));
            return faults;
        }
        const auto *bp = xp + hs + qint64(b - 1) * bs;
        const int add = blockAddSize(bp);
        // A negative value means an empty block. Otherwise it is the offset of the last entry: 810
        // with entries of 30 bytes means 28.
        const int n = add < 0 ? 0 : add / rs + 1;
        // The block must point back to the one the walk came from (0 for the first), and its
        // entries must fill whole places within both the block and the file.
        if (le16(bp + 2) != previous || (add >= 0 && add % rs) ||
            hs + qint64(b - 1) * bs + 6 + qint64(n) * rs > x.size() || 6 + n * rs > bs) {
            faults.append(QStringLiteral("%1: block %2 is damaged").arg(name).arg(b));
            return faults;
        }
        // An empty block has no first key, so no .Y entry is expected for it.
        if (n > 0)
            blocks.append({QByteArray(reinterpret_cast<const char *>(bp + 6), ix.keyLength()), b, quint32(n)});
        for (int i = 0; i < n; ++i)
            listed.append(QByteArray(reinterpret_cast<const char *>(bp + 6 + i * rs), rs));
        previous = b;
        b = le16(bp);
    }
    // The entries' own order, whatever the table holds: an index that lists the right
    // entries the wrong way round leads every search astray.
    for (qsizetype i = 1; i < listed.size(); ++i) {
        const KeyCollation::Result r =
            compareKeys(ix.collation, ix.keyParts, reinterpret_cast<const uchar *>(listed[i - 1].constData()),
                        reinterpret_cast<const uchar *>(listed[i].constData()));
        // Just neighbours are compared, which is enough to prove the whole order. An order that
        // cannot be told is not counted as a fault.
        if (r == KeyCollation::Greater) {
            faults.append(QStringLiteral("%1: its entries %2 and %3 are not in its %4 order")
                              .arg(name)
                              .arg(i)
                              .arg(i + 1)
                              .arg(ix.descending ? QStringLiteral("descending") : QStringLiteral("ascending")));
            break;
        }
    }
    if (le32(xp + 6) != quint32(listed.size()))
        faults.append(QStringLiteral("%1: its header counts %2 records, its blocks hold %3")
                          .arg(name)
                          .arg(le32(xp + 6))
                          .arg(listed.size()));
    // Entries are compared one by one only when the counts agree. With one missing, all after it
    // would be shifted and the entry named would say little.
    if (listed.size() != expected.size()) {
        faults.append(QStringLiteral("%1 is out of date: it lists %2 records, the table holds %3")
                          .arg(name)
                          .arg(listed.size())
                          .arg(expected.size()));
    } else {
        for (int i = 0; i < listed.size(); ++i) {
            // The whole entry is compared, block number included, so a record that moved to
            // another block without its index following is found too.
            if (listed[i] != expected[i]) {
                faults.append(
                    QStringLiteral("%1 is out of date: its entry %2 does not match the table").arg(name).arg(i + 1));
                break;
            }
        }
    }
    if (xp[0x2F] != indexStamp)
        faults.append(QStringLiteral("%1: its stamp %2 is not the table's index stamp %3")
                          .arg(name)
                          .arg(xp[0x2F])
                          .arg(indexStamp));
    // The .Y must lead to every .X block by its first key.
    const auto *yp = reinterpret_cast<const uchar *>(y.constData());
    const int prs = le16(yp), yhs = le16(yp + 2), ybs = yp[5] * 1024;
    const int kl = ix.keyLength();
    const quint32 yBlocks = le16(yp + 0x0C);
    QList<IndexLeaf> leaves;
    int visited = 0;
    bool broken = false;
    // Goes down the tree depth first and from left to right, so `leaves` comes out in the order of
    // the .X chain. `level` counts down: above 1 an entry leads to another .Y block, at 1 to an .X
    // block.
    std::function<void(quint32, int)> walk = [&](quint32 blockNo, int level) {
        if (broken)
            return;
        // As in the chain above, more visits than blocks mean that some block is reached twice.
        // This also ends the recursion when a block leads back to itself.
        if (blockNo < 1 || blockNo > yBlocks || ++visited > int(yBlocks) ||
            yhs + qint64(blockNo - 1) * ybs + 6 > y.size()) {
            broken = true;
            return;
        }
        const auto *bp = yp + yhs + qint64(blockNo - 1) * ybs;
        const int add = blockAddSize(bp);
        const int n = add < 0 ? 0 : add / prs + 1;
        if ((add >= 0 && add % prs) || 6 + n * prs > ybs ||
            yhs + qint64(blockNo - 1) * ybs + 6 + qint64(n) * prs > y.size()) {
            broken = true;
            return;
        }
        for (int i = 0; i < n; ++i) {
            const uchar *ep = bp + 6 + i * prs;
            const quint32 target = decodeShortIndexValue(ep + kl);
            if (level > 1)
                walk(target, level - 1);
            else
                leaves.append(
                    {QByteArray(reinterpret_cast<const char *>(ep), kl), target, decodeShortIndexValue(ep + kl + 2)});
        }
    };
    // Tested before the walk, which divides by `prs` and reads its entries at offsets based on the
    // key length.
    if (prs != kl + 6 || ybs < 1024) {
        faults.append(QStringLiteral("%1: its .Y file does not fit it").arg(name));
    } else if (yBlocks > 0) {
        // The header names the root block at 0x1E and the number of levels at 0x20.
        walk(le16(yp + 0x1E), yp[0x20]);
        if (broken)
            faults.append(QStringLiteral("%1: its .Y file is damaged").arg(name));
    }
    // The sizes are compared first because std::equal would otherwise read past the end of
    // `blocks`. Key and block must agree in each place.
    if (!broken && (leaves.size() != blocks.size() || !std::equal(leaves.begin(), leaves.end(), blocks.begin(),
                                                                  [](const IndexLeaf &a, const IndexLeaf &c) {
                                                                      return a.block == c.block && a.key == c.key;
                                                                  })))
        faults.append(QStringLiteral("%1: its .Y file does not lead to its blocks").arg(name));
    return faults;
}

} // namespace trovix::data::paradox

namespace trovix::data::paradox {

// Carries the prepared indexes from rebuildSecondary() to finishSecondary(). The lists run in
// parallel, one place per index: a null `x` means that the entries in `sorted` are to be used.
struct SecondaryWork {
    QList<SecondaryIndex> indexes;
    // Per index: its .X and .Y changed in place, or (where that cannot be done) its
    // entries sorted anew, one after the other.
    QList<std::shared_ptr<BlockFile>> x, y;
    QList<QByteArray> sorted;
};

namespace {

// The .X entry of a table record in block `block`.
QByteArray indexEntry(const SecondaryIndex &ix, const uchar *record, quint32 block)
{
    // Must give the same bytes as secondaryRecords() does for the same record, because patched and
    // rebuilt indexes are both checked against those.
    QByteArray e(ix.xh.recordSize, '\0');
    auto *p = reinterpret_cast<uchar *>(e.data());
    for (int i = 0; i < ix.tableFields.size(); ++i)
        std::memcpy(p + ix.xFields[i].offset, record + ix.tableOffsets[i], ix.xFields[i].bytes);
    encodeShortIndexValue(p + ix.xh.recordSize - 2, block);
    return e;
}

// The returned function holds its own copies of the collation and the key parts, so it does not
// depend on `ix` staying alive. It gives -1, 0 or 1 for plain byte order, and kOrderUnknown where
// the collation cannot tell.
KeyOrder indexOrder(const SecondaryIndex &ix)
{
    const bool bytewise = ix.bytewise();
    const size_t kl = size_t(ix.keyLength());
    const KeyCollation collation = ix.collation;
    const QList<KeyPart> parts = ix.keyParts;
    return [bytewise, kl, collation, parts](const uchar *a, const uchar *b) {
        if (bytewise) {
            const int c = std::memcmp(a, b, kl);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        const KeyCollation::Result r = compareKeys(collation, parts, a, b);
        return r == KeyCollation::Unknown ? kOrderUnknown : int(r);
    };
}

} // namespace

// Prepares new contents for all indexes of the table, patching the files where possible and
// sorting all entries anew where not. If one index cannot be kept, it returns false and the whole
// write fails. The result is left in `secondary` and gets its stamps only in finishSecondary().
bool Txn::rebuildSecondary(QString *error)
{
    auto work = std::make_shared<SecondaryWork>();
    work->indexes = findSecondaryIndexes(d.path, h, d.fields);
    if (work->indexes.isEmpty())
        return true;
    // The journal numbers the files it restores in one byte.
    if (work->indexes.size() > 120)
        return d.fail(error, QStringLiteral("%1 secondary indexes are more than this program keeps; nothing was written")
                                 .arg(work->indexes.size()));
    // An undamaged index of a kind not kept here stops the write as well, since it would be out of
    // date afterwards.
    for (const SecondaryIndex &ix : std::as_const(work->indexes))
        if (!ix.fault.isEmpty())
            return d.fail(error, QStringLiteral("the secondary index %1 cannot be kept up "
                                                "to date: %2; nothing was written")
                                     .arg(ix.name(), ix.fault));
    // The records this write took away and put in, block by block: the index entries
    // of just these change (a record that moved to another block changes its entry).
    QList<quint32> touched(dirty.begin(), dirty.end());
    std::sort(touched.begin(), touched.end());
    // These hold pointers into `blocksRead` and `blocks`, so the blocks must not be changed while
    // the lists are in use.
    QList<PlacedRecord> gone, come;
    for (quint32 b : std::as_const(touched)) {
        // A block that is not among those read is new to the table and has only records that came.
        const auto was = blocksRead.find(b);
        if (was != blocksRead.end()) {
            const int n = count(was->second, rs());
            for (int i = 0; i < n; ++i)
                gone.append({reinterpret_cast<const uchar *>(was->second.constData()) + 6 + i * rs(), b});
        }
        QByteArray &blk = blocks[b];
        const int n = count(blk, rs());
        for (int i = 0; i < n; ++i)
            come.append({rec(blk, i), b});
    }
    QList<PlacedRecord> records;
    bool haveRecords = false;
    // The table as this write found it: the primary index's stamp (the table's change
    // count where there is none) and its records. An index that another program left
    // behind it (a non-maintained one, or one its writer did not keep) would be patched
    // with this write's change and stamped in step while still missing what it missed:
    // it is built anew, whole.
    const auto *found = reinterpret_cast<const uchar *>(headerRead.constData());
    const quint8 stampFound = pxHeadRead.size() > 0x2C ? quint8(pxHeadRead.at(0x2C)) : found[0x2D];
    const quint32 recordsFound = le32(found + 6);
    for (const SecondaryIndex &ix : std::as_const(work->indexes)) {
        auto x = std::make_shared<BlockFile>();
        auto y = std::make_shared<BlockFile>();
        QString ignored;
        const auto *xh = reinterpret_cast<const uchar *>(ix.xHead.constData());
        // Both the stamp and the record count must match the table as it was found. If either
        // differs, the patch is not tried.
        const bool inStep = xh[0x2F] == stampFound && le32(xh + 6) == recordsFound;
        // A file that cannot be opened for patching is no error here: the index is then built
        // anew, so the message is dropped.
        bool inPlace = inStep && x->open(ix.xPath, 0x78, &ignored) && y->open(ix.yPath, 0x58, &ignored);
        if (inPlace) {
            const int kl = ix.keyLength();
            KeyedIndexFile file(*x, *y, ix.xh.recordSize, kl, indexOrder(ix));
            // Keyed by the entry without its block number. As the key ends with the table's own
            // key, a record that only moved has the same key in both maps.
            std::map<QByteArray, QByteArray> removed, added;
            for (const PlacedRecord &r : std::as_const(gone)) {
                const QByteArray e = indexEntry(ix, r.record, r.block);
                removed.emplace(e.left(kl), e);
            }
            for (const PlacedRecord &r : std::as_const(come)) {
                const QByteArray e = indexEntry(ix, r.record, r.block);
                const QByteArray key = e.left(kl);
                const auto it = removed.find(key);
                // A record that stayed as it was in a changed block is both gone and come, with
                // equal entries. The two cancel out and the index is not touched for it.
                if (it != removed.end() && it->second == e)
                    removed.erase(it);
                else
                    added.emplace(key, e);
            }
            inPlace = file.usable();
            // Keys found in both maps are left for the next loop to replace. A record moved from
            // block 2 to 5 is one replacement, while one whose index field changed has a new key
            // and so is a removal and an insertion.
            for (auto it = removed.begin(); inPlace && it != removed.end(); ++it)
                if (!added.count(it->first))
                    inPlace = file.remove(it->second);
            for (auto it = added.begin(); inPlace && it != added.end(); ++it)
                inPlace = removed.count(it->first) ? file.replace(it->second) : file.insert(it->second);
            inPlace = inPlace && file.finish();
            // Looked at even when the patch failed for another reason. Building the index anew
            // would impose an order that its existing entries contradict, so the write is refused
            // instead.
            if (file.misordered())
                return d.fail(error, QStringLiteral("the secondary index %1 does not list its entries in the order "
                                                    "this program takes its header (%2%3) to give; it cannot be "
                                                    "kept up to date as its writer keeps it; nothing was written")
                                         .arg(ix.name(), ix.descending ? QStringLiteral("descending")
                                                                       : QStringLiteral("ascending"),
                                              ix.collation.caseInsensitive() ? QStringLiteral(", without regard to case")
                                                                             : QString()));
        }
        if (inPlace) {
            work->x.append(x);
            work->y.append(y);
            work->sorted.append(QByteArray());
            continue;
        }
        // Null places keep the lists in parallel and tell finishSecondary() to build from
        // `sorted`.
        work->x.append(nullptr);
        work->y.append(nullptr);
        // Going through the whole table is costly, so it is done only when the first index needs
        // it, and the records then serve the others too.
        if (!haveRecords) {
            QList<quint32> order;
            if (!chain(&order, error))
                return false;
            records.reserve(qsizetype(h.numRecords));
            for (quint32 b : std::as_const(order)) {
                QByteArray &blk = blocks[b];
                const int n = count(blk, rs());
                for (int i = 0; i < n; ++i)
                    records.append({rec(blk, i), b});
            }
            haveRecords = true;
        }
        QByteArray sorted;
        if (!secondaryRecords(ix, h, records, &sorted, error))
            return false;
        work->sorted.append(sorted);
    }
    // Set only once all indexes are ready, so a failure on the way never leaves a partial set
    // here.
    secondary = work;
    return true;
}

// Stamps the prepared indexes and adds their changes to `furtherEdits`. It has to run after
// rebuildSecondary() and once `header` holds the table's final counts, because the stamps are
// copied from there.
void Txn::finishSecondary()
{
    // Cleared before the test, so that edits of an earlier run do not remain when there are no
    // indexes.
    furtherEdits.clear();
    if (!secondary)
        return;
    const auto *tp = reinterpret_cast<const uchar *>(header.constData());
    for (qsizetype i = 0; i < secondary->indexes.size(); ++i) {
        const SecondaryIndex &ix = secondary->indexes[i];
        if (secondary->x[i]) {
            BlockFile &x = *secondary->x[i];
            BlockFile &y = *secondary->y[i];
            // The stamps as a full build leaves them.
            auto *hp = reinterpret_cast<uchar *>(x.head.data());
            // The same four stamps as in buildSecondaryFiles(): a change to one has to be made in
            // the other. The count is a single byte, so 255 is followed by 0.
            hp[0x2D] = uchar(hp[0x2D] + 1);
            hp[0x2E] = tp[0x2E];
            hp[0x2F] = tp[0x2D];
            y.head[0x2C] = char(hp[0x2D]);
            countIndexWrite(hp);
            countIndexWrite(reinterpret_cast<uchar *>(y.head.data()));
            // The edits are taken after the heads have been stamped, so that they include the
            // stamps.
            furtherEdits.append(x.edit());
            furtherEdits.append(y.edit());
            continue;
        }
        QByteArray x, y;
        buildSecondaryFiles(ix, secondary->sorted[i], header, &x, &y);
        countIndexWrite(reinterpret_cast<uchar *>(x.data()));
        countIndexWrite(reinterpret_cast<uchar *>(y.data()));
        for (const auto &[path, bytes] : {std::make_pair(ix.xPath, x), std::make_pair(ix.yPath, y)}) {
            // A rebuilt file is one run from offset 0 that pairs its whole old content with the
            // new. The size before stays -1 when the old file cannot be opened.
            FileEdit e{path, -1, bytes.size(), {}, true};
            QFile old(path);
            QByteArray orig;
            if (old.open(QIODevice::ReadOnly)) {
                orig = old.readAll();
                e.sizeBefore = orig.size();
            }
            e.runs.emplace(0, std::make_pair(orig, bytes));
            furtherEdits.append(e);
        }
    }
}

} // namespace trovix::data::paradox

namespace trovix::data::paradox {

// Checks all secondary indexes of an open table and adds what is wrong to `faults`. The files are
// read through `d`, so that table and indexes are seen in the same state.
void checkSecondaryIndexes(PxFile::Impl &d, QStringList *faults)
{
    // As this reader sees the table: around the journal of an interrupted write, the
    // indexes as they were with the data as it was.
    const QList<SecondaryIndex> indexes = findSecondaryIndexes(d.path, d.h, d.fields, &d);
    if (indexes.isEmpty())
        return;
    // The records are copied out of the blocks during the walk, so nothing depends on a block
    // after its callback returns. `records` then points into these copies, which have to outlive
    // it.
    QList<QByteArray> copies;
    QList<quint32> blockOf;
    QString error;
    if (!d.walkChain(
            [&](quint32 b, const uchar *blk, int n) {
                for (int i = 0; i < n; ++i) {
                    copies.append(
                        QByteArray(reinterpret_cast<const char *>(blk + 6 + i * d.h.recordSize), d.h.recordSize));
                    blockOf.append(b);
                }
                return true;
            },
            &error))
        return; // the chain's fault is reported already
    QList<PlacedRecord> records;
    for (qsizetype i = 0; i < copies.size(); ++i)
        records.append({reinterpret_cast<const uchar *>(copies[i].constData()), blockOf[i]});
    // An index is in step when it carries the primary index's stamp.
    QByteArray px;
    // Without a readable primary index the table's own change count stands in, the same choice
    // that rebuildSecondary() makes.
    const quint8 stamp = d.readIndexFile(&px, &error) && px.size() > 0x2C ? quint8(px.at(0x2C)) : d.h.changeCount;
    for (const SecondaryIndex &ix : indexes) {
        if (!ix.fault.isEmpty()) {
            // An index that is sound but of a kind not kept here is neither reported nor checked,
            // since its entries cannot be worked out.
            if (ix.damaged)
                faults->append(QStringLiteral("%1: %2").arg(ix.name(), ix.fault));
            continue;
        }
        *faults += checkSecondaryIndex(ix, d.h, records, stamp, &d);
    }
}

} // namespace trovix::data::paradox
