// Drives the trovix-table executable as a user or a script would, on Borland-written
// samples and on tables it creates itself.

#include "fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>

using namespace trovix;
using namespace trovix::test;

namespace {

// Each test goes through this to reach the tool, with `input` as its standard input. The tests
// read the returned exit code in three steps: 0 for success, 1 for a run that did its work but had
// something to report, such as a rejected line or a finding of check, and 2 for a table or command
// line that could not be used.
int runTable(const QStringList &args, QByteArray *out, QByteArray *err = nullptr, const QByteArray &input = {})
{
    return runTool(tableToolPath(), args, out, err, input);
}

// Splits on line feeds and drops the one empty piece that a final newline leaves: "a\nb\n" splits
// into "a", "b" and "", and gives two lines. Empty text splits into a single empty piece and so
// gives an empty list, which lets callers read size() as the number of lines. Blank lines in the
// middle stay and are counted.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A JSON value in the compact form the tool writes.
QByteArray compact(const QJsonValue &v)
{
    // The value goes into a one-element array because QJsonDocument takes an array or an object at
    // its top, not a bare value. Cutting the first and last character removes the brackets again:
    // 12.5 becomes [12.5] and then 12.5. Text gets its quotes and escapes the same way, so the
    // result can be pasted into a hand-built line.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Builds what dump prints for a binary field when it is run without --binary: the length and the
// SHA-256 digest in lower-case hex, in this key order and without blanks. The tests compare whole
// lines byte for byte, so a change to the tool's format has to be made here too.
QByteArray blobJson(const QByteArray &bytes)
{
    return "{\"size\":" + QByteArray::number(bytes.size()) + ",\"sha256\":\""
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\"}";
}

// A nonzero exit code brings a warning and not a failure, because this helper returns a value and
// cannot use QVERIFY. Output that is not a JSON object gives an empty object, whose values read as
// 0, "" or an empty array, so the caller's comparisons have to catch it. An empty password leaves
// the option out.
QJsonObject infoOf(const QString &path, QByteArray *err = nullptr, const QString &password = {})
{
    QByteArray out;
    QStringList arguments{QStringLiteral("info"), path};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password") << password;
    const int rc = runTable(arguments, &out, err);
    if (rc != 0)
        qWarning("info %s exited %d", qPrintable(path), rc);
    return QJsonDocument::fromJson(out).object();
}

// Flattens the field list into one string, so that a single QCOMPARE covers names, types, sizes
// and order, and a failure shows the whole list. A field looks like "FirstName:A:51"; a type
// without a size shows 0, as in "CustNo:+:0".
QString fieldsText(const QJsonArray &fields)
{
    QStringList parts;
    for (const QJsonValue &f : fields) {
        const QJsonObject o = f.toObject();
        // Both texts go in through one arg() call, which fills %1 and %2 together and leaves %3
        // for the number in the second call.
        parts.append(QStringLiteral("%1:%2:%3").arg(o.value(QStringLiteral("name")).toString(),
                                                      o.value(QStringLiteral("type")).toString())
                         .arg(o.value(QStringLiteral("size")).toInt()));
    }
    return parts.join(QLatin1Char(','));
}

// An entry that is not a string becomes an empty string and is not dropped, so the list keeps its
// length and a comparison with the expected names fails.
QStringList stringsOf(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        out.append(v.toString());
    return out;
}

QList<int> errorLineNumbers(const QByteArray &err)
{
    QList<int> out;
    static const QRegularExpression re(QStringLiteral("^line (\\d+): \\S"));
    for (const QByteArray &l : lines(err)) {
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(l));
        if (m.hasMatch())
            out.append(m.captured(1).toInt());
    }
    return out;
}

// Replaces whatever the file held. True means that it opened and took every byte; callers wrap the
// call in QVERIFY, so that a failed setup is not mistaken for a failure of the tool.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Overwrites `bytes` at `offset` in place, as a damaged table would hold them.
bool overwriteAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    // ReadWrite matters here: opened with WriteOnly alone, QFile would cut the file to nothing
    // first, and the rest of the table would be lost. Only the given bytes change and the length
    // stays, as long as the range lies inside the file.
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

// The record count at offset 6 of the header, little-endian as the file stores it.
QByteArray headerRecordCount(quint32 count)
{
    QByteArray bytes(4, '\0');
    // Written through qToLittleEndian so that the bytes do not depend on the machine running the
    // test: 7 becomes 07 00 00 00.
    qToLittleEndian<quint32>(count, bytes.data());
    return bytes;
}

// `check` with the password scripts pass to every table: a table without encryption
// does not mind it.
int checkTable(const QString &table, QByteArray *out)
{
    // The error text is caught and dropped; callers judge by the exit code and by what check
    // prints to `out`. The password is the one encryptedRoundTrip() gives its table, so the same
    // helper opens that table too.
    QByteArray err;
    return runTable({QStringLiteral("check"), table, QStringLiteral("--password"), QStringLiteral("Pflege1")}, out, &err);
}

// Creates `table` through the tool; `options` such as --key or --password follow the
// field list.
int createTable(const QString &table, const QString &fields, const QStringList &options = {})
{
    // Neither output is kept, so the exit code is all a caller learns. The options come last,
    // after the field list.
    QByteArray out, err;
    return runTable(QStringList{QStringLiteral("create"), table, QStringLiteral("--fields"), fields} + options, &out, &err);
}

// One value that goes in through append and must come back out of dump unchanged, or
// in the normal form the tool prints.
struct TypeCase {
    // Becomes the row name in roundTrip_data(), so it must tell the cases apart in the test
    // report.
    const char *tag;
    // Type letter and optional size as the --fields option takes them, such as "A40" or "#4". The
    // first character alone is the type that info reports.
    QString typeText;
    QByteArray input;      // JSON text
    QByteArray expected;   // compact JSON text as dump writes it
};

// Feeds both roundTrip_data() and roundTripAllTypesInOneTable(). The order counts for the second:
// it takes the first case of each type letter whose expected value is not null, so for A it uses
// the 40-character field and not the ones of 5. A case put in front of another of the same letter
// changes that test.
QList<TypeCase> typeCases()
{
    // The memo starts with a line break, quotes, a tab and an umlaut, all of which have to survive
    // JSON escaping and the table's code page. It then grows to 70000 characters, which is more
    // than 65536 bytes even at one byte per character.
    QString bigMemo = QStringLiteral("Zeile 1\r\nÜbergabe \"Nacht\"\t");
    while (bigMemo.size() < 70000)
        bigMemo += QStringLiteral("ä");
    // 300 rounds of all 256 byte values make 76800 bytes, again above 65536. Zero bytes and
    // line-end bytes are among them, so content treated as text anywhere on the way would change
    // the digest.
    QByteArray bigBlob;
    for (int i = 0; i < 300; ++i)
        for (int b = 0; b < 256; ++b)
            bigBlob.append(char(b));
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // literal at once. The field is Y10 and holds a fixed 10 bytes, so the 4 given bytes are
    // followed by 6 zeros in what comes back.
    QByteArray bytesField("\x00\x01\x02\x03", 4);
    bytesField.append(QByteArray(6, '\0'));
    // The same padding for text input: 3 letters and 7 zeros fill the 10 bytes, and dump is
    // expected to report size 10, not 3.
    QByteArray textBytes("abc");
    textBytes.append(QByteArray(7, '\0'));

    // Where input and expected text differ, the row pins down a conversion. "12,5" is read with a
    // decimal comma, 05.03.2013 with the day first, and "12:30" gains its seconds. Empty text
    // comes back as null. BCD values are rounded to the field's decimals: -12.345 in a plain "#"
    // field with two decimals gives -12.35, and 3.14159 in "#4" gives 3.1416. They are printed as
    // strings, while number and currency fields are printed as JSON numbers.
    return {
        {"autoincrement left blank", QStringLiteral("+"), "null", "1"},
        {"autoincrement given", QStringLiteral("+"), "7", "7"},
        {"alpha with umlaut", QStringLiteral("A40"), "\"J\xc3\xb6rg \xc3\xa4\"", "\"J\xc3\xb6rg \xc3\xa4\""},
        {"alpha filling the field", QStringLiteral("A5"), "\"12345\"", "\"12345\""},
        {"alpha empty is null", QStringLiteral("A5"), "\"\"", "null"},
        {"number", QStringLiteral("N"), "1.5", "1.5"},
        {"number negative", QStringLiteral("N"), "-0.25", "-0.25"},
        {"number from text with comma", QStringLiteral("N"), "\"12,5\"", "12.5"},
        {"currency", QStringLiteral("$"), "12.25", "12.25"},
        {"date iso", QStringLiteral("D"), "\"2024-02-29\"", "\"2024-02-29\""},
        {"date german", QStringLiteral("D"), "\"05.03.2013\"", "\"2013-03-05\""},
        {"short lowest", QStringLiteral("S"), "-32767", "-32767"},
        {"short from text", QStringLiteral("S"), "\"42\"", "42"},
        {"long highest", QStringLiteral("I"), "2147483647", "2147483647"},
        {"logical true", QStringLiteral("L"), "true", "true"},
        {"logical false", QStringLiteral("L"), "false", "false"},
        {"memo over 64 KiB", QStringLiteral("M10"), compact(bigMemo), compact(bigMemo)},
        {"memo in its leader", QStringLiteral("M10"), "\"kurz \xc3\xa4\"", "\"kurz \xc3\xa4\""},
        {"formatted memo", QStringLiteral("F10"), "\"formatiert und l\xc3\xa4nger\"", "\"formatiert und l\xc3\xa4nger\""},
        {"blob from base64", QStringLiteral("B10"), "\"base64:" + bigBlob.toBase64() + "\"", blobJson(bigBlob)},
        {"graphic from text", QStringLiteral("G10"), "\"hello graphic\"", blobJson("hello graphic")},
        {"ole in its leader", QStringLiteral("O10"), "\"base64:AAEC\"", blobJson(QByteArray("\x00\x01\x02", 3))},
        {"time with milliseconds", QStringLiteral("T"), "\"07:08:09.123\"", "\"07:08:09.123\""},
        {"time without seconds", QStringLiteral("T"), "\"12:30\"", "\"12:30:00\""},
        {"timestamp with milliseconds", QStringLiteral("@"), "\"2023-12-31T23:59:58.500\"", "\"2023-12-31T23:59:58.500\""},
        {"timestamp with a space", QStringLiteral("@"), "\"2024-01-01 08:00\"", "\"2024-01-01T08:00:00\""},
        {"bcd rounded to its decimals", QStringLiteral("#"), "\"-12.345\"", "\"-12.35\""},
        {"bcd with four decimals", QStringLiteral("#4"), "3.14159", "\"3.1416\""},
        {"bytes from base64", QStringLiteral("Y10"), "\"base64:AAECAw==\"", blobJson(bytesField)},
        {"bytes from text", QStringLiteral("Y10"), "\"abc\"", blobJson(textBytes)},
        {"memo null", QStringLiteral("M10"), "null", "null"},
        {"date null", QStringLiteral("D"), "null", "null"},
        {"blob null", QStringLiteral("B10"), "null", "null"},
    };
}

} // namespace

