// Forwarding by the send button: the targets each page offers, the rights for programs
// "67" and "22", the window that stores the record before the nurse sees it, "Abbruch"
// keeping it, the program name and help topic restored, and what is stored.

#include "reportfixture.h"

#include "common/rtfreader.h"
#include "protocols/drinking.h"
#include "protocols/vitalsigns.h"
#include "reports/forwarding.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

using Row = demo::NamedRow;

// A vital-signs record of resident 7 for the fixture's today, written by SB. Only the temperature
// varies, so a test can find its value again in the forwarded text, where it stands with a decimal
// comma: 37.5 becomes "Temperatur: 37,5 Grad".
Row vitalRow(double temp)
{
    return {{QStringLiteral("BNR"), 7},           {QStringLiteral("DATUM"), ReportFixture::kToday()},
            {QStringLiteral("Zeit"), QTime(8, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
            {QStringLiteral("TEMP"), temp}};
}

// The forwarding of a test: a scripted target dialog and a window that records what it
// found when it was shown, then does what the test asks.
struct Flow {
    // The callbacks below capture this object and the fixture by address. The fixture therefore
    // has to be declared before the Flow and outlive it, and the Flow has to stay where it was
    // built.
    explicit Flow(ReportFixture &f) : fixture(f)
    {
        // Creates the users and the Rights object behind rightValue; without it the fixture
        // answers 1 for any right, which is too low to forward. A test that changes a right with
        // setRight does so after building its Flow, because the GP_USERID table it edits is built
        // here.
        f.buildUsers();
        Forwarding::Environment env;
        env.frame = f.environment();
        env.rightValue = [&f](int right) { return f.rightValue(right); };
        // Stands in for the target dialog. The choice is noted before the answer is given, so a
        // test can check what was offered even when its answer is refused or cancels.
        env.chooseTarget = [this](const TargetChoice &c) {
            ++targetDialogs;
            offered = c;
            return target == 0 ? c.selected : target;
        };
        // Runs at the moment the window would appear. The row counts are read back from the
        // station's tables and not from the window, so they show whether the record had already
        // been stored by then. The help topic is also taken here, since it is put back once the
        // window ends.
        env.showWindow = [this](ForwardWindow &w) {
            ++windows;
            caption = w.caption();
            helpDuring = fixture.protocol.help();
            storedWhenShown = w.stored();
            notesWhenShown = fixture.noteRows().size();
            reportsWhenShown = fixture.reportRows().size();
            // Without a handler the window is shown and left without "Fertig" or "Abbruch", so the
            // forwarding has to close it by itself.
            if (inWindow)
                inWindow(w);
        };
        // The scripted dialogs refer back to f.dialogs, so a test may still change its answers
        // later, even from inside inWindow.
        env.dialogs = f.dialogs.make();
        forwarding = std::make_unique<Forwarding>(env);
    }

    ReportFixture &fixture;
    std::unique_ptr<Forwarding> forwarding;
    // 1 is the handover, 2 the reports; another value, such as TargetChoice::Cancelled, is handed
    // on unchanged.
    int target = 0;                // 0: "Fertig" with the preselected item
    int targetDialogs = 0;
    TargetChoice offered;
    int windows = 0;
    QString caption;
    shell::HelpTopic helpDuring;
    bool storedWhenShown = false;
    // -1 means that no window was shown. That differs from 0, a window shown while the table was
    // empty or missing.
    qsizetype notesWhenShown = -1;
    qsizetype reportsWhenShown = -1;
    // A failing QVERIFY or QCOMPARE in this handler returns from the handler only. Qt marks the
    // test as failed, but the lines after the forwarding still run. Those macros contain a plain
    // return, so the handler has to return void.
    std::function<void(ForwardWindow &)> inWindow;
};

// The refusal expected when right 67 is below 3 and the handover was chosen. The text is compared
// as a whole, quotation marks included.
QString refusal67()
{
    return QStringLiteral("Sie können keine Informationen an die Schichtübergabe senden, da Sie keine oder "
                          "unzureichende Zugangsberechtigungen für den Programmteil \"Schichtübergabe\" besitzen.");
}

// The counterpart for right 22 and the reports.
QString refusal22()
{
    return QStringLiteral("Sie können keine Informationen an die Berichte senden, da Sie keine oder unzureichende "
                          "Zugangsberechtigungen für den Programmteil \"Berichte\" besitzen.");
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table of
// rows for the slot of the same name, which then runs once per row. The class has no fields: a
// test that needs tables builds its own ReportFixture, so none depends on what an earlier one
// stored.
class TestForwarding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void targetDialog();
    void targetsOffered_data();
    void targetsOffered();
    void vitalSignsToTheHandover();
    void handoverNoteToTheReports();
    void windowEnds_data();
    void windowEnds();
    void rights_data();
    void rights();
    void targetCancelled();
    void tableMissing_data();
    void tableMissing();
    void noNumberForAForwardedReport();
    void historyTabAndPendingEdits_data();
    void historyTabAndPendingEdits();
    void drinkingWithoutAmountForwardsNothing();
    void emptyTitleOpensNoWindow();
    void longTitleIsCut();
    void reportWindowCourseControls();
};

// Checks the fixed texts and the state of a fresh choice without opening any table. A result of -1
// means the dialog has not been answered yet.
void TestForwarding::targetDialog()
{
    QCOMPARE(TargetChoice::caption(), QStringLiteral("Auswahl Übergabe an ..."));
    QCOMPARE(TargetChoice::groupCaption(), QStringLiteral("Die Übergabe soll erfolgen an ..."));
    QCOMPARE(TargetChoice::shiftInfoItem(), QStringLiteral("Übergabe an Schichtinfo"));
    QCOMPARE(TargetChoice::reportsItem(), QStringLiteral("Übergabe an Berichte"));
    QCOMPARE(TargetChoice().result, -1);
    QCOMPARE(ForwardWindow::title(ReportMode::Handover), QStringLiteral("Info an Schichtübergabe ..."));
    QCOMPARE(ForwardWindow::title(ReportMode::Reports), QStringLiteral("Info an Berichte ..."));
    QCOMPARE(ForwardWindow::caption(ReportMode::Reports, QStringLiteral("SB")), QStringLiteral("Info an Berichte - Benutzer SB"));
}

// The two sources that are themselves a target leave out their own table: a report cannot go to
// the reports, nor a note to the handover. The preselected item has to be one that is offered,
// hence 2 for the handover note and 1 elsewhere.
void TestForwarding::targetsOffered_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shiftInfo");
    QTest::addColumn<bool>("reports");
    QTest::addColumn<int>("selected");
    QTest::newRow("a report offers only the handover") << int(ForwardSourceKind::Report) << true << false << 1;
    QTest::newRow("a handover note offers only the reports") << int(ForwardSourceKind::Handover) << false << true << 2;
    // The protocol pages belong to neither table, so both targets are open to them, with the
    // handover preselected. The kinds travel as int and are cast back in the test.
    for (ForwardSourceKind k : {ForwardSourceKind::Nutrition, ForwardSourceKind::Movement, ForwardSourceKind::Hygiene,
                                ForwardSourceKind::Stool, ForwardSourceKind::Drinking, ForwardSourceKind::Micturition,
                                ForwardSourceKind::Balance, ForwardSourceKind::RestraintCourse,
                                ForwardSourceKind::VitalSigns})
        QTest::addRow("page %d", int(k)) << int(k) << true << true << 1;
}

void TestForwarding::targetsOffered()
{
    QFETCH(int, kind);
    QFETCH(bool, shiftInfo);
    QFETCH(bool, reports);
    QFETCH(int, selected);
    const TargetChoice c = TargetChoice::forSource(ForwardSourceKind(kind));
    QCOMPARE(c.shiftInfoEnabled, shiftInfo);
    QCOMPARE(c.reportsEnabled, reports);
    QCOMPARE(c.selected, selected);
    QCOMPARE(c.result, -1);
    // A target the dialog does not offer is never taken.
    ReportFixture f;
    // Both tables exist, so a missing one cannot be the reason that nothing is forwarded below.
    QVERIFY(f.writeReports({}));
    QVERIFY(f.writeNotes({}));
    Flow flow(f);
    // Picks the target that is switched off: 2 for a report, 1 for a handover note. For the
    // protocol pages 2 is a valid answer, so the check below is left out for them.
    flow.target = shiftInfo ? 2 : 1;
    if (!(shiftInfo && reports)) {
        QCOMPARE(flow.forwarding->forward({QStringLiteral("Bericht: x"), QStringLiteral("y")}, c), ForwardOutcome::Cancelled);
        QCOMPARE(flow.windows, 0);
    }
}

void TestForwarding::vitalSignsToTheHandover()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(37.5)}));
    // An older note is already there, so the test also shows that forwarding adds a record and
    // does not overwrite: one note before, two when the window appears.
    QVERIFY(f.writeNotes({ReportFixture::noteRow(1, QStringLiteral("MK"), QStringLiteral("älter"))}));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    // Taken after the vital-signs page has opened, since this is the title and topic that must be
    // back once the window is gone.
    const shell::HelpTopic before = f.protocol.help();
    Flow flow(f);
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client)), ForwardOutcome::WindowShown);
    // A default TargetChoice has both targets enabled and the handover preselected, which is what
    // a protocol page offers.
    QCOMPARE(flow.offered, TargetChoice());
    QCOMPARE(flow.windows, 1);
    QCOMPARE(flow.caption, QStringLiteral("Info an Schichtübergabe - Benutzer SB"));
    QCOMPARE(flow.helpDuring.title, QStringLiteral("Info an Schichtübergabe"));
    QCOMPARE(flow.helpDuring.topic, QStringLiteral("0034"));
    QCOMPARE(f.protocol.help().title, before.title);
    QCOMPARE(f.protocol.help().topic, before.topic);
    // Stored before the nurse saw it.
    QVERIFY(flow.storedWhenShown);
    QCOMPARE(flow.notesWhenShown, 2);
    // The forwarded note takes its resident, user, date and time from the moment of forwarding,
    // not from the source: the time is 9:15, although the vital signs were recorded at 8:00.
    const test::TableRow note = f.noteRows().last();
    QCOMPARE(note.value(QStringLiteral("KURZBESCHREIBUNG")).toString(), QStringLiteral("Vitalwerte"));
    QCOMPARE(note.value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(note.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(note.value(QStringLiteral("DATUM")).toDate(), f.today());
    QCOMPARE(note.value(QStringLiteral("UHRZEIT")).toTime(), QTime(9, 15));
    const richtext::ReadResult body = richtext::readRichText(note.value(QStringLiteral("BERICHT")).toString());
    QVERIFY(body.isRtf);
    QVERIFY(body.fullyUnderstood);
    // LF CR after the header ends two paragraphs; each vital line one, the last one too.
    QStringList paragraphs;
    // The font is checked on each run, so a piece of text that falls back to another font or size
    // is found too. 20 half-points are 10 points.
    for (const richtext::Paragraph &p : body.document.paragraphs) {
        paragraphs << p.text();
        for (const richtext::Run &r : p.runs) {
            QCOMPARE(r.format.fontName, QStringLiteral("MS Sans Serif"));
            QCOMPARE(r.format.halfPoints, 20);
        }
    }
    // The first empty entry comes from the double line end after the header, the last one from the
    // line end after the temperature. Dropping either in the generated text changes the paragraph
    // count and fails here.
    QCOMPARE(paragraphs, (QStringList{"Erfassung (Quelle) vom/von: 10.03.2026/SB", "", "aktuelle Vitalwerte: ",
                                      "Temperatur: 37,5 Grad", ""}));
    // No handler was set, so nothing in the test ended the window; its frame must be closed all
    // the same when MailBTNClick returns.
    QVERIFY(!flow.forwarding->lastWindow()->frame().isOpen());
}

void TestForwarding::handoverNoteToTheReports()
{
    ReportFixture f;
    QVERIFY(f.writeReports({}));
    QVERIFY(f.writeNotes({ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("Trinkmenge"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN17Click(3));
    Flow flow(f);
    flow.inWindow = [&](ForwardWindow &w) {
        QCOMPARE(w.target(), ReportMode::Reports);
        QVERIFY(w.report());
        // A handover note passes on its own title behind "Info: ". A report uses "Bericht: " in
        // the same way, while the vital signs have the fixed title "Vitalwerte".
        QCOMPARE(w.frame().text(u"Kurzbeschreibung"), QStringLiteral("Info: Trinkmenge"));
        // The report window carries the signal colour: set it and keep it with "Fertig".
        f.dialogs.tap = 255;
        QVERIFY(w.report()->SignalFarbBTNClick());
        QVERIFY(w.FertigClick());
    };
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(page)), ForwardOutcome::WindowShown);
    QCOMPARE(flow.offered, TargetChoice::forSource(ForwardSourceKind::Handover));
    QCOMPARE(flow.helpDuring.topic, QStringLiteral("0032"));
    QCOMPARE(flow.helpDuring.title, QStringLiteral("Berichte"));
    QCOMPARE(flow.caption, QStringLiteral("Info an Berichte - Benutzer SB"));
    const QList<test::TableRow> reports = f.reportRows();
    QCOMPARE(reports.size(), 1);
    // The fixture sets the counter of range 14 to 23768. The new report takes that number and the
    // counter moves on to 23769, so one forwarding uses up exactly one number.
    QCOMPARE(reports.at(0).value(QStringLiteral("MASTERID")).toInt(), 23768);
    QCOMPARE(reports.at(0).value(QStringLiteral("B")), data::Value(false));
    QCOMPARE(reports.at(0).value(QStringLiteral("SIGNALCOLOR")).toInt(), 255);
    QCOMPARE(f.nextNumber(), 23769);
    // Back on the topic of the handover page from which the note was sent; during the window it
    // was 0032.
    QCOMPARE(f.protocol.help().topic, QStringLiteral("0034"));
}

// The forwarded record is stored before the window opens, so "Abbruch" can only decide about later
// edits. An empty answer list means that nobody answers the question, and the edit is then saved
// as with "Ja".
void TestForwarding::windowEnds_data()
{
    QTest::addColumn<bool>("fertig");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Abbruch keeps the forwarded record") << false << false << QList<int>{} << "Vitalwerte";
    QTest::newRow("Abbruch, an edit not saved") << false << true << QList<int>{shell::ResultNo} << "Vitalwerte";
    QTest::newRow("Abbruch, an edit saved") << false << true << QList<int>{shell::ResultYes} << "Fieber";
    QTest::newRow("Abbruch, nobody answers: saved") << false << true << QList<int>{} << "Fieber";
    QTest::newRow("Fertig with an edit") << true << true << QList<int>{} << "Fieber";
}

void TestForwarding::windowEnds()
{
    QFETCH(bool, fertig);
    QFETCH(bool, edit);
    QFETCH(QList<int>, answers);
    QFETCH(QString, stored);
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(39.1)}));
    QVERIFY(f.writeNotes({}));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    Flow flow(f);
    flow.inWindow = [&](ForwardWindow &w) {
        if (edit)
            QVERIFY(w.frame().setText(QStringLiteral("Kurzbeschreibung"), QStringLiteral("Fieber")));
        // Set just before the window ends, so the answer goes to the question about unsaved
        // changes and not to an earlier message.
        f.prompter.answers = answers;
        QVERIFY(fertig ? w.FertigClick() : w.AbbruchClick());
        QVERIFY(!w.frame().tableOpen());
    };
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client)), ForwardOutcome::WindowShown);
    const QList<test::TableRow> notes = f.noteRows();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).value(QStringLiteral("KURZBESCHREIBUNG")).toString(), stored);
    // Whatever happens to the title, the forwarded text must stay in the record.
    QVERIFY(notes.at(0).value(QStringLiteral("BERICHT")).toString().contains(QStringLiteral("Temperatur: 39,1 Grad")));
}

