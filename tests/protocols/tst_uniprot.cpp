// The universal protocol: the layout of its three kinds, the selection lists that
// replace their items, the two tables on one page and the grid rows.

#include "protocolfixture.h"
#include "protocolrows.h"

#include "protocols/uniprot.h"

#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;
using namespace trovix::test::protocolrows;

namespace {

// Gives resident 7 two movement records of today, one hygiene record with cancellation mark "3"
// and one stool record of yesterday; the tests count from these 2, 1 and 1. The cancellation table
// is written too, but without rows. The chain stops at the first table that cannot be written and
// returns false, so callers wrap it in QVERIFY.
bool writeAll(ProtocolFixture &f)
{
    const QDate t = f.today();
    return f.write(demo::tables::pdLagerung(), {measure("A", 7, t, QTime(6, 0), QStringLiteral("Rückenlage")),
                                                measure("A", 7, t, QTime(8, 0), QStringLiteral("Seitenlage links"))})
           && f.write(demo::tables::pdHygiene(),
                      {measure("B", 7, t, QTime(7, 0), QStringLiteral("Duschen"), QStringLiteral("SB"), QStringLiteral("3"))})
           && f.write(demo::tables::pdStuhlgang(), {measure("C", 7, t.addDays(-1), QTime(9, 30), QStringLiteral("normal"))})
           && f.write(demo::tables::pdStornoInfo(), {});
}

} // namespace

// Works on UniversalProtocol directly, without a window: the button handlers are called as
// methods, and controls are asked for by name. Each test declares the fixture before the page,
// since the page is built from the fixture's environment and must be destroyed first.
class TestUniProt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutOfEachKind_data();
    void layoutOfEachKind();
    void kindCAfterKindA();
    void selectionListReplacesItems_data();
    void selectionListReplacesItems();
    void damagedSelectionList_data();
    void damagedSelectionList();
    void cancelledHygieneRecord();
    void newAppendsOnlyToTheShownKind();
    void switchingKindWritesTheOtherTableFirst();
    void entryAidsFollowTheGuard_data();
    void entryAidsFollowTheGuard();
    void unknownLetter();
};

void TestUniProt::layoutOfEachKind_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QStringList>("index");
    QTest::addColumn<QString>("label3");
    // The number is also the one in the name of the file that can replace the items: 30 goes with
    // CBO30.CBO, 26 with CBO26.CBO and 109 with CBO109.CBO, as selectionListReplacesItems() shows.
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("timeTo");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("grid");
    QTest::newRow("A") << "A" << "Bewegungsförderungsprotokoll" << "0009" << "PD_Lagerung.DB" << "UniProtTAB"
                       << QStringList{"BNR", "DATUM", "ZEIT"} << "Schema" << 30 << 7 << "BIS" << "ProtMemo" << 248 << 400
                       << "ProtGridAB";
    // The range letter is small here on purpose of coverage: "b" has to give the same kind as "B".
    QTest::newRow("B") << "b" << "Hygieneprotokoll" << "0013" << "PD_Hygiene.DB" << "UniProtTAB" << QStringList{"DATUM"}
                       << "Hygienemaßnahme" << 26 << 13 << "BIS" << "ProtMemo" << 248 << 400 << "ProtGridAB";
    // Kind C differs in more than its texts: a table component of its own, no field for an end
    // time, a one-line remark in place of the memo, a lower panel and its own grid.
    QTest::newRow("C") << "C" << "Stuhlgangprotokoll" << "0014" << "PD_Stuhlgang.DB" << "StuhlTAB" << QStringList{"DATUM"}
                       << "Beschreibung" << 109 << 11 << "" << "ProtEdit4" << 160 << 208 << "ProtGridC";
}

