/*
 * Checks the settings file reader and writer from single characters up to whole files on disk. The
 * lower layers come first: the Windows-1252 conversion in both directions and the parsing of
 * Delphi style integers, on which the typed lookups rest. Then come lookups by section and key,
 * followed by edits whose result is compared byte for byte, since a file shared with another
 * program must keep its comments, unknown keys and order. The last group makes saving fail in
 * different ways and checks that the error is reported and the old file survives. Most tests are
 * table driven, each _data function feeding the test of the same name.
 */
#include "fixtures.h"
#include "shell/settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace trovix::shell;
using trovix::test::readBytes;
using trovix::test::writeBytes;

namespace {

// Encoding has to give back exactly the bytes the text was decoded from.
void expectEncodesBackTo(const QString &text, const QByteArray &bytes)
{
    // QVERIFY returns from this helper only, not from the calling test. That is enough to keep the
    // dereference below away from an empty optional, and the test is still marked as failed.
    const auto encoded = encodeWindows1252(text);
    QVERIFY(encoded.has_value());
    QCOMPARE(*encoded, bytes);
}

// A file as the main program leaves it: comments, blank lines, keys we do not know,
// German text in Windows-1252.
const QByteArray kOwnerFile =
    "; Einstellungen\r\n"
    "[System]\r\n"
    "TerminalID=00012345\r\n"
    "Unbekannt=Gr\xFC\xDF" "e\r\n"
    "\r\n"
    "[Lock]\r\n"
    "UseCom=1\r\n"
    "ComPort=3\r\n"
    "\r\n"
    "[Fremd]\r\n"
    "Wert=\x80 12\r\n";

} // namespace

// Keeps no state between tests: each one builds its own IniFile and, where it needs a disk, its
// own temporary folder, so they can run singly and in any order.
class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windows1252EveryByteRoundTrips();
    void windows1252Characters_data();
    void windows1252Characters();
    void windows1252RefusesWhatItCannotHold_data();
    void windows1252RefusesWhatItCannotHold();
    void delphiInt_data();
    void delphiInt();
    void lookup_data();
    void lookup();
    void booleans_data();
    void booleans();
    void integers_data();
    void integers();
    void missingFileGivesDefaults();
    void garbageNeverCrashes_data();
    void garbageNeverCrashes();
    void unchangedFileIsWrittenByteForByte();
    void lfFileIsWrittenWithCrlf();
    void setValueEditsInPlace_data();
    void setValueEditsInPlace();
    void removeKeyAndSection();
    void umlautStaysOneByteOnDisk();
    void unwritableCharacterFailsAndLeavesFileAlone();
    void fullDiskFailsAndKeepsTheOldFile_data();
    void fullDiskFailsAndKeepsTheOldFile();
    void lineBreakInValueFails_data();
    void lineBreakInValueFails();
    void sectionsAndKeys();
};

void TestIniFile::windows1252EveryByteRoundTrips()
{
    // Covers all 256 values, including NUL, the line end bytes and those to which Windows-1252
    // gives no character. The size check makes sure that each byte becomes exactly one QChar.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), 256);
    expectEncodesBackTo(text, all);
}

void TestIniFile::windows1252Characters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("u umlaut") << QByteArray("\xFC") << QStringLiteral("ü");
    QTest::newRow("sharp s") << QByteArray("\xDF") << QStringLiteral("ß");
    QTest::newRow("capital A umlaut") << QByteArray("\xC4") << QStringLiteral("Ä");
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("low quote") << QByteArray("\x84") << QStringLiteral("„");
    QTest::newRow("en dash") << QByteArray("\x96") << QStringLiteral("–");
    // A byte without a character in the code page decodes to the control character of the same
    // number, here U+0081. Without such a mapping the byte would be lost when the file is written
    // back.
    QTest::newRow("undefined 0x81") << QByteArray("\x81") << QString(QChar(0x81));
    QTest::newRow("undefined 0x9D") << QByteArray("\x9D") << QString(QChar(0x9D));
    QTest::newRow("superscript two") << QByteArray("kg/m\xB2") << QStringLiteral("kg/m²");
}

void TestIniFile::windows1252Characters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeWindows1252(bytes), text);
    expectEncodesBackTo(text, bytes);
}

