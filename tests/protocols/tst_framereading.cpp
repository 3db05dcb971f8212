// What the frame gives the pages beyond one record: rich-text remarks that stay as the
// main program wrote them unless the nurse changes them, the resident's records read
// beside the page's cursor (sums), and the rows of a history grid.

#include "protocolfixture.h"

#include "common/rtfwriter.h"
#include "protocols/protocolgrid.h"

#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;

namespace {

// As the main program's rich-text control writes a remark: its own font table and
// generator group, which our writer would lay out otherwise.
const QString kStoredRemark = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil MS Sans "
    "Serif;}}\r\n{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 Trinkt \\b gern\\b0  "
    "Tee mit Zitrone, \\'fcbernimmt den Becher selbst.\\f1\\par\r\n}\r\n");

demo::TableDef drinks()
{
    // "INTNR" is a Paradox autoincrement field, which is why drink() sets no record number. The
    // memo "Bemerkung" keeps up to 20 bytes in the record itself and longer text in the separate
    // memo file, so kStoredRemark tests that path and "Tee" the short one.
    return {QStringLiteral("PD_TrinkProt.DB"),
            QStringLiteral("INTNR:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A40,SCHICHT:A40,SCHICHTCOLOR:A30,Angebot:A40,"
                           "Einfuhr:I,Bemerkung:M20,STORNOID:A12"),
            1};
}

ProtocolDescription description()
{
    ProtocolDescription d;
    d.page = shell::Page::TrinkTabSheet;
    d.caption = QStringLiteral("Trinkprotokoll");
    d.fileName = QStringLiteral("PD_TrinkProt.DB");
    d.contentName = QStringLiteral("Trinkprotokoll");
    d.timeFields = {QStringLiteral("Uhrzeit")};
    // Naming the field here makes the frame treat it as rich text; the tests below call text(),
    // richText() and setRichText() on it.
    d.richTextFields = {QStringLiteral("Bemerkung")};
    return d;
}

// Has a remark but no "MTM" or "HTM", because the table defined above lacks those two columns.
demo::NamedRow drink(int bnr, const QDate &day, const QString &shift, int amount, const QString &mark = {},
                     const QString &remark = {})
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},          {QStringLiteral("Datum"), day},
                       {QStringLiteral("Uhrzeit"), QTime(8, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                       {QStringLiteral("SCHICHT"), shift},     {QStringLiteral("Einfuhr"), amount}};
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    if (!remark.isEmpty())
        row.append({QStringLiteral("Bemerkung"), remark});
    return row;
}

} // namespace

// Each test builds a fixture of its own, so tables, clock and login start afresh and the tests do
// not depend on their order.
class TestFrameReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untouchedRemarkIsNeverRewritten();
    void editedRemark_data();
    void editedRemark();
    void residentRecordsBesideTheCursor();
    void gridRows();
    void gridRowsWaitForAnEditedRecord();
};

void TestFrameReading::untouchedRemarkIsNeverRewritten()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinks(), {drink(7, f.today(), QStringLiteral("Frühschicht"), 200, {}, kStoredRemark)}));
    ProtocolFrame frame(f.environment(), description());
    QVERIFY(frame.open(3));
    // Plain text without the control words: \'fc becomes "ü" and the bold around "gern" is
    // dropped. After \b0 stand two spaces; the first only ends the control word and the second is
    // the one between "gern" and "Tee".
    QCOMPARE(frame.text(u"Bemerkung"), QStringLiteral("Trinkt gern Tee mit Zitrone, übernimmt den Becher selbst."));
    // The same text handed back by the editor is no change at all.
    QVERIFY(frame.setRichText(QStringLiteral("Bemerkung"), frame.richText(u"Bemerkung").document()));
    // Handing back an equal document returns true yet starts no edit, so merely leaving the remark
    // field cannot lead to a save.
    QVERIFY(!frame.isEditing());
    // Another field is saved: the remark keeps the main program's bytes.
    QVERIFY(frame.setText(QStringLiteral("Einfuhr"), QStringLiteral("250")));
    QVERIFY(frame.post());
    const auto rows = f.rows(QStringLiteral("PD_TrinkProt.DB"));
    // The new amount proves that the record really was written, without which the unchanged remark
    // would say nothing.
    QCOMPARE(rows.first().value(QStringLiteral("EINFUHR")).toInt(), 250);
    QCOMPARE(rows.first().value(QStringLiteral("BEMERKUNG")).toString(), kStoredRemark);
}

void TestFrameReading::editedRemark_data()
{
    // The three rows are a remark already in rich text, one stored as bare text, and none at all.
    // For the last, drink() leaves the field out because the stored text is empty.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("rich text changed") << kStoredRemark << QStringLiteral("Trinkt nur noch mit Hilfe.");
    QTest::newRow("plain text of an older record") << QStringLiteral("Tee") << QStringLiteral("Tee, gesüßt");
    QTest::newRow("remark added") << QString() << QStringLiteral("Mag keinen Früchtetee");
}

void TestFrameReading::editedRemark()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    ProtocolFixture f;
    QVERIFY(f.write(drinks(), {drink(7, f.today(), QStringLiteral("Frühschicht"), 200, {}, stored)}));
    ProtocolFrame frame(f.environment(), description());
    QVERIFY(frame.open(3));
    // Bold makes the new document differ from the stored one in format as well as in wording, and
    // lets the last comparison show that formatting survives the round trip.
    richtext::CharFormat bold;
    bold.bold = true;
    richtext::Document edited;
    edited.append(typed, bold);
    QVERIFY(frame.setRichText(QStringLiteral("Bemerkung"), edited));
    QVERIFY(frame.post());
    const QString written = f.rows(QStringLiteral("PD_TrinkProt.DB")).first().value(QStringLiteral("BEMERKUNG")).toString();
    // What is stored is exactly our writer's output, whatever was there before: even the bare
    // "Tee" becomes a full rich-text document once edited.
    QCOMPARE(written, richtext::writeRtfText(edited));
    QVERIFY(written.startsWith(QLatin1String("{\\rtf1\\ansi\\ansicpg1252")));
    // The frame is asked again after the save, so it must show the new remark without being
    // reopened.
    QCOMPARE(frame.text(u"Bemerkung"), typed);
    QCOMPARE(frame.richText(u"Bemerkung").document(), edited);
}

