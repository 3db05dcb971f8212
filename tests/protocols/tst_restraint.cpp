// The restraint course: an entry only through "Neu" and a chosen approval, whose data it
// copies; which approvals are offered and which are grey; the signal colour.

#include "protocolfixture.h"

#include "protocols/restraint.h"
#include "protocols/signalcolours.h"

#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;

namespace {

// A reason in rich text with an escaped umlaut and CRLF line ends. The copy test compares it as a
// whole, so any conversion on the way into the entry would show.
const QString kGrund = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 "
                                      "Sturzgefahr nachts, \\'fcberwiegend beim Aufstehen\\par\r\n}\r\n");

// The day is counted from the fixture's fixed today: -1 is yesterday, 1 tomorrow. All rows share
// the same reason, authority and kind of approval, so the tests tell them apart by measure and
// times.
demo::NamedRow approval(int bnr, int daysFromToday, const QTime &from, const QTime &to, const QString &art,
                        const QString &mark = {})
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},
                       {QStringLiteral("Datum"), ProtocolFixture::kToday().addDays(daysFromToday)},
                       {QStringLiteral("ART"), art},
                       {QStringLiteral("Zeit"), from},
                       {QStringLiteral("Bis"), to},
                       {QStringLiteral("Grund"), kGrund},
                       {QStringLiteral("Genehmigt_Durch"), QStringLiteral("Amtsgericht Kassel")},
                       {QStringLiteral("Genehmigungs_Art"), QStringLiteral("richterlich")}};
    // The field is added only when a mark is given; the other rows do not contain StornoID at all.
    if (!mark.isEmpty())
        row.append({QStringLiteral("StornoID"), mark});
    return row;
}

// Approvals of resident 7 (now is 09:15): yesterday, today until 08:00 (expired), today
// until 20:00, tomorrow; one cancelled; one of resident 8.
QList<demo::NamedRow> approvals()
{
    // The tests pick approvals by their position among those offered to resident 7: 0 is
    // yesterday's Bettgitter, 1 the expired Fixiergurt, 2 the Sitzgurt. A row added or moved here
    // can shift those numbers in the data tables below.
    return {approval(7, -1, QTime(20, 0), QTime(23, 0), QStringLiteral("Bettgitter")),
            approval(7, 0, QTime(6, 0), QTime(8, 0), QStringLiteral("Fixiergurt")),
            approval(7, 0, QTime(9, 0), QTime(20, 0), QStringLiteral("Sitzgurt")),
            approval(7, 1, QTime(9, 0), QTime(20, 0), QStringLiteral("Therapietisch")),
            approval(7, 0, QTime(9, 0), QTime(20, 0), QStringLiteral("Bettgitter"), QStringLiteral("5")),
            approval(8, 0, QTime(9, 0), QTime(20, 0), QStringLiteral("Bettgitter"))};
}

// Runs a RestraintCourse without windows: the two questions it would put to the user are answered
// from the fields below, and what it handed over is kept for the test to compare. Set the answers
// before calling the page.
struct Course {
    explicit Course(ProtocolFixture &f)
    {
        RestraintCourse::Environment env;
        env.frame = f.environment();
        // The callbacks hold the address of this Course, so it must stay where it was created and
        // not be moved while the page is in use.
        env.chooseApproval = [this](SelFixMassnahme &dialog) -> std::optional<Approval> {
            ++dialogs;
            offered.clear();
            grey.clear();
            // The list is recorded before any choice is made, so a test that cancels can still see
            // what was offered. Both lists are cleared first and describe the latest dialog only.
            for (qsizetype i = 0; i < dialog.approvals().size(); ++i) {
                offered << dialog.approvals().at(i).art;
                grey << dialog.rowGrey(i);
            }
            if (choose < 0)
                return std::nullopt;   // "Abbruch"
            // The choice is made through the dialog's own buttons, starting from the first row.
            // With choose at 2 the cursor goes 0, 1, 2 and the third approval is taken. With an
            // empty list the confirm button is still pressed, and the result is whatever the
            // dialog gives.
            dialog.FirstBTNClick();
            for (int i = 0; i < choose; ++i)
                dialog.NextBTNClick();
            return dialog.BitBtn1Click();
        };
        // Keeps the colour the question was opened with, then answers with the prepared one.
        env.chooseColour = [this](int current) {
            shownColour = current;
            return colour;
        };
        page = std::make_unique<RestraintCourse>(env);
    }
    std::unique_ptr<RestraintCourse> page;
    // Row to take, counted from 0; a negative number cancels the dialog.
    int choose = 0;
    // Counts how often the approval question was put, so a test can tell a cancelled dialog from
    // one that never came up.
    int dialogs = 0;
    QStringList offered;
    QList<bool> grey;
    int colour = 255;
    // Stays at -1 as long as the colour question has not been put.
    int shownColour = -1;
};

} // namespace

