// The text blocks of a report: the category list with "alle" and its limit, the blocks of
// a category (none for an empty one), and what a chosen block does to the report.

#include "reportfixture.h"

#include "common/rtfreader.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

// Categories and blocks are rows of the same table. A category is written without a Parent, a
// block with the INTNR of its category there.
demo::NamedRow category(int intnr, const QString &name)
{
    return {{QStringLiteral("INTNR"), intnr}, {QStringLiteral("NAME"), name}};
}

demo::NamedRow block(int intnr, int parent, const QString &name, const QString &text)
{
    return {{QStringLiteral("INTNR"), intnr},
            {QStringLiteral("NAME"), name},
            {QStringLiteral("TEXTE"), text},
            {QStringLiteral("Parent"), parent}};
}

// Rich text whose plain form is "Hat gut geschlafen, keine Schmerzen". The tests expect the plain
// form on screen and this code in the table.
const QString kRtfBlock = test::editorRtf(QStringLiteral("Hat gut geschlafen, "), QStringLiteral("keine Schmerzen"));

// Categories 3 (Ernährung), 1 (Allgemein), 5 (Sonstiges, no blocks), one without a name;
// blocks out of INTNR order, one of a category that does not exist, one with Parent 0.
QList<demo::NamedRow> blocks()
{
    // By INTNR the blocks come as 100, 110, 120, 130, 140. Number 130 stays under "alle" with an
    // empty category name, because category 9 does not exist. Number 140 is shown nowhere and does
    // not count as a category either, and the nameless category 7 is left out of the list.
    return {category(3, QStringLiteral("Ernährung")),
            block(120, 1, QStringLiteral("müde"), QStringLiteral("Wirkt müde und abgeschlagen.")),
            category(1, QStringLiteral("Allgemein")),
            block(110, 3, QStringLiteral("trinkt wenig"), QStringLiteral("Trinkt nur wenig, öfter anbieten.")),
            block(100, 1, QStringLiteral("gut geschlafen"), kRtfBlock),
            category(5, QStringLiteral("Sonstiges")),
            category(7, QString()),
            block(130, 9, QStringLiteral("verwaist"), QStringLiteral("Kategorie gelöscht.")),
            block(140, 0, QStringLiteral("ohne Kategorie"), QStringLiteral("Nicht anzeigen."))};
}

} // namespace

// The first tests drive TextBlockChoice on its own. The later ones go through a ReportPage, where
// the fixture's scripted dialogs make the choice, and compare the stored report before and after.
// Every test that needs data writes it into a ReportFixture of its own.
class TestReportTextBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts();
    void categories();
    void blocksOfACategory_data();
    void blocksOfACategory();
    void categoryLimit();
    void missingTable();
    void chosenBlockReplacesDescriptionAndBody();
    void cancelledOrReadOnlyChangesNothing_data();
    void cancelledOrReadOnlyChangesNothing();
};

void TestReportTextBlocks::texts()
{
    QCOMPARE(TextBlockChoice::caption(), QStringLiteral("Textbaustein wählen ..."));
    QCOMPARE(TextBlockChoice::prompt(),
             QStringLiteral("Bitte wählen Sie den entsprechenden Textbaustein aus der Übersicht aus."));
    // The first header is left out of the comparison.
    QCOMPARE(TextBlockChoice::columnHeaders().mid(1),
             (QStringList{"Name des Textbausteins", "Textbaustein"}));
}

void TestReportTextBlocks::categories()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdTextBausteine(), blocks()));
    TextBlockChoice dialog;
    QVERIFY(dialog.FormActivate(f.session));
    QStringList names;
    for (const TextBlockCategory &c : dialog.categories())
        names << c.name;
    QCOMPARE(names, (QStringList{"alle", "Allgemein", "Ernährung", "Sonstiges"}));
    // "alle" is no row of the table, so it has -1 in place of a number.
    QCOMPARE(dialog.categories().at(0).intnr, -1);
    // Position and INTNR differ: "Ernährung" is at index 2 with number 3. selectCategory takes the
    // position.
    QCOMPARE(dialog.categories().at(2).intnr, 3);
    // The dialog opens on "alle".
    QCOMPARE(dialog.currentCategory(), 0);
    QCOMPARE(dialog.categoriesLeftOut(), 0);
}

