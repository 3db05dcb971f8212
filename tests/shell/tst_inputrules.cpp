#include "common/clock.h"
#include "shell/inputrules.h"
#include "shell/timepadlogic.h"

#include <QTest>

using namespace trovix;
using namespace trovix::shell;
using namespace Qt::StringLiterals;

// Makes the enum usable as a column type: addColumn, the row stream and QFETCH in the style test
// all pass it through Qt's meta-type system. The macro has to stand at global scope, hence the
// fully qualified name.
Q_DECLARE_METATYPE(trovix::shell::KeyboardStyle)

class TestInputRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void digitInput_data();
    void digitInput();
    void filterDigits_data();
    void filterDigits();
    void caption_data();
    void caption();
    void style_data();
    void style();
    void keyboardSize_data();
    void keyboardSize();
    void fittingImageSet_data();
    void fittingImageSet();
    void bottomCentred();

    void timePress_data();
    void timePress();
    void timePressSequence();
    void timeText_data();
    void timeText();
    void startTimeZeroMeansNow_data();
    void startTimeZeroMeansNow();
    void captions();
};

// The rule has three bands. Codes below 32 and above 255 pass, so control keys such as backspace
// (8) and return (13) still work. From 32 to 255 the digits pass, and the comma passes if the flag
// is set. The rows pin both edges: 31 passes and 32 does not, 255 does not and 256 does.
void TestInputRules::digitInput_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("digit 0") << uint('0') << false << true;
    QTest::newRow("digit 9") << uint('9') << false << true;
    QTest::newRow("digit with comma mode") << uint('5') << true << true;
    QTest::newRow("comma allowed") << uint(',') << true << true;
    QTest::newRow("comma refused") << uint(',') << false << false;
    // The comma flag admits the comma alone; a decimal point stays refused in both modes.
    QTest::newRow("point refused with comma") << uint('.') << true << false;
    QTest::newRow("point refused") << uint('.') << false << false;
    QTest::newRow("blank is the first refused code") << 32u << false << false;
    QTest::newRow("letter") << uint('a') << true << false;
    QTest::newRow("minus") << uint('-') << false << false;
    QTest::newRow("DEL 127") << 127u << false << false;
    QTest::newRow("umlaut in Latin-1") << 0xFCu << false << false;
    QTest::newRow("255 is still refused") << 255u << true << false;
    QTest::newRow("backspace passes") << 8u << false << true;
    QTest::newRow("return passes") << 13u << false << true;
    QTest::newRow("31 passes") << 31u << false << true;
    QTest::newRow("256 passes") << 256u << false << true;
    QTest::newRow("euro sign passes") << 0x20ACu << false << true;
}

void TestInputRules::digitInput()
{
    QFETCH(uint, code);
    QFETCH(bool, comma);
    QFETCH(bool, accepted);
    // The table holds the code as uint, so it is cast to char32_t for the call.
    QCOMPARE(acceptsDigitInput(char32_t(code), comma), accepted);
}

void TestInputRules::filterDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("kept");

    QTest::newRow("12,5 with comma") << u"12,5"_s << true << u"12,5"_s;
    // The point (46) falls into the refused band and is dropped, not turned into a comma, so 12.5
    // becomes 125.
    QTest::newRow("12.5 with comma loses the point") << u"12.5"_s << true << u"125"_s;
    QTest::newRow("12,5 without comma") << u"12,5"_s << false << u"125"_s;
    QTest::newRow("letters and blanks") << u"a 1 b 2"_s << false << u"12"_s;
    QTest::newRow("control characters stay") << u"1\b2\r"_s << false << u"1\b2\r"_s;
    // The euro sign is 0x20AC, above 255, and so stays although it is no digit.
    QTest::newRow("above Latin-1 stays") << u"€5"_s << false << u"€5"_s;
    QTest::newRow("empty") << QString() << true << QString();
}

void TestInputRules::filterDigits()
{
    QFETCH(QString, typed);
    QFETCH(bool, comma);
    QFETCH(QString, kept);
    QCOMPARE(filterDigitInput(typed, comma), kept);
}

// Colons and minus signs are taken out wherever they stand, blanks are kept, and the rest follows
// "Eingabe -> ".
void TestInputRules::caption_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("caption");

    QTest::newRow("colon removed") << u"Name:"_s << u"Eingabe -> Name"_s;
    // Exactly one blank is a special prompt that yields the bare word without the arrow. Two
    // blanks or an empty prompt go the normal way and keep the arrow, as the last two rows show.
    QTest::newRow("single blank") << u" "_s << u"Eingabe"_s;
    QTest::newRow("minus removed") << u"Geb.-Datum:"_s << u"Eingabe -> Geb.Datum"_s;
    QTest::newRow("every colon and minus") << u"a-b:c--d::"_s << u"Eingabe -> abcd"_s;
    QTest::newRow("blanks kept") << u"Größe in cm: "_s << u"Eingabe -> Größe in cm "_s;
    QTest::newRow("two blanks are no label request") << u"  "_s << u"Eingabe ->   "_s;
    QTest::newRow("empty prompt") << QString() << u"Eingabe -> "_s;
}