void TestUniProt::layoutOfEachKind()
{
    QFETCH(QString, range);
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, file);
    QFETCH(QString, component);
    QFETCH(QStringList, index);
    QFETCH(QString, label3);
    QFETCH(int, tag);
    QFETCH(int, items);
    QFETCH(QString, timeTo);
    QFETCH(QString, remark);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(QString, grid);
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(page.SetUniProtLayout(range, 3));
    // A reference into the page, taken after the layout was set; it is valid only as long as the
    // page lives.
    const UniProtLayout &l = page.layout();
    QCOMPARE(l.title, title);
    QCOMPARE(l.programCode, code);
    QCOMPARE(l.fileName, file);
    QCOMPARE(l.component, component);
    QCOMPARE(l.indexFields, index);
    QCOMPARE(l.label3, label3);
    QCOMPARE(l.comboTag, tag);
    // No selection list file lies in the client folder in this test, so the count is that of the
    // built-in items.
    QCOMPARE(page.comboItems().size(), items);
    QCOMPARE(page.fieldOf(QStringLiteral("ProtEdit2")), timeTo);
    QCOMPARE(l.remarkControl, remark);
    QCOMPARE(l.panelHeight, height);
    QCOMPARE(l.comboLeft, left);
    QCOMPARE(l.grid, grid);
    QVERIFY(page.controlVisible(grid));
    // The whole event list is compared, so a second opening line or any other event would fail as
    // well.
    QCOMPARE(f.events, QStringList{QStringLiteral("PGM_Start: ") + title});
    QCOMPARE(f.protocol.help().topic, code);
    QVERIFY(page.frame()->tableOpen());
    QCOMPARE(page.frame()->table()->indexFields(), index);
    // The page shows one resident only; the filter is what keeps other residents' records out of
    // the frame and the grid.
    QCOMPARE(page.frame()->filterText(), QStringLiteral("BNR=7"));
    // Hidden grid columns: the cancellation mark and the shift.
    QCOMPARE(l.columns.size(), 7);
    QVERIFY(!l.columns.at(5).visible && !l.columns.at(6).visible);
    QCOMPARE(l.columns.at(5).field, QStringLiteral("STORNOID"));
    QCOMPARE(l.columns.at(6).field, QStringLiteral("SCHICHT"));
}

// One page object shows A and then C, so whatever A set and C does not reset would be left
// standing. Visibility, field bindings, the current frame and the open table are each checked for
// that.
void TestUniProt::kindCAfterKindA()
{
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(page.PgmBTN11Click(3));
    QVERIFY(page.controlVisible(QStringLiteral("ProtLabel2")) && page.controlVisible(QStringLiteral("ProtEdit2")));
    QVERIFY(page.controlVisible(QStringLiteral("ProtMemo")) && !page.controlVisible(QStringLiteral("ProtEdit4")));
    QCOMPARE(page.fieldOf(QStringLiteral("ProtMemo")), QStringLiteral("Bemerkung"));
    // The page opens on the last record, the one of 08:00, not on that of 06:00.
    QCOMPARE(page.frame()->text(u"Art"), QStringLiteral("Seitenlage links"));
    QVERIFY(page.MoreBTN3Click(3));
    QVERIFY(!page.controlVisible(QStringLiteral("ProtLabel2")) && !page.controlVisible(QStringLiteral("ProtEdit2")));
    QVERIFY(!page.controlVisible(QStringLiteral("ProtMemo")) && page.controlVisible(QStringLiteral("ProtEdit4")));
    QVERIFY(page.controlVisible(QStringLiteral("ProtGridC")) && !page.controlVisible(QStringLiteral("ProtGridAB")));
    // Hiding the controls is not enough: a control still bound to a field of kind A would point at
    // a column the stool table does not use. The remark fields differ by name, "Bemerkung" for A
    // and "Bemerkungen" for C, and so do the time fields.
    QVERIFY(page.fieldOf(QStringLiteral("ProtEdit2")).isEmpty());
    QVERIFY(page.fieldOf(QStringLiteral("ProtMemo")).isEmpty());
    QCOMPARE(page.fieldOf(QStringLiteral("ProtEdit4")), QStringLiteral("Bemerkungen"));
    QCOMPARE(page.fieldOf(QStringLiteral("ProtEdit1")), QStringLiteral("Uhrzeit"));
    QCOMPARE(page.frame()->text(u"Beschreibung"), QStringLiteral("normal"));
    // Each table component has its own frame. The current one must now be the stool table's, with
    // the other component closed.
    QCOMPARE(page.frame(), page.stuhlTab());
    QVERIFY(!page.uniProtTab()->isOpen());
    // Ten rows are asked for from row 0 on and one exists; the result holds just the rows there
    // are, without padding.
    const QList<GridRow> rows = page.gridRows(0, 10);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().cells.at(1).text, QStringLiteral("09:30"));
    QCOMPARE(rows.first().cells.at(2).text, QStringLiteral("normal"));
}