void TestReportTextBlocks::blocksOfACategory_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("categories");
    // The names stand in INTNR order, not in the order the rows were written. The last category is
    // empty because its row is missing.
    QTest::newRow("alle") << 0 << QStringList{"gut geschlafen", "trinkt wenig", "müde", "verwaist"}
                          << QStringList{"Allgemein", "Ernährung", "Allgemein", ""};
    QTest::newRow("Allgemein") << 1 << QStringList{"gut geschlafen", "müde"} << QStringList{"Allgemein", "Allgemein"};
    QTest::newRow("Ernährung") << 2 << QStringList{"trinkt wenig"} << QStringList{"Ernährung"};
    // An empty category is a valid choice that shows no blocks; it does not fall back to "alle".
    QTest::newRow("Sonstiges: no blocks") << 3 << QStringList{} << QStringList{};
}

void TestReportTextBlocks::blocksOfACategory()
{
    QFETCH(int, index);
    QFETCH(QStringList, names);
    QFETCH(QStringList, categories);
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdTextBausteine(), blocks()));
    TextBlockChoice dialog;
    QVERIFY(dialog.FormActivate(f.session));
    QVERIFY(dialog.selectCategory(index));
    QStringList shown, shownCategories;
    for (const TextBlock &b : dialog.blocks()) {
        shown << b.name;
        shownCategories << b.category;
    }
    QCOMPARE(shown, names);
    QCOMPARE(shownCategories, categories);
    // The first block is preselected, and -1 stands for no block.
    QCOMPARE(dialog.currentBlock(), names.isEmpty() ? -1 : 0);
    if (names.isEmpty()) {
        // With nothing to choose, finish() gives no result.
        QVERIFY(!dialog.finish());
        return;
    }
    // The list shows the text of a rich-text block, never its code.
    if (names.first() == QLatin1String("gut geschlafen"))
        QCOMPARE(dialog.blocks().first().plainText, QStringLiteral("Hat gut geschlafen, keine Schmerzen"));
    // Takes the last block, so where there are several the result has to come from this selection
    // and not from the preselected first one.
    QVERIFY(dialog.selectBlock(names.size() - 1));
    const std::optional<ChosenTextBlock> chosen = dialog.finish();
    QVERIFY(chosen);
    QCOMPARE(chosen->name, names.last());
    // Back to "alle": every block again.
    QVERIFY(dialog.selectCategory(0));
    // Five blocks were written; the one with Parent 0 is not shown.
    QCOMPARE(dialog.blocks().size(), 4);
}

void TestReportTextBlocks::categoryLimit()
{
    ReportFixture f;
    QList<demo::NamedRow> rows;
    // 1200 categories are too many for the list. It holds "alle" and the first 999, so 1200 - 999
    // = 201 are left out.
    for (int i = 1; i <= 1200; ++i)
        rows << category(i, QStringLiteral("Kategorie %1").arg(i));
    // Belongs to category 1100, which lies beyond the limit.
    rows << block(5000, 1100, QStringLiteral("spät"), QStringLiteral("Block einer späten Kategorie"));
    QVERIFY(f.write(demo::tables::pdTextBausteine(), rows));
    TextBlockChoice dialog;
    QVERIFY(dialog.FormActivate(f.session));
    QCOMPARE(dialog.categories().size(), TextBlockChoice::kMaxCategories);
    QCOMPARE(dialog.categories().first().name, QStringLiteral("alle"));
    QCOMPARE(dialog.categories().last().name, QStringLiteral("Kategorie 999"));
    QCOMPARE(dialog.categoriesLeftOut(), 201);
    // A block of a category the list cannot hold is still there under "alle".
    QCOMPARE(dialog.blocks().size(), 1);
    // The name is still found, although the category itself is not in the list.
    QCOMPARE(dialog.blocks().first().category, QStringLiteral("Kategorie 1100"));
}

