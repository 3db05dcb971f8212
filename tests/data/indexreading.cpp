#include "indexreading.h"

#include "fixtures.h"

#include "data/paradox/pxfile_p.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::data::paradox;
using namespace trovix::test;

namespace indexreading {

QString copyWithoutValidity(const QString &sample, const QString &folder)
{
    const QString path = copyFixture(sample, folder);
    const QString val = PxFile::companion(path, QStringLiteral(".VAL"));
    if (!val.isEmpty())
        QFile::remove(val);
    return path;
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        out.insert(name, readBytes(QDir(folder).filePath(name)));
    return out;
}

quint16 u16(const QByteArray &b, int at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
qint16 s16(const QByteArray &b, int at) { return qint16(u16(b, at)); }
quint32 bigShort(const QByteArray &b, int at) { return ((quint32(uchar(b[at])) << 8) | uchar(b[at + 1])) ^ 0x8000; }

// Field numbers follow the field names, which follow the table name.
int fieldNumbersAt(const QByteArray &x)
{
    const int n = u16(x, 0x21);
    int pos = 0x78 + 2 * n + 4 + 4 * n + (uchar(x[0x39]) >= 12 ? 261 : 79);
    for (int i = 0; i < n; ++i)
        pos = int(x.indexOf('\0', pos)) + 1;
    return pos;
}

// The secondary index files beside a table, by their own names.
QStringList indexFiles(const QString &folder, const QString &base, const QString &kind)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (name.startsWith(base + QLatin1Char('.'), Qt::CaseInsensitive)
            && name.mid(base.size() + 1, 1).compare(kind, Qt::CaseInsensitive) == 0)
            out.append(name);
    return out;
}



// The table's records with their blocks, read through the engine.
QList<TableRecord> tableRecords(PxFile &f)
{
    QList<TableRecord> out;
    QString error;
    if (!f.lockShared(&error))
        return out;
    f.forEachRecord([&](qint64 handle, const uchar *r) {
        out.append({QByteArray(reinterpret_cast<const char *>(r), f.header().recordSize), f.decodeRecord(r),
                    quint32((handle - f.header().headerSize) / f.header().blockSize()) + 1});
        return true;
    }, &error);
    f.unlock();
    return out;
}

// Reads one .X file on its own: its header's field numbers, and its records by walking
// the block chain; then checks them against the table sorted here, its .Y file against
// its blocks, and the stamps against the table's.
void verifyIndex(const QString &folder, const QString &xName, const QString &yName, PxFile &table, bool ours)
{
    const QByteArray x = readBytes(QDir(folder).filePath(xName));
    const QByteArray y = readBytes(QDir(folder).filePath(yName));
    QVERIFY2(x.size() >= 0x800 && y.size() >= 0x800, qPrintable(xName));
    const int rs = u16(x, 0), hs = u16(x, 2), bs = uchar(x[5]) * 1024;
    const int keyFields = u16(x, 0x23);
    const int secCount = keyFields - table.header().keyFields;
    QVERIFY(secCount >= 1);
    const int pos = fieldNumbersAt(x);
    // 0x10 at 0x55 makes the index descending, and each of its fields carries the top
    // bit of its number then (Borland's indexed.xg0: 0x11, field 0x8001).
    const bool descending = uchar(x[0x55]) & 0x10;
    QList<int> secFields;
    for (int i = 0; i < secCount; ++i) {
        const quint16 number = u16(x, pos + 2 * i);
        QVERIFY2(bool(number & 0x8000) == descending, qPrintable(xName));
        secFields.append((number & 0x7FFF) - 1);
    }

    // What the index must list: the table sorted here by the index fields, then the key.
    QList<TableRecord> records = tableRecords(table);
    const QList<PxField> &fields = table.fields();
    // An index made without regard to case orders texts by their capitals: 0x01 at 0x55
    // for an ascending one, the bit clear for a descending one (as the format notes
    // list them). A decimal (BCD) is read as its text and compared as a number.
    const bool caseInsensitive = descending ? !(uchar(x[0x55]) & 0x01) : (uchar(x[0x55]) & 0x01);
    auto indexValue = [&](const Value &v, int f) {
        if (fields[f].def.type == FieldType::Bcd && v.isValid())
            return Value(v.toString().toDouble());
        return caseInsensitive && v.typeId() == QMetaType::QString ? Value(v.toString().toUpper()) : v;
    };
    std::stable_sort(records.begin(), records.end(), [&](const TableRecord &a, const TableRecord &b) {
        for (int f : secFields) {
            const int c = compareValues(indexValue(a.values[f], f), indexValue(b.values[f], f));
            if (c)
                return descending ? c > 0 : c < 0;
        }
        for (int f = 0; f < table.header().keyFields; ++f) {
            const int c = compareValues(a.values[f], b.values[f]);
            if (c)
                return c < 0;
        }
        return false;
    });
    QList<QByteArray> expected;
    for (const TableRecord &r : records) {
        QByteArray e;
        for (int f : secFields)
            e += r.bytes.mid(fields[f].offset, fields[f].bytes);
        for (int f = 0; f < table.header().keyFields; ++f)
            e += r.bytes.mid(fields[f].offset, fields[f].bytes);
        e += char((r.block >> 8) ^ 0x80);
        e += char(r.block & 0xFF);
        expected.append(e);
    }

    QList<QByteArray> listed;
    QList<QPair<quint32, QByteArray>> firstKeys;
    for (quint32 b = u16(x, 0x0E), steps = 0; b; ++steps) {
        QVERIFY2(steps <= u16(x, 0x0C), "the .X chain loops");
        const int at = hs + int(b - 1) * bs;
        const int add = s16(x, at + 4);
        const int n = add < 0 ? 0 : add / rs + 1;
        if (n)
            firstKeys.append({b, x.mid(at + 6, rs - 2)});
        for (int i = 0; i < n; ++i)
            listed.append(x.mid(at + 6 + i * rs, rs));
        b = u16(x, at);
    }
    QCOMPARE(listed.size(), expected.size());
    for (int i = 0; i < listed.size(); ++i)
        QVERIFY2(listed[i] == expected[i], qPrintable(QStringLiteral("%1 entry %2").arg(xName).arg(i + 1)));
    QCOMPARE(quint32(u16(x, 6) | (u16(x, 8) << 16)), quint32(expected.size()));

    // The .Y leads to every .X block by its first key, in chain order.
    const int prs = u16(y, 0), yhs = u16(y, 2), ybs = uchar(y[5]) * 1024, kl = rs - 2;
    QCOMPARE(prs, kl + 6);
    QList<QPair<quint32, QByteArray>> leaves;
    std::function<void(quint32, int)> walk = [&](quint32 b, int level) {
        const int at = yhs + int(b - 1) * ybs;
        const int add = s16(y, at + 4);
        for (int i = 0; add >= 0 && i <= add / prs; ++i) {
            const int e = at + 6 + i * prs;
            if (level > 1)
                walk(bigShort(y, e + kl), level - 1);
            else
                leaves.append({bigShort(y, e + kl), y.mid(e, kl)});
        }
    };
    if (u16(y, 0x0C))
        walk(u16(y, 0x1E), uchar(y[0x20]));
    else
        QCOMPARE(u16(y, 0x1E), quint16(1));   // an empty index names block 1 as root
    QCOMPARE(leaves, firstKeys);

    // Stamps in step: every .X carries the .PX's stamp (in all of Borland's samples);
    // after a write of ours that is the table's change count, the .X carries the
    // table's second count, and the .Y the .X's own.
    const QByteArray db = readBytes(table.path());
    const QByteArray px = readBytes(PxFile::companion(table.path(), QStringLiteral(".PX")));
    QCOMPARE(uchar(x[0x2F]), uchar(px[0x2C]));
    if (!ours)
        return;
    QCOMPARE(uchar(px[0x2C]), uchar(db[0x2D]));
    QCOMPARE(uchar(x[0x2E]), uchar(db[0x2E]));
    QCOMPARE(uchar(y[0x2C]), uchar(x[0x2D]));
}

void verifyAllIndexes(const QString &folder, PxFile &table, bool ours)
{
    const QString base = QFileInfo(table.path()).completeBaseName();
    for (const QString &xName : indexFiles(folder, base, QStringLiteral("X"))) {
        QString yName = xName;
        yName[base.size() + 1] = xName.at(base.size() + 1).isUpper() ? QLatin1Char('Y') : QLatin1Char('y');
        verifyIndex(folder, xName, yName, table, ours);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(table.check(), QStringList());
}

// The .PX read on its own: one chain through every block from the header's first to
// its last, every entry above the leaves naming its block's first key and the sum of
// its counts, the leaves naming every data block that holds records in chain order
// with its first key and count (what building the index anew gives, entry for entry),
// and the header counting every entry.
void verifyPrimaryIndex(PxFile &table, bool ours)
{
    const QByteArray db = readBytes(table.path());
    const QByteArray px = readBytes(PxFile::companion(table.path(), QStringLiteral(".PX")));
    QVERIFY(px.size() >= 0x800);
    const int prs = u16(px, 0), hs = u16(px, 2), bs = uchar(px[5]) * 1024, kl = prs - 6;
    const int blocks = u16(px, 0x0C);
    if (ours)
        QCOMPARE(uchar(px[0x2C]), uchar(db[0x2D]));
    if (blocks == 0)
        return;
    QSet<quint32> seen;
    quint32 last = 0;
    for (quint32 b = u16(px, 0x0E); b; b = u16(px, hs + int(b - 1) * bs)) {
        QVERIFY2(b <= quint32(blocks) && !seen.contains(b), "the .PX chain is broken");
        QCOMPARE(u16(px, hs + int(b - 1) * bs + 2), quint16(last));
        seen.insert(b);
        last = b;
    }
    QCOMPARE(seen.size(), blocks);
    QCOMPARE(u16(px, 0x10), quint16(last));

    struct Leaf {
        quint32 block;
        QByteArray key;
        quint32 count;
        bool operator==(const Leaf &o) const { return block == o.block && key == o.key && count == o.count; }
    };
    QList<Leaf> expected;
    const int rs = u16(db, 0), dhs = u16(db, 2), dbs = uchar(db[5]) * 1024;
    for (quint32 b = u16(db, 0x0E), steps = 0; b && steps < 70000; b = u16(db, dhs + int(b - 1) * dbs), ++steps) {
        const int add = s16(db, dhs + int(b - 1) * dbs + 4);
        if (add >= 0)
            expected.append({b, db.mid(dhs + int(b - 1) * dbs + 6, kl), std::min<quint32>(add / rs + 1, 0xFFFF)});
    }
    QList<Leaf> leaves;
    int entries = 0;
    bool sound = true;
    // Gives the first key and the sum of the counts under block b.
    std::function<QPair<QByteArray, quint32>(quint32, int)> walk = [&](quint32 b, int level) -> QPair<QByteArray, quint32> {
        const int at = hs + int(b - 1) * bs;
        const int add = s16(px, at + 4);
        quint32 sum = 0;
        QByteArray first;
        if (add < 0 || add % prs) {
            sound = false;
            return {};
        }
        for (int i = 0; i <= add / prs; ++i) {
            const int e = at + 6 + i * prs;
            ++entries;
            const QByteArray key = px.mid(e, kl);
            const quint32 stat = bigShort(px, e + kl + 2);
            if (level > 1) {
                const auto below = walk(bigShort(px, e + kl), level - 1);
                if (below.first != key || below.second != stat)
                    sound = false;
            } else {
                leaves.append({bigShort(px, e + kl), key, stat});
            }
            if (i == 0)
                first = key;
            sum += stat;
        }
        return {first, std::min<quint32>(sum, 0xFFFF)};
    };
    walk(u16(px, 0x1E), uchar(px[0x20]));
    QVERIFY2(sound, "an entry above the leaves does not name its block's first key and sum");
    QCOMPARE(leaves.size(), expected.size());
    for (int i = 0; i < leaves.size(); ++i)
        QVERIFY2(leaves[i] == expected[i], qPrintable(QStringLiteral("leaf entry %1: %2 %3 %4 / %5 %6 %7").arg(i + 1).arg(leaves[i].block).arg(QString::fromLatin1(leaves[i].key.toHex())).arg(leaves[i].count).arg(expected[i].block).arg(QString::fromLatin1(expected[i].key.toHex())).arg(expected[i].count)));
    QCOMPARE(quint32(u16(px, 6) | (u16(px, 8) << 16)), quint32(entries));
}

// A random value of a field's type; `unique` draws from a range wide enough for keys.
Value randomValue(const PxField &f, quint32 r)
{
    switch (f.def.type) {
    case FieldType::Short:
        return int(r % 30000);
    case FieldType::Long:
    case FieldType::AutoInc:
        return int(1 + r % 90000000);
    case FieldType::Number:
    case FieldType::Currency:
        return double(r % 1000000) / 4;
    case FieldType::Date:
        return QDate(2000, 1, 1).addDays(int(r % 9000));
    case FieldType::Alpha: {
        QString t;
        for (int i = 0; i < std::min(f.def.size, 8); ++i)
            t += QChar(char16_t(i == 0 ? u'A' + (r >> 3) % 26 : u'0' + ((r >> (i * 3)) + i) % 10));
        return t;
    }
    case FieldType::Logical:
        return bool(r & 1);
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(r % 86400) * 1000);
    case FieldType::Timestamp:
        return QDateTime(QDate(2000, 1, 1).addDays(int(r % 9000)), QTime::fromMSecsSinceStartOfDay(int((r >> 7) % 86400) * 1000));
    case FieldType::Bcd: {
        // Both signs, and as many decimals as the field has.
        const qint64 whole = qint64(r % 2000000) - 1000000;
        const QString digits = QString::number(std::abs(whole)).rightJustified(f.def.size + 1, u'0');
        const QString text = f.def.size > 0 ? digits.left(digits.size() - f.def.size) + u'.' + digits.right(f.def.size)
                                            : digits;
        return whole < 0 ? u'-' + text : text;
    }
    case FieldType::Bytes: {
        QByteArray b(f.def.size, '\0');
        quint32 x = r | 1;
        for (char &c : b) {
            x = x * 1103515245u + 12345u;
            c = char(1 + (x >> 16) % 255);
        }
        return b;
    }
    default:
        return Value();
    }
}



QList<Placed> placedRecords(PxFile &f)
{
    QList<Placed> out;
    QString error;
    if (!f.lockShared(&error))
        return out;
    f.forEachRecord([&](qint64 handle, const uchar *r) {
        out.append({handle, f.decodeRecord(r)});
        return true;
    }, &error);
    f.unlock();
    return out;
}

QString keyOf(const Record &r, int keyFields)
{
    QStringList parts;
    for (int i = 0; i < keyFields; ++i)
        parts.append(r.value(i).toString());
    return parts.join(QChar(1));
}

} // namespace indexreading
