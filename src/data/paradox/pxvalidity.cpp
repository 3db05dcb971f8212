#include "data/paradox/pxvalidity.h"

#include "data/paradox/pxcollation.h"
#include "data/paradox/pxfile_p.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace trovix::data::paradox {

namespace {

// The layout of versions 9 to 11 (Paradox 5 and 7): a fixed head, one entry per field
// with checks, the referential integrity, and a tail naming the table's fields.
constexpr int kHeadSize = 0x35;
constexpr int kEntryHead = 0x1C;
constexpr int kLookupBytes = 0x50;
constexpr int kTableNameBytes = 0x4F;

// The size byte a table header gives a field, as the tail of the .VAL repeats it.
int headerSizeByte(const PxField &f)
{
    if (isBlobType(f.def.type))
        return f.def.size + 10;
    return f.def.type == FieldType::Bcd ? f.def.size : f.bytes;
}

bool mayCompare(FieldType t)
{
    return !isBlobType(t) && t != FieldType::Bytes;
}

} // namespace

ValidityRules parseValidityFile(const QByteArray &file, const QList<PxField> &fields, const CodePage *codePage)
{
    ValidityRules out;
    const auto *b = reinterpret_cast<const uchar *>(file.constData());
    const qint64 size = file.size();
    auto refuse = [&](const QString &why) {
        out.rules.clear();
        out.refusal = why;
        return out;
    };
    if (size < 3)
        return refuse(QStringLiteral("the file is cut short"));
    const int version = b[1];
    if (version < 9 || version > 11)
        return refuse(QStringLiteral("its version %1 is not known to this program").arg(version));
    if (size < kHeadSize)
        return refuse(QStringLiteral("the file is cut short"));
    const int count = b[2];
    const qint64 tail = le32(b + 0x09);
    const qint64 integrity = le32(b + 0x0D);
    const QString garbled = QStringLiteral("the file cannot be read: %1");
    if (tail < kHeadSize || tail + 6 > size)
        return refuse(garbled.arg(QStringLiteral("its field list lies outside the file")));
    if (integrity && (integrity < kHeadSize || integrity >= tail))
        return refuse(garbled.arg(QStringLiteral("its referential integrity lies outside the file")));
    // The rest of the head is zero in every sample; what else it might say is not known.
    if (std::any_of(b + 0x11, b + kHeadSize, [](uchar c) { return c != 0; }))
        return refuse(QStringLiteral("it holds checks this program does not honour: unknown content in its head"));

    // The tail: field count, four bytes, the field numbers, type and size of each
    // field, the name of the table it was made for, the field names.
    const int n = le16(b + tail);
    qint64 at = tail + 6;
    if (at + 4 * qint64(n) + kTableNameBytes > size)
        return refuse(garbled.arg(QStringLiteral("its field list is cut short")));
    QList<int> numbers;
    for (int i = 0; i < n; ++i, at += 2)
        numbers.append(le16(b + at));
    QList<QPair<int, int>> types;
    for (int i = 0; i < n; ++i, at += 2)
        types.append({b[at], b[at + 1]});
    at += kTableNameBytes;
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const void *end = std::memchr(b + at, 0, size_t(size - at));
        if (!end)
            return refuse(garbled.arg(QStringLiteral("its field names are cut short")));
        const qint64 length = static_cast<const uchar *>(end) - (b + at);
        names.append(codePage ? codePage->decode(reinterpret_cast<const char *>(b + at), length)
                              : QString::fromLatin1(reinterpret_cast<const char *>(b + at), length));
        at += length + 1;
    }
    if (at != size)
        return refuse(garbled.arg(QStringLiteral("%1 bytes follow its field list").arg(size - at)));

    // It must be this table's: the same fields in the same order. A field list whose
    // numbers have gaps (a field was dropped since) leaves open which field a check is for.
    const QString foreign = QStringLiteral("it does not belong to this table: %1");
    if (n != fields.size())
        return refuse(foreign.arg(QStringLiteral("it names %1 fields, the table has %2").arg(n).arg(fields.size())));
    for (int i = 0; i < n; ++i) {
        const PxField &f = fields.at(i);
        if (numbers.at(i) != i + 1)
            return refuse(foreign.arg(QStringLiteral("its field numbers are not 1 to %1").arg(n)));
        if (names.at(i).compare(f.def.name, Qt::CaseInsensitive) != 0)
            return refuse(foreign.arg(QStringLiteral("its field %1 is \"%2\", the table's is \"%3\"")
                                          .arg(i + 1).arg(names.at(i), f.def.name)));
        if (types.at(i).first != int(f.def.type) || types.at(i).second != headerSizeByte(f))
            return refuse(foreign.arg(QStringLiteral("field \"%1\" has another type or size").arg(f.def.name)));
    }

    // The entries: field, picture length, required, lookup kind, then markers of what
    // follows (lookup, four bytes of unknown use, minimum, maximum, default, picture)
    // and the values in that order, each as the field's record bytes.
    QStringList unsupported;
    qint64 pos = kHeadSize;
    const qint64 entriesEnd = integrity ? integrity : tail;
    for (int i = 0; i < count; ++i) {
        if (pos + kEntryHead > entriesEnd)
            return refuse(garbled.arg(QStringLiteral("check %1 of %2 is cut short").arg(i + 1).arg(count)));
        const uchar *e = b + pos;
        const int field = e[0];
        if (field >= n)
            return refuse(garbled.arg(QStringLiteral("check %1 is for field %2 of %3").arg(i + 1).arg(field + 1).arg(n)));
        const PxField &f = fields.at(field);
        const QString quoted = QLatin1Char('"') + f.def.name + QLatin1Char('"');
        const bool lookup = le32(e + 0x04) != 0;
        const bool unknown = le32(e + 0x08) != 0 || e[2] > 1 || (!lookup && e[3] != 0);
        const bool hasMin = le32(e + 0x0C) != 0, hasMax = le32(e + 0x10) != 0, hasDefault = le32(e + 0x14) != 0;
        const bool picture = le32(e + 0x18) != 0;
        qint64 next = pos + kEntryHead + (lookup ? kLookupBytes : 0);
        ValidityRule rule;
        rule.field = field;
        rule.required = e[2] == 1;
        for (auto [present, value] : {std::pair{hasMin, &rule.minimum}, std::pair{hasMax, &rule.maximum},
                                      std::pair{hasDefault, &rule.defaultValue}}) {
            if (!present)
                continue;
            if (next + f.bytes > entriesEnd)
                return refuse(garbled.arg(QStringLiteral("the check of field %1 is cut short").arg(quoted)));
            *value = QByteArray(reinterpret_cast<const char *>(b + next), f.bytes);
            next += f.bytes;
        }
        if (picture) {
            if (e[1] == 0 || next + e[1] > entriesEnd || b[next + e[1] - 1] != 0)
                return refuse(garbled.arg(QStringLiteral("the picture of field %1 is cut short").arg(quoted)));
            next += e[1];
        }
        if (lookup)
            unsupported << QStringLiteral("a table lookup on field %1").arg(quoted);
        if (picture)
            unsupported << QStringLiteral("a picture on field %1").arg(quoted);
        if (unknown)
            unsupported << QStringLiteral("a check of unknown kind on field %1").arg(quoted);
        if ((hasMin || hasMax) && !mayCompare(f.def.type))
            unsupported << QStringLiteral("a minimum or maximum on the %1 field %2").arg(fieldTypeName(f.def.type), quoted);
        if (hasDefault && isBlobType(f.def.type))
            unsupported << QStringLiteral("a default on the %1 field %2").arg(fieldTypeName(f.def.type), quoted);
        out.rules.append(rule);
        pos = next;
    }
    if (pos != entriesEnd)
        return refuse(garbled.arg(QStringLiteral("its checks end at byte %1, the next part starts at %2").arg(pos).arg(entriesEnd)));
    if (integrity)
        unsupported << QStringLiteral("referential integrity");
    if (!unsupported.isEmpty())
        return refuse(QStringLiteral("it holds checks this program does not honour: %1").arg(unsupported.join(QStringLiteral(", "))));
    return out;
}

