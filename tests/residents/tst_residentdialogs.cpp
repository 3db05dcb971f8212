// The resident selection dialog, the resident grid and the two small choice dialogs
// on their own, offscreen.
#include "data/memtable.h"
#include "fixtures.h"
#include "grids/ui/buttongrid.h"
#include "residentfixture.h"
#include "residents/ui/residentbuttons.h"
#include "residents/ui/selbtrdialog.h"
#include "residents/ui/selectdialogs.h"
#include "scriptedprompter.h"
#include "shell/dialogclosewatcher.h"
#include "whenshown.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace trovix;
using namespace trovix::test;
using residents::ResidentList;
using residents::ui::TSelBTR;

namespace {
const QDate kToday(2026, 12, 14);

QList<ResidentRow> rows()
{
    return {{1, QStringLiteral("Müller, Erna")},
            {2, QStringLiteral("Schäfer, Heinrich")},
            {3, QStringLiteral("Becker, Gertrud")},
            {4, QStringLiteral("Krüger, Wilhelm")}};
}
} // namespace

class TestResidentDialogs : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 0))};
    std::unique_ptr<ResidentFixture> f;
    ScriptedPrompter prompter;
    std::unique_ptr<shell::Messages> messages;
    std::unique_ptr<ResidentList> list;

    void make(const QList<int> &switches)
    {
        QVERIFY(f->writeStations(switches));
        QVERIFY(f->writeResidents(rows()));
        QVERIFY(f->writeMarkers(1, {{1, {2, 7}}}));
        QVERIFY(f->loadStation());
        list = std::make_unique<ResidentList>(f->environment(messages.get()));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        f = std::make_unique<ResidentFixture>();
        prompter.shown.clear();
        messages = std::make_unique<shell::Messages>(&prompter, [](const QString &) {});
    }
    void cleanup()
    {
        list.reset();
        f.reset();
    }

    void selectionGrid_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<int>("width");
        QTest::newRow("markers") << QList<int>{19} << 790;
        QTest::newRow("no markers") << QList<int>{} << 710;
    }
    void selectionGrid()
    {
        QFETCH(QList<int>, switches);
        QFETCH(int, width);
        make(switches);
        const bool markers = switches.contains(19);
        TSelBTR dialog(*list, f->client, markers, f->root, nullptr);
        QVERIFY(list->suppressed());
        QCOMPARE(dialog.width(), width);
        QTableWidget *grid = dialog.grid();
        QCOMPARE(grid->rowCount(), 4);
        // KBZ order; no current resident: the first row.
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Becker"));
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("|"));
        QCOMPARE(grid->isColumnHidden(5), !markers);
        QVERIFY(grid->isColumnHidden(13));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("TopLabel"))->text(),
                 QStringLiteral("Bitte wählen Sie den Betreuten aus, für den Sie die Werte erfassen möchten."));
        // Erna Müller (third in KBZ order) has markers 2 and 7 painted, no text.
        const int row = 2;
        QCOMPARE(grid->item(row, 1)->text(), QStringLiteral("Müller"));
        if (markers) {
            QCOMPARE(grid->item(row, 5 + 1)->background().color(), f->client.signalColor(2));
            QCOMPARE(grid->item(row, 5 + 6)->background().color(), f->client.signalColor(7));
            QCOMPARE(grid->item(row, 5)->background().style(), Qt::NoBrush);
        }
        QVERIFY(grid->item(row, 6)->text().isEmpty());
        dialog.reject();
    }

    void inactiveRowDrawnStruckThrough()
    {
        make({});
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 2));
        QVERIFY(list->table().edit());
        list->table().setValue(u"AKTIV", false);
        QVERIFY(list->table().post());
        list->table().setFiltered(false);    // the list as another page left it
        TSelBTR dialog(*list, f->client, false, f->root, nullptr);
        QTableWidget *grid = dialog.grid();
        QCOMPARE(grid->rowCount(), 4);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const bool inactive = grid->item(row, 1)->text() == QStringLiteral("Schäfer");
            QCOMPARE(grid->item(row, 1)->font().italic(), inactive);
            QCOMPARE(grid->item(row, 1)->font().strikeOut(), inactive);
        }
    }

    void finishTakesOrRefuses_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("documentationPage");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("level");
        QTest::newRow("present") << QList<int>{13} << true << int(TSelBTR::Chosen) << 4 << 4;
        QTest::newRow("absent, refused") << QList<int>{13} << true << int(TSelBTR::Cancelled) << 1 << 4;
        QTest::newRow("absent, read-only") << QList<int>{13, 20} << true << int(TSelBTR::Chosen) << 2 << 2;
        QTest::newRow("absent, information page") << QList<int>{13} << false << int(TSelBTR::Chosen) << 2 << 4;
    }
    void finishTakesOrRefuses()
    {
        QFETCH(QList<int>, switches);
        QFETCH(bool, documentationPage);
        QFETCH(int, result);
        QFETCH(int, current);
        QFETCH(int, level);
        make(switches);
        QVERIFY(list->BuildResidentList());
        list->FilterAllActiveResidents();
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 1));
        list->TakeCurrentResident();
        list->setDocumentationPage(documentationPage);
        // Schäfer (2) is away since the list was built.
        f->attendance.absent.insert({2, kToday});
        const int wanted = current == 4 ? 4 : 2;
        const auto picked = whenShown<TSelBTR>([wanted](TSelBTR *d) {
            for (int row = 0; row < d->grid()->rowCount(); ++row)
                if (d->grid()->item(row, 0)->text() == QString::number(1000 + wanted))
                    d->moveTo(row);
            d->finish();
            if (d->isVisible())
                d->reject();   // refused: still open, the nurse gives up
        });
        TSelBTR dialog(*list, f->client, false, f->root, nullptr);
        QCOMPARE(dialog.run(), result);
        QVERIFY(*picked);
        QVERIFY(!list->suppressed());
        QCOMPARE(list->current().intnr, current);
        QCOMPARE(f->level, level);
        if (result == TSelBTR::Cancelled)
            QCOMPARE(prompter.texts(), QStringList{QStringLiteral(
                                           "Für den Betreuten (Schäfer, Heinrich) kann aufgrund seiner ABWESENHEIT für "
                                           "den 14.12.2026 keine Erfassung durchgeführt werden.")});
        else
            QVERIFY(prompter.shown.isEmpty());
    }

    void residentGrid()
    {
        make({13});
        f->attendance.absent.insert({4, kToday});
        QWidget window;
        auto *area = new grids::ui::WorkPlace(QStringLiteral("BTRWorkPlace"), &window);
        grids::ui::ButtonGrids grids(grids::ui::ButtonGrids::Options{1024, f->root, false, false, {}});
        list->setDocumentationPage(true);
        QVERIFY(residents::ui::GenBTRSelectButtons(grids, area, *list));
        // "alle" and the three present residents in KBZ order.
        QCOMPARE(grids.counter(grids::Range::Residents), 4);
        QCOMPARE(grids.button(grids::Range::Residents, 0)->caption(), QStringLiteral("alle"));
        grids::ui::GridButton *first = grids.button(grids::Range::Residents, 1);
        QCOMPARE(first->caption(), QStringLiteral("Becker, Gertrud\ngeb.: 05.05.1935"));
        QCOMPARE(first->tag(), 3);
        QCOMPARE(first->hint(), QStringLiteral("Becker, Gertrud"));
        QCOMPARE(grids.button(grids::Range::Residents, 2)->tag(), 1);
        QCOMPARE(grids.button(grids::Range::Residents, 3)->tag(), 2);
        // A second build starts afresh.
        QVERIFY(residents::ui::GenBTRSelectButtons(grids, area, *list));
        QCOMPARE(grids.counter(grids::Range::Residents), 4);
    }

    void oneItemChoice_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrollButtons");
        QTest::newRow("eleven") << 11 << false;
        QTest::newRow("twelve") << 12 << true;
    }
    void oneItemChoice()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrollButtons);
        residents::ui::TTouch_SelOneItemForm form(f->root);
        for (int i = lines; i >= 1; --i)
            form.addItem(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Kürzel %1").arg(i));
        QCOMPARE(form.scrollButtonsShown(), scrollButtons);
        QCOMPARE(form.windowTitle(), QStringLiteral("Bitte wählen ..."));
        QCOMPARE(form.list()->topLevelItem(0)->text(0), QStringLiteral("K01"));   // sorted
        whenShown<residents::ui::TTouch_SelOneItemForm>([](residents::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(2)->setSelected(true);
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QCOMPARE(form.run(), QStringLiteral("K03"));
        // Without a choice, or cancelled, nothing.
        form.list()->clearSelection();
        whenShown<residents::ui::TTouch_SelOneItemForm>(
            [](residents::ui::TTouch_SelOneItemForm *d) { d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click(); });
        QCOMPARE(form.run(), QString());
        whenShown<residents::ui::TTouch_SelOneItemForm>([](residents::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(0)->setSelected(true);
            d->reject();
        });
        QCOMPARE(form.run(), QString());
    }

    void handoverTarget_data()
    {
        QTest::addColumn<bool>("reportMode");
        QTest::addColumn<int>("result");
        QTest::newRow("report mode") << true << int(residents::ui::TToSelectForm::ShiftInfo);
        QTest::newRow("handover mode") << false << int(residents::ui::TToSelectForm::Reports);
    }
    void handoverTarget()
    {
        QFETCH(bool, reportMode);
        QFETCH(int, result);
        residents::ui::TToSelectForm form(reportMode, f->root);
        QCOMPARE(form.option(1)->isEnabled(), reportMode);
        QCOMPARE(form.option(2)->isEnabled(), !reportMode);
        QCOMPARE(form.option(1)->text(), QStringLiteral("Übergabe an Schichtinfo"));
        QCOMPARE(form.option(2)->text(), QStringLiteral("Übergabe an Berichte"));
        whenShown<residents::ui::TToSelectForm>([](residents::ui::TToSelectForm *d) { d->accept(); });
        QCOMPARE(form.run(), result);
        whenShown<residents::ui::TToSelectForm>([](residents::ui::TToSelectForm *d) { d->reject(); });
        QCOMPARE(form.run(), int(residents::ui::TToSelectForm::Cancelled));
    }

    void dialogCloseSignalClosesTheChoice()
    {
        residents::ui::TTouch_SelOneItemForm form(f->root);
        form.addItem(QStringLiteral("AN"), QStringLiteral("anwesend"));
        whenShown<residents::ui::TTouch_SelOneItemForm>([this](residents::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(0)->setSelected(true);
            shell::DialogCloseWatcher::fireIn(f->root);
        });
        QCOMPARE(form.run(), QString());
    }
};

QTEST_MAIN(TestResidentDialogs)
#include "tst_residentdialogs.moc"
