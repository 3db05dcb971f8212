// The report page in both modes on real tables: opening, a new report with its number
// from range 14 (and none without one), the enabling rules with and without KZ5 and by
// rights level, the course-status picture, cancellation, the resident change, and the
// rich-text body kept byte for byte unless the nurse changes it.

#include "reportfixture.h"

#include "common/rtfreader.h"
#include "reports/reportnumber.h"

#include <QtEndian>

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

// Three reports of resident 7 (the last one the nurse's own of today) and one of resident 8.
QList<demo::NamedRow> someReports()
{
    // The identifiers and days ascend together, so after the filter on resident 7 the last record
    // is 11004, of today. 11002 sits between the others on purpose: a filter that failed would
    // change both the record count and the neighbours. Tests index this list directly (rows[2] is
    // 11003), so a changed order breaks them.
    return {ReportFixture::reportRow(11001, 3, QStringLiteral("MK")),
            ReportFixture::reportRow(11002, 2, QStringLiteral("AH"), {}, 8),
            ReportFixture::reportRow(11003, 1, QStringLiteral("SB")),
            ReportFixture::reportRow(11004, 0, QStringLiteral("SB"))};
}

// Reads one pixel straight from the file bytes. It holds just for an uncompressed picture 32
// pixels wide with 24 bits a pixel: 32 * 3 = 96 bytes a row is a multiple of four, so rows need no
// padding. x and y must lie in 0..31 and the array must not be empty, because nothing is checked
// here. Pixel (16, 26) starts at byte 54 + (26 * 32 + 16) * 3 = 2598.
QColor pixelOf(const QByteArray &bmp, int x, int y)
{
    const auto *p = reinterpret_cast<const uchar *>(bmp.constData()) + 54 + (y * 32 + x) * 3;
    // The file stores blue, green, red, so the three bytes are turned round for QColor.
    return QColor(p[2], p[1], p[0]);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The test functions build their own ReportFixture and page, so no table, counter or
// prompt carries over from one test or data row to the next, and their order does not matter.
class TestReportPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opening_data();
    void opening();
    void missingTable_data();
    void missingTable();
    void newReportDefaults();
    void newNoteDefaults();
    void noNumberNoReport();
    void enablingRules_data();
    void enablingRules();
    void freshRecordUnderKz5();
    void handoverModeHasNoReportControls();
    void coursePictures_data();
    void coursePictures();
    void navigator();
    void cancellation_data();
    void cancellation();
    void residentChange();
    void unchangedBodyIsNeverRewritten();
    void editedBodyIsWrittenAsRtf();
    void bodyNotUnderstoodIsKept();
    void historyGrid();
    void historyGridPictures_data();
    void historyGridPictures();
    void moveToKey_data();
    void moveToKey();
};

void TestReportPage::opening_data()
{
    // The columns must stand in the order and with the types of the values streamed into each row
    // below, since Qt Test checks both when the row is filled. The mode travels as an int and is
    // cast back to ReportMode in opening().
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("textLabel");
    QTest::addColumn<bool>("reportControls");
    QTest::newRow("Berichte") << int(ReportMode::Reports) << "PGM_Start: Berichte" << "Berichte" << "0032"
                              << "PD_Berichte.DB" << "Berichte (Historie)" << "Bericht" << "Bericht" << true;
    QTest::newRow("Info an Schichtübergabe")
        << int(ReportMode::Handover) << "PGM_Start: Info an Schichtübergabe" << "Info an Schichtübergabe" << "0034"
        << "PD_Schicht.DB" << "Info an Schichtübergabe (Historie)" << "Info an Schichtübergabe"
        << "Schichtübergabeinformationen" << false;
}

