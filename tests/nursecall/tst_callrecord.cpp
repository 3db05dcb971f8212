/*
 * Checks how a 34-byte record becomes a reading, how a raw field is made printable and which font
 * size goes with a width. Each data row is one record with its expected kind and room. An open
 * call carries its digits without leading zeros; a cleared call and garbage must both leave the
 * room empty.
 */
#include "nursecall/callnotice.h"
#include "nursecall/callrecord.h"
#include "protocolrecords.h"

#include <QTest>

using namespace trovix;
using namespace trovix::nursecall;
using Kind = CallReading::Kind;

// QTest keeps column values in a QVariant, so the enum needs this registration, which must stand
// outside any namespace.
Q_DECLARE_METATYPE(trovix::nursecall::CallReading::Kind)

class TestCallRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readCall_data();
    void readCall();
    void printable();
    void fontSize_data();
    void fontSize();
};

void TestCallRecord::readCall_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("room");
    auto line = [](const QByteArray &field, char state) { return test::recordOf(test::protocolLine(field, state)); };
    QTest::newRow("room 0012, open") << line("0012", '1') << Kind::Open << "12";
    QTest::newRow("room 0012, cleared") << line("0012", '0') << Kind::Cleared << "";
    // Stripping the zeros must leave one digit, or the open call would have no room.
    QTest::newRow("room 0000") << line("0000", '1') << Kind::Open << "0";
    QTest::newRow("room 9999") << line("9999", '1') << Kind::Open << "9999";
    QTest::newRow("room 0100") << line("0100", '1') << Kind::Open << "100";
    QTest::newRow("blanks before") << line("  12", '1') << Kind::Open << "12";
    QTest::newRow("blanks after") << line("12  ", '1') << Kind::Open << "12";
    QTest::newRow("any other state") << line("0042", 'A') << Kind::Open << "42";
    QTest::newRow("state blank") << line("0042", ' ') << Kind::Open << "42";
    QTest::newRow("state NUL") << line("0042", '\0') << Kind::Open << "42";
    // The clear marker is looked at before the room: a clearing never fails.
    QTest::newRow("cleared, garbage room") << line("x?!#", '0') << Kind::Cleared << "";
    QTest::newRow("letter in the room") << line("00x2", '1') << Kind::Garbage << "";
    QTest::newRow("blank inside") << line("1 2 ", '1') << Kind::Garbage << "";
    QTest::newRow("all blank") << line("    ", '1') << Kind::Garbage << "";
    QTest::newRow("minus") << line("-012", '1') << Kind::Garbage << "";
    QTest::newRow("plus") << line("+012", '1') << Kind::Garbage << "";
    QTest::newRow("hexadecimal") << line("$0FF", '1') << Kind::Garbage << "";
    QTest::newRow("NUL bytes") << line(QByteArray(4, '\0'), '1') << Kind::Garbage << "";
    // The literal is split because a hex escape swallows all hex digits after it: \xFC1 would not
    // fit a char.
    QTest::newRow("umlaut") << line("00\xFC" "1", '1') << Kind::Garbage << "";
    QTest::newRow("empty (file gone)") << QByteArray() << Kind::Garbage << "";
    // Room and state are still whole in these 33 bytes; the length alone makes the record garbage.
    QTest::newRow("one byte short") << line("0012", '1').left(33) << Kind::Garbage << "";
    QTest::newRow("one byte long") << line("0012", '1') + 'x' << Kind::Garbage << "";
}

void TestCallRecord::readCall()
{
    QFETCH(QByteArray, record);
    QFETCH(Kind, kind);
    QFETCH(QString, room);
    // Qualified because the plain name would find this slot, which takes no argument.
    const CallReading reading = nursecall::readCall(record);
    QCOMPARE(reading.kind, kind);
    QCOMPARE(reading.room, room);
}

void TestCallRecord::printable()
{
    QCOMPARE(printableField("0012"), QStringLiteral("0012"));
    // The length is passed because a plain C string would end at the NUL. The backslash is escaped
    // as well, so a field holding the text \x00 stays distinct from a NUL byte.
    QCOMPARE(printableField(QByteArray("0\0\xFC\\", 4)), QStringLiteral("0\\x00\\xfc\\x5c"));
}

void TestCallRecord::fontSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("points");
    QTest::newRow("800") << 800 << 60;
    QTest::newRow("1024") << 1024 << 80;
    QTest::newRow("1280") << 1280 << 100;
    QTest::newRow("1366") << 1366 << 120;
    QTest::newRow("1281") << 1281 << 120;
    QTest::newRow("1920") << 1920 << 120;
    // Up to 1280 a width must match exactly: 1152 is wider than 1024 and still gets 40 points, not
    // 80.
    QTest::newRow("1152") << 1152 << 40;
    QTest::newRow("1279") << 1279 << 40;
    QTest::newRow("801") << 801 << 40;
    QTest::newRow("640") << 640 << 40;
}

void TestCallRecord::fontSize()
{
    QFETCH(int, width);
    QFETCH(int, points);
    QCOMPARE(CallNotice::fontPointSize(width), points);
}

QTEST_GUILESS_MAIN(TestCallRecord)
#include "tst_callrecord.moc"
