// The service history page offscreen: cancelled rows struck through, the status mark,
// the buttons that follow the record, cancelling a selection, the day field.
#include "historyfixture.h"

#include "fixtures.h"
#include "services/servicehistory.h"
#include "services/storno.h"
#include "services/ui/historypage.h"
#include "services/ui/stornodialogs.h"
#include "services/ui/recordguard.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <QApplication>
#include <QCalendarWidget>
#include "shell/ui/daydialog.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace trovix;
using namespace trovix::services;
using namespace trovix::services::ui;
using trovix::test::PlanFixture;
using trovix::test::HistoryFixture;
using trovix::test::Rec;


// Tests the history page without a running terminal: HistoryFixture writes a few records, holds
// the page and plays the user's level and the answers to questions. A Rec gives the resident, the
// day counted from today, the author and the cancellation number, which is empty for a valid
// record. A test shows a day, works the page's own buttons and then checks the model, the button
// states or the tables. The reason window and the edit guard are tested on their own, without the
// fixture.
class TstHistoryPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { trovix::test::failOnQtWarnings(); }
    // "Info" on a valid record: the service information window on that record, editable
    // by whoever signed it (or anyone while unsigned), read-only for everybody else.
    void infoShowsTheServiceRecord_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("caption");
        const QString entered = QStringLiteral("Eingaben zu einer erbrachten Leistung von Bewohner 1");
        const QString given = QStringLiteral("Informationen zu einer erbrachten Leistung von Bewohner 1");
        // The caption goes with the mode: "Eingaben" for an editable window, "Informationen" for a
        // read-only one.
        QTest::newRow("own record") << "SCHW" << true << 3 << false << entered;
        // The author is compared without regard to case, so "schw" is still the user SCHW.
        QTest::newRow("own record, other case") << "schw" << true << 3 << false << entered;
        QTest::newRow("signed by another user") << "MAIER" << true << 3 << true << given;
        // The same foreign author as in the row above, but unsigned, so the record is open to
        // anyone.
        QTest::newRow("not signed yet") << "MAIER" << false << 3 << false << entered;
        // The level outweighs authorship: at level 2 even one's own record is read-only.
        QTest::newRow("own record, view level") << "SCHW" << true << 2 << true << given;
    }
    void infoShowsTheServiceRecord()
    {
        QFETCH(QString, author);
        QFETCH(bool, isSigned);
        QFETCH(int, level);
        QFETCH(bool, readOnly);
        QFETCH(QString, caption);
        Rec rec{1, 0, author, ""};
        rec.signedByAuthor = isSigned;
        // Resident 2's record comes first in the table but is filtered out by showDay() for
        // resident 1. The window must therefore open on the listed record and not simply on the
        // first one stored.
        HistoryFixture f({{2, 0, "SCHW", ""}, rec});
        f.level = level;
        f.page->showDay(f.today(), 1);
        QCOMPARE(f.page->model()->rowCount(), 1);
        QVERIFY(f.page->infoButton()->isEnabled());

        // The handler only collects what it sees and the checks come after it. A failed QCOMPARE
        // inside would leave just the handler, before the click that closes the window.
        QString shown;
        bool fieldsReadOnly = false;
        const auto ran = test::whenShown<TLstgInfoScreen>([&](TLstgInfoScreen *window) {
            shown = window->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            auto *count = window->findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"));
            fieldsReadOnly = count->isReadOnly();
            // Typed only where the field allows it, so the count ends as 3 for an editable record
            // and stays 1 for a read-only one.
            if (!fieldsReadOnly)
                count->setText(QStringLiteral("3"));
            window->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QTest::mouseClick(f.button("InfoBTN"), Qt::LeftButton);
        QVERIFY(*ran);
        QCOMPARE(shown, caption);
        QCOMPARE(fieldsReadOnly, readOnly);
        // What the author changed is in the record and in the list.
        data::PxTable t;
        // The table is read directly, so the check on the stored record does not rest on the
        // model, which is compared separately below.
        QVERIFY(t.open(f.stationFolder(), ServiceHistory::fileName()));
        QVERIFY(t.locate(QStringLiteral("BNR"), 1));
        QCOMPARE(t.value(u"Anzahl").toInt(), readOnly ? 1 : 3);
        QCOMPARE(f.page->model()->row(0).anzahl, readOnly ? QStringLiteral("1") : QStringLiteral("3"));
    }

    void cancelledRowsAndTheStatusMark()
    {
        // The fourth record is from yesterday, so three rows are listed: row 0 valid, row 1
        // cancelled, row 2 valid and signed by MAIER.
        HistoryFixture f({{1, 0, "SCHW", ""}, {2, 0, "SCHW", "3"}, {3, 0, "MAIER", ""}, {1, -1, "SCHW", ""}});
        // Must exist before showDay(), since a spy records only signals sent after it was made.
        QSignalSpy mark(f.page.get(), &ServiceHistoryPage::cancelledCurrent);
        f.page->showDay(f.today());
        HistoryModel *m = f.page->model();
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(f.page->grid()->isColumnHidden(HistoryModel::StornoId));
        const QFont cancelled = m->data(m->index(1, HistoryModel::LstName), Qt::FontRole).value<QFont>();
        QVERIFY(cancelled.italic() && cancelled.strikeOut());
        // A valid row returns no font at all, which lets the view use its own.
        QVERIFY(!m->data(m->index(0, HistoryModel::LstName), Qt::FontRole).isValid());
        QCOMPARE(m->data(m->index(0, HistoryModel::Datum), Qt::ForegroundRole).value<QColor>(),
                 f.station.ShiftColorOfName(QStringLiteral("Frühschicht")));

        // Only the last signal matters; the page may send more than one while it loads the day.
        QVERIFY(!mark.isEmpty());
        QCOMPARE(mark.last().first().toBool(), false);
        QVERIFY(f.page->cancelButton()->isEnabled());
        QVERIFY(!f.button("LstNachweisFirstBTN")->isEnabled());

        // Moves to the cancelled row 1. It can be neither cancelled again nor signed, but its
        // information stays open.
        f.button("LstNachweisBTNDown")->click();
        QCOMPARE(mark.last().first().toBool(), true);
        QVERIFY(!f.page->cancelButton()->isEnabled());
        QVERIFY(f.page->infoButton()->isEnabled());
        QVERIFY(!f.page->signButton()->isEnabled());

        f.button("LstNachweisLastBTN")->click();
        QCOMPARE(mark.last().first().toBool(), false);
        QVERIFY(!f.button("LstNachweisLastBTN")->isEnabled());

        // The catalogue program at view level: no cancelling.
        f.level = 2;
        // Going back to row 0 makes the page set its buttons again with the new level. This same
        // row could be cancelled above, so only the level can account for the difference.
        f.button("LstNachweisFirstBTN")->click();
        QVERIFY(!f.page->cancelButton()->isEnabled());
    }

    void cancelTwoSelectedRows()
    {
        HistoryFixture f({{1, 0, "SCHW", ""}, {2, 0, "SCHW", ""}, {3, 0, "SCHW", ""}});
        f.page->showDay(f.today());
        f.page->multiSelect()->setChecked(true);
        QTableView *grid = f.page->grid();
        // Select without Clear adds to the selection, so row 0 stays chosen when row 2 joins it.
        // Rows widens it to the full row, which selectedRows() requires.
        grid->selectionModel()->select(f.page->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(f.page->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.prompter.answers = {shell::ResultYes};
        f.page->cancelButton()->click();
        // One question covers the whole selection; two rows do not ask twice.
        QCOMPARE(f.prompter.texts(), QStringList{Storno::confirmSelectionText()});
        HistoryModel *m = f.page->model();
        // Cancelled rows stay in the list, and row 1 between them, which was not selected, must
        // stay valid.
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(m->row(0).cancelled());
        QVERIFY(!m->row(1).cancelled());
        QVERIFY(m->row(2).cancelled());
        QVERIFY(grid->selectionModel()->selectedRows().isEmpty());
        // One cancellation record for each of the two rows.
        QCOMPARE(test::readAll(f.stationFolder(), Storno::fileName()).size(), 2);
    }

    // The day field opens the calendar over the page: the day taken there is listed,
    // leaving it keeps the day shown.
    void dayFieldAndResident_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("a day taken") << true;
        QTest::newRow("left without one") << false;
    }
    void dayFieldAndResident()
    {
        QFETCH(bool, taken);
        HistoryFixture f({{1, 0, "SCHW", ""}, {2, 0, "SCHW", ""}, {2, -1, "SCHW", ""}});
        f.page->showDay(f.today());
        QCOMPARE(f.page->model()->rowCount(), 2);
        // Both cases pick yesterday in the calendar and differ only in the button pressed, so
        // "AbbruchBtn" has to discard a day already chosen. The calendar must open on the day the
        // page shows.
        const auto chosen = test::whenShown<shell::ui::DayDialog>([&](shell::ui::DayDialog *dialog) {
            QCOMPARE(dialog->calendar()->selectedDate(), f.today());
            dialog->calendar()->setSelectedDate(f.today().addDays(-1));
            dialog->findChild<QPushButton *>(taken ? QStringLiteral("FertigBtn") : QStringLiteral("AbbruchBtn"))->click();
        });
        f.page->dayField()->click();
        QVERIFY(*chosen);
        const QDate day = taken ? f.today().addDays(-1) : f.today();
        QCOMPARE(f.page->dayField()->text(), day.toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(f.page->shownDay(), day);
        // Yesterday holds one record and today two, so the row count shows which day is really
        // listed.
        QCOMPARE(f.page->model()->rowCount(), taken ? 1 : 2);

        // Naming a resident narrows the day: of today's two records only resident 2's is left,
        // whichever day was shown before.
        f.page->showDay(f.today(), 2);
        QCOMPARE(f.page->model()->rowCount(), 1);
        QCOMPARE(f.page->model()->row(0).bnr, 2);
    }

    // The resident column is headed with the client's word of the login.
    void residentColumnOfEveryLogin()
    {
        HistoryFixture f({{1, 0, "SCHW", ""}});
        const QString file = QDir(f.root).filePath(QStringLiteral("101.INI"));
        QVERIFY(test::writeBytes(file, "[Mandant]\r\nCap9=Bewohner\r\n"));
        shell::ClientSettings bewohner;
        bewohner.readFile(file);
        // Set up before setTerms(), so that the header signal is caught.
        QSignalSpy headers(f.page->model(), &QAbstractItemModel::headerDataChanged);
        f.page->setTerms(shell::servicePageTerms(bewohner));
        const int column = HistoryModel::Betreuter;
        QCOMPARE(f.page->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Bewohner"));
        // Asked again through the grid's own model, because that is the heading the user sees.
        QCOMPARE(f.page->grid()->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Bewohner"));
        QCOMPARE(headers.size(), 1);
        // Settings with nothing read into them bring back "Betreuter", so the word of an earlier
        // login must not linger.
        f.page->setTerms(shell::servicePageTerms(shell::ClientSettings()));
        QCOMPARE(f.page->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Betreuter"));
    }

    void reasonDialog_data()
    {
        QTest::addColumn<QString>("typed");      // "-" leaves the preset
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("reason");     // "-" no reason
        QTest::newRow("preset taken") << "-" << true << "Fehleingabe";
        QTest::newRow("own reason") << "falscher Bewohner" << true << "falscher Bewohner";
        // An emptied field counts as no reason even when "Fertig" is pressed, the same result as
        // "Abbruch".
        QTest::newRow("emptied") << "" << true << "-";
        QTest::newRow("Abbruch") << "-" << false << "-";
        // Fifty characters are typed and the first forty come back.
        QTest::newRow("cut at 40") << QString(50, u'x') << true << QString(40, u'x');
    }
    void reasonDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, done);
        QFETCH(QString, reason);
        QTemporaryDir settings;
        shell::KeyboardOptions keys;
        keys.useExternalKeyboard = true;
        TStorno_Form form(settings.path(), QStringLiteral("42"), keys);
        QCOMPARE(form.size(), QSize(750, 350));
        QCOMPARE(form.windowTitle(), QStringLiteral("Grund der Stornierung..."));
        // Must be set up before run(), which returns only once the window has been closed by the
        // click in this handler.
        auto ran = test::whenShown<TStorno_Form>([&](TStorno_Form *d) {
            QCOMPARE(d->reasonEdit()->text(), TStorno_Form::presetReason());
            if (typed != QLatin1String("-")) {
                // The preset is cleared first, or the typed text would be added to it. For the
                // "emptied" case keyClicks() then has nothing to type and the field stays empty.
                d->reasonEdit()->clear();
                QTest::keyClicks(d->reasonEdit(), typed);
            }
            d->findChild<QPushButton *>(done ? QStringLiteral("FertigBtn") : QStringLiteral("AbbruchBtn"))->click();
        });
        const std::optional<QString> got = form.run();
        QVERIFY(*ran);
        // "-" in the reason column stands for an empty optional, so the text is compared only when
        // there is one.
        QCOMPARE(got.has_value(), reason != QLatin1String("-"));
        if (got)
            QCOMPARE(*got, reason);
    }

    void recordGuardOnControls_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("tag9");
        QTest::newRow("editable") << true << true;
        // The telling case: the two flags differ, so a control that follows the wrong one is found
        // out.
        QTest::newRow("read-only, tag 9 editable") << false << true;
        QTest::newRow("all read-only") << false << false;
    }
    void recordGuardOnControls()
    {
        QFETCH(bool, editable);
        QFETCH(bool, tag9);
        QWidget page;
        auto *edit = new QLineEdit(&page);
        auto *spin = new QSpinBox(&page);
        auto *memo = new QTextEdit(&page);
        auto *check = new QCheckBox(&page);
        auto *tagged = new QLineEdit(&page);
        tagged->setProperty("tag", 9);
        auto *counted = new QLineEdit(&page);
        // A tag other than 9 gives no exception; this field follows the first flag like an
        // untagged one.
        counted->setProperty("tag", 12);
        auto *grid = new QTableView(&page);
        // The first flag rules the ordinary controls, the second only those with tag 9.
        applyRecordEditGuard(&page, {editable, tag9});
        QCOMPARE(edit->isReadOnly(), !editable);
        QCOMPARE(spin->isReadOnly(), !editable);
        QCOMPARE(memo->isReadOnly(), !editable);
        // A check box has no read-only state in Qt, so it is disabled instead.
        QCOMPARE(check->isEnabled(), editable);
        QCOMPARE(tagged->isReadOnly(), !tag9);
        QCOMPARE(counted->isReadOnly(), !editable);
        // Holds in all three cases: the grid cannot be edited in place even when the record is
        // editable.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void touchTargets()
    {
        HistoryFixture f({{1, 0, "SCHW", ""}});
        // Needed because children of a page that is not shown count as invisible, and the loop
        // would then skip every button and check nothing.
        f.page->show();
        for (QPushButton *b : f.page->findChildren<QPushButton *>()) {
            // Hidden buttons are left out, as they cannot be touched. On a failure the message
            // names the button that is under 48 pixels in height or width.
            if (b->isVisible())
                QVERIFY2(b->height() >= 48 && b->width() >= 48, qPrintable(b->objectName()));
        }
        // Rows are touched as well, so the same 48 pixels apply to their height.
        QVERIFY(f.page->grid()->verticalHeader()->defaultSectionSize() >= 48);
    }
};

QTEST_MAIN(TstHistoryPage)
#include "tst_historypage.moc"
