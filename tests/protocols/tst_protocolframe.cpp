// The protocol record frame on real tables: opening, "Neu", "Fertig", "Abbruch", the
// edit guard and own-record rule, navigation, cancellation, the resident change and a
// record changed by another writer while the nurse looked at it.

#include "drinkingcase.h"
#include "protocolfixture.h"

#include "protocols/fieldtext.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;
using namespace trovix::test::drinkingcase;


// Each test builds its own ProtocolFixture, so no table, answer or event carries over. Qt Test
// runs the private slots in declared order and calls a slot whose name ends in _data to fill the
// rows of the test it is named after. Most numbers below go back to twoResidents: five records,
// resident 7 selected at the start with 100, 150 and 200 as Einfuhr, the last of them under INTNR
// 5, and resident 8 with 900 in his last one.
class TestProtocolFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheResidentsLastRecord();
    void pageAnnouncedOnce_data();
    void pageAnnouncedOnce();
    void openingRefused_data();
    void openingRefused();
    void missingTable();
    void unreadableTable();
    void ownRecordRule_data();
    void ownRecordRule();
    void rightLevel_data();
    void rightLevel();
    void newOnHistoryPageSwitchesFirst_data();
    void newOnHistoryPageSwitchesFirst();
    void newAsksAboutPendingChange_data();
    void newAsksAboutPendingChange();
    void newRecordIsStamped();
    void dietFormStamp_data();
    void dietFormStamp();
    void balanceFlagsStamp();
    void prefillCanRefuse();
    void residentChangeRefilters();
    void residentChangeKeepsARefusedRecord();
    void changedElsewhere_data();
    void changedElsewhere();
    void moveTable_data();
    void moveTable();
    void movingWritesThroughTheChecks();
    void cancellation();
    void cancellationOfAnotherUsersRecord();
    void cancelledRecordLeavesAValidOnlyView();
    void comboLists_data();
    void comboLists();
    void typedText_data();
    void typedText();
    void fertigAndAbbruch_data();
    void fertigAndAbbruch();
    void twoTablesOnOnePage();
    void openedAgainOverAnUnsavedRecord();
};

// Covers the whole state of a freshly opened page in one go, so that the later tests need to look
// only at what they change. Opening has to land on the last of the three records of resident 7,
// not on the first, and not on a record of resident 8.
void TestProtocolFrame::opensOnTheResidentsLastRecord()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.isOpen() && frame.tableOpen());
    QVERIFY(f.documentationPage);
    // The resident is prepared once per opening; a second call would show up here as 2.
    QCOMPARE(f.residentPreparations, 1);
    QCOMPARE(frame.filterText(), QStringLiteral("BNR=7"));
    // 200 is the last record's amount. The first record would give 100, and the last record of the
    // other resident 900.
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 200);
    QCOMPARE(frame.text(u"Uhrzeit"), QStringLiteral("08:00"));
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 3 von 3"));
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. On the last record the first two flags are on and the last two off; on the first
    // record it is the other way round.
    QCOMPARE(frame.state().navigator, (NavigatorState{true, true, false, false}));
    QVERIFY(frame.state().newVisible && frame.state().newEnabled);
    QVERIFY(frame.state().stornoVisible && frame.state().stornoEnabled);
    QVERIFY(frame.state().mailVisible && frame.state().mailEnabled);
    QVERIFY(!frame.state().cancelled && frame.state().stornoLabel.isEmpty() && !frame.state().infoEnabled);
    // The whole event list is compared, so a second start entry or a stray one fails the test as
    // well.
    QCOMPARE(f.events, QStringList{QStringLiteral("PGM_Start: Trinkprotokoll")});
    QCOMPARE(f.protocol.help().title, QStringLiteral("Trinkprotokoll"));
    QCOMPARE(f.protocol.help().topic, QStringLiteral("0011"));
    QCOMPARE(f.protocol.rightLevel(), 3);
    QCOMPARE(ProtocolFrame::timeEditMask(), QStringLiteral("!90:00;1;_"));
    QCOMPARE(ProtocolFrame::timeDisplayFormat(), QStringLiteral("hh:nn"));
}

void TestProtocolFrame::pageAnnouncedOnce_data()
{
    QTest::addColumn<bool>("windowBegan");
    QTest::newRow("the frame opens the page") << false;
    QTest::newRow("the window began the page") << true;
}

// The page can be begun by the surrounding window before the frame opens, or by the frame itself.
// Both ways must end with one start event and the same help title; a frame that announced the page
// without looking would log it twice in the second row.
void TestProtocolFrame::pageAnnouncedOnce()
{
    QFETCH(bool, windowBegan);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    if (windowBegan)
        f.protocol.begin(shell::Page::TrinkTabSheet, 3, {QString(), QStringLiteral("0011")});
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(f.events, QStringList{QStringLiteral("PGM_Start: Trinkprotokoll")});
    QCOMPARE(f.protocol.help().title, QStringLiteral("Trinkprotokoll"));
    // The page brings its history tab along in both cases, recording tab first.
    QCOMPARE(f.protocol.tabs(), (QList<shell::Page>{shell::Page::TrinkTabSheet, shell::Page::TrinkTabHistorie}));
}

// The preparation count shows the order of the checks: with the idle screen up the frame gives up
// before the resident is prepared (0), while an unconfirmed selection is noticed by that very
// preparation (1).
void TestProtocolFrame::openingRefused_data()
{
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("preparations");
    QTest::newRow("idle screen shown") << true << true << 0;
    QTest::newRow("resident selection not confirmed") << false << false << 1;
}

// A refused opening leaves no trace: the table stays closed although its file exists, no start
// event is logged, and "Neu" does nothing on the closed frame.
void TestProtocolFrame::openingRefused()
{
    QFETCH(bool, idle);
    QFETCH(bool, confirmed);
    QFETCH(int, preparations);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    // Both switches have to be set before open, which is where they are looked at.
    f.idle = idle;
    f.residentConfirmed = confirmed;
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(!frame.open(3));
    QVERIFY(!frame.isOpen());
    QVERIFY(!frame.tableOpen());
    QCOMPARE(f.residentPreparations, preparations);
    QVERIFY(f.events.isEmpty());
    QVERIFY(!frame.NewBTNClick());
}

