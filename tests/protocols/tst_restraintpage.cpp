// "Verlauf selbstschützende Maßnahme" through its widgets and its real dialogs: an entry
// only through "Neu" and "Auswahl Genehmigung selbstschützende Maßnahme..." (today's and
// earlier approvals, expired ones grey, tomorrow's not offered, none: the dialog opens
// and closes), the approval's data copied and shown, no entry by scrolling, the colour
// dialog, the history grid's colour cells, and both dialogs closing at logout.
#include "protocolpagesfixture.h"
#include "qtwarnings.h"
#include "whenshown.h"

#include "protocols/ui/selcolordialog.h"
#include "protocols/ui/selfixdialog.h"
#include "shell/dialogclosewatcher.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using namespace trovix::protocols::ui;
using namespace trovix::test;

namespace {

// The stored form of an approval's reason, used for two checks: the page must show it as
// "Sturzgefahr nachts", and the new entry must hold exactly these characters. The blank after \b
// only ends that control word, so the one before it is the single space between the two words; the
// line breaks are CR LF.
const QString kReason = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                                       "\\pard\\f0\\fs20 Sturzgefahr \\b nachts\\b0\\par\r\n}\r\n");

// The date is counted back from the fixture's fixed today, so a negative daysAgo lies ahead: -1
// gives tomorrow. Issuer, kind and reason are the same for each approval; the checks on the copied
// fields rely on that.
demo::NamedRow approval(int bnr, int daysAgo, const QTime &from, const QTime &to, const QString &art,
                        const QString &mark = {})
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},
                       {QStringLiteral("Datum"), ProtocolFixture::kToday().addDays(-daysAgo)},
                       {QStringLiteral("ART"), art},
                       {QStringLiteral("Zeit"), from},
                       {QStringLiteral("Bis"), to},
                       {QStringLiteral("Grund"), kReason},
                       {QStringLiteral("Genehmigt_Durch"), QStringLiteral("Amtsgericht Kassel")},
                       {QStringLiteral("Genehmigungs_Art"), QStringLiteral("richterlich")}};
    // Without a mark the row has no StornoID pair at all, instead of one with an empty text.
    if (!mark.isEmpty())
        row.append({QStringLiteral("StornoID"), mark});
    return row;
}

// Resident 7's approvals as the main program keeps them, with one of resident 8.
QList<demo::NamedRow> approvals()
{
    // The order matters. Of resident 7's five rows, tomorrow's and the one with mark "4" are not
    // offered, so the dialog's rows 0, 1 and 2 are the first, second and fourth here. Resident 8's
    // row has to stay last, because approvalDialog_data() takes it with last() for the case where
    // resident 7 has none.
    return {approval(7, 30, QTime(8, 0), QTime(20, 0), QStringLiteral("Fixiergurt")),
            approval(7, 0, QTime(6, 0), QTime(8, 0), QStringLiteral("Sitzgurt im Rollstuhl")),
            approval(7, -1, QTime(8, 0), QTime(20, 0), QStringLiteral("Therapietisch")),
            approval(7, 0, QTime(13, 0), QTime(22, 0), QStringLiteral("Bettgitter beidseits")),
            approval(7, 2, QTime(8, 0), QTime(20, 0), QStringLiteral("Bettgitter einseitig"), QStringLiteral("4")),
            approval(8, 0, QTime(8, 0), QTime(20, 0), QStringLiteral("Bettgitter"))};
}

// The measure is fixed to "Bettgitter beidseits", the text approvalDialog() expects to find still
// on the page when no new entry was made. The author decides who may change the entry: "SB" is the
// user the tests work as, "MK" someone else. Without a colour argument the entry has no signal
// colour.
demo::NamedRow entry(int bnr, const QDate &day, const QString &author, const data::Value &colour = {})
{
    return {{QStringLiteral("BNR"), bnr},
            {QStringLiteral("Datum"), day},
            {QStringLiteral("Zeit"), QStringLiteral("21:30")},
            {QStringLiteral("KUERZEL"), author},
            {QStringLiteral("SCHICHT"), QStringLiteral("Spätschicht")},
            {QStringLiteral("Kurzbeschreibung"), QStringLiteral("ruhig")},
            {QStringLiteral("SignalColor"), colour},
            {QStringLiteral("FixiMassnahme"), QStringLiteral("Bettgitter beidseits")}};
}

