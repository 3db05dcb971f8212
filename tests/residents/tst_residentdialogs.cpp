// The resident selection dialog, the resident grid and the two small choice dialogs
// on their own, offscreen.
#include "data/memtable.h"
#include "fixtures.h"
#include "grids/ui/buttongrid.h"
#include "residentfixture.h"
#include "residents/ui/infopage.h"
#include "residents/ui/residentbuttons.h"
#include "residents/ui/residentcontrols.h"
#include "shell/settings/terminalsettings.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/touchcontrols.h"
#include "residents/ui/selbtrdialog.h"
#include "scriptedprompter.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace trovix;
using namespace trovix::test;
using residents::ResidentList;
using residents::ui::TSelBTR;

namespace {
// Installed as the clock's day for the whole class. The absences are entered for this date, and
// the refusal text in finishTakesOrRefuses spells it out as 14.12.2026, so a new date has to be
// changed there too.
const QDate kToday(2026, 12, 14);

// Encodes a one-colour 40 x 50 picture in memory, so the tests need no image files. JPEG is lossy,
// so the colour comes back only approximately and pictures() compares it with thresholds.
QByteArray jpeg(Qt::GlobalColor colour)
{
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The main window with the resident controls of the alternative interface, the side
// list filled from the list.
struct SidePanel {
    // Expects a list already created by make(), though not necessarily built. The settings are
    // filled before the controls are constructed, and the window is shown because isVisible() on a
    // child is true only while its window is visible.
    SidePanel(ResidentList &list, ResidentFixture &f, bool autoClose = false)
    {
        window.fitToScreen(QRect(0, 0, 1024, 768));
        window.show();
        settings.useModernBTRSelInterface = true;
        settings.autoCloseBTRSizePanel = autoClose;
        // These initialisers go by position, so their order must follow the struct; pictures()
        // fills the same members by name. The marker callback answers false, so the side panel is
        // tested without markers.
        residents::ui::ResidentControls::Environment env{&window, &list, &f.session, &settings, &f.client,
                                                         [] { return false; }, f.root, f.root};
        controls = std::make_unique<residents::ui::ResidentControls>(env);
    }
    QTableWidget *grid() const { return window.findChild<QTableWidget *>(QStringLiteral("DBAdvGrid1")); }

    // The controls are given pointers to the window and the settings. Members are destroyed in
    // reverse order, so controls must stay last to go first. The list and the fixture are borrowed
    // and have to outlive the panel.
    shell::ui::MainWindow window{{}};
    shell::TerminalSettings settings;
    std::unique_ptr<residents::ui::ResidentControls> controls;
};

// The numbers deliberately differ from the name order: sorted, the residents come out as 3, 4, 1,
// 2. The row numbers used in the tests rest on that, for example row 1 for resident 4 and row 2
// for resident 1.
QList<ResidentRow> rows()
{
    return {{1, QStringLiteral("Müller, Erna")},
            {2, QStringLiteral("Schäfer, Heinrich")},
            {3, QStringLiteral("Becker, Gertrud")},
            {4, QStringLiteral("Krüger, Wilhelm")}};
}
} // namespace

// Each test, and each data row of a test, runs between its own init() and cleanup() with a new
// fixture. The test then calls make() with the switches it needs, while the clock and the prompter
// live as long as the class.
class TestResidentDialogs : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 0))};
    std::unique_ptr<ResidentFixture> f;
    ScriptedPrompter prompter;
    // The list receives this as a raw pointer. Replacing it in init() leaves no list behind with
    // the old address, because cleanup() has already destroyed the previous list.
    std::unique_ptr<shell::Messages> messages;
    std::unique_ptr<ResidentList> list;

    // The tables are written before the station is loaded, and the list is created last from the
    // resulting environment. The list is left closed here: some tests call BuildResidentList()
    // themselves, others leave opening it to the dialog or the button grid.
    void make(const QList<int> &switches)
    {
        QVERIFY(f->writeStations(switches));
        QVERIFY(f->writeResidents(rows()));
        // Resident 1 alone gets markers, numbers 2 and 7. selectionGrid looks for them as painted
        // cells and barAndMarkers as taller bars.
        QVERIFY(f->writeMarkers(1, {{1, {2, 7}}}));
        QVERIFY(f->loadStation());
        list = std::make_unique<ResidentList>(f->environment(messages.get()));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    // The installed pointer refers to a member of this object, so it is taken back before the
    // object goes.
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        trovix::test::failOnQtWarnings();
        f = std::make_unique<ResidentFixture>();
        // The prompter survives from test to test. Without clearing, a message from an earlier
        // data row would break the exact comparison in finishTakesOrRefuses.
        prompter.shown.clear();
        messages = std::make_unique<shell::Messages>(&prompter, [](const QString &) {});
    }
    // The list was made from the fixture's environment, so it goes first.
    void cleanup()
    {
        list.reset();
        f.reset();
    }

    void selectionGrid_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<int>("width");
        // With markers the dialog is 80 pixels wider, which works out at 10 for each of the eight
        // marker columns.
        QTest::newRow("markers") << QList<int>{19} << 790;
        QTest::newRow("no markers") << QList<int>{} << 710;
    }
    void selectionGrid()
    {
        QFETCH(QList<int>, switches);
        QFETCH(int, width);
        make(switches);
        // The same switch that is written to the station decides what the dialog is told, so data
        // and display agree in both rows.
        const bool markers = switches.contains(19);
        TSelBTR dialog(*list, f->client, markers, f->root, nullptr);
        // The list is suppressed as soon as the dialog is constructed. finishTakesOrRefuses checks
        // the other end, that it is released once run() has returned.
        QVERIFY(list->suppressed());
        QCOMPARE(dialog.width(), width);
        QTableWidget *grid = dialog.grid();
        QCOMPARE(grid->rowCount(), 4);
        // KBZ order; no current resident: the first row.
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Becker"));
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("|"));
        QCOMPARE(grid->isColumnHidden(5), !markers);
        // Columns 5 to 12 hold the eight markers, so 13 is the first one behind them. It stays
        // hidden with and without markers.
        QVERIFY(grid->isColumnHidden(13));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("TopLabel"))->text(),
                 QStringLiteral("Bitte wählen Sie den Betreuten aus, für den Sie die Werte erfassen möchten."));
        // Erna Müller (third in KBZ order) has markers 2 and 7 painted, no text.
        const int row = 2;
        QCOMPARE(grid->item(row, 1)->text(), QStringLiteral("Müller"));
        if (markers) {
            // Marker n sits in column 5 + (n - 1): marker 2 in column 6, marker 7 in column 11.
            // Column 5 belongs to marker 1, which this resident does not have, so its cell must
            // carry no brush.
            QCOMPARE(grid->item(row, 5 + 1)->background().color(), f->client.signalColor(2));
            QCOMPARE(grid->item(row, 5 + 6)->background().color(), f->client.signalColor(7));
            QCOMPARE(grid->item(row, 5)->background().style(), Qt::NoBrush);
        }
        // Checked in both data rows: the cell items exist even when the marker columns are hidden.
        QVERIFY(grid->item(row, 6)->text().isEmpty());
        dialog.reject();
    }

    // Every column of the dialog's list stands beside the others, the eight markers
    // among them; the arrows of the vertical list point up and down and are large
    // enough to see.
    void selectionGridFitsAndItsArrowsShow_data()
    {
        QTest::addColumn<bool>("markers");
        QTest::newRow("markers") << true;
        QTest::newRow("no markers") << false;
    }
    void selectionGridFitsAndItsArrowsShow()
    {
        QFETCH(bool, markers);
        make(markers ? QList<int>{19} : QList<int>{});
        TSelBTR dialog(*list, f->client, markers, f->root, nullptr);
        dialog.show();
        // Header and viewport widths are final only after the window has been laid out, so nothing
        // is measured before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableWidget *grid = dialog.grid();
        // The header's length is the sum of its visible sections. If it is no larger than the
        // viewport, no column has to be scrolled into view.
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(grid->horizontalHeader()->length()).arg(grid->viewport()->width())));
        // Measures the five text columns, 0 to 4, in the grid's own font. The 8 pixels stand for
        // the room a cell needs around its text: a text 60 pixels wide asks for a column of at
        // least 68.
        for (int column = 0; column < 5; ++column) {
            const QFontMetrics metrics(grid->font());
            for (int row = 0; row < grid->rowCount(); ++row)
                QVERIFY2(metrics.horizontalAdvance(grid->item(row, column)->text()) + 8 <= grid->columnWidth(column),
                         qPrintable(grid->item(row, column)->text()));
        }
        for (int w = 0; w < 8; ++w) {
            QCOMPARE(grid->isColumnHidden(5 + w), !markers);
            if (markers)
                QVERIFY(grid->columnWidth(5 + w) >= 10);
        }
        // Two buttons share each direction, so the arrow alone does not tell a single step from a
        // jump; the toTheEnd() checks after the loop do that for the upper pair.
        const struct {
            const char *name;
            Qt::ArrowType arrow;
        } arrows[] = {{"FirstBTN", Qt::UpArrow}, {"PriorBTN", Qt::UpArrow}, {"NextBTN", Qt::DownArrow},
                      {"LastBTN", Qt::DownArrow}};
        for (const auto &a : arrows) {
            auto *button = dialog.findChild<shell::ui::ArrowButton *>(QLatin1String(a.name));
            QVERIFY2(button, a.name);
            QCOMPARE(button->arrowType(), a.arrow);
            QVERIFY(button->arrowArea().width() >= 20 && button->arrowArea().height() >= 20);
        }
        QVERIFY(dialog.findChild<shell::ui::ArrowButton *>(QStringLiteral("FirstBTN"))->toTheEnd());
        QVERIFY(!dialog.findChild<shell::ui::ArrowButton *>(QStringLiteral("PriorBTN"))->toTheEnd());
        dialog.reject();
    }

    // Makes resident 2 inactive through the list's own table and then opens the dialog on it. The
    // list has to be built first, since its table has no row to locate before that.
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
            // Compared for equality in each row, so the test fails both when the inactive resident
            // is drawn plainly and when one of the other three is struck through.
            const bool inactive = grid->item(row, 1)->text() == QStringLiteral("Schäfer");
            QCOMPARE(grid->item(row, 1)->font().italic(), inactive);
            QCOMPARE(grid->item(row, 1)->font().strikeOut(), inactive);
        }
    }

    // The column "current" has two uses: it is the resident expected afterwards, and it tells the
    // test whom to pick. A 4 picks resident 4, while 1 or 2 picks the absent resident 2.
    void finishTakesOrRefuses_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("documentationPage");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("level");
        QTest::newRow("present") << QList<int>{13} << true << int(TSelBTR::Chosen) << 4 << 4;
        // Resident 2 is picked but refused, so the current resident is still 1, the one taken
        // before the dialog opened.
        QTest::newRow("absent, refused") << QList<int>{13} << true << int(TSelBTR::Cancelled) << 1 << 4;
        // Adding switch 20 turns the refusal into an acceptance, at the price of level 2 instead
        // of 4.
        QTest::newRow("absent, read-only") << QList<int>{13, 20} << true << int(TSelBTR::Chosen) << 2 << 2;
        // Off the documentation page an absence is no obstacle: the resident is taken and the
        // level stays at 4.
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
        // Resident 1 is made current beforehand, so that a refused choice can be recognised by the
        // old resident still being there.
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 1));
        list->TakeCurrentResident();
        list->setDocumentationPage(documentationPage);
        // Schäfer (2) is away since the list was built.
        f->attendance.absent.insert({2, kToday});
        const int wanted = current == 4 ? 4 : 2;
        // Registered before run(), because run() does not return until the dialog is closed. The
        // callback operates the dialog from inside, and the returned flag tells afterwards whether
        // it was called at all.
        const auto picked = whenShown<TSelBTR>([wanted](TSelBTR *d) {
            // Finds the row by the number in column 0, which is 1000 plus the internal number, so
            // 1002 for resident 2. The test therefore does not depend on the sort order.
            for (int row = 0; row < d->grid()->rowCount(); ++row)
                if (d->grid()->item(row, 0)->text() == QString::number(1000 + wanted))
                    d->moveTo(row);
            // A successful finish() closes the dialog and a refused one leaves it open, so
            // visibility tells the two apart. Without the reject() that follows, run() would go on
            // waiting after a refusal.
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
        // A refusal must produce exactly this one message, and the accepted cases none, not even
        // for the absent resident.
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
        // Resident 4 would be second by name. With him left out, resident 1 moves up behind
        // resident 3, which the tags 3, 1, 2 show.
        f->attendance.absent.insert({4, kToday});
        QWidget window;
        auto *area = new grids::ui::WorkPlace(QStringLiteral("BTRWorkPlace"), &window);
        // Declared after the window, so the button grids are destroyed before the work place,
        // which is the window's child.
        grids::ui::ButtonGrids grids(grids::ui::ButtonGrids::Options{1024, f->root, false, false, {}});
        list->setDocumentationPage(true);
        QVERIFY(residents::ui::GenBTRSelectButtons(grids, area, *list));
        // "alle" and the three present residents in KBZ order.
        QCOMPARE(grids.counter(grids::Range::Residents), 4);
        QCOMPARE(grids.button(grids::Range::Residents, 0)->caption(), QStringLiteral("alle"));
        grids::ui::GridButton *first = grids.button(grids::Range::Residents, 1);
        QCOMPARE(first->caption(), QStringLiteral("Becker, Gertrud\ngeb.: 05.05.1935"));
        // The tag carries the internal number of the resident. Index 0 is taken by the button for
        // all, so residents start at index 1.
        QCOMPARE(first->tag(), 3);
        QCOMPARE(first->hint(), QStringLiteral("Becker, Gertrud"));
        QCOMPARE(grids.button(grids::Range::Residents, 2)->tag(), 1);
        QCOMPARE(grids.button(grids::Range::Residents, 3)->tag(), 2);
        // A second build starts afresh.
        QVERIFY(residents::ui::GenBTRSelectButtons(grids, area, *list));
        QCOMPARE(grids.counter(grids::Range::Residents), 4);
    }

    // Walks down the order of fallbacks: the resident's own picture, then the placeholder file,
    // then no picture. Bytes that cannot be read as a JPEG count the same as a missing picture.
    void pictures_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("placeholderFile");
        QTest::addColumn<QString>("shown");   // "own", "placeholder" or "none"
        QTest::newRow("JPEG") << jpeg(Qt::blue) << true << true << "own";
        QTest::newRow("not a JPEG") << QByteArray("GIF89a garbage") << true << true << "placeholder";
        QTest::newRow("empty blob") << QByteArray() << true << true << "placeholder";
        QTest::newRow("no picture table") << QByteArray() << false << true << "placeholder";
        QTest::newRow("no placeholder either") << QByteArray("garbage") << true << false << "none";
    }
    void pictures()
    {
        QFETCH(QByteArray, blob);
        QFETCH(bool, table);
        QFETCH(bool, placeholderFile);
        QFETCH(QString, shown);
        make({19});
        // An empty blob is stored as a null value. Without the table flag the file is not written
        // at all, which is a different case from a record with no picture.
        if (table)
            QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrImg(),
                             {{{"BNR", 1}, {"Img1", blob.isEmpty() ? QVariant() : QVariant(blob)}}}));
        // The path is joined without a slash, so the root must already end in one. Red marks the
        // placeholder and blue the resident's own picture.
        if (placeholderFile)
            QVERIFY(writeBytes(f->root + QStringLiteral("Bilder/People.JPG"), jpeg(Qt::red)));
        // Read before the controls exist, so that a write during their construction would be
        // noticed as well.
        const QByteArray before = readBytes(f->clientFolder() + QStringLiteral("/GP_BTRImg.DB"));
        shell::ui::MainWindow window({});
        shell::TerminalSettings settings;
        settings.showBTRImg = true;
        residents::ui::ResidentControls::Environment env;
        env.window = &window;
        env.list = list.get();
        env.session = &f->session;
        env.settings = &settings;
        env.client = &f->client;
        env.markersOn = [] { return true; };
        env.programFolder = f->root;
        env.settingsFolder = f->root;
        residents::ui::ResidentControls controls(env);
        QVERIFY(list->BuildResidentList());
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 1));
        // LoadBTRImage() is given only the label, so the resident whose picture is wanted has to
        // be made current first.
        list->TakeCurrentResident();
        QLabel image;
        image.resize(60, 70);
        controls.LoadBTRImage(&image);
        const QImage got = image.pixmap().toImage();
        if (shown == QLatin1String("none")) {
            QVERIFY(got.isNull());
        } else {
            QVERIFY(!got.isNull());
            // The centre pixel is far from a possible border. Pure blue is (0, 0, 255), and the
            // limits of 200 and 60 leave room for what JPEG compression and scaling change.
            const QColor centre = got.pixelColor(got.width() / 2, got.height() / 2);
            const bool blue = centre.blue() > 200 && centre.red() < 60;
            const bool red = centre.red() > 200 && centre.blue() < 60;
            QVERIFY2(shown == QLatin1String("own") ? blue : red, qPrintable(centre.name()));
        }
        // Looking at pictures writes nothing.
        QCOMPARE(readBytes(f->clientFolder() + QStringLiteral("/GP_BTRImg.DB")), before);
    }

    // Takes one set of controls from a closed list through a middle, the last and the first
    // resident, checking label, buttons, marker bars and page filter on the way. The steps build
    // on each other, so their order matters.
    void barAndMarkers()
    {
        make({19});
        shell::ui::MainWindow window({});
        shell::TerminalSettings settings;
        // The page in view follows the resident the controls move to.
        int filtered = -1;
        shell::ui::PageSetup info;
        info.handlers.residentFilter = [&filtered](int n) { filtered = n; };
        window.installPage(shell::Page::BTRInfoPage, new QWidget, info);
        QVERIFY(window.touchButton(QStringLiteral("PgmBTN3")));
        QCOMPARE(window.currentPage(), shell::Page::BTRInfoPage);
        // Captured by reference, so the controls see the later change to false without being
        // created anew.
        bool markersOn = true;
        residents::ui::ResidentControls::Environment env{&window, list.get(), &f->session, &settings, &f->client,
                                                         [&markersOn] { return markersOn; }, f->root, f->root};
        residents::ui::ResidentControls controls(env);
        auto *prev = window.findChild<QWidget *>(QStringLiteral("BTRPrevBTN"));
        auto *next = window.findChild<QWidget *>(QStringLiteral("BTRNextBTN"));
        // The list closed: no way to move.
        controls.updateNavigation();
        QVERIFY(!prev->isEnabled() && !next->isEnabled());
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 1));   // third of four
        list->TakeCurrentResident();
        // One call brings the page filter, both label forms, the two arrow buttons and the marker
        // bars up to date; the checks below go through them.
        controls.residentChanged();
        QCOMPARE(filtered, 1);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("BTRLabel"))->text(),
                 QStringLiteral("(1001) Müller, Erna geb.: 05.05.1935 - Zimmer: 101"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("BTR_Name"))->text(), QStringLiteral("(1001) Müller, Erna"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("BTR_GebDat"))->text(), QStringLiteral("05.05.1935 - Zimmer: 101"));
        QVERIFY(prev->isEnabled() && next->isEnabled());
        for (int n = 1; n <= 8; ++n) {
            QWidget *bar = window.findChild<QWidget *>(QStringLiteral("Sig%1").arg(n));
            const bool set = n == 2 || n == 7;
            // The bars grow upwards from a common base line: 50 + 20 and 60 + 10 both end at 70. A
            // set marker is twice as tall, while the colour is the same whether it is set or not.
            QCOMPARE(bar->height(), set ? 20 : 10);
            QCOMPARE(bar->y(), set ? 50 : 60);
            QCOMPARE(bar->palette().color(QPalette::Window), f->client.signalColor(n));
        }
        // Moves from the third resident to the fourth and last, so there is no next one. Resident
        // 2 has no markers, and bar 2 falls back from 20 to 10 pixels.
        controls.BTRNextBTNClick();
        QCOMPARE(list->current().intnr, 2);
        QCOMPARE(filtered, 2);
        QVERIFY(!next->isEnabled());
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("Sig2"))->height(), 10);
        markersOn = false;
        // The changed flag takes effect only when the markers are set again.
        controls.SetBTRSignale();
        // This window is never shown, so isVisible() would be false for each of its children.
        // isHidden() reports whether the bar itself was hidden.
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("Sig2"))->isHidden());
        controls.BTRFirstBTN2Click();
        QCOMPARE(list->current().intnr, 3);
        QVERIFY(!prev->isEnabled());
        // Without a birth date the line leaves it out.
        QVERIFY(list->table().edit());
        list->table().setValue(u"GebDat", QVariant());
        QVERIFY(list->table().post());
        // The edited row is taken as current again before the labels are set. The separator goes
        // with the date, so BTR_GebDat begins directly with the room.
        list->TakeCurrentResident();
        controls.SetBTRLabel();
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("BTRLabel"))->text(), QStringLiteral("(1003) Becker, Gertrud - Zimmer: 103"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("BTR_GebDat"))->text(), QStringLiteral("Zimmer: 103"));
    }

    void alternativeSidePanel_data()
    {
        QTest::addColumn<bool>("autoClose");
        QTest::newRow("stays open") << false;
        QTest::newRow("folds after a pick") << true;
    }
    void alternativeSidePanel()
    {
        QFETCH(bool, autoClose);
        make({});
        SidePanel panel(*list, *f, autoClose);
        shell::ui::MainWindow &window = panel.window;
        residents::ui::ResidentControls &controls = *panel.controls;
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        // Switches to the alternative interface: the side panel appears and the three bar buttons
        // disappear. The list is built and filtered beforehand, so the grid has its four rows.
        controls.SetBTRInterface(true);
        QWidget *side = window.findChild<QWidget *>(QStringLiteral("BTRSizePanel"));
        QVERIFY(side->isVisible());
        for (const char *name : {"BTRPrevBTN", "BTRNextBTN", "BTRSearchBTN"})
            QVERIFY2(!window.findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
        auto *grid = window.findChild<QTableWidget *>(QStringLiteral("DBAdvGrid1"));
        QCOMPARE(grid->rowCount(), 4);
        QVERIFY(grid->isColumnHidden(2));
        // Folded, a touch does nothing; unfolded, only the short designation counts.
        QVERIFY(controls.sidePanelFolded());
        // Cell (1, 1) is the one that works further down, so here it is only the folded panel that
        // stops the touch. A current number of -1 means that no resident has been taken yet.
        controls.DBAdvGrid1ClickCell(1, 1);
        QCOMPARE(list->current().intnr, -1);
        // A click on the hot spot unfolds the panel, which starts out folded.
        controls.BTRSizePanelHotSpotClick();
        QVERIFY(!controls.sidePanelFolded());
        controls.DBAdvGrid1ClickCell(1, 0);
        controls.DBAdvGrid1ClickCell(1, 2);
        QCOMPARE(list->current().intnr, -1);
        controls.DBAdvGrid1ClickCell(1, 1);
        QCOMPARE(list->current().intnr, 4);   // Krüger, second in KBZ order
        // After a valid pick the panel folds only if the setting asks for it, so the state must
        // equal the data value.
        QCOMPARE(controls.sidePanelFolded(), autoClose);
        controls.SetBTRInterface(false);
        QVERIFY(!side->isVisible());
    }

    // An absent resident's row of the side list is written in silver.
    void absentRowsOfTheSideList()
    {
        make({13, 20});
        // Entered before the list is built and the side list filled, so the absence is known when
        // the rows are coloured.
        f->attendance.absent.insert({4, m_clock.today()});
        SidePanel panel(*list, *f);
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        panel.controls->SetBTRInterface(true);
        QTableWidget *grid = panel.grid();
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Krüger, Wilhelm"));
        QCOMPARE(grid->item(1, 1)->foreground().color(), QColor(0xC0, 0xC0, 0xC0));
        // Column 2 is coloured as well. The row above, whose resident is present, has no brush of
        // its own and keeps the default text colour.
        QCOMPARE(grid->item(1, 2)->foreground().color(), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(grid->item(0, 1)->foreground().style(), Qt::NoBrush);
    }

    // The list buttons handed to the care-information panel stand in its three
    // columns, finger-sized, inside the page at every screen width.
    void careListButtonsLaidOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1024") << 1024;
        QTest::newRow("1280") << 1280;
    }
    void careListButtonsLaidOut()
    {
        QFETCH(int, width);
        residents::ui::ResidentInfoPage page;
        residents::InfoPanels panels;
        // The panel has to be created through this flag before the buttons are handed over.
        panels.careInformation = true;
        page.AddAllInfosAboutBTR(panels);
        for (int n = 1; n <= 9; ++n) {
            // Created without a parent. The page takes the button over in setCareListButton(),
            // which is why findChild() on the page finds it later.
            auto *button = new QPushButton(QStringLiteral("Liste %1").arg(n));
            button->setObjectName(QStringLiteral("PPrintBtn%1").arg(n));
            page.setCareListButton(n, button);
        }
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget *area = page.findChild<QWidget *>(QStringLiteral("InfoPanel2Buttons"));
        QVERIFY(area);
        // The expected places come from the same function the second test program checks by
        // numbers. Height 56 and gap 8 must match what the page uses, or the geometries differ.
        const QList<QRect> places = residents::careListButtonPlaces(area->width(), 56, 8);
        for (int n = 1; n <= 9; ++n) {
            auto *button = page.findChild<QPushButton *>(QStringLiteral("PPrintBtn%1").arg(n));
            QVERIFY(button && button->isVisible());
            QCOMPARE(button->geometry(), places.at(n - 1));
            QVERIFY(button->height() >= 48 && button->width() >= 48);
            QVERIFY(area->rect().contains(button->geometry()));
        }
        // For an area 984 pixels wide this is 984 / 3 - 40 = 288.
        QCOMPARE(places.at(0).width(), area->width() / 3 - 40);
    }
};

// These tests create widgets, which need a QApplication, and this macro provides one.
QTEST_MAIN(TestResidentDialogs)
#include "tst_residentdialogs.moc"