// The limit is 3: a right of 2 refuses, 3 and 4 pass, and an empty field counts as 1. Only the
// right of the chosen target matters, so with 67 at 2 and 22 at 3 the handover is refused while
// the reports are open.
void TestForwarding::rights_data()
{
    QTest::addColumn<int>("right67");     // 0: field empty
    QTest::addColumn<int>("right22");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("67 at 2: no handover") << 2 << 3 << 1 << int(ForwardOutcome::Refused) << refusal67();
    QTest::newRow("67 at 2, 22 at 3: the reports") << 2 << 3 << 2 << int(ForwardOutcome::WindowShown) << QString();
    QTest::newRow("67 at 3: the handover") << 3 << 2 << 1 << int(ForwardOutcome::WindowShown) << QString();
    QTest::newRow("22 at 2: no reports") << 3 << 2 << 2 << int(ForwardOutcome::Refused) << refusal22();
    QTest::newRow("67 at 4") << 4 << 4 << 1 << int(ForwardOutcome::WindowShown) << QString();
    QTest::newRow("67 empty: 1") << 0 << 4 << 1 << int(ForwardOutcome::Refused) << refusal67();
}

void TestForwarding::rights()
{
    QFETCH(int, right67);
    QFETCH(int, right22);
    QFETCH(int, target);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(37.0)}));
    QVERIFY(f.writeNotes({}));
    QVERIFY(f.writeReports({}));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    Flow flow(f);
    // A right of 0 in the test data is written as an empty value, not as the number 0.
    f.setRight(1, 67, right67 ? data::Value(right67) : data::Value());
    f.setRight(1, 22, right22);
    flow.target = target;
    QCOMPARE(int(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client))), outcome);
    if (!message.isEmpty()) {
        // A refusal is a single information that closes by itself after 5000 ms, and no window
        // follows it.
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.shown.at(0).text, message);
        QCOMPARE(f.prompter.shown.at(0).kind, shell::MessageKind::Information);
        QCOMPARE(f.prompter.shown.at(0).closeMs, 5000);
        QCOMPARE(flow.windows, 0);
    }
    // A record may appear only in the table of the chosen target. With target 2 allowed, the
    // reports hold one row and the handover none; after a refusal both stay empty.
    const bool stored = outcome == int(ForwardOutcome::WindowShown);
    QCOMPARE(f.noteRows().size(), stored && target == 1 ? 1 : 0);
    QCOMPARE(f.reportRows().size(), stored && target == 2 ? 1 : 0);
}