// QtTest calls the private slots by itself, initTestCase() first, and runs a slot once for each
// row of the slot with the same name and "_data". Tests that write do so in a temporary folder of
// their own, so they do not depend on each other's files. The class is declared in a .cpp file, so
// the moc output has to be included at the end for Q_OBJECT to link.
class TestTableTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void info_data();
    void info();
    void infoWalksTheChain();

    void dump_data();
    void dump();
    void dumpGoesOnPastMissingBlobs();
    void dumpStopsAtBrokenChain();

    void roundTrip_data();
    void roundTrip();
    void roundTripAllTypesInOneTable();
    void dumpAppendsBack();
    void sampleDumpAppendsBack_data();
    void sampleDumpAppendsBack();
    void encryptedRoundTrip();
    void createFromInfo();

    void check_data();
    void check();

    void append_data();
    void append();
    void appendFindsTableWithoutCase();
    void parallelAppends();
    void index_data();
    void index();

    void unusableTable_data();
    void unusableTable();

    void nameNotUtf8();
    void usage_data();
    void usage();

private:
    // Set once in initTestCase() and read by createFromInfo(); no other slot changes it.
    QString m_customer;
};

// Runs once before all other slots. If it fails, QtTest runs none of them, so a tool that was not
// built shows up as one message with its path and not as a failure in every test.
void TestTableTool::initTestCase()
{
    QVERIFY2(QFileInfo(tableToolPath()).isExecutable(), qPrintable(tableToolPath()));
    m_customer = fixturePath(QStringLiteral("db/CUSTOMER.DB"));
}

void TestTableTool::info_data()
{
    TROVIX_NEED_FIXTURES();
    // A column's type has to match both the values streamed into the rows and the type named in
    // QFETCH; QtTest aborts on a mismatch. The values of a row follow the order of these calls, so
    // a new column needs a new value at the same place in every row.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("versionName");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("fileBlocks");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("keyFields");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("nextAutoInc");

    // In the form fieldsText() builds. The sizes explain the record size of 394 in the rows below:
    // 4 bytes for the autoincrement field, 276 for the seven alpha fields, 100 + 10 for the memo
    // with its leader, and 4 for the date.
    const QString customerFields = QStringLiteral(
        "CustNo:+:0,FirstName:A:51,LastName:A:50,EMail:A:100,Street:A:30,City:A:15,"
        "State/Prov:A:20,Zip/Postal Code:A:10,Comments:M:100,DateEntered:D:0");
    // The block count follows from the sizes: a 2048-byte block has room for five records of 394
    // bytes, 1970 in all, but not for a sixth, so 20 records fill 4 blocks.
    QTest::newRow("keyed Paradox 7 table with memo")
        << QStringLiteral("db/CUSTOMER.DB") << 12 << QStringLiteral("7.x") << 394 << 2048 << 4 << 20
        << customerFields << QStringList{QStringLiteral("CustNo")} << 1252 << false << 45;
    // Expects the same as the row above, so the spelling of the file name must make no difference,
    // even on a file system that tells upper case from lower case.
    QTest::newRow("name in other case")
        << QStringLiteral("db/customer.db") << 12 << QStringLiteral("7.x") << 394 << 2048 << 4 << 20
        << customerFields << QStringList{QStringLiteral("CustNo")} << 1252 << false << 45;
    QTest::newRow("Paradox 5 timestamp table")
        << QStringLiteral("fields/timestamp.db") << 11 << QStringLiteral("5.x") << 8 << 2048 << 1 << 2
        << QStringLiteral("Timestamp:@:0") << QStringList() << 850 << false << 1;
    // The record size is 4 bytes for Id and 30 for Text; encryption does not change it. The true
    // in this row makes info() pass the sample's password.
    QTest::newRow("encrypted table")
        << QStringLiteral("encrypt/encrypted.db") << 11 << QStringLiteral("5.x") << 34 << 2048 << 1 << 4
        << QStringLiteral("Id:+:0,Text:A:30") << QStringList() << 850 << true << 5;
    // No code page in a version 3.5 header: sort order 0 ("ascii") stands for 850.
    QTest::newRow("Paradox 3.5 table")
        << QStringLiteral("fields/date35.db") << 4 << QStringLiteral("3.5") << 4 << 2048 << 1 << 3
        << QStringLiteral("DATE:D:0") << QStringList() << 850 << false << 5;
    QTest::newRow("Paradox 4 table")
        << QStringLiteral("fields/date4.db") << 9 << QStringLiteral("4.x") << 4 << 2048 << 1 << 3
        << QStringLiteral("DATE:D:0") << QStringList() << 850 << false << 1;
}