// No table is written here, so the file does not exist. The page still opens and is announced, but
// everything that needs a record reports false, and the user sees no message about it.
void TestProtocolFrame::missingTable()
{
    ProtocolFixture f;
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(4));
    QVERIFY(frame.isOpen());
    QVERIFY(!frame.tableOpen());
    QCOMPARE(f.events, QStringList{QStringLiteral("PGM_Start: Trinkprotokoll")});
    QCOMPARE(frame.state().navigator, NavigatorState{});
    QVERIFY(!frame.state().newEnabled);
    QVERIFY(!frame.state().stornoEnabled);
    // Mail does not depend on the table, unlike "Neu" and the cancellation button, which are off.
    QVERIFY(frame.state().mailEnabled);
    QVERIFY(!frame.NewBTNClick());
    QVERIFY(!frame.MoveTable(QStringLiteral("LAST")));
    QVERIFY(!frame.setValue(QStringLiteral("Einfuhr"), 200));
    // With no table there is no unsaved record that could hold the page back, so the change of
    // resident is accepted.
    QVERIFY(frame.residentChanged());
    // Neither opening nor the refused calls above may create the missing file as a side effect.
    QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/PD_TrinkProt.DB")));
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(frame.PostPendingAndClose());
}

// The counterpart to the missing table: here a file is present but is not a table. This case is
// reported with one error message naming the protocol, while a missing file is passed over
// silently.
void TestProtocolFrame::unreadableTable()
{
    ProtocolFixture f;
    // 700 equal bytes give a file that is there and not empty, so that the failure comes from its
    // content.
    QVERIFY(test::writeBytes(f.stationFolder() + QStringLiteral("/PD_TrinkProt.DB"), QByteArray(700, '\x5a')));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(!frame.tableOpen());
    QCOMPARE(f.prompter.texts(), QStringList{data::DatabaseSession::cannotOpenText(QStringLiteral("Trinkprotokoll"))});
    QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Error);
    QVERIFY(!frame.NewBTNClick());
}

// Each row gives the situation (switch 5, age of the record, author, cancelled) and then three
// results that are decided separately: the drop-downs, the ordinary fields and the fields with tag
// 9. The nurse at the screen is SB.
void TestProtocolFrame::ownRecordRule_data()
{
    QTest::addColumn<bool>("kz5");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("dropDowns");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("tag9");
    // An own record of today is open for editing whether or not switch 5 is set.
    QTest::newRow("own of today, KZ5") << true << 0 << "SB" << false << true << true << true;
    QTest::newRow("own of today, no KZ5") << false << 0 << "SB" << false << true << true << true;
    // Switch 5 adds the date to the rule. With it, yesterday's own record is closed except for tag
    // 9; without it, the same record stays open.
    QTest::newRow("own of yesterday, KZ5") << true << -1 << "SB" << false << false << false << true;
    QTest::newRow("own of yesterday, no KZ5") << false << -1 << "SB" << false << true << true << true;
    // Another user's record is closed with and without the switch, whatever its date; again tag 9
    // stays open.
    QTest::newRow("another user's of today, KZ5") << true << 0 << "MK" << false << false << false << true;
    QTest::newRow("another user's of today, no KZ5") << false << 0 << "MK" << false << false << false << true;
    QTest::newRow("another user's of yesterday, no KZ5") << false << -1 << "MK" << false << false << false << true;
    // A cancelled record closes the fields and also tag 9. The drop-downs do not follow the fields
    // here: for an own record of today they stay on with switch 5 and are off without it.
    QTest::newRow("cancelled own of today, KZ5") << true << 0 << "SB" << true << true << false << false;
    QTest::newRow("cancelled own of today, no KZ5") << false << 0 << "SB" << true << false << false << false;
    QTest::newRow("cancelled own of yesterday, KZ5") << true << -1 << "SB" << true << false << false << false;
    // A record with no author is treated like an own one, here even though it is from yesterday.
    QTest::newRow("without author, no KZ5") << false << -1 << "" << false << true << true << true;
}

// Checks the guard twice, first through the state and the tag queries, then by trying to write.
// The second half matters because a control that only looks read-only would still let a value into
// the table.
void TestProtocolFrame::ownRecordRule()
{
    QFETCH(bool, kz5);
    QFETCH(int, dayOffset);
    QFETCH(QString, author);
    QFETCH(bool, cancelled);
    QFETCH(bool, dropDowns);
    QFETCH(bool, editable);
    QFETCH(bool, tag9);
    ProtocolFixture f;
    if (kz5)
        f.switches.insert(5);
    // This is the only record in the table, so it gets INTNR 1, the number under which the amount
    // is read back at the end.
    QVERIFY(f.write(drinkingTable(), {drink(7, f.today().addDays(dayOffset), author, 150, cancelled ? "4" : "")}));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.state().dropDownsEnabled, dropDowns);
    QCOMPARE(frame.state().edit.editable, editable);
    QCOMPARE(frame.editable(0), editable);
    QCOMPARE(frame.editable(42), editable);    // tags 10..999 count as 0
    QCOMPARE(frame.editable(9), tag9);
    // Asking by field name has to give the same answer as asking by tag; Bemerkung is the field
    // that follows tag 9 here.
    QCOMPARE(frame.editableField(u"Bemerkung"), tag9);
    QCOMPARE(frame.state().cancelled, cancelled);
    QCOMPARE(frame.state().stornoLabel, cancelled ? QStringLiteral("STORNIERT") : QString());
    QCOMPARE(frame.state().infoEnabled, cancelled);
    QCOMPARE(frame.state().stornoEnabled, !cancelled);
    // What the guard makes read-only takes no entry.
    QCOMPARE(frame.setValue(QStringLiteral("Einfuhr"), 250), editable);
    // post also returns true when nothing is pending, so this holds for the refused rows too. The
    // next line tells them apart: 250 if the entry was taken, the original 150 if not.
    QVERIFY(frame.post());
    QCOMPARE(einfuhrOf(f, 1), editable ? 250 : 150);
}