// The second column is the first character that does not fit. In the first row that is U+0141,
// although the last letter, U+017A, cannot be held either.
void TestIniFile::windows1252RefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("bad");
    QTest::newRow("polish l") << QStringLiteral("Łódź") << QChar(0x141);
    // Byte 0x80 already stands for the euro sign. If U+0080 were written as 0x80 too, it would
    // come back as a different character, so it has to be refused.
    QTest::newRow("C1 that 1252 uses for the euro") << QString(QChar(0x80)) << QChar(0x80);
    QTest::newRow("replacement character") << QStringLiteral("a\uFFFDb") << QChar(0xFFFD);
    QTest::newRow("cyrillic") << QStringLiteral("Ж") << QChar(0x416);
}

void TestIniFile::windows1252RefusesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QChar, bad);
    QChar found;
    QVERIFY(!encodeWindows1252(text, &found).has_value());
    QCOMPARE(found, bad);
}

// The accepted forms are an optional sign with decimal digits, or hex after $ or 0x. A single
// character that does not belong makes the whole text invalid; nothing is parsed up to the first
// bad spot.
void TestIniFile::delphiInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("one") << "1" << true << 1;
    QTest::newRow("leading zeros") << "0100" << true << 100;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("dollar hex") << "$0000FF" << true << 255;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    QTest::newRow("hex lower case") << "$ff" << true << 255;
    // Hex covers the full 32 bits and is then read as signed, so all bits set gives -1. One digit
    // more, as in $100000000, is an overflow and fails.
    QTest::newRow("hex all bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 by itself does not fit an int, so its negation
    // would have a wider type.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("hex too large") << "$100000000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("word") << "True" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("hex digit in decimal") << "1F" << false << 0;
    // Unicode counts U+0661 as a decimal digit, so a parser built on QChar::isDigit() would let it
    // through. Only the ASCII digits may pass.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661") << false << 0;
}

void TestIniFile::delphiInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto parsed = parseDelphiInt(text);
    QCOMPARE(parsed.has_value(), ok);
    // The value column is a mere filler in rows that must fail, and dereferencing an empty
    // optional is undefined.
    if (ok)
        QCOMPARE(*parsed, value);
}

void TestIniFile::lookup_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Marks rows where the key must not be found. The text appears in no row's content, so a
    // missing key stays distinct from one with an empty value. lookup() passes the same text as
    // default, so the two must stay equal.
    const QString missing = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[A]\r\nK=v\r\n") << "A" << "K" << "v";
    QTest::newRow("section case") << QByteArray("[interface]\r\nK=v\r\n") << "Interface" << "K" << "v";
    QTest::newRow("key case") << QByteArray("[Interface]\r\nUseTransKeyboard=0\r\n") << "Interface"
                              << "UseTranskeyboard" << "0";
    QTest::newRow("LF only") << QByteArray("[A]\nK=v\nL=w\n") << "A" << "L" << "w";
    QTest::newRow("no final line break") << QByteArray("[A]\r\nK=v") << "A" << "K" << "v";
    QTest::newRow("blanks around") << QByteArray("  [ A ]  \r\n  K  =  v w  \r\n") << "A" << "K" << "v w";
    QTest::newRow("tab around") << QByteArray("[A]\r\n\tK\t=\tv\t\r\n") << "A" << "K" << "v";
    QTest::newRow("double quotes") << QByteArray("[A]\r\nK=\" v \"\r\n") << "A" << "K" << " v ";
    QTest::newRow("single quotes") << QByteArray("[A]\r\nK='v'\r\n") << "A" << "K" << "v";
    QTest::newRow("unmatched quote") << QByteArray("[A]\r\nK=\"v\r\n") << "A" << "K" << "\"v";
    QTest::newRow("equals in value") << QByteArray("[A]\r\nK=a=b\r\n") << "A" << "K" << "a=b";
    QTest::newRow("empty value is not missing") << QByteArray("[A]\r\nK=\r\n") << "A" << "K" << "";
    QTest::newRow("duplicate key: first wins") << QByteArray("[A]\r\nK=1\r\nk=2\r\n") << "A" << "K" << "1";
    // The second [A] is not merged into the first, so a K that stands only there counts as
    // missing.
    QTest::newRow("duplicate section: first only") << QByteArray("[A]\r\nX=1\r\n[B]\r\n[A]\r\nK=2\r\n") << "A"
                                                   << "K" << missing;
    QTest::newRow("key in other section") << QByteArray("[A]\r\n[B]\r\nK=v\r\n") << "A" << "K" << missing;
    QTest::newRow("comment") << QByteArray("[A]\r\n;K=v\r\n") << "A" << "K" << missing;
    QTest::newRow("comment key") << QByteArray("[A]\r\n;K=v\r\n") << "A" << ";K" << missing;
    QTest::newRow("before any section") << QByteArray("K=v\r\n[A]\r\n") << "A" << "K" << missing;
    QTest::newRow("garbage between") << QByteArray("[A]\r\n%%%\r\nno equals\r\nK=v\r\n") << "A" << "K" << "v";
    QTest::newRow("empty key") << QByteArray("[A]\r\n=v\r\n") << "A" << "" << missing;
    // A line that opens a bracket without closing it is no section head. The current section goes
    // on, and K still belongs to A.
    QTest::newRow("bracket without end") << QByteArray("[A]\r\n[B\r\nK=v\r\n") << "A" << "K" << "v";
    // The literal is split after \xDF because e is a hex digit and would otherwise be taken into
    // the escape.
    QTest::newRow("windows-1252 text") << QByteArray("[A]\r\nK=Gr\xFC\xDF" "e\r\n") << "A" << "K"
                                       << QStringLiteral("Grüße");
    QTest::newRow("umlaut in key") << QByteArray("[A]\r\n\xC4nderung=1\r\n") << "A" << QStringLiteral("änderung")
                                   << "1";
    // The three bytes EF BB BF stand right before the bracket. Unless they are skipped, the first
    // line is no section head and all of section A is lost.
    QTest::newRow("UTF-8 mark before first section") << QByteArray("\xEF\xBB\xBF[A]\r\nK=v\r\n") << "A" << "K"
                                                     << "v";
    QTest::newRow("empty file") << QByteArray() << "A" << "K" << missing;
}

