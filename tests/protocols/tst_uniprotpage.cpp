// "Bewegungsf./Hygiene/Stuhlg." through its widgets in the terminal's window, opened by
// the three buttons: what each kind makes of the page's controls, the selection list in
// the drop-down, the grid with its cancelled rows and shift colours, a touch on a row,
// the rich-text remark that is never rewritten unless the nurse changes it, and the
// compact panel of the small screen.
#include "protocolpagesfixture.h"
#include "protocolrows.h"
#include "qtwarnings.h"

#include "common/rtfreader.h"
#include "common/storedrichtext.h"
#include "shell/ui/richtextconvert.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using namespace trovix::protocols::ui;
using namespace trovix::test;
using namespace trovix::test::protocolrows;

namespace {

// The main program's editor: a font table, a colour, a \'xx escape and bold.
const QString kStoredRemark = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Ferse ger\\'f6tet, \\b "
    "\\cf1 Ärztin\\cf0\\b0  informiert\\par\r\n}\r\n");

// Shows the terminal window with the page of the three kinds installed, and adds shortcuts to the
// controls and the stored remark. The tables are not filled by the constructor: a test calls
// writeAll() before it opens a page.
class PageFixture : public ProtocolPagesFixture {
public:
    PageFixture()
    {
        installUniProt();
        window->show();
        // Only a warning, since a QVERIFY in a constructor would end the constructor and not the
        // test.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
    }
    // Each kind's last record is today's, so that is the one the page opens on. The movement table
    // has MK's late-shift record of yesterday in row 0 and the user's own in row 1; the row
    // colours, the touch on a row and the lock on other users' records depend on this order. A
    // remark goes only into the own record.
    bool writeAll(const QString &remark = {})
    {
        const QDate t = today();
        demo::NamedRow own = measure("A", 7, t, QTime(8, 0), QStringLiteral("Seitenlage links"));
        // With no remark given, the row has no "Bemerkung" pair at all.
        if (!remark.isEmpty())
            own.append({QStringLiteral("Bemerkung"), remark});
        demo::NamedRow late = measure("A", 7, t.addDays(-1), QTime(19, 0), QStringLiteral("Rückenlage"), QStringLiteral("MK"));
        // Replaces the value of the sixth pair by position, so it relies on the order in which
        // measure() lists its fields.
        late[5].second = kLate;
        return write(demo::tables::pdLagerung(), {late, own})
               && write(demo::tables::pdHygiene(),
                        {measure("B", 7, t, QTime(7, 0), QStringLiteral("Duschen"), QStringLiteral("SB"), QStringLiteral("3"))})
               && write(demo::tables::pdStuhlgang(),
                        {measure("C", 7, t.addDays(-1), QTime(9, 30), QStringLiteral("normal")),
                         measure("C", 7, t, QTime(7, 45), QStringLiteral("weich"))})
               && write(demo::tables::pdStornoInfo(), {});
    }
    // True only if the widget and everything around it is visible. A name that no widget has gives
    // false too, so the tests check the positive case for each control name as well.
    bool visible(const QString &name) const
    {
        QWidget *w = window->findChild<QWidget *>(name);
        return w && w->isVisible();
    }
    QComboBox *combo() const { return window->findChild<QComboBox *>(QStringLiteral("ProtEdit3")); }
    QTextEdit *memo() const { return window->findChild<QTextEdit *>(QStringLiteral("ProtMemo")); }
    QString remarkStored(int row = -1)
    {
        // Reads the table and not the editor. A negative row means the last one, and value() gives
        // an empty row for an index out of range, so an empty table yields an empty text instead
        // of a crash.
        const QList<TableRow> all = rows(QStringLiteral("PD_Lagerung.DB"));
        return all.value(row < 0 ? all.size() - 1 : row).value(QStringLiteral("BEMERKUNG")).toString();
    }
};

} // namespace