class TestRestraint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offeredApprovals();
    void chosenApprovalIsCopied_data();
    void chosenApprovalIsCopied();
    void noEntryWithoutAnApproval_data();
    void noEntryWithoutAnApproval();
    void noEntryByScrollingPastTheEnd();
    void signalColour_data();
    void signalColour();
    void colourDialog();
    void historyGrid();
};

// Works on the dialog class directly, without the course around it: first what it lists, then how
// its cursor moves.
void TestRestraint::offeredApprovals()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdFixi(), approvals()));
    SelFixMassnahme dialog;
    QVERIFY(dialog.FormActivate(f.session, 7, f.clock.now()));
    QStringList offered;
    for (const Approval &a : dialog.approvals())
        offered << a.art;
    // Tomorrow's is not offered yet, nor the cancelled one or another resident's.
    QCOMPARE(offered, (QStringList{QStringLiteral("Bettgitter"), QStringLiteral("Fixiergurt"), QStringLiteral("Sitzgurt")}));
    // Grey depends on the end of the approval measured against 09:15. Yesterday's and the one
    // until 08:00 have run out; the one until 20:00 has not.
    QCOMPARE((QList<bool>{dialog.rowGrey(0), dialog.rowGrey(1), dialog.rowGrey(2)}), (QList<bool>{true, true, false}));
    QCOMPARE(dialog.current(), 0);
    dialog.LastBTNClick();
    QCOMPARE(dialog.current(), 2);
    // On the last row, a further step forward stays at 2 and neither wraps round nor leaves the
    // list.
    dialog.NextBTNClick();
    QCOMPARE(dialog.current(), 2);
    QCOMPARE(SelFixMassnahme::caption(), QStringLiteral("Auswahl Genehmigung selbstschützende Maßnahme..."));
}

// The number in choose is the position among the offered approvals, and the other columns are what
// the entry must then contain. Row 1 shows that grey is only a hint: an expired approval can still
// be taken.
void TestRestraint::chosenApprovalIsCopied_data()
{
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("art");
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("to");
    QTest::newRow("today's") << 2 << "Sitzgurt" << QTime(9, 0) << QTime(20, 0);
    QTest::newRow("expired today, grey, chosen all the same") << 1 << "Fixiergurt" << QTime(6, 0) << QTime(8, 0);
}

void TestRestraint::chosenApprovalIsCopied()
{
    QFETCH(int, choose);
    QFETCH(QString, art);
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdFixi(), approvals()));
    // The report table starts without rows, so the single row found at the end can only come from
    // this entry.
    QVERIFY(f.write(demo::tables::pdFixBericht(), {}));
    Course c(f);
    c.choose = choose;
    QVERIFY(c.page->MoreBTN5Click(3));
    QVERIFY(c.page->NewBTNClick());
    QVERIFY(c.page->frame().setText(QStringLiteral("Kurzbeschreibung"), QStringLiteral("ruhig geschlafen")));
    // The entry is pending until here; closing writes it, and only then are the rows read back
    // from the table.
    QVERIFY(c.page->frame().PostPendingAndClose());
    const auto rows = f.rows(RestraintCourse::fileName());
    QCOMPARE(rows.size(), 1);
    const auto &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("FIXIMASSNAHME")).toString(), art);
    // Both approvals chosen in the data rows are for today, so the expected day needs no column of
    // its own.
    QCOMPARE(r.value(QStringLiteral("FIXIDATUM")).toDate(), f.today());
    QCOMPARE(r.value(QStringLiteral("FIXIVON")).toTime(), from);
    QCOMPARE(r.value(QStringLiteral("FIXIBIS")).toTime(), to);
    QCOMPARE(r.value(QStringLiteral("FIXIGRUND")).toString(), kGrund);
    QCOMPARE(r.value(QStringLiteral("FIXIGENVON")).toString(), QStringLiteral("Amtsgericht Kassel"));
    QCOMPARE(r.value(QStringLiteral("FIXIGENART")).toString(), QStringLiteral("richterlich"));
    // Time, initials and resident come from the fixture's clock and session and not from the
    // approval, whose hours are checked above.
    QCOMPARE(r.value(QStringLiteral("ZEIT")).toString(), QStringLiteral("09:15"));
    QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 7);
}

