/*
 * Drives the attendance calendar as a user does, inside the real main window, over a temporary
 * client folder and with the clock fixed in October 2024. Each test builds its own Harness, makes
 * a resident current and opens the page by its program button, whose right becomes the page's
 * level. Touched days are selected, and the enter button puts a chosen code on them. Codes stay in
 * the page's sheet until the window finishes or cancels the page, so the tests compare the sheet
 * and its cells with the rows read back from the table, and the scripted prompter shows what was
 * asked.
 */
#include "calendar/presence.h"
#include "calendar/ui/attendancepage.h"
#include "shell/ui/selectdialogs.h"
#include "calendarfixture.h"
#include "common/clock.h"
#include "scriptedprompter.h"
#include "shell/pages.h"
#include "shell/terminalcontext.h"
#include "shell/ui/mainwindow.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace trovix;
using namespace trovix::calendar;
using namespace trovix::calendar::ui;

namespace {

const QDateTime kNow(QDate(2024, 10, 8), QTime(9, 30));   // a Tuesday; the 3rd is a holiday

// The main window with the attendance page in its place, over a client folder that
// holds every calendar table.
struct Harness {
    // Creates the tables one after the other and stops at the first that fails. The outcome is
    // kept in ok, which each test checks first. Without attendance the table is left out on
    // purpose, and ok is still true.
    explicit Harness(bool withAttendance = true)
    {
        // The clock is installed as a pointer to a member, so the destructor has to take it out
        // again before that member is destroyed.
        Clock::install(&clock);
        const QString f = dir.path();
        ok = dir.isValid()
             && test::calendar::makeResidents(
                 f, {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}})
             && test::calendar::makeHolidays(f, systemHolidaysFileName(), test::calendar::germanHolidays())
             && test::calendar::makeHolidays(f, userHolidaysFileName(), {})
             && test::calendar::makeForms(f, test::calendar::standardForms())
             && (!withAttendance || test::calendar::makeAttendance(f, {}));
        context.programFolder = f + QLatin1Char('/');
        context.settingsFolder = QDir(f).filePath(QStringLiteral("settings"));
        QDir().mkpath(context.settingsFolder);

        shell::ui::MainWindow::Hooks hooks;
        hooks.writeEvent = [this](const QString &line) { lines.append(line); };
        window = std::make_unique<shell::ui::MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        window->screenCleanUp();

        // The page gets plain pointers to the session, the presence test and the messages of the
        // harness; they have to live as long as the page.
        AttendancePage::Environment env;
        env.sheet.session = &dir.session;
        env.sheet.presence = &presence;
        env.sheet.messages = &messages;
        env.sheet.residentsTerm = [] { return QStringLiteral("Betreute"); };
        env.settingsFolder = context.settingsFolder;
        page = new AttendancePage(env);
        shell::ui::PageSetup setup;
        // The window's finishPage() and cancelPage() end up in these two handlers. Their result
        // decides whether the window leaves the page, which is how a failed write keeps it open.
        setup.handlers.save = [this] { return page->finish(); };
        setup.handlers.discardOrKeep = [this] { return page->cancel(); };
        setup.opened = [this](const shell::ProgramButton &, int level) { page->open(level); };
        window->installPage(shell::Page::AnwTabSheet, page, setup);
    }
    ~Harness()
    {
        // The window goes first, while the clock and the other members it uses are still in place.
        // Left to the member's own destruction, it would go only after the clock had been taken
        // out.
        window.reset();
        Clock::install(nullptr);
    }

    void show(int width, int height)
    {
        window->fitToScreen(QRect(0, 0, width, height));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The right is set before the touch because the window passes it on as the level when it opens
    // the page.
    bool openWithRight(int value)
    {
        window->setButtonRight(QStringLiteral("PgmBTN6"), value);
        return window->touchButton(QStringLiteral("PgmBTN6"));
    }
    void touch(int day)
    {
        // Translates the day into its cell; a negative index means the month has no such day. 1
        // October 2024 is a Tuesday and stands in cell 1, behind one empty cell, so in this month
        // day 8 is cell 8.
        const int index = page->sheet().view().cellOfDay(day);
        QVERIFY(index >= 0);
        DayCellWidget *cell = page->cell(index);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    }
    // Reads the table from the folder and not from the sheet, so codes entered but not saved do
    // not appear. Five fields come before the first day: day 8 is field 5 + 7, day 10 is field 5 +
    // 9.
    QList<data::Record> rows() const { return test::readAll(dir.path(), anwesen::fileName()); }

    // The order of the members matters: messages needs prompter and lines, and presence needs the
    // session in dir, so these stand before them and are destroyed after them.
    FixedClock clock{kNow};
    test::ClientFolder dir;
    bool ok = false;
    shell::TerminalContext context;
    test::ScriptedPrompter prompter;
    QStringList lines;
    shell::Messages messages{&prompter, [this](const QString &line) { lines.append(line); }};
    Presence presence{&dir.session};
    std::unique_ptr<shell::ui::MainWindow> window;
    AttendancePage *page = nullptr;
};

// The number 1 and both codes match the one resident the harness writes to the table.
CalendarResident erna()
{
    return {1, QStringLiteral("Müller"), QStringLiteral("Erna"), {QStringLiteral("AN"), QStringLiteral("WE")}};
}

} // namespace

class TestAttendancePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { trovix::test::failOnQtWarnings(); }
    // Opened by its program button, with the button's level; without a resident the
    // page stays empty and writes nothing.
    void opensByItsButton()
    {
        Harness h;
        QVERIFY(h.ok);
        h.show(1024, 768);
        QVERIFY(h.openWithRight(3));
        QCOMPARE(h.window->currentPage(), shell::Page::AnwTabSheet);
        QCOMPARE(h.window->title(), QStringLiteral("An- und Abwesenheiten"));
        QCOMPARE(h.lines, QStringList{QStringLiteral("PGM_Start: An- und Abwesenheiten")});
        QVERIFY(!h.page->sheet().isShown());
        QVERIFY(!h.page->enterButton()->isVisible());
        QCOMPARE(h.rows().size(), 0);

        // the resident list makes someone current: the page follows at once
        h.page->setCurrentResident(erna());
        QVERIFY(h.page->sheet().isShown());
        QCOMPARE(h.page->monthLabel()->text(), QStringLiteral("Oktober 2024"));
        // Showing a resident is itself a write: the month had no record yet, and one is added
        // before any code is entered.
        QCOMPARE(h.rows().size(), 1);
        QVERIFY(h.page->enterButton()->isVisible());
        QCOMPARE(h.page->enterButton()->text(), QStringLiteral("Kalenderkürzel Auswählen und Eintragen"));
        // Level 3 would allow entering, but no day is selected yet.
        QVERIFY(!h.page->enterButton()->isEnabled());
    }

    // 42 cells in six weeks, Monday first, each a touch target whose caption fits, on
    // the narrowest and a wide screen.
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("800") << 800 << 600;
        QTest::newRow("1280") << 1280 << 800;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Harness h;
        QVERIFY(h.ok);
        // Here the resident is known before the page opens, the reverse of opensByItsButton; the
        // page has to show the calendar in either order.
        h.page->setCurrentResident(erna());
        h.show(width, height);
        QVERIFY(h.openWithRight(4));
        // Lets pending layout events run, so that the cells have their final size when they are
        // measured.
        QCoreApplication::processEvents();
        int shown = 0;
        for (int i = 0; i < MonthView::kCells; ++i) {
            DayCellWidget *cell = h.page->cell(i);
            // The names count from 1 with two digits, AnwTag01 to AnwTag42, and are checked for
            // the hidden cells too.
            QCOMPARE(cell->objectName(), QStringLiteral("AnwTag%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            if (!cell->isVisible())
                continue;
            ++shown;
            QVERIFY2(cell->width() >= 48 && cell->height() >= 48,
                     qPrintable(QStringLiteral("%1x%2").arg(cell->width()).arg(cell->height())));
            const QRect area = cell->captionRect();
            // With word wrap the text grows downwards, and a single word too long for the line
            // grows sideways, so both directions are compared.
            const QRect needed = QFontMetrics(cell->captionFont())
                                     .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, cell->cell().caption);
            QVERIFY2(needed.width() <= area.width() && needed.height() <= area.height(),
                     qPrintable(cell->cell().caption));
            // columns: Monday first
            const QDate day(2024, 10, cell->cell().day);
            // 1 October is in cell 1: 1 % 7 is 1, and Tuesday is day 2 of the week, less one gives
            // 1 as well.
            QCOMPARE(i % 7, day.dayOfWeek() - 1);
        }
        // Guards the loop above, which skips hidden cells and would pass if none were visible.
        QCOMPARE(shown, 31);
        // the weeks line up in columns of equal width
        QCOMPARE(h.page->cell(1)->x() - h.page->cell(0)->x(), h.page->cell(8)->x() - h.page->cell(7)->x());
        // Cell 0 is hidden in this month but must keep its place in the grid, as the positions
        // here and above are measured from it.
        QVERIFY(h.page->cell(7)->y() > h.page->cell(0)->y());
        QVERIFY(h.page->enterButton()->height() >= 48);
        QVERIFY(h.page->enterButton()->width()
                >= h.page->enterButton()->fontMetrics().horizontalAdvance(AttendancePage::enterCaption()));
        const QRect holidayBox = h.page->cell(h.page->sheet().view().cellOfDay(3))->dayBoxRect();
        QVERIFY(holidayBox.width() >= 16);
        QCOMPARE(h.page->cell(h.page->sheet().view().cellOfDay(3))->cell().dayHint,
                 QStringLiteral("Tag der Deutschen Einheit"));
    }

    // Touching toggles a day; the button follows the selection and the level.
    void selectionAndRights_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("view only") << 2 << false;
        QTest::newRow("record") << 3 << true;
        QTest::newRow("full") << 4 << true;
    }
    void selectionAndRights()
    {
        QFETCH(int, level);
        QFETCH(bool, enabled);
        Harness h;
        QVERIFY(h.ok);
        h.page->setCurrentResident(erna());
        h.show(1024, 768);
        QVERIFY(h.openWithRight(level));
        // Disabled at every level as long as nothing is selected. Selecting itself works at level
        // 2 too; only the button depends on the right.
        QVERIFY(!h.page->enterButton()->isEnabled());
        h.touch(8);
        QVERIFY(h.page->cell(h.page->sheet().view().cellOfDay(8))->isSelected());
        QCOMPARE(h.page->enterButton()->isEnabled(), enabled);
        h.touch(8);
        QVERIFY(!h.page->cell(h.page->sheet().view().cellOfDay(8))->isSelected());
        QVERIFY(!h.page->enterButton()->isEnabled());
    }

    // The code is chosen in "Bitte wählen ...", written to the selected days and kept
    // at "Fertig".
    void chooseEnterAndFinish()
    {
        Harness h;
        QVERIFY(h.ok);
        h.page->setCurrentResident(erna());
        h.show(1024, 768);
        QVERIFY(h.openWithRight(3));
        h.touch(8);
        h.touch(9);

        QStringList seen;
        QString title;
        QList<int> widths;
        // Has to be set up before the click, since the click returns only when the dialog is
        // closed. The function therefore runs inside click(), while the locals it fills still
        // exist, and *ran tells afterwards that the dialog did appear.
        auto ran = test::whenShown<trovix::shell::ui::TTouch_SelOneItemForm>([&](trovix::shell::ui::TTouch_SelOneItemForm *dialog) {
            QTreeWidget *list = dialog->list();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                seen << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
            title = dialog->findChild<QLabel *>(QStringLiteral("TitleLine"))->text();
            widths = {list->columnWidth(0), list->columnWidth(1)};
            // The second entry is KH, as the list is sorted by code.
            list->setCurrentItem(list->topLevelItem(1));
            dialog->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        h.page->enterButton()->click();
        QVERIFY(*ran);
        QCOMPARE(title, QStringLiteral("Bitte wählen ..."));
        QCOMPARE(widths, (QList<int>{100, 369}));
        // the forms offered in the calendar, sorted by code; "entlassen" is not one
        QCOMPARE(seen, (QStringList{QStringLiteral("AN|anwesend"), QStringLiteral("KH|Krankenhausaufenthalt"),
                                    QStringLiteral("UR|Urlaub"), QStringLiteral("WE|Wochenende zu Hause")}));
        // The chosen code is on the cell at once and the selection is used up, which disables the
        // button again. The table still holds the old code until the page is finished.
        DayCellWidget *eighth = h.page->cell(h.page->sheet().view().cellOfDay(8));
        QCOMPARE(eighth->cell().caption, QStringLiteral("KH (Krankenhausaufenthalt)"));
        QCOMPARE(eighth->cell().tone, Tone::Blue);
        QVERIFY(!eighth->isSelected());
        QVERIFY(!h.page->enterButton()->isEnabled());
        QCOMPARE(h.rows()[0][5 + 7].toString(), QStringLiteral("AN"));   // not yet written

        QVERIFY(h.window->finishPage());
        QCOMPARE(h.window->currentPage(), shell::Page::PGMSelectSheet);
        QCOMPARE(h.rows()[0][5 + 7].toString(), QStringLiteral("KH"));
        QCOMPARE(h.rows()[0][5 + 8].toString(), QStringLiteral("KH"));
        QVERIFY(h.prompter.shown.isEmpty());
        // The presence test goes by the saved codes: KH on the 8th, the fixed today, makes the
        // resident absent.
        QVERIFY(!h.presence.isPresent(1, kNow.date()));
    }

    // Cancelling the choice changes nothing; "Abbruch" asks about changes.
    void cancelChoiceAndPage()
    {
        Harness h;
        QVERIFY(h.ok);
        h.page->setCurrentResident(erna());
        h.show(1024, 768);
        QVERIFY(h.openWithRight(3));
        h.touch(10);
        auto ran = test::whenShown<trovix::shell::ui::TTouch_SelOneItemForm>([](trovix::shell::ui::TTouch_SelOneItemForm *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("AbbruchBtn"))->click();
        });
        h.page->enterButton()->click();
        QVERIFY(*ran);
        QVERIFY(!h.page->sheet().hasPendingChanges());
        // The selection survives a cancelled choice, so the user can press the button again
        // without touching the day anew.
        QVERIFY(h.page->cell(h.page->sheet().view().cellOfDay(10))->isSelected());

        // Takes the place of the dialog and answers at once, so no window has to be operated from
        // here on.
        h.page->setChooser([](const QList<QPair<QString, QString>> &, QWidget *) { return QStringLiteral("UR"); });
        h.page->enterButton()->click();
        QVERIFY(h.page->sheet().hasPendingChanges());
        // The answer is queued before cancelPage(), which asks the question while it runs. "No"
        // drops UR, so day 10 keeps AN, and the page closes.
        h.prompter.answers << shell::ResultNo;
        h.window->cancelPage();
        QCOMPARE(h.prompter.texts(), QStringList{QStringLiteral("Änderungen speichern?          ")});
        QCOMPARE(h.rows()[0][5 + 9].toString(), QStringLiteral("AN"));
        QCOMPARE(h.window->currentPage(), shell::Page::PGMSelectSheet);
    }

    // "Abbruch", "Ja", and the month record cannot be written: the page stays open with
    // the codes, so that "Fertig" can write them once the table is free again.
    void cancelKeepsThePageWhenSavingFails()
    {
        Harness h;
        QVERIFY(h.ok);
        // A short wait for locked tables, so that the write that is meant to fail does so quickly.
        h.dir.session.setLockWait(100);
        h.page->setCurrentResident(erna());
        h.show(1024, 768);
        QVERIFY(h.openWithRight(3));
        h.touch(10);
        h.page->setChooser([](const QList<QPair<QString, QString>> &, QWidget *) { return QStringLiteral("UR"); });
        h.page->enterButton()->click();
        QVERIFY(h.page->sheet().hasPendingChanges());

        // Taken only now, because opening the page and adding the month record need the table
        // themselves.
        test::calendar::HeldTableLock hung(h.dir.filePath(anwesen::fileName()));
        QVERIFY2(hung.isHeld(), qPrintable(hung.error()));
        h.prompter.answers << shell::ResultYes;
        h.window->cancelPage();
        hung.release();
        // Two messages: the question about saving, then the error. As the page stays open, its
        // protocol does too, and no end of the program is logged.
        QCOMPARE(h.prompter.shown.size(), 2);
        QCOMPARE(h.prompter.shown.last().kind, shell::MessageKind::Error);
        QCOMPARE(h.window->currentPage(), shell::Page::AnwTabSheet);
        QVERIFY(h.window->protocol().isOpen());
        QVERIFY(!h.lines.contains(QStringLiteral("PGM_End(Cancel): An- und Abwesenheiten")));
        QCOMPARE(h.page->sheet().code(10), QStringLiteral("UR"));

        // With the lock released the same codes are written without being entered again.
        QVERIFY(h.window->finishPage());
        QCOMPARE(h.rows()[0][5 + 9].toString(), QStringLiteral("UR"));
        QCOMPARE(h.window->currentPage(), shell::Page::PGMSelectSheet);
    }

    // Without the attendance table: the error, an empty page, nothing written.
    void missingAttendanceTable()
    {
        Harness h(false);
        QVERIFY(h.ok);
        h.page->setCurrentResident(erna());
        h.show(1024, 768);
        QVERIFY(h.openWithRight(3));
        // "Betreute" in the text is the term the harness supplies through residentsTerm.
        QCOMPARE(h.prompter.texts(),
                 QStringList{QStringLiteral("Die Datei Anwesenheit Betreute wurde nicht gefunden. Abbruch!")});
        QVERIFY(!h.page->sheet().isShown());
        QVERIFY(!h.page->enterButton()->isVisible());
        // The page must not create the missing table on its own.
        QVERIFY(!QFileInfo::exists(QDir(h.dir.path()).filePath(anwesen::fileName())));
    }
};

// The tests work with widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestAttendancePage)
#include "tst_attendancepage.moc"
