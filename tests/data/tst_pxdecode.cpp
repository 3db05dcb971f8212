// Field values as the scans and the cursor hand them out: built in place, texts shared
// between records, and yet each one the same value, of the same type, as decoding the
// bytes plainly gives.
#include "fixtures.h"

#include "data/paradox/pxcodec.h"
#include "data/paradox/pxfile.h"
#include "data/paradox/pxrowdecoder.h"
#include "data/paradox/pxtable.h"
#include "data/paradox/pxtextcache.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <thread>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::CodePage;
using trovix::data::paradox::PxFile;

class TestPxDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTypeAsWritten_data();
    void everyTypeAsWritten();
    void samplesAsPlainlyDecoded_data();
    void samplesAsPlainlyDecoded();
    void textsThatMeetInTheCache();
    void rowTextsOfEveryShape_data();
    void rowTextsOfEveryShape();
    void textOutlivesItsThread();
    void cursorRowsInEveryOrder();
    // Last: it fills the store of lasting texts for the rest of the run.
    void lastingTextsStayBounded();
};

namespace {

bool allZero(const uchar *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

quint32 big32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// The bytes decoded the plain way, one type at a time, with Qt's own constructors:
// what the engine's values must equal.
Value plainDecode(FieldType type, int size, const uchar *p, const CodePage *cp)
{
    if (allZero(p, paradox::recordBytes(type, size)))
        return {};
    switch (type) {
    case FieldType::Short: return Value(int(qint16(quint16(p[0] << 8 | p[1]) ^ 0x8000u)));
    case FieldType::Long:
    case FieldType::AutoInc: return Value(int(qint32(big32(p) ^ 0x80000000u)));
    case FieldType::Date: {
        const qint64 day = qint32(big32(p) ^ 0x80000000u);   // 1 January of year 1 is day 1
        const QDate d = QDate::fromJulianDay(QDate(1, 1, 1).toJulianDay() + day - 1);
        return d.isValid() ? Value(d) : Value();
    }
    case FieldType::Time: {
        const qint32 ms = qint32(big32(p) ^ 0x80000000u);
        return ms >= 0 && ms < 86400000 ? Value(QTime(0, 0).addMSecs(ms)) : Value();
    }
    case FieldType::Number:
    case FieldType::Currency: {
        uchar b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = (p[0] & 0x80) ? uchar(i == 0 ? p[0] & 0x7F : p[i]) : uchar(~p[i]);
        quint64 raw = 0;
        for (int i = 0; i < 8; ++i)
            raw = raw << 8 | b[i];
        double d;
        std::memcpy(&d, &raw, 8);
        return Value(d);
    }
    case FieldType::Logical: return Value(p[0] != 0x80);
    case FieldType::Alpha:
        return Value(cp->decode(reinterpret_cast<const char *>(p),
                                qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(size)))));
    default: return paradox::decodeFixed(type, size, p, cp);
    }
}

// Same type, same value (doubles to the bit, so that -0.0 is not 0.0), and Qt copies,
// compares and converts it as one it built itself.
QString differs(const Value &got, const Value &want)
{
    if (got.metaType() != want.metaType() || got.isNull() != want.isNull())
        return QStringLiteral("type %1 (null %2), want %3 (null %4)")
            .arg(QString::fromLatin1(got.metaType().name()), QVariant(got.isNull()).toString(),
                 QString::fromLatin1(want.metaType().name()), QVariant(want.isNull()).toString());
    if (got.metaType().id() == QMetaType::Double) {
        const double a = got.toDouble(), b = want.toDouble();
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return QStringLiteral("%1, want %2").arg(a).arg(b);
        return {};
    }
    const Value copy(got);
    if (!(copy == want) || got.toString() != want.toString())
        return QStringLiteral("'%1', want '%2'").arg(got.toString(), want.toString());
    return {};
}