// The limit lies between 2 and 3: level 2 shows the record without letting it be changed, 3 and 4
// behave alike in what is tested here.
void TestProtocolFrame::rightLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("writable");
    QTest::newRow("view only") << 2 << false;
    QTest::newRow("record") << 3 << true;
    QTest::newRow("full") << 4 << true;
}

// The record shown is the nurse's own, so the own-record rule would allow the entry and any
// refusal comes from the level. At level 2 tag 9 is closed as well, which that rule alone closes
// only for cancelled records.
void TestProtocolFrame::rightLevel()
{
    QFETCH(int, level);
    QFETCH(bool, writable);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(level));
    QCOMPARE(frame.rightLevel(), level);
    QCOMPARE(frame.state().edit.editable, writable);
    QCOMPARE(frame.state().edit.tag9Editable, writable);
    QCOMPARE(frame.state().newEnabled, writable);
    QCOMPARE(frame.state().stornoEnabled, writable);
    QCOMPARE(frame.NewBTNClick(), writable);
    // The resident list lowers an open page to view only for an absent resident.
    if (writable) {
        // The successful click on "Neu" left a new record in insert. The page is closed and opened
        // again so that the lowered level is tested on a stored record.
        frame.CancelBTNClick();
        QVERIFY(frame.open(level));
        // The level is changed on the protocol object, not on the frame. The frame's state is
        // worked out again in UniAfterScroll, which the test calls itself because no record
        // movement triggers it here.
        f.protocol.setRightLevel(2);
        frame.UniAfterScroll();
        QVERIFY(!frame.state().newEnabled);
        QVERIFY(!frame.state().edit.editable);
    }
}

// Six recording pages, each with its history page, make twelve rows. The pages travel through the
// test table as int and are cast back in the test.
void TestProtocolFrame::newOnHistoryPageSwitchesFirst_data()
{
    QTest::addColumn<int>("recording");
    QTest::addColumn<int>("history");
    QTest::addColumn<bool>("onHistory");
    const struct {
        const char *name;
        shell::Page recording;
        shell::Page history;
    } pairs[] = {{"Trinkprotokoll", shell::Page::TrinkTabSheet, shell::Page::TrinkTabHistorie},
                 {"Berichte", shell::Page::BerichtTabSheet, shell::Page::BerichtTabHistorie},
                 {"Miktionsprotokoll", shell::Page::Mikt_ErfassTAB, shell::Page::Mikt_HistTAB},
                 {"Ein- und Ausfuhr", shell::Page::Bilanz_ErfassTAB, shell::Page::Bilanz_HistTAB},
                 {"Verlauf selbstschützende Maßnahme", shell::Page::FixVerlaufSheet, shell::Page::FixVerlaufSheetHistorie},
                 {"Ernährungsprotokoll", shell::Page::ErnProtSheet, shell::Page::ErnProtHistorie}};
    for (const auto &p : pairs) {
        QTest::addRow("%s (Historie)", p.name) << int(p.recording) << int(p.history) << true;
        QTest::addRow("%s", p.name) << int(p.recording) << int(p.history) << false;
    }
}

// A new record can be entered only on the recording page, so "Neu" pressed on the history tab must
// bring that page to the front. The rows without history check that a click on the recording page
// stays there. The drinking table serves for all pages, since only the tabs matter.
void TestProtocolFrame::newOnHistoryPageSwitchesFirst()
{
    QFETCH(int, recording);
    QFETCH(int, history);
    QFETCH(bool, onHistory);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking(shell::Page(recording)));
    QVERIFY(frame.open(3));
    if (onHistory)
        QVERIFY(f.protocol.setActiveTab(shell::Page(history)));
    QVERIFY(frame.NewBTNClick());
    QCOMPARE(f.protocol.activeTab(), shell::Page(recording));
    QVERIFY(frame.isInserting());
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("neuer Datensatz"));
}

// An empty answer list stands for a question that nobody answers: it closes by itself after 5000
// ms with its default result, Ja. What was typed is therefore lost only by an explicit Nein, which
// leaves the old 200 in the record.
void TestProtocolFrame::newAsksAboutPendingChange_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("stored");
    QTest::newRow("nobody answers within 5 s: kept") << QList<int>{} << 250;
    QTest::newRow("Ja") << QList<int>{shell::ResultYes} << 250;
    QTest::newRow("Nein") << QList<int>{shell::ResultNo} << 200;
}

// "Neu" has to settle the pending change before it inserts, otherwise the entry for record 5 would
// be dropped or end up in the new record.
void TestProtocolFrame::newAsksAboutPendingChange()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, stored);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 250));
    QCOMPARE(frame.changedFields(), QStringList{QStringLiteral("Einfuhr")});
    // The answers are set after the entry, so that they are still unused when "Neu" asks its
    // question.
    f.prompter.answers = answers;
    QVERIFY(frame.NewBTNClick());
    QCOMPARE(f.prompter.shown.size(), 1);
    const shell::Message &question = f.prompter.shown.first();
    QCOMPARE(question.text, shell::saveChangesQuestion());
    // The trailing blanks belong to the text; the comparison fails without them.
    QCOMPARE(question.text, QStringLiteral("Änderungen speichern?          "));
    QCOMPARE(question.kind, shell::MessageKind::Confirmation);
    QCOMPARE(question.closeMs, 5000);
    QCOMPARE(question.defaultResult, int(shell::ResultYes));
    QCOMPARE(einfuhrOf(f, 5), stored);
    // The new record is started whichever answer was given, Nein included, and it begins without
    // changed fields although it already carries its stamps.
    QVERIFY(frame.isInserting());
    QVERIFY(frame.changedFields().isEmpty());
}