void TestInputRules::caption()
{
    QFETCH(QString, prompt);
    QFETCH(QString, caption);
    QCOMPARE(keyboardCaption(prompt), caption);
}

void TestInputRules::style_data()
{
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("old");
    QTest::addColumn<KeyboardStyle>("expected");

    QTest::newRow("default: window") << false << false << KeyboardStyle::Window;
    QTest::newRow("classic: embedded") << false << true << KeyboardStyle::Embedded;
    QTest::newRow("external: none") << true << false << KeyboardStyle::None;
    // Both flags may be set at once; the external keyboard is then decisive and no on-screen
    // keyboard is chosen.
    QTest::newRow("external wins over classic") << true << true << KeyboardStyle::None;
}

void TestInputRules::style()
{
    QFETCH(bool, external);
    QFETCH(bool, old);
    QFETCH(KeyboardStyle, expected);
    // Only the two flags of the row are set; whatever else the options hold keeps its default.
    KeyboardOptions options;
    options.useExternalKeyboard = external;
    options.useOldKeyboard = old;
    QCOMPARE(keyboardStyleFor(options), expected);
}

void TestInputRules::keyboardSize_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QSize>("size");

    QTest::newRow("42") << u"42"_s << QSize(720, 240);
    QTest::newRow("52") << u"52"_s << QSize(820, 260);
    QTest::newRow("62") << u"62"_s << QSize(920, 280);
    // A set name that is not known gets the size of set 52.
    QTest::newRow("unknown set") << u"99"_s << QSize(820, 260);
}

void TestInputRules::keyboardSize()
{
    QFETCH(QString, set);
    QFETCH(QSize, size);
    QCOMPARE(embeddedKeyboardSize(set), size);
}

// The widths to compare with are those of keyboardSize_data: 720, 820 and 920. The preferred set
// is an upper limit, and smaller sets are tried until one is no wider than maxWidth.
void TestInputRules::fittingImageSet_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("62 on a wide screen") << u"62"_s << 1366 << u"62"_s;
    QTest::newRow("52 never grows") << u"52"_s << 1366 << u"52"_s;
    QTest::newRow("62 shrinks to 52") << u"62"_s << 900 << u"52"_s;
    // 820 is more than 776, so 52 is out and 42 with its 720 is taken.
    QTest::newRow("52 shrinks to 42 on 800") << u"52"_s << 776 << u"42"_s;
    QTest::newRow("exact fit") << u"52"_s << 820 << u"52"_s;
    // Even 42 is wider than 500, yet a set is still returned; callers get the smallest one and no
    // empty name.
    QTest::newRow("nothing fits: smallest") << u"62"_s << 500 << u"42"_s;
}

void TestInputRules::fittingImageSet()
{
    QFETCH(QString, preferred);
    QFETCH(int, maxWidth);
    QFETCH(QString, chosen);
    QCOMPARE(imageSetFitting(preferred, maxWidth), chosen);
}

void TestInputRules::bottomCentred()
{
    // Centred means (1024 - 824) / 2 = 100 from the left; resting on the lower edge means 768 -
    // 400 = 368 from the top.
    const QRect placed = bottomCentredRect(QRect(0, 0, 1024, 768), QSize(824, 400));
    QCOMPARE(placed, QRect(100, 368, 824, 400));
    QCOMPARE(placed.bottom(), 767);
    // The screen's own offset has to be added: 1024 + (800 - 700) / 2 = 1074.
    const QRect second = bottomCentredRect(QRect(1024, 0, 800, 600), QSize(700, 300));
    QCOMPARE(second, QRect(1074, 300, 700, 300));
}