FieldList everyTypeFields()
{
    return {{QStringLiteral("ID"), FieldType::AutoInc, 0},   {QStringLiteral("S"), FieldType::Short, 0},
            {QStringLiteral("I"), FieldType::Long, 0},       {QStringLiteral("D"), FieldType::Date, 0},
            {QStringLiteral("T"), FieldType::Time, 0},       {QStringLiteral("TS"), FieldType::Timestamp, 0},
            {QStringLiteral("N"), FieldType::Number, 0},     {QStringLiteral("M"), FieldType::Currency, 0},
            {QStringLiteral("L"), FieldType::Logical, 0},    {QStringLiteral("A"), FieldType::Alpha, 20},
            {QStringLiteral("LONG"), FieldType::Alpha, 90},  {QStringLiteral("B"), FieldType::Bcd, 2},
            {QStringLiteral("Y"), FieldType::Bytes, 6}};
}

} // namespace

void TestPxDecode::everyTypeAsWritten_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<Record>("row");   // without ID: the table counts it

    const QString umlauts = QStringLiteral("Müller-Lüdenscheidt Straße ÄÖÜ äöü");
    const QString longText = umlauts + QStringLiteral(" und noch mehr, bis über vierundsechzig Zeichen   ");
    const Record negatives{Value(-32767), Value(-2147483647), Value(QDate(1850, 3, 1)), Value(QTime(23, 59, 59, 999)),
                           Value(QDateTime(QDate(1899, 12, 31), QTime(12, 0, 0, 5))), Value(-1.25e300), Value(-12.5),
                           Value(true), Value(QStringLiteral("Ölkännchen  ")), Value(longText),
                           Value(QStringLiteral("-123.45")), Value(QByteArray("\x01\x00\xFF", 3))};
    const Record highs{Value(32767), Value(2147483647), Value(QDate(2024, 2, 29)), Value(QTime(0, 0, 0, 1)),
                       Value(QDateTime(QDate(2026, 12, 15), QTime(7, 30))), Value(1.0 / 3), Value(0.01),
                       Value(false), Value(QStringLiteral("A")), Value(QStringLiteral("x")),
                       Value(QStringLiteral("99999.99")), Value(QByteArray("abcdef"))};
    // Zero is a value, not a blank; -0.0 keeps its sign; day 1 and midnight are real.
    const Record zeros{Value(0), Value(0), Value(QDate(1, 1, 1)), Value(QTime(0, 0)),
                       Value(QDateTime(QDate(1, 1, 1), QTime(0, 0))), Value(-0.0), Value(0.0),
                       Value(false), Value(QStringLiteral(" ")), Value(QStringLiteral("0")),
                       Value(QStringLiteral("0")), Value(QByteArray("\x00\x01", 2))};
    const Record minusOne{Value(-1), Value(-1), Value(QDate(1, 12, 31)), Value(QTime(12, 0)), Value(),
                          Value(-1.0), Value(-0.01), Value(true), Value(umlauts.left(20)), Value(umlauts),
                          Value(QStringLiteral("-0.01")), Value()};
    const Record blanks(12);

    for (const int cp : {1252, 850}) {
        const QByteArray page = QByteArray::number(cp);
        QTest::newRow(("negatives, before 1900, " + page).constData()) << cp << negatives;
        QTest::newRow(("highest " + page).constData()) << cp << highs;
        QTest::newRow(("zeros " + page).constData()) << cp << zeros;
        QTest::newRow(("minus one " + page).constData()) << cp << minusOne;
        QTest::newRow(("every field blank " + page).constData()) << cp << blanks;
    }
}

