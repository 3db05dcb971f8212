// The care reports in the running terminal on the demo tree: the nurse writes a report
// with a text block and a red signal colour and starts a course with it, a second report
// continues the course, "Verlauf ansehen" lists both; then she forwards a vital-signs
// record to the shift handover and finds it on "Info an Schichtübergabe".
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "protocols/ui/selcolordialog.h"
#include "qtwarnings.h"
#include "reports/ui/forwardwindowdialog.h"
#include "reports/ui/handoveroverviewdialog.h"
#include "reports/ui/reportdialogs.h"
#include "reports/ui/reportspage.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/pages.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace trovix;
using namespace trovix::test;
using reports::ReportMode;
using reports::ui::ReportModeView;

namespace {

// The moment the terminal takes as now in both tests. The overview test needs notes and coloured
// reports in the demo tree shortly before it.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 7, 42));

// One table record by field name, spelled as the table spells it, such as "SignalColor". The
// lookup is case-sensitive, and an unknown name gives an empty value instead of an error.
struct Row {
    QHash<QString, data::Value> v;
    // The name is read as Latin-1, so it is meant for plain ASCII field names.
    QString text(const char *f) const { return v.value(QString::fromLatin1(f)).toString(); }
};

// Opens the table anew at each call and so sees what the terminal has stored by then. A table that
// cannot be opened gives an empty list, the same as one without records.
QList<Row> rows(const QString &folder, const QString &file)
{
    QList<Row> out;
    data::PxTable t;
    if (!t.open(folder, file))
        return out;
    for (bool more = t.first(); more; more = t.next()) {
        Row r;
        for (int i = 0; i < t.fields().size(); ++i)
            r.v.insert(t.fields().at(i).name, t.value(t.fields().at(i).name));
        // Records stay in table order. The tests take last() as the record just stored, which
        // holds as long as new records sort to the end.
        out << r;
    }
    return out;
}

} // namespace

// Each test gets its own TerminalFixture from init(), while the fixed clock is shared by the whole
// class. The tests work the real widgets by object name and then read the station's tables
// directly to see what was stored. Dialogs are handled by callbacks registered with whenShown
// before the touch that opens them.
class TestReportTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Held by pointer so that it can be built and destroyed around each test.
    std::unique_ptr<TerminalFixture> m_t;

    // "Berichte" and "Info an Schichtübergabe" share one page widget with a view for each mode.
    // Gives nullptr if the page is not found.
    ReportModeView *view(ReportMode mode) const
    {
        auto *page = m_t->named<reports::ui::ReportsPage>(QStringLiteral("BerichtTabSheet"));
        return page ? page->view(mode) : nullptr;
    }
    template <typename T = QWidget>
    T *in(ReportMode mode, const QString &name) const
    {
        // Searching only the view of the given mode keeps the widgets of the other mode out of the
        // result.
        return view(mode) ? view(mode)->findChild<T *>(name) : nullptr;
    }
    void touch(QWidget *w) { m_t->touch(w); }
    QList<Row> reports() const { return rows(m_t->stationFolder(), QStringLiteral("PD_Berichte.DB")); }

    // The first resident of the selection dialog, chosen before the first page opens.
    void openFirstResidentWith(const QString &button)
    {
        // Registered before the touch, because the dialog may open and close again before the
        // touch returns. finish() without a choice takes the resident the dialog has preselected;
        // the flag behind `picked` tells that the dialog really came.
        const auto picked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *d) { d->finish(); });
        touch(m_t->window()->programButton(button));
        QVERIFY(*picked);
    }