void TestRestraint::noEntryWithoutAnApproval_data()
{
    // dialogs is the number of times the approval question is expected, which separates the ways
    // an entry can fail to come about.
    QTest::addColumn<bool>("approvalTable");
    QTest::addColumn<int>("resident");
    QTest::addColumn<int>("choose");
    QTest::addColumn<int>("dialogs");
    // Without the table the course must not even ask, hence 0 dialogs. In the rows after it the
    // question is put once and brings no approval.
    QTest::newRow("no approval table: the dialog closes at once") << false << 7 << 0 << 0;
    // Resident 9 has no row in approvals(), so the dialog opens with an empty list.
    QTest::newRow("no approvals: the choice is empty") << true << 9 << 0 << 1;
    QTest::newRow("only tomorrow's approval") << true << 9 << 0 << 1;
    QTest::newRow("the dialog cancelled") << true << 7 << -1 << 1;
}

void TestRestraint::noEntryWithoutAnApproval()
{
    QFETCH(bool, approvalTable);
    QFETCH(int, resident);
    QFETCH(int, choose);
    QFETCH(int, dialogs);
    ProtocolFixture f;
    f.resident.intnr = resident;
    QList<demo::NamedRow> rows = approvals();
    // This case has the same column values as the one before and is recognised by the start of its
    // tag. Renaming the tag would silently turn it into a second run of the empty case.
    if (QByteArray(QTest::currentDataTag()).startsWith("only tomorrow"))
        rows = {approval(9, 1, QTime(9, 0), QTime(20, 0), QStringLiteral("Sitzgurt"))};
    if (approvalTable)
        QVERIFY(f.write(demo::tables::pdFixi(), rows));
    QVERIFY(f.write(demo::tables::pdFixBericht(), {}));
    Course c(f);
    c.choose = choose;
    QVERIFY(c.page->MoreBTN5Click(3));
    QVERIFY(!c.page->NewBTNClick());
    QCOMPARE(c.dialogs, dialogs);
    // For resident 9 nothing may be offered, tomorrow's approval included. The cancelled case is
    // left out, because resident 7 does have approvals to show.
    if (dialogs && resident == 9)
        QVERIFY(c.offered.isEmpty());
    // Refusing must leave no half-begun entry behind: the frame is not inserting, closing
    // succeeds, the table stays empty and no message is shown.
    QVERIFY(!c.page->frame().isInserting());
    QVERIFY(c.page->frame().PostPendingAndClose());
    QVERIFY(f.rows(RestraintCourse::fileName()).isEmpty());
    QVERIFY(f.prompter.shown.isEmpty());
}

// One entry exists already. Moving past it must neither begin a new one nor ask for an approval,
// although approvals are there to be chosen.
void TestRestraint::noEntryByScrollingPastTheEnd()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdFixi(), approvals()));
    QVERIFY(f.write(demo::tables::pdFixBericht(),
                    {{{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), f.today()},
                      {QStringLiteral("Zeit"), QStringLiteral("08:00")}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")}}}));
    Course c(f);
    QVERIFY(c.page->MoreBTN5Click(3));
    // With a single row each of these moves has nowhere to go; the last NEXT tries once more from
    // the end that LAST has just reached.
    for (const char *move : {"NEXT", "LAST", "NEXT"})
        c.page->frame().MoveTable(QString::fromLatin1(move));
    QVERIFY(!c.page->frame().isInserting());
    QVERIFY(c.page->frame().PostPendingAndClose());
    QCOMPARE(f.rows(RestraintCourse::fileName()).size(), 1);
    QCOMPARE(c.dialogs, 0);
}

// shown is the colour the question must open with, or -1 where it must not be put at all; changed
// says whether the entry goes into editing.
void TestRestraint::signalColour_data()
{
    QTest::addColumn<data::Value>("stored");
    QTest::addColumn<QString>("author");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("shown");
    // An entry without a stored colour opens the question with kNoSignalColour and not with 0,
    // which is a colour of its own in the list.
    QTest::newRow("red chosen on an empty colour") << data::Value() << "SB" << 255 << true << kNoSignalColour;
    // Choosing 255 over 255 is no change, so the entry is not put into editing although the
    // question was answered.
    QTest::newRow("the colour already stored") << data::Value(255) << "SB" << 255 << false << 255;
    // The entry belongs to MK while SB is signed in. The button is disabled and calling its
    // handler does nothing, so 65280 is never used.
    QTest::newRow("another user's entry") << data::Value(255) << "MK" << 65280 << false << -1;
}

void TestRestraint::signalColour()
{
    QFETCH(data::Value, stored);
    QFETCH(QString, author);
    QFETCH(int, chosen);
    QFETCH(bool, changed);
    QFETCH(int, shown);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdFixBericht(),
                    {{{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), f.today()},
                      {QStringLiteral("KUERZEL"), author}, {QStringLiteral("SignalColor"), stored}}}));
    Course c(f);
    c.colour = chosen;
    QVERIFY(c.page->MoreBTN5Click(3));
    QCOMPARE(c.page->signalButtonEnabled(), author == QLatin1String("SB"));
    QCOMPARE(c.page->signalLabelEnabled(), c.page->signalButtonEnabled());
    // The data rows store either nothing or 255, so white and red cover every case here.
    QCOMPARE(c.page->signalPanelColour(), data::isNull(stored) ? QColor(Qt::white) : QColor(Qt::red));
    QCOMPARE(c.page->FixSignalFarbBTNClick(), changed);
    QCOMPARE(c.shownColour, shown);
    QCOMPARE(c.page->frame().isEditing(), changed);
    if (changed) {
        QCOMPARE(c.page->signalPanelColour(), signalQColor(chosen));
        // The new colour is first only on the panel and in the open edit; it is read back from the
        // table after post().
        QVERIFY(c.page->frame().post());
        QCOMPARE(f.rows(RestraintCourse::fileName()).first().value(QStringLiteral("SIGNALCOLOR")).toInt(), chosen);
    }
}

