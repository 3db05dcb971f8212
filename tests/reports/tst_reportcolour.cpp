// The signal colour of a report: the colour dialog's sixteen colours and "<keine>", what
// "Fertig" and "Abbruch" return, what goes into the report, and the panel.

#include "reportfixture.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

// The rows of chosenColour() go the whole way: a stored value, the dialog with or without a tap,
// the report's controls, and the table read back after saving.
class TestReportColour : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourDialog();
    void chosenColour_data();
    void chosenColour();
};

void TestReportColour::colourDialog()
{
    QCOMPARE(protocols::ColourChoice::caption(), QStringLiteral("Farbauswahl ..."));
    QCOMPARE(protocols::ColourChoice::previewLabel(), QStringLiteral("aktuelle / gewählte Farbe:"));
    QList<int> values;
    for (const protocols::SignalColour &c : protocols::signalColours())
        values << c.value;
    // The left column, then the right one.
    QCOMPARE(values, (QList<int>{0, 128, 32768, 32896, 8388608, 8388736, 8421376, 8421504, 12632256, 255, 65280, 65535,
                                 16711680, 16711935, 16776960, 16777215}));
    QCOMPARE(protocols::signalColours().last().name, QStringLiteral("<keine>"));
}

void TestReportColour::chosenColour_data()
{
    QTest::addColumn<int>("stored");       // -1: empty
    QTest::addColumn<int>("tap");          // -1: "Fertig" without a tap
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("shown");        // what the dialog opens with
    QTest::addColumn<QString>("preview");
    QTest::addColumn<int>("expected");     // -1: still empty
    QTest::addColumn<QColor>("panel");

    const QString none = QStringLiteral("<keine>");
    QTest::newRow("empty, Fertig without a tap") << -1 << -1 << false << 16777215 << none << -1 << QColor(Qt::white);
    QTest::newRow("empty, red") << -1 << 255 << false << 16777215 << none << 255 << QColor(255, 0, 0);
    // An empty field opens the dialog with white, so tapping white changes nothing and the field
    // stays empty. From red the same tap is a change, and white is stored as 16777215.
    QTest::newRow("empty, white: no change") << -1 << 16777215 << false << 16777215 << none << -1 << QColor(Qt::white);
    QTest::newRow("red, Fertig without a tap") << 255 << -1 << false << 255 << QString() << 255 << QColor(255, 0, 0);
    QTest::newRow("red, white is stored") << 255 << 16777215 << false << 255 << QString() << 16777215
                                          << QColor(Qt::white);
    QTest::newRow("red, navy") << 255 << 8388608 << false << 255 << QString() << 8388608 << QColor(0, 0, 128);
    QTest::newRow("red, lime, Abbruch") << 255 << 65280 << true << 255 << QString() << 255 << QColor(255, 0, 0);
    // Stored white looks like an empty field in the dialog, with the same value and the same
    // "<keine>". Black is the value 0 and must not be mistaken for "no colour".
    QTest::newRow("white stored, black") << 16777215 << 0 << false << 16777215 << none << 0 << QColor(Qt::black);
}

void TestReportColour::chosenColour()
{
    QFETCH(int, stored);
    QFETCH(int, tap);
    QFETCH(bool, cancelled);
    QFETCH(int, shown);
    QFETCH(QString, preview);
    QFETCH(int, expected);
    QFETCH(QColor, panel);
    ReportFixture f;
    demo::NamedRow row = ReportFixture::reportRow(12000, 0, QStringLiteral("SB"));
    // With -1 no colour is added to the row, which is the empty case. The test is >= 0 and not >
    // 0, because 0 is black.
    if (stored >= 0)
        row.append({QStringLiteral("SignalColor"), stored});
    QVERIFY(f.writeReports({row}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // Without a tap the fixture keeps its own setting, so "Fertig" confirms the colour the dialog
    // opened with.
    if (tap >= 0)
        f.dialogs.tap = tap;
    f.dialogs.colourCancelled = cancelled;
    const bool changed = page.report().SignalFarbBTNClick();
    QCOMPARE(f.dialogs.colourShown, shown);
    QCOMPARE(f.dialogs.previewShown, preview);
    if (tap >= 0)
        QCOMPARE(f.dialogs.previewAfterTap, tap == 16777215 ? QStringLiteral("<keine>") : QString());
    const int before = stored;
    // The click reports a change only if the value differs in the end. Red, a tap on lime and
    // "Abbruch" leave 255, so the result is false and the page does not go into editing.
    QCOMPARE(changed, expected != before);
    // The colour goes into the record; it is written with it.
    QCOMPARE(page.frame().isEditing(), changed);
    QCOMPARE(page.controls().signalPanel, panel);
    QVERIFY(page.OKBtnClick());
    const data::Value written = f.reportRows().first().value(QStringLiteral("SIGNALCOLOR"));
    // Empty has to come back as null. A written 0 would turn the report black.
    if (expected < 0)
        QVERIFY(data::isNull(written));
    else
        QCOMPARE(written.toInt(), expected);
}

QTEST_GUILESS_MAIN(TestReportColour)
#include "tst_reportcolour.moc"