// Runs the same checks for both modes, with the expectations taken from the data row or chosen by
// the mode. Both tables are filled beforehand, so a page that opened the wrong one would show up
// in the file name, the record count and the text.
void TestReportPage::opening()
{
    QFETCH(int, mode);
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QString, topic);
    QFETCH(QString, fileName);
    QFETCH(QString, tab);
    QFETCH(QString, heading);
    QFETCH(QString, textLabel);
    QFETCH(bool, reportControls);
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    QVERIFY(f.writeNotes({ReportFixture::noteRow(1, QStringLiteral("MK"), QStringLiteral("Notiz 1")),
                          ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("Notiz 2")),
                          ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("Notiz 3"), 8)}));
    ReportPage page(f.environment(), f.dialogs.make());
    // Each mode has its own entry button on the page; the argument is the rights level, the same
    // value that enablingRules() varies.
    QVERIFY(mode == int(ReportMode::Reports) ? page.PgmBTN2Click(3) : page.PgmBTN17Click(3));
    QCOMPARE(page.mode(), ReportMode(mode));
    // Compares the whole list, so opening has to log this one line and nothing beside it.
    QCOMPARE(f.events, QStringList{line});
    QCOMPARE(f.protocol.help().title, program);
    QCOMPARE(f.protocol.help().topic, topic);
    QVERIFY(f.documentationPage);
    QCOMPARE(page.frame().description().fileName, fileName);
    QCOMPARE(page.frame().filterText(), QStringLiteral("BNR=7"));
    QVERIFY(page.frame().isTimeField(u"Uhrzeit"));
    // Positioned on the last of the resident's records.
    QCOMPARE(page.frame().table()->recordCount(), mode == int(ReportMode::Reports) ? 3 : 2);
    QCOMPARE(page.frame().text(u"Kurzbeschreibung"),
             mode == int(ReportMode::Reports) ? QStringLiteral("Bericht 11004") : QStringLiteral("Notiz 2"));
    // The last flags mirror each other: the course panel, text block, signal controls and report
    // grid follow the Reports mode, while the handover grid is visible exactly when they are not.
    const ReportPageLayout layout = page.layout();
    QCOMPARE(layout.historyTab, tab);
    QCOMPARE(layout.heading, heading);
    QCOMPARE(layout.textLabel, textLabel);
    QCOMPARE(layout.coursePanelVisible, reportControls);
    QCOMPARE(layout.textBlockVisible, reportControls);
    QCOMPARE(layout.signalControlsVisible, reportControls);
    QCOMPARE(layout.reportGridVisible, reportControls);
    QCOMPARE(layout.handoverGridVisible, !reportControls);
    // Leaving the page also closes its table, which the next line checks.
    QVERIFY(page.OKBtnClick());
    QVERIFY(!page.frame().tableOpen());
}

void TestReportPage::missingTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Berichte") << int(ReportMode::Reports);
    QTest::newRow("Info an Schichtübergabe") << int(ReportMode::Handover);
}

// No table is written here, yet the page still opens. What must fail is the work on records: no
// new record, no course start, and no message for the user either.
void TestReportPage::missingTable()
{
    QFETCH(int, mode);
    ReportFixture f;
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.open(ReportMode(mode), 4));
    QVERIFY(page.isOpen());
    QVERIFY(!page.frame().tableOpen());
    QVERIFY(!page.NewBTNClick());
    QCOMPARE(page.controls().navigator, protocols::NavigatorState());
    QVERIFY(!page.report().courseStartClick());
    QVERIFY(f.prompter.shown.isEmpty());
    // The counter still stands at its first value, so the refusal comes before a number is drawn.
    // Drawing first would use up a number for a report that does not exist.
    QCOMPARE(f.nextNumber(), 23768);
}

// Checks the defaults on the unsaved record first, then draws a second number on a reopened page
// and reads both reports back from the table.
void TestReportPage::newReportDefaults()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.NewBTNClick());
    // A reference, so the checks below read the live record as NewBTNClick() left it. The time of
    // 09:15 and the initials SB come from the fixture, which keeps the expected values independent
    // of the real clock.
    const protocols::ProtocolFrame &r = page.frame();
    QVERIFY(r.isInserting());
    QCOMPARE(r.value(u"Datum").toDate(), f.today());
    QCOMPARE(r.value(u"Uhrzeit").toTime(), QTime(9, 15));
    QCOMPARE(r.value(u"BNR").toInt(), 7);
    QCOMPARE(r.text(u"KUERZEL"), QStringLiteral("SB"));
    QCOMPARE(r.text(u"SCHICHT"), QStringLiteral("Frühschicht"));
    QCOMPARE(r.text(u"SCHICHTCOLOR"), QStringLiteral("clGreen"));
    QCOMPARE(r.value(u"MasterID").toInt(), 23768);
    for (const char16_t *flag : {u"B", u"V", u"E"})
        QCOMPARE(r.value(flag), data::Value(false));
    // The number is drawn when the report is begun, not when it is saved: the counter has moved
    // from 23768 to 23769 although OKBtnClick() has not run yet.
    QCOMPARE(f.nextNumber(), 23769);
    // There is no separate save step: leaving the page stores the pending record, and the row
    // count further down depends on that.
    QVERIFY(page.OKBtnClick());
    // A second report gets the next number.
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.NewBTNClick());
    QCOMPARE(page.frame().value(u"MasterID").toInt(), 23769);
    QVERIFY(page.OKBtnClick());
    const QList<test::TableRow> rows = f.reportRows();
    // Four rows from someReports() plus the two new ones, which are appended in the order they
    // were made and so stand at 4 and 5. Rows read back from the table are keyed by upper-case
    // names, while the frame is asked with the mixed-case ones.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(4).value(QStringLiteral("MASTERID")).toInt(), 23768);
    QCOMPARE(rows.at(5).value(QStringLiteral("MASTERID")).toInt(), 23769);
    // BEZUG has to be null and not 0, as the new report carries no course mark.
    QVERIFY(data::isNull(rows.at(5).value(QStringLiteral("BEZUG"))));
}

