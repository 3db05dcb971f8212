// The widget side of the protocol frame, as every protocol page gets it: a drinking page
// built only of its own fields on the binding, in the terminal's window, opened by its
// program button. Touches go to the page's controls; what the frame decides shows on
// them: the record, the edit guard and own-record rule, the navigator, "Neu" with a
// pending change, "STORNIERT" and Info, the keyboard and the time pad, the resident
// change and a record changed on another terminal.
#include "drinkingcase.h"
#include "protocolwindow.h"
#include "qtwarnings.h"
#include "whenshown.h"

#include "protocols/ui/protocolpage.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/timepad.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace trovix;
using namespace trovix::protocols;
using namespace trovix::protocols::ui;
using namespace trovix::test;
using namespace trovix::test::drinkingcase;
using shell::Page;

namespace {

// What the next issues' pages look like: the frame's page, its fields, nothing else.
class DrinkingPage : public ProtocolPage {
public:
    // The object names are the contract with the tests: BindingFixture finds every control by its
    // name, so renaming one here breaks the accessors and touch() below.
    DrinkingPage(ProtocolFrame &frame, ProtocolBinding::Environment environment)
        : ProtocolPage(frame, std::move(environment))
    {
        auto *layout = new QVBoxLayout(this);
        // The entry fields sit in a widget of their own, so that only they become the guarded
        // area. The record bar stays outside it and its navigator keeps working on a record that
        // may not be edited.
        auto *fields = new QWidget(this);
        auto *row = new QHBoxLayout(fields);
        auto *time = new QLineEdit(fields);
        time->setObjectName(QStringLiteral("Trink_Uhrzeit"));
        auto *amount = new QLineEdit(fields);
        amount->setObjectName(QStringLiteral("Trink_Einfuhr"));
        auto *drinks = new QComboBox(fields);
        drinks->setObjectName(QStringLiteral("Trink_Was"));
        auto *down = new QToolButton(fields);
        down->setObjectName(QStringLiteral("Trink_Was_DownBTN"));
        auto *remark = new QPlainTextEdit(fields);
        remark->setObjectName(QStringLiteral("Trink_Memo"));
        auto *author = new QLabel(fields);
        author->setObjectName(QStringLiteral("Trink_Kuerzel"));
        // The element type is spelled out because the pointers are of different classes and a
        // plain braced list would have no common type to deduce.
        for (QWidget *w : std::initializer_list<QWidget *>{time, amount, drinks, down, remark, author})
            row->addWidget(w);
        layout->addWidget(fields);
        // The names are taken by position: the position label first, then First, Prior, Next and
        // Last. This short list gives a bar without New, Storno and Mail; the history bar below
        // adds those three.
        layout->addWidget(binding().createRecordBar(
            this, {QStringLiteral("DBStatusLabel5"), QStringLiteral("Trink_FirstBTN1"), QStringLiteral("Trink_PriorBTN1"),
                   QStringLiteral("Trink_NextBTN1"), QStringLiteral("Trink_LastBTN1")}));
        binding().addGuardedArea(fields);
        // Entry::Time is what sends a touch on this field to the time pad. The amount is bound
        // without it and gets the keyboard window, as keyboardAndTimePad() checks.
        binding().bindEdit(time, QStringLiteral("Uhrzeit"), Entry::Time);
        binding().bindEdit(amount, QStringLiteral("Einfuhr"));
        // The drop-down button is handed over together with its combo box, so the binding can open
        // the list from it and shut both on a record that may not be edited.
        binding().bindCombo(drinks, QStringLiteral("Angebot"), down);
        binding().bindMemo(remark, QStringLiteral("Bemerkung"));
        binding().bindLabel(author, QStringLiteral("KUERZEL"));

        // Created without a parent because it is not part of this page's layout: install() passes
        // it to the window as a page of its own.
        history = new QWidget;
        history->setObjectName(QStringLiteral("TrinkTabHistorie"));
        auto *historyLayout = new QVBoxLayout(history);
        historyLayout->addStretch(1);
        // A second bar on the same binding. Both bars follow one table position, so a move on
        // either must show on the other.
        historyLayout->addWidget(binding().createRecordBar(
            history, {QStringLiteral("DBStatusLabel6"), QStringLiteral("Trink_FirstBTN2"), QStringLiteral("Trink_PriorBTN2"),
                      QStringLiteral("Trink_NextBTN2"), QStringLiteral("Trink_LastBTN2"), QStringLiteral("NewBTN2"),
                      QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")}));
    }

    // Set by the constructor and public because install() needs it for the history tab.
    QWidget *history = nullptr;
};

// Turns away every keyboard window that comes up while it lives, and remembers whether
// one did: the window runs its own loop, which would otherwise wait for a finger.
class KeyboardCatcher {
public:
    // A timer does the watching because the keyboard window's own loop holds up the test's code
    // but still delivers timer events. The handler captures this; m_poll is a member, so the
    // connection ends together with the object.
    KeyboardCatcher()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *keys = qobject_cast<shell::KeyboardWindow *>(w); keys && keys->isVisible()) {
                    caught = true;
                    // Rejecting the window ends its loop, and the click that opened it can return
                    // to the test.
                    keys->reject();
                }
        });
        // Polls every 5 ms, so a window is turned away soon after it shows.
        m_poll.start(5);
    }
    // Never set back to false: one catcher answers for one click, and a second check needs a new
    // one.
    bool caught = false;

private:
    QTimer m_poll;
};