void TestTableTool::info()
{
    QFETCH(QString, file);
    QFETCH(int, version);
    QFETCH(QString, versionName);
    QFETCH(int, recordSize);
    QFETCH(int, blockSize);
    QFETCH(int, fileBlocks);
    QFETCH(int, records);
    QFETCH(QString, fields);
    QFETCH(QStringList, keyFields);
    QFETCH(int, codePage);
    QFETCH(bool, encrypted);
    QFETCH(int, nextAutoInc);

    QByteArray out, err;
    QStringList arguments{QStringLiteral("info"), fixturePath(file)};
    // The encrypted sample needs its password even for info, since without one the tool refuses to
    // open such a table and returns 2.
    if (encrypted)
        arguments << QStringLiteral("--password") << QString::fromLatin1(samplePassword(file));
    QCOMPARE(runTable(arguments, &out, &err), 0);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parseError);
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QVERIFY(doc.isObject());
    const QJsonObject info = doc.object();
    QCOMPARE(info.value(QStringLiteral("version")).toInt(), version);
    QCOMPARE(info.value(QStringLiteral("versionName")).toString(), versionName);
    QCOMPARE(info.value(QStringLiteral("recordSize")).toInt(), recordSize);
    QCOMPARE(info.value(QStringLiteral("blockSize")).toInt(), blockSize);
    // All samples in the rows have a header of this size, so it is a constant here and not a
    // column. dumpStopsAtBrokenChain() relies on it to find the first block.
    QCOMPARE(info.value(QStringLiteral("headerSize")).toInt(), 2048);
    QCOMPARE(info.value(QStringLiteral("fileBlocks")).toInt(), fileBlocks);
    QCOMPARE(info.value(QStringLiteral("recordsInHeader")).toInt(), records);
    // Both counts are held against the same column because they agree in an intact table.
    // infoWalksTheChain() makes them differ.
    QCOMPARE(info.value(QStringLiteral("recordsInBlocks")).toInt(), records);
    QCOMPARE(fieldsText(info.value(QStringLiteral("fields")).toArray()), fields);
    QCOMPARE(stringsOf(info.value(QStringLiteral("keyFields")).toArray()), keyFields);
    QCOMPARE(info.value(QStringLiteral("codePage")).toInt(), codePage);
    QCOMPARE(info.value(QStringLiteral("encrypted")).toBool(), encrypted);
    // toBool() returns false for a value that is missing or of another type, so the comparison
    // above would pass for an unencrypted table even without the key. This line makes sure that a
    // real boolean is there.
    QVERIFY(info.value(QStringLiteral("encrypted")).isBool());
    QCOMPARE(info.value(QStringLiteral("nextAutoInc")).toInt(), nextAutoInc);
    // The sort order differs between samples and has no column; the test asks only that it is
    // present as a number.
    QVERIFY(info.value(QStringLiteral("sortOrder")).isDouble());
}

// Sets the header's record count to 7 while the blocks still hold 20 records. Only a tool that
// counts the records in the blocks can report both numbers; one that repeats the header would
// print 7 twice.
void TestTableTool::infoWalksTheChain()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The damage goes into a copy, because the samples are shared by the other tests.
    const QString copy = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    QVERIFY(!copy.isEmpty());
    QVERIFY(overwriteAt(copy, 6, headerRecordCount(7)));

    const QJsonObject info = infoOf(copy);
    QCOMPARE(info.value(QStringLiteral("recordsInHeader")).toInt(), 7);
    QCOMPARE(info.value(QStringLiteral("recordsInBlocks")).toInt(), 20);
}

// `count` is the number of lines the whole dump must have, and `index`, counted from 0, picks the
// one line that is compared with `expected`. The comparison is by bytes, so the order of the
// fields, the form of numbers and the absence of blanks are tested too.
void TestTableTool::dump_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("customer first record")
        << QStringLiteral("db/CUSTOMER.DB") << QString() << 20 << 0
        << QByteArray("{\"CustNo\":1,\"FirstName\":\"Luke\",\"LastName\":\"Justice\",\"EMail\":\"luke@fun.com\","
                      "\"Street\":\"4-976 Sugarloaf Hwy\",\"City\":\"Santa Cruz\",\"State/Prov\":\"CA\","
                      "\"Zip/Postal Code\":\"94766\",\"Comments\":\"Small comment (less 100 symbols)\","
                      "\"DateEntered\":\"1996-02-02\"}");
    QTest::newRow("timestamp null") << QStringLiteral("fields/timestamp.db") << QString() << 2 << 0
                                    << QByteArray("{\"Timestamp\":null}");
    QTest::newRow("timestamp value") << QStringLiteral("fields/timestamp.db") << QString() << 2 << 1
                                     << QByteArray("{\"Timestamp\":\"2020-02-01T01:00:01\"}");
    QTest::newRow("encrypted first record") << QStringLiteral("encrypt/encrypted.db") << QStringLiteral("123") << 4 << 0
                                            << QByteArray("{\"Id\":1,\"Text\":\"Value 1\"}");
    QTest::newRow("time value") << QStringLiteral("fields/time.db") << QString() << 3 << 0
                                << QByteArray("{\"Time\":\"01:00:01\"}");
    QTest::newRow("time null") << QStringLiteral("fields/time.db") << QString() << 3 << 1
                               << QByteArray("{\"Time\":null}");
    QTest::newRow("long null") << QStringLiteral("fields/long.db") << QString() << 3 << 2
                               << QByteArray("{\"Id\":3,\"LONG\":null}");
    QTest::newRow("logical false") << QStringLiteral("fields/logical.db") << QString() << 4 << 1
                                   << QByteArray("{\"BOOL\":false}");
    // The third field has 18 decimals. As a JSON number its digits would be at the mercy of the
    // reader's double, which holds about 17 significant digits, so dump writes BCD values as text.
    QTest::newRow("bcd as decimal text") << QStringLiteral("fields/bcd.db") << QString() << 3 << 0
                                         << QByteArray("{\"A\":\"1.23\",\"B\":\"1\",\"C\":\"0.122999999999999998\"}");
    QTest::newRow("bcd negative") << QStringLiteral("fields/bcd.db") << QString() << 3 << 1
                                  << QByteArray("{\"A\":\"-1.23\",\"B\":\"-1\",\"C\":\"-0.122999999999999998\"}");
    QTest::newRow("date null beside a time") << QStringLiteral("fields/date7.db") << QString() << 5 << 3
                                             << QByteArray("{\"DATE\":null,\"TIME\":\"10:00:00\"}");
}

void TestTableTool::dump()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QByteArray, expected);

    QStringList args{QStringLiteral("dump"), fixturePath(file)};
    if (!password.isEmpty())
        args << QStringLiteral("--password") << password;
    QByteArray out, err;
    QCOMPARE(runTable(args, &out, &err), 0);
    // An intact table must dump without a word on standard error; a warning beside exit code 0
    // would already be a failure.
    QVERIFY2(err.isEmpty(), err.constData());
    const QList<QByteArray> records = lines(out);
    QCOMPARE(records.size(), count);
    // Every line has to be a complete JSON object by itself, as a script reading line by line
    // needs it. A raw line break inside a value would break two lines here and also spoil the
    // count above.
    for (const QByteArray &line : records) {
        QJsonParseError parseError;
        QVERIFY(QJsonDocument::fromJson(line, &parseError).isObject());
        QCOMPARE(parseError.error, QJsonParseError::NoError);
    }
    QCOMPARE(records.at(index), expected);
}

void TestTableTool::dumpGoesOnPastMissingBlobs()
{
    TROVIX_NEED_FIXTURES();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    QVERIFY(!copy.isEmpty());
    // Without its .MB the table still opens and its records can be read; what is lost is the memo
    // text too long for the leader inside the record. The removal is verified, since a copy that
    // came without the .MB would make the setup something else.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("CUSTOMER.MB"))));

    QByteArray out, err;
    // Exit code 1 and not 2: all 20 records are printed, but some are incomplete.
    QCOMPARE(runTable({QStringLiteral("dump"), copy}, &out, &err), 1);
    const QList<QByteArray> records = lines(out);
    QCOMPARE(records.size(), 20);
    // The first comment fits its leader and needs no .MB.
    QVERIFY(records.at(0).contains("\"Comments\":\"Small comment (less 100 symbols)\""));
    const QJsonObject second = QJsonDocument::fromJson(records.at(1)).object();
    QCOMPARE(second.value(QStringLiteral("CustNo")).toInt(), 2);
    // isNull() is true for an explicit null and false for a missing key, so the record has to keep
    // its Comments field even though the text could not be read.
    QVERIFY(second.value(QStringLiteral("Comments")).isNull());
    QCOMPARE(second.value(QStringLiteral("LastName")).toString(), QStringLiteral("Mallory"));
    // The tool counts records from 1, so the line at index 1 is "record 2:". The colon belongs to
    // the search text: without it, "record 1" in the next check would also be found in "record
    // 12:".
    QVERIFY2(err.contains("record 2:"), err.constData());
    QVERIFY2(!err.contains("record 1:"), err.constData());
}