// Nothing is pending before the click, so "Neu" goes ahead without a question. The test then
// enters a single value and checks that all the rest was filled in by the frame.
void TestProtocolFrame::newRecordIsStamped()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.NewBTNClick());
    QVERIFY(f.prompter.shown.isEmpty());
    // The stamped record is the nurse's own of today: she may fill it in.
    QVERIFY(frame.state().edit.editable && frame.state().dropDownsEnabled);
    QCOMPARE(frame.state().navigator, (NavigatorState{true, true, false, false}));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 180));
    QVERIFY(frame.post());
    // The indicator counts within the resident's filter: three records of resident 7 and the new
    // one make 4, while the table as a whole goes from five rows to 6.
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 4 von 4"));
    const auto rows = f.rows(QStringLiteral("PD_TrinkProt.DB"));
    QCOMPARE(rows.size(), 6);
    const auto &r = rows.last();
    // The rows come back with upper-case field names, so lookups have to be written that way.
    // Resident, date, time, initials and shift are stamps; the nurse entered only the 180.
    QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), f.today());
    QCOMPARE(r.value(QStringLiteral("UHRZEIT")).toTime(), QTime(9, 15));
    QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
    QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clGreen"));
    QCOMPARE(r.value(QStringLiteral("EINFUHR")).toInt(), 180);
    // A fresh record must have no cancellation number at all, because a filled one marks it as
    // cancelled.
    QVERIFY(!r.value(QStringLiteral("STORNOID")).isValid());
}

void TestProtocolFrame::dietFormStamp_data()
{
    QTest::addColumn<bool>("anamnesis");
    QTest::addColumn<QList<demo::NamedRow>>("rows");
    QTest::addColumn<QString>("form");
    // Leaves KostForm out of the row when no form is given, so that the field stays unset in the
    // written table.
    auto row = [](int bnr, const char *form) {
        demo::NamedRow r{{QStringLiteral("BNR"), bnr}};
        if (*form)
            r.append({QStringLiteral("KostForm"), QString::fromUtf8(form)});
        return r;
    };
    // Resident 7 has two entries with another resident's between them. His later one wins, so the
    // stamp is Diabeteskost and neither normal nor gemischt.
    QTest::newRow("the last anamnesis counts") << true << QList<demo::NamedRow>{row(7, "normal"), row(8, "gemischt"),
                                                                               row(7, "Diabeteskost")}
                                               << "Diabeteskost";
    // The last entry decides even when it has no diet form: the earlier "normal" is not used as a
    // fallback, and the stamp becomes "unbest.".
    QTest::newRow("no diet form entered") << true << QList<demo::NamedRow>{row(7, "normal"), row(7, "")} << "unbest.";
    QTest::newRow("no anamnesis of the resident") << true << QList<demo::NamedRow>{row(8, "normal")} << "unbest.";
    QTest::newRow("no anamnesis table") << false << QList<demo::NamedRow>{} << "unbest.";
}

// The diet form is looked up in a different table from the one being written. When that table is
// missing, "Neu" must still work, so the lookup ends in the same "unbest." as an unknown form.
void TestProtocolFrame::dietFormStamp()
{
    QFETCH(bool, anamnesis);
    QFETCH(QList<demo::NamedRow>, rows);
    QFETCH(QString, form);
    ProtocolFixture f;
    if (anamnesis)
        QVERIFY(f.write(demo::tables::pdAnamnese3(), rows));
    const demo::TableDef nutrition{QStringLiteral("PD_ErnProt.DB"),
                                   QStringLiteral("INTNR:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A40,SCHICHT:A40,"
                                                  "SCHICHTCOLOR:A30,Mahlzeit:A40,Kostform:A40,STORNOID:A12"),
                                   1};
    QVERIFY(f.write(nutrition, {}));
    ProtocolDescription d = drinking(shell::Page::ErnProtSheet);
    d.fileName = nutrition.fileName;
    d.extraStamps = ExtraStamp::DietForm;
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QVERIFY(frame.NewBTNClick());
    // Checked before and after saving: first the value in the unsaved new record, then the one in
    // the file, which proves that a record with stamps alone is stored as well.
    QCOMPARE(frame.value(u"Kostform").toString(), form);
    QVERIFY(frame.PostPendingAndClose());
    QCOMPARE(f.rows(nutrition.fileName).value(0).value(QStringLiteral("KOSTFORM")).toString(), form);
}

// Two things are special about this table: the two logical fields that have to start as true, and
// a time field called ZEIT instead of Uhrzeit, which must receive the time stamp all the same.
void TestProtocolFrame::balanceFlagsStamp()
{
    ProtocolFixture f;
    const demo::TableDef balance{QStringLiteral("PD_Bilanzierung.DB"),
                                 QStringLiteral("INTNR:+,BNR:I,Datum:D,ZEIT:T,KUERZEL:A40,SCHICHT:A40,SCHICHTCOLOR:A30,"
                                                "Einfuhr:N,Einf_Bilanz_Rel:L,Ausfuhr:N,Aus_Bilanz_Rel:L,STORNOID:A12"),
                                 1};
    QVERIFY(f.write(balance, {}));
    ProtocolDescription d = drinking(shell::Page::Bilanz_ErfassTAB);
    d.fileName = balance.fileName;
    d.extraStamps = ExtraStamp::BalanceRelevant;
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    // An empty table still has its record event: "Neu" is offered.
    QVERIFY(frame.state().newEnabled);
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("keine Datensätze"));
    // There is no record to edit yet, so the fields are closed although "Neu" is available.
    QVERIFY(!frame.state().edit.editable);
    QVERIFY(frame.NewBTNClick());
    QVERIFY(frame.PostPendingAndClose());
    const auto r = f.rows(balance.fileName).value(0);
    // Compared as data::Value rather than through a conversion to bool, so that the field has to
    // hold a logical true and not merely something that converts to it.
    QCOMPARE(r.value(QStringLiteral("EINF_BILANZ_REL")), data::Value(true));
    QCOMPARE(r.value(QStringLiteral("AUS_BILANZ_REL")), data::Value(true));
    QCOMPARE(r.value(QStringLiteral("ZEIT")).toTime(), QTime(9, 15));
}