void TestUniProt::selectionListReplacesItems_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("items");
    const QStringList schemes{QStringLiteral("30°-Lagerung rechts"), QStringLiteral("135°-Lagerung links")};
    QTest::newRow("CBO30 replaces the positioning schemes") << "A" << "CBO30.CBO" << schemes;
    QTest::newRow("CBO26 replaces the hygiene measures") << "B" << "CBO26.CBO" << schemes;
    QTest::newRow("CBO109 replaces the stool descriptions") << "C" << "CBO109.CBO" << schemes;
    // An empty list stands for "the built-in items stay": the number in the file name has to be
    // the kind's own, and 31 is not 30.
    QTest::newRow("another number leaves the schemes") << "A" << "CBO31.CBO" << QStringList();
}

void TestUniProt::selectionListReplacesItems()
{
    QFETCH(QString, range);
    QFETCH(QString, file);
    QFETCH(QStringList, items);
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    // The file is in the Windows code page, where the byte 0xB0 is the degree sign; the hyphen
    // after it ends the hex escape. Lines end in CR LF, and the last line end must not yield an
    // empty third item. The file has to be there before the layout is set.
    QVERIFY(test::writeBytes(f.clientFolder() + QLatin1Char('/') + file,
                             QByteArray("30\xb0-Lagerung rechts\r\n135\xb0-Lagerung links\r\n")));
    UniversalProtocol page(f.environment());
    QVERIFY(page.SetUniProtLayout(range, 3));
    QCOMPARE(page.comboItems(), items.isEmpty() ? page.layout().comboItems : items);
    // Checked against a fixed text too, since comparing the page with its own layout would also
    // hold if both were wrong in the same way.
    if (items.isEmpty())
        QCOMPARE(page.comboItems().first(), QStringLiteral("Bauchlage"));
}

void TestUniProt::damagedSelectionList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a picture saved under the name") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "beschädigt";
    // The length is given because the constructor would otherwise stop at the NUL byte and keep
    // only the 12 bytes before it, which would look like an ordinary short list.
    QTest::newRow("NUL bytes among the items") << QByteArray("Bauchlage\r\nR\0ckenlage\r\n", 22) << "beschädigt";
    // 1048577 bytes, one more than 1 MiB. The content is plain letters, so only the size can be
    // the reason for the refusal.
    QTest::newRow("larger than any list") << QByteArray((1 << 20) + 1, 'x') << "zu groß";
}

void TestUniProt::damagedSelectionList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    QVERIFY(test::writeBytes(f.clientFolder() + QStringLiteral("/CBO30.CBO"), bytes));
    UniversalProtocol page(f.environment());
    QVERIFY(page.PgmBTN11Click(3));
    QCOMPARE(page.comboItems(), page.layout().comboItems);
    // Comparing the whole list also proves that the user is told once and not once per damaged
    // line or per read.
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Die Auswahlliste CBO30.CBO ist %1 und wird nicht verwendet; die Auswahl zeigt "
                                        "ihre eingebauten Einträge.")
                             .arg(problem)});
    QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Warning);
    // The page works on: the record is shown and a new one can be made.
    QCOMPARE(page.frame()->text(u"Art"), QStringLiteral("Seitenlage links"));
    QVERIFY(page.NewBTNClick());
}

void TestUniProt::cancelledHygieneRecord()
{
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(page.MoreBTN1Click(3));
    QCOMPARE(page.frame()->state().stornoLabel, QStringLiteral("STORNIERT"));
    QVERIFY(page.frame()->state().infoEnabled);
    QVERIFY(page.timeLabelsReadOnly());
    const QList<GridRow> rows = page.gridRows(0, 10);
    QCOMPARE(rows.size(), 1);
    // A cancelled record stays in the grid and is marked by its font. The cells keep their
    // contents, here start and end time.
    QVERIFY(rows.first().italic && rows.first().strikeOut);
    QCOMPARE(rows.first().cells.at(1).text, QStringLiteral("07:00"));
    QCOMPARE(rows.first().cells.at(2).text, QStringLiteral("07:20"));
}