void TestTableTool::dumpStopsAtBrokenChain()
{
    TROVIX_NEED_FIXTURES();
    // CUSTOMER.DB holds 5 records in each of its blocks 1 to 4; block 1 is made to
    // point to a block 99 that the file does not have.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
    QVERIFY(!copy.isEmpty());
    // The header takes 2048 bytes, so this is the start of block 1, whose first two bytes hold the
    // number of the next block, low byte first. 0x63 0x00 is 99.
    QVERIFY(overwriteAt(copy, 2048, QByteArray("\x63\x00", 2)));

    QByteArray out, err;
    QCOMPARE(runTable({QStringLiteral("dump"), copy}, &out, &err), 1);
    const QList<QByteArray> records = lines(out);
    // The five records of block 1 come out before the bad link is followed; what was already read
    // is not held back. The last of them has CustNo 5, which shows that they are the first five.
    QCOMPARE(records.size(), 5);
    QCOMPARE(QJsonDocument::fromJson(records.at(4)).object().value(QStringLiteral("CustNo")).toInt(), 5);
    QVERIFY2(err.contains("99"), err.constData());
    QVERIFY2(err.contains("CUSTOMER.DB"), err.constData());

    // check reports the broken link as a finding on standard output, whereas dump names it on
    // standard error beside the records.
    QCOMPARE(runTable({QStringLiteral("check"), copy}, &out, &err), 1);
    QVERIFY2(out.contains("99"), out.constData());
    QCOMPARE(runTable({QStringLiteral("info"), copy}, &out, &err), 1);
    const QJsonObject info = QJsonDocument::fromJson(out).object();
    QCOMPARE(info.value(QStringLiteral("recordsInHeader")).toInt(), 20);
    // info still prints its JSON at exit code 1. The header's 20 can be read as before, but the
    // count over the blocks cannot be finished and is given as null, not as the 5 reached so far.
    QVERIFY(info.value(QStringLiteral("recordsInBlocks")).isNull());
}

void TestTableTool::roundTrip_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    for (const TypeCase &c : typeCases())
        QTest::newRow(c.tag) << c.typeText << c.input << c.expected;
}

// Takes one value through create, append, dump and check in a fresh table. The key is on Nr, so
// the value under test is an ordinary field behind it, and check also has a primary index to go
// through.
void TestTableTool::roundTrip()
{
    QFETCH(QString, typeText);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("WERTE.DB"));
    QCOMPARE(createTable(table, QStringLiteral("Nr:I,Wert:") + typeText, {QStringLiteral("--key"), QStringLiteral("1")}), 0);
    QByteArray out, err;
    const QJsonArray fields = infoOf(table).value(QStringLiteral("fields")).toArray();
    QCOMPARE(fields.size(), 2);
    // info gives the letter and the size separately, so only the first character is compared:
    // "A40" must come back as "A".
    QCOMPARE(fields.at(1).toObject().value(QStringLiteral("type")).toString(), typeText.left(1));

    // Field names in another case than the table's, as scripts write them.
    const QByteArray line = "{\"nr\":1,\"WERT\":" + input + "}\n";
    QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err, line), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    // append prints how many records it stored, and nothing else, on standard output.
    QCOMPARE(out.trimmed(), QByteArray("1"));

    QCOMPARE(runTable({QStringLiteral("dump"), table}, &out, &err), 0);
    QCOMPARE(lines(out), QList<QByteArray>{"{\"Nr\":1,\"Wert\":" + expected + "}"});
    QCOMPARE(checkTable(table, &out), 0);
    QCOMPARE(out.trimmed(), QByteArray("ok"));
}

// Writes two records to one table, the first with a value in every field and the second with
// nothing but its number, and compares both lines in full. That catches a wrong field offset,
// which a table with a single value field would not show.
void TestTableTool::roundTripAllTypesInOneTable()
{
    // One field per type letter, so that each value sits at its real offset among the
    // others and blobs of several kinds share one .MB.
    QList<TypeCase> cases;
    QSet<QChar> letters;
    for (const TypeCase &c : typeCases()) {
        // Cases that expect null are passed over, since they would leave the field untested in the
        // full record. The first autoincrement case has null as its input but expects 1, so it
        // stays in.
        if (!letters.contains(c.typeText.front()) && c.expected != "null") {
            letters.insert(c.typeText.front());
            cases.append(c);
        }
    }
    // One for each type letter in typeCases(). The count keeps this test from shrinking unnoticed
    // when a case is removed there, and has to be raised when a new type is added.
    QCOMPARE(letters.size(), 17);

    QStringList fieldList{QStringLiteral("Nr:I")};
    QByteArray full = "{\"Nr\":1";
    QByteArray expectedFull = full;
    QByteArray expectedBlank = "{\"Nr\":2";
    // Builds the field list, the input line and both expected lines in step, with the fields named
    // F1, F2 and so on, so that they agree in order. Every piece starts with a comma because Nr
    // already stands in front.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QByteArray name = "F" + QByteArray::number(i + 1);
        fieldList.append(QString::fromLatin1(name) + QLatin1Char(':') + cases[i].typeText);
        full += ",\"" + name + "\":" + cases[i].input;
        expectedFull += ",\"" + name + "\":" + cases[i].expected;
        // An autoincrement field left blank takes the next number in every record.
        expectedBlank += ",\"" + name + "\":" + (cases[i].typeText == QLatin1String("+") ? QByteArray("2") : QByteArray("null"));
    }
    full += "}\n";
    expectedFull += "}";
    expectedBlank += "}";

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("alle.db"));
    QCOMPARE(createTable(table, fieldList.join(QLatin1Char(','))), 0);
    QByteArray out, err;
    QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err, full + "{\"nr\":2}\n"), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(out.trimmed(), QByteArray("2"));
    QCOMPARE(runTable({QStringLiteral("dump"), table}, &out, &err), 0);
    const QList<QByteArray> records = lines(out);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0), expectedFull);
    QCOMPARE(records.at(1), expectedBlank);
    QCOMPARE(checkTable(table, &out), 0);

    const QJsonObject info = infoOf(table);
    QCOMPARE(info.value(QStringLiteral("recordsInHeader")).toInt(), 2);
    // The two records took the numbers 1 and 2 in the autoincrement field, so 3 is next.
    QCOMPARE(info.value(QStringLiteral("nextAutoInc")).toInt(), 3);
    QCOMPARE(info.value(QStringLiteral("keyFields")).toArray().size(), 0);
}