// A row written through the table comes back the same through every way of reading
// it: the scan's decodeField, the general decodeFixed, the cursor (whose row values
// are replaced in place, here by a row of blanks and back) and a single field read.
void TestPxDecode::everyTypeAsWritten()
{
    QFETCH(int, codePage);
    QFETCH(Record, row);
    QTemporaryDir dir;
    const FieldList fields = everyTypeFields();
    paradox::CreateOptions options;
    options.codePage = codePage;
    QString error;
    QVERIFY2(PxTable::create(dir.path(), QStringLiteral("EVERY.DB"), fields, options, &error), qPrintable(error));
    PxTable table;
    QVERIFY2(table.open(dir.path(), QStringLiteral("EVERY.DB")), qPrintable(table.lastError()));
    Record written{Value()};
    written += row;
    const Record blankRow(fields.size());
    QVERIFY2(table.appendRecords({written, blankRow, written, written}), qPrintable(table.lastError()));

    Record expected;
    expected.append(Value(1));
    for (qsizetype i = 0; i < row.size(); ++i) {
        Value stored;
        QVERIFY2(coerceValue(fields.at(i + 1), row.at(i), &stored, &error), qPrintable(error));
        // An empty text is a blank field; bytes come back as long as the field.
        if (stored.metaType().id() == QMetaType::QString && stored.toString().isEmpty())
            stored = Value();
        if (stored.metaType().id() == QMetaType::QByteArray) {
            QByteArray padded = stored.toByteArray();
            padded.resize(fields.at(i + 1).size, '\0');
            stored = Value(padded);
        }
        // Decimals come back without trailing zeros, as Paradox shows them.
        if (fields.at(i + 1).type == FieldType::Bcd && !isNull(stored)) {
            QString text = stored.toString();
            while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
                text.chop(1);
            stored = Value(text);
        }
        expected.append(stored);
    }
    auto expectedAt = [&](int record) {
        Record r = record == 1 ? Record(fields.size()) : expected;
        r[0] = Value(record + 1);
        return r;
    };

    PxFile &file = table.file();
    QVERIFY2(file.lockShared(&error), qPrintable(error));
    int record = 0;
    Record reused(fields.size());
    QVERIFY2(file.forEachRecord(
                 [&](qint64, const uchar *bytes) {
                     const Record want = expectedAt(record);
                     // The row decoded whole, into the row the record before it filled.
                     for (int pass = 0; pass < 3; ++pass) {
                         file.decodeRecordInto(bytes, reused.data());
                         for (int f = 0; f < fields.size(); ++f) {
                             const QString why = differs(reused.at(f), want.at(f));
                             if (!why.isEmpty()) {
                                 qWarning("record %d field %s, whole row, pass %d: %s", record,
                                          qPrintable(fields.at(f).name), pass, qPrintable(why));
                                 return false;
                             }
                         }
                     }
                     for (int f = 0; f < fields.size(); ++f) {
                         const paradox::PxField &pf = file.fields().at(f);
                         // Three times: the first decodes, the later ones are served
                         // from what was decoded before.
                         for (int pass = 0; pass < 3; ++pass) {
                             const QString why = differs(file.decodeField(bytes, f), want.at(f));
                             if (!why.isEmpty())
                                 qWarning("record %d field %s pass %d: %s", record, qPrintable(fields.at(f).name), pass,
                                          qPrintable(why));
                             if (!why.isEmpty())
                                 return false;
                         }
                         const Value general = paradox::decodeFixed(pf.def.type, pf.def.size, bytes + pf.offset, file.codePage());
                         const Value plain = plainDecode(pf.def.type, pf.def.size, bytes + pf.offset, file.codePage());
                         if (!differs(general, want.at(f)).isEmpty() || !differs(plain, want.at(f)).isEmpty()) {
                             qWarning("record %d field %s: general %s, plain %s", record, qPrintable(fields.at(f).name),
                                      qPrintable(differs(general, want.at(f))), qPrintable(differs(plain, want.at(f))));
                             return false;
                         }
                     }
                     ++record;
                     return true;
                 },
                 &error),
             qPrintable(error));
    file.unlock();
    QCOMPARE(record, 4);

    int at = 0;
    for (bool more = table.first(); more; more = table.next(), ++at) {
        const Record want = expectedAt(at);
        const Record got = table.record();
        QCOMPARE(got.size(), want.size());
        for (int f = 0; f < fields.size(); ++f) {
            QVERIFY2(differs(got.at(f), want.at(f)).isEmpty(),
                     qPrintable(QStringLiteral("cursor row %1 field %2: %3").arg(at).arg(fields.at(f).name, differs(got.at(f), want.at(f)))));
            QVERIFY2(differs(table.value(f), want.at(f)).isEmpty(),
                     qPrintable(QStringLiteral("cursor value %1 field %2").arg(at).arg(fields.at(f).name)));
        }
    }
    QCOMPARE(at, 4);
}