// Adds the frame and the drinking page to the terminal's window. A test calls its steps in a fixed
// order: write() the tables, install(), open(), then touch controls and compare.
class BindingFixture : public ProtocolWindow {
public:
    // The window has to go first. Members of this class are destroyed before those of the base, so
    // without the reset the frame would be gone while the window still held a page that refers to
    // it.
    ~BindingFixture() { window.reset(); }

    // Level 3 is the right with which records can be edited; editableFlags() passes 2 for view
    // only. A failed QVERIFY in here leaves install() only, and the calling test runs on.
    void install(int rightLevel = 3, protocols::ProtocolDescription description = drinking())
    {
        // The frame comes before the page, whose constructor takes a reference to it.
        frame = std::make_unique<ProtocolFrame>(windowEnvironment(), std::move(description));
        page = new DrinkingPage(*frame, bindingEnvironment());
        shell::ui::PageSetup setup = protocolPageSetup(page, *window);
        // Links the sheet to its history tab. It has to be set before installPage() receives the
        // setup.
        setup.historyTab = Page::TrinkTabHistorie;
        window->installPage(Page::TrinkTabSheet, page, setup);
        window->installPage(Page::TrinkTabHistorie, page->history, protocolHistorySetup(page));
        window->setButtonRight(QStringLiteral("PgmBTN8"), rightLevel);
        window->show();
        // touch() insists on visible buttons, so the window must really be on the screen before a
        // test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Both halves count: the button must accept the touch and the frame must have opened. An open
    // frame does not imply an open table, see missingTable().
    bool open() { return window->touchButton(QStringLiteral("PgmBTN8")) && frame->isOpen(); }

    QLineEdit *amount() const { return named<QLineEdit>(QStringLiteral("Trink_Einfuhr")); }
    QLineEdit *time() const { return named<QLineEdit>(QStringLiteral("Trink_Uhrzeit")); }
    QComboBox *drinks() const { return named<QComboBox>(QStringLiteral("Trink_Was")); }
    QToolButton *dropDown() const { return named<QToolButton>(QStringLiteral("Trink_Was_DownBTN")); }
    QPlainTextEdit *remark() const { return named<QPlainTextEdit>(QStringLiteral("Trink_Memo")); }
    // Reads the sheet's own bar; the history bar has its label under DBStatusLabel6.
    QString indicator() const { return named<QLabel>(QStringLiteral("DBStatusLabel5"))->text(); }
    // Checks first that a finger could reach the button, since a click on a hidden or disabled one
    // would pass silently. On failure only touch() is left, with the button's name as the message.
    void touch(const QString &name) const
    {
        auto *button = named<QAbstractButton>(name);
        QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Typed on a real keyboard into the field, then the field is left.
    void type(QLineEdit *edit, const QString &text) const
    {
        // Selecting everything makes the typed text replace the old: "250" over "200" gives "250",
        // not "200250". Return then makes the line edit report the end of editing, which hands the
        // text to the frame.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The enabled states in the order First, Prior, Next, Last. The set picks the bar: "Prior"
    // with set 2 reads Trink_PriorBTN2.
    QList<bool> navigator(int set = 1) const
    {
        QList<bool> out;
        for (const char *b : {"First", "Prior", "Next", "Last"})
            out << named<QPushButton>(QStringLiteral("Trink_%1BTN%2").arg(QLatin1String(b)).arg(set))->isEnabled();
        return out;
    }

    // Owned here and referred to by the page, so it must outlive the window; the destructor sees
    // to that.
    std::unique_ptr<ProtocolFrame> frame;
    DrinkingPage *page = nullptr;
};

} // namespace

// Each test builds its own fixture on the stack, so no table, window or prompt answer carries over
// to the next.
class TestProtocolBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every test function and again before every data row, so each run
    // starts with the warning check in place.
    void init() { failOnQtWarnings(); }

    void opensOnTheResidentsLastRecord()
    {
        BindingFixture f;
        // Resident 7 has three records here, with the amounts 100, 150 and 200; resident 8 has
        // two. The page has to open on the 200, the last of resident 7.
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        QCOMPARE(f.window->currentPage(), Page::TrinkTabSheet);
        QCOMPARE(f.amount()->text(), QStringLiteral("200"));
        QCOMPARE(f.time()->text(), QStringLiteral("08:00"));
        QCOMPARE(f.named<QLabel>(QStringLiteral("Trink_Kuerzel"))->text(), QStringLiteral("SB"));
        QCOMPARE(f.indicator(), QStringLiteral("Datensatz 3 von 3"));
        QCOMPARE(f.named<QLabel>(QStringLiteral("DBStatusLabel6"))->text(), QStringLiteral("Datensatz 3 von 3"));
        // On the last record the way back is open and the way forward is shut, on both bars alike.
        QCOMPARE(f.navigator(), (QList<bool>{true, true, false, false}));
        QCOMPARE(f.navigator(2), (QList<bool>{true, true, false, false}));
        QVERIFY(f.named<QPushButton>(QStringLiteral("NewBTN"))->isEnabled());
        QVERIFY(f.named<QPushButton>(QStringLiteral("StornoBTN"))->isEnabled());
        // Nothing forwards the record yet: no button that would do nothing.
        QVERIFY(!f.named<QPushButton>(QStringLiteral("MailBTN"))->isVisibleTo(f.window.get()));
        QCOMPARE(f.drinks()->currentText(), QStringLiteral("Tee"));
        QCOMPARE(f.window->protocol().help().topic, QStringLiteral("0011"));
    }

    void navigatorFollowsThePosition()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        f.touch(QStringLiteral("Trink_FirstBTN1"));
        QCOMPARE(f.amount()->text(), QStringLiteral("100"));
        QCOMPARE(f.indicator(), QStringLiteral("Datensatz 1 von 3"));
        QCOMPARE(f.navigator(), (QList<bool>{false, false, true, true}));
        f.touch(QStringLiteral("Trink_NextBTN1"));
        QCOMPARE(f.amount()->text(), QStringLiteral("150"));
        // Record 2 of 3 is the only position with all four buttons enabled.
        QCOMPARE(f.navigator(), (QList<bool>{true, true, true, true}));
        // The history page's navigator moves the same table.
        QVERIFY(f.window->showTab(Page::TrinkTabHistorie));
        QCOMPARE(f.navigator(2), (QList<bool>{true, true, true, true}));
        f.touch(QStringLiteral("Trink_LastBTN2"));
        QCOMPARE(f.amount()->text(), QStringLiteral("200"));
        QCOMPARE(f.named<QLabel>(QStringLiteral("DBStatusLabel6"))->text(), QStringLiteral("Datensatz 3 von 3"));
        // The move was made on the second bar, so reading the first one proves that it follows
        // too.
        QCOMPARE(f.navigator(1), (QList<bool>{true, true, false, false}));
    }