private Q_SLOTS:
    // Installed before init() builds the first terminal, so that the terminal never sees the real
    // time.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        // Comes before the terminal is built, so that warnings during its construction count too.
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    // Destroys the terminal while the fixed clock is still installed.
    void cleanup() { m_t.reset(); }

    void reportsWithACourseAndAForwardedVitalRecord()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        openFirstResidentWith(QStringLiteral("PgmBTN2"));
        QCOMPARE(m_t->window()->currentPage(), shell::Page::BerichtTabSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_Start: Berichte")));
        // The demo tree already has reports, so what the test stores is checked as a difference
        // from this count.
        const qsizetype before = reports().size();

        // The first report: a text block of "Ernährung", then red.
        touch(in(ReportMode::Reports, QStringLiteral("BerichtNewBTN")));
        // The new report carries the signature of the logged-in user at once, before anything is
        // stored.
        QCOMPARE(in<QLabel>(ReportMode::Reports, QStringLiteral("Bericht_Kuerzel"))->text(), QStringLiteral("SB"));
        // Chooses the category by name and then the second of its two blocks, "isst gut". The
        // checks after the touch show that the block's name became the description and its text
        // the body.
        const auto blocked = whenShown<reports::ui::TSelectTBS>([](reports::ui::TSelectTBS *d) {
            QList<QListWidgetItem *> found = d->categories()->findItems(QStringLiteral("Ernährung"), Qt::MatchExactly);
            QVERIFY(!found.isEmpty());
            d->categories()->setCurrentItem(found.first());
            QCOMPARE(d->blocks()->rowCount(), 2);
            d->blocks()->setCurrentCell(1, 1);
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(in(ReportMode::Reports, QStringLiteral("TextBausteinBTN")));
        // Fails if the dialog never appeared; the checks inside the handler would then never have
        // run.
        QVERIFY(*blocked);
        QCOMPARE(in<QLineEdit>(ReportMode::Reports, QStringLiteral("Bericht_Kurzbeschreibung"))->text(),
                 QStringLiteral("isst gut"));
        QCOMPARE(in<QTextEdit>(ReportMode::Reports, QStringLiteral("Bericht_Bericht"))->toPlainText(),
                 QStringLiteral("Hat alle Mahlzeiten vollständig gegessen."));

        QString preview;
        // The button is found through the position of value 255 in signalColours(), since the
        // buttons follow the order of that list. The preview has to be read here, while the dialog
        // still exists.
        const auto coloured = whenShown<protocols::ui::TSelColor_Form>([&preview](protocols::ui::TSelColor_Form *d) {
            const QList<protocols::SignalColour> &colours = protocols::signalColours();
            for (int i = 0; i < colours.size(); ++i)
                if (colours.at(i).value == 255)
                    d->colourButtons().at(i)->click();
            preview = d->preview()->text();
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(in(ReportMode::Reports, QStringLiteral("SignalFarbBTN")));
        QVERIFY(*coloured);
        // With a colour chosen the preview shows the colour without any text.
        QVERIFY(preview.isEmpty());

        // Starting the course also stores the report: the table has one more record right after
        // this touch, with no separate saving step.
        touch(in(ReportMode::Reports, QStringLiteral("VerlaufAnfangBTN")));
        QList<Row> now = reports();
        QCOMPARE(now.size(), before + 1);
        // A copy, because `now` is read again further down while this record is still needed to
        // find the course and to compare its number.
        const Row first = now.last();
        QCOMPARE(first.text("Kurzbeschreibung"), QStringLiteral("isst gut"));
        QCOMPARE(first.v.value(QStringLiteral("SignalColor")).toInt(), 255);
        QVERIFY(first.v.value(QStringLiteral("B")).toBool());
        QVERIFY(!first.text("MasterID").isEmpty());
        QCOMPARE(first.text("Bezug"), first.text("MasterID"));
        // The block replaces description and body, as the main program stores it.
        QCOMPARE(first.text("Bericht"), QStringLiteral("Hat alle Mahlzeiten vollständig gegessen."));
        // The stored report is now the start of a course, so it cannot start another one, but
        // there is a course to look at.
        QVERIFY(!in(ReportMode::Reports, QStringLiteral("VerlaufAnfangBTN"))->isEnabled());
        QVERIFY(in(ReportMode::Reports, QStringLiteral("VerlaufAnsehenBTN"))->isEnabled());

        // The second report continues her course; its body typed on the keyboard window,
        // the first word bold.
        touch(in(ReportMode::Reports, QStringLiteral("BerichtNewBTN")));
        // The same editor as before, now showing the new report. It has to be editable before the
        // click can lead to typing.
        auto *body = in<QTextEdit>(ReportMode::Reports, QStringLiteral("Bericht_Bericht"));
        QVERIFY(body && !body->isReadOnly());
        // The text goes into the keyboard window's own field and reaches the report only when the
        // window is accepted. HTML is used here just to make one word bold.
        const auto typed = whenShown<shell::KeyboardWindow>([](shell::KeyboardWindow *keys) {
            auto *input = qobject_cast<QTextEdit *>(keys->inputField());
            QVERIFY(input);
            input->setHtml(QStringLiteral("<b>Ruhig</b> geschlafen, trinkt gut."));
            keys->accept();
        });
        // A QTextEdit receives its mouse events through the viewport, so the click has to go there
        // and not to the editor itself.
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->viewport()->rect().center());
        // Waits with the event loop running, since the window may open and hand over its text only
        // after the click has returned.
        QTRY_VERIFY(*typed);
        QTRY_COMPARE(body->toPlainText(), QStringLiteral("Ruhig geschlafen, trinkt gut."));
        // Looks through all cells for the first report's description and selects the row it is in,
        // so the test does not depend on the column order.
        const auto chosen = whenShown<reports::ui::TMasterBericht>([&first](reports::ui::TMasterBericht *d) {
            QTableWidget *list = d->list();
            for (int r = 0; r < list->rowCount(); ++r)
                for (int c = 0; c < list->columnCount(); ++c)
                    if (list->item(r, c) && list->item(r, c)->text() == first.text("Kurzbeschreibung"))
                        list->setCurrentCell(r, 0);
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        // Like the start, continuing stores the report, and it takes the number of the chosen
        // course as its Bezug.
        touch(in(ReportMode::Reports, QStringLiteral("VerlaufWeiterBTN")));
        QVERIFY(*chosen);
        now = reports();
        QCOMPARE(now.size(), before + 2);
        QVERIFY(now.last().v.value(QStringLiteral("V")).toBool());
        // Stored as the editor stores rich text, the bold word bold.
        const QString rtf = now.last().text("Bericht");
        // Only the telling pieces are compared: the RTF header, the bold mark directly before
        // "Ruhig" and the later text. The rest of the code, such as fonts, may change freely.
        QVERIFY2(rtf.startsWith(QLatin1String("{\\rtf1")) && rtf.contains(QLatin1String("\\b Ruhig"))
                     && rtf.contains(QLatin1String("trinkt gut")),
                 qPrintable(rtf));
        QCOMPARE(now.last().text("Bezug"), first.text("MasterID"));

        // -1 cannot be a row count, so a handler that never ran is not mistaken for an empty list.
        int listed = -1;
        QString caption;
        const auto viewed = whenShown<reports::ui::TMasterBericht>([&](reports::ui::TMasterBericht *d) {
            listed = d->list()->rowCount();
            caption = d->windowTitle();
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(in(ReportMode::Reports, QStringLiteral("VerlaufAnsehenBTN")));
        QVERIFY(*viewed);
        // The start and its one continuation.
        QCOMPARE(listed, 2);
        QCOMPARE(caption, QStringLiteral("Verlauf ansehen..."));
        touch(m_t->named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Berichte")));

        // A vital-signs record forwarded to the handover.
        openFirstResidentWith(QStringLiteral("PgmBTN14"));
        QCOMPARE(m_t->window()->currentPage(), shell::Page::VitalMainTAB);
        auto *vitalPage = m_t->window()->page(shell::Page::VitalMainTAB);
        QPushButton *mail = vitalPage->findChild<QPushButton *>(QStringLiteral("MailBTN"));
        QVERIFY(mail && mail->isVisible());
        const qsizetype notesBefore = rows(m_t->stationFolder(), QStringLiteral("PD_Schicht.DB")).size();
        // Both handlers are registered before the single touch on the mail button, which leads
        // first to the choice of the target and then to the forward window. The preselected target
        // is accepted as it is.
        const auto target = whenShown<reports::ui::TToSelectForm>([](reports::ui::TToSelectForm *d) {
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QString windowTitle;
        const auto forwarded = whenShown<reports::ui::ForwardWindowDialog>([&](reports::ui::ForwardWindowDialog *d) {
            windowTitle = d->windowTitle();
            // "Hilfe" asks for the handover's topic; the demo tree has no page for it.
            d->findChild<QPushButton *>(QStringLiteral("HilfeBTN"))->click();
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(mail);
        QVERIFY(*target);
        QVERIFY(*forwarded);
        QCOMPARE(windowTitle, QStringLiteral("Info an Schichtübergabe - Benutzer SB"));
        // The missing help page is reported through the prompter, and the forward window stays
        // usable: "Fertig" after it still stores the note.
        QVERIFY(m_t->prompter.texts().contains(
            shell::helpNotFoundText({QStringLiteral("Info an Schichtübergabe"), QStringLiteral("0034")})));
        const QList<Row> notes = rows(m_t->stationFolder(), QStringLiteral("PD_Schicht.DB"));
        QCOMPARE(notes.size(), notesBefore + 1);
        // The description is filled in from the program the record comes from; the test types
        // nothing itself.
        QCOMPARE(notes.last().text("Kurzbeschreibung"), QStringLiteral("Vitalwerte"));
        touch(m_t->named(QStringLiteral("FertigBTN")));

        // On "Info an Schichtübergabe": the note is the last of the resident's.
        openFirstResidentWith(QStringLiteral("PgmBTN17"));
        QCOMPARE(m_t->window()->currentPage(), shell::Page::BerichtTabSheet);
        QCOMPARE(in<QLineEdit>(ReportMode::Handover, QStringLiteral("Schicht_Kurzbeschreibung"))->text(),
                 QStringLiteral("Vitalwerte"));
        // Only the opening words are fixed. What follows depends on the forwarded record.
        QVERIFY(in<QTextEdit>(ReportMode::Handover, QStringLiteral("Schicht_Bericht"))
                    ->toPlainText()
                    .startsWith(QStringLiteral("Erfassung (Quelle) vom/von: ")));
        QCOMPARE(m_t->named<QPushButton>(QStringLiteral("BerichtTabSheetTabBTN"))->text(),
                 QStringLiteral("Info an Schichtübergabe"));
        touch(m_t->named(QStringLiteral("BerichtTabHistorieTabBTN")));
        auto *grid = m_t->named<QTableWidget>(QStringLiteral("SchichtGrid"));
        QVERIFY(grid && grid->rowCount() > 0);
        // The history lists the new note in its last row, with the description in column 3. The
        // row count is checked first, as the index would be -1 in an empty grid.
        QCOMPARE(grid->item(grid->rowCount() - 1, 3)->text(), QStringLiteral("Vitalwerte"));
        QCOMPARE(m_t->window()->title(), QStringLiteral("Info an Schichtübergabe (Historie)"));
        touch(m_t->named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->eventLog().contains(QStringLiteral("|PGM_End(OK): Info an Schichtübergabe")));
    }

    // From the handover page the overview for the incoming shift; a tapped note of
    // another resident shows on the page under him, a tapped report opens "Berichte" on it.
    void overviewOpensTheTappedRecord()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        openFirstResidentWith(QStringLiteral("PgmBTN17"));
        // Both counts are compared again at the end, because looking at records through the
        // overview must not store anything.
        const qsizetype notesBefore = rows(m_t->stationFolder(), QStringLiteral("PD_Schicht.DB")).size();
        const qsizetype reportsBefore = reports().size();

        // Taps the first row of `kind` whose resident is not `notOf`; what it was.
        const auto tapIn = [](reports::ui::HandoverOverviewDialog *d, reports::OverviewEntry::Kind kind, int notOf,
                              std::optional<reports::OverviewEntry> *tapped) {
            QTableWidget *grid = d->grid();
            for (int r = 0; r < grid->rowCount(); ++r) {
                // A heading row has no entry and gives an empty optional, so it is passed over
                // along with rows of the wrong kind or of the excluded resident.
                const std::optional<reports::OverviewEntry> e = d->entryAt(r);
                if (!e || e->kind != kind || e->bnr == notOf)
                    continue;
                *tapped = e;
                // An item outside the visible part has its rectangle outside the viewport and the
                // click would miss it, so the row is scrolled into view first.
                grid->scrollToItem(grid->item(r, 4));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, 4)).center());
                // The dialog is not closed here: the tap itself has to close it and open the
                // record.
                return;
            }
            // Without a matching row the dialog is closed so that the test can go on; `tapped`
            // stays empty and the caller's check reports it.
            d->reject();
        };
        auto *page = m_t->named<reports::ui::ReportsPage>(QStringLiteral("BerichtTabSheet"));
        QVERIFY(page);

        // Read before the overview opens, because a tapped note changes the resident of the page.
        // Excluding this resident makes that change visible.
        const int firstResident = page->current()->binding().frame().residentNumber();
        std::optional<reports::OverviewEntry> note;
        int headings = 0;
        const auto shown = whenShown<reports::ui::HandoverOverviewDialog>([&](reports::ui::HandoverOverviewDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Übersicht zur Schichtübergabe"));
            // Counts the rows without an entry, which are the headings between the notes and
            // reports.
            for (int r = 0; r < d->grid()->rowCount(); ++r)
                headings += d->entryAt(r) ? 0 : 1;
            tapIn(d, reports::OverviewEntry::Kind::HandoverNote, firstResident, &note);
        });
        touch(in(ReportMode::Handover, QStringLiteral("UebersichtBTN")));
        QVERIFY(*shown);
        // The optional is checked before its first use, with a message that points to the demo
        // data as the likely cause.
        QVERIFY2(note, "the demo tree has no handover note of another resident since the previous shift");
        QVERIFY(headings > 0);
        QCOMPARE(m_t->window()->currentPage(), shell::Page::BerichtTabSheet);
        // Compared with the entry that was tapped and not with fixed texts, so any suitable note
        // of the demo tree will do.
        QCOMPARE(in<QLineEdit>(ReportMode::Handover, QStringLiteral("Schicht_Kurzbeschreibung"))->text(), note->title);
        QCOMPARE(in<QLabel>(ReportMode::Handover, QStringLiteral("Schicht_Datum"))->text(),
                 note->datum.toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(in<QLineEdit>(ReportMode::Handover, QStringLiteral("Schicht_Uhrzeit"))->text(),
                 note->uhrzeit.toString(QStringLiteral("hh:mm")));
        QCOMPARE(page->current()->binding().frame().residentNumber(), note->bnr);

        // Without the right for "Berichte" a report does not open: she is told, the page stays.
        m_t->window()->setButtonEnabled(QStringLiteral("PgmBTN2"), false);
        // With -1 as the excluded resident any coloured report is good enough, since none of them
        // is going to open.
        std::optional<reports::OverviewEntry> refused;
        const auto withoutRight = whenShown<reports::ui::HandoverOverviewDialog>(
            [&](reports::ui::HandoverOverviewDialog *d) { tapIn(d, reports::OverviewEntry::Kind::SignalReport, -1, &refused); });
        touch(in(ReportMode::Handover, QStringLiteral("UebersichtBTN")));
        QVERIFY(*withoutRight);
        QVERIFY(refused);
        QCOMPARE(m_t->prompter.texts().last(),
                 QStringLiteral("Sie können diesen Eintrag nicht öffnen, da Sie keine oder unzureichende "
                                "Zugangsberechtigungen für den Programmteil \"Berichte\" besitzen."));
        // The refused tap leaves everything as it was: same mode, same note.
        QCOMPARE(page->current()->mode(), ReportMode::Handover);
        QCOMPARE(in<QLineEdit>(ReportMode::Handover, QStringLiteral("Schicht_Kurzbeschreibung"))->text(), note->title);
        // Given back before the next tap, which needs "Berichte" to open.
        m_t->window()->setButtonEnabled(QStringLiteral("PgmBTN2"), true);

        // A report: the handover page ends, "Berichte" opens with the resident confirmed.
        std::optional<reports::OverviewEntry> report;
        // The page now stands on the resident of the note, so he is the one to exclude here.
        const auto again = whenShown<reports::ui::HandoverOverviewDialog>([&](reports::ui::HandoverOverviewDialog *d) {
            tapIn(d, reports::OverviewEntry::Kind::SignalReport, note->bnr, &report);
        });
        // Opening "Berichte" asks for the resident again. The handler only confirms, so the dialog
        // must already stand on the resident of the tapped report, as the comparison with
        // report->bnr shows.
        const auto picked = whenShown<residents::ui::TSelBTR>([&](residents::ui::TSelBTR *d) { d->finish(); });
        touch(in(ReportMode::Handover, QStringLiteral("UebersichtBTN")));
        QVERIFY(*again);
        QVERIFY2(report, "the demo tree has no report with a signal colour of another resident in the last 24 hours");
        QVERIFY(*picked);
        QVERIFY(m_t->eventLog().contains(QStringLiteral("|PGM_End(OK): Info an Schichtübergabe")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_Start: Berichte")));
        QCOMPARE(m_t->window()->currentPage(), shell::Page::BerichtTabSheet);
        // Still the same page object as at the start of the test; only its current view has
        // changed.
        QCOMPARE(page->current()->mode(), ReportMode::Reports);
        QCOMPARE(page->current()->binding().frame().residentNumber(), report->bnr);
        QCOMPARE(in<QLineEdit>(ReportMode::Reports, QStringLiteral("Bericht_Kurzbeschreibung"))->text(), report->title);
        QCOMPARE(in<QLabel>(ReportMode::Reports, QStringLiteral("Bericht_Datum"))->text(),
                 report->datum.toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(in<QLineEdit>(ReportMode::Reports, QStringLiteral("Bericht_Uhrzeit"))->text(),
                 report->uhrzeit.toString(QStringLiteral("hh:mm")));
        // The page is ended before the tables are counted, so anything stored on leaving would
        // show as well.
        touch(m_t->named(QStringLiteral("FertigBTN")));
        // Nothing was stored for the overview.
        QCOMPARE(rows(m_t->stationFolder(), QStringLiteral("PD_Schicht.DB")).size(), notesBefore);
        QCOMPARE(reports().size(), reportsBefore);
    }
};

// Real windows and clicks need a QApplication, which this macro creates.
QTEST_MAIN(TestReportTerminal)
#include "tst_reportterminal.moc"