void TestPxDecode::samplesAsPlainlyDecoded_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("relative");
    const QStringList tables = sampleTables();
    QVERIFY(!tables.isEmpty());
    for (const QString &t : tables)
        QTest::newRow(qPrintable(t)) << t;
}

// Every fixed field of every record Borland wrote, read twice (the second time from
// the shared texts), equals the plain decoding of its bytes; the cursor hands out the
// same rows.
void TestPxDecode::samplesAsPlainlyDecoded()
{
    QFETCH(QString, relative);
    PxFile file;
    QString error;
    QVERIFY2(file.open(fixturePath(relative), false, samplePassword(relative), &error), qPrintable(error));
    QVERIFY2(file.lockShared(&error), qPrintable(error));
    QList<Record> rows;
    QString failure;
    qint64 checked = 0;
    Record reused(file.fields().size());
    const bool ok = file.forEachRecord(
        [&](qint64, const uchar *bytes) {
            file.decodeRecordInto(bytes, reused.data());
            Record r;
            for (int f = 0; f < file.fields().size() && failure.isEmpty(); ++f) {
                const paradox::PxField &pf = file.fields().at(f);
                if (isBlobType(pf.def.type)) {
                    r.append(file.decodeField(bytes, f));
                    continue;
                }
                const Value plain = plainDecode(pf.def.type, pf.def.size, bytes + pf.offset, file.codePage());
                for (int pass = 0; pass < 2 && failure.isEmpty(); ++pass) {
                    const QString why = differs(file.decodeField(bytes, f), plain);
                    if (!why.isEmpty())
                        failure = QStringLiteral("record %1 field %2: %3").arg(rows.size()).arg(pf.def.name, why);
                }
                const QString whole = differs(reused.at(f), plain);
                if (!whole.isEmpty())
                    failure = QStringLiteral("record %1 field %2, whole row: %3").arg(rows.size()).arg(pf.def.name, whole);
                ++checked;
                r.append(plain);
            }
            rows.append(r);
            return failure.isEmpty();
        },
        &error);
    file.unlock();
    QVERIFY2(ok, qPrintable(error));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (rows.isEmpty())
        return;
    qint64 fixedFields = 0;
    for (const paradox::PxField &pf : file.fields())
        fixedFields += isBlobType(pf.def.type) ? 0 : 1;
    QCOMPARE(checked, fixedFields * rows.size());

    PxTable table;
    PxTable::OpenOptions options;
    options.readOnly = true;
    options.password = samplePassword(relative);
    const QFileInfo fi(fixturePath(relative));
    QVERIFY2(table.open(fi.path(), fi.fileName(), options), qPrintable(table.lastError()));
    int at = 0;
    for (bool more = table.first(); more; more = table.next(), ++at) {
        QVERIFY(at < rows.size());
        const Record got = table.record();
        for (int f = 0; f < got.size(); ++f)
            QVERIFY2(differs(got.at(f), rows.at(at).at(f)).isEmpty(),
                     qPrintable(QStringLiteral("cursor row %1 field %2: %3").arg(at).arg(f).arg(differs(got.at(f), rows.at(at).at(f)))));
    }
    QCOMPARE(at, rows.size());
}