// The same three kinds as in the tests of the page's logic, but seen through real widgets: a page
// is opened by its button, changed by touches and keys and left with "Fertig", which writes, or
// "Abbruch". Each test and data row starts with its own window and tables.
class TestUniProtPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }
    void kindsOnThePage_data();
    void kindsOnThePage();
    void kindCAfterKindA();
    void selectionListInTheDropDown();
    void cancelledHygieneRecordStruckOut();
    void gridRowsInShiftColours();
    void touchOnAGridRow();
    void remarkLeftAloneKeepsItsBytes();
    void changedRemarkWrittenAsRtf();
    void compactPanelOnTheSmallScreen_data();
    void compactPanelOnTheSmallScreen();
};

void TestUniProtPage::kindsOnThePage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label3");
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("timeTo");
    QTest::addColumn<bool>("richRemark");
    QTest::addColumn<QString>("grid");
    // The start time of the record the page opens on, always the kind's last: for stool that is
    // 07:45 of today, not 09:30 of yesterday.
    QTest::addColumn<QString>("from");
    QTest::newRow("A movement") << "PgmBTN11" << "Bewegungsförderungsprotokoll" << "Schema" << "Bauchlage" << 248 << 400
                                << true << true << "ProtGridAB" << "08:00";
    QTest::newRow("B hygiene") << "MoreBTN1" << "Hygieneprotokoll" << "Hygienemaßnahme" << "Vollkörperpflege" << 248 << 400
                               << true << true << "ProtGridAB" << "07:00";
    QTest::newRow("C stool") << "MoreBTN3" << "Stuhlgangprotokoll" << "Beschreibung" << "Diarrhoe" << 160 << 208 << false
                             << false << "ProtGridC" << "07:45";
}

void TestUniProtPage::kindsOnThePage()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, label3);
    QFETCH(QString, firstItem);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(bool, timeTo);
    QFETCH(bool, richRemark);
    QFETCH(QString, grid);
    QFETCH(QString, from);
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(f.openByButton(button));
    // The title and the opening line are the kind's, not the page's shared caption.
    QCOMPARE(f.window->title(), title);
    QCOMPARE(f.events.last(), QStringLiteral("PGM_Start: ") + title);
    QCOMPARE(f.text(QStringLiteral("ProtLabel3")), label3);
    QCOMPARE(f.combo()->itemText(0), firstItem);
    // The height that follows is the kind's full one and only holds while the panel is not
    // compact; compactPanelOnTheSmallScreen() covers the other state.
    QVERIFY(!f.uniPage->compact());
    QCOMPARE(f.window->findChild<QWidget *>(QStringLiteral("UniProtTopPanel"))->height(), height);
    // The combo's label at the kind's left edge, the combo right of it.
    QCOMPARE(f.window->findChild<QLabel *>(QStringLiteral("ProtLabel3"))->x(), left);
    QVERIFY(f.combo()->x() > left);
    QCOMPARE(f.visible(QStringLiteral("ProtLabel2")), timeTo);
    QCOMPARE(f.visible(QStringLiteral("ProtEdit2")), timeTo);
    // Of the two remark controls exactly one is visible: the memo for rich text, or the single
    // line of kind C.
    QCOMPARE(f.visible(QStringLiteral("ProtMemo")), richRemark);
    QCOMPARE(f.visible(QStringLiteral("ProtEdit4")), !richRemark);
    QVERIFY(f.visible(grid));
    // Looks at the grid that is not expected, since two visible grids would satisfy the line
    // before.
    QVERIFY(!f.visible(grid == QLatin1String("ProtGridC") ? QStringLiteral("ProtGridAB") : QStringLiteral("ProtGridC")));
    QCOMPARE(f.text(QStringLiteral("ProtEdit1")), from);
}