void TestIniFile::lookup()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    IniFile ini;
    ini.loadFromBytes(content);
    QCOMPARE(ini.value(section, key, QStringLiteral("<default>")), expected);
    // contains() has to agree with value(): true for a key with an empty value, false wherever the
    // default came back.
    QCOMPARE(ini.contains(section, key), expected != QStringLiteral("<default>"));
}

// A boolean is read as an integer first. Any number other than zero is true, so 2, -1 and $10 are
// too, while 00 is false. Text that is no number, such as True, and an empty or missing value give
// the fallback, which is why those cases appear once with each fallback.
void TestIniFile::booleans_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("B=1") << false << true;
    QTest::newRow("0") << QByteArray("B=0") << true << false;
    QTest::newRow("2 counts as true") << QByteArray("B=2") << false << true;
    QTest::newRow("-1 counts as true") << QByteArray("B=-1") << false << true;
    QTest::newRow("00 is zero") << QByteArray("B=00") << true << false;
    QTest::newRow("hex non-zero") << QByteArray("B=$10") << false << true;
    QTest::newRow("True is no number, default true") << QByteArray("B=True") << true << true;
    QTest::newRow("True is no number, default false") << QByteArray("B=True") << false << false;
    QTest::newRow("empty, default true") << QByteArray("B=") << true << true;
    QTest::newRow("empty, default false") << QByteArray("B=") << false << false;
    QTest::newRow("missing, default true") << QByteArray("X=0") << true << true;
    QTest::newRow("missing, default false") << QByteArray("X=1") << false << false;
    QTest::newRow("blanks around") << QByteArray("B =  0 ") << true << false;
}

void TestIniFile::booleans()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    IniFile ini;
    // The row supplies just the key line; the section head around it is the same for all rows.
    ini.loadFromBytes("[S]\r\n" + line + "\r\n");
    QCOMPARE(ini.boolValue(QStringLiteral("S"), QStringLiteral("B"), fallback), expected);
}

// 42 is the fallback that integers() passes. It shows up for a word, an empty value, a missing key
// and a number beyond 32 bits, which is neither clipped nor wrapped.
void TestIniFile::integers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QByteArray("N=5") << 5;
    QTest::newRow("negative") << QByteArray("N=-1") << -1;
    QTest::newRow("word") << QByteArray("N=fünf") << 42;
    QTest::newRow("empty") << QByteArray("N=") << 42;
    QTest::newRow("missing") << QByteArray("M=3") << 42;
    QTest::newRow("overflow") << QByteArray("N=99999999999") << 42;
}

void TestIniFile::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    IniFile ini;
    ini.loadFromBytes("[S]\r\n" + line + "\r\n");
    QCOMPARE(ini.intValue(QStringLiteral("S"), QStringLiteral("N"), 42), expected);
}