// Every dialog of a kind that was shown, however short: the approval dialog with nothing
// to offer closes before a timer could see it.
template <typename T>
class ShownCounter : public QObject {
public:
    // Installed on the application object, the filter sees the events of dialogs that do not exist
    // yet, so no test needs a pointer to the dialog beforehand.
    ShownCounter() { qApp->installEventFilter(this); }
    ~ShownCounter() override { qApp->removeEventFilter(this); }
    // Counts Show events, not different dialogs: one dialog hidden and shown again counts twice.
    int shown = 0;

protected:
    // The cast needs Q_OBJECT only in T. The counter itself goes without it, since moc does not
    // support class templates; it needs no signals or slots of its own.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<T *>(watched))
            ++shown;
        // False passes the event on. With true the dialog would never get its own Show event, and
        // counting would change what is tested.
        return false;
    }
};

// Builds the window with the restraint page in it and shows it before a test touches a control.
// The tables are left to the tests, which write them before they open the page.
class PageFixture : public ProtocolPagesFixture {
public:
    PageFixture()
    {
        installRestraint();
        window->show();
        // A QVERIFY here would only leave the constructor and the test would run on, so the
        // failure is reported as a warning; init() has called failOnQtWarnings() by then.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
    }
    // Reads the table itself, not the page, so an entry begun but not yet written is not counted.
    qsizetype entries() { return rows(QStringLiteral("PD_FixBericht.DB")).size(); }
};

} // namespace

// Each test, and each data row of approvalDialog(), builds its own PageFixture, so no table, page
// or open record carries over. The dialogs are modal to the touch that opens them: what a test
// does inside one is set up with whenShown() first, and the results are checked after touch() has
// returned.
class TestRestraintPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnQtWarnings(); }
    void approvalDialog_data();
    void approvalDialog();
    void noEntryByScrolling();
    void signalColourThroughTheDialog();
    void sameColourChangesNothing();
    void signalColourButtonFollowsTheOwnRecordRule();
    void dialogsCloseAtLogout();
};

void TestRestraintPage::approvalDialog_data()
{
    QTest::addColumn<bool>("fixiTable");
    QTest::addColumn<QList<demo::NamedRow>>("records");
    QTest::addColumn<int>("choose");          // row to choose, -1: "Abbruch"
    QTest::addColumn<int>("dialogs");         // times the dialog was shown
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QList<bool>>("grey");
    QTest::addColumn<QString>("measure");     // copied into the new entry; empty: no entry
    QTest::addColumn<QTime>("from");
    // The approvals() rows that pass for resident 7, in their table order, each as date and
    // measure joined by a blank, the way the test reads them from the grid.
    const QStringList offered = {QStringLiteral("08.02.2026 Fixiergurt"), QStringLiteral("10.03.2026 Sitzgurt im Rollstuhl"),
                                 QStringLiteral("10.03.2026 Bettgitter beidseits")};
    // Goes with offered, row by row. At the fixture's time of 09:15 the approval of thirty days
    // ago is over and so is today's until 08:00; today's until 22:00 is not.
    const QList<bool> grey = {true, true, false};
    QTest::newRow("no approvals table: no dialog, no entry")
        << false << QList<demo::NamedRow>() << -1 << 0 << QStringList() << QList<bool>() << "" << QTime();
    // Only resident 8 has an approval here. The dialog is still expected to be shown once, which
    // the ShownCounter proves, as no waiter is set up for an empty list.
    QTest::newRow("no approval of the resident: opens and closes")
        << true << QList<demo::NamedRow>{approvals().last()} << -1 << 1 << QStringList() << QList<bool>() << "" << QTime();
    QTest::newRow("cancelling the dialog changes nothing")
        << true << approvals() << -1 << 1 << offered << grey << "" << QTime();
    QTest::newRow("today's running approval copied")
        << true << approvals() << 2 << 1 << offered << grey << "Bettgitter beidseits" << QTime(13, 0);
    // Row 1 is grey, yet choosing it must copy it like any other: grey informs and does not lock.
    QTest::newRow("an expired one can be chosen too")
        << true << approvals() << 1 << 1 << offered << grey << "Sitzgurt im Rollstuhl" << QTime(6, 0);
}