void TestUniProtPage::kindCAfterKindA()
{
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    QVERIFY(f.visible(QStringLiteral("ProtLabel2")) && f.visible(QStringLiteral("ProtMemo")));
    QCOMPARE(f.grid(QStringLiteral("ProtGridAB"))->model()->rowCount(), 2);
    // Leaves kind A the way the nurse does. The page must be closed before the next button opens
    // the same widgets for kind C.
    f.touch(QStringLiteral("FertigBTN"));
    QVERIFY(!f.window->protocol().isOpen());

    QVERIFY(f.openByButton(QStringLiteral("MoreBTN3")));
    QCOMPARE(f.window->title(), QStringLiteral("Stuhlgangprotokoll"));
    QVERIFY(!f.visible(QStringLiteral("ProtLabel2")));
    QVERIFY(!f.visible(QStringLiteral("ProtEdit2")));
    QVERIFY(!f.visible(QStringLiteral("ProtMemo")));
    QVERIFY(f.visible(QStringLiteral("ProtEdit4")));
    QVERIFY(f.visible(QStringLiteral("ProtGridC")) && !f.visible(QStringLiteral("ProtGridAB")));
    // The controls are bound to the stool table now: its time, its description, its
    // one-line remark.
    QCOMPARE(f.text(QStringLiteral("ProtEdit1")), QStringLiteral("07:45"));
    QCOMPARE(f.combo()->currentText(), QStringLiteral("weich"));
    QCOMPARE(f.grid(QStringLiteral("ProtGridC"))->model()->rowCount(), 2);
    // A new record typed into the one-line remark proves the binding in the other direction: the
    // text has to arrive in the stool table, and the movement table keeps its 2 rows.
    f.touch(QStringLiteral("NewBTN"));
    f.type(QStringLiteral("ProtEdit4"), QStringLiteral("hart, wenig"));
    f.touch(QStringLiteral("FertigBTN"));
    QCOMPARE(f.rows(QStringLiteral("PD_Stuhlgang.DB")).last().value(QStringLiteral("BEMERKUNGEN")).toString(),
             QStringLiteral("hart, wenig"));
    QCOMPARE(f.rows(QStringLiteral("PD_Lagerung.DB")).size(), 2);
}

void TestUniProtPage::selectionListInTheDropDown()
{
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(writeBytes(f.clientFolder() + QStringLiteral("/CBO30.CBO"),
                       QByteArray("30\xb0-Lagerung rechts\r\n135\xb0-Lagerung links\r\n")));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    // The record's own scheme is shown too, though the client's list does not have it.
    QStringList items;
    for (int i = 0; i < f.combo()->count(); ++i)
        items << f.combo()->itemText(i);
    // Three items from a list of two: the record's own "Seitenlage links" comes first, then the
    // file's items in their order. The extra parentheses keep the commas between the braces from
    // being read as further macro arguments.
    QCOMPARE(items, (QStringList{QStringLiteral("Seitenlage links"), QStringLiteral("30°-Lagerung rechts"),
                                 QStringLiteral("135°-Lagerung links")}));
    // The hygiene kind keeps its own measures: CBO30 is the positioning schemes' list.
    f.touch(QStringLiteral("AbbruchBTN"));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN1")));
    QVERIFY(f.combo()->findText(QStringLiteral("Vollkörperpflege")) >= 0);
    // findText() returns -1 for a text that is not there, so nothing of the CBO30 list may be left
    // in the drop-down after the change of kind.
    QCOMPARE(f.combo()->findText(QStringLiteral("30°-Lagerung rechts")), -1);
}

void TestUniProtPage::cancelledHygieneRecordStruckOut()
{
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN1")));
    QVERIFY(f.cancelledMarkerShown());
    QVERIFY(f.infoEnabled());
    ProtocolGridView *grid = f.grid(QStringLiteral("ProtGridAB"));
    QCOMPARE(grid->model()->rowCount(), 1);
    // The font comes from the model as data of the cell, so it can be checked without looking at
    // painted pixels.
    const QFont font = grid->model()->index(0, 0).data(Qt::FontRole).value<QFont>();
    QVERIFY(font.strikeOut() && font.italic());
    QCOMPARE(grid->model()->index(0, 3).data().toString(), QStringLiteral("Duschen"));
    // The cancelled record is no one's to change: the drop-down stays shut, the times
    // look read-only.
    QVERIFY(!f.window->findChild<QWidget *>(QStringLiteral("ProtDownBTN"))->isEnabled());
    // The read-only look is kept as a property on the edit, apart from its enabled state, and is
    // read by name.
    QVERIFY(f.window->findChild<QWidget *>(QStringLiteral("ProtEdit1"))->property("readOnlyLook").toBool());
}