// Thousands of texts share far fewer cache entries: each still comes back as its own
// text, also where only the bytes after the NUL differ, and the same bytes read in
// another code page are decoded in that page.
void TestPxDecode::textsThatMeetInTheCache()
{
    const CodePage *cp1252 = CodePage::get(1252);
    const CodePage *cp850 = CodePage::get(850);
    QVERIFY(cp1252 && cp850);
    constexpr int kSize = 12;
    std::vector<QByteArray> fields;
    for (int i = 0; i < 5000; ++i) {
        QByteArray f = "T" + QByteArray::number(i) + "\x81";   // ü in 850, undefined in 1252
        f.resize(kSize, '\0');
        fields.push_back(f);
        if (i % 10 == 0) {
            QByteArray leftovers = f;
            leftovers[kSize - 1] = char('a' + i % 26);   // after the NUL: not part of the text
            fields.push_back(leftovers);
        }
    }
    for (int round = 0; round < 3; ++round) {
        for (size_t k = 0; k < fields.size(); ++k) {
            // Forward, backward, and by a stride that mixes neighbours.
            const size_t i = round == 0 ? k : round == 1 ? fields.size() - 1 - k : (k * 7919) % fields.size();
            const auto *p = reinterpret_cast<const uchar *>(fields[i].constData());
            for (const CodePage *cp : {cp1252, cp850}) {
                const Value got = paradox::decodeAlpha(cp, p, kSize);
                const Value want = plainDecode(FieldType::Alpha, kSize, p, cp);
                QVERIFY2(differs(got, want).isEmpty(), qPrintable(QStringLiteral("text %1 round %2 page %3: %4")
                                                                      .arg(i).arg(round).arg(cp->number())
                                                                      .arg(differs(got, want))));
            }
        }
    }
    QCOMPARE(paradox::decodeAlpha(cp850, reinterpret_cast<const uchar *>("K\x81hl\0\0\0\0\0\0\0\0"), kSize).toString(),
             QStringLiteral("Kühl"));
}

void TestPxDecode::rowTextsOfEveryShape_data()
{
    QTest::addColumn<int>("size");        // of the alpha field
    QTest::addColumn<int>("texts");       // distinct texts the records draw from
    QTest::addColumn<int>("length");      // of each text at most (0: up to the field)
    QTest::addColumn<QByteArray>("stem"); // what every text begins with
    QTest::newRow("A1, three letters") << 1 << 3 << 0 << QByteArray();
    QTest::newRow("A3") << 3 << 20 << 0 << QByteArray();
    QTest::newRow("A7") << 7 << 20 << 0 << QByteArray();
    QTest::newRow("A8") << 8 << 20 << 0 << QByteArray();
    QTest::newRow("A9") << 9 << 20 << 0 << QByteArray();
    QTest::newRow("A10, staff shorthands") << 10 << 10 << 6 << QByteArray();
    QTest::newRow("A15") << 15 << 30 << 0 << QByteArray();
    QTest::newRow("A16") << 16 << 30 << 0 << QByteArray();
    QTest::newRow("A17") << 17 << 30 << 0 << QByteArray();
    QTest::newRow("A32") << 32 << 30 << 0 << QByteArray();
    QTest::newRow("A33") << 33 << 30 << 0 << QByteArray();
    QTest::newRow("A48") << 48 << 30 << 0 << QByteArray();
    QTest::newRow("A49, texts alike but for their last bytes") << 49 << 30 << 0 << QByteArray("Beobachtung der Haut am Morgen und am Abend, ");
    QTest::newRow("A40, the first 16 bytes alike") << 40 << 16 << 0 << QByteArray("Leistungsnachweis Nr. ");
    QTest::newRow("A60, services") << 60 << 40 << 30 << QByteArray("Leistung ");
    QTest::newRow("A64") << 64 << 30 << 0 << QByteArray();
    QTest::newRow("A65, short texts") << 65 << 30 << 20 << QByteArray();
    QTest::newRow("A65, texts over 64 bytes") << 65 << 30 << 0 << QByteArray("Bemerkung: ");
    QTest::newRow("A40, more texts than the cache holds") << 40 << 200 << 0 << QByteArray();
    QTest::newRow("A40, every text new") << 40 << 100000 << 0 << QByteArray("Bericht ");
    QTest::newRow("A255, long notes") << 255 << 50 << 0 << QByteArray("Pflegebericht ");
}