void TestInputRules::timePress_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QTime>("expected");

    // Steps count round the day: 23:58 is minute 1438, and 1443 wraps to minute 3. Backwards,
    // 00:02 less five minutes gives -3, which is 23:57.
    QTest::newRow("23:58 + 5 min wraps") << QTime(23, 58) << u"+ 5 min"_s << QTime(0, 3);
    // An hour caption replaces the hour and leaves the minutes; a caption with a colon does the
    // reverse.
    QTest::newRow("hour 7 on 14:30") << QTime(14, 30) << u"7"_s << QTime(7, 30);
    QTest::newRow(":50 on 07:30") << QTime(7, 30) << u":50"_s << QTime(7, 50);
    QTest::newRow("00:02 - 5 min wraps back") << QTime(0, 2) << u"- 5 min"_s << QTime(23, 57);
    QTest::newRow("00:00 - 1 min") << QTime(0, 0) << u"- 1 min"_s << QTime(23, 59);
    QTest::newRow("23:59 + 1 min") << QTime(23, 59) << u"+ 1 min"_s << QTime(0, 0);
    QTest::newRow("10:00 - 5 min") << QTime(10, 0) << u"- 5 min"_s << QTime(9, 55);
    QTest::newRow("12:58 + 5 min crosses the hour") << QTime(12, 58) << u"+ 5 min"_s << QTime(13, 3);
    QTest::newRow("hour 0") << QTime(12, 34) << u"0"_s << QTime(0, 34);
    QTest::newRow("hour 23") << QTime(12, 34) << u"23"_s << QTime(23, 34);
    QTest::newRow(":00") << QTime(12, 34) << u":00"_s << QTime(12, 0);
    // From here on the captions belong to no button. They must leave the time as it was, even
    // "07", which would read as a valid hour.
    QTest::newRow("hour 24 does not exist") << QTime(12, 34) << u"24"_s << QTime(12, 34);
    QTest::newRow(":60 does not exist") << QTime(12, 34) << u":60"_s << QTime(12, 34);
    QTest::newRow("leading zero is no button") << QTime(12, 34) << u"07"_s << QTime(12, 34);
    QTest::newRow("other caption") << QTime(12, 34) << u"Fertig"_s << QTime(12, 34);
}

void TestInputRules::timePress()
{
    QFETCH(QTime, start);
    QFETCH(QString, caption);
    QFETCH(QTime, expected);
    QCOMPARE(timepad::press(start, caption), expected);
}

void TestInputRules::timePressSequence()
{
    // Each press works on the result of the one before, so hour and minute can be chosen one after
    // the other.
    QTime time(14, 30);
    time = timepad::press(time, u"7"_s);
    QCOMPARE(timepad::text(time), u"07:30"_s);
    time = timepad::press(time, u":50"_s);
    QCOMPARE(timepad::text(time), u"07:50"_s);
}

void TestInputRules::timeText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("leading zeros") << QTime(7, 5) << u"07:05"_s;
    QTest::newRow("midnight") << QTime(0, 0) << u"00:00"_s;
    QTest::newRow("seconds not shown") << QTime(23, 59, 59) << u"23:59"_s;
}

void TestInputRules::timeText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(timepad::text(time), text);
}

void TestInputRules::startTimeZeroMeansNow_data()
{
    QTest::addColumn<QTime>("requested");
    QTest::addColumn<QTime>("start");

    // A null time and midnight are both taken as "no time given" and replaced by the clock's time.
    // The first minute that can be requested as such is therefore 00:01.
    QTest::newRow("no time") << QTime() << QTime(14, 37);
    QTest::newRow("zero") << QTime(0, 0) << QTime(14, 37);
    QTest::newRow("given time, seconds dropped") << QTime(9, 15, 30) << QTime(9, 15);
    QTest::newRow("one minute past midnight") << QTime(0, 1) << QTime(0, 1);
}

void TestInputRules::startTimeZeroMeansNow()
{
    QFETCH(QTime, requested);
    QFETCH(QTime, start);
    // The clock stands at 42 seconds past, so the expected 14:37 also shows that its seconds are
    // cut off, not rounded up.
    const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 37, 42)));
    QCOMPARE(timepad::startTime(requested, clock), start);
}

void TestInputRules::captions()
{
    const QStringList hours = timepad::hourCaptions();
    // Hours are written without a leading zero, in the form press() accepts.
    QCOMPARE(hours.size(), 24);
    QCOMPARE(hours.first(), u"0"_s);
    QCOMPARE(hours.at(7), u"7"_s);
    QCOMPARE(hours.last(), u"23"_s);
    QCOMPARE(timepad::minuteCaptions(),
             QStringList({u":00"_s, u":10"_s, u":20"_s, u":30"_s, u":40"_s, u":50"_s}));
    QStringList steps = timepad::stepCaptions();
    // Sorting leaves the order of the step buttons open, so the test fixes the set of captions
    // alone. Plus sorts before minus.
    steps.sort();
    QCOMPARE(steps, QStringList({u"+ 1 min"_s, u"+ 5 min"_s, u"- 1 min"_s, u"- 5 min"_s}));
}

// A main without a GUI application is enough, since the rules deal with values such as QRect and
// QTime and create no widgets.
QTEST_GUILESS_MAIN(TestInputRules)
#include "tst_inputrules.moc"