// The prefill runs before the insert and has two ways out: no value at all stops "Neu" without
// leaving a half-started record, and a list of values is written into the new one.
void TestProtocolFrame::prefillCanRefuse()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolDescription d = drinking();
    // Captured by reference below, so that changing it later in the test switches the behaviour of
    // the prefill already handed to the frame.
    bool refuse = true;
    // Daily limits carry over from the last record, as the drinking page does.
    d.prefill = [&](ProtocolFrame &frame) -> std::optional<FieldValues> {
        if (refuse)
            return std::nullopt;
        // The prefill may move the frame because nothing has been inserted yet. It has to move:
        // the test has put the frame on the first record, whose amount would give a limit of 1000.
        frame.MoveTable(QStringLiteral("LAST"));
        return FieldValues{{QStringLiteral("MTM"), 1500}, {QStringLiteral("HTM"), frame.value(u"Einfuhr").toInt() * 10}};
    };
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QVERIFY(frame.MoveTable(QStringLiteral("FIRST")));
    QVERIFY(!frame.NewBTNClick());
    QVERIFY(!frame.isInserting());
    refuse = false;
    QVERIFY(frame.NewBTNClick());
    QCOMPARE(frame.value(u"MTM").toInt(), 1500);
    // 200 from the last record times 10. This also shows that the value was read before the frame
    // turned to the empty new record.
    QCOMPARE(frame.value(u"HTM").toInt(), 2000);
    QVERIFY(frame.post());
    QCOMPARE(f.rows(QStringLiteral("PD_TrinkProt.DB")).size(), 6);
}

// The order inside residentChanged is what counts: the pending entry is saved under the old
// resident first, and only then does the filter move to the new one. The other way round, the 220
// would have no record to go to.
void TestProtocolFrame::residentChangeRefilters()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 220));
    // The fixture only changes who is selected; the frame learns of it through the call on the
    // next line.
    f.resident.intnr = 8;
    QVERIFY(frame.residentChanged());
    QCOMPARE(frame.filterText(), QStringLiteral("BNR=8"));
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 900);
    QCOMPARE(frame.value(u"BNR").toInt(), 8);
    // Resident 8 has two records, and the page again stands on the last one, just as after
    // opening.
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 2 von 2"));
    // Resident 8's last record is another user's.
    QVERIFY(!frame.state().edit.editable);
    // What was typed for resident 7 went into his record before the page moved on.
    QCOMPARE(einfuhrOf(f, 5), 220);
    // A new record belongs to the resident shown.
    QVERIFY(frame.NewBTNClick());
    QVERIFY(frame.post());
    QCOMPARE(f.rows(QStringLiteral("PD_TrinkProt.DB")).last().value(QStringLiteral("BNR")).toInt(), 8);
}

// A record that beforePost refuses must not be lost by a change of resident. The frame stays on
// resident 7, still editing, although resident 8 is already selected, and the caller learns of it
// from the false result.
void TestProtocolFrame::residentChangeKeepsARefusedRecord()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolDescription d = drinking();
    // The check lets amounts below 5000 pass, so the 9000 entered below is refused while the
    // stored 200 would be accepted.
    d.beforePost = [](ProtocolFrame &frame) { return frame.value(u"Einfuhr").toInt() < 5000; };
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 9000));
    QVERIFY(!frame.leaveRecord());
    f.resident.intnr = 8;
    QVERIFY(!frame.residentChanged());
    QVERIFY(frame.isEditing());
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 9000);
    QCOMPARE(frame.filterText(), QStringLiteral("BNR=7"));
    // The 9000 exists only in the open edit; the table still has the old amount.
    QCOMPARE(einfuhrOf(f, 5), 200);
}

// entryTaken is the result of setValue and posted that of post. They differ because the conflict
// is noticed at different moments: a change made before the entry already stops setValue, one made
// during typing is found only when posting.
void TestProtocolFrame::changedElsewhere_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("entryTaken");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("nobody else") << "" << true << true << "" << 250 << 250;
    // The entry is refused and the display moves to the other writer's 300. post then returns
    // true, as no edit is open and there is nothing to write.
    QTest::newRow("another terminal, before the entry")
        << "terminal before" << false << true << ProtocolFrame::changedElsewhereText() << 300 << 300;
    // The one row in which post fails: the entry was accepted, then the record changed underneath
    // it. The nurse's 250 is given up in favour of the stored 300.
    QTest::newRow("the main program, while the nurse types")
        << "main program while" << true << false << ProtocolFrame::changedElsewhereText() << 300 << 300;
    QTest::newRow("the main program, before the entry")
        << "main program before" << false << true << ProtocolFrame::changedElsewhereText() << 300 << 300;
    // A record held by someone else has not changed, so the message is the one about the lock and
    // the amount remains 200.
    QTest::newRow("another terminal holds the record")
        << "terminal holding" << false << true << ProtocolFrame::lockedElsewhereText() << 200 << 200;
}