void TestForwarding::targetCancelled()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(37.0)}));
    QVERIFY(f.writeNotes({}));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    Flow flow(f);
    flow.target = TargetChoice::Cancelled;
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client)), ForwardOutcome::Cancelled);
    QCOMPARE(flow.windows, 0);
    QVERIFY(f.noteRows().isEmpty());
}

// Neither table is written in this test, so each target meets its own missing file.
void TestForwarding::tableMissing_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("warning");
    QTest::newRow("Schichtübergabe") << 1 << "Die Datei Schichtübergabe wurde nicht gefunden. Abbruch!";
    QTest::newRow("Berichte") << 2 << "Die Datei Berichte wurde nicht gefunden. Abbruch!";
}

void TestForwarding::tableMissing()
{
    QFETCH(int, target);
    QFETCH(QString, warning);
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(37.0)}));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    Flow flow(f);
    flow.target = target;
    // The outcome says that the window was shown, not that something was stored. Whether a record
    // exists has to be asked from the window itself, through stored().
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client)), ForwardOutcome::WindowShown);
    QCOMPARE(f.prompter.texts(), QStringList{warning});
    QCOMPARE(f.prompter.shown.at(0).kind, shell::MessageKind::Warning);
    // The window stays without data; nothing is stored, no number drawn.
    QVERIFY(!flow.storedWhenShown);
    QVERIFY(!flow.forwarding->lastWindow()->frame().tableOpen());
    QCOMPARE(f.nextNumber(), 23768);
}

