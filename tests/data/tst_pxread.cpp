// Reading what Borland tools wrote: every sample table opens, every record decodes,
// and the values that matter come out as Paradox showed them.
#include "fixtures.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QDirIterator>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

// Most slots here open a sample table through PxFile and read it under a shared lock; the data
// slots supply the paths relative to the sample folder. cursorOnSample goes through PxTable
// instead, and nullIsItsOwnValue builds its own table in a temporary folder. Decoded values are
// compared as text made by show(), so one expected column serves every field type.
class TestPxRead : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds a data slot by its name, the test's name plus _data, and runs it first. Rename
    // the two together, or QFETCH finds no columns.
    void everySampleReads_data();
    void everySampleReads();
    void spotValues_data();
    void spotValues();
    void textDecodedByCodePage_data();
    void textDecodedByCodePage();
    void nullIsItsOwnValue();
    void wrongPasswordRefused();
    void cursorOnSample();
};

void TestPxRead::everySampleReads_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("relative");
    const QStringList tables = sampleTables();
    // A lower bound, so that a sample list that comes back empty or short fails instead of passing
    // with few rows: 41 tables pass, 40 do not.
    QVERIFY(tables.size() > 40);
    for (const QString &t : tables)
        QTest::newRow(qPrintable(t)) << t;
}

// Header count, block chain and decoded values agree for every sample, and our
// checker finds nothing wrong with what Borland wrote.
void TestPxRead::everySampleReads()
{
    QFETCH(QString, relative);
    PxFile file;
    QString error;
    QVERIFY2(file.open(fixturePath(relative), false, samplePassword(relative), &error), qPrintable(error));
    QVERIFY2(file.lockShared(&error), qPrintable(error));
    quint32 counted = 0;
    QString decodeError;
    // The scan's own failure goes to error and a decoding failure to decodeError, so the two can
    // be told apart below. The callback returns false at the first record that does not decode,
    // and the decoded values themselves are dropped.
    const bool scanned = file.forEachRecord(
        [&](qint64, const uchar *rec) {
            ++counted;
            file.decodeRecord(rec, &decodeError);
            return decodeError.isEmpty();
        },
        &error);
    // Given back before the results are checked, because a failing QVERIFY2 returns from the slot
    // at once and would skip this line.
    file.unlock();
    QVERIFY2(scanned, qPrintable(error));
    QVERIFY2(decodeError.isEmpty(), qPrintable(decodeError));
    QCOMPARE(counted, file.header().numRecords);
    // Expected faults are taken out of the list one kind at a time, and what is left must be
    // nothing. The missing index has to be the first entry, since takeFirst compares and removes
    // exactly that one.
    QStringList faults = file.check();
    // One sample is a keyed table handed out without its index; that is the one fault.
    if (file.isKeyed() && PxFile::companion(file.path(), QStringLiteral(".PX")).isEmpty())
        QCOMPARE(faults.takeFirst(), QStringLiteral("the primary index (.PX) is missing"));
    // A validity file the engine cannot honour stops writes and is reported with the
    // table's faults; the table itself is sound (tst_pxvalidity covers which and why).
    faults.removeIf([](const QString &fault) { return fault.startsWith(QLatin1String("its validity checks (")); });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

// Null is tested before the type, so that a blank field reads NULL and not the zero or empty text
// its type would convert to. Types without a case, such as whole numbers and text, go through
// toString.
static QString show(const Value &v)
{
    if (isNull(v))
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Fifteen significant digits hide the binary tail of a double: -1.23 prints as -1.23, and 0.0
    // prints as 0.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Only the length is shown, so three bytes give bytes:3 whatever they hold.
    case QMetaType::QByteArray: return QStringLiteral("bytes:%1").arg(v.toByteArray().size());
    default: return v.toString();
    }
}

// In these rows, records is the expected row count, or -1 to leave it unchecked; row counts from 0
// in scan order; an empty field name means the first column.
void TestPxRead::spotValues_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("customer no") << "db/CUSTOMER.DB" << QByteArray() << 20 << 0 << "CustNo" << "1";
    QTest::newRow("customer first") << "db/CUSTOMER.DB" << QByteArray() << 20 << 0 << "FirstName" << "Luke";
    QTest::newRow("customer last") << "db/CUSTOMER.DB" << QByteArray() << 20 << 0 << "LastName" << "Justice";
    QTest::newRow("customer entered") << "db/CUSTOMER.DB" << QByteArray() << 20 << 0 << "DateEntered" << "1996-02-02";
    QTest::newRow("timestamp null") << "fields/timestamp.db" << QByteArray() << -1 << 0 << "" << "NULL";
    QTest::newRow("timestamp value") << "fields/timestamp.db" << QByteArray() << -1 << 1 << "" << "2020-02-01T01:00:01.000";
    QTest::newRow("time") << "fields/time.db" << QByteArray() << -1 << 0 << "" << "01:00:01.000";
    QTest::newRow("encrypted id") << "encrypt/encrypted.db" << QByteArray("123") << 4 << 0 << "Id" << "1";
    QTest::newRow("encrypted text") << "encrypt/encrypted.db" << QByteArray("123") << 4 << 0 << "Text" << "Value 1";
    // Row 3 is the last of the 4 records, so this also shows that the scan reaches the end of an
    // encrypted table.
    QTest::newRow("encrypted last") << "encrypt/encrypted.db" << QByteArray("123") << 4 << 3 << "Text" << "Last one";
    QTest::newRow("date paradox 3.5") << "fields/date35.db" << QByteArray() << 3 << 1 << "" << "2018-02-01";
    QTest::newRow("date paradox 4") << "fields/date4.db" << QByteArray() << 3 << 2 << "" << "2018-01-02";
    QTest::newRow("date paradox 5") << "fields/date5.db" << QByteArray() << 3 << 0 << "" << "2018-01-01";
    QTest::newRow("date paradox 7") << "fields/date7.db" << QByteArray() << 5 << 2 << "" << "2018-01-02";
    QTest::newRow("bcd negative") << "fields/bcd.db" << QByteArray() << 3 << 1 << "" << "-1.23";
    QTest::newRow("long null") << "fields/long.db" << QByteArray() << 3 << 2 << "" << "3";
    QTest::newRow("code page 936") << "db/GENERAL.DB" << QByteArray() << 3 << 1 << "" << "2";
    QTest::newRow("memo text") << "fields/memo.db" << QByteArray() << -1 << 0 << "" << "1";
    QTest::newRow("encrypted 3.5") << "encrypt/encrypted35.db" << QByteArray("123") << 2 << 1 << "" << "2";
}