// No row may overwrite another writer's amount silently. After each conflict the frame shows what
// is stored, has left edit mode and still stands on the same record, so that the nurse can decide
// on the basis of the current value.
void TestProtocolFrame::changedElsewhere()
{
    QFETCH(QString, writer);
    QFETCH(bool, entryTaken);
    QFETCH(bool, posted);
    QFETCH(QString, message);
    QFETCH(int, stored);
    QFETCH(int, shown);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.value(u"INTNR").toInt(), 5);
    const QString file = QStringLiteral("PD_TrinkProt.DB");
    // Declared outside the branches because it has to keep its hold on the record until cancel is
    // called further down.
    data::PxTable holder;
    if (writer == QLatin1String("terminal before"))
        QVERIFY(f.otherTerminalEdits(file, 5, QStringLiteral("Einfuhr"), 300));
    if (writer == QLatin1String("main program before"))
        QVERIFY(f.mainProgramEdits(file, 5, QStringLiteral("Einfuhr"), 300));
    if (writer == QLatin1String("terminal holding")) {
        QVERIFY(holder.open(f.stationFolder(), file));
        QVERIFY(holder.locate(QStringLiteral("INTNR"), 5));
        // Opening the edit and leaving it unfinished is what makes the record unavailable to the
        // frame.
        QVERIFY(holder.edit());
    }
    QCOMPARE(frame.setValue(QStringLiteral("Einfuhr"), 250), entryTaken);
    if (writer == QLatin1String("main program while"))
        QVERIFY(f.mainProgramEdits(file, 5, QStringLiteral("Einfuhr"), 300));
    QCOMPARE(frame.post(), posted);
    QCOMPARE(f.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!frame.isEditing());
    QCOMPARE(einfuhrOf(f, 5), stored);
    QCOMPARE(frame.value(u"Einfuhr").toInt(), shown);
    QCOMPARE(frame.value(u"INTNR").toInt(), 5);
    // Once the record is as she sees it again, her entry goes in.
    holder.cancel();
    f.prompter.shown.clear();
    // A second attempt has to succeed without a message. It would fail if the frame kept comparing
    // with the state it had read before the conflict.
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 275));
    QVERIFY(frame.post());
    QCOMPARE(einfuhrOf(f, 5), 275);
    QVERIFY(f.prompter.shown.isEmpty());
}

// The frame starts on the last of three records. The command is read without regard to case, and
// the result tells whether it was carried out: LAST succeeds although the frame is already there,
// while NEXT at the end and an unknown word return false and change nothing.
void TestProtocolFrame::moveTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("einfuhr");
    QTest::addColumn<NavigatorState>("navigator");
    QTest::newRow("FIRST") << "FIRST" << true << 100 << NavigatorState{false, false, true, true};
    QTest::newRow("first, any case") << "first" << true << 100 << NavigatorState{false, false, true, true};
    QTest::newRow("PRIOR") << "Prior" << true << 150 << NavigatorState{true, true, true, true};
    QTest::newRow("NEXT past the end") << "NEXT" << false << 200 << NavigatorState{true, true, false, false};
    QTest::newRow("LAST") << "LAST" << true << 200 << NavigatorState{true, true, false, false};
    QTest::newRow("unknown word") << "UP" << false << 200 << NavigatorState{true, true, false, false};
}

// Besides position and buttons this checks that no record appears: NEXT beyond the last record
// could easily turn into an append in a table grid.
void TestProtocolFrame::moveTable()
{
    QFETCH(QString, command);
    QFETCH(bool, moved);
    QFETCH(int, einfuhr);
    QFETCH(NavigatorState, navigator);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.MoveTable(command), moved);
    QCOMPARE(frame.value(u"Einfuhr").toInt(), einfuhr);
    QCOMPARE(frame.state().navigator, navigator);
    // Moving never creates a record: only "Neu" does.
    QCOMPARE(f.rows(QStringLiteral("PD_TrinkProt.DB")).size(), 5);
    QVERIFY(!frame.isInserting());
}

// Leaving a record saves it, and saving goes through beforePost. Both ways of moving, by command
// and by row number, must respect a refusal, or an amount the check rejects could be stored simply
// by scrolling.
void TestProtocolFrame::movingWritesThroughTheChecks()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolDescription d = drinking();
    d.beforePost = [&f](ProtocolFrame &frame) {
        // 6000 fails this limit and 400 passes it. The refusal gives its own warning, since the
        // frame is told only yes or no.
        if (frame.value(u"Einfuhr").toInt() <= 5000)
            return true;
        f.messages.warning(QStringLiteral("zu viel"));
        return false;
    };
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 6000));
    QVERIFY(!frame.MoveTable(QStringLiteral("FIRST")));
    QVERIFY(!frame.moveToRow(0));
    QVERIFY(frame.isEditing());
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 6000);
    QCOMPARE(einfuhrOf(f, 5), 200);
    // Correcting the value is enough to free the frame: the next move saves the 400 into record 5
    // and then shows the resident's first record with its 100.
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 400));
    QVERIFY(frame.moveToRow(0));
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 100);
    QCOMPARE(einfuhrOf(f, 5), 400);
}

// Cancelling with an entry still open takes two questions in a fixed order, first about saving,
// then about the cancellation itself. The entry has to be in the table before the record is
// marked, because a cancelled record can no longer be edited.
void TestProtocolFrame::cancellation()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    // The information about a cancellation is kept in a separate table, which starts empty here.
    QVERIFY(f.write(demo::tables::pdStornoInfo(), {}));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 210));
    // Answers in the order of the questions: save the 210, then confirm the cancellation.
    f.prompter.answers = {shell::ResultYes, shell::ResultYes};
    QVERIFY(frame.StornoBTNClick());
    QCOMPARE(f.prompter.texts(), (QStringList{shell::saveChangesQuestion(), services::Storno::confirmOneText()}));
    QVERIFY(frame.state().cancelled);
    QCOMPARE(frame.state().stornoLabel, QStringLiteral("STORNIERT"));
    QVERIFY(frame.state().infoEnabled);
    QVERIFY(!frame.state().stornoEnabled);
    QVERIFY(!frame.state().edit.editable);
    const std::optional<services::Storno::Info> info = frame.cancellationInfo();
    QVERIFY(info);
    QCOMPARE(info->program, QStringLiteral("Trinkprotokoll"));
    QCOMPARE(info->kuerzel, QStringLiteral("SB"));
    QCOMPARE(info->grund, QStringLiteral("Fehleingabe"));
    QCOMPARE(info->datum, f.today());
    const auto rows = f.rows(QStringLiteral("PD_TrinkProt.DB"));
    QCOMPARE(rows.at(4).value(QStringLiteral("STORNOID")).toString(), QStringLiteral("1"));
    // The record keeps its data when it is cancelled, including the amount saved just before; it
    // is marked through STORNOID and not deleted.
    QCOMPARE(rows.at(4).value(QStringLiteral("EINFUHR")).toInt(), 210);
    // A second cancellation of the same record is turned down.
    QVERIFY(!frame.StornoBTNClick());
}