void TestForwarding::noNumberForAForwardedReport()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdVital(), {vitalRow(37.0)}));
    QVERIFY(f.writeReports({ReportFixture::reportRow(11000, 2, QStringLiteral("MK"))}));
    // The fixture's constructor writes this table, so it is removed afterwards. Without it no
    // number can be drawn for the new report.
    QVERIFY(QFile::remove(f.clientFolder() + QStringLiteral("/GP_AutoWerte.DB")));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    Flow flow(f);
    flow.target = 2;
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(vital, &f.client)), ForwardOutcome::WindowShown);
    QCOMPARE(f.prompter.texts().size(), 1);
    QVERIFY(f.prompter.texts().at(0).startsWith(QStringLiteral("Es war nicht möglich für den Bereich Berichte, ")));
    QVERIFY(!flow.storedWhenShown);
    // Only the old report 11000 is there, both while the window is shown and afterwards: a report
    // without a number must not reach the table.
    QCOMPARE(flow.reportsWhenShown, 1);
    QCOMPARE(f.reportRows().size(), 1);
}

void TestForwarding::historyTabAndPendingEdits_data()
{
    QTest::addColumn<bool>("onHistory");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::newRow("history tab, the edit saved") << true << int(shell::ResultYes) << "Bericht: Sturz im Bad";
    QTest::newRow("the edit dropped") << false << int(shell::ResultNo) << "Bericht: Sturz";
}