void TestUniProtPage::gridRowsInShiftColours()
{
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    QAbstractItemModel *model = f.grid(QStringLiteral("ProtGridAB"))->model();
    // Row 0 is the record writeAll() moved to the late shift, row 1 the own one. Qt::darkGreen is
    // the half-bright green (0, 128, 0); Qt::green would be a different colour.
    QCOMPARE(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("08:00"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("08:20"));
    // The mark stands in the vertical header of the current record's row. The page opens on the
    // last record, so it is row 1, and row 0 must have none.
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), ProtocolGridModel::currentRowMark());
    QVERIFY(model->headerData(0, Qt::Vertical).toString().isEmpty());
    // The cancellation mark and the shift are columns of the view, not of the screen.
    QVERIFY(f.grid(QStringLiteral("ProtGridAB"))->isColumnHidden(5));
    // Both columns stay in the model, so indexes counted in the model include them; only the view
    // leaves them out.
    QVERIFY(f.grid(QStringLiteral("ProtGridAB"))->isColumnHidden(6));
}

void TestUniProtPage::touchOnAGridRow()
{
    PageFixture f;
    QVERIFY(f.writeAll());
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    ProtocolGridView *grid = f.grid(QStringLiteral("ProtGridAB"));
    // visualRect() is in viewport coordinates, which is why the click below goes to the viewport.
    const QRect first = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(f.text(QStringLiteral("ProtEdit1")), QStringLiteral("19:00"));
    QCOMPARE(f.combo()->currentText(), QStringLiteral("Rückenlage"));
    // The label counts from 1, the model from 0: model row 0 is "Datensatz 1".
    QCOMPARE(f.text(QStringLiteral("DBStatusLabel3")), QStringLiteral("Datensatz 1 von 2"));
    // value(0) gives an invalid index with row -1 if nothing is selected, so a missing selection
    // fails the comparison instead of reading past the list.
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 0);
    // Another user's record of yesterday: nothing on it can be changed.
    QVERIFY(!f.window->findChild<QWidget *>(QStringLiteral("ProtDownBTN"))->isEnabled());
}

void TestUniProtPage::remarkLeftAloneKeepsItsBytes()
{
    PageFixture f;
    QVERIFY(f.writeAll(kStoredRemark));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    // Shown with its formatting: the bold red word.
    const richtext::Document shown = shell::ui::richTextOf(*f.memo()->document());
    // Shows how the stored text is read: \'f6 becomes "ö", and of the two blanks after \b0 the
    // first ends the control word and the second is the space before "informiert". The final \par
    // adds nothing to the plain text.
    QCOMPARE(shown.plainText(), QStringLiteral("Ferse gerötet, Ärztin informiert"));
    bool boldRed = false;
    // The reader may split the text into several runs, so each is searched for the word. The
    // colour is tested for presence before its red part is read, as a run need not have one.
    for (const richtext::Run &run : shown.paragraphs.first().runs)
        boldRed = boldRed || (run.text.contains(QStringLiteral("Ärztin")) && run.format.bold && run.format.color
                              && run.format.color->red == 255);
    QVERIFY(boldRed);
    // The nurse changes the scheme and looks at the remark without typing.
    f.memo()->setFocus();
    // Taking the focus away again matters: leaving the memo is a moment at which an editor could
    // write its content back.
    f.combo()->setFocus();
    const int bauch = f.combo()->findText(QStringLiteral("Bauchlage"));
    QVERIFY(bauch >= 0);
    // activated() is what the combo box sends when a user picks an item; setting the current index
    // from code would not send it, and the page would not learn of the choice.
    Q_EMIT f.combo()->activated(bauch);
    f.touch(QStringLiteral("FertigBTN"));
    const QList<TableRow> rows = f.rows(QStringLiteral("PD_Lagerung.DB"));
    QCOMPARE(rows.last().value(QStringLiteral("ART")).toString(), QStringLiteral("Bauchlage"));
    // The record was written, as the new scheme proves, and the remark is still the same to the
    // last character. Rich text made anew from the editor would read alike but lose details such
    // as the main program's font table.
    QCOMPARE(rows.last().value(QStringLiteral("BEMERKUNG")).toString(), kStoredRemark);
}

