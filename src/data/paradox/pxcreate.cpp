#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxcrypt.h"
#include "data/paradox/pxsortorder.h"

#include "common/clock.h"
#include "common/roman8.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace trovix::data::paradox {

namespace {

// The bytes of a created header that name where its variable part ends: Borland keeps
// them relative to the end of the fixed part.
constexpr int kFixedPart = 0x58;

} // namespace

bool PxFile::create(const QString &path, const FieldList &fields, const CreateOptions &options, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, what);
        return false;
    };
    if (fields.isEmpty() || fields.size() > 255)
        return fail(QStringLiteral("a table needs 1 to 255 fields"));
    if (options.keyFields < 0 || options.keyFields > fields.size())
        return fail(QStringLiteral("%1 key fields for %2 fields").arg(options.keyFields).arg(fields.size()));
    for (int i = 0; i < options.keyFields; ++i)
        if (isBlobType(fields[i].type))
            return fail(QStringLiteral("the blob field %1 cannot be part of the key").arg(fields[i].name));
    const CodePage *cp = CodePage::get(options.codePage);
    if (!cp)
        return fail(QStringLiteral("code page %1 is not available").arg(options.codePage));
    const SortOrderInfo *so = nullptr;
    if (options.sortOrder.isEmpty()) {
        QString why;
        so = defaultSortOrder(options.codePage, &why);
        if (!so)
            return fail(why);
    } else {
        so = sortOrderNamed(options.sortOrder);
        if (!so)
            return fail(QStringLiteral("the sort order %1 is not known").arg(QString::fromLatin1(options.sortOrder)));
        // The DOS orders serve both DOS pages: Borland's samples pair 'ascii' with 437.
        const auto dos = [](int page) { return page == 437 || page == 850; };
        if (so->codePage != options.codePage && !(dos(so->codePage) && dos(options.codePage)))
            return fail(QStringLiteral("the sort order %1 is for code page %2, not %3")
                            .arg(QString::fromLatin1(options.sortOrder)).arg(so->codePage).arg(options.codePage));
    }
    int recordSize = 0;
    QSet<QString> seen;
    QList<QByteArray> names;
    for (const FieldDef &f : fields) {
        QByteArray encoded;
        if (f.name.isEmpty() || f.name.size() > 25 || !cp->encode(f.name, &encoded))
            return fail(QStringLiteral("field name '%1' is empty, too long or not writable").arg(f.name));
        if (seen.contains(f.name.toUpper()))
            return fail(QStringLiteral("field name '%1' appears twice").arg(f.name));
        seen.insert(f.name.toUpper());
        names.append(encoded);
        const bool sized = f.type == FieldType::Alpha || f.type == FieldType::Bytes;
        if (sized && (f.size < 1 || f.size > 255))
            return fail(QStringLiteral("field %1 needs a size of 1 to 255").arg(f.name));
        if (isBlobType(f.type) && (f.size < (f.type == FieldType::Memo ? 1 : 0) || f.size > 240))
            return fail(QStringLiteral("field %1 needs a size of 1 to 240").arg(f.name));
        if (f.type == FieldType::Bcd && (f.size < 0 || f.size > 32))
            return fail(QStringLiteral("field %1 needs 0 to 32 decimals").arg(f.name));
        recordSize += recordBytes(f.type, f.size);
    }
    if (recordSize > 0x7FFF)
        return fail(QStringLiteral("records of %1 bytes are too long").arg(recordSize));
    int blockKiB = options.blockSizeKiB;
    if (blockKiB == 0) {
        // Borland tools make 2 KiB blocks whatever the record length (none of their
        // samples shows a larger default); a longer record takes the next size their
        // configuration offers.
        for (int candidate : {2, 4, 16, 32}) {
            blockKiB = candidate;
            if (candidate * 1024 - 6 >= recordSize)
                break;
        }
    }
    if (blockKiB < 1 || blockKiB > 32 || (blockKiB * 1024 - 6) < recordSize)
        return fail(QStringLiteral("records of %1 bytes do not fit blocks of %2 KiB").arg(recordSize).arg(blockKiB));

    const int n = int(fields.size());
    qint64 needed = 0x78 + 2 * n + 4 + 4 * n + 261 + 2 * n + 16;
    for (const QByteArray &nm : names)
        needed += nm.size() + 1;
    const int headerSize = int((needed + kDefaultHeaderSize - 1) / kDefaultHeaderSize * kDefaultHeaderSize);

    QByteArray head(headerSize, '\0');
    auto *p = reinterpret_cast<uchar *>(head.data());
    const quint32 key = options.password.isEmpty() ? 0 : passwordKey(options.password);
    put16(p, quint16(recordSize));
    put16(p + 2, quint16(headerSize));
    p[4] = options.keyFields > 0 ? 0 : 2;
    p[5] = uchar(blockKiB);
    put16(p + 0x21, quint16(n));
    put16(p + 0x23, quint16(options.keyFields));
    put32(p + 0x25, 0xFF00FF00u);
    p[0x29] = so->number;
    // Never written back since the table was made: Borland's tables start at 3.
    put16(p + 0x12, 3);
    p[0x39] = 12;
    if (!key) {
        // Encrypted tables carry 00 00 here.
        p[0x3E] = 0x1F;
        p[0x3F] = 0x0F;
    }
    p[0x56] = 0x20;
    put16(p + 0x58, 0x010C);
    put16(p + 0x5A, 0x010C);
    put32(p + 0x5C, key);
    // When the table was made, in seconds since 1970 (the clock's, so tests can fix it).
    put32(p + 0x60, quint32(qMax<qint64>(0, Clock::instance().now().toSecsSinceEpoch())));
    put16(p + 0x64, quint16(n + 1));
    // HP Roman-8 has no number in the header: its sort order alone names it.
    put16(p + 0x6A, quint16(options.codePage == roman8::kCodePage ? 0 : options.codePage));
    p[0x6C] = 1;
    p[0x6D] = 1;
    put16(p + 0x70, 1);
    int pos = 0x78;
    for (const FieldDef &f : fields) {
        p[pos++] = uchar(f.type);
        p[pos++] = uchar(isBlobType(f.type) ? f.size + 10 : (f.type == FieldType::Bcd ? f.size : recordBytes(f.type, f.size)));
    }
    pos += 4 + 4 * n;
    const QByteArray tableName = QFileInfo(path).fileName().toLatin1().left(260);
    std::memcpy(p + pos, tableName.constData(), tableName.size());
    pos += 261;
    for (const QByteArray &nm : names) {
        std::memcpy(p + pos, nm.constData(), nm.size());
        pos += int(nm.size()) + 1;
    }
    put16(p + 0x66, quint16(pos - kFixedPart));
    for (int i = 0; i < n; ++i) {
        put16(p + pos, quint16(i + 1));
        pos += 2;
    }
    put16(p + 0x6E, quint16(pos - kFixedPart));
    std::memcpy(p + pos, so->id, std::strlen(so->id));
    pos += int(std::strlen(so->id)) + 1;
    put16(p + 0x51, quint16(pos));

    // Every file the table will ever need is checked before the first is made: a name
    // the folder cannot hold, or a file or folder in the way, would otherwise leave
    // half a table behind, or a table no write can succeed on.
    const QFileInfo fi(path);
    const QString folder = fi.path();
    const bool hasBlobs = std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return isBlobType(f.type); });
    QStringList files{path};
    if (hasBlobs)
        files << withExtension(path, QStringLiteral(".MB"));
    if (options.keyFields > 0)
        files << withExtension(path, QStringLiteral(".PX"));
    files << journalPathFor(path);
    const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    const qsizetype limit = nameMax > 0 ? qsizetype(nameMax) : 255;
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("the folder %1 does not exist").arg(folder));
    for (const QString &f : std::as_const(files)) {
        const QString fileName = QFileInfo(f).fileName();
        const qsizetype bytes = QFile::encodeName(fileName).size();
        if (bytes > limit)
            return fail(QStringLiteral("the name is too long: %1 would take %2 bytes, the folder allows %3")
                            .arg(fileName).arg(bytes).arg(limit));
        const QFileInfo there(f);
        if (there.exists() || there.isSymLink() || !findFile(folder, fileName).isEmpty()) {
            if (f == path)
                return fail(there.isDir() ? QStringLiteral("a folder of this name is in the way")
                                          : QStringLiteral("the table exists already"));
            // A companion without its table may be all that is left of one: never ours
            // to delete or to take over.
            return fail(QStringLiteral("%1 is there already without its table; move it away first")
                            .arg(there.exists() ? fileName : QFileInfo(findFile(folder, fileName)).fileName()));
        }
    }

    QStringList made;
    auto undo = [&](const QString &what) {
        for (const QString &f : std::as_const(made))
            QFile::remove(f);
        return fail(what);
    };
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("cannot create: %1").arg(out.errorString()));
    made << path;
    if (out.write(head) != head.size() || !out.flush() || !syncData(out.handle()))
        return undo(QStringLiteral("cannot write: %1").arg(out.errorString()));
    out.close();
    // Borland creates the blob file with the table; other programs expect it there.
    if (hasBlobs) {
        QByteArray mbHead(kMbBlock, '\0');
        std::memcpy(mbHead.data(), kMbHeaderTemplate, sizeof kMbHeaderTemplate);
        if (key)
            encryptMbBytes(reinterpret_cast<uchar *>(mbHead.data()), kMbBlock, key);
        QFile mb(withExtension(path, QStringLiteral(".MB")));
        if (!mb.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return undo(QStringLiteral("cannot create the blob file: %1").arg(mb.errorString()));
        made << mb.fileName();
        if (mb.write(mbHead) != mbHead.size() || !mb.flush() || !syncData(mb.handle()))
            return undo(QStringLiteral("cannot write the blob file: %1").arg(mb.errorString()));
    }
    if (options.keyFields > 0) {
        made << withExtension(path, QStringLiteral(".PX")) << journalPathFor(path);
        QString indexError;
        PxFile t;
        if (!t.open(path, true, options.password, &indexError) || !t.d->lock(true, &indexError))
            return undo(indexError.section(QStringLiteral(": "), 1));
        Txn txn(*t.d);
        const bool ok = txn.rebuildIndex(&indexError) && txn.commit(&indexError);
        t.d->unlock();
        t.close();
        if (!ok)
            return undo(indexError.section(QStringLiteral(": "), 1));
    }
    // The new names on the disk too: a table the tool said it made is there after a power cut.
    if (!syncFolder(folder))
        return undo(QStringLiteral("cannot put the new table on the disk: %1").arg(sysError()));
    return true;
}

} // namespace trovix::data::paradox