void TestRestraintPage::approvalDialog()
{
    QFETCH(bool, fixiTable);
    QFETCH(QList<demo::NamedRow>, records);
    QFETCH(int, choose);
    QFETCH(int, dialogs);
    QFETCH(QStringList, offered);
    QFETCH(QList<bool>, grey);
    QFETCH(QString, measure);
    QFETCH(QTime, from);
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today().addDays(-1), QStringLiteral("MK"))}));
    // When the flag is false the approvals table is not written at all, which is a different case
    // from a table without a fitting row.
    if (fixiTable)
        QVERIFY(f.write(demo::tables::pdFixi(), records));
    const QList<TableRow> before = f.rows(QStringLiteral("PD_FixBericht.DB"));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));

    ShownCounter<TSelFixMassnahme> counter;
    QStringList seen;
    QList<bool> seenGrey;
    // Only a dialog that stays up is waited for: a waiter left over would act on the
    // next test's dialog.
    std::shared_ptr<bool> acted = std::make_shared<bool>(false);
    // With nothing offered no waiter is set up and acted stays false; the comparison after the
    // touch therefore holds for both cases.
    if (!offered.isEmpty())
        acted = whenShown<TSelFixMassnahme>([&](TSelFixMassnahme *d) {
        // A failing check in this lambda returns from the lambda only. What the dialog shows is
        // thus collected in seen and seenGrey and compared in the test function afterwards.
        QCOMPARE(d->windowTitle(), QStringLiteral("Auswahl Genehmigung selbstschützende Maßnahme..."));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("HintLBL"))->text(), QStringLiteral("Bitte wählen Sie eine Maßnahme aus."));
        QTableWidget *grid = d->grid();
        for (int r = 0; r < grid->rowCount(); ++r) {
            seen << grid->item(r, 0)->text() + QLatin1Char(' ') + grid->item(r, 1)->text();
            seenGrey << (grid->item(r, 0)->background().color() == TSelFixMassnahme::greyRowColour());
        }
        if (choose < 0) {
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
            return;
        }
        // visualItemRect() gives viewport coordinates, so the click has to go to the viewport and
        // not to the grid, whose own coordinates include the headers.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(choose, 1)).center());
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    f.touch(QStringLiteral("NewBTN"));
    QCOMPARE(counter.shown, dialogs);
    QCOMPARE(*acted, !offered.isEmpty());
    QCOMPARE(seen, offered);
    QCOMPARE(seenGrey, grey);
    // An empty measure stands for the cases without an entry: the table is as before, nothing is
    // being inserted, and the page still shows the measure of yesterday's entry.
    if (measure.isEmpty()) {
        QCOMPARE(f.rows(QStringLiteral("PD_FixBericht.DB")), before);
        QVERIFY(!f.restraint->frame().isInserting());
        QCOMPARE(f.text(QStringLiteral("FixMassnahme")), QStringLiteral("Bettgitter beidseits"));
        return;
    }
    // The entry, not yet written, shows the approval it refers to.
    QCOMPARE(f.text(QStringLiteral("FixMassnahme")), measure);
    QCOMPARE(f.text(QStringLiteral("FixVon")), from.toString(QStringLiteral("hh:mm")));
    QCOMPARE(f.text(QStringLiteral("FixGenVon")), QStringLiteral("Amtsgericht Kassel"));
    QCOMPARE(f.window->findChild<QTextEdit *>(QStringLiteral("FixGrund"))->toPlainText(), QStringLiteral("Sturzgefahr nachts"));
    f.type(QStringLiteral("FixKBZEdit"), QStringLiteral("unruhig"));
    f.touch(QStringLiteral("FertigBTN"));
    // Nothing is in the table until "Fertig" is touched, so it is read again here; the new entry
    // is expected as the last row.
    const QList<TableRow> after = f.rows(QStringLiteral("PD_FixBericht.DB"));
    QCOMPARE(after.size(), before.size() + 1);
    const TableRow &e = after.last();
    QCOMPARE(e.value(QStringLiteral("FIXIMASSNAHME")).toString(), measure);
    // Both approvals the data rows choose are dated today, so today is the right date for either.
    QCOMPARE(e.value(QStringLiteral("FIXIDATUM")).toDate(), f.today());
    QCOMPARE(e.value(QStringLiteral("FIXIVON")).toTime(), from);
    // The reason keeps the main program's rich text byte for byte.
    QCOMPARE(e.value(QStringLiteral("FIXIGRUND")).toString(), kReason);
    QCOMPARE(e.value(QStringLiteral("FIXIGENART")).toString(), QStringLiteral("richterlich"));
    QCOMPARE(e.value(QStringLiteral("ZEIT")).toString(), QStringLiteral("09:15"));
    QCOMPARE(e.value(QStringLiteral("KURZBESCHREIBUNG")).toString(), QStringLiteral("unruhig"));
    QCOMPARE(e.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
}