// The table's .VAL as last read. Every write looks for it under the names Borland's
// tools give it (NAME.VAL, name.val, ...), which costs a few stat calls; a name in
// another mix of cases needs the folder listed, which a large folder makes slow, so that
// is done when the folder changed and at most every few seconds (our own journal
// changes the folder with every write).
struct ValidityState {
    bool folderKnown = false;
    struct timespec folderTime {};
    QElapsedTimer listed;
    QString path;
    // Read with every write (a few hundred bytes) and parsed when it differs: a time
    // stamp may not tell two changes made within the same tick apart.
    QByteArray bytes;
    bool parsed = false;
    ValidityRules rules;
};

namespace {

constexpr qint64 kListAgainMs = 3000;

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString usualName(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    const QString name = companionFileName(fi.fileName(), QStringLiteral(".VAL"));
    const QString base = name.left(name.size() - 4);
    const QString candidates[] = {name, base + QStringLiteral(".val"), name.toUpper(), name.toLower()};
    for (int i = 0; i < 4; ++i) {
        // An upper-case table name gives the same name twice; each is asked once.
        if (std::find(candidates, candidates + i, candidates[i]) != candidates + i)
            continue;
        const QString path = fi.dir().filePath(candidates[i]);
        if (exists(path))
            return path;
    }
    return {};
}

// False when the .VAL is there but cannot be read (the reason in `error`).
bool refresh(PxFile::Impl &d, QString *error)
{
    if (!d.validity)
        d.validity = std::make_shared<ValidityState>();
    ValidityState &s = *d.validity;
    QString found = usualName(d.path);
    if (found.isEmpty()) {
        struct stat st {};
        const bool folderSeen = ::stat(QFile::encodeName(QFileInfo(d.path).path()).constData(), &st) == 0;
        const bool changed = !folderSeen || !s.folderKnown || !sameTime(st.st_mtim, s.folderTime);
        if (changed && (!s.listed.isValid() || s.listed.elapsed() >= kListAgainMs)) {
            found = PxFile::companion(d.path, QStringLiteral(".VAL"));
            s.folderKnown = folderSeen;
            s.folderTime = st.st_mtim;
            s.listed.start();
        } else if (!s.path.isEmpty() && exists(s.path)) {
            found = s.path;
        }
    }
    if (found != s.path) {
        s.path = found;
        s.parsed = false;
    }
    if (s.path.isEmpty()) {
        s.rules = {};
        return true;
    }
    QFile f(s.path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!f.exists()) {
            s.path.clear();
            s.rules = {};
            return true;
        }
        s.parsed = false;
        if (error)
            *error = QStringLiteral("its validity checks (%1) cannot be read: %2")
                         .arg(QFileInfo(s.path).fileName(), f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (!s.parsed || bytes != s.bytes) {
        s.rules = parseValidityFile(bytes, d.fields, d.cp);
        s.bytes = bytes;
        s.parsed = true;
    }
    return true;
}

QString refusalText(const ValidityState &s)
{
    return QStringLiteral("its validity checks (%1) cannot be honoured by this program: %2")
        .arg(QFileInfo(s.path).fileName(), s.rules.refusal);
}

// A value for the nurse's message.
QString shown(const PxField &f, const QByteArray &bytes, const CodePage *cp)
{
    const Value v = decodeFixed(f.def.type, f.def.size, reinterpret_cast<const uchar *>(bytes.constData()), cp);
    const QLocale german(QLocale::German, QLocale::Germany);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
        return german.toString(v.toDouble(), 'g', 15);
    default:
        return v.toString().trimmed();
    }
}

} // namespace