void TestIniFile::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    IniFile ini;
    // Filled first on purpose: a failed load() must also drop what the object held before,
    // otherwise K would still return v below.
    ini.loadFromBytes("[A]\r\nK=v\r\n");
    QVERIFY(!ini.load(dir.filePath(QStringLiteral("nicht-da.INI"))));
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    QVERIFY(ini.sections().isEmpty());
    // A folder where the file should be cannot be read either.
    QVERIFY(!ini.load(dir.path()));
    QCOMPARE(ini.intValue(QStringLiteral("A"), QStringLiteral("K"), 7), 7);
}

void TestIniFile::garbageNeverCrashes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray binary;
    // 131 is odd, so each run of 256 steps passes through every byte value once, and 4096 steps
    // make 16 such runs. The sequence starts 7, 138, 13 and is the same on each run, so a failure
    // can be repeated.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) & 0xFF));
    QTest::newRow("binary") << binary;
    // The length is given because the constructor would otherwise stop at the first NUL and keep
    // just "[A]". It has to be adjusted if the literal changes.
    QTest::newRow("NUL bytes") << QByteArray("[A]\0\r\nK\0=\0v\r\n", 13);
    QTest::newRow("only brackets") << QByteArray("[[[]]]\r\n]\r\n[\r\n[]\r\n=\r\n");
    // A CR without LF does not end a line, so this whole text is one line and yields neither a
    // section nor a key.
    QTest::newRow("lone CRs") << QByteArray("\r\r\r[A]\rK=v\r");
    QTest::newRow("UTF-16 with mark") << QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0v\0", 18);
}

// Loading succeeds for any readable file, whatever it holds. In all these rows K cannot be found
// in A, so both lookups have to give their defaults.
void TestIniFile::garbageNeverCrashes()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kaputt.INI"));
    QVERIFY(writeBytes(path, bytes));
    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(ini.boolValue(QStringLiteral("A"), QStringLiteral("K"), true), true);
    // What we could not understand is written back as it came; only line ends change,
    // and a second round changes nothing more.
    const auto out = ini.toBytes();
    QVERIFY(out.has_value());
    // Takes its argument by value because replace() changes the array in place. With CR and LF
    // gone from both sides, any other byte that was dropped, added or changed shows up.
    auto withoutLineEnds = [](QByteArray b) { return b.replace('\r', "").replace('\n', ""); };
    QCOMPARE(withoutLineEnds(*out), withoutLineEnds(bytes));
    IniFile again;
    again.loadFromBytes(*out);
    // Reading the output again and writing it once more must give the same bytes, so repeated
    // saves cannot make a damaged file drift.
    QCOMPARE(*again.toBytes(), *out);
}

// The key is set under lower case names to the value it already has. The lookup ignores case, and
// the file's own spelling, Lock and ComPort, must stay as it was.
void TestIniFile::unchangedFileIsWrittenByteForByte()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.INI"));
    const QString out = dir.filePath(QStringLiteral("out.INI"));
    QVERIFY(writeBytes(in, kOwnerFile));
    IniFile ini;
    QVERIFY(ini.load(in));
    // Setting a value to what it already is changes nothing either.
    ini.setValue(QStringLiteral("lock"), QStringLiteral("comport"), QStringLiteral("3"));
    QVERIFY(ini.save(out));
    QCOMPARE(readBytes(out), kOwnerFile);
}

void TestIniFile::lfFileIsWrittenWithCrlf()
{
    IniFile ini;
    ini.loadFromBytes("[A]\nK=v\n\n; c\n");
    // The blank line and the comment get CRLF as well, not just the lines that hold keys.
    QCOMPARE(*ini.toBytes(), QByteArray("[A]\r\nK=v\r\n\r\n; c\r\n"));
}