void TestReportPage::newNoteDefaults()
{
    ReportFixture f;
    // An empty list still creates the table. Without it NewBTNClick() would refuse, as in
    // missingTable().
    QVERIFY(f.writeNotes({}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN17Click(3));
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.setBody(richtext::Document::fromPlainText(u"Bitte morgen früh wiegen.")));
    QVERIFY(page.OKBtnClick());
    const QList<test::TableRow> rows = f.noteRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(QStringLiteral("DATUM")).toDate(), f.today());
    QCOMPARE(rows.at(0).value(QStringLiteral("UHRZEIT")).toTime(), QTime(9, 15));
    QCOMPARE(rows.at(0).value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(rows.at(0).value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(rows.at(0).value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
    // Goes through readRichText() because the stored text may carry formatting codes; what counts
    // is that the plain text survives the way to the table and back.
    QCOMPARE(richtext::readRichText(rows.at(0).value(QStringLiteral("BERICHT")).toString()).document.plainText(),
             QStringLiteral("Bitte morgen früh wiegen."));
    // No number is drawn for a handover note.
    QCOMPARE(f.nextNumber(), 23768);
}

// A report without a number must not come into being. The page opens as usual, and the failure
// shows when a new report is asked for: one error with just an OK button, no record in insertion,
// and still four rows in the table afterwards.
void TestReportPage::noNumberNoReport()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    // The removal is itself verified. If the file had another name or place, the test would
    // otherwise go on with a working counter and fail somewhere misleading.
    QVERIFY(QFile::remove(f.clientFolder() + QStringLiteral("/GP_AutoWerte.DB")));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(!page.NewBTNClick());
    QVERIFY(!page.frame().isInserting());
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.at(0).kind, shell::MessageKind::Error);
    QCOMPARE(f.prompter.shown.at(0).buttons, shell::Buttons(shell::Button::Ok));
    QCOMPARE(f.prompter.shown.at(0).text,
             QStringLiteral("Es war nicht möglich für den Bereich Berichte, eine automatisch generierte Nummer (AutoID) "
                            "von der Datenbank zu beziehen. Das Erfassen eines neuen Datensatzes ist nicht möglich. Falls "
                            "dieser Fehler erneut beim Anlegen eines neuen Datensatzes auftreten sollte, wenden Sie sich "
                            "bitte an Ihren Systemverantwortlichen oder an Hersteller."));
    QVERIFY(page.OKBtnClick());
    QCOMPARE(f.reportRows().size(), 4);
}

void TestReportPage::enablingRules_data()
{
    // The first six columns describe the situation, the last four the expected state of the
    // controls. Each row changes little against a neighbour, so a failing row points to the one
    // condition that broke.
    QTest::addColumn<bool>("kz5");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("mark");
    // signal button, label and text block; the three course buttons; remove; view
    QTest::addColumn<bool>("signal");
    QTest::addColumn<bool>("course");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("view");

    // Without KZ5 the day of an own report does not matter, but cancelling it turns the signal and
    // course controls off. With KZ5 it is the other way round: yesterday's report is closed, while
    // today's stays enabled even when cancelled. Another user's report is off in both cases, even
    // at level 4. Level 2 keeps the signal controls but loses the course buttons.
    QTest::newRow("own today") << false << 3 << 0 << "SB" << false << "" << true << true << false << false;
    QTest::newRow("own today, KZ5") << true << 3 << 0 << "SB" << false << "" << true << true << false << false;
    QTest::newRow("own today, level 2") << false << 2 << 0 << "SB" << false << "" << true << false << false << false;
    QTest::newRow("own yesterday") << false << 3 << 1 << "SB" << false << "" << true << true << false << false;
    QTest::newRow("own yesterday, KZ5") << true << 3 << 1 << "SB" << false << "" << false << false << false << false;
    QTest::newRow("other's today") << false << 4 << 0 << "MK" << false << "" << false << false << false << false;
    QTest::newRow("other's today, KZ5") << true << 4 << 0 << "MK" << false << "" << false << false << false << false;
    QTest::newRow("own cancelled today") << false << 3 << 0 << "SB" << true << "" << false << false << false << false;
    QTest::newRow("own cancelled today, KZ5") << true << 3 << 0 << "SB" << true << "" << true << true << false << false;
    QTest::newRow("own cancelled yesterday, KZ5") << true << 3 << 1 << "SB" << true << "" << false << false << false
                                                  << false;
    // A mark swaps the course buttons: start, continue and end go off, and remove comes on,
    // provided the report is still open to the user and the level is 3. Viewing depends on the
    // mark alone, so it stays on at level 2, for another user's report and for yesterday's under
    // KZ5.
    QTest::newRow("own start") << false << 3 << 0 << "SB" << false << "B" << true << false << true << true;
    QTest::newRow("own continuation") << false << 3 << 0 << "SB" << false << "V" << true << false << true << true;
    QTest::newRow("own end") << false << 3 << 0 << "SB" << false << "E" << true << false << true << true;
    QTest::newRow("own start, level 2") << false << 2 << 0 << "SB" << false << "B" << true << false << false << true;
    QTest::newRow("other's end") << false << 4 << 0 << "MK" << false << "E" << false << false << false << true;
    QTest::newRow("own start yesterday, KZ5") << true << 3 << 1 << "SB" << false << "B" << false << false << false
                                              << true;
}