bool validityAllowsWrites(PxFile::Impl &d, QString *error)
{
    QString readError;
    if (!refresh(d, &readError))
        return d.fail(error, readError + QStringLiteral("; writes to this table are refused, nothing was written"));
    const ValidityState &s = *d.validity;
    if (!s.rules.refusal.isEmpty())
        return d.fail(error, refusalText(s) + QStringLiteral("; writes to this table are refused, nothing was written"));
    return true;
}

bool applyValidity(PxFile::Impl &d, QByteArray *record, bool inserting, QString *error)
{
    if (!d.validity || d.validity->rules.rules.isEmpty())
        return true;
    const ValidityState &s = *d.validity;
    auto *r = reinterpret_cast<uchar *>(record->data());
    const KeyCollation collation = KeyCollation::forSortOrder(d.h.sortOrderId, d.h.sortOrder);
    const QString source = QFileInfo(s.path).fileName();
    for (const ValidityRule &rule : s.rules.rules) {
        const PxField &f = d.fields.at(rule.field);
        uchar *p = r + f.offset;
        // A blank field is all zero bytes, whatever its type.
        bool blank = std::all_of(p, p + f.bytes, [](uchar c) { return c == 0; });
        if (blank && inserting && !rule.defaultValue.isEmpty()) {
            std::memcpy(p, rule.defaultValue.constData(), size_t(f.bytes));
            blank = std::all_of(p, p + f.bytes, [](uchar c) { return c == 0; });
        }
        const QString field = QStringLiteral("field \"%1\" ").arg(f.def.name);
        const QString tail = QStringLiteral(" of the validity checks (%1); nothing was written").arg(source);
        if (blank) {
            if (rule.required)
                return d.fail(error, field + QStringLiteral("is required") + tail);
            continue;
        }
        // The order the table keeps: its sort order for alpha values, where it is known.
        auto compare = [&](const QByteArray &limit) {
            const auto *q = reinterpret_cast<const uchar *>(limit.constData());
            if (f.def.type == FieldType::Alpha)
                return int(collation.compareAlpha(p, q, f.bytes));
            const Value a = decodeFixed(f.def.type, f.def.size, p, d.cp);
            const Value b = decodeFixed(f.def.type, f.def.size, q, d.cp);
            const int c = compareValues(a, b);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        };
        for (auto [limit, below] : {std::pair{&rule.minimum, true}, std::pair{&rule.maximum, false}}) {
            if (limit->isEmpty())
                continue;
            const int c = compare(*limit);
            if (c == KeyCollation::Unknown)
                return d.fail(error, field + QStringLiteral("cannot be compared with its %1 %2 under sort order \"%3\"")
                                                 .arg(below ? QStringLiteral("minimum") : QStringLiteral("maximum"),
                                                      shown(f, *limit, d.cp), QString::fromLatin1(collation.name()))
                                         + tail);
            if (below && c < 0)
                return d.fail(error, field + QStringLiteral("is below the minimum %1").arg(shown(f, *limit, d.cp)) + tail);
            if (!below && c > 0)
                return d.fail(error, field + QStringLiteral("is above the maximum %1").arg(shown(f, *limit, d.cp)) + tail);
        }
    }
    return true;
}

QString validityFault(PxFile::Impl &d)
{
    QString readError;
    if (!refresh(d, &readError))
        return readError + QStringLiteral("; writes are refused");
    if (!d.validity->rules.refusal.isEmpty())
        return refusalText(*d.validity) + QStringLiteral("; writes are refused");
    return {};
}

} // namespace trovix::data::paradox