void TestIniFile::setValueEditsInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("assignments");  // "key=value", set in this order
    QTest::addColumn<QByteArray>("after");

    // The names are given in other cases than in the file, whose spelling must survive. The
    // expected text is made from a copy, as replace() works in place and kOwnerFile is const.
    QTest::newRow("changed value touches only its line")
        << kOwnerFile << "LOCK" << QStringList{"COMPORT=5"}
        << QByteArray(kOwnerFile).replace("ComPort=3", "ComPort=5");
    // The new line goes before the blank line that separates the sections, not after it, so the
    // gap before [Fremd] stays.
    QTest::newRow("new key goes behind the last entry of its section")
        << kOwnerFile << "Lock" << QStringList{"ComBaud=9600"}
        << QByteArray(kOwnerFile).replace("ComPort=3\r\n", "ComPort=3\r\nComBaud=9600\r\n");
    QTest::newRow("new key in an empty section goes right below its head")
        << QByteArray("[Leer]\r\n\r\n[Andere]\r\n") << "Leer" << QStringList{"K=v"}
        << QByteArray("[Leer]\r\nK=v\r\n\r\n[Andere]\r\n");
    // Two assignments show that only the first creates the section; the second finds it and goes
    // below A=1.
    QTest::newRow("new section goes to the end")
        << kOwnerFile << "Neu" << QStringList{"A=1", "B=2"} << kOwnerFile + "[Neu]\r\nA=1\r\nB=2\r\n";
}

void TestIniFile::setValueEditsInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QStringList, assignments);
    QFETCH(QByteArray, after);
    IniFile ini;
    ini.loadFromBytes(before);
    for (const QString &assignment : assignments) {
        // Splits at the first equals sign, as the reader does: COMPORT=5 gives the key COMPORT and
        // the value 5, and later equals signs would stay in the value.
        const qsizetype equals = assignment.indexOf(u'=');
        ini.setValue(section, assignment.left(equals), assignment.mid(equals + 1));
    }
    QCOMPARE(*ini.toBytes(), after);
}

// Each removal is tried twice, since the return value tells whether there was something to remove.
// In the result the blank line before [Fremd] is still there, because it belongs to the end of
// Lock and not to the removed section.
void TestIniFile::removeKeyAndSection()
{
    IniFile ini;
    ini.loadFromBytes(kOwnerFile);
    QVERIFY(ini.remove(QStringLiteral("system"), QStringLiteral("unbekannt")));
    QVERIFY(!ini.remove(QStringLiteral("system"), QStringLiteral("unbekannt")));
    QVERIFY(!ini.contains(QStringLiteral("System"), QStringLiteral("Unbekannt")));
    QVERIFY(ini.removeSection(QStringLiteral("fremd")));
    QVERIFY(!ini.removeSection(QStringLiteral("fremd")));
    QCOMPARE(*ini.toBytes(), QByteArray("; Einstellungen\r\n[System]\r\nTerminalID=00012345\r\n\r\n"
                                        "[Lock]\r\nUseCom=1\r\nComPort=3\r\n\r\n"));
}

void TestIniFile::umlautStaysOneByteOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u.INI"));
    IniFile ini;
    ini.setValue(QStringLiteral("Interface"), QStringLiteral("DiaShowDir"), QStringLiteral("C:\\Bilder\\Grüße"));
    QVERIFY(ini.save(path));
    const QByteArray bytes = readBytes(path);
    QCOMPARE(bytes, QByteArray("[Interface]\r\nDiaShowDir=C:\\Bilder\\Gr\xFC\xDF" "e\r\n"));
    QVERIFY(bytes.contains('\xFC'));
    // C3 BC is the UTF-8 form of the same letter. The program sharing the file reads one byte per
    // character and would show two wrong ones.
    QVERIFY(!bytes.contains("\xC3\xBC"));

    IniFile again;
    QVERIFY(again.load(path));
    QCOMPARE(again.value(QStringLiteral("interface"), QStringLiteral("diashowdir")),
             QStringLiteral("C:\\Bilder\\Grüße"));
}

// The disk fills up while the settings are written: the save fails with the reason,
// the file keeps what it held, and nothing half written is left beside it. Two ways to
// fill a disk: a file size limit for this process (anyone may set one), and a small
// tmpfs filled to the brim (only where this test may mount one).
void TestIniFile::fullDiskFailsAndKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full tmpfs") << true;
}