void TestForwarding::historyTabAndPendingEdits()
{
    QFETCH(bool, onHistory);
    QFETCH(int, answer);
    QFETCH(QString, title);
    ReportFixture f;
    // Makes the report and history tabs known as a pair, so that the test can start on the history
    // and see the forwarding return to the report tab.
    f.protocol.addTabPair({shell::Page::BerichtTabSheet, shell::Page::BerichtTabHistorie});
    QVERIFY(f.writeReports({ReportFixture::reportRow(12000, 0, QStringLiteral("SB"), QStringLiteral("Sturz"))}));
    QVERIFY(f.writeNotes({}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    if (onHistory)
        QVERIFY(f.protocol.setActiveTab(shell::Page::BerichtTabHistorie));
    QVERIFY(page.frame().setText(QStringLiteral("Kurzbeschreibung"), QStringLiteral("Sturz im Bad")));
    Flow flow(f);
    f.prompter.answers = {answer};
    // The source is built while the edit is still pending, yet the expected title follows the
    // answer: "Sturz im Bad" after saving, "Sturz" after dropping. Title and text therefore have
    // to be read after the question, not when forwardSource is called.
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(page)), ForwardOutcome::WindowShown);
    QCOMPARE(f.protocol.activeTab(), shell::Page::BerichtTabSheet);
    QCOMPARE(f.prompter.shown.at(0).text, shell::saveChangesQuestion());
    QCOMPARE(flow.offered, TargetChoice::forSource(ForwardSourceKind::Report));
    QCOMPARE(f.noteRows().last().value(QStringLiteral("KURZBESCHREIBUNG")).toString(), title);
    // "Bericht: " has 9 characters, so mid(9) leaves the title as it must stand in the report
    // itself. The copy and its source have to agree after either answer.
    QCOMPARE(f.reportRows().first().value(QStringLiteral("KURZBESCHREIBUNG")).toString(), title.mid(9));
}

