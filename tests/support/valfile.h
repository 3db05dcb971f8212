#pragma once

// Writes validity check files (.VAL) of versions 9 to 11 for the tests, laid out as
// Borland's tools write them: a 0x35-byte head, one entry per checked field (field,
// picture length, required, lookup kind, six four-byte markers, then the values that
// the markers announce), the referential integrity, and the tail that names the
// table's fields. Values are given as they are set on a record and stored as the
// field's record bytes.

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

namespace trovix::test {

struct ValCheck {
    QString field;
    bool required = false;
    data::Value minimum;
    data::Value maximum;
    data::Value defaultValue;
    QByteArray picture;          // without its closing zero; empty: none
    QByteArray lookupTable;      // empty: no table lookup
    quint32 unknownWord = 0;     // the four bytes after the lookup marker
};

struct ValOptions {
    int version = 0x0B;
    bool referentialIntegrity = false;
    // Another table's fields in the tail (names, renamed; dropped: the last one left out).
    QString renameField;
    QString renameTo;
    bool dropLastField = false;
};

// The .VAL bytes for the table at `tablePath` (opened to learn its fields); empty when
// the table cannot be opened or a value does not fit its field.
inline QByteArray buildValFile(const QString &tablePath, const QList<ValCheck> &checks, const ValOptions &options = {},
                               const QByteArray &password = {})
{
    using namespace trovix::data::paradox;
    PxFile table;
    QString error;
    if (!table.open(tablePath, false, password, &error))
        return {};
    const QList<PxField> fields = table.fields();
    auto put16 = [](QByteArray &b, qsizetype at, quint32 v) {
        b[at] = char(v);
        b[at + 1] = char(v >> 8);
    };
    auto put32 = [&](QByteArray &b, qsizetype at, quint32 v) {
        put16(b, at, v & 0xFFFF);
        put16(b, at + 2, v >> 16);
    };
    auto fieldIndex = [&](const QString &name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].def.name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    QByteArray out(0x35, '\0');
    out[0] = char(table.header().changeCount);
    out[1] = char(options.version);
    out[2] = char(checks.size());
    put32(out, 0x03, 0x18FA6C25);   // a pointer of the writer's memory; never read
    const quint32 marker = 0x6BE0359C;
    for (const ValCheck &c : checks) {
        const int i = fieldIndex(c.field);
        if (i < 0)
            return {};
        const PxField &f = fields[i];
        QByteArray e(0x1C, '\0');
        e[0] = char(i);
        e[1] = char(c.picture.isEmpty() ? 0 : c.picture.size() + 1);
        e[2] = char(c.required ? 1 : 0);
        if (!c.lookupTable.isEmpty()) {
            e[3] = 2;
            put32(e, 0x04, marker);
        }
        put32(e, 0x08, c.unknownWord);
        QByteArray values;
        if (!c.lookupTable.isEmpty()) {
            QByteArray lookup(0x50, '\0');
            std::memcpy(lookup.data(), c.lookupTable.constData(), size_t(std::min<qsizetype>(c.lookupTable.size(), 0x19)));
            values += lookup;
        }
        const std::pair<int, const data::Value *> kinds[] = {{0x0C, &c.minimum}, {0x10, &c.maximum}, {0x14, &c.defaultValue}};
        for (const auto &[at, value] : kinds) {
            if (data::isNull(*value))
                continue;
            put32(e, at, marker);
            QByteArray bytes(f.bytes, '\0');
            data::Value stored;
            if (!data::coerceValue(f.def, *value, &stored, &error)
                || !encodeFixed(f.def.type, f.def.size, stored, reinterpret_cast<uchar *>(bytes.data()), table.codePage(), &error))
                return {};
            values += bytes;
        }
        if (!c.picture.isEmpty()) {
            put32(e, 0x18, marker);
            values += c.picture + '\0';
        }
        out += e + values;
    }
    if (options.referentialIntegrity) {
        put32(out, 0x0D, quint32(out.size()));
        QByteArray integrity(2 + 0x1E0, '\0');
        put16(integrity, 0, 1);
        std::memcpy(integrity.data() + 2, "Verweis", 7);
        out += integrity;
    }
    put32(out, 0x09, quint32(out.size()));
    const qsizetype n = options.dropLastField ? fields.size() - 1 : fields.size();
    QByteArray tail(6, '\0');
    put16(tail, 0, quint32(n));
    put16(tail, 2, 1);
    put16(tail, 4, quint32(0x50 + n));
    for (qsizetype i = 0; i < n; ++i) {
        QByteArray number(2, '\0');
        put16(number, 0, quint32(i + 1));
        tail += number;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const PxField &f = fields[i];
        const int sizeByte = isBlobType(f.def.type) ? f.def.size + 10
                                                    : (f.def.type == data::FieldType::Bcd ? f.def.size : f.bytes);
        tail += char(f.def.type);
        tail += char(sizeByte);
    }
    QByteArray name(0x4F, '\0');
    const QByteArray tableName = QStringLiteral("C:\\Daten\\RESTTEMP.DB").toLatin1();
    std::memcpy(name.data(), tableName.constData(), size_t(tableName.size()));
    tail += name;
    for (qsizetype i = 0; i < n; ++i) {
        QString fieldName = fields[i].def.name;
        if (!options.renameField.isEmpty() && fieldName.compare(options.renameField, Qt::CaseInsensitive) == 0)
            fieldName = options.renameTo;
        tail += fieldName.toLatin1() + '\0';
    }
    return out + tail;
}

} // namespace trovix::test