// What dump prints of a table, appended to a new table of the same fields, dumps the
// same: every field type, Borland's BCD digits and pictures included.
static void dumpAppendsBackFrom(const QString &source)
{
    QByteArray first, err;
    // With --binary base64 the dump holds the content of binary fields in the form append accepts,
    // and not just size and digest. A QCOMPARE that fails here leaves this helper only and not the
    // slot that called it, so both slots call it as their last statement.
    QCOMPARE(runTable({QStringLiteral("dump"), source, QStringLiteral("--binary"), QStringLiteral("base64")}, &first, &err), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    QVERIFY(!lines(first).isEmpty());
    // No password is passed to any command in this helper, so the source has to be an unencrypted
    // table.
    const QJsonObject info = infoOf(source);
    QStringList fieldList;
    for (const QJsonValue &v : info.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        const QString type = f.value(QStringLiteral("type")).toString();
        const int size = f.value(QStringLiteral("size")).toInt();
        // A BCD field's size is its decimals, and "#" alone means two.
        fieldList.append(f.value(QStringLiteral("name")).toString() + QLatin1Char(':') + type
                         + (size || type == QLatin1String("#") ? QString::number(size) : QString()));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("KOPIE.DB"));
    // A count is enough to describe the key, because key fields are the first ones of a Paradox
    // table. A keyed source also needs a keyed copy for the order to match, as a keyed table dumps
    // in key order.
    QCOMPARE(createTable(copy, fieldList.join(QLatin1Char(',')),
                         {QStringLiteral("--key"), QString::number(info.value(QStringLiteral("keyFields")).toArray().size())}),
             0);
    QByteArray out;
    QCOMPARE(runTable({QStringLiteral("append"), copy}, &out, &err, first), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    QCOMPARE(out.trimmed().toInt(), int(lines(first).size()));
    QByteArray second;
    QCOMPARE(runTable({QStringLiteral("dump"), copy, QStringLiteral("--binary"), QStringLiteral("base64")}, &second, &err), 0);
    // Compares the lines and not the bytes as a whole, so a failure names the first record that
    // differs.
    QCOMPARE(lines(second), lines(first));
    // The second comparison uses the default form, in which binary fields appear as size and
    // digest. It shows that the sizes are kept and that both forms describe the same content.
    QByteArray digestsBefore, digestsAfter;
    QCOMPARE(runTable({QStringLiteral("dump"), source}, &digestsBefore, &err), 0);
    QCOMPARE(runTable({QStringLiteral("dump"), copy}, &digestsAfter, &err), 0);
    QCOMPARE(lines(digestsAfter), lines(digestsBefore));
    QCOMPARE(checkTable(copy, &out), 0);
}

// Builds a table with all 17 type letters, three of the fields being BCD with 2, 0 and 32
// decimals, and hands it to the shared helper. It uses no samples, so it covers the types even
// where those are not installed.
void TestTableTool::dumpAppendsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("ALLE.DB"));
    QCOMPARE(createTable(table, QStringLiteral("Nr:I,A:A20,D:D,S:S,I:I,C:$,N:N,L:L,M:M10,F:F10,B:B10,G:G10,O:O10,"
                                               "T:T,TS:@,AI:+,B2:#2,B0:#0,B32:#32,Y:Y6"),
                         {QStringLiteral("--key"), QStringLiteral("1")}),
             0);
    // The 3002 bytes are far more than the 10 of the field's leader, so the picture has to go to
    // the .MB. The bytes follow from the index, which gives the same picture in every run.
    QByteArray picture("BM");
    for (int i = 0; i < 3000; ++i)
        picture.append(char(i * 7));
    // The first record fills every field. The others leave most fields blank and probe the limits
    // of BCD: zero, a negative value with 18 decimals, and numbers that use the whole width, such
    // as 30 digits before the point and 2 after it. None of these wide values would survive a
    // detour through a double.
    const QByteArray rows =
        "{\"Nr\":1,\"A\":\"M\xc3\xbcller\",\"D\":\"2024-02-29\",\"S\":-12,\"I\":123456,\"C\":12.25,\"N\":-0.1,"
        "\"L\":true,\"M\":\"Bericht: ruhig geschlafen, zweimal Getr\xc3\xa4nke angeboten\",\"F\":\"formatiert\",\"B\":\"base64:AAEC/w==\","
        "\"G\":\"base64:" + picture.toBase64() + "\",\"O\":\"base64:AAEC\",\"T\":\"07:08:09.123\","
        "\"TS\":\"2023-12-31T23:59:58.500\",\"AI\":7,\"B2\":\"-1.23\",\"B0\":\"-1\",\"B32\":\"0.5\",\"Y\":\"base64:AAECAwQF\"}\n"
        "{\"Nr\":2,\"B2\":\"0\",\"B32\":\"-0.122999999999999998\"}\n"
        "{\"Nr\":3,\"B0\":\"99999999999999999999999999999999\",\"B2\":\"123456789012345678901234567890.12\"}\n";
    QByteArray out, err;
    QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err, rows), 0);
    QVERIFY2(err.isEmpty(), err.constData());
    dumpAppendsBackFrom(table);
}

void TestTableTool::sampleDumpAppendsBack_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    // The path serves as the row name, so a failing sample can be run again by itself. Rows must
    // name unencrypted tables, because dumpAppendsBackFrom() passes no password.
    for (const char *sample : {"fields/bcd.db", "fields/graphic.db", "fields/graphic240.db", "fields/bytes.db",
                               "fields/ole.db", "fields/fmemo.db", "fields/memo.db", "fields/timestamp.db",
                               "fields/time.db", "fields/date7.db", "fields/logical.db", "fields/long.db",
                               "db/CUSTOMER.DB", "db/ORDERS.DB", "db/DECIMAL.DB"})
        QTest::newRow(sample) << QString::fromLatin1(sample);
}

void TestTableTool::sampleDumpAppendsBack()
{
    QFETCH(QString, sample);
    dumpAppendsBackFrom(fixturePath(sample));
}

void TestTableTool::encryptedRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("geheim.db"));
    QCOMPARE(createTable(table, QStringLiteral("Id:I,Notiz:M10"),
                         {QStringLiteral("--key"), QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("Pflege1")}),
             0);
    QByteArray out, err;
    // 27 characters repeated 200 times make 5400, so every memo leaves its 10-byte leader and the
    // .MB is in play along with the table. The record's number is added at the end, so a memo that
    // ends up with the wrong record is noticed.
    const QString memo = QStringLiteral("Blutdruck gemessen, ä ö ü. ").repeated(200);
    QByteArray input;
    // Counts down from 30 to 1 so that the order of appending is the reverse of the key order
    // which the dump is compared with below.
    for (int id = 30; id >= 1; --id)
        input += "{\"Id\":" + QByteArray::number(id) + ",\"Notiz\":" + compact(memo + QString::number(id)) + "}\n";
    QCOMPARE(runTable({QStringLiteral("append"), table, QStringLiteral("--password"), QStringLiteral("Pflege1")},
                      &out, &err, input), 0);
    QCOMPARE(out.trimmed(), QByteArray("30"));

    // Without its password the encrypted table does not open at all.
    QCOMPARE(runTable({QStringLiteral("info"), table}, &out, &err), 2);
    QVERIFY2(err.contains("password"), err.constData());
    QCOMPARE(infoOf(table, nullptr, QStringLiteral("Pflege1")).value(QStringLiteral("encrypted")).toBool(), true);
    QCOMPARE(runTable({QStringLiteral("dump"), table, QStringLiteral("--password"), QStringLiteral("Pflege1")}, &out, &err), 0);
    const QList<QByteArray> records = lines(out);
    QCOMPARE(records.size(), 30);
    // Keyed: the dump comes in key order whatever the order of appending.
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(records.at(i), "{\"Id\":" + QByteArray::number(i + 1) + ",\"Notiz\":" + compact(memo + QString::number(i + 1)) + "}");
    QCOMPARE(checkTable(table, &out), 0);

    QCOMPARE(runTable({QStringLiteral("dump"), table, QStringLiteral("--password"), QStringLiteral("falsch")}, &out, &err), 2);
    // Records decoded with the wrong password would be garbage, so the tool has to refuse before
    // it prints the first one. The message names the table.
    QVERIFY(out.isEmpty());
    QVERIFY2(err.contains("geheim.db"), err.constData());
    // Writing with the wrong password has to be refused as well. The dump that follows shows the
    // 30 records still there and readable, without the record 99.
    QCOMPARE(runTable({QStringLiteral("append"), table, QStringLiteral("--password"), QStringLiteral("falsch")},
                      &out, &err, "{\"Id\":99}\n"), 2);
    QCOMPARE(runTable({QStringLiteral("dump"), table, QStringLiteral("--password"), QStringLiteral("Pflege1")}, &out, &err), 0);
    QCOMPARE(lines(out).size(), 30);
}

void TestTableTool::createFromInfo()
{
    TROVIX_NEED_FIXTURES();
    // What info says about a Borland table must be enough to create one like it.
    const QJsonObject original = infoOf(m_customer);
    QStringList fieldList;
    for (const QJsonValue &v : original.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        // A size of 0 is left out, which gives "CustNo:+" beside "FirstName:A51". That short form
        // fits this table because it has no BCD field; dumpAppendsBackFrom() has to write the 0
        // for those.
        const int size = f.value(QStringLiteral("size")).toInt();
        fieldList.append(f.value(QStringLiteral("name")).toString() + QLatin1Char(':') + f.value(QStringLiteral("type")).toString()
                    + (size ? QString::number(size) : QString()));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("KUNDEN.DB"));
    QCOMPARE(createTable(table, fieldList.join(QLatin1Char(',')),
                         {QStringLiteral("--key"), QString::number(original.value(QStringLiteral("keyFields")).toArray().size())}),
             0);
    const QJsonObject copy = infoOf(table);
    // Compares the whole arrays, so names, types, sizes and their order all have to match the
    // original.
    QCOMPARE(copy.value(QStringLiteral("fields")), original.value(QStringLiteral("fields")));
    QCOMPARE(copy.value(QStringLiteral("keyFields")), original.value(QStringLiteral("keyFields")));
    QCOMPARE(copy.value(QStringLiteral("recordSize")), original.value(QStringLiteral("recordSize")));
    // The structure is copied, not the content: the new table starts empty while the original has
    // 20 records.
    QCOMPARE(copy.value(QStringLiteral("recordsInHeader")).toInt(), 0);
    QCOMPARE(copy.value(QStringLiteral("version")).toInt(), 12);
}