// The record names a drink but has no amount. That is noticed before the target dialog, so the
// nurse is not asked for a target when there is nothing to send.
void TestForwarding::drinkingWithoutAmountForwardsNothing()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdTrinkProt(),
                    {{{QStringLiteral("BNR"), 7},
                      {QStringLiteral("Datum"), ReportFixture::kToday()},
                      {QStringLiteral("Uhrzeit"), QTime(8, 0)},
                      {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                      {QStringLiteral("Angebot"), QStringLiteral("Tee")}}}));
    QVERIFY(f.writeNotes({}));
    protocols::Drinking drinking(f.environment(), nullptr);
    QVERIFY(drinking.PgmBTN8Click(3));
    Flow flow(f);
    QCOMPARE(flow.forwarding->MailBTNClick(forwardSource(drinking)), ForwardOutcome::NothingToForward);
    QCOMPARE(flow.targetDialogs, 0);
    QVERIFY(f.noteRows().isEmpty());
}

// Calls forward directly, so no protocol page is needed. A text alone is not enough: without a
// title nothing is stored and no window opens.
void TestForwarding::emptyTitleOpensNoWindow()
{
    ReportFixture f;
    QVERIFY(f.writeNotes({}));
    Flow flow(f);
    QCOMPARE(flow.forwarding->forward({QString(), QStringLiteral("x")}, TargetChoice()), ForwardOutcome::NoTitle);
    QCOMPARE(flow.windows, 0);
    QVERIFY(f.noteRows().isEmpty());
}

