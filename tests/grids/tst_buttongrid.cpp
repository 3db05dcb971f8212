/*
 * Exercises button grids through their public calls and simulated taps: numbering, placement,
 * colours, selection, markers and freeing. A test builds a page with makeGrids(), opens a range
 * with beginGrid(), adds items, then finds buttons by object name and checks them before and after
 * clicking. Button 0 of a range is "alle", so items are numbered from 1. The page, work area and
 * grid object are shared members that cleanup() drops after each test, while the settings folder
 * and the fixed clock last for the whole run.
 */
#include "common/clock.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::grids;
using namespace trovix::grids::ui;

namespace {
// Every date in the tests is derived from this instant or written to fit it. Moving it also means
// revisiting the literal date codes in specialUpColor_data().
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0));

// Packs a date into one decimal number whose order matches calendar order: 14 December 2026 gives
// 20260000 + 1200 + 14 = 20261214, and the day before gives 20261213.
int dateCode(const QDate &d) { return d.year() * 10000 + d.month() * 100 + d.day(); }
} // namespace

// QtTest runs the private slots as tests, apart from init, cleanup, initTestCase and
// cleanupTestCase, which it calls around them. A slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestButtonGrid : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    // Installed by address in initTestCase(), so it has to stay alive until cleanupTestCase()
    // uninstalls it. Being a member guarantees that.
    FixedClock m_clock{kNow};
    std::unique_ptr<QWidget> m_page;
    // Owned by m_page through Qt parenting. The pointer is stale once cleanup() has dropped the
    // page, so use it only after makeGrids() in the same test.
    WorkPlace *m_area = nullptr;
    // Declared after m_page, so it is destroyed before the page even without cleanup().
    std::unique_ptr<ButtonGrids> m_grids;

    // Builds a fresh page, one work area filling it, and the grid object for the given width. It
    // is called at most once per test and relies on cleanup() having emptied the pointers, because
    // assigning m_page first would otherwise destroy an old page under a living grid object.
    void makeGrids(int screenWidth, bool progressWindows = true)
    {
        m_page = std::make_unique<QWidget>();
        m_page->resize(screenWidth, 700);
        m_area = new WorkPlace(QStringLiteral("LstWorkPlace1"), m_page.get());
        m_area->setGeometry(0, 0, screenWidth, 700);
        ButtonGrids::Options options;
        options.screenWidth = screenWidth;
        options.settingsFolder = m_settings.path();
        options.progressWindows = progressWindows;
        m_grids = std::make_unique<ButtonGrids>(options);
        m_page->show();
    }

    // Searches the whole page by object name, so it needs makeGrids() first. It returns null when
    // there is no such button, which the freeing test uses as its proof.
    GridButton *find(const QString &name) const { return m_page->findChild<GridButton *>(name); }
    // Clicks the middle of the button. The pointer is dereferenced at once, so a wrong name passed
    // through find() crashes here instead of failing a check.
    void tap(GridButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    // A planned-services grid of items given as (shift code, date code, has info text).
    void buildPlanned(const QList<std::tuple<int, int, bool>> &items, bool special = false)
    {
        // Button 0, "alle", is created here. Without the special button the items therefore start
        // at LSP0001; with it, it takes LSP0001 and they start at LSP0002.
        m_grids->beginGrid(Range::PlannedServices, m_area);
        if (special) {
            m_grids->addItem(Range::PlannedServices, m_area, QStringLiteral("-2"), QStringLiteral("alle Überfälligen"),
                             QStringLiteral("alle Überfälligen"));
        }
        // Keys start at 100 so that a tag cannot be mistaken for a button number: without the
        // special button, LSP0001 has tag 100 and LSP0002 has tag 101.
        int key = 100;
        for (const auto &[shift, date, info] : items) {
            // The codes apply to the item added next, so this call has to come before addItem().
            // The special button above is added before any codes are set.
            m_grids->setNextCodes(shift, date, info);
            m_grids->addItem(Range::PlannedServices, m_area, QString::number(key), QStringLiteral("x"),
                             QStringLiteral("Leistung %1").arg(key));
            ++key;
        }
    }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so the guard against Qt
    // warnings is set up anew each time.
    void init() { trovix::test::failOnQtWarnings(); }
    void initTestCase()
    {
        // A failure in initTestCase() makes QtTest skip all the tests, so none of them runs
        // without a usable settings folder.
        QVERIFY(m_settings.isValid());
        Clock::install(&m_clock);
    }
    void cleanupTestCase() { Clock::install(nullptr); }
    // Runs after every test and data row, also when a check failed and returned early. The grid
    // object goes first because its buttons live in the page; the deferred deletions are then
    // delivered by hand so that nothing pending leaks into the next test.
    void cleanup()
    {
        m_grids.reset();
        m_page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The number is padded to three digits in the first four ranges and to four in the last three.
    // Those last three also have the taller buttons, 80 instead of 60.
    void namesAndRanges_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("height");
        QTest::newRow("residents") << "B" << 0 << "BTR000" << 60;
        QTest::newRow("groups") << "LG" << 12 << "LG012" << 60;
        QTest::newRow("services") << "LS" << 7 << "LST007" << 60;
        QTest::newRow("shifts") << "SH" << 3 << "SCH003" << 60;
        QTest::newRow("planned") << "LSP" << 7 << "LSP0007" << 80;
        QTest::newRow("prepare") << "MST" << 123 << "MST0123" << 80;
        QTest::newRow("give") << "MNA" << 1 << "MNA0001" << 80;
    }
    void namesAndRanges()
    {
        QFETCH(QString, code);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(int, height);
        const std::optional<Range> range = rangeOfCode(code);
        // Guards the dereferences below: an unknown code yields an empty optional.
        QVERIFY(range);
        QCOMPARE(buttonName(*range, number), name);
        // Checks the way back, from a full button name such as LSP0007 to its range. LS and LSP
        // share their first letters, so the prefixes have to be told apart.
        QCOMPARE(rangeOfName(name), range);
        QCOMPARE(rangeInfo(*range).height, height);
        // Rows are one button height plus a gap of 5 apart: 65 for the low buttons and 85 for the
        // tall ones.
        QCOMPARE(rangeInfo(*range).rowStep, height + 5);
    }

    void emptyRangeStillHasAlle()
    {
        makeGrids(1024);
        m_grids->beginGrid(Range::Residents, m_area);
        // finishGrid() reports whether the range has items. The "alle" button does not count for
        // it, although counter() does include it.
        QVERIFY(!m_grids->finishGrid(Range::Residents));
        QCOMPARE(m_grids->counter(Range::Residents), 1);
        GridButton *alle = find(QStringLiteral("BTR000"));
        QVERIFY(alle);
        QCOMPARE(alle->caption(), QStringLiteral("alle"));
        QCOMPARE(alle->tag(), -1);
        // At width 1024 with three columns the button is (1024 - 65 - 80) / 3 = 293 wide.
        QCOMPARE(alle->geometry(), QRect(5, 5, (1024 - 65 - 80) / 3, 60));
        // With no items to act on, pressing "alle" must not make the range look selected, nor may
        // "alle" list itself among the selected buttons.
        tap(alle);
        QVERIFY(!m_grids->OneBTRIsSelected());
        QVERIFY(m_grids->selectedButtons(Range::Residents).isEmpty());
    }

    // The column count does not simply grow with the width: 1024 gives three columns, while the
    // wider 1152 and 1200 give two. The rows 1023 and 1024 pin the edge between them.
    void columnsByScreenWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("800") << 800 << 2;
        QTest::newRow("1023") << 1023 << 2;
        QTest::newRow("1024") << 1024 << 3;
        QTest::newRow("1152") << 1152 << 2;
        QTest::newRow("1200") << 1200 << 2;
        QTest::newRow("1280") << 1280 << 4;
        QTest::newRow("1920") << 1920 << 4;
    }
    void columnsByScreenWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        makeGrids(width);
        QCOMPARE(m_grids->layout().columns, columns);
        m_grids->beginGrid(Range::Services, m_area);
        // Together with "alle" this makes 2 * columns + 1 buttons, so two rows are full and the
        // last button starts a third one.
        for (int i = 1; i <= 2 * columns; ++i)
            m_grids->addItem(Range::Services, m_area, QString::number(i), QStringLiteral("h"), QStringLiteral("L%1").arg(i));
        QVERIFY(m_grids->finishGrid(Range::Services));
        // Integer division drops the rest: width 800 gives 655 / 2 = 327, so the columns start at
        // 5 and 337. The list below has four entries because four is the largest column count in
        // the data.
        const int w = (width - 65 - 80) / columns;
        const QList<int> lefts{5, w + 10, 2 * w + 15, 3 * w + 20};
        // The first row holds "alle" and columns − 1 items; every button of a column
        // shares its left edge, rows are 65 apart.
        for (int n = 0; n <= 2 * columns; ++n) {
            GridButton *b = find(buttonName(Range::Services, n));
            QVERIFY2(b, qPrintable(buttonName(Range::Services, n)));
            QCOMPARE(b->x(), lefts.at(n % columns));
            QCOMPARE(b->y(), 5 + (n / columns) * 65);
            QCOMPARE(b->width(), w);
        }
    }

    void selectAllTogglesTheRange()
    {
        makeGrids(1280);
        m_grids->beginGrid(Range::Residents, m_area);
        for (int i = 1; i <= 4; ++i)
            m_grids->addItem(Range::Residents, m_area, QString::number(10 + i), QStringLiteral("K%1").arg(i),
                             QStringLiteral("Bewohner %1").arg(i));
        GridButton *alle = find(QStringLiteral("BTR000"));
        // Collects tags, not button numbers, in the order selectedButtons() returns them. The
        // comparisons below therefore check that order as well.
        auto selectedTags = [this] {
            QList<int> tags;
            for (GridButton *b : m_grids->selectedButtons(Range::Residents))
                tags << b->tag();
            return tags;
        };

        tap(alle);
        QCOMPARE(alle->color(), colors::allDown);
        QCOMPARE(selectedTags(), (QList<int>{11, 12, 13, 14}));
        QVERIFY(m_grids->OneBTRIsSelected());

        tap(alle);
        QCOMPARE(alle->color(), colors::allUp);
        QVERIFY(selectedTags().isEmpty());
        QVERIFY(!m_grids->OneBTRIsSelected());

        // Down again, then two cleared by hand: "alle" goes up and toggles every item.
        tap(alle);
        tap(find(QStringLiteral("BTR001")));
        tap(find(QStringLiteral("BTR003")));
        QCOMPARE(selectedTags(), (QList<int>{12, 14}));
        tap(alle);
        // All four items were toggled: 12 and 14 were down and went up, while 11 and 13 were up
        // and went down. Setting the whole range up would have left this list empty.
        QCOMPARE(selectedTags(), (QList<int>{11, 13}));
        QCOMPARE(find(QStringLiteral("BTR002"))->color(), colors::normalUp);
        QVERIFY(!m_grids->setAllMeaning());
    }

    void selectAllOverPartlySelectedKeepsSelection()
    {
        makeGrids(1024);
        m_grids->beginGrid(Range::Services, m_area);
        for (int i = 1; i <= 3; ++i)
            m_grids->addItem(Range::Services, m_area, QString::number(i), QStringLiteral("h"), QStringLiteral("L"));
        // One item is already down before "alle" is pressed. If "alle" toggled while going down,
        // LST002 would be released and only two buttons would remain selected.
        tap(find(QStringLiteral("LST002")));
        tap(find(QStringLiteral("LST000")));
        // A button that was already down stays down under set-all.
        QCOMPARE(m_grids->selectedButtons(Range::Services).size(), 3);
    }

    // Shift codes 1000 and 1004 both mean night. A date before today overrides the shift colour,
    // but a missing shift, a missing date or a date code of only seven digits gives the normal
    // colour and is never overdue.
    void specialUpColor_data()
    {
        QTest::addColumn<int>("shiftCode");
        QTest::addColumn<int>("dateCode");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("overdue");
        const int today = dateCode(kNow.date());
        const int yesterday = dateCode(kNow.date().addDays(-1));
        QTest::newRow("no shift") << 0 << today << colors::normalUp << false;
        QTest::newRow("no date") << 1001 << 0 << colors::normalUp << false;
        QTest::newRow("seven digits") << 1001 << 2026121 << colors::normalUp << false;
        QTest::newRow("night after 0") << 1000 << today << colors::nightShift << false;
        QTest::newRow("night") << 1004 << today << colors::nightShift << false;
        QTest::newRow("early") << 1001 << today << colors::earlyShift << false;
        QTest::newRow("day") << 1002 << today << colors::dayShift << false;
        QTest::newRow("late") << 1003 << today << colors::lateShift << false;
        QTest::newRow("unknown shift") << 1005 << today << colors::normalUp << false;
        QTest::newRow("yesterday early") << 1001 << yesterday << colors::overdue << true;
        QTest::newRow("yesterday late") << 1003 << yesterday << colors::overdue << true;
        QTest::newRow("no-date marker") << 1002 << kNoDateCode << colors::overdue << true;
        // The code is not checked against the calendar. 20261399 is simply greater than 20261214,
        // so it is not overdue and the shift colour applies.
        QTest::newRow("impossible date") << 1003 << 20261399 << colors::lateShift << false;
    }
    void specialUpColor()
    {
        QFETCH(int, shiftCode);
        // This local hides the dateCode() helper for the rest of the function, so the helper
        // cannot be called below.
        QFETCH(int, dateCode);
        QFETCH(QColor, color);
        QFETCH(bool, overdue);
        const SpecialColor c = GetSpecialUpColor(shiftCode, dateCode, kNow.date());
        QCOMPARE(c.color, color);
        QCOMPARE(c.overdue, overdue);
    }

    // A deselected button must return to the colour its codes gave it, not to the general up
    // colour. The second item, due today, shows the same for a plain shift colour.
    void overdueStaysRedAfterSelectAndDeselect()
    {
        makeGrids(1024);
        buildPlanned({{kEarlyCode, dateCode(kNow.date().addDays(-2)), false}, {kLateCode, dateCode(kNow.date()), false}});
        QVERIFY(m_grids->someOverdue());
        GridButton *old = find(QStringLiteral("LSP0001"));
        GridButton *current = find(QStringLiteral("LSP0002"));
        QCOMPARE(old->color(), colors::overdue);
        QCOMPARE(current->color(), colors::lateShift);
        tap(old);
        QCOMPARE(old->color(), colors::selected);
        tap(old);
        QCOMPARE(old->color(), colors::overdue);
        tap(current);
        tap(current);
        QCOMPARE(current->color(), colors::lateShift);
    }

    void specialSelectAllTakesOverdueOnly()
    {
        makeGrids(1280);
        const int old = dateCode(kNow.date().addDays(-1));
        // The button numbers become LSP0001 for the special button, then LSP0002 to LSP0004 with
        // tags 100 to 102. Only 100 and 102 are dated yesterday, so only they may react to the
        // special button.
        buildPlanned({{kEarlyCode, old, false}, {kDayCode, dateCode(kNow.date()), false}, {kNightCode, old, false}},
                     true);
        GridButton *special = find(QStringLiteral("LSP0001"));
        QCOMPARE(special->tag(), -2);
        tap(special);
        QCOMPARE(special->color(), colors::specialDown);
        QList<int> tags;
        for (GridButton *b : m_grids->selectedButtons(Range::PlannedServices))
            tags << b->tag();
        QCOMPARE(tags, (QList<int>{100, 102}));
        tap(special);
        QVERIFY(!m_grids->OneLstNachPlanIsSelected());
        QCOMPARE(find(QStringLiteral("LSP0002"))->color(), colors::overdue);
        QCOMPARE(find(QStringLiteral("LSP0003"))->color(), colors::dayShift);
        // "alle" leaves the special button alone.
        tap(find(QStringLiteral("LSP0000")));
        QCOMPARE(special->color(), colors::specialUp);
        // The three are the items; neither "alle" nor the special button is counted.
        QCOMPARE(m_grids->selectedButtons(Range::PlannedServices).size(), 3);
    }

    // The info button follows the last touch, not the selection as a whole. After the second tap
    // the item with text is still selected, yet the button is disabled because the item touched
    // last has none.
    void infoButtonFollowsSelectedItem()
    {
        makeGrids(1024);
        QPushButton info(QStringLiteral("Info"));
        m_grids->setInfoButton(&info);
        QVERIFY(!info.isEnabled());
        buildPlanned({{kEarlyCode, dateCode(kNow.date()), true}, {kLateCode, dateCode(kNow.date()), false}});
        GridButton *withText = find(QStringLiteral("LSP0001"));
        GridButton *withoutText = find(QStringLiteral("LSP0002"));
        // buildPlanned() passes "x" as the hint for each item; the info flag given to
        // setNextCodes() replaces it with "Y" or "N".
        QCOMPARE(withText->hint(), QStringLiteral("Y"));
        QCOMPARE(withoutText->hint(), QStringLiteral("N"));

        tap(withText);
        QVERIFY(info.isEnabled());
        QCOMPARE(m_grids->infoTarget(), withText);
        tap(withoutText);
        QVERIFY(!info.isEnabled());
        QCOMPARE(m_grids->infoTarget(), nullptr);
        tap(withoutText);  // deselected: still nothing to show
        QVERIFY(!info.isEnabled());
        tap(withText);     // was still selected: deselecting disables too
        QVERIFY(!info.isEnabled());
        tap(withText);
        QVERIFY(info.isEnabled());
        QCOMPARE(m_grids->infoTarget(), withText);
        // A rebuild drops the target with its button.
        m_grids->freeRange(Range::PlannedServices);
        QVERIFY(!info.isEnabled());
        QCOMPARE(m_grids->infoTarget(), nullptr);
    }

    // An invalid QColor in the secondColor column means that no second marker is expected. In the
    // last row the small second code, 5, does not produce a marker, so being non-zero is not
    // enough.
    void medicationMarkers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("shiftCode");
        QTest::addColumn<int>("dateCode");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QColor>("secondColor");
        QTest::addColumn<bool>("secondOnTop");
        QTest::newRow("prepare, both") << "MST" << 1001 << 1001 << true << colors::secondMedMarkerPrepare << false;
        QTest::newRow("prepare, none") << "MST" << 0 << 0 << false << QColor() << false;
        QTest::newRow("give, second") << "MNA" << 0 << 1001 << false << colors::secondMedMarkerGive << true;
        QTest::newRow("give, first") << "MNA" << 1001 << 5 << true << QColor() << false;
    }
    void medicationMarkers()
    {
        QFETCH(QString, code);
        QFETCH(int, shiftCode);
        QFETCH(int, dateCode);
        QFETCH(bool, first);
        QFETCH(QColor, secondColor);
        QFETCH(bool, secondOnTop);
        makeGrids(1024);
        const Range range = *rangeOfCode(code);
        m_grids->beginGrid(range, m_area);
        // For the medication ranges the two numbers decide the first and the second marker. They
        // are set after beginGrid(), so they go to item 1; the check on button 0 below confirms
        // that "alle" stays without markers.
        m_grids->setNextCodes(shiftCode, dateCode);
        GridButton *b = m_grids->addItem(range, m_area, QStringLiteral("7"), QStringLiteral("Med"), QStringLiteral("Med"));
        QVERIFY(b);
        QCOMPARE(b->height(), 80);
        QVERIFY(!m_grids->button(range, 0)->findChild<QFrame *>());
        auto *a = b->findChild<QFrame *>(QStringLiteral("MEDINA001"));
        QCOMPARE(a != nullptr, first);
        if (a) {
            // The marker lies at the bottom left: top at 73 and 5 high, leaving 2 pixels below it.
            // At width 1024 the button is 293 wide, so the marker is 293 / 2 - 3 = 143 wide.
            QCOMPARE(a->geometry(), QRect(3, 80 - 7, b->width() / 2 - 3, 5));
            QCOMPARE(a->palette().color(QPalette::Window), colors::firstMedMarker);
        }
        auto *second = b->findChild<QFrame *>(QStringLiteral("MEDINB001"));
        QCOMPARE(second != nullptr, secondColor.isValid());
        if (second) {
            QCOMPARE(second->palette().color(QPalette::Window), secondColor);
            // When preparing, the second marker sits at the same height as the first, y = 73; when
            // giving, it moves to the top edge at y = 2.
            QCOMPARE(second->y(), secondOnTop ? 2 : 80 - 7);
        }
    }

    // Rows in this range are 85 apart and a break adds 20. "alle" and "a" fill the first row, so
    // "b" lands at 5 + 85 + 20 = 110, "c" at 110 + 85 + 20 = 215, and "d", after two breaks, at
    // 215 + 85 + 20 + 20 = 340.
    void groupBreakStartsANewRow()
    {
        makeGrids(800);  // two columns
        m_grids->beginGrid(Range::MedsToGive, m_area);
        m_grids->addItem(Range::MedsToGive, m_area, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("a"));
        // The full row has moved the top down already: the break adds only the gap.
        m_grids->groupBreak();
        GridButton *b = m_grids->addItem(Range::MedsToGive, m_area, QStringLiteral("2"), QStringLiteral("b"),
                                         QStringLiteral("b"));
        QCOMPARE(b->pos(), QPoint(5, 5 + 85 + 20));
        m_grids->groupBreak();  // half a row: a new row and the gap
        GridButton *c = m_grids->addItem(Range::MedsToGive, m_area, QStringLiteral("3"), QStringLiteral("c"),
                                         QStringLiteral("c"));
        QCOMPARE(c->pos(), QPoint(5, 5 + 85 + 20 + 85 + 20));
        m_grids->groupBreak();  // an empty group right after a break: only the gap
        m_grids->groupBreak();
        GridButton *d = m_grids->addItem(Range::MedsToGive, m_area, QStringLiteral("4"), QStringLiteral("d"),
                                         QStringLiteral("d"));
        QCOMPARE(d->pos(), QPoint(5, 5 + 85 + 20 + 85 + 20 + 85 + 20 + 20));
        // The work area scrolls down to the last button.
        QVERIFY(m_area->content()->minimumHeight() >= c->geometry().bottom());
    }

    // Each later row changes one argument of the working first row, so a result can be traced to
    // that argument alone. A refused call returns null; a key that is not a number is still
    // accepted.
    void addOneButtonNeedsItsArguments_data()
    {
        QTest::addColumn<bool>("area");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("made");
        QTest::newRow("all given") << true << "5" << "B" << "K" << true;
        QTest::newRow("no area") << false << "5" << "B" << "K" << false;
        QTest::newRow("no key") << true << "" << "B" << "K" << false;
        QTest::newRow("no hint") << true << "5" << "B" << "" << false;
        QTest::newRow("unknown range") << true << "5" << "XY" << "K" << false;
        QTest::newRow("key not a number") << true << "abc" << "B" << "K" << true;
    }
    void addOneButtonNeedsItsArguments()
    {
        QFETCH(bool, area);
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, hint);
        QFETCH(bool, made);
        makeGrids(1024);
        m_grids->beginGrid(Range::Residents, m_area);
        GridButton *b = m_grids->AddOneButton(area ? m_area : nullptr, key, nullptr, code, hint, QStringLiteral("x"));
        QCOMPARE(b != nullptr, made);
        if (b && key == QLatin1String("abc")) {
            // Tag −1 like "alle", but a touch toggles this item alone.
            QCOMPARE(b->tag(), -1);
            // A second item is needed to show that the tag -1 does not turn the first into a
            // select-all button: tapping that one must leave this one up.
            GridButton *other = m_grids->AddOneButton(m_area, QStringLiteral("6"), nullptr, code, hint, QStringLiteral("y"));
            tap(b);
            QCOMPARE(b->color(), colors::selected);
            QCOMPARE(other->color(), colors::normalUp);
        }
    }

    void freeWorkPlacesFreesTheChosenRanges()
    {
        makeGrids(1024);
        // A local with a parent: it is destroyed when the test function ends and detaches itself
        // from the page, so the page does not delete it again in cleanup().
        WorkPlace groups(QStringLiteral("LstGrpWorkPlace1"), m_page.get());
        m_grids->beginGrid(Range::Services, m_area);
        m_grids->addItem(Range::Services, m_area, QStringLiteral("1"), QStringLiteral("h"), QStringLiteral("L"));
        m_grids->beginGrid(Range::ServiceGroups, &groups);
        m_grids->addItem(Range::ServiceGroups, &groups, QStringLiteral("1"), QStringLiteral("h"), QStringLiteral("G"));
        // Selects the item first, so that the later check on OneLstIsSelected() proves that
        // freeing clears the selection.
        tap(find(QStringLiteral("LST001")));

        // The third flag picks the services. The service groups have to keep both their buttons,
        // "alle" and one item.
        m_grids->FreeWorkPlaces(false, false, true, false, false, false, false);
        // No event loop runs here, so a button released with deleteLater() would still be a child
        // of the page, and find() would still return it, until this call delivers the deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_grids->counter(Range::Services), 0);
        QVERIFY(!find(QStringLiteral("LST000")));
        QVERIFY(!find(QStringLiteral("LST001")));
        QVERIFY(!m_grids->OneLstIsSelected());
        QCOMPARE(m_grids->counter(Range::ServiceGroups), 2);
        QVERIFY(find(QStringLiteral("LG001")));

        // A rebuild numbers from 0 again.
        m_grids->beginGrid(Range::Services, m_area);
        QVERIFY(find(QStringLiteral("LST000")));
        QCOMPARE(m_grids->counter(Range::Services), 1);
    }

    void residentPictureSlot()
    {
        makeGrids(1024);
        QPixmap face(40, 40);
        face.fill(Qt::darkCyan);
        // The lambda holds its own copy of the pixmap, so the picture source does not depend on
        // the local variable.
        m_grids->setResidentPictures(true, [face] { return face; });
        m_grids->beginGrid(Range::Residents, m_area);
        GridButton *b = m_grids->addItem(Range::Residents, m_area, QStringLiteral("3"), QStringLiteral("AB"),
                                         QStringLiteral("Anna Berg"));
        // The picture belongs to items only; "alle" gets no label.
        QVERIFY(!m_grids->button(Range::Residents, 0)->findChild<QLabel *>());
        auto *picture = b->findChild<QLabel *>(QStringLiteral("BTRPIC001"));
        QVERIFY(picture);
        // The slot is 52 high in a button of 60, which leaves 4 pixels above and below. Its name
        // carries the same number as the button it sits in.
        QCOMPARE(picture->geometry(), QRect(4, 4, 60, 52));
        QVERIFY(!picture->pixmap().isNull());
    }
};

QTEST_MAIN(TestButtonGrid)
#include "tst_buttongrid.moc"