void TestRestraintPage::noEntryByScrolling()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdFixi(), approvals()));
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today().addDays(-2), QStringLiteral("MK")),
                                                   entry(7, f.today().addDays(-1), QStringLiteral("MK"))}));
    // Set up before the page is opened, unlike in approvalDialog(), so that a dialog shown by the
    // opening itself would count too.
    ShownCounter<TSelFixMassnahme> counter;
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    // The page opens on the last of the two entries, where there is no way forward.
    QVERIFY(!f.shown(QStringLiteral("FixNextBTN1"))->isEnabled());
    QVERIFY(!f.shown(QStringLiteral("FixLastBTN1"))->isEnabled());
    // Past the end there is nothing, whichever way the nurse tries.
    QVERIFY(!f.restraintPage->binding().MoveTable(QStringLiteral("NEXT")));
    QVERIFY(!f.restraint->frame().isInserting());
    f.touch(QStringLiteral("FixPriorBTN1"));
    f.touch(QStringLiteral("FixLastBTN1"));
    f.touch(QStringLiteral("FixVerlaufSheetHistorieTabBTN"));
    QCOMPARE(f.grid(QStringLiteral("FixHistGrid"))->model()->rowCount(), 2);
    f.touch(QStringLiteral("FertigBTN"));
    // "Fertig" writes a pending entry, so one begun unnoticed while scrolling would turn up here
    // as a third row.
    QCOMPARE(f.entries(), 2);
    QCOMPARE(counter.shown, 0);
}

void TestRestraintPage::signalColourThroughTheDialog()
{
    PageFixture f;
    // The author is the user and the day is today, which keeps the colour button usable;
    // signalColourButtonFollowsTheOwnRecordRule() covers the other case.
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today(), QStringLiteral("SB"))}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    auto *panel = qobject_cast<QLabel *>(f.shown(QStringLiteral("FixSignalPanel")));
    QVERIFY(panel->styleSheet().contains(QLatin1String("#ffffff")));
    const auto chosen = whenShown<TSelColor_Form>([](TSelColor_Form *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Farbauswahl ..."));
        // No colour yet: white, "<keine>".
        QCOMPARE(d->preview()->text(), QStringLiteral("<keine>"));
        QCOMPARE(d->colourButtons().size(), 16);
        QCOMPARE(d->colourButtons().at(9)->text(), QStringLiteral("rot"));
        QTest::mouseClick(d->colourButtons().at(9), Qt::LeftButton);
        QCOMPARE(d->preview()->text(), QString());
        // The colour is stored as a number with red in the lowest byte: 255 is 0x0000FF, which the
        // panel then shows as #ff0000.
        QCOMPARE(d->chosen(), 255);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("FertigBtn")), Qt::LeftButton);
    });
    f.touch(QStringLiteral("FixSignalFarbBTN"));
    QVERIFY(*chosen);
    QVERIFY(panel->styleSheet().contains(QLatin1String("#ff0000")));
    // Taking a colour only puts the record into editing; the table gets the 255 when "Fertig" is
    // touched.
    QVERIFY(f.restraint->frame().isEditing());
    f.touch(QStringLiteral("FertigBTN"));
    QCOMPARE(f.rows(QStringLiteral("PD_FixBericht.DB")).last().value(QStringLiteral("SIGNALCOLOR")).toInt(), 255);

    // The history grid paints the colour and writes nothing in its cell.
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    f.touch(QStringLiteral("FixVerlaufSheetHistorieTabBTN"));
    QAbstractItemModel *model = f.grid(QStringLiteral("FixHistGrid"))->model();
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("SF"));
    QCOMPARE(model->index(0, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    // The stored 255 must not appear as text. The next check reads column 3, the short
    // description, to show that only the colour column is blanked.
    QVERIFY(model->index(0, 4).data().toString().isEmpty());
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("ruhig"));
}