void TestForwarding::longTitleIsCut()
{
    ReportFixture f;
    QVERIFY(f.writeNotes({}));
    Flow flow(f);
    // 9 characters of prefix and 100 of filling make 109; 80 of them are stored, which are the
    // prefix and 71 times "x".
    const QString title = QStringLiteral("Bericht: ") + QString(100, QLatin1Char('x'));
    QCOMPARE(flow.forwarding->forward({title, QStringLiteral("Text")}, TargetChoice()), ForwardOutcome::WindowShown);
    QCOMPARE(f.noteRows().first().value(QStringLiteral("KURZBESCHREIBUNG")).toString(), title.left(80));
}

void TestForwarding::reportWindowCourseControls()
{
    ReportFixture f;
    // A course begun by another user: report 11000 is marked as a start and refers to its own
    // number.
    Row start = ReportFixture::marked(ReportFixture::reportRow(11000, 2, QStringLiteral("MK")), 'B', 11000);
    QVERIFY(f.writeReports({start}));
    Flow flow(f);
    flow.target = 2;
    flow.inWindow = [&](ForwardWindow &w) {
        // Valid only because target 2 opens the window for the reports; the reference belongs to
        // the window and must not be used after it.
        ReportRecord &r = *w.report();
        // The window leaves the course buttons enabled, also on a marked report.
        QVERIFY(w.controls().courseStart && w.controls().courseContinue && w.controls().courseEnd);
        // Marks the report just forwarded, number 23768, as the start of a course of its own.
        QVERIFY(r.courseStartClick());
        QVERIFY(w.controls().courseStart);
        // Its own course is not one it could continue: only the other start is offered.
        f.dialogs.courseCancelled = true;
        QVERIFY(!r.courseContinueClick());
        QCOMPARE(f.dialogs.offered, QStringList{"11000"});
        // Another user's report in the history is never marked.
        QVERIFY(w.MoveTable(QStringLiteral("FIRST")));
        QVERIFY(w.controls().courseStart);
        QVERIFY(!r.courseStartClick());
        QCOMPARE(f.prompter.texts().last(), ReportRecord::notChangeableText());
        // "Fertig" is pressed while the window stands on the other user's report. It must still
        // succeed, and the mark set on the new report earlier must survive the move.
        QVERIFY(w.FertigClick());
    };
    QCOMPARE(flow.forwarding->forward({QStringLiteral("Vitalwerte"), QStringLiteral("Text")}, TargetChoice()),
             ForwardOutcome::WindowShown);
    const QList<test::TableRow> rows = f.reportRows();
    QCOMPARE(rows.size(), 2);
    // The refused click left the old start as it was, still referring to 11000. The new start
    // refers to its own number 23768, so the two courses stay apart.
    QCOMPARE(rows.at(0).value(QStringLiteral("B")), data::Value(true));
    QCOMPARE(rows.at(0).value(QStringLiteral("BEZUG")).toString(), QStringLiteral("11000"));
    QCOMPARE(rows.at(1).value(QStringLiteral("B")), data::Value(true));
    QCOMPARE(rows.at(1).value(QStringLiteral("BEZUG")).toString(), QStringLiteral("23768"));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestForwarding)
#include "tst_forwarding.moc"