// The list has a fixed order, from 0 to "no colour" at the end. A choice keeps its starting value
// beside the tapped one: finish() gives the tapped colour, cancel() the one it began with.
void TestRestraint::colourDialog()
{
    QCOMPARE(signalColours().size(), 16);
    QCOMPARE(signalColours().first().value, 0);
    QCOMPARE(signalColours().last().value, kNoSignalColour);
    ColourChoice white(kNoSignalColour);
    QCOMPARE(white.previewCaption(), QStringLiteral("<keine>"));
    white.tap(8421504);
    QVERIFY(white.previewCaption().isEmpty());
    QCOMPARE(white.finish(), 8421504);
    QCOMPARE(white.cancel(), kNoSignalColour);
    // Finishing without a tap returns the starting colour unchanged.
    QCOMPARE(ColourChoice(255).finish(), 255);
}

// One cancelled entry of the night shift brings all the special formatting together in a single
// grid row.
void TestRestraint::historyGrid()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdFixBericht(),
                    {{{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), f.today()}, {QStringLiteral("Zeit"), QStringLiteral("07:05")},
                      {QStringLiteral("Kurzbeschreibung"), QStringLiteral("unruhig")}, {QStringLiteral("SignalColor"), 255},
                      {QStringLiteral("SCHICHT"), QStringLiteral("Nachtschicht")}, {QStringLiteral("STORNOID"), QStringLiteral("2")}}}));
    protocols::FrameEnvironment env = f.environment();
    // Shift names beginning with N get a dark red and all others black, so the font colour below
    // shows that the row's own shift name was passed in.
    env.shiftColorOfName = [](const QString &s) { return s.startsWith(QLatin1Char('N')) ? QColor(128, 0, 0) : QColor(Qt::black); };
    RestraintCourse::Environment re;
    // The two question callbacks stay unset, as this test neither makes a new entry nor touches
    // the colour button.
    re.frame = env;
    RestraintCourse page(re);
    QVERIFY(page.MoreBTN5Click(3));
    // Five rows are asked for and one exists; the result holds just that one, without blank rows
    // to fill up.
    const QList<GridRow> rows = page.gridRows(0, 5);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().cells.at(1).text, QStringLiteral("07:05"));
    // The signal colour appears only as the cell's background; its number must not show as text.
    QVERIFY(rows.first().cells.at(4).text.isEmpty());
    QCOMPARE(rows.first().cells.at(4).background, std::optional<QColor>(QColor(Qt::red)));
    QCOMPARE(rows.first().fontColor, QColor(128, 0, 0));
    // The mark in STORNOID strikes the row out and sets it in italics, and the page itself carries
    // the matching label.
    QVERIFY(rows.first().strikeOut && rows.first().italic);
    QCOMPARE(page.frame().state().stornoLabel, QStringLiteral("STORNIERT"));
}

// No window is opened in these tests, so they run on QCoreApplication and need no display; QColor
// works without a GUI application.
QTEST_GUILESS_MAIN(TestRestraint)
#include "tst_restraint.moc"