void TestUniProtPage::changedRemarkWrittenAsRtf()
{
    PageFixture f;
    QVERIFY(f.writeAll(kStoredRemark));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN11")));
    f.memo()->setFocus();
    // The cursor goes to the end first, so that the typed word follows "informiert" and does not
    // land in the middle of the remark.
    f.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.memo(), QStringLiteral(" Salbe"));
    f.touch(QStringLiteral("FertigBTN"));
    const QString stored = f.remarkStored();
    // On failure the stored text is printed, since the bare condition would not tell what was
    // written instead.
    QVERIFY2(stored.startsWith(QLatin1String("{\\rtf1\\ansi\\ansicpg1252")), qPrintable(stored));
    const richtext::StoredRichText read(stored);
    // What the page writes must be readable in full by the same reader that later shows it;
    // otherwise the next display of this remark would lose something.
    QVERIFY(read.fullyUnderstood());
    QCOMPARE(read.plainText(), QStringLiteral("Ferse gerötet, Ärztin informiert Salbe"));
    // What was bold and red stays so.
    bool boldRed = false;
    for (const richtext::Run &run : read.document().paragraphs.first().runs)
        boldRed = boldRed || (run.text.contains(QStringLiteral("Ärztin")) && run.format.bold && run.format.color);
    QVERIFY(boldRed);
}

void TestUniProtPage::compactPanelOnTheSmallScreen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("panel");
    // Only kind A at 800 by 600 becomes compact, going from 248 to 108. Kind C keeps its 160 on
    // both the small and the large screen.
    QTest::newRow("A 800") << "PgmBTN11" << 800 << 600 << true << 108;
    QTest::newRow("A 1024") << "PgmBTN11" << 1024 << 768 << false << 248;
    QTest::newRow("C 800") << "MoreBTN3" << 800 << 600 << false << 160;
    QTest::newRow("C 1280") << "MoreBTN3" << 1280 << 1024 << false << 160;
}

void TestUniProtPage::compactPanelOnTheSmallScreen()
{
    QFETCH(QString, button);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, compact);
    QFETCH(int, panel);
    PageFixture f;
    QVERIFY(f.writeAll());
    // The window gets its size before the page is opened, so the page has to choose the right form
    // on opening and not only after a later resize.
    f.window->fitToScreen(QRect(0, 0, width, height));
    QVERIFY(f.openByButton(button));
    // Layout changes can need a turn of the event loop, so the check is repeated for a while
    // before it fails.
    QTRY_COMPARE(f.uniPage->compact(), compact);
    QTRY_COMPARE(f.window->findChild<QWidget *>(QStringLiteral("UniProtTopPanel"))->height(), panel);
    // The grid keeps room for its header and two rows a finger can touch.
    ProtocolGridView *grid = f.grid(button == QLatin1String("MoreBTN3") ? QStringLiteral("ProtGridC") : QStringLiteral("ProtGridAB"));
    // The viewport does not include the header, so this is pure row space: two rows of 48 pixels,
    // 96 in all.
    QVERIFY2(grid->viewport()->height() >= 2 * 48, qPrintable(QString::number(grid->viewport()->height())));
}

// Like the restraint page's tests, these need a full QApplication for their widgets.
QTEST_MAIN(TestUniProtPage)
#include "tst_uniprotpage.moc"
