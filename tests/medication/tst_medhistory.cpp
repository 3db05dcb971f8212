// The two medication history pages: columns, texts and colours, the status of the
// current row, navigation with and without multi-selection, signing from the
// preparation history and cancelling through the cancellation core.
#include "medfixture.h"

#include "grids/gridranges.h"
#include "medication/medhistory.h"

#include <QTest>

using namespace trovix;
using namespace trovix::medication;
using trovix::test::MedFixture;

namespace {

using Kind = MedHistory::Kind;
using Move = MedHistory::Move;

// One preparation record in short form. The members after signedBy have defaults, so a test lists
// only what matters to it: signed or not, cancelled (mark not empty), missing from stock, BTM. The
// order of the members is the order of the values in the braces, so a new member belongs at the
// end.
struct PrepRow {
    int intnr;
    int bnr;
    QString kbz;
    QString signedBy;
    QString mark = {};
    bool bestandOk = true;
    bool btm = false;
};

// Turns the short rows into full records of the preparation table. Each gets the same medicine and
// the doses 1 in the morning and 1/2 at night; the date is the fixture's today moved by dayOffset.
void writePreparations(MedFixture &f, const QList<PrepRow> &rows, int dayOffset = 0)
{
    QList<demo::NamedRow> out;
    for (const PrepRow &r : rows) {
        demo::NamedRow row{{QStringLiteral("INTNR"), r.intnr},
                           {QStringLiteral("DATUM"), f.today().addDays(dayOffset)},
                           {QStringLiteral("BNR"), r.bnr},
                           {QStringLiteral("KBZ"), r.kbz},
                           {QStringLiteral("Medikament"), QStringLiteral("Metoprolol 47,5 mg")},
                           {QStringLiteral("MedEinheit"), QStringLiteral("Tbl.")},
                           {QStringLiteral("BTM"), r.btm},
                           {QStringLiteral("Morgens"), QStringLiteral("1")},
                           {QStringLiteral("Nachts"), QStringLiteral("1/2")},
                           {QStringLiteral("BestandOK"), r.bestandOk}};
        // An unsigned or uncancelled record gets no value at all for the column, rather than an
        // empty text.
        if (!r.signedBy.isEmpty())
            row.append({QStringLiteral("ErledVon"), r.signedBy});
        if (!r.mark.isEmpty())
            row.append({QStringLiteral("STORNOID"), r.mark});
        out << row;
    }
    // A failing QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test goes on.
    QVERIFY(f.write(demo::tables::pdMedStell(), out));
}

// Hidden columns appear as their field name in brackets. One list comparison thus covers the
// order, the titles and which columns are hidden.
QStringList titles(const MedHistory &h)
{
    QStringList out;
    for (const HistoryColumn &c : h.columns())
        out << (c.visible ? c.title : QStringLiteral("(") + c.field + QLatin1Char(')'));
    return out;
}

} // namespace