void TestUniProt::newAppendsOnlyToTheShownKind()
{
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(page.MoreBTN3Click(3));
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.frame()->setText(QStringLiteral("Bemerkungen"), QStringLiteral("hart, wenig")));
    QVERIFY(page.frame()->setValue(QStringLiteral("Beschreibung"), QStringLiteral("sehr fest")));
    QVERIFY(page.OKBtnClick());
    const auto stool = f.rows(QStringLiteral("PD_Stuhlgang.DB"));
    QCOMPARE(stool.size(), 2);
    // Date and time were not entered; they come from the fixture's clock, which stands at 09:15,
    // and so does the shift colour.
    QCOMPARE(stool.last().value(QStringLiteral("UHRZEIT")).toTime(), QTime(9, 15));
    QCOMPARE(stool.last().value(QStringLiteral("DATUM")).toDate(), f.today());
    QCOMPARE(stool.last().value(QStringLiteral("BEMERKUNGEN")).toString(), QStringLiteral("hart, wenig"));
    QCOMPARE(stool.last().value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clGreen"));
    QCOMPARE(f.rows(QStringLiteral("PD_Lagerung.DB")).size(), 2);
    QCOMPARE(f.rows(QStringLiteral("PD_Hygiene.DB")).size(), 1);
}

void TestUniProt::switchingKindWritesTheOtherTableFirst()
{
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(page.PgmBTN11Click(3));
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.frame()->setValue(QStringLiteral("Art"), QStringLiteral("Bauchlage")));
    // The new movement record has not been confirmed when the kind changes. Switching must write
    // it to its own table, so that table goes from 2 to 3 rows.
    QVERIFY(page.MoreBTN3Click(3));
    const auto movement = f.rows(QStringLiteral("PD_Lagerung.DB"));
    QCOMPARE(movement.size(), 3);
    QCOMPARE(movement.last().value(QStringLiteral("ART")).toString(), QStringLiteral("Bauchlage"));
    // "Neu" now appends only to the stool table.
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.OKBtnClick());
    QCOMPARE(f.rows(QStringLiteral("PD_Lagerung.DB")).size(), 3);
    QCOMPARE(f.rows(QStringLiteral("PD_Stuhlgang.DB")).size(), 2);
}

void TestUniProt::entryAidsFollowTheGuard_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("kz5");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("aids");
    QTest::newRow("own record of today") << "SB" << true << 0 << true;
    // This row and the next differ only in switch 5: with it on, yesterday's own record is locked;
    // with it off, it can still be changed.
    QTest::newRow("own record of yesterday, KZ5") << "SB" << true << 1 << false;
    QTest::newRow("own record of yesterday, no KZ5") << "SB" << false << 1 << true;
    // Today's date and the switch off, so the author alone is left as the reason for locking.
    QTest::newRow("another user's record") << "MK" << false << 0 << false;
}

void TestUniProt::entryAidsFollowTheGuard()
{
    QFETCH(QString, author);
    QFETCH(bool, kz5);
    QFETCH(int, daysAgo);
    QFETCH(bool, aids);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdLagerung(),
                    {measure("A", 7, f.today().addDays(-daysAgo), QTime(6, 0), QStringLiteral("Rückenlage"), author)}));
    // Set before the page is built and opened, so the guard already finds it when the first record
    // is shown.
    if (kz5)
        f.switches.insert(5);
    UniversalProtocol page(f.environment());
    QVERIFY(page.PgmBTN11Click(3));
    QCOMPARE(page.dropDownEnabled(), aids);
    QCOMPARE(page.timeLabelsReadOnly(), !aids);
    QCOMPARE(page.timeEditorAllowed(), aids);
    QCOMPARE(page.comboAllowed(), aids);
    // The last check goes past the controls and writes to the frame itself, which must refuse a
    // locked record on its own. It comes last because on an unlocked record it changes the time.
    QCOMPARE(page.frame()->setValue(QStringLiteral("Zeit"), QTime(6, 30)), aids);
}

void TestUniProt::unknownLetter()
{
    ProtocolFixture f;
    QVERIFY(writeAll(f));
    UniversalProtocol page(f.environment());
    QVERIFY(!page.SetUniProtLayout(QStringLiteral("D"), 3));
    // After a refused letter frame() is null, so callers have to look at the result of
    // SetUniProtLayout() before they use the frame.
    QVERIFY(!page.frame());
    QVERIFY(f.events.isEmpty());
}

// A QCoreApplication is enough, as no widget is created here.
QTEST_GUILESS_MAIN(TestUniProt)
#include "tst_uniprot.moc"