    // The signed-on user is SB. Without KZ5 an own record stays editable whatever its day; with
    // KZ5 only today's does. Another user's record is shut, but its remark stays open. Cancelling
    // or a view-only right shuts the remark as well.
    void editableFlags_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("kz5");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("editable");      // edits, drop-down
        QTest::addColumn<bool>("tag9");          // the remark (tag 9)
        QTest::addColumn<bool>("dropDown");      // the own-record rule on the drop-down button
        QTest::newRow("own of today") << "SB" << 0 << false << false << 3 << true << true << true;
        QTest::newRow("own of today, KZ5") << "SB" << 0 << false << true << 3 << true << true << true;
        QTest::newRow("own of yesterday") << "SB" << 1 << false << false << 3 << true << true << true;
        // One day old is enough under KZ5: the fields close, the remark does not.
        QTest::newRow("own of yesterday, KZ5") << "SB" << 1 << false << true << 3 << false << true << false;
        QTest::newRow("another user's") << "MK" << 0 << false << false << 3 << false << true << false;
        QTest::newRow("another user's, KZ5") << "MK" << 0 << false << true << 3 << false << true << false;
        QTest::newRow("own cancelled") << "SB" << 0 << true << false << 3 << false << false << false;
        // The own-record rule alone would open the button here, but the record is not editable.
        // The test joins the two, true && false, and expects the button shut.
        QTest::newRow("own cancelled, KZ5") << "SB" << 0 << true << true << 3 << false << false << true;
        QTest::newRow("own cancelled of yesterday, KZ5") << "SB" << 1 << true << true << 3 << false << false << false;
        QTest::newRow("own, view only") << "SB" << 0 << false << false << 2 << false << false << true;
    }
    void editableFlags()
    {
        QFETCH(QString, author);
        QFETCH(int, daysAgo);
        QFETCH(bool, cancelled);
        QFETCH(bool, kz5);
        QFETCH(int, level);
        QFETCH(bool, editable);
        QFETCH(bool, tag9);
        QFETCH(bool, dropDown);
        BindingFixture f;
        // The switch goes in before install(), so that it is in force when the page shows its
        // first record.
        if (kz5)
            f.switches.insert(5);
        // A single record, so the page opens on it. One day ago is yesterday; the "1" marks the
        // record cancelled, and the null string leaves it valid.
        QVERIFY(f.write(drinkingTable(),
                        {drink(7, f.today().addDays(-daysAgo), author, 120, cancelled ? QStringLiteral("1") : QString())}));
        f.install(level);
        QVERIFY(f.open());
        // Text fields are closed by read-only, which keeps their text legible, while the combo box
        // and the button are closed by disabling. Hence the negation on some lines only.
        QCOMPARE(!f.amount()->isReadOnly(), editable);
        QCOMPARE(!f.time()->isReadOnly(), editable);
        QCOMPARE(f.drinks()->isEnabled(), editable);
        QCOMPARE(!f.remark()->isReadOnly(), tag9);
        QCOMPARE(f.dropDown()->isEnabled(), dropDown && editable);
        // A read-only field opens no keyboard either.
        f.keyboard = {};
        // Must exist before the click: on an editable field the keyboard window comes up and would
        // hold the test.
        const KeyboardCatcher catcher;
        QTest::mouseClick(f.amount(), Qt::LeftButton);
        // Lets whatever the click has queued run before the result is read.
        QCoreApplication::processEvents();
        // Works in both directions: a closed field must open no keyboard, and an editable one
        // must.
        QCOMPARE(catcher.caught, editable);
    }

    void cancelledRecordShowsStorniert()
    {
        BindingFixture f;
        // The reason belongs to the cancelled record by date, program and user, and is what Info
        // has to show further down.
        QVERIFY(f.write(demo::tables::pdStornoInfo(),
                        {{{QStringLiteral("Datum"), f.today()}, {QStringLiteral("PGMName"), QStringLiteral("Trinkprotokoll")},
                          {QStringLiteral("Kuerzel"), QStringLiteral("SB")}, {QStringLiteral("Grund"), QStringLiteral("doppelt")}}}));
        // The cancelled record comes first and the valid one last. The page opens on the last, so
        // the test starts without the marker and reaches it by one step back.
        QVERIFY(f.write(drinkingTable(), {drink(7, f.today(), QStringLiteral("SB"), 120, QStringLiteral("1")),
                                          drink(7, f.today(), QStringLiteral("SB"), 130)}));
        f.install();
        QVERIFY(f.open());
        QVERIFY(!f.cancelledMarkerShown());
        QVERIFY(!f.infoEnabled());
        QVERIFY(f.named<QPushButton>(QStringLiteral("StornoBTN"))->isEnabled());
        f.touch(QStringLiteral("Trink_PriorBTN1"));
        QVERIFY(f.cancelledMarkerShown());
        QVERIFY(f.infoEnabled());
        QVERIFY(!f.named<QPushButton>(QStringLiteral("StornoBTN"))->isEnabled());
        QTest::mouseClick(f.window->infoButton(), Qt::LeftButton);
        QCOMPARE(f.shownInfos.size(), 1);
        QCOMPARE(f.shownInfos.first().grund, QStringLiteral("doppelt"));
        QCOMPARE(f.shownInfos.first().program, QStringLiteral("Trinkprotokoll"));
        f.touch(QStringLiteral("Trink_NextBTN1"));
        QVERIFY(!f.cancelledMarkerShown());
        QVERIFY(!f.infoEnabled());
        // The page ends: the window's bars are its own again.
        f.touch(QStringLiteral("Trink_PriorBTN1"));
        // Ends the page while the cancelled record is showing; only then is there a marker for the
        // window to take down.
        QVERIFY(f.window->finishPage());
        QVERIFY(!f.cancelledMarkerShown());
    }

    void cancelButtonCancelsTheRecordShown()
    {
        BindingFixture f;
        QVERIFY(f.write(demo::tables::pdStornoInfo(), {}));
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        // The answer is laid ready before the touch, because the question is asked and answered
        // within the click.
        f.prompter.answers = {shell::ResultYes};
        f.touch(QStringLiteral("StornoBTN"));
        QCOMPARE(f.prompter.texts(), QStringList{services::Storno::confirmOneText()});
        QVERIFY(f.cancelledMarkerShown());
        // The record shown is also the last row of the table, so last() reads the one just
        // cancelled.
        QCOMPARE(f.rows(QStringLiteral("PD_TrinkProt.DB")).last().value(QStringLiteral("STORNOID")).toString(),
                 QStringLiteral("1"));
        // A cancelled record offers no second cancelling and takes no more entries.
        QVERIFY(!f.named<QPushButton>(QStringLiteral("StornoBTN"))->isEnabled());
        QVERIFY(f.amount()->isReadOnly());
    }

    // An empty answer list stands for a prompt nobody touches. It then takes its default, Yes, so
    // the amount is stored as 250; only "Nein" leaves the old 200.
    void newAsksAboutAPendingChange_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("leftTheField");
        QTest::addColumn<int>("stored");
        QTest::newRow("nobody answers within 5 s: kept") << QList<int>{} << true << 250;
        QTest::newRow("Ja") << QList<int>{shell::ResultYes} << true << 250;
        QTest::newRow("Nein") << QList<int>{shell::ResultNo} << true << 200;
        QTest::newRow("typed, field not left, nobody answers") << QList<int>{} << false << 250;
    }
    void newAsksAboutAPendingChange()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, leftTheField);
        QFETCH(int, stored);
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        if (leftTheField) {
            f.type(f.amount(), QStringLiteral("250"));
            QVERIFY(f.frame->isEditing());
        } else {
            // setText() does not report an end of editing, so the new amount stands in the widget
            // alone. "Neu" must still notice it and ask.
            f.amount()->setText(QStringLiteral("250"));
        }
        f.prompter.answers = answers;
        f.touch(QStringLiteral("NewBTN"));
        // Comparing the whole list also proves that the question came exactly once.
        QCOMPARE(f.prompter.texts(), QStringList{shell::saveChangesQuestion()});
        QCOMPARE(f.prompter.shown.first().defaultResult, int(shell::ResultYes));
        QCOMPARE(f.prompter.shown.first().closeMs, 5000);
        // Row 5 is the record edited before "Neu", not the new one, which is still being inserted
        // at this point.
        QCOMPARE(einfuhrOf(f, 5), stored);
        QVERIFY(f.frame->isInserting());
        QCOMPARE(f.indicator(), QStringLiteral("neuer Datensatz"));
        QCOMPARE(f.amount()->text(), QString());
        QVERIFY(!f.amount()->isReadOnly());
    }

    void newOnTheHistoryTabGoesBackFirst()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        QVERIFY(f.window->showTab(Page::TrinkTabHistorie));
        QCOMPARE(f.window->currentPage(), Page::TrinkTabHistorie);
        f.touch(QStringLiteral("NewBTN2"));
        QCOMPARE(f.window->currentPage(), Page::TrinkTabSheet);
        // The window and the protocol each keep their own idea of the tab, and both have to be
        // back on the sheet.
        QCOMPARE(f.window->protocol().activeTab(), Page::TrinkTabSheet);
        QVERIFY(f.frame->isInserting());
        // "Fertig" writes the new record with its stamps.
        f.type(f.amount(), QStringLiteral("90"));
        QVERIFY(f.window->finishPage());
        // Only the amount was typed. User, shift and the time 09:15 have to come from the frame
        // when it makes the record.
        const auto last = f.rows(QStringLiteral("PD_TrinkProt.DB")).last();
        QCOMPARE(last.value(QStringLiteral("EINFUHR")).toInt(), 90);
        QCOMPARE(last.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
        QCOMPARE(last.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
        QCOMPARE(last.value(QStringLiteral("UHRZEIT")).toTime(), QTime(9, 15));
        QVERIFY(f.events.contains(QStringLiteral("PGM_End(OK): Trinkprotokoll")));
    }

    void missingTable()
    {
        BindingFixture f;
        // No write() before this, so the table does not exist. The page opens all the same, empty
        // and locked.
        f.install();
        QVERIFY(f.open());
        QVERIFY(!f.frame->tableOpen());
        QVERIFY(!f.named<QPushButton>(QStringLiteral("NewBTN"))->isEnabled());
        QCOMPARE(f.navigator(), (QList<bool>{false, false, false, false}));
        QCOMPARE(f.indicator(), QString());
        QVERIFY(f.amount()->isReadOnly());
        // Called directly, since the disabled button cannot be touched. It has to refuse by itself
        // and without a prompt.
        QVERIFY(!f.page->binding().NewBTNClick());
        QVERIFY(f.prompter.shown.isEmpty());
    }

    void keyboardAndTimePad()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        f.keyboard = {};   // the keyboard window
        QVERIFY(f.open());
        QString caption;
        bool digitsOnly = false;
        // Registered before the click, because the window's loop runs until somebody accepts it.
        // The lambda does that, and the flag it returns turns true once the lambda has run.
        const auto typed = whenShown<shell::KeyboardWindow>([&](shell::KeyboardWindow *keys) {
            caption = keys->caption();
            auto *input = qobject_cast<QLineEdit *>(keys->inputField());
            QCOMPARE(input->text(), QStringLiteral("200"));
            // The window starts with the field's 200; without clearing it the digits would be
            // added to that.
            input->clear();
            // Letters are refused by the digits-only field.
            QTest::keyClicks(input, QStringLiteral("2x5"));
            // From "2x5" the x is dropped and "25" remains; the "0" that follows makes the 250
            // expected below.
            digitsOnly = input->text() == QStringLiteral("25");
            QTest::keyClicks(input, QStringLiteral("0"));
            keys->accept();
        });
        QTest::mouseClick(f.amount(), Qt::LeftButton);
        QTRY_VERIFY(*typed);
        QCOMPARE(caption, QStringLiteral("Eingabe -> Einfuhr"));
        QVERIFY(digitsOnly);
        // Retried, because the value may reach the frame only after the window has closed and
        // events have run.
        QTRY_COMPARE(f.frame->value(u"Einfuhr").toInt(), 250);
        QCOMPARE(f.amount()->text(), QStringLiteral("250"));
        QVERIFY(f.events.contains(QStringLiteral("Keyboard Show: Trink_Einfuhr")));

        // The pad puts the time together from an hour key and a minute key: "7" and ":50" give
        // 07:50.
        const auto picked = whenShown<shell::TimePad>([](shell::TimePad *pad) {
            pad->press(QStringLiteral("7"));
            pad->press(QStringLiteral(":50"));
            pad->accept();
        });
        QTest::mouseClick(f.time(), Qt::LeftButton);
        QTRY_VERIFY(*picked);
        QTRY_COMPARE(f.frame->value(u"Uhrzeit").toTime(), QTime(7, 50));
        QCOMPARE(f.time()->text(), QStringLiteral("07:50"));
        QVERIFY(f.window->finishPage());
        const auto last = f.rows(QStringLiteral("PD_TrinkProt.DB")).last();
        QCOMPARE(last.value(QStringLiteral("EINFUHR")).toInt(), 250);
        QCOMPARE(last.value(QStringLiteral("UHRZEIT")).toTime(), QTime(7, 50));
    }

    void refusedEntryShowsTheRecordAgain()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        // Two commas can be read as no number. The entry must be refused with a message and leave
        // the record out of editing.
        f.type(f.amount(), QStringLiteral("12,5,3"));
        QCOMPARE(f.prompter.texts(),
                 QStringList{QStringLiteral("Die Eingabe \"12,5,3\" ist für \"Einfuhr\" kein gültiger Wert und wurde nicht "
                                            "übernommen.")});
        QCOMPARE(f.amount()->text(), QStringLiteral("200"));
        QVERIFY(!f.frame->isEditing());
        // "Fertig" has nothing to write and ends the page.
        QVERIFY(f.window->finishPage());
        QCOMPARE(einfuhrOf(f, 5), 200);
    }

    void dropDownAndSelectionList()
    {
        BindingFixture f;
        // The other user's record comes first and the own one last, so the page opens on one that
        // may be edited.
        QVERIFY(f.write(drinkingTable(), {drink(7, f.today(), QStringLiteral("MK"), 100),
                                          drink(7, f.today(), QStringLiteral("SB"), 120)}));
        // Written before the page opens, so the combo box is filled from it: three lines, with
        // "Kakao" at index 2.
        QVERIFY(writeBytes(f.clientFolder() + QStringLiteral("/CBO77.CBO"), QByteArray("Wasser\r\nTee\r\nKakao\r\n")));
        f.install();
        QVERIFY(f.open());
        QCOMPARE(f.drinks()->count(), 3);
        QCOMPARE(f.drinks()->itemText(2), QStringLiteral("Kakao"));
        f.touch(QStringLiteral("Trink_Was_DownBTN"));
        QTRY_VERIFY(f.drinks()->view()->isVisible());
        f.drinks()->hidePopup();
        f.drinks()->setCurrentIndex(2);
        // Changing the index in code does not emit activated(); that signal stands for a choice by
        // the user, so the test sends it itself.
        Q_EMIT f.drinks()->activated(2);
        QCOMPARE(f.frame->value(u"Angebot").toString(), QStringLiteral("Kakao"));
        QVERIFY(f.frame->isEditing());
        // Another user's record: the button stays shut.
        f.prompter.answers = {shell::ResultNo};
        // Moving on with the unsaved "Kakao" raises the save question. The "Nein" laid ready drops
        // the change, and the move still goes through.
        f.touch(QStringLiteral("Trink_PriorBTN1"));
        QVERIFY(!f.dropDown()->isEnabled());
        QVERIFY(!f.drinks()->isEnabled());
        QCOMPARE(f.drinks()->currentText(), QStringLiteral("Tee"));
    }

    void storedValueOutsideTheList()
    {
        BindingFixture f;
        demo::NamedRow row = drink(7, f.today(), QStringLiteral("SB"), 100);
        // The binding is by reference, so the row itself is changed before it is written.
        for (auto &[name, value] : row)
            if (name == QLatin1String("Angebot"))
                value = QStringLiteral("Brühe");
        QVERIFY(f.write(drinkingTable(), {row}));
        f.install();
        QVERIFY(f.open());
        QCOMPARE(f.drinks()->currentText(), QStringLiteral("Brühe"));
        // The foreign value is displayed but not added to the list, so it cannot be picked for
        // another record.
        QCOMPARE(f.drinks()->count(), 3);
    }

    void residentChangeRefilters()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        f.type(f.amount(), QStringLiteral("210"));
        // The resident changes first, so that the filter call already finds number 8 as the
        // current one.
        f.resident.intnr = 8;
        QVERIFY(f.window->SetCurrentDBFilter(8));
        // What was typed for resident 7 is his; the page now shows resident 8.
        QCOMPARE(einfuhrOf(f, 5), 210);
        // Resident 8 has two records and the page goes to the last. It was written by AH, so the
        // own-record rule locks it.
        QCOMPARE(f.indicator(), QStringLiteral("Datensatz 2 von 2"));
        QCOMPARE(f.amount()->text(), QStringLiteral("900"));
        QCOMPARE(f.named<QLabel>(QStringLiteral("Trink_Kuerzel"))->text(), QStringLiteral("AH"));
        QVERIFY(f.amount()->isReadOnly());
    }

    void changedOnAnotherTerminal()
    {
        BindingFixture f;
        QVERIFY(f.write(drinkingTable(), twoResidents(f.today())));
        f.install();
        QVERIFY(f.open());
        // Row 5 now holds 333 in the table while the page still shows 200.
        QVERIFY(f.otherTerminalEdits(QStringLiteral("PD_TrinkProt.DB"), 5, QStringLiteral("Einfuhr"), 333));
        f.type(f.amount(), QStringLiteral("250"));
        QCOMPARE(f.prompter.texts(), QStringList{ProtocolFrame::changedElsewhereText()});
        // The other terminal's value wins: the typed 250 is dropped and the page shows the record
        // as it now stands.
        QCOMPARE(f.amount()->text(), QStringLiteral("333"));
        QVERIFY(!f.frame->isEditing());
        QVERIFY(f.window->finishPage());
        QCOMPARE(einfuhrOf(f, 5), 333);
    }
};

// The application object has to exist before any widget, and so before the first fixture is built.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestProtocolBinding test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_protocolbinding.moc"