// Builds one report from the data row, opens the page at the given level, compares the controls
// and then calls the operations themselves, since a disabled button alone would not stop a call
// from elsewhere.
void TestReportPage::enablingRules()
{
    QFETCH(bool, kz5);
    QFETCH(int, level);
    QFETCH(int, daysAgo);
    QFETCH(QString, author);
    QFETCH(bool, cancelled);
    QFETCH(QString, mark);
    QFETCH(bool, signal);
    QFETCH(bool, course);
    QFETCH(bool, remove);
    QFETCH(bool, view);
    ReportFixture f;
    // The switch is set before the page is built, so it is in force from the first look at the
    // controls.
    if (kz5)
        f.switches.insert(5);
    demo::NamedRow row = ReportFixture::reportRow(12000, daysAgo, author);
    if (!mark.isEmpty())
        row = ReportFixture::marked(row, mark.at(0).toLatin1(), 11000);
    // A filled STORNOID is what makes the record count as cancelled, with no cancellation run
    // through the page.
    if (cancelled)
        row.append({QStringLiteral("STORNOID"), QStringLiteral("3")});
    QVERIFY(f.writeReports({row}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(level));
    const ReportControls c = page.controls();
    QCOMPARE(c.signalButton, signal);
    QCOMPARE(c.signalLabel, signal);
    QCOMPARE(c.textBlockButton, signal);
    QCOMPARE(c.courseStart, course);
    QCOMPARE(c.courseContinue, course);
    QCOMPARE(c.courseEnd, course);
    QCOMPARE(c.courseRemove, remove);
    QCOMPARE(c.courseView, view);
    QCOMPARE(c.infoButton, cancelled);
    QCOMPARE(c.statusText, cancelled ? QStringLiteral("STORNIERT") : QString());
    // The row has no signal colour, and the panel then shows white.
    QCOMPARE(c.signalPanel, QColor(Qt::white));
    // The buttons' operations keep to the same rules: nothing is coloured or marked
    // where the button is off, and no dialog opens.
    f.dialogs.tap = 255;
    // Colouring is stricter than its button. An own report at level 2 has the button on, but the
    // operation still returns false; the same goes for a cancelled report of today under KZ5.
    // Hence the two extra conditions beside the expected button state.
    const bool editable = signal && !cancelled && level >= 3;
    QCOMPARE(page.report().SignalFarbBTNClick(), editable);
    // The course operations are called just where their buttons are off, so that the count of
    // course dialogs at the end must stay at 0.
    if (!course)
        QVERIFY(!page.report().courseStartClick());
    if (!remove)
        QVERIFY(!page.report().courseRemoveClick());
    // A value of 0 or more means the colour dialog was opened. A refused call has to return before
    // that point, not after the user has picked a colour.
    QCOMPARE(f.dialogs.colourShown >= 0, editable);
    QCOMPARE(f.dialogs.courseDialogs, 0);
}

// The stored report is the user's own but of yesterday, so KZ5 keeps it closed. The new record is
// of today and the user's own, and the controls have to come on at once, before it is saved.
void TestReportPage::freshRecordUnderKz5()
{
    ReportFixture f;
    f.switches.insert(5);
    QVERIFY(f.writeReports({ReportFixture::reportRow(11000, 1, QStringLiteral("SB"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(!page.controls().signalButton);
    QVERIFY(page.NewBTNClick());
    const ReportControls c = page.controls();
    QVERIFY(c.signalButton);
    QVERIFY(c.textBlockButton);
    QVERIFY(c.courseStart);
    // The low byte of a stored colour is red, then green, then blue: 65535 is 255 + 255 * 256,
    // which gives red 255, green 255, blue 0, the yellow expected of the panel below.
    f.dialogs.tap = 65535;
    QVERIFY(page.report().SignalFarbBTNClick());
    QCOMPARE(page.frame().value(u"SignalColor").toInt(), 65535);
    QCOMPARE(page.controls().signalPanel, QColor(255, 255, 0));
}

// The note is the user's own, of today and opened at level 3, so in the Reports mode these
// controls would be on. That they are off is due to the mode alone, while new and cancel still
// work.
void TestReportPage::handoverModeHasNoReportControls()
{
    ReportFixture f;
    QVERIFY(f.writeNotes({ReportFixture::noteRow(0, QStringLiteral("SB"), QStringLiteral("Notiz"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN17Click(3));
    const ReportControls c = page.controls();
    QVERIFY(!c.signalButton);
    QVERIFY(!c.textBlockButton);
    QVERIFY(!c.courseStart);
    QVERIFY(!c.courseView);
    QVERIFY(page.frame().state().newEnabled);
    QVERIFY(page.frame().state().stornoEnabled);
}

void TestReportPage::coursePictures_data()
{
    // The three flags are separate fields, so a record can hold more than one. The last two rows
    // fix which one counts: the end beats the start, and the continuation beats the start.
    QTest::addColumn<bool>("b");
    QTest::addColumn<bool>("v");
    QTest::addColumn<bool>("e");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("none") << false << false << false << int(CourseMark::None) << "";
    QTest::newRow("start") << true << false << false << int(CourseMark::Start) << "SB_TXBERIMG01.BMP";
    QTest::newRow("continuation") << false << true << false << int(CourseMark::Continuation) << "SB_TXBERIMG02.BMP";
    QTest::newRow("end") << false << false << true << int(CourseMark::End) << "SB_TXBERIMG03.BMP";
    QTest::newRow("start and end: the end wins") << true << false << true << int(CourseMark::End) << "SB_TXBERIMG03.BMP";
    QTest::newRow("start and continuation") << true << true << false << int(CourseMark::Continuation)
                                            << "SB_TXBERIMG02.BMP";
}

// Checks the way from the flags to the mark, from the mark to the file name, and then the picture
// itself by its bytes.
void TestReportPage::coursePictures()
{
    QFETCH(bool, b);
    QFETCH(bool, v);
    QFETCH(bool, e);
    QFETCH(int, mark);
    QFETCH(QString, fileName);
    ReportFixture f;
    demo::NamedRow row = ReportFixture::reportRow(11000, 0, QStringLiteral("SB"));
    // Sets all three flags outright, including the false ones, so that no default of the fixture
    // decides the outcome.
    row = ReportFixture::with(ReportFixture::with(ReportFixture::with(row, QStringLiteral("B"), b), QStringLiteral("V"), v), QStringLiteral("E"), e);
    QVERIFY(f.writeReports({row}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QCOMPARE(int(page.controls().mark), mark);
    QCOMPARE(coursePictureFileName(f.login, CourseMark(mark)), fileName);
    const QByteArray bmp = coursePicture(CourseMark(mark));
    // No mark means no picture at all. The test has to end here, as pixelOf() would read past the
    // end of an empty array.
    if (CourseMark(mark) == CourseMark::None) {
        QVERIFY(bmp.isEmpty());
        return;
    }
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    // Width and height stand at bytes 18 and 22 of a BMP, in little-endian order. A positive
    // height means that the rows run from the bottom up, so y = 26 lies near the top; pixelOf()
    // relies on the width of 32.
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 18), 32);
    QCOMPARE(qFromLittleEndian<qint32>(bmp.constData() + 22), 32);
    // The lit lamp: red at the top, yellow in the middle, green at the bottom (rows run bottom-up).
    const QColor top = pixelOf(bmp, 16, 26), middle = pixelOf(bmp, 16, 16), bottom = pixelOf(bmp, 16, 6);
    // A lamp counts as lit when its strongest channel is above 0xB0, whatever its colour. The
    // three comparisons that follow then demand that the lamp of the mark is lit and the two
    // others are dark.
    auto lit = [](const QColor &c) { return std::max({c.red(), c.green(), c.blue()}) > 0xB0; };
    QCOMPARE(lit(top), CourseMark(mark) == CourseMark::Start);
    QCOMPARE(lit(middle), CourseMark(mark) == CourseMark::Continuation);
    QCOMPARE(lit(bottom), CourseMark(mark) == CourseMark::End);
    // The hue is checked just for the lit lamp; a dark one may have any dim colour. Yellow needs
    // red and green together, which tells it from the lamps above and below.
    if (lit(top))
        QVERIFY(top.red() > 0xC0 && top.green() < 0x40);
    if (lit(middle))
        QVERIFY(middle.red() > 0xC0 && middle.green() > 0xC0 && middle.blue() < 0x40);
    if (lit(bottom))
        QVERIFY(bottom.green() > 0xA0 && bottom.red() < 0x40);
}

void TestReportPage::navigator()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // The first two flags are for moving back, the last two for moving forward: on the last record
    // just the way back is open, on the first just the way forward.
    protocols::NavigatorState atLast{true, true, false, false};
    QCOMPARE(page.controls().navigator, atLast);
    QVERIFY(page.MoveTable(QStringLiteral("FIRST")));
    protocols::NavigatorState atFirst{false, false, true, true};
    QCOMPARE(page.controls().navigator, atFirst);
    QCOMPARE(page.frame().text(u"Kurzbeschreibung"), QStringLiteral("Bericht 11001"));
    // The move names are accepted in upper and lower case, as this call and the one for FIRST
    // show. From 11001 it leads to 11003, because 11002 belongs to another resident, and with a
    // neighbour on both sides all four flags are on.
    QVERIFY(page.MoveTable(QStringLiteral("next")));
    QCOMPARE(page.controls().navigator, (protocols::NavigatorState{true, true, true, true}));
}

void TestReportPage::cancellation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("program");
    QTest::newRow("Berichte") << int(ReportMode::Reports) << "Berichte";
    QTest::newRow("Info an Schichtübergabe") << int(ReportMode::Handover) << "Info an Schichtübergabe";
}

// In both modes the page stands on an own record of today when the cancellation starts. The
// outcome is checked in the controls, in the frame's state and in the stored cancellation details.
void TestReportPage::cancellation()
{
    QFETCH(int, mode);
    QFETCH(QString, program);
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    QVERIFY(f.writeNotes({ReportFixture::noteRow(0, QStringLiteral("SB"), QStringLiteral("Notiz"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.open(ReportMode(mode), 3));
    // The answer has to be in place before the click, because the cancellation asks for
    // confirmation while it runs.
    f.prompter.answers = {shell::ResultYes};
    QVERIFY(page.StornoBTNClick());
    const ReportControls c = page.controls();
    QCOMPARE(c.statusText, QStringLiteral("STORNIERT"));
    QVERIFY(c.infoButton);
    QVERIFY(!page.frame().state().stornoEnabled);
    const std::optional<services::Storno::Info> info = page.frame().cancellationInfo();
    // Stops the test if there are no details, since the lines below dereference the optional.
    QVERIFY(info);
    QCOMPARE(info->program, program);
    QCOMPARE(info->kuerzel, QStringLiteral("SB"));
    QCOMPARE(info->grund, QStringLiteral("Fehleingabe"));
    // A cancelled report is neither coloured nor marked.
    QVERIFY(!page.controls().courseStart);
    QVERIFY(!page.report().SignalFarbBTNClick());
}

// The resident is switched in the fixture while the page is open, and the page picks up the new
// one when it is told of the change. The filter, the position and the controls must all follow,
// without reopening.
void TestReportPage::residentChange()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    f.resident.intnr = 8;
    QVERIFY(page.residentChanged());
    QCOMPARE(page.frame().filterText(), QStringLiteral("BNR=8"));
    QCOMPARE(page.frame().table()->recordCount(), 1);
    QCOMPARE(page.frame().text(u"Kurzbeschreibung"), QStringLiteral("Bericht 11002"));
    QVERIFY(!page.controls().signalButton);   // another user's report
}

void TestReportPage::unchangedBodyIsNeverRewritten()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    // Taken from the table before the page opens, as the reference for the comparison of the whole
    // string at the end.
    const QString stored = f.reportRows().last().value(QStringLiteral("BERICHT")).toString();
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.bodyEditable());
    // The editor hands back what it shows; nothing changed, nothing is written.
    QVERIFY(page.setBody(page.report().body().document()));
    QVERIFY(!page.frame().isEditing());
    // Another field of the report is saved: the body keeps the main program's bytes.
    f.dialogs.tap = 255;
    QVERIFY(page.report().SignalFarbBTNClick());
    // Now a colour change is waiting to be saved, so the record is written in any case. An equal
    // document must still not put a newly generated body in place of the stored one.
    QVERIFY(page.setBody(page.report().body().document()));
    QVERIFY(page.OKBtnClick());
    const test::TableRow row = f.reportRows().last();
    QCOMPARE(row.value(QStringLiteral("SIGNALCOLOR")).toInt(), 255);
    QCOMPARE(row.value(QStringLiteral("BERICHT")).toString(), stored);
}

// Appends formatted text to the shown body, saves it and reads the stored form back. The new run
// is red and underlined, so formatting lost on the way would make the documents differ.
void TestReportPage::editedBodyIsWrittenAsRtf()
{
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    richtext::Document doc = page.report().body().document();
    richtext::CharFormat red;
    red.color = richtext::Color{255, 0, 0};
    red.underline = true;
    doc.append(u" Nachtrag: Ärztin informiert.", red);
    QVERIFY(page.setBody(doc));
    QVERIFY(page.OKBtnClick());
    const QString stored = f.reportRows().last().value(QStringLiteral("BERICHT")).toString();
    const richtext::ReadResult read = richtext::readRichText(stored);
    QVERIFY(read.isRtf);
    QVERIFY(read.fullyUnderstood);
    // Brings the expected document into its normal form before the comparison, so that a different
    // split of the same text into runs does not count as a difference.
    doc.normalize();
    QCOMPARE(read.document, doc);
    // A letter outside ASCII has to be written as an escape with its Windows-1252 code: Ä is c4 in
    // hex, so Ärztin appears with \'c4 at its start.
    QVERIFY(stored.contains(QStringLiteral("\\'c4rztin")));
}

// The embedded picture is something the body's document cannot carry, so saving an edited version
// would lose it. The page therefore shows the text, refuses changes with a message, and still
// allows fields beside the body to be changed.
void TestReportPage::bodyNotUnderstoodIsKept()
{
    ReportFixture f;
    const QString withPicture = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Wunde fotografiert:\\par\r\n"
        "{\\pict\\wmetafile8\\picw100\\pich80 0100090000035000}\\par\r\nGr\\'f6\\'dfe 2 x 3 cm\\par\r\n}\r\n");
    QVERIFY(f.writeReports({ReportFixture::with(ReportFixture::reportRow(11000, 0, QStringLiteral("SB")), QStringLiteral("Bericht"),
                                                withPicture)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(!page.bodyEditable());
    // The paragraph that held the picture remains as an empty line, the codes f6 and df become ö
    // and ß, and the last paragraph mark adds no line break at the end.
    QCOMPARE(page.frame().text(u"Bericht"), QStringLiteral("Wunde fotografiert:\r\n\r\nGröße 2 x 3 cm"));
    richtext::Document changed = page.report().body().document();
    changed.append(u" ergänzt", {});
    QVERIFY(!page.setBody(changed));
    QCOMPARE(f.prompter.texts().last(), ReportRecord::bodyShownAsTextText());
    // Nor is it replaced by a text block.
    QVERIFY(!page.report().textBlockClick());
    QCOMPARE(f.dialogs.textBlockDialogs, 0);
    // Coloured, it keeps every byte.
    f.dialogs.tap = 255;
    QVERIFY(page.report().SignalFarbBTNClick());
    QVERIFY(page.OKBtnClick());
    QCOMPARE(f.reportRows().last().value(QStringLiteral("BERICHT")).toString(), withPicture);
}

// Gives one row a colour, a mark and a picture, and cancels another, then checks how the grid
// presents them.
void TestReportPage::historyGrid()
{
    ReportFixture f;
    QList<demo::NamedRow> rows = someReports();
    rows[0] = ReportFixture::marked(ReportFixture::with(rows[0], QStringLiteral("SignalColor"), 255), 'B', 11001);
    rows[0].append({QStringLiteral("BVE_Image"), coursePicture(CourseMark::Start)});
    // rows[2] is 11003, which is row 1 of the grid, because 11002 of resident 8 is filtered out.
    rows[2].append({QStringLiteral("STORNOID"), QStringLiteral("4")});
    QVERIFY(f.writeReports(rows));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    const QList<protocols::GridRow> grid = page.gridRows(0, 10);
    QCOMPARE(grid.size(), 3);
    const QList<protocols::GridColumn> columns = reportGridColumns();
    QStringList headers;
    for (const protocols::GridColumn &c : columns)
        if (c.visible)
            headers << c.header;
    QCOMPARE(headers, (QStringList{"Datum", "Uhrzeit", "Kürzel", "Kurzbeschreibung/Kategorie", "Signalfarbe", "Verlauf"}));
    QCOMPARE(grid.at(0).cells.at(1).text, QStringLiteral("08:30"));
    // Cell 4 is the signal colour and cell 5 the course. These fixed positions follow the column
    // list, so a column put in before them shifts both. The stored 255 is pure red, as the low
    // byte holds red.
    QCOMPARE(grid.at(0).cells.at(4).background, std::optional<QColor>(QColor(255, 0, 0)));
    // Colour and course are shown by background and picture; a number or flag appearing as text
    // would be a mistake.
    QVERIFY(grid.at(0).cells.at(4).text.isEmpty());
    QVERIFY(grid.at(0).cells.at(5).text.isEmpty());
    QVERIFY(!grid.at(0).cancelled);
    QVERIFY(grid.at(1).cancelled && grid.at(1).italic && grid.at(1).strikeOut);
    // The handover grid has no colour and no course column.
    QStringList handover;
    for (const protocols::GridColumn &c : handoverGridColumns())
        if (c.visible)
            handover << c.header;
    QCOMPARE(handover, (QStringList{"Datum", "Uhrzeit", "Kürzel", "Kurzbeschreibung/Kategorie", "Schicht"}));
}

void TestReportPage::historyGridPictures_data()
{
    QTest::addColumn<char>("mark");       // 0: none
    QTest::addColumn<bool>("stored");     // BVE_Image written beside the flags
    QTest::addColumn<int>("expected");    // CourseMark
    // The cast is needed: the column is declared as char, and a plain 0 would be an int, which Qt
    // Test rejects as the wrong type.
    QTest::newRow("no mark") << char(0) << false << int(CourseMark::None);
    QTest::newRow("start, no picture stored") << 'B' << false << int(CourseMark::Start);
    QTest::newRow("continuation, no picture stored") << 'V' << false << int(CourseMark::Continuation);
    QTest::newRow("end, no picture stored") << 'E' << false << int(CourseMark::End);
    // A picture the main program stored in a form of its own: the flags decide.
    QTest::newRow("end with a start's picture stored") << 'E' << true << int(CourseMark::End);
}

void TestReportPage::historyGridPictures()
{
    QFETCH(char, mark);
    QFETCH(bool, stored);
    QFETCH(int, expected);
    ReportFixture f;
    demo::NamedRow row = ReportFixture::reportRow(11001, 1, QStringLiteral("MK"));
    // A mark of 0 leaves the row as the fixture made it, without a course flag.
    if (mark)
        row = ReportFixture::marked(row, mark, 11000);
    if (stored)
        row.append({QStringLiteral("BVE_Image"), coursePicture(CourseMark::Start)});
    QVERIFY(f.writeReports({row}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    const QList<protocols::GridRow> grid = page.gridRows(0, 10);
    QCOMPARE(grid.size(), 1);
    const QList<protocols::GridColumn> columns = reportGridColumns();
    // Looks the column up by its header instead of using a fixed position. If it is missing, the
    // index stays at -1 and the check below ends the test before the cell is read.
    qsizetype course = -1;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (columns.at(c).header == QLatin1String("Verlauf"))
            course = c;
    QVERIFY(course >= 0);
    // For a record without a mark the expected picture is the empty array, so this line also
    // checks that the cell stays blank.
    QCOMPARE(grid.at(0).cells.at(course).picture, coursePicture(CourseMark(expected)));
    // The page's own light for the same record.
    QCOMPARE(grid.at(0).cells.at(course).picture, coursePicture(page.controls().mark));
}

void TestReportPage::moveToKey_data()
{
    QTest::addColumn<int>("masterId");     // whose key is asked for; 0: a key no record has
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the first") << 11001 << true << "Bericht 11001";
    QTest::newRow("one in the middle") << 11003 << true << "Bericht 11003";
    QTest::newRow("the one shown") << 11004 << true << "Bericht 11004";
    QTest::newRow("another resident's: stays") << 11002 << false << "Bericht 11004";
    QTest::newRow("no such record: stays") << 0 << false << "Bericht 11004";
}

// Opens on 11004 and asks for another record by key. A miss has to return false and leave the
// position alone; this includes 11002, whose key is in the table but outside the resident's
// filter.
void TestReportPage::moveToKey()
{
    QFETCH(int, masterId);
    QFETCH(bool, found);
    QFETCH(QString, shown);
    ReportFixture f;
    QVERIFY(f.writeReports(someReports()));
    // Stays in place when no row matches, which is the case for a masterId of 0. The real keys are
    // looked up in the written table, because INTNR is not among the values that someReports()
    // sets.
    data::Value key = 9999;
    for (const auto &row : f.reportRows())
        if (row.value(QStringLiteral("MASTERID")).toInt() == masterId)
            key = row.value(QStringLiteral("INTNR"));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QCOMPARE(page.moveToKey(key), found);
    QCOMPARE(page.frame().text(u"Kurzbeschreibung"), shown);
    // Moving about must not add or remove a row.
    QCOMPARE(f.reportRows().size(), 4);
}

// Runs with a QCoreApplication and no window system, which is enough because the fixture supplies
// the dialogs and pictures are checked as bytes. The include of the moc output has to follow, as
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReportPage)
#include "tst_reportpage.moc"