void TestFrameReading::residentRecordsBesideTheCursor()
{
    ProtocolFixture f;
    const QDate today = f.today();
    // Resident 7 has three records, 100 yesterday and 200 and 300 today. The 900 of resident 8
    // falls on the same day and would show up at once if the reading were not limited to the
    // resident.
    QVERIFY(f.write(drinks(), {drink(7, today.addDays(-1), QStringLiteral("Frühschicht"), 100),
                               drink(7, today, QStringLiteral("Frühschicht"), 200),
                               drink(8, today, QStringLiteral("Frühschicht"), 900),
                               drink(7, today, QStringLiteral("Spätschicht"), 300)}));
    ProtocolFrame frame(f.environment(), description());
    QVERIFY(frame.open(3));
    // The frame opens on the last of the three records, so one step back stands on the 200, number
    // 2 of 3. The edit that follows is deliberately left unsaved.
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    QVERIFY(frame.setText(QStringLiteral("Einfuhr"), QStringLiteral("222")));
    QList<int> amounts;
    // The filter takes the date as day, month and year, here Datum='10.03.2026'.
    QVERIFY(frame.readResidentRecords(QStringLiteral("Datum='%1'").arg(today.toString(QStringLiteral("dd.MM.yyyy"))),
                                      [&](const data::Dataset &t) { amounts << t.value(u"Einfuhr").toInt(); }));
    // The stored values of resident 7's day; the unsaved 222 is still only the nurse's.
    QCOMPARE(amounts, (QList<int>{200, 300}));
    // The reading has neither ended the edit nor moved the frame's own position.
    QVERIFY(frame.isEditing());
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 222);
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 2 von 3"));
    // An empty filter takes in all three records of resident 7, which added to the two amounts
    // already in the list makes five.
    QVERIFY(frame.readResidentRecords({}, [&](const data::Dataset &) { amounts << 0; }));
    QCOMPARE(amounts.size(), 5);
}

void TestFrameReading::gridRows()
{
    ProtocolFixture f;
    const QDate today = f.today();
    QVERIFY(f.write(drinks(), {drink(7, today.addDays(-1), QStringLiteral("Nachtschicht"), 100),
                               drink(7, today, QStringLiteral("Frühschicht"), 200, QStringLiteral("12"),
                                     kStoredRemark),
                               drink(7, today, QStringLiteral("Spätschicht"), 300)}));
    protocols::FrameEnvironment env = f.environment();
    // Two clearly different colours, so the checks below can tell which shift name was looked up
    // for which row.
    env.shiftColorOfName = [](const QString &shift) {
        return shift == QLatin1String("Nachtschicht") ? QColor(128, 0, 0) : QColor(0, 128, 128);
    };
    ProtocolFrame frame(env, description());
    QVERIFY(frame.open(3));
    // Moves off the last record, so that the check at the end can notice a cursor left behind by
    // gridRows().
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    const QList<GridColumn> columns = {{QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
                                       {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr (ml)")},
                                       {QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung"), true, CellKind::RichText},
                                       {QStringLiteral("STORNOID"), QString(), false}};
    const QList<GridRow> rows = protocols::gridRows(frame, columns, 0, 10);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).cells.at(0).text, QStringLiteral("08:00"));
    // The font colour comes from the shift stored in the record, through the callback set above.
    QCOMPARE(rows.at(0).fontColor, QColor(128, 0, 0));
    QVERIFY(!rows.at(0).italic && !rows.at(0).strikeOut);
    // The mark "12" alone makes the row a cancelled one, shown in italics and struck out; the
    // first row has no mark and neither style.
    QVERIFY(rows.at(1).cancelled && rows.at(1).italic && rows.at(1).strikeOut);
    QCOMPARE(rows.at(1).cells.at(1).text, QStringLiteral("200"));
    // The grid shows the readable text of the remark, not the stored control words.
    QVERIFY(rows.at(1).cells.at(2).text.startsWith(QLatin1String("Trinkt gern Tee")));
    QCOMPARE(rows.at(2).fontColor, QColor(0, 128, 128));
    // The record the nurse looks at stays the one shown.
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 200);
    // Starting at row 2 and asking for up to five leaves only the third of the three records, so
    // the count is an upper limit.
    QCOMPARE(protocols::gridRows(frame, columns, 2, 5).size(), 1);
}

void TestFrameReading::gridRowsWaitForAnEditedRecord()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinks(), {drink(7, f.today(), QStringLiteral("Frühschicht"), 200)}));
    ProtocolFrame frame(f.environment(), description());
    QVERIFY(frame.open(3));
    QVERIFY(frame.setText(QStringLiteral("Einfuhr"), QStringLiteral("250")));
    // While a record is being edited the result is empty although the table has a record, so
    // callers must not take an empty list to mean that there are none.
    QVERIFY(protocols::gridRows(frame, {{QStringLiteral("Einfuhr"), QString()}}, 0, 10).isEmpty());
    QVERIFY(frame.isEditing());
    // The refused reading leaves the nurse's unsaved 250 in place.
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 250);
}

// Runs without a GUI application, so widgets cannot be used here; QColor works all the same. The
// moc include has to follow because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestFrameReading)
#include "tst_framereading.moc"
