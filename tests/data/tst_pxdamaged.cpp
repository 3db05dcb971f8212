// Damaged tables: every fault gives an error that names the file and what is wrong,
// never a crash, a hang or a read out of bounds. This suite also runs under
// AddressSanitizer.
#include "fixtures.h"

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;
using namespace trovix::test;
using trovix::data::paradox::PxFile;

class TestPxDamaged : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truncated_data();
    void truncated();
    void patched_data();
    void patched();
    void randomDamageNeverCrashes_data();
    void randomDamageNeverCrashes();
    void notATable();
};

static void patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }

// Opens, scans, decodes and checks; collects every error met on the way.
static QStringList exercise(const QString &path, const QByteArray &password = {})
{
    QStringList errors;
    PxFile f;
    QString error;
    if (!f.open(path, true, password, &error))
        return {error};
    if (f.lockShared(&error)) {
        f.forEachRecord([&](qint64, const uchar *r) {
            QString decodeError;
            f.decodeRecord(r, &decodeError);
            if (!decodeError.isEmpty())
                errors.append(decodeError);
            return true;
        }, &error);
        f.unlock();
    }
    if (!error.isEmpty())
        errors.append(error);
    errors += f.check();
    PxTable t;
    PxTable::OpenOptions options;
    options.password = password;
    if (t.open(QFileInfo(path).path(), QFileInfo(path).fileName(), options)) {
        for (bool ok = t.first(); ok; ok = t.next())
            t.record();
        t.setIndexFields({t.fields().first().name});
        t.first();
    }
    if (!t.lastError().isEmpty())
        errors.append(t.lastError());
    return errors;
}

void TestPxDamaged::truncated_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("fault");
    for (const char *sample : {"db/CUSTOMER.DB", "fields/memo.db", "encrypt/encrypted.db", "areas/ZIPCODES.DB"}) {
        QTest::addRow("%s empty", sample) << sample << qint64(0) << "shorter than a header";
        QTest::addRow("%s 40 bytes", sample) << sample << qint64(40) << "shorter than a header";
        QTest::addRow("%s inside the field list", sample) << sample << qint64(0x90) << "header";
        QTest::addRow("%s header only", sample) << sample << qint64(0x800) << "past the end";
        QTest::addRow("%s inside the first block", sample) << sample << qint64(0x800 + 100) << "";
    }
    QTest::newRow("zipcodes halfway") << "areas/ZIPCODES.DB" << qint64(700000) << "cut short";
}

void TestPxDamaged::truncated()
{
    QFETCH(QString, sample);
    QFETCH(qint64, size);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    QVERIFY(QFile::resize(path, size));
    const QStringList errors = exercise(path, samplePassword(sample));
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.first().startsWith(QFileInfo(path).fileName()), qPrintable(errors.first()));
    if (!fault.isEmpty())
        QVERIFY2(errors.join(u'|').contains(fault), qPrintable(errors.join(u'|')));
}