// Drives MedHistory the way a page would: write records through a MedFixture, show a day, click or
// move to choose rows, then ask for texts, colours and button states or sign and cancel. A day has
// to be shown before rows can be addressed, and row numbers count from 0 in the order the records
// were written. The fixture holds the tables and a prompter that gives prepared answers and keeps
// the messages told. It is declared before the history in each test and so outlives it.
class TstMedHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columns()
    {
        MedFixture f;
        medication::MedEnvironment env = f.environment();
        // The term for a resident is set by the environment and becomes the title of the name
        // column on both pages.
        env.residentTerm = QStringLiteral("Bewohner");
        MedHistory prep(Kind::Preparation, env);
        QCOMPARE(titles(prep), QStringList({"Datum", "Bewohner", "Medikament/Injekt./Infuss.", "Einheit", "BTM", "mo",
                                            "mi", "ab", "na", "Z1", "Z2", "Z3", "Z4", "von", "(STORNOID)",
                                            "(BestandOK)"}));
        MedHistory given(Kind::Administration, env);
        QCOMPARE(titles(given), QStringList({"Bewohner", "Datum", "Zeit", "Dosis", "BTM", "BED",
                                             "Medikament/Injekt./Infuss.", "Einheit", "in Schicht", "verabr.",
                                             "(STORNOID)"}));
        // These names are more than captions: they are also stored as PGMNAME in the cancellation
        // entries, which the cancelling tests check.
        QCOMPARE(prep.program(), QStringLiteral("Medikamente stellen"));
        QCOMPARE(given.program(), QStringLiteral("Medikamentennachweis"));
    }

    void preparationDisplay()
    {
        MedFixture f;   // stock management on
        // Row 0 is BTM and in stock, row 1 is unsigned and not in stock, row 2 carries a
        // cancellation mark, row 3 is an ordinary signed record.
        writePreparations(f, {{1, 1, "Müller, Erna", "SB", "", true, true},
                              {2, 2, "Schäfer, Heinrich", "", "", false},
                              {3, 3, "Becker, Gertrud", "SB", "4"},
                              {4, 3, "Becker, Gertrud", "SB"}});
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(h.show(f.today()));
        QCOMPARE(h.rowCount(), 4);
        QCOMPARE(h.displayText(0, 0), f.today().toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(h.displayText(0, 1), QStringLiteral("Müller, Erna"));
        QCOMPARE(h.displayText(0, 4), QString());            // BTM shows no text
        QCOMPARE(h.cellColor(0, 4), grids::colors::firstMedMarker);
        QVERIFY(!h.cellColor(1, 4).isValid());
        // The columns follow the title list of the columns test: 5 is mo, 8 is na and 13 is von.
        QCOMPARE(h.displayText(0, 5), QStringLiteral("1"));
        QCOMPARE(h.displayText(0, 8), QStringLiteral("1/2"));
        QCOMPARE(h.displayText(0, 13), QStringLiteral("SB"));
        QVERIFY(!h.rowBackground(0).isValid());
        QCOMPARE(h.rowBackground(1), grids::colors::secondMedMarkerPrepare);   // not in stock
        QVERIFY(!h.struckOut(0));
        QVERIFY(h.struckOut(2));
        // Without stock management nothing is yellow.
        f.writeStation({});
        // A new history with a new environment is made after the station has been rewritten, so
        // that it is built with the changed setting.
        MedHistory plain(Kind::Preparation, f.environment());
        plain.show(f.today());
        QVERIFY(!plain.rowBackground(1).isValid());
    }

    void administrationDisplay()
    {
        MedFixture f;
        // The first record fills the visible columns, the second is a cancelled one of the same
        // day with most fields missing, and the third lies a day earlier and must stay out of
        // today's view.
        QVERIFY(f.write(demo::tables::pdMedikament(),
                        {{{QStringLiteral("BNR"), 1},
                          {QStringLiteral("KBZ"), QStringLiteral("Müller, Erna")},
                          {QStringLiteral("DATUM"), f.today()},
                          {QStringLiteral("ZEIT"), QTime(8, 5)},
                          {QStringLiteral("Dosis"), QStringLiteral("1")},
                          {QStringLiteral("BTM"), true},
                          {QStringLiteral("BeiBedarf"), true},
                          {QStringLiteral("MEDIKAMENT"), QStringLiteral("Lorazepam 0,5 mg")},
                          {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")},
                          {QStringLiteral("ERLEDVON"), QStringLiteral("SB")}},
                         {{QStringLiteral("BNR"), 2},
                          {QStringLiteral("DATUM"), f.today()},
                          {QStringLiteral("BTM"), false},
                          {QStringLiteral("STORNOID"), QStringLiteral("2")}},
                         {{QStringLiteral("BNR"), 2}, {QStringLiteral("DATUM"), f.today().addDays(-1)}}}));
        MedHistory h(Kind::Administration, f.environment());
        QVERIFY(h.show(f.today()));
        QCOMPARE(h.rowCount(), 2);
        QCOMPARE(h.displayText(0, 0), QStringLiteral("Müller, Erna"));
        QCOMPARE(h.displayText(0, 2), QStringLiteral("08:05"));
        QCOMPARE(h.displayText(0, 3), QStringLiteral("1"));
        QCOMPARE(h.displayText(0, 4), QString());
        // BED behaves like BTM: the cell stays without text and the flag shows only as a colour, a
        // different one for each of the two.
        QCOMPARE(h.displayText(0, 5), QString());
        QCOMPARE(h.cellColor(0, 4), grids::colors::firstMedMarker);
        QCOMPARE(h.cellColor(0, 5), grids::colors::secondMedMarkerPrepare);
        QVERIFY(!h.cellColor(1, 4).isValid());
        QCOMPARE(h.displayText(0, 8), QStringLiteral("Frühschicht"));
        QCOMPARE(h.displayText(0, 9), QStringLiteral("SB"));
        QVERIFY(h.struckOut(1));
        // Another day is another view.
        QVERIFY(h.show(f.today().addDays(-1)));
        QCOMPARE(h.rowCount(), 1);
        QVERIFY(!h.struckOut(0));
    }

    void status_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("cancelLevel");
        QTest::addColumn<QString>("expected");   // label info cancel sign
        // The row numbers refer to the records written in status(): 0 signed, 1 unsigned and not
        // in stock, 2 cancelled, 3 unsigned and in stock. In these cases level 3 is enough to
        // sign, while cancelling asks for 3 in both levels.
        QTest::newRow("signed") << 0 << 3 << 3 << "-  -  cancel -";
        QTest::newRow("unsigned in stock") << 3 << 3 << 3 << "-  -  cancel sign";
        QTest::newRow("unsigned, no stock") << 1 << 3 << 3 << "-  -  cancel -";
        // A cancelled record offers only its information. Even with full rights it can be neither
        // cancelled again nor signed.
        QTest::newRow("cancelled") << 2 << 3 << 3 << "label info -  -";
        QTest::newRow("view only") << 3 << 2 << 2 << "-  -  -  -";
        QTest::newRow("cancel right of the other button") << 3 << 3 << 2 << "-  -  -  sign";
        // A user who may only look at the medication pages cancels nothing on them, whatever
        // the right of the button the cancel right is taken from.
        QTest::newRow("view only, full right of the other button") << 3 << 2 << 4 << "-  -  -  -";
    }
    void status()
    {
        QFETCH(int, row);
        QFETCH(int, level);
        QFETCH(int, cancelLevel);
        QFETCH(QString, expected);
        MedFixture f;
        writePreparations(f, {{1, 1, "Müller, Erna", "SB"},
                              {2, 2, "Schäfer, Heinrich", "", "", false},
                              {3, 3, "Becker, Gertrud", "SB", "4"},
                              {4, 3, "Becker, Gertrud", ""}});
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(h.show(f.today()));
        // Multi-selection is off, so the click makes the row the current one, and that is the row
        // status() describes.
        h.click(row);
        const MedHistory::Status s = h.status(level, cancelLevel);
        const QString seen = QStringLiteral("%1 %2 %3 %4")
                                 .arg(s.cancelledShown ? "label" : "-    ", s.infoEnabled ? "info" : "-   ",
                                      s.cancelEnabled ? "cancel" : "-     ", s.signEnabled ? "sign" : "-");
        // The placeholders are padded to different widths; simplified() folds the runs of blanks
        // so that only the words count.
        QCOMPARE(seen.simplified(), expected.simplified());
        // Four rows were written, so the way back is closed on row 0 and the way forward on row 3.
        QCOMPARE(s.firstEnabled, row > 0);
        QCOMPARE(s.priorEnabled, row > 0);
        QCOMPARE(s.nextEnabled, row < 3);
        QCOMPARE(s.lastEnabled, row < 3);
    }

    void emptyDayHasNothingEnabled()
    {
        MedFixture f;
        MedHistory h(Kind::Administration, f.environment());
        QVERIFY(h.show(f.today()));
        // Both levels are 4, so it is the missing row and not a missing right that switches
        // everything off.
        const MedHistory::Status s = h.status(4, 4);
        QVERIFY(!s.cancelEnabled && !s.firstEnabled && !s.nextEnabled && !s.cancelledShown);
        QVERIFY(h.targets().isEmpty());
        QVERIFY(!h.move(Move::Next));
    }

    void selection()
    {
        MedFixture f;
        writePreparations(f, {{1, 1, "A", ""}, {2, 1, "B", ""}, {3, 1, "C", ""}, {4, 1, "D", ""}});
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(h.show(f.today()));
        // After show() the first row is current without any click.
        QCOMPARE(h.current(), 0);
        // Without multi-selection a touch moves, and the row is the target.
        h.click(2);
        QCOMPARE(h.current(), 2);
        QVERIFY(h.selectedRows().isEmpty());
        QCOMPARE(h.targets(), QList<int>{2});
        // With it, touches add and take away.
        h.setMultiSelect(true);
        h.click(3);
        h.click(0);
        h.click(1);
        // The second touch on row 1 takes it out again. The clicks 3, 0, 1, 1 leave rows 0 and 3,
        // returned in ascending order and not in the order of the touches.
        h.click(1);
        QCOMPARE(h.selectedRows(), QList<int>({0, 3}));
        QCOMPARE(h.targets(), QList<int>({0, 3}));
        // Navigation keeps the selection while it is on ...
        QVERIFY(h.move(Move::Last));
        QCOMPARE(h.current(), 3);
        QCOMPARE(h.selectedRows(), QList<int>({0, 3}));
        // move() returns false when there is nowhere to go, here past the last row.
        QVERIFY(!h.move(Move::Next));
        // Without it there is no selection: the current row is the target again.
        h.setMultiSelect(false);
        QVERIFY(h.selectedRows().isEmpty());
        // Switching multi-selection off drops the selection but not the position: row 3, reached
        // by Move::Last, is still current.
        QCOMPARE(h.targets(), QList<int>{3});
        QVERIFY(h.move(Move::First));
        QCOMPARE(h.current(), 0);
        QVERIFY(h.move(Move::Next));
        QCOMPARE(h.current(), 1);
        QVERIFY(h.move(Move::Prior));
        QVERIFY(!h.move(Move::Prior));
        // Being on the first row already also counts as no move.
        QVERIFY(!h.move(Move::First));
    }

    void signingFromTheHistory()
    {
        MedFixture f;
        writePreparations(f, {{1, 1, "Müller, Erna", ""},
                              {2, 2, "Schäfer, Heinrich", ""},
                              {3, 3, "Becker, Gertrud", "", "", false},    // not in stock
                              {4, 3, "Becker, Gertrud", "", "6"},          // cancelled
                              {5, 1, "Müller, Erna", "MK"}});
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(h.show(f.today()));
        h.setMultiSelect(true);
        for (int row : {0, 1, 2, 3, 4})
            h.click(row);
        // Schäfer's is signed on another terminal meanwhile.
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), 2, QStringLiteral("ErledVon"),
                 QStringLiteral("MK"));
        // Of the five chosen rows only the first gets signed. Row 1 was taken by MK in the
        // meantime, row 2 is not in stock, row 3 is cancelled and row 4 was signed from the start.
        QCOMPARE(h.signTargets(), 1);
        const auto rows = f.prepared();
        QStringList signers;
        for (const auto &r : rows)
            signers << r.value(QStringLiteral("ERLEDVON")).toString();
        QCOMPARE(signers, QStringList({"SB", "MK", "", "", "MK"}));
        // The record signed elsewhere is told in one message, with the resident, the medicine and
        // the signer.
        QCOMPARE(f.prompter.texts().size(), 1);
        QVERIFY(f.prompter.texts().first().contains(QStringLiteral("Schäfer, Heinrich: Metoprolol 47,5 mg (von MK)")));
        // Signing clears the selection and keeps all five rows in view, so a second call does not
        // work on the old choice.
        QVERIFY(h.selectedRows().isEmpty());
        QCOMPARE(h.rowCount(), 5);
        // It books no stock.
        QVERIFY(!rows.first().value(QStringLiteral("BESTANDGEBUCHT")).toBool());
    }

    void cancelling()
    {
        MedFixture f;
        writePreparations(f, {{1, 1, "Müller, Erna", "SB"}, {2, 2, "Schäfer, Heinrich", "SB"},
                              {3, 3, "Becker, Gertrud", "MK"}});
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(h.show(f.today()));
        h.setMultiSelect(true);
        h.click(0);
        h.click(1);
        h.click(2);
        // The answer has to be ready before cancelTargets(), which asks for confirmation. One
        // answer serves all three chosen records.
        f.prompter.answers = {shell::ResultYes};
        // MK's record is skipped: only its author may cancel it (no KZ18).
        QCOMPARE(h.cancelTargets(), 2);
        const auto rows = f.prepared();
        QVERIFY(!rows[0].value(QStringLiteral("STORNOID")).toString().isEmpty());
        QVERIFY(!rows[1].value(QStringLiteral("STORNOID")).toString().isEmpty());
        QVERIFY(rows[2].value(QStringLiteral("STORNOID")).toString().isEmpty());
        const auto entries = f.rows(QStringLiteral("PD_StornoInfo.DB"));
        // One entry is written for each cancelled record; the skipped one leaves none.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].value(QStringLiteral("PGMNAME")).toString(), QStringLiteral("Medikamente stellen"));
        QCOMPARE(entries[0].value(QStringLiteral("GRUND")).toString(), QStringLiteral("Fehleingabe"));
        // The history shows the new marks without another call of show().
        QVERIFY(h.isCancelled(0) && h.isCancelled(1));
        // The Info button shows the entry.
        h.setMultiSelect(false);
        h.click(0);
        const std::optional<services::Storno::Info> info = h.cancellationInfo();
        QVERIFY(info);
        QCOMPARE(info->program, QStringLiteral("Medikamente stellen"));
        QCOMPARE(info->kuerzel, QStringLiteral("SB"));
    }

    void cancellingOneAdministration()
    {
        MedFixture f;
        QVERIFY(f.write(demo::tables::pdMedikament(),
                        {{{QStringLiteral("BNR"), 1}, {QStringLiteral("DATUM"), f.today()},
                          {QStringLiteral("ERLEDVON"), QStringLiteral("SB")}}}));
        MedHistory h(Kind::Administration, f.environment());
        QVERIFY(h.show(f.today()));
        f.prompter.answers = {shell::ResultYes};
        // Nothing is clicked and multi-selection is off, so the target is the row that show() made
        // current.
        QCOMPARE(h.cancelTargets(), 1);
        // The full list is compared: exactly one question, in the singular wording for a single
        // record.
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Möchten Sie den ausgewählten Datensatz wirklich stornieren?")});
        QCOMPARE(f.rows(QStringLiteral("PD_StornoInfo.DB")).first().value(QStringLiteral("PGMNAME")).toString(),
                 QStringLiteral("Medikamentennachweis"));
        QVERIFY(h.isCancelled(0));
    }

    void missingTableIsTold()
    {
        MedFixture f;
        // The table is removed before show() tries to read it. The failure is reported in three
        // ways: the return value, an empty view and one message that names the list in words
        // instead of its file name.
        f.removeTable(QStringLiteral("PD_MedStell.DB"));
        MedHistory h(Kind::Preparation, f.environment());
        QVERIFY(!h.show(f.today()));
        QCOMPARE(h.rowCount(), 0);
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Die Datei Medikamentenstellliste wurde nicht gefunden. Abbruch!")});
    }
};

// Sets up a QCoreApplication without a GUI, so what is tested here has to work without windows.
QTEST_GUILESS_MAIN(TstMedHistory)
#include "tst_medhistory.moc"