// Records of one text field beside a number, decoded record after record into one row:
// every text comes back as plainly decoded, blanks as NULL, empty texts as empty,
// whether the field's texts repeat or not, and whatever their length.
void TestPxDecode::rowTextsOfEveryShape()
{
    QFETCH(int, size);
    QFETCH(int, texts);
    QFETCH(int, length);
    QFETCH(QByteArray, stem);
    const quint32 seed = qEnvironmentVariableIsSet("TROVIX_DECODE_SEED")
                             ? quint32(qEnvironmentVariableIntValue("TROVIX_DECODE_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (TROVIX_DECODE_SEED repeats it)", seed);
    QRandomGenerator gen(seed);
    const CodePage *cp = CodePage::get(1252);
    QList<paradox::PxField> fields(2);
    fields[0].def = {QStringLiteral("NR"), FieldType::Long, 0};
    fields[0].offset = 0;
    fields[0].bytes = 4;
    fields[1].def = {QStringLiteral("TEXT"), FieldType::Alpha, size};
    fields[1].offset = 4;
    fields[1].bytes = size;
    const int recordSize = 4 + size;
    // The texts: the stem, a number, letters (some with umlauts) up to the length.
    std::vector<QByteArray> pool;
    for (int i = 0; i < texts; ++i) {
        QByteArray t = stem + QByteArray::number(i);
        const int want = length ? std::max<int>(int(t.size()), length) : size;
        while (t.size() < want)
            t += char(gen.bounded(6) == 0 ? 0xE4 : 'a' + gen.bounded(26));
        t.truncate(size);
        pool.push_back(t);
    }
    constexpr int kRecords = 30000;
    // One buffer of records, as a block holds them: the last field at its very end.
    QByteArray block(qsizetype(kRecords) * recordSize, '\0');
    for (int r = 0; r < kRecords; ++r) {
        uchar *p = reinterpret_cast<uchar *>(block.data()) + qsizetype(r) * recordSize;
        qToBigEndian<quint32>(quint32(r) ^ 0x80000000u, p);
        const int pick = gen.bounded(20);
        if (pick == 0)
            continue;                                        // blank: NULL
        if (pick == 1) {
            p[4 + size - 1] = 'x';                            // nothing before the NUL: ""
            continue;
        }
        const QByteArray &t = texts > 1000 ? pool[size_t(r % texts)] : pool[size_t(gen.bounded(texts))];
        std::memcpy(p + 4, t.constData(), size_t(t.size()));
    }
    paradox::RowDecoder decoder(fields, cp);
    Record row(2);
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < kRecords; ++r) {
            const uchar *p = reinterpret_cast<const uchar *>(block.constData()) + qsizetype(r) * recordSize;
            decoder.decodeInto(p, row.data());
            const QString why = differs(row.at(1), plainDecode(FieldType::Alpha, size, p + 4, cp));
            if (!why.isEmpty())
                QFAIL(qPrintable(QStringLiteral("record %1 pass %2: %3").arg(r).arg(pass).arg(why)));
            if (row.at(0).toInt() != r)
                QFAIL(qPrintable(QStringLiteral("record %1: number %2").arg(r).arg(row.at(0).toInt())));
        }
    }
}

// A text handed out by a thread that has ended stays intact: the thread's cache goes,
// the texts it shared do not.
void TestPxDecode::textOutlivesItsThread()
{
    const CodePage *cp = CodePage::get(1252);
    const QByteArray bytes("Fr\xFChdienst\0\0\0\0\0\0", 16);
    Value fromThread;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            fromThread = paradox::decodeAlpha(cp, reinterpret_cast<const uchar *>(bytes.constData()), int(bytes.size()));
    });
    worker.join();
    QCOMPARE(fromThread.toString(), QString::fromLatin1("Fr\xFChdienst"));
    QString copy = fromThread.toString();
    copy.append(QStringLiteral("!"));   // a change makes a copy of its own
    QCOMPARE(copy, QString::fromLatin1("Fr\xFChdienst!"));
    QCOMPARE(fromThread.toString(), QString::fromLatin1("Fr\xFChdienst"));
}