void TestPxDamaged::patched_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("file");      // the table itself or a companion
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fault");
    // CUSTOMER.DB: 2 KiB blocks, 4 blocks in the chain 1-2-3-4, memos in .MB.
    QTest::newRow("garbage header") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0) << QByteArray(0x60, '\xA5') << "header";
    QTest::newRow("unknown field type") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x78) << QByteArray("\x33\x04") << "unknown type";
    QTest::newRow("no fields") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x21) << le16(0) << "0 fields";
    QTest::newRow("record size off") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0) << le16(77) << "record";
    QTest::newRow("header size past the file") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(2) << le16(0xF000) << "header size";
    QTest::newRow("block size code 0") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(5) << QByteArray(1, '\0') << "block size";
    QTest::newRow("chain loops") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800 + 2 * 0x800) << le16(1) << "loops";
    QTest::newRow("chain leaves the file") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800) << le16(900) << "outside the file";
    QTest::newRow("first block past the end") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x0E) << le16(300) << "outside the file";
    QTest::newRow("block claims too much") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(0x800 + 4) << le16(0x7000) << "claims";
    QTest::newRow("count disagrees") << "db/CUSTOMER.DB" << "CUSTOMER.DB" << qint64(6) << QByteArray("\x99\x00\x00\x00", 4) << "header counts";
    QTest::newRow("blob pointer past the end") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 240) << QByteArray("\xFF\x00\x00\x7F", 4) << "past the end";
    QTest::newRow("blob pointer to the header block") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 240) << QByteArray("\xFF\x00\x00\x00", 4) << "type 0";
    QTest::newRow("blob length wrong") << "fields/memo.db" << "memo.db" << qint64(0x800 + 6 + 4 + 244) << QByteArray("\xFF\xFF\x00\x00", 4) << "does not match";
    QTest::newRow("blob entry zeroed") << "fields/memo.db" << "memo.mb" << qint64(0x1000 + 12 + 5 * 63) << QByteArray(5, '\0') << "entry";
    QTest::newRow("index points nowhere") << "db/CUSTOMER.DB" << "CUSTOMER.PX" << qint64(0x800 + 6 + 4) << QByteArray("\x80\x63", 2) << "index";
    QTest::newRow("index root past the end") << "db/CUSTOMER.DB" << "CUSTOMER.PX" << qint64(0x1E) << le16(77) << "index";
}

void TestPxDamaged::patched()
{
    QFETCH(QString, sample);
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = copyFixture(sample, dir.path());
    patch(dir.filePath(file), offset, bytes);
    const QStringList errors = exercise(path);
    QVERIFY2(!errors.isEmpty(), "the damage went unnoticed");
    const QString all = errors.join(u'|');
    QVERIFY2(all.contains(fault), qPrintable(all));
    for (const QString &e : errors)
        if (!e.startsWith(QLatin1String("record")) && !e.startsWith(QLatin1String("the ")) && !e.startsWith(QLatin1String("index"))
            && !e.startsWith(QLatin1String("block")))
            QVERIFY2(e.contains(QFileInfo(path).fileName(), Qt::CaseInsensitive), qPrintable(e));
}

void TestPxDamaged::randomDamageNeverCrashes_data()
{
    TROVIX_NEED_FIXTURES();
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("file");
    QTest::newRow("customer header") << "db/CUSTOMER.DB" << "CUSTOMER.DB";
    QTest::newRow("customer memos") << "db/CUSTOMER.DB" << "CUSTOMER.MB";
    QTest::newRow("customer index") << "db/CUSTOMER.DB" << "CUSTOMER.PX";
    QTest::newRow("encrypted memos") << "encrypt/encryptedmemo.db" << "encryptedmemo.mb";
    QTest::newRow("paradox 3 table") << "mtdemo/CUSTOMER.DB" << "CUSTOMER.DB";
}

void TestPxDamaged::randomDamageNeverCrashes()
{
    QFETCH(QString, sample);
    QFETCH(QString, file);
    QRandomGenerator gen(4711);
    QTemporaryDir dir;
    for (int round = 0; round < 150; ++round) {
        const QString path = copyFixture(sample, dir.path());
        QFile f(dir.filePath(file));
        const qint64 size = f.size();
        QVERIFY(f.open(QIODevice::ReadWrite));
        const int flips = 1 + gen.bounded(6);
        for (int i = 0; i < flips; ++i) {
            // Mostly the structures at the front, where a flip does most harm.
            const qint64 at = gen.bounded(4) ? gen.bounded(qint64(std::min<qint64>(size, 0x1000))) : gen.bounded(size);
            f.seek(at);
            f.write(QByteArray(1, char(gen.bounded(256))));
        }
        f.close();
        exercise(path, samplePassword(sample));   // any verdict is fine; surviving it is the test
    }
}

void TestPxDamaged::notATable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TEXT.DB"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("This is a letter, not a table.\n").repeated(200));
    f.close();
    const QStringList errors = exercise(path);
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.first().startsWith(QLatin1String("TEXT.DB: damaged table header")), qPrintable(errors.first()));
}

QTEST_GUILESS_MAIN(TestPxDamaged)
#include "tst_pxdamaged.moc"