void TestTableTool::check_data()
{
    // `setup` is a keyword for check(), which builds the table from it; "sample:" followed by a
    // path uses a sample as it is. For exit code 2 the last column stays empty and is not looked
    // at, since check() tests the error text in that case.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("inOutput");

    QTest::newRow("Borland keyed table") << QStringLiteral("sample:db/CUSTOMER.DB") << 0 << QByteArray("ok");
    QTest::newRow("Borland encrypted table with memos") << QStringLiteral("sample:encrypt/encryptedmemo.db") << 0 << QByteArray("ok");
    QTest::newRow("created and filled") << QStringLiteral("created") << 0 << QByteArray("ok");
    // The 7 is the count that check() writes into the header of the copy; the finding has to quote
    // it.
    QTest::newRow("record count in header corrupted") << QStringLiteral("corrupted") << 1 << QByteArray("7 records");
    // The sample set ships this keyed table without its .PX.
    QTest::newRow("keyed sample without primary index") << QStringLiteral("sample:areas/STATES.DB") << 1 << QByteArray(".PX");
    QTest::newRow("journal kept aside after a foreign write") << QStringLiteral("kept") << 1 << QByteArray("gut.db.TRJ.KEPT");
    QTest::newRow("not a table") << QStringLiteral("text") << 2 << QByteArray();
    QTest::newRow("header of random bytes") << QStringLiteral("random") << 2 << QByteArray();
    QTest::newRow("missing file") << QStringLiteral("missing") << 2 << QByteArray();
}

void TestTableTool::check()
{
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, inOutput);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    QByteArray out, err;
    if (setup.startsWith(QLatin1String("sample:"))) {
        TROVIX_NEED_FIXTURES();
        // Cuts off "sample:", which is 7 characters long.
        path = fixturePath(setup.mid(7));
    } else if (setup == QLatin1String("created")) {
        path = dir.filePath(QStringLiteral("gut.db"));
        // The memo of 5000 characters does not fit its leader of 10 and forces a .MB, while the
        // second record has none. An ok therefore covers both kinds of memo.
        QVERIFY(makeTable(dir.path(), QStringLiteral("gut.db"), QStringLiteral("Nr:I,Name:A20,Text:M10"),
                          {{1, QStringLiteral("eins"), QString(5000, QLatin1Char('x'))}, {2, QStringLiteral("zwei"), QVariant()}},
                          1));
    } else if (setup == QLatin1String("kept")) {
        path = dir.filePath(QStringLiteral("gut.db"));
        QVERIFY(makeTable(dir.path(), QStringLiteral("gut.db"), QStringLiteral("Nr:I"), {{1}}));
        // The table itself is intact; the file lying beside it is what check has to report, by
        // name and with exit code 1.
        QVERIFY(writeFile(path + QStringLiteral(".TRJ.KEPT"), "TRVXJRN2"));
    } else if (setup == QLatin1String("corrupted")) {
        TROVIX_NEED_FIXTURES();
        path = copyFixture(QStringLiteral("db/CUSTOMER.DB"), dir.path());
        QVERIFY(!path.isEmpty());
        // The copy passes first, so the finding further down can only come from the changed count.
        QCOMPARE(runTable({QStringLiteral("check"), path}, &out, &err), 0);
        QVERIFY(overwriteAt(path, 6, headerRecordCount(7)));
    } else if (setup == QLatin1String("text")) {
        path = dir.filePath(QStringLiteral("notiz.db"));
        QVERIFY(writeFile(path, "Dies ist keine Tabelle, nur ein Text.\n"));
    } else if (setup == QLatin1String("random")) {
        path = dir.filePath(QStringLiteral("rauschen.db"));
        QByteArray noise(4096, '\0');
        // Noise from a formula, so that every run sees the same bytes: index 0 gives 13, index 1
        // gives 7932 % 251 = 151. The file is 4096 bytes long, enough for a 2048-byte header, so
        // its size alone does not give it away.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QVERIFY(writeFile(path, noise));
    } else {
        // Nothing is created at this path; it is the row for the missing file.
        path = dir.filePath(QStringLiteral("fehlt.db"));
    }

    QStringList arguments{QStringLiteral("check"), path};
    if (setup.startsWith(QLatin1String("sample:encrypt/")))
        arguments << QStringLiteral("--password") << QStringLiteral("123");
    QCOMPARE(runTable(arguments, &out, &err), exitCode);
    // A file that cannot be opened as a table is an error and not a finding: standard output stays
    // empty and the message names the file. `inOutput` does not apply, hence the early return.
    if (exitCode == 2) {
        QVERIFY(out.isEmpty());
        QVERIFY2(err.contains(QFileInfo(path).fileName().toUtf8()), err.constData());
        return;
    }
    QVERIFY2(out.contains(inOutput), out.constData());
    // An intact table gives the single line "ok" and nothing else, so a script may compare the
    // whole output. With a finding, no line may read "ok".
    if (exitCode == 0)
        QCOMPARE(out, QByteArray("ok\n"));
    else
        QVERIFY(!lines(out).contains("ok"));
}

void TestTableTool::append_data()
{
    // `appended` is the count the tool must print, `badLines` the input lines it must report,
    // counted from 1, and `ids` the keys found by a dump afterwards, without blank ones. The good
    // lines around a bad one have to be stored, so a row with exit code 1 can still have records.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("appended");
    QTest::addColumn<QList<int>>("badLines");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("all good, blank line between")
        << QByteArray("{\"id\":1,\"name\":\"a\"}\n\n{\"ID\":2,\"NAME\":\"b\",\"tag\":\"1.2.2024\"}\n")
        << 0 << 2 << QList<int>() << QList<int>{1, 2};
    QTest::newRow("last line without newline")
        << QByteArray("{\"id\":1}\n{\"id\":2}") << 0 << 2 << QList<int>() << QList<int>{1, 2};
    QTest::newRow("byte order mark first")
        << QByteArray("\xEF\xBB\xBF{\"id\":1}\r\n{\"id\":2}\r\n") << 0 << 2 << QList<int>() << QList<int>{1, 2};
    QTest::newRow("broken JSON") << QByteArray("{\"id\":1}\n{\"id\":2,\n{\"id\":3}\n")
                                 << 1 << 2 << QList<int>{2} << QList<int>{1, 3};
    QTest::newRow("not an object") << QByteArray("[1,2]\n{\"id\":2}\n") << 1 << 1 << QList<int>{1} << QList<int>{2};
    QTest::newRow("unknown field") << QByteArray("{\"id\":1,\"alter\":80}\n{\"id\":2}\n")
                                   << 1 << 1 << QList<int>{1} << QList<int>{2};
    QTest::newRow("field given twice") << QByteArray("{\"id\":1,\"ID\":2}\n{\"id\":3}\n")
                                       << 1 << 1 << QList<int>{1} << QList<int>{3};
    // The field is A5: six letters are refused, not cut to five, and five letters are accepted.
    QTest::newRow("text too long") << QByteArray("{\"id\":1,\"name\":\"abcdef\"}\n{\"id\":2,\"name\":\"abcde\"}\n")
                                   << 1 << 1 << QList<int>{1} << QList<int>{2};
    QTest::newRow("not a date") << QByteArray("{\"id\":1,\"tag\":\"31.02.2024\"}\n{\"id\":2,\"tag\":\"2024-02-29\"}\n")
                                << 1 << 1 << QList<int>{1} << QList<int>{2};
    QTest::newRow("number for a date") << QByteArray("{\"id\":1,\"tag\":5}\n") << 1 << 0 << QList<int>{1} << QList<int>();
    // One more than 2147483647, the highest value of a signed 32-bit field and the one roundTrip()
    // stores.
    QTest::newRow("long out of range") << QByteArray("{\"id\":2147483648}\n{\"id\":5}\n")
                                       << 1 << 1 << QList<int>{1} << QList<int>{5};
    QTest::newRow("fraction for a long") << QByteArray("{\"id\":1.5}\n{\"id\":1}\n")
                                         << 1 << 1 << QList<int>{1} << QList<int>{1};
    QTest::newRow("array value") << QByteArray("{\"id\":1,\"name\":[1]}\n{\"id\":2}\n")
                                 << 1 << 1 << QList<int>{1} << QList<int>{2};
    QTest::newRow("bad base64") << QByteArray("{\"id\":1,\"bild\":\"base64:***\"}\n{\"id\":2,\"bild\":\"base64:AAEC\"}\n")
                                << 1 << 1 << QList<int>{1} << QList<int>{2};
    // The third line repeats the key of the first. It is refused and the record already there
    // stays; the line after it goes in.
    QTest::newRow("key taken") << QByteArray("{\"id\":1}\n{\"id\":2}\n{\"id\":1,\"name\":\"x\"}\n{\"id\":3}\n")
                               << 1 << 3 << QList<int>{3} << QList<int>{1, 2, 3};
    QTest::newRow("several bad lines") << QByteArray("x\n{\"id\":4}\n{}\n{\"id\":\"y\"}\n{\"id\":9}\n")
                                       << 1 << 3 << QList<int>{1, 4} << QList<int>{4, 9};
}