// The cursor serves a row after the one before from the block it read without
// finding the block again: every row comes back as decoded from its bytes, walked
// forward, backward, in jumps within and across blocks, twice in a row, in the order
// of another field, and after another writer appended to the table.
void TestPxDecode::cursorRowsInEveryOrder()
{
    QTemporaryDir dir;
    const FieldList fields{{QStringLiteral("ID"), FieldType::AutoInc, 0},
                           {QStringLiteral("NAME"), FieldType::Alpha, 10},
                           {QStringLiteral("WERT"), FieldType::Long, 0},
                           {QStringLiteral("NOTIZ"), FieldType::Alpha, 40}};
    QString error;
    QVERIFY2(PxTable::create(dir.path(), QStringLiteral("ROWS.DB"), fields, {}, &error), qPrintable(error));
    // 58-byte records, 35 to a 2 KiB block: 200 records fill six blocks.
    auto rowsFrom = [](int from, int count) {
        QList<Record> rows;
        for (int i = from; i < from + count; ++i)
            rows.append({Value(), Value(QStringLiteral("N%1").arg(i % 7)), Value((i * 37) % 101),
                         i % 5 == 0 ? Value() : Value(QStringLiteral("Notiz %1").arg(i))});
        return rows;
    };
    PxTable writer;
    QVERIFY2(writer.open(dir.path(), QStringLiteral("ROWS.DB")), qPrintable(writer.lastError()));
    QVERIFY2(writer.appendRecords(rowsFrom(0, 200)), qPrintable(writer.lastError()));

    auto expected = [&](QList<Record> *out) {
        PxFile file;
        QString why;
        out->clear();
        const bool ok = file.open(QDir(dir.path()).filePath(QStringLiteral("ROWS.DB")), false, {}, &why)
                     && file.lockShared(&why)
                     && file.forEachRecord([&](qint64, const uchar *r) { out->append(file.decodeRecord(r)); return true; }, &why);
        return ok ? QString() : why;
    };
    QList<Record> want;
    QString why = expected(&want);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(want.size(), 200);
    QVERIFY(want.at(199).at(0).toInt() == 200);

    PxTable table;
    QVERIFY2(table.open(dir.path(), QStringLiteral("ROWS.DB")), qPrintable(table.lastError()));
    auto check = [&](const char *how, const Record &wanted) {
        const Record got = table.record();
        if (got.size() != wanted.size())
            return QStringLiteral("%1: %2 fields").arg(QLatin1String(how)).arg(got.size());
        for (int f = 0; f < got.size(); ++f) {
            const QString d = differs(got.at(f), wanted.at(f));
            if (!d.isEmpty())
                return QStringLiteral("%1, row %2, field %3: %4").arg(QLatin1String(how)).arg(table.recNo()).arg(f).arg(d);
        }
        return QString();
    };
    int seen = 0;
    for (bool more = table.first(); more; more = table.next(), ++seen)
        QVERIFY2((why = check("forward", want.at(seen))).isEmpty(), qPrintable(why));
    QCOMPARE(seen, 200);
    seen = 199;
    for (bool more = table.last(); more; more = table.prior(), --seen)
        QVERIFY2((why = check("backward", want.at(seen))).isEmpty(), qPrintable(why));
    QCOMPARE(seen, -1);
    // Jumps: one row on, two on, back one, to the next block and back, the same row again.
    const int jumps[] = {0, 1, 3, 2, 2, 34, 35, 36, 34, 70, 69, 71, 199, 0, 198, 199, 105, 106, 140};
    for (const int at : jumps) {
        QVERIFY(table.setRecNo(at));
        QVERIFY2((why = check("jump", want.at(at))).isEmpty(), qPrintable(why));
        QVERIFY2((why = check("again", want.at(at))).isEmpty(), qPrintable(why));
    }
    // In the order of WERT: the rows come from all over the blocks.
    QVERIFY2(table.setIndexFields({QStringLiteral("WERT")}), qPrintable(table.lastError()));
    QList<Record> byValue = want;
    std::stable_sort(byValue.begin(), byValue.end(),
                     [](const Record &a, const Record &b) { return a.at(2).toInt() < b.at(2).toInt(); });
    seen = 0;
    for (bool more = table.first(); more; more = table.next(), ++seen)
        QVERIFY2((why = check("by WERT", byValue.at(seen))).isEmpty(), qPrintable(why));
    QCOMPARE(seen, 200);
    QVERIFY(table.setIndexFields({}));

    // Halfway through a block another writer changes the next row, then appends: the
    // rows after it are read anew.
    QVERIFY(table.first());
    QVERIFY(table.next());
    QVERIFY2((why = check("before the edit", want.at(1))).isEmpty(), qPrintable(why));
    QVERIFY(writer.setRecNo(2) && writer.edit());
    QVERIFY(writer.setValue(2, Value(4711)) && writer.post());
    want[2][2] = Value(4711);
    QVERIFY(table.next());
    QVERIFY2((why = check("after the edit", want.at(2))).isEmpty(), qPrintable(why));
    QVERIFY2(writer.appendRecords(rowsFrom(200, 40)), qPrintable(writer.lastError()));
    why = expected(&want);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(want.size(), 240);
    QVERIFY(table.first());
    seen = 0;
    for (bool more = true; more; more = table.next(), ++seen)
        QVERIFY2((why = check("after the append", want.at(seen))).isEmpty(), qPrintable(why));
    QCOMPARE(seen, 240);
}