// The button is enabled for another user's record too; the refusal comes on the click. The nurse
// gets an explanation instead of a confirmation question, and nothing is written, neither a mark
// nor an entry in the information table.
void TestProtocolFrame::cancellationOfAnotherUsersRecord()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), {drink(7, f.today(), QStringLiteral("MK"), 100)}));
    QVERIFY(f.write(demo::tables::pdStornoInfo(), {}));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.state().stornoEnabled);
    QVERIFY(!frame.StornoBTNClick());
    QCOMPARE(f.prompter.texts(), QStringList{services::Storno::notAllowedText()});
    QVERIFY(!frame.state().cancelled);
    QVERIFY(f.rows(QStringLiteral("PD_StornoInfo.DB")).isEmpty());
}

// With validOnly the filter also asks for an empty STORNOID, so a record drops out of the view at
// the moment it is cancelled. The frame then has to settle on one that is left: of 100, 150 and
// 200 the last goes, and 150 is shown as record 2 of 2.
void TestProtocolFrame::cancelledRecordLeavesAValidOnlyView()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    QVERIFY(f.write(demo::tables::pdStornoInfo(), {}));
    ProtocolDescription d = drinking();
    d.validOnly = true;
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QCOMPARE(frame.filterText(), QStringLiteral("BNR=7 and STORNOID=''"));
    // One answer is enough here, since no entry is pending and only the cancellation has to be
    // confirmed.
    f.prompter.answers = {shell::ResultYes};
    QVERIFY(frame.StornoBTNClick());
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 2 von 2"));
    QVERIFY(!frame.state().cancelled);
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 150);
}

// A control with a number takes its items from the file of that number, here 77 for Trink_Was.
// Without such a file, or with one for another number, the items it was set up with remain.
void TestProtocolFrame::comboLists_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    // The string literal is split after the hexadecimal escape because the following c would
    // otherwise be read as another digit of it. The row also shows that the ü arrives correctly
    // from a single byte.
    QTest::newRow("selection list replaces the items")
        << "Trink_Was" << "CBO77.CBO" << QByteArray("Fr\xfc" "chtetee\r\nKakao\r\nWasser\r\n")
        << QStringList{QStringLiteral("Früchtetee"), QStringLiteral("Kakao"), QStringLiteral("Wasser")};
    // Lower-case name and a bare line feed at the end: neither may prevent the list from being
    // found and read.
    QTest::newRow("file name in another case") << "Trink_Was" << "cbo77.cbo" << QByteArray("Kakao\n")
                                               << QStringList{QStringLiteral("Kakao")};
    QTest::newRow("no selection list") << "Trink_Was" << "" << QByteArray()
                                       << QStringList{QStringLiteral("Tee"), QStringLiteral("Kaffee")};
    // Number 0 means that there is no list for the control, so even an existing CBO0.CBO is left
    // alone.
    QTest::newRow("tag 0 keeps its items") << "Trink_Fest" << "CBO0.CBO" << QByteArray("Kakao\r\n")
                                           << QStringList{QStringLiteral("Saft")};
    QTest::newRow("another number's list") << "Trink_Was" << "CBO78.CBO" << QByteArray("Kakao\r\n")
                                           << QStringList{QStringLiteral("Tee"), QStringLiteral("Kaffee")};
}

// The page is opened twice, first without a file to see the control's own items, then with the
// file in place. That proves that the lists are read on opening and not kept from the first time.
void TestProtocolFrame::comboLists()
{
    QFETCH(QString, control);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), {}));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.comboItems(QStringLiteral("Trink_Was")), (QStringList{QStringLiteral("Tee"), QStringLiteral("Kaffee")}));
    // The lists are read again each time the page opens.
    if (!file.isEmpty())
        QVERIFY(test::writeBytes(f.clientFolder() + QLatin1Char('/') + file, bytes));
    QVERIFY(frame.CancelBTNClick());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.comboItems(control), items);
}

// stored is what the table holds after saving: the converted input if it was taken, otherwise the
// old value of record 5, which is 08:00, 200 or Tee depending on the field.
void TestProtocolFrame::typedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<data::Value>("stored");
    const data::Value unchangedTime(QTime(8, 0));
    QTest::newRow("time") << "Uhrzeit" << "07:30" << true << data::Value(QTime(7, 30));
    QTest::newRow("time with one hour digit") << "Uhrzeit" << "7:05" << true << data::Value(QTime(7, 5));
    // Blanks of the input mask are tolerated in front of a one-digit hour, but not inside the
    // minutes, as the row "half a minute typed" shows.
    QTest::newRow("time through the mask's blanks") << "Uhrzeit" << "_7:05" << true << data::Value(QTime(7, 5));
    QTest::newRow("hour 25") << "Uhrzeit" << "25:00" << false << unchangedTime;
    QTest::newRow("minute 61") << "Uhrzeit" << "10:61" << false << unchangedTime;
    QTest::newRow("half a minute typed") << "Uhrzeit" << "07:3_" << false << unchangedTime;
    // A mask with nothing typed into it counts as clearing the field and not as a wrong time. The
    // blank entered for an amount further down is handled in the same way.
    QTest::newRow("only the mask") << "Uhrzeit" << "__:__" << true << data::Value();
    QTest::newRow("amount") << "Einfuhr" << "250" << true << data::Value(250);
    QTest::newRow("amount with a fraction") << "Einfuhr" << "250,5" << false << data::Value(200);
    QTest::newRow("letters for an amount") << "Einfuhr" << "viel" << false << data::Value(200);
    // Eleven digits go beyond a 32-bit integer, so the entry must be refused and not cut down to
    // some other number.
    QTest::newRow("amount beyond the field") << "Einfuhr" << "99999999999" << false << data::Value(200);
    QTest::newRow("amount emptied") << "Einfuhr" << " " << true << data::Value();
    QTest::newRow("text") << "Angebot" << "Früchtetee" << true << data::Value(QStringLiteral("Früchtetee"));
    QTest::newRow("text too long for the field") << "Angebot" << QString(41, QLatin1Char('x')) << false
                                                 << data::Value(QStringLiteral("Tee"));
}