void TestTableTool::append()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(int, appended);
    QFETCH(QList<int>, badLines);
    QFETCH(QList<int>, ids);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("PROT.DB"));
    QCOMPARE(createTable(table, QStringLiteral("Id:I,Name:A5,Tag:D,Bild:B0"), {QStringLiteral("--key"), QStringLiteral("1")}), 0);
    QByteArray out, err;
    QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err, input), exitCode);
    QCOMPARE(out.trimmed(), QByteArray::number(appended));
    QCOMPARE(errorLineNumbers(err), badLines);
    // errorLineNumbers() skips messages that do not name a line. Comparing the number of error
    // lines too makes sure that there is one message per bad line and no other output.
    QCOMPARE(lines(err).size(), badLines.size());

    QCOMPARE(runTable({QStringLiteral("dump"), table}, &out, &err), 0);
    QList<int> found;
    for (const QByteArray &line : lines(out)) {
        const QJsonValue id = QJsonDocument::fromJson(line).object().value(QStringLiteral("Id"));
        // A blank Id is turned into 0 so that it can be taken out below; no row uses 0 as a real
        // id.
        found.append(id.isNull() ? 0 : id.toInt());
    }
    // "{}" appends a record with a blank Id; dump lists it as null.
    found.removeAll(0);
    QCOMPARE(found, ids);
    // The table and its index have to be sound after rejected lines too, a refused duplicate key
    // included.
    QCOMPARE(checkTable(table, &out), 0);
}

void TestTableTool::appendFindsTableWithoutCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeTable(dir.path(), QStringLiteral("BEWOHNER.DB"), QStringLiteral("Nr:I,Name:A20")));
    QByteArray out, err;
    QCOMPARE(runTable({QStringLiteral("append"), dir.filePath(QStringLiteral("bewohner.db"))}, &out, &err,
                      "{\"nr\":1,\"name\":\"Frau M\xc3\xbcller\"}\n"), 0);
    // The table is neither keyed nor has a memo, so its one file is all that may be in the folder.
    // A second file would mean that append had created a table under the other spelling or left a
    // working file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("BEWOHNER.DB")});
    QCOMPARE(runTable({QStringLiteral("dump"), dir.filePath(QStringLiteral("Bewohner.db"))}, &out, &err), 0);
    QCOMPARE(out, QByteArray("{\"Nr\":1,\"Name\":\"Frau M\xc3\xbcller\"}\n"));

    // Creating the same table under another case would give two files where Windows
    // sees one.
    QCOMPARE(runTable({QStringLiteral("create"), dir.filePath(QStringLiteral("bewohner.db")),
                       QStringLiteral("--fields"), QStringLiteral("Nr:I")}, &out, &err), 2);
    QVERIFY2(err.contains("BEWOHNER.DB"), err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("BEWOHNER.DB")});
}

void TestTableTool::index_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");   // standard output, or a part of the error
    // BNR is the second field, and the index file of a single field without a name carries that
    // number. The named indexes in the next rows get .XG0 instead; each row starts with a new
    // table, so the first such name is free every time.
    QTest::newRow("one field") << QStringList{"--on", "BNR"} << 0 << QByteArray("DOKU.X02\n");
    QTest::newRow("named") << QStringList{"--on", "DATUM", "--name", "IDXDatum"} << 0 << QByteArray("DOKU.XG0\n");
    QTest::newRow("named, two fields, without regard to case")
        << QStringList{"--on", "Text,BNR", "--name", "TextBnr", "--case", "insensitive"} << 0
        << QByteArray("DOKU.XG0\n");
    QTest::newRow("no fields") << QStringList{"--name", "X"} << 2 << QByteArray("index needs --on");
    QTest::newRow("bad case") << QStringList{"--on", "BNR", "--case", "egal"} << 2 << QByteArray("--case needs");
    QTest::newRow("unknown field") << QStringList{"--on", "ZEIT"} << 2 << QByteArray("no field \"ZEIT\"");
    // The file name of an unnamed index has room for one field's number, so an index over two
    // fields has to be given a name.
    QTest::newRow("two fields without a name") << QStringList{"--on", "BNR,DATUM"} << 2
                                               << QByteArray("needs a name");
}

void TestTableTool::index()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("DOKU.DB"));
    QCOMPARE(createTable(table, QStringLiteral("Nr:I,BNR:I,DATUM:D,Text:A20"), {QStringLiteral("--key"), QStringLiteral("1")}), 0);
    QByteArray out, err;
    // The rows go in with BNR 3 before 1, the later date first and "b" before "A", so for every
    // index tested here the order differs from the order of the key.
    QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err,
                      "{\"Nr\":1,\"BNR\":3,\"DATUM\":\"2024-01-14\",\"Text\":\"b\"}\n"
                      "{\"Nr\":2,\"BNR\":1,\"DATUM\":\"2024-01-13\",\"Text\":\"A\"}\n"), 0);
    QCOMPARE(runTable(QStringList{QStringLiteral("index"), table} + options, &out, &err), exitCode);
    if (exitCode == 0) {
        QCOMPARE(out, output);
        // Kept by the appends that follow, and sound to the check.
        QCOMPARE(runTable({QStringLiteral("append"), table}, &out, &err,
                          "{\"Nr\":3,\"BNR\":2,\"DATUM\":\"2024-01-12\",\"Text\":\"c\"}\n"), 0);
        QCOMPARE(runTable({QStringLiteral("check"), table}, &out, &err), 0);
        QCOMPARE(out, QByteArray("ok\n"));
        // A second making of the same is refused.
        QCOMPARE(runTable(QStringList{QStringLiteral("index"), table} + options, &out, &err), 2);
        QVERIFY2(err.contains("already"), err.constData());
    } else {
        QVERIFY2(err.contains(output), err.constData());
        // The table is keyed, so its .PX was there before. A refused index must add no third file.
        // entryList() sorts by name, which fixes the order of this list.
        const QStringList untouched{QStringLiteral("DOKU.DB"), QStringLiteral("DOKU.PX")};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), untouched);
    }
}