void TestIniFile::fullDiskFailsAndKeepsTheOldFile()
{
    QFETCH(bool, tmpfs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    if (tmpfs) {
        folder = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        // The QSKIP return happens before the guard below exists, so no unmount is tried for a
        // mount that never took place.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k") != 0)
            QSKIP("no tmpfs can be mounted here (that needs root); the file size limit stands for a full disk");
    }
    // Declared after dir, so it runs before the temporary folder is deleted, also when a check
    // fails and returns early. MNT_DETACH takes the mount out of the tree even if something in it
    // is still in use.
    const auto unmount = qScopeGuard([&] {
        if (tmpfs)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });
    const QString path = QDir(folder).filePath(QStringLiteral("DuzirUreduzid.INI"));
    QVERIFY(writeBytes(path, kOwnerFile));
    IniFile ini;
    QVERIFY(ini.load(path));
    // 3000 characters make the new content larger than the 1024 byte limit used below, while the
    // old content fits well within it.
    ini.setValue(QStringLiteral("Interface"), QStringLiteral("DiaShowDir"), QString(3000, QLatin1Char('x')));

    QString error;
    // Starts as true so that the check for failure passes only if save() really ran and returned
    // false.
    bool saved = true;
    if (tmpfs) {
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // The work is all in the condition. QFile buffers, so write() alone can report success on
        // a full disk; flush() hands each block to the system, and the loop ends when one no
        // longer fits.
        while (filler.write(QByteArray(1024, '\0')) == 1024 && filler.flush()) {
        }
        filler.close();
        saved = ini.save(path, &error);
    } else {
        // Past the limit a write fails as on a full disk (the signal it would raise is
        // ignored meanwhile); the limit is lifted again at once.
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error
        // instead, which is the case to be tested.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Copied so that the hard limit stays as it is. Lowering just the soft limit lets an
        // ordinary user raise it again afterwards.
        rlimit small = before;
        small.rlim_cur = 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The limit applies to the whole process, test log included, so nothing but the save
        // happens while it is in force. The result is checked after it has been lifted.
        saved = ini.save(path, &error);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    }
    QVERIFY(!saved);
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(readBytes(path), kOwnerFile);
    QStringList left = QDir(folder).entryList(QDir::Files);
    // Exists only in the tmpfs row; in the other one this removes nothing. What is left must be
    // the settings file alone, without a temporary file from the failed save.
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QStringLiteral("DuzirUreduzid.INI")});
}

// The character is refused when the text is encoded, and by then the target must not have been
// opened for writing. The message has to contain the code point, 0141 for the first letter, so
// that the user can find the culprit.
void TestIniFile::unwritableCharacterFailsAndLeavesFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.INI"));
    QVERIFY(writeBytes(path, kOwnerFile));
    IniFile ini;
    QVERIFY(ini.load(path));
    ini.setValue(QStringLiteral("System"), QStringLiteral("ByUser"), QStringLiteral("Łukasz"));
    QString error;
    QVERIFY(!ini.save(path, &error));
    QVERIFY2(error.contains(QStringLiteral("0141")), qPrintable(error));
    QCOMPARE(readBytes(path), kOwnerFile);
}

// A line break inside a name or value would split the line when the file is read again. In the
// last row the text after the break would even look like a new section head.
void TestIniFile::lineBreakInValueFails_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "A" << "K" << "zwei\nZeilen";
    QTest::newRow("CR in value") << "A" << "K" << "zwei\rZeilen";
    QTest::newRow("CRLF at the end") << "A" << "K" << "eins\r\n";
    QTest::newRow("LF in key") << "A" << "K\nL" << "v";
    QTest::newRow("LF in new section") << "A\n[B" << "K" << "v";
}

void TestIniFile::lineBreakInValueFails()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    IniFile ini;
    // A lone CR that came with the file is the owner's business and is written back.
    ini.loadFromBytes("[A]\r\nalt=a\rb\r\n");
    QVERIFY(ini.toBytes().has_value());
    // setValue() reports nothing here; the refusal comes from toBytes(), which save() callers
    // would meet as a failed save.
    ini.setValue(section, key, value);
    QString error;
    QVERIFY(!ini.toBytes(&error).has_value());
    QVERIFY(!error.isEmpty());
}

void TestIniFile::sectionsAndKeys()
{
    IniFile ini;
    // The extra [lock] is listed as a section of its own in its own spelling, but keys() looks at
    // the first match only, so Spaet does not appear.
    ini.loadFromBytes(kOwnerFile + "[lock]\r\nSpaet=1\r\n");
    QCOMPARE(ini.sections(), (QStringList{"System", "Lock", "Fremd", "lock"}));
    QCOMPARE(ini.keys(QStringLiteral("LOCK")), (QStringList{"UseCom", "ComPort"}));
    QVERIFY(ini.keys(QStringLiteral("Nichts")).isEmpty());
    QVERIFY(ini.hasSection(QStringLiteral("fremd")));
    QVERIFY(!ini.hasSection(QStringLiteral("Nichts")));
}

// Nothing here needs a window, so this main creates a QCoreApplication and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
