// The plan page offscreen: the three steps after the transfer, the overdue button, the
// service-name filter and confirming a planned service.
#include "planpagefixture.h"

#include "fixtures.h"
#include "data/memtable.h"
#include "data/recordstamp.h"
#include "grids/ui/buttongrid.h"
#include "services/servicerecords.h"
#include "services/ui/planpage.h"
#include "shell/ui/selectdialogs.h"
#include "services/ui/serviceinfo.h"
#include "services/ui/steppage.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"
#include "shell/ui/progresswindow.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace trovix;
using namespace trovix::services;
using namespace trovix::services::ui;
using grids::Range;
using trovix::test::PlanFixture;
using trovix::test::PageFixture;
using trovix::test::kEarly;
using trovix::test::kLate;


// Drives the page by calling its slots directly, without the rest of the terminal. Where a test
// needs a page it builds a fresh PageFixture, so no lock, file or selection carries over from one
// test to the next. PgmBTN1Click opens the page and runs the transfer, press touches a grid button
// by its zero-based index, and PlanStepNextBtnClick moves one step on. Messages are read back from
// f.prompter, while f.chosen is the answer the service-name choice will give and f.offered the
// lines it was given.
class TstPlanPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so the guard
    // against Qt warnings covers the rows separately.
    void init() { trovix::test::failOnQtWarnings(); }
    // "Info" follows the planned service selected last: with individual remarks it
    // shows that service read-only; one without remarks switches it off.
    void infoShowsTheSelectedPlannedService()
    {
        PageFixture f;
        // The remark has to be in the table before PgmBTN1Click, since opening the page is what
        // brings the planned services in.
        f.writeYesterdaysWashing(QStringLiteral("nur lauwarm"));
        QPushButton info(QStringLiteral("Info"));
        // The button lives outside the page; handing it over lets the selection switch it on and
        // off, which the isEnabled checks below rely on.
        f.buttons->setInfoButton(&info);
        QVERIFY(f.page->PgmBTN1Click());
        f.press(Range::Residents, 0);
        f.page->PlanStepNextBtnClick();
        f.press(Range::Shifts, 0);
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.page->step(), 3);

        // Indexes 0 and 1 of this range are the buttons "alle" and "alle Überfälligen", so the
        // services begin at 2: yesterday's washing is 2 and today's are 3 and 4.
        f.press(Range::PlannedServices, 2);   // yesterday's, with remarks
        QVERIFY(info.isEnabled());
        QString caption, remarks;
        bool readOnly = false;
        // Armed before the click, because the window is opened and closed again within
        // InfoBTNClick. The values are copied out and compared afterwards: a failing QCOMPARE
        // inside the lambda would leave just the lambda, and the window would stay open without
        // its "Fertig" click.
        const auto ran = test::whenShown<TLstgInfoScreen>([&](TLstgInfoScreen *window) {
            caption = window->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            remarks = window->findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->toPlainText();
            readOnly = window->findChild<QLineEdit *>(QStringLiteral("LstNameEdit"))->isReadOnly();
            window->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QVERIFY(f.page->InfoBTNClick());
        // Checked without waiting: the handler must already have run when InfoBTNClick returns.
        // Otherwise the captured strings would still be empty and the comparisons below would say
        // nothing about the window.
        QVERIFY(*ran);
        QCOMPARE(caption, QStringLiteral("Informationen zu einer geplanten Leistung von Müller, Erna"));
        QCOMPARE(remarks, QStringLiteral("nur lauwarm"));
        QVERIFY(readOnly);

        f.press(Range::PlannedServices, 3);   // today's, without remarks
        QVERIFY(!info.isEnabled());
        // With the button off, the slot itself also refuses and returns false, so a call that
        // bypasses the button opens no window.
        QVERIFY(!f.page->InfoBTNClick());
        f.page->close();
    }

    // Walks the whole page once on one fixture: refusals without a selection, the overdue button,
    // saving, continuing and closing. The order matters, as each part starts from the state the
    // one before it left.
    void stepsOverdueAndConfirm()
    {
        PageFixture f;
        QVERIFY(f.page->PgmBTN1Click());
        // The planning lock is taken on opening and held through all steps, including the save; it
        // is free again after close, as checked near the end.
        QVERIFY(f.locks.isHeld(data::WorkLocks::Kind::PT));
        QCOMPARE(f.page->step(), 1);
        QCOMPARE(f.page->header()->text(), QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));
        QVERIFY(f.page->filterPanel()->isHidden());

        // Nothing is selected yet, so the page asks for a resident. That it also stayed on step 1
        // shows below, where the next successful click arrives at step 2 and not at 3.
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("Bitte wählen Sie mindestens einen Betreuten aus."));
        f.press(Range::Residents, 0);
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.page->step(), 2);
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.prompter.texts().last(), PlanPage::chooseShiftText());
        f.press(Range::Shifts, 0);
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.page->step(), 3);
        QVERIFY(!f.page->filterPanel()->isHidden());

        // "alle", "alle Überfälligen", then yesterday's and today's two.
        QCOMPARE(f.buttons->counter(Range::PlannedServices), 5);
        // The overdue button has the fixed index 1 whether it is shown or not; when nothing is
        // overdue it is hidden and the services keep their indexes from 2 on.
        grids::ui::GridButton *overdueAll = f.buttons->button(Range::PlannedServices, 1);
        QCOMPARE(overdueAll->caption(), PlanPage::overdueCaption());
        QVERIFY(!overdueAll->isHidden());
        grids::ui::GridButton *yesterday = f.buttons->button(Range::PlannedServices, 2);
        QVERIFY(yesterday->caption().startsWith(f.today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy"))));
        QCOMPARE(yesterday->color(), grids::colors::overdue);
        // Today's service has the same range and page as yesterday's but not the overdue colour,
        // so the colour depends on the day.
        QVERIFY(f.buttons->button(Range::PlannedServices, 3)->color() != grids::colors::overdue);

        // This button selects other buttons. Of the five in the range just yesterday's service
        // ends up selected; neither the pressed button nor today's two services count as picked.
        f.press(Range::PlannedServices, 1);
        const QList<grids::ui::GridButton *> picked = f.buttons->selectedButtons(Range::PlannedServices);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first(), yesterday);

        // One selected service gives one written record, so written is 1 although three services
        // were on offer.
        const ServiceRecords::Saved saved = f.page->save();
        QCOMPARE(saved.written, 1);
        // Continuing shows what is still open for the same residents and shifts.
        f.page->continueAfterSave();
        QCOMPARE(f.page->step(), 3);
        // Three services less the confirmed one leaves today's two. plannedCaptions lists services
        // alone, without "alle" and the overdue button.
        QCOMPARE(f.plannedCaptions(), QStringList({"1 x Ganzwaschung", "1 x Duschen"}));
        QVERIFY(f.buttons->button(Range::PlannedServices, 1)->isHidden());
        f.page->close();
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::PT));
        // Read from the station's file after the close, so the check covers what reached the disk
        // and not what the page still holds in memory.
        const QList<data::Record> written = test::readAll(f.stationFolder(), QStringLiteral("PD_PFLNachweis.DB"));
        QCOMPARE(written.size(), 1);
        // Field 2 is the record's date. A service confirmed late is recorded under the day it was
        // planned for, here yesterday, and not under the day of the confirmation.
        QCOMPARE(written.first().value(2).toDate(), f.today().addDays(-1));
    }

    // Sets a filter and takes it off again. The fixture's chooser answers at once from f.chosen,
    // so no dialog opens here.
    void serviceNameFilter()
    {
        PageFixture f;
        QVERIFY(f.openAtStep3());
        QCOMPARE(f.plannedCaptions(), QStringList({"1 x Ganzwaschung", "1 x Ganzwaschung", "1 x Duschen"}));
        f.chosen = QStringLiteral("Duschen");
        f.page->LstNachPlanFilterBoxBTNClick();
        // An empty line comes first, then each service name once: Ganzwaschung is planned for
        // yesterday and today but offered a single time.
        QCOMPARE(f.offered, QStringList({QString(), "Ganzwaschung", "Duschen"}));
        QCOMPARE(f.page->filterBox()->currentText(), QStringLiteral("Duschen"));
        QCOMPARE(f.plannedCaptions(), QStringList{"1 x Duschen"});
        // Nothing overdue among them: the overdue button is hidden, and the first service
        // takes its place beside "alle" instead of leaving it empty.
        QVERIFY(f.buttons->button(Range::PlannedServices, 1)->isHidden());
        QCOMPARE(f.buttons->button(Range::PlannedServices, 2)->geometry(),
                 f.buttons->button(Range::PlannedServices, 1)->geometry());
        QCOMPARE(f.buttons->button(Range::PlannedServices, 2)->y(), f.buttons->button(Range::PlannedServices, 0)->y());
        // An empty string is a real choice, the line without a name, and removes the filter: all
        // three services are back. Leaving without a choice is std::nullopt instead.
        f.chosen = QString();
        f.page->LstNachPlanFilterBoxBTNClick();
        QCOMPARE(f.plannedCaptions().size(), 3);
        f.page->close();
    }

    // The end of the page closes the price table and the copies of catalogue and
    // options: a price table missing once, or a changed option, is seen the next time.
    void closeForgetsPricesAndCopies_data()
    {
        // Both ways out must forget the same things: "Fertig" saves and then closes, "Abbruch"
        // closes straight away.
        QTest::addColumn<bool>("byFinish");
        QTest::newRow("Fertig") << true;
        QTest::newRow("Abbruch") << false;
    }
    void closeForgetsPricesAndCopies()
    {
        QFETCH(bool, byFinish);
        PageFixture f;
        const QString today = f.today().toString(QStringLiteral("dd.MM.yyyy"));
        QVERIFY(f.page->PgmBTN1Click());
        // The price table does not exist yet, so the duration is "0". This first lookup is needed:
        // it makes the catalogue remember that the table is missing, which is what close has to
        // undo.
        QCOMPARE(f.catalogue.GetMaxDauer(QStringLiteral("101"), today), QStringLiteral("0"));
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdLstOptions(), {{{QStringLiteral("LstNr"), 101}}}));
        QVERIFY(f.catalogue.LoadOptionsCopy(false));
        // The copy now holds one option. The file is rewritten with two below, so the count tells
        // a kept copy (1) from one read anew (2).
        QCOMPARE(f.catalogue.optionsCopy()->recordCount(), 1);
        // Written while the page is open. The record is dated 30 days back, so it already applies
        // to today and supplies the 25 expected after reopening.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdLeistpreise(),
                        {{{QStringLiteral("LeistNr"), 101}, {QStringLiteral("Datum"), f.today().addDays(-30)},
                          {QStringLiteral("DauerRech"), 25}}}));
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdLstOptions(),
                        {{{QStringLiteral("LstNr"), 101}}, {{QStringLiteral("LstNr"), 103}}}));
        // Within the page the price table stays missing.
        QCOMPARE(f.catalogue.GetMaxDauer(QStringLiteral("101"), today), QStringLiteral("0"));
        // Nothing has been selected, so this save serves just to take the path of "Fertig" before
        // the close.
        if (byFinish)
            f.page->save();
        f.page->close();
        QVERIFY(!f.catalogue.optionsCopy()->isOpen());
        QVERIFY(!f.catalogue.catalogueCopy()->isOpen());
        QVERIFY(f.page->PgmBTN1Click());
        // The same question as before, now answered from the price table: "0" became "25" solely
        // because the page was closed and opened in between.
        QCOMPARE(f.catalogue.GetMaxDauer(QStringLiteral("101"), today), QStringLiteral("25"));
        QVERIFY(f.catalogue.LoadOptionsCopy(false));
        QCOMPARE(f.catalogue.optionsCopy()->recordCount(), 2);
        f.page->close();
    }

    // The client's words are the page's from the login on, and the next login's after it.
    void termsOfEveryLogin()
    {
        // One page object serves two logins in turn, so words of the first that were kept anywhere
        // would show up in the second half.
        PageFixture f;
        const QString file = QDir(f.root).filePath(QStringLiteral("101.INI"));
        QVERIFY(test::writeBytes(file, "[Mandant]\r\nCap4=Bewohner\r\nCap6=Bewohner\r\nCap7=Bewohner\r\n"
                                       "Cap30=Bewohnertermine\r\n"));
        shell::ClientSettings bewohner;
        bewohner.readFile(file);
        // Set before the page is opened, as at a login; the header and the step captions then have
        // to use the new words.
        f.page->setTerms(shell::servicePageTerms(bewohner));
        QVERIFY(f.page->PgmBTN1Click());
        QCOMPARE(f.page->header()->text(), QStringLiteral("Schritt 1 von 3 - Auswahl der Bewohner"));
        QCOMPARE(f.page->stepCaption(1), QStringLiteral("1. Bewohner auswählen ..."));
        f.page->PlanStepNextBtnClick();
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("Bitte wählen Sie mindestens einen Bewohner aus."));
        f.page->close();
        // Without the planned-services file the opening fails and returns false, which brings up
        // the message that contains the word from Cap30.
        QVERIFY(QFile::remove(QDir(f.stationFolder()).filePath(PlanTransfer::plannedServicesFile())));
        QVERIFY(!f.page->PgmBTN1Click());
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("Die Datei Bewohnertermine wurde nicht gefunden."));
        f.page->close();

        // Settings that read no file give the standard words. The planned-services file is still
        // gone, so the same message appears again, this time with "Pflegetermine".
        f.page->setTerms(shell::servicePageTerms(shell::ClientSettings()));
        QVERIFY(!f.page->PgmBTN1Click());
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("Die Datei Pflegetermine wurde nicht gefunden."));
        QCOMPARE(f.page->header()->text(), QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));
        QCOMPARE(f.page->stepCaption(1), QStringLiteral("1. Betreute auswählen ..."));
        f.page->close();
    }

    // The hidden tabs of the three steps carry their captions, as on the other step pages.
    void stepCaptions()
    {
        PageFixture f;
        QCOMPARE(f.page->stepCaption(1), QStringLiteral("1. Betreute auswählen ..."));
        QCOMPARE(f.page->stepCaption(2), QStringLiteral("2. Auswahl der Schicht ..."));
        QCOMPARE(f.page->stepCaption(3), QStringLiteral("3. Leistung(en) auswählen ..."));
        // Captions of hidden tabs are not visible, but each step's work place carries its caption
        // as its accessible name.
        QCOMPARE(f.page->workPlace(1)->accessibleName(), f.page->stepCaption(1));
        QCOMPARE(f.page->workPlace(3)->accessibleName(), f.page->stepCaption(3));
    }

    // The plan page's steps look like those of the other step pages: the same step
    // buttons, back at the left, and the same bold header.
    void stepsLookLikeTheOtherStepPages()
    {
        PageFixture f;
        // A plain step page with two steps serves as the yardstick. Its header is found below as
        // "OtherHeader", from the first name given here.
        services::ui::StepPage other({QStringLiteral("Other"), QStringLiteral("OtherBack"), QStringLiteral("OtherNext"),
                                      {QStringLiteral("1"), QStringLiteral("2")}, {QStringLiteral("A"), QStringLiteral("B")}});
        auto *back = f.page->findChild<QPushButton *>(QStringLiteral("PlanStepBackBtn"));
        auto *next = f.page->findChild<QPushButton *>(QStringLiteral("PlanStepNextBtn"));
        QCOMPARE(back->text(), other.backButton()->text());
        QCOMPARE(next->text(), other.nextButton()->text());
        QCOMPARE(back->minimumSize(), other.backButton()->minimumSize());
        auto *otherHeader = other.findChild<QLabel *>(QStringLiteral("OtherHeader"));
        QCOMPARE(f.page->header()->font(), otherHeader->font());
        // Both pages get the same size, and positions are compared after both windows are exposed,
        // because the layouts place the buttons when shown. The right edges of the two next
        // buttons can be compared only at equal page widths.
        f.page->resize(1024, 600);
        other.resize(1024, 600);
        f.page->show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE(back->x(), other.backButton()->x());
        QCOMPARE(next->geometry().right(), other.nextButton()->geometry().right());
    }

    // The waiting window of the transfer puts its own "Bitte warten ..." in front.
    void transferWaitingText()
    {
        shell::ProgressWindow window(PlanTransfer::waitText(), 0, 0, false);
        QCOMPARE(window.windowTitle(), QStringLiteral("Bitte warten ... ermittele Leistungen/Termine."));
    }

    // Leaving the service-name choice without a choice keeps the filter that is on.
    void cancelledChoiceKeepsTheFilter()
    {
        PageFixture f;
        QVERIFY(f.openAtStep3());
        f.chosen = QStringLiteral("Duschen");
        f.page->LstNachPlanFilterBoxBTNClick();
        QCOMPARE(f.plannedCaptions(), QStringList{"1 x Duschen"});
        // std::nullopt stands for leaving the choice; the filter box and the list must both stay
        // as they were.
        f.chosen = std::nullopt;
        f.page->LstNachPlanFilterBoxBTNClick();
        QCOMPARE(f.page->filterBox()->currentText(), QStringLiteral("Duschen"));
        QCOMPARE(f.plannedCaptions(), QStringList{"1 x Duschen"});
        f.page->close();
    }

    // The house's one-line choice tells the empty first line (no filter) from no choice.
    void oneLineChoice_data()
    {
        QTest::addColumn<int>("line");        // -1: none selected
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("text");
        QTest::newRow("a service") << 2 << "FertigBtn" << true << "Duschen";
        QTest::newRow("the empty line") << 0 << "FertigBtn" << true << "";
        QTest::newRow("Fertig without a line") << -1 << "FertigBtn" << false << "";
        QTest::newRow("Abbruch") << 2 << "AbbruchBtn" << false << "";
    }
    void oneLineChoice()
    {
        QFETCH(int, line);
        QFETCH(QString, button);
        QFETCH(bool, chosen);
        QFETCH(QString, text);
        QTemporaryDir settings;
        // Must be armed first: the chooser call below returns after the dialog has been closed.
        const auto ran = test::whenShown<shell::ui::TTouch_SelOneItemForm>(
            [&](shell::ui::TTouch_SelOneItemForm *dialog) {
                if (line >= 0)
                    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(line));
                dialog->findChild<QPushButton *>(button)->click();
            });
        // selOneItemChooser returns a function, called here at once with the lines and no parent.
        // The temporary folder keeps the dialog's settings away from real ones.
        const std::optional<QString> got =
            PlanPage::selOneItemChooser(settings.path())({QString(), QStringLiteral("Ganzwaschung"), QStringLiteral("Duschen")},
                                                         nullptr);
        QVERIFY(*ran);
        // has_value is compared on its own, because value_or gives the same empty text for the
        // empty line and for no choice.
        QCOMPARE(got.has_value(), chosen);
        QCOMPARE(got.value_or(QString()), text);
    }

    // A second WorkLocks object on the same station folder plays another terminal. It needs its
    // own terminal id and login name before acquiring, as the refusal names the holder; an empty
    // result from acquire means the lock was obtained.
    void refusedTransferCancelsThePage()
    {
        PageFixture f;
        data::WorkLocks other;
        other.setStationFolder(f.stationFolder());
        other.setTerminalId(QStringLiteral("00000009"));
        other.setLoginName(QStringLiteral("MAIER"));
        QVERIFY(other.acquire(data::WorkLocks::Kind::PT).isEmpty());
        QVERIFY(!f.page->PgmBTN1Click());
        QVERIFY(f.prompter.texts().last().contains(QStringLiteral("\"MAIER\"")));
        other.release(data::WorkLocks::Kind::PT);
    }
};

// The tests create widgets, so they need the application object that QTEST_MAIN sets up.
QTEST_MAIN(TstPlanPage)
#include "tst_planpage.moc"