void TestTableTool::parallelAppends()
{
    // Each line is its own locked insert, so writers running side by side interleave
    // without losing or doubling a record.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("DOKU.DB"));
    QCOMPARE(createTable(table, QStringLiteral("Nr:+,Wer:A10,Text:M10"), {QStringLiteral("--key"), QStringLiteral("1")}), 0);
    QByteArray out, err;
    const int writers = 3;
    const int perWriter = 80;
    QList<QProcess *> processes;
    for (int w = 0; w < writers; ++w) {
        // A writer's texts grow by 37 letters per record, from none to 79 * 37 = 2923, and each
        // writer uses its own letter. Text that strays into another record is seen by its length
        // or its letter.
        QByteArray input;
        for (int i = 0; i < perWriter; ++i)
            input += "{\"wer\":\"w" + QByteArray::number(w) + "-" + QByteArray::number(i) + "\",\"text\":\""
                     + QByteArray(i * 37, 'a' + w) + "\"}\n";
        // Parented to the test object, so that a QVERIFY that returns early does not leak the
        // processes.
        auto *p = new QProcess(this);
        p->start(tableToolPath(), {QStringLiteral("append"), table});
        QVERIFY(p->waitForStarted());
        p->write(input);
        // append reads until its input ends. Without closing the channel the tool would wait for
        // more lines and waitForFinished() would run into its limit.
        p->closeWriteChannel();
        processes.append(p);
    }
    // Waiting starts after all three processes have been started, so that their inserts can
    // overlap.
    for (QProcess *p : std::as_const(processes)) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(p->readAllStandardOutput().trimmed(), QByteArray::number(perWriter));
        delete p;
    }

    QCOMPARE(runTable({QStringLiteral("dump"), table}, &out, &err), 0);
    QSet<int> numbers;
    QSet<QString> writersSeen;
    for (const QByteArray &line : lines(out)) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        numbers.insert(o.value(QStringLiteral("Nr")).toInt());
        const QString who = o.value(QStringLiteral("Wer")).toString();
        writersSeen.insert(who);
        // Recovers the text from the name: "w1-37" is writer 1 with record 37, so the memo must be
        // 37 * 37 = 1369 times the letter b. Taking one character as the writer's number works for
        // up to ten writers.
        const int i = who.section(QLatin1Char('-'), 1).toInt();
        const char letter = char('a' + who.mid(1, 1).toInt());
        const QJsonValue text = o.value(QStringLiteral("Text"));
        // A writer's record 0 has an empty text, which dump prints as null; it is treated as the
        // empty string that was sent.
        QCOMPARE(text.isNull() ? QString() : text.toString(), QString(i * 37, QLatin1Char(letter)));
    }
    QCOMPARE(writersSeen.size(), writers * perWriter);
    QCOMPARE(numbers.size(), writers * perWriter);
    // There are 240 different numbers, and the highest is 240. Counting from 1, that leaves no
    // gap: no number was handed out twice and none was lost.
    QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), writers * perWriter);
    QCOMPARE(checkTable(table, &out), 0);
}

void TestTableTool::unusableTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");

    // Four commands with three kinds of unusable path give 12 rows. create is not among them, as
    // it expects a path that does not exist yet.
    for (const char *command : {"info", "dump", "check", "append"}) {
        for (const char *kind : {"missing", "text", "folder"})
            QTest::addRow("%s %s", command, kind) << QString::fromLatin1(command) << QString::fromLatin1(kind);
    }
    QTest::newRow("info wrong password") << QStringLiteral("info") << QStringLiteral("password");
    QTest::newRow("dump wrong password") << QStringLiteral("dump") << QStringLiteral("password");
}

void TestTableTool::unusableTable()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("fehlt.db"));
    QStringList extra;
    if (kind == QLatin1String("text")) {
        path = dir.filePath(QStringLiteral("liste.db"));
        QVERIFY(writeFile(path, QByteArray(300, 'x')));
    } else if (kind == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("ordner.db"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("password")) {
        TROVIX_NEED_FIXTURES();
        path = fixturePath(QStringLiteral("encrypt/encrypted.db"));
        extra << QStringLiteral("--password") << QStringLiteral("124");
    }
    QByteArray out, err;
    // The same input line goes to every command. It is well-formed, so a refusal by append is due
    // to the table and not to the line.
    QCOMPARE(runTable(QStringList{command, path} + extra, &out, &err, "{\"Id\":1}\n"), 2);
    QVERIFY(out.isEmpty());
    QVERIFY2(err.contains(QFileInfo(path).fileName().toUtf8()), err.constData());
    // The 300 bytes have to be unchanged, also after append, which opens its table for writing.
    if (kind == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(300, 'x'));
    }
}

// A file name the system's encoding cannot decode is named as such, not "no such file".
void TestTableTool::nameNotUtf8()
{
    QTemporaryDir dir;
    // The byte 0xFF does not occur in valid UTF-8. The name is put together as bytes, since a
    // QString could not carry it through to the file system.
    const QByteArray name = QFile::encodeName(dir.path()) + "/T\xFF.DB";
    {
        // Made through the C library: Qt cannot spell the name.
        FILE *raw = std::fopen(name.constData(), "wb");
        QVERIFY(raw);
        std::fputs("not a table", raw);
        std::fclose(raw);
    }
    QByteArray out, err;
    // QProcess encodes its arguments from QString and cannot pass the raw byte, so the shell makes
    // it: printf turns octal 377 into 0xFF. The tool's path arrives as $0 and the folder as $1,
    // which avoids quoting either inside the script. Through exec the exit code is that of the
    // tool itself.
    const int rc = runTool(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("exec \"$0\" check \"$1\"/\"$(printf 'T\\377.DB')\""),
                            tableToolPath(), dir.path()},
                           &out, &err);
    // Removed before the comparisons, because a failing one would return and leave the file
    // behind.
    std::remove(name.constData());   // QTemporaryDir cannot spell it either
    QCOMPARE(rc, 2);
    QVERIFY2(err.contains("is not valid UTF-8"), err.constData());
    QVERIFY2(!err.contains("no such file"), err.constData());
}

void TestTableTool::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");

    // The temporary folder does not exist yet when the rows are made, so they carry a placeholder
    // that usage() replaces with a real path.
    const QString t = QStringLiteral("@TABLE@");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
    QTest::newRow("help after a command") << QStringList{QStringLiteral("dump"), QStringLiteral("--help")} << 0;
    QTest::newRow("nothing") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop"), t} << 2;
    QTest::newRow("command without file") << QStringList{QStringLiteral("info")} << 2;
    QTest::newRow("two files") << QStringList{QStringLiteral("dump"), t, t} << 2;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("info"), t, QStringLiteral("--verbose"), QStringLiteral("1")} << 2;
    QTest::newRow("option without value") << QStringList{QStringLiteral("dump"), t, QStringLiteral("--password")} << 2;
    QTest::newRow("create without fields") << QStringList{QStringLiteral("create"), t} << 2;
    QTest::newRow("create with unknown type") << QStringList{QStringLiteral("create"), t, QStringLiteral("--fields"), QStringLiteral("A:Q")} << 2;
    QTest::newRow("create with size on a date") << QStringList{QStringLiteral("create"), t, QStringLiteral("--fields"), QStringLiteral("A:D8")} << 2;
    // This row and the next differ in kind: "zwei" is no number at all, while 2 is a number but
    // more than the one field there is.
    QTest::newRow("create with a bad key count") << QStringList{QStringLiteral("create"), t, QStringLiteral("--fields"), QStringLiteral("A:A8"), QStringLiteral("--key"), QStringLiteral("zwei")} << 2;
    QTest::newRow("create with more key fields than fields") << QStringList{QStringLiteral("create"), t, QStringLiteral("--fields"), QStringLiteral("A:A8"), QStringLiteral("--key"), QStringLiteral("2")} << 2;
    QTest::newRow("create with an unknown code page") << QStringList{QStringLiteral("create"), t, QStringLiteral("--fields"), QStringLiteral("A:A8"), QStringLiteral("--codepage"), QStringLiteral("4711")} << 2;
    // The option exists, but belongs to create; dump must refuse it and not ignore it.
    QTest::newRow("field list for dump") << QStringList{QStringLiteral("dump"), t, QStringLiteral("--fields"), QStringLiteral("A:A8")} << 2;
}

void TestTableTool::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString table = dir.filePath(QStringLiteral("neu.db"));
    args.replaceInStrings(QStringLiteral("@TABLE@"), table);
    QByteArray out, err;
    QCOMPARE(runTable(args, &out, &err), exitCode);
    if (exitCode == 0) {
        // Help that was asked for goes to standard output with exit code 0. The same usage text
        // after a mistake goes to standard error, so that a script reading the output does not
        // take it for data.
        QVERIFY(out.startsWith("usage: trovix-table"));
        QVERIFY(err.isEmpty());
    } else {
        QVERIFY(out.isEmpty());
        QVERIFY2(err.contains("usage: trovix-table"), err.constData());
    }
    // Nothing that fails for its usage may leave a table behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// Runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestTableTool)
#include "tst_tabletool.moc"