void TestReportTextBlocks::missingTable()
{
    ReportFixture f;
    // Only the report is written, so the table of text blocks does not exist in this fixture.
    QVERIFY(f.writeReports({ReportFixture::reportRow(12000, 0, QStringLiteral("SB"))}));
    const test::TableRow before = f.reportRows().first();
    TextBlockChoice dialog;
    QVERIFY(!dialog.FormActivate(f.session));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // Without the table the button does nothing: no dialog, no message, and the record does not go
    // into editing.
    QVERIFY(!page.report().textBlockClick());
    QCOMPARE(f.dialogs.textBlockDialogs, 0);
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(!page.frame().isEditing());
    // Leaving with OK must not write anything either, so the stored row stays equal to the one
    // read before.
    QVERIFY(page.OKBtnClick());
    QCOMPARE(f.reportRows().first(), before);
}

void TestReportTextBlocks::chosenBlockReplacesDescriptionAndBody()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdTextBausteine(), blocks()));
    QVERIFY(f.writeReports({ReportFixture::reportRow(12000, 0, QStringLiteral("SB"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // Positions in the lists of the dialog, not numbers from the table. The fixture's dialog makes
    // this choice when the page asks for a block.
    f.dialogs.category = 1;   // Allgemein
    f.dialogs.block = 0;      // gut geschlafen
    QVERIFY(page.report().textBlockClick());
    QCOMPARE(f.dialogs.categoriesShown, (QStringList{"alle", "Allgemein", "Ernährung", "Sonstiges"}));
    QCOMPARE(f.dialogs.blocksShown, (QStringList{"gut geschlafen", "müde"}));
    // In the record, not yet written.
    QVERIFY(page.frame().isEditing());
    QCOMPARE(page.frame().text(u"Kurzbeschreibung"), QStringLiteral("gut geschlafen"));
    // The page gives the body as plain text, while the record keeps the rich text that the block
    // brought along.
    QCOMPARE(page.frame().text(u"Bericht"), QStringLiteral("Hat gut geschlafen, keine Schmerzen"));
    // Only OK writes the record. Until then the new texts exist just in the page's edited record.
    QVERIFY(page.OKBtnClick());
    const test::TableRow r = f.reportRows().first();
    QCOMPARE(r.value(QStringLiteral("KURZBESCHREIBUNG")).toString(), QStringLiteral("gut geschlafen"));
    QCOMPARE(r.value(QStringLiteral("BERICHT")).toString(), kRtfBlock);
}

void TestReportTextBlocks::cancelledOrReadOnlyChangesNothing_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("kz5");
    QTest::addColumn<int>("daysAgo");
    // The first row reaches the dialog and cancels it. In the other two the report may not be
    // changed: it belongs to another user, or it is the user's own from yesterday with switch 5
    // set.
    QTest::newRow("Abbruch") << true << "SB" << false << 0;
    QTest::newRow("another user's report") << false << "MK" << false << 0;
    QTest::newRow("yesterday's own report, KZ5") << false << "SB" << true << 1;
}

void TestReportTextBlocks::cancelledOrReadOnlyChangesNothing()
{
    QFETCH(bool, cancelled);
    QFETCH(QString, author);
    QFETCH(bool, kz5);
    QFETCH(int, daysAgo);
    ReportFixture f;
    // Set before the environment is made and the page opens, so the page works with the switch
    // from the start.
    if (kz5)
        f.switches.insert(5);
    QVERIFY(f.write(demo::tables::pdTextBausteine(), blocks()));
    QVERIFY(f.writeReports({ReportFixture::reportRow(12000, daysAgo, author)}));
    const test::TableRow before = f.reportRows().first();
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    f.dialogs.blockCancelled = cancelled;
    QVERIFY(!page.report().textBlockClick());
    // A read-only report is refused before the dialog opens, so its count stays 0; only the
    // cancelled case has shown one.
    QCOMPARE(f.dialogs.textBlockDialogs, cancelled ? 1 : 0);
    QVERIFY(!page.frame().isEditing());
    QVERIFY(page.OKBtnClick());
    // The whole row is compared, so a change to any field would be noticed, not just one to
    // description or body.
    QCOMPARE(f.reportRows().first(), before);
}

// No widgets are involved, since the dialogs here are plain logic classes, so the test runs
// without a GUI application.
QTEST_GUILESS_MAIN(TestReportTextBlocks)
#include "tst_reporttextblocks.moc"