// Text typed by the nurse goes through setText, which converts it to the type of the field. Input
// that does not fit is refused with one warning that names the field by its caption, and the
// record is left as it was.
void TestProtocolFrame::typedText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(data::Value, stored);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.setText(field, text), taken);
    QCOMPARE(f.prompter.shown.size(), taken ? 0 : 1);
    if (!taken) {
        QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Warning);
        QVERIFY2(f.prompter.shown.first().text.contains(QLatin1Char('"') + frame.captionOf(field) + QLatin1Char('"')),
                 qPrintable(f.prompter.shown.first().text));
    }
    // After a refused text there is nothing to write, yet post returns true; the comparison below
    // then proves that no part of the refused input got into the file.
    QVERIFY(frame.post());
    const auto row = f.rows(QStringLiteral("PD_TrinkProt.DB")).at(4);
    QCOMPARE(row.value(field.toUpper()), stored);
}

// "Fertig" saves without asking. "Abbruch" asks first, and an unanswered question counts as Ja, so
// only an explicit Nein brings back the 200.
void TestProtocolFrame::fertigAndAbbruch_data()
{
    QTest::addColumn<bool>("fertig");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("questions");
    QTest::newRow("Fertig") << true << QList<int>{} << 250 << 0;
    QTest::newRow("Abbruch, Ja") << false << QList<int>{shell::ResultYes} << 250 << 1;
    QTest::newRow("Abbruch, Nein") << false << QList<int>{shell::ResultNo} << 200 << 1;
    QTest::newRow("Abbruch, unanswered") << false << QList<int>{} << 250 << 1;
}

void TestProtocolFrame::fertigAndAbbruch()
{
    QFETCH(bool, fertig);
    QFETCH(QList<int>, answers);
    QFETCH(int, stored);
    QFETCH(int, questions);
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolFrame frame(f.environment(), drinking());
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 250));
    f.prompter.answers = answers;
    // Both buttons return true and close the page together with its table, whatever was answered.
    QVERIFY(fertig ? frame.PostPendingAndClose() : frame.CancelBTNClick());
    QCOMPARE(f.prompter.shown.size(), questions);
    QVERIFY(!frame.isOpen());
    QVERIFY(!frame.tableOpen());
    QCOMPARE(einfuhrOf(f, 5), stored);
}

// Two frames share one page here, each with its own file. For the user it is still one page: it is
// announced once, one click starts a record in both tables, and one question covers the pending
// changes of both.
void TestProtocolFrame::twoTablesOnOnePage()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    demo::TableDef second = drinkingTable();
    second.fileName = QStringLiteral("PD_Stuhlgang.DB");
    QVERIFY(f.write(second, twoResidents(f.today())));
    ProtocolFrame first(f.environment(), drinking(shell::Page::UniProtSheet));
    ProtocolDescription d = drinking(shell::Page::UniProtSheet);
    d.fileName = second.fileName;
    ProtocolFrame other(f.environment(), d);
    QVERIFY(first.open(3));
    QVERIFY(other.open(3));
    QCOMPARE(f.events.size(), 1);
    QVERIFY(first.setValue(QStringLiteral("Einfuhr"), 260));
    QVERIFY(other.setValue(QStringLiteral("Einfuhr"), 270));
    // The static form takes all frames of the page. Two separate clicks would have asked twice,
    // since both frames have an unsaved amount.
    QVERIFY(ProtocolFrame::NewBTNClick({&first, &other}));
    QCOMPARE(f.prompter.shown.size(), 1);
    QVERIFY(first.isInserting() && other.isInserting());
    // Saves the new record of each frame, so both tables grow from five to six rows. The amounts
    // 260 and 270 differ so that a mix-up between the files would be noticed.
    QVERIFY(ProtocolFrame::PostPendingAndClose({&first, &other}));
    QCOMPARE(f.rows(QStringLiteral("PD_TrinkProt.DB")).size(), 6);
    QCOMPARE(f.rows(second.fileName).size(), 6);
    QCOMPARE(f.rows(second.fileName).at(4).value(QStringLiteral("EINFUHR")).toInt(), 270);
    QCOMPARE(einfuhrOf(f, 5), 260);
}

// Opening a frame that is already open first has to save what is pending. If the check refuses the
// record, open returns false and the entry stays on screen; reading the table afresh at that point
// would wipe it out.
void TestProtocolFrame::openedAgainOverAnUnsavedRecord()
{
    ProtocolFixture f;
    QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
    ProtocolDescription d = drinking();
    d.beforePost = [](ProtocolFrame &frame) { return frame.value(u"Einfuhr").toInt() < 5000; };
    ProtocolFrame frame(f.environment(), d);
    QVERIFY(frame.open(3));
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 7000));
    QVERIFY(!frame.open(3));
    QCOMPARE(frame.value(u"Einfuhr").toInt(), 7000);
    QVERIFY(frame.setValue(QStringLiteral("Einfuhr"), 300));
    // With 300 the check passes, so the same call now saves the record and opens the page again.
    QVERIFY(frame.open(3));
    QCOMPARE(einfuhrOf(f, 5), 300);
    // Opening again is not a new start of the page, so the event from the first opening remains
    // the only one.
    QCOMPARE(f.events.size(), 1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProtocolFrame)
#include "tst_protocolframe.moc"