// The entry already has 255 and the same button is tapped again and confirmed. A page that took
// over the value without comparing it would start an edit, and with it a needless write of the
// record.
void TestRestraintPage::sameColourChangesNothing()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today(), QStringLiteral("SB"), 255)}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    const auto kept = whenShown<TSelColor_Form>([](TSelColor_Form *d) {
        QCOMPARE(d->chosen(), 255);
        QTest::mouseClick(d->colourButtons().at(9), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("FertigBtn")), Qt::LeftButton);
    });
    f.touch(QStringLiteral("FixSignalFarbBTN"));
    QVERIFY(*kept);
    QVERIFY(!f.restraint->frame().isEditing());
    QVERIFY(f.restraint->frame().changedFields().isEmpty());
}

void TestRestraintPage::signalColourButtonFollowsTheOwnRecordRule()
{
    PageFixture f;
    // Both entries have the same day and time and differ only in their author. The page opens on
    // the last one, MK's, where button and label are off; one step back is the user's own, where
    // both are on.
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today(), QStringLiteral("SB")),
                                                   entry(7, f.today(), QStringLiteral("MK"))}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    QVERIFY(!f.shown(QStringLiteral("FixSignalFarbBTN"))->isEnabled());
    QVERIFY(!f.shown(QStringLiteral("FixSignalLabel"))->isEnabled());
    f.touch(QStringLiteral("FixPriorBTN1"));
    QVERIFY(f.shown(QStringLiteral("FixSignalFarbBTN"))->isEnabled());
    QVERIFY(f.shown(QStringLiteral("FixSignalLabel"))->isEnabled());
}

void TestRestraintPage::dialogsCloseAtLogout()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdFixi(), approvals()));
    QVERIFY(f.write(demo::tables::pdFixBericht(), {entry(7, f.today(), QStringLiteral("SB"), 255)}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN5")));
    const QString folder = f.context.settingsFolder;
    // The dialog gets no click, so the close signal alone has to end it; if it did not, the touch
    // on "Neu" would not return.
    const auto approvalsUp = whenShown<TSelFixMassnahme>([&](TSelFixMassnahme *) {
        QVERIFY(shell::DialogCloseWatcher::fireIn(folder));
    });
    f.touch(QStringLiteral("NewBTN"));
    QVERIFY(*approvalsUp);
    QVERIFY(!f.restraint->frame().isInserting());
    QCOMPARE(f.entries(), 1);

    const auto coloursUp = whenShown<TSelColor_Form>([&](TSelColor_Form *d) {
        // The first colour is tapped before the signal, so that a dialog which took over its
        // choice on closing would replace the stored 255 and be noticed.
        QTest::mouseClick(d->colourButtons().at(0), Qt::LeftButton);
        QVERIFY(shell::DialogCloseWatcher::fireIn(folder));
    });
    f.touch(QStringLiteral("FixSignalFarbBTN"));
    QVERIFY(*coloursUp);
    // Closed by the signal: the colour tapped before is not taken.
    QVERIFY(!f.restraint->frame().isEditing());
    QCOMPARE(f.rows(QStringLiteral("PD_FixBericht.DB")).last().value(QStringLiteral("SIGNALCOLOR")).toInt(), 255);
}

// Creates a full QApplication, which the widgets and dialogs of these tests need.
QTEST_MAIN(TestRestraintPage)
#include "tst_restraintpage.moc"