// More repeated texts than the lasting store holds: it stops at its size, and every
// text keeps coming back right after that.
void TestPxDecode::lastingTextsStayBounded()
{
    const CodePage *cp = CodePage::get(1252);
    constexpr int kSize = 60;
    const qsizetype texts = paradox::lastingTextCapacity() / kSize + 2000;
    for (qsizetype i = 0; i < texts; ++i) {
        QByteArray f = "Leistung " + QByteArray::number(i) + ' ';
        while (f.size() < kSize)
            f += char('a' + (f.size() + i) % 26);
        const auto *p = reinterpret_cast<const uchar *>(f.constData());
        const QString want = QString::fromLatin1(f);
        for (int pass = 0; pass < 3; ++pass) {
            const Value got = paradox::decodeAlpha(cp, p, kSize);
            if (got.toString() != want)
                QFAIL(qPrintable(QStringLiteral("text %1 pass %2: '%3'").arg(i).arg(pass).arg(got.toString())));
        }
    }
    QVERIFY(paradox::lastingTextUsed() <= paradox::lastingTextCapacity());
    QVERIFY(paradox::lastingTextUsed() > paradox::lastingTextCapacity() - kSize);

    // Rows whose texts repeat, with the store full: they cannot be kept for good and
    // come back as ordinary copies, each one right, record after record.
    QList<paradox::PxField> fields(1);
    fields[0].def = {QStringLiteral("TEXT"), FieldType::Alpha, 24};
    fields[0].bytes = 24;
    paradox::RowDecoder decoder(fields, cp);
    Record row(1);
    for (int r = 0; r < 3000; ++r) {
        QByteArray f = "Nach dem Speicher " + QByteArray::number(r % 40);
        f.resize(24, '\0');
        decoder.decodeInto(reinterpret_cast<const uchar *>(f.constData()), row.data());
        const QString why = differs(row.at(0), Value(QString::fromLatin1(f.constData())));
        if (!why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("record %1: %2").arg(r).arg(why)));
    }
}

QTEST_GUILESS_MAIN(TestPxDecode)
#include "tst_pxdecode.moc"