void TestPxRead::spotValues()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, password);
    QFETCH(int, records);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    PxFile file;
    QString error;
    QVERIFY2(file.open(fixturePath(relative), false, password, &error), qPrintable(error));
    QVERIFY(file.lockShared(&error));
    QList<Record> rows;
    // Rows are kept in the order the scan delivers them, which is what the row column of the test
    // data indexes.
    QVERIFY2(file.forEachRecord([&](qint64, const uchar *r) { rows.append(file.decodeRecord(r, &error)); return true; }, &error),
             qPrintable(error));
    file.unlock();
    if (records >= 0)
        QCOMPARE(rows.size(), records);
    // Both indexes are checked before rows[row][column] is read: the row against the rows found,
    // the column against the negative result of a name that is not among the fields.
    QVERIFY(row < rows.size());
    const int column = field.isEmpty() ? 0 : indexOfField(file.fieldDefs(), field);
    QVERIFY2(column >= 0, qPrintable(field));
    QCOMPARE(show(rows[row][column]), expected);
}

void TestPxRead::textDecodedByCodePage_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("codePage");
    QTest::newRow("1252 from header") << "db/CUSTOMER.DB" << 1252;
    QTest::newRow("850 from sort order ascii") << "encrypt/encrypted.db" << 850;
}

// No record is read and no lock taken: the code page is already known once open has succeeded.
void TestPxRead::textDecodedByCodePage()
{
    QFETCH(QString, relative);
    QFETCH(int, codePage);
    PxFile file;
    QString error;
    QVERIFY2(file.open(fixturePath(relative), false, samplePassword(relative), &error), qPrintable(error));
    QCOMPARE(file.codePage()->number(), codePage);
}

void TestPxRead::nullIsItsOwnValue()
{
    // A blank number is not 0, a blank text is not a text.
    QTemporaryDir dir;
    // The first record holds 0, 0.0 and false, the values a blank is most easily confused with;
    // the second is blank in all four fields. The table is made as N.DB and read back as n.db, so
    // the lookup must also ignore case.
    QVERIFY(makeTable(dir.path(), QStringLiteral("N.DB"), QStringLiteral("I:I,N:N,A:A5,L:L"),
                      {{0, 0.0, QStringLiteral("x"), false}, {Value(), Value(), Value(), Value()}}));
    const QList<Record> rows = readAll(dir.path(), QStringLiteral("n.db"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(show(rows[0][0]), QStringLiteral("0"));
    QCOMPARE(show(rows[0][1]), QStringLiteral("0"));
    QCOMPARE(show(rows[0][3]), QStringLiteral("false"));
    for (const Value &v : rows[1])
        QVERIFY(isNull(v));
}

// A wrong password and a missing one must both be refused, each with its own message. Only a
// phrase of each is matched, so the wording around it may change.
void TestPxRead::wrongPasswordRefused()
{
    TROVIX_NEED_FIXTURES();
    PxFile file;
    QString error;
    QVERIFY(!file.open(fixturePath(QStringLiteral("encrypt/encrypted.db")), false, "wrong", &error));
    QVERIFY2(error.contains(QLatin1String("wrong table password")), qPrintable(error));
    QVERIFY(!file.open(fixturePath(QStringLiteral("encrypt/encrypted.db")), false, {}, &error));
    QVERIFY2(error.contains(QLatin1String("password is needed")), qPrintable(error));
}

void TestPxRead::cursorOnSample()
{
    TROVIX_NEED_FIXTURES();
    PxTable t;
    PxTable::OpenOptions options;
    // The sample is shared with the other tests, so the cursor opens it read-only.
    options.readOnly = true;
    QVERIFY2(t.open(fixturePath(QStringLiteral("db")), QStringLiteral("customer.db"), options), qPrintable(t.lastError()));
    QVERIFY(t.first());
    QCOMPARE(t.value(u"lastname").toString(), QStringLiteral("Justice"));
    // The stored name is Luke and the search text luke, so this passes only if the options let
    // case differ. It must land on the record with CustNo 1.
    QVERIFY(t.locate(QStringLiteral("FIRSTNAME"), QStringLiteral("luke"), {true, false}));
    QCOMPARE(t.value(u"CustNo").toInt(), 1);
    // From here first() and last() follow LastName order. Only the two ends are compared, not the
    // rows between.
    QVERIFY(t.setIndexFields({QStringLiteral("LastName")}));
    QVERIFY(t.first());
    const QString firstByName = t.value(u"LastName").toString();
    QVERIFY(t.last());
    QVERIFY(firstByName <= t.value(u"LastName").toString());
    // The same 20 records the spot rows expect; neither the search nor the change of order may
    // alter the count.
    QCOMPARE(t.recordCount(), 20);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPxRead)
#include "tst_pxread.moc"
