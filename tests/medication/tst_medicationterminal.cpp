// The medication pages in the running terminal on the demo tree, driven by touches on
// their widgets: the morning round of station 1 prepared, given, an as-needed dose
// given, all three seen on the history pages, the stock booked and the log written.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "medication/administrationpage.h"
#include "medication/asneeded.h"
#include "medication/preparationpage.h"
#include "medication/ui/administrationpage.h"
#include "medication/ui/daypicker.h"
#include "medication/ui/medbuttongrid.h"
#include "medication/ui/medhistorypage.h"
#include "medication/ui/preparationpage.h"
#include "residents/residentlist.h"
#include "qtwarnings.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "shell/ui/timepad.h"
#include "medterminal.h"
#include "terminalfixture.h"
#include "touchchecks.h"
#include "whenshown.h"

#include "data/worklocks.h"
#include "services/storno.h"
#include "services/ui/stornodialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>

using namespace trovix;
using namespace trovix::test;
using grids::Range;

namespace {

// The clock object is shared by all test functions. Tests that move it set it back to this value
// at their end, so that the next one starts in the morning window again.
const QDateTime kMorning(QDate(2025, 3, 10), QTime(7, 30));   // a Monday, in the morning window

// Every progress window shown while the test runs: its caption, its end and how far its
// bar got before it closed. The build runs on the user-interface thread, so the window
// is watched by its events rather than looked for.
class ProgressWatch : public QObject {
public:
    // The position is stored twice: when the window is shown and again when it is hidden. After a
    // build it therefore tells how far the bar got, while the maximum stays as it was at the
    // start.
    struct Seen {
        QString caption;
        int maximum = 0;
        int position = -1;
    };
    // A filter on the application object sees the events of all objects in its thread. That is how
    // a window is caught which the test holds no pointer to, created and closed inside a single
    // touch.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QList<Seen> seen;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The filter is called for widgets, timers and other objects alike, so anything but a
        // progress window is passed over here.
        if (auto *w = qobject_cast<shell::ProgressWindow *>(object)) {
            if (event->type() == QEvent::Show)
                seen.append({w->windowTitle(), w->maximum(), w->position()});
            else if (event->type() == QEvent::Hide && !seen.isEmpty())
                seen.last().position = w->position();
        }
        // Returning false lets the event go on to its receiver; returning true would swallow it
        // and change the behaviour under test.
        return false;
    }
};

} // namespace

// Each test touches widgets by their object names and then compares up to three things: what the
// page shows, what stands in the station's tables and what the event log says. init() makes a new
// terminal for each test function and data row, so no test sees the doses or cancellations of
// another. The private helpers hold the steps several tests share, and start() has to run before
// any of them touches a page, except where a test starts the terminal itself with options.
class TestMedicationTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Owned by the test and alive from init() to cleanup(). The helpers below dereference it
    // without a check, so they are not to be called outside that span.
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    // A null result can be the expected one: viewOnlyOpensTheHistory() uses it to show that a tab
    // button does not exist at all, as opposed to being disabled.
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }

    QList<grids::ui::GridButton *> buttons(Range range) const { return MedTerminal(*m_t).buttons(range); }
    // Returns null when the resident has no button for the medication. Tests use it both ways, to
    // demand a button and to demand that there is none, so check the result before using it.
    grids::ui::GridButton *buttonOf(Range range, const QString &kbz, const QString &medication) const
    {
        return MedTerminal(*m_t).buttonOf(range, kbz, medication);
    }
    // The prefix tells which marker is meant. "MEDINA" is the red of narcotics; "MEDINB" is the
    // second marker, yellow for missing stock when preparing and blue for an absent resident when
    // giving.
    static bool marker(const grids::ui::GridButton *b, const char *prefix) { return MedTerminal::hasMarker(b, prefix); }
    void choose(const QString &combo, const QString &text) { MedTerminal(*m_t).choose(combo, text); }
    QList<QMap<QString, data::Value>> rows(const QString &file) const { return MedTerminal(*m_t).rows(file); }
    // The first number is the resident, the second the medication: 1 with 101 is Müller's
    // metoprolol, with 102 her ramipril and with 104 her paracetamol.
    double stock(int bnr, int medId) const { return MedTerminal(*m_t).stock(bnr, medId); }
    QStringList column(const QString &grid, const QString &title) const { return MedTerminal(*m_t).column(grid, title); }

    void start()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
    }

    // "Medikamente stellen", the day's morning medication of all groups.
    void prepareMorning()
    {
        // Opens the page on step 1, chooses group and time, and builds the list by going on to
        // step 2. Nothing is signed yet: preparationHistory() and logoutDropsTheList() start from
        // exactly this state, prepareAndSignMorning() goes on from it.
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        QCOMPARE(window()->currentPage(), shell::Page::MedStellTABSheet);
        QCOMPARE(named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text(),
                 QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        choose(QStringLiteral("MedStellGrpBox"), QStringLiteral("alle"));
        choose(QStringLiteral("MedStellGabZeitBox"), QStringLiteral("morgens"));
        // The watch has to exist before the touch. The build runs inside that touch, and by the
        // next line its window has been shown and closed again.
        ProgressWatch progress;
        touch(named(QStringLiteral("MedStellNextBTN")));
        QCOMPARE(named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text(),
                 QStringLiteral("Schritt 2 von 2 - Auswahl der zu stellenden Medikamente für den 10.03.2025"));
        // One step per active resident of the station, the window gone at the end.
        const int residents = int(m_t->terminal().residentList().count());
        QVERIFY(!progress.seen.isEmpty());
        QCOMPARE(progress.seen.first().caption, QStringLiteral("Bitte warten ... ermittle Medikamente/Gabezeiten."));
        QCOMPARE(progress.seen.first().maximum, residents);
        QCOMPARE(progress.seen.first().position, residents);
        // Both a deleted window and one that is kept but hidden count as gone.
        QVERIFY(!window()->findChild<shell::ProgressWindow *>() || !window()->findChild<shell::ProgressWindow *>()->isVisible());
    }

    // The morning of today prepared and signed for everyone whose stock suffices.
    void prepareAndSignMorning()
    {
        prepareMorning();
        // The first button of the grid is "alle", which selects the whole list. "Fertig" then
        // signs it and leads back to the program selection.
        touch(buttons(Range::MedsToPrepare).first());
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
    }
    // "Medikamentennachweis" on step 2 for the preset time.
    void listMorning()
    {
        // No time is chosen here, so this depends on the clock standing in the morning window,
        // where the page presets "morgens" by itself. overdueDosesShowOrange() moves the clock and
        // therefore chooses the time by hand.
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("MNachNextBTN")));
        QVERIFY(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text().startsWith(QLatin1String("Schritt 2")));
    }
    // One as-needed dose of Müller's paracetamol, the answer to a maximum question given.
    void giveParacetamol(const QList<int> &answers)
    {
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("BedarfsMediBTN")));
        touch(buttonOf(Range::MedsToGive, QStringLiteral("Müller, Erna"), QStringLiteral("Paracetamol")));
        // The answers are set before "Fertig", because the maximum question comes up within that
        // touch. An empty list stands for a dose that should be recorded without a question. The
        // page ends in either case, even when the answer is no.
        m_t->prompter.answers = answers;
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
    }
    // Counts the as-needed records in the table, leaving out cancelled ones, which stay there with
    // a cancellation id. Each true condition adds 1 to the sum.
    int asNeededGiven() const
    {
        int n = 0;
        for (const auto &r : rows(QStringLiteral("PD_Medikament.DB")))
            n += r.value(QStringLiteral("BEIBEDARF")).toBool() && r.value(QStringLiteral("STORNOID")).toString().trimmed().isEmpty();
        return n;
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        // Set before the fixture is made, so that a warning while it is being built is caught too.
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    // Destroys the terminal here rather than in the next init(), so that two of them never exist
    // at the same time.
    void cleanup() { m_t.reset(); }

    // The parts build on each other and cannot be reordered: the number signed while preparing is
    // the number expected when giving, and the number given is the number of rows expected in the
    // history, plus the one as-needed dose.
    void morningRound()
    {
        start();
        // Read before anything is prepared. The later checks compare differences, so they do not
        // depend on how much stock the demo tree starts with.
        const double metoprolol = stock(1, 101);
        const double ramipril = stock(1, 102);
        const double paracetamol = stock(1, 104);

        // --- preparing --------------------------------------------------------------
        prepareMorning();
        saveScreen(window(), QStringLiteral("medstell-step2"));
        grids::ui::GridButton *meto = buttonOf(Range::MedsToPrepare, QStringLiteral("Müller, Erna"),
                                               QStringLiteral("Metoprolol"));
        QVERIFY(meto);
        // The section from index 2 skips the first two lines of the caption and leaves the doses.
        // With "morgens" chosen, just the morning dose may stand there.
        QCOMPARE(meto->caption().section(u'\n', 2), QStringLiteral("|mo: 1|"));
        QVERIFY(!marker(meto, "MEDINB"));
        grids::ui::GridButton *oxy = buttonOf(Range::MedsToPrepare, QStringLiteral("Becker, Gertrud"),
                                              QStringLiteral("Oxycodon"));
        QVERIFY(oxy);
        QVERIFY(marker(oxy, "MEDINA"));                    // narcotic: red
        // Simvastatin of Schäfer has stock, Metformin too; Insulin has none: yellow.
        grids::ui::GridButton *insulin = buttonOf(Range::MedsToPrepare, QStringLiteral("Schäfer, Heinrich"),
                                                  QStringLiteral("Insulin"));
        QVERIFY(insulin);
        QVERIFY(marker(insulin, "MEDINB"));
        QVERIFY(named(QStringLiteral("MedStellHinweisPanel"))->isVisible());
        // Krüger is in hospital: nothing of his.
        QVERIFY(!buttonOf(Range::MedsToPrepare, QStringLiteral("Krüger, Wilhelm"), QStringLiteral("Torasemid")));

        touch(buttons(Range::MedsToPrepare).first());      // "alle"
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_Start: Medikamente stellen")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamente stellen")));
        // Counts the rows signed today by this user. Krüger (BNR 4) is left out because his row
        // was there before this round; the number is needed again below for the pending label and
        // for the records of what was given.
        int signedToday = 0;
        for (const auto &r : rows(QStringLiteral("PD_MedStell.DB"))) {
            // Krüger's was prepared in advance, before he left.
            if (r.value(QStringLiteral("DATUM")).toDate() != kMorning.date() || r.value(QStringLiteral("BNR")).toInt() == 4
                || r.value(QStringLiteral("ERLEDVON")).toString().trimmed() != QLatin1String("SB"))
                continue;
            ++signedToday;
            // Only what the stock covers was signed.
            QVERIFY(r.value(QStringLiteral("BESTANDOK")).toBool());
        }
        QVERIFY(signedToday >= 5);
        // Stock is booked when a preparation is signed, before anything is given: a dose of 1
        // takes off 1, a dose of "1/2" takes off 0.5.
        QCOMPARE(stock(1, 101), metoprolol - 1);
        QCOMPARE(stock(1, 102), ramipril - 0.5);           // "1/2"

        // --- giving ------------------------------------------------------------------
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        QCOMPARE(window()->currentPage(), shell::Page::MNachSheet);
        // The morning window 06:00-10:00 covers 07:30: its name and start are preset.
        QCOMPARE(named<QComboBox>(QStringLiteral("MNachGabe"))->currentText(), QStringLiteral("morgens"));
        // The field shows the start of the window, 06:00, and not the 07:30 of the clock.
        QCOMPARE(named<QLineEdit>(QStringLiteral("MNachTimeEdit"))->text(), QStringLiteral("06:00"));
        QCOMPARE(named<QComboBox>(QStringLiteral("MNachSchichtBox"))->currentText(), QStringLiteral("Frühschicht"));
        const QString pending = named<QLabel>(QStringLiteral("MNachOffenLabel"))->text();
        // The one more than was signed in this round is Krüger's dose, prepared in advance. With 5
        // signed the label has to read "morgens: 6".
        QVERIFY2(pending.contains(QStringLiteral("morgens: %1").arg(signedToday + 1)), qPrintable(pending));
        touch(named(QStringLiteral("MNachNextBTN")));
        QCOMPARE(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text(),
                 QStringLiteral("Schritt 2 von 2 - Auswahl der Medikamente für den 10.03.2025 (morgens)"));
        saveScreen(window(), QStringLiteral("mnach-step2"));
        grids::ui::GridButton *given = buttonOf(Range::MedsToGive, QStringLiteral("Müller, Erna"),
                                                QStringLiteral("Metoprolol"));
        QVERIFY(given);
        QCOMPARE(given->caption().section(u'\n', 2), QStringLiteral("morgens: 1"));
        grids::ui::GridButton *absent = buttonOf(Range::MedsToGive, QStringLiteral("Krüger, Wilhelm"),
                                                 QStringLiteral("Torasemid"));
        // Preparing leaves out an absent resident, but a dose prepared before he left still has to
        // be dealt with, so it is listed here with a marker.
        QVERIFY(absent);
        QVERIFY(marker(absent, "MEDINB"));                 // absent: blue
        // "alle" takes Krüger's dose along with the others. The checks below show what saving
        // makes of it: no administration record, but a cancelled preparation.
        touch(buttons(Range::MedsToGive).first());
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamentennachweis")));
        int givenToday = 0;
        for (const auto &r : rows(QStringLiteral("PD_Medikament.DB"))) {
            if (r.value(QStringLiteral("DATUM")).toDate() == kMorning.date()) {
                ++givenToday;
                QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString().trimmed(), QStringLiteral("MO"));
                QVERIFY(r.value(QStringLiteral("KBZ")).toString() != QStringLiteral("Krüger, Wilhelm"));
            }
        }
        // The pending label counted one more. That one was cancelled and not given, so the records
        // match the signed rows exactly.
        QCOMPARE(givenToday, signedToday);
        bool krugerCancelled = false;
        for (const auto &r : rows(QStringLiteral("PD_MedStell.DB"))) {
            // The cancelled preparation stays in the table; what marks it is a cancellation id
            // that is no longer empty.
            if (r.value(QStringLiteral("BNR")).toInt() == 4 && r.value(QStringLiteral("DATUM")).toDate() == kMorning.date())
                krugerCancelled = !r.value(QStringLiteral("STORNOID")).toString().trimmed().isEmpty();
        }
        QVERIFY(krugerCancelled);
        const auto entries = rows(QStringLiteral("PD_StornoInfo.DB"));
        QVERIFY(!entries.isEmpty());
        // The newest cancellation entry carries a reason the program wrote itself. Its program
        // name is that of the preparation, although the page in use was the administration record,
        // because the row cancelled is a prepared one.
        QVERIFY(entries.last().value(QStringLiteral("GRUND")).toString().endsWith(QStringLiteral(" ist Abwesend")));
        QCOMPARE(entries.last().value(QStringLiteral("PGMNAME")).toString(), QStringLiteral("Medikamente stellen"));

        // --- as needed ---------------------------------------------------------------
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        // This button skips step 1: it leads straight to a step 2 of its own and changes the title
        // of the window.
        touch(named(QStringLiteral("BedarfsMediBTN")));
        QCOMPARE(window()->title(), QStringLiteral("Bedarfsmedikamente verabreichen"));
        QCOMPARE(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text(),
                 QStringLiteral("Schritt 2 von 2 - Auswahl der verabreichten Bedarfsmedikamente"));
        saveScreen(window(), QStringLiteral("bedarf-step2"));
        // Unlike in the round, where his prepared dose was listed with a marker, an absent
        // resident gets no as-needed button at all.
        QVERIFY(!buttonOf(Range::MedsToGive, QStringLiteral("Krüger, Wilhelm"), QStringLiteral("Paracetamol")));
        grids::ui::GridButton *pain = buttonOf(Range::MedsToGive, QStringLiteral("Müller, Erna"),
                                               QStringLiteral("Paracetamol"));
        QVERIFY(pain);
        QCOMPARE(pain->caption().section(u'\n', 2), QStringLiteral("bei Bedarf: 1"));
        touch(pain);
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        // An as-needed dose has no preparation that could have booked it, so its stock goes down
        // when it is given.
        QCOMPARE(stock(1, 104), paracetamol - 1);

        // --- the histories -------------------------------------------------------------
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        touch(named(QStringLiteral("GestMedSheetTabBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::GestMedSheet);
        saveScreen(window(), QStringLiteral("gestmed-history"));
        const QStringList prepared = column(QStringLiteral("GestMedGrid"), QStringLiteral("Medikament/Injekt./Infuss."));
        QVERIFY(prepared.contains(QStringLiteral("Metoprolol 47,5 mg retard")));
        QVERIFY(column(QStringLiteral("GestMedGrid"), QStringLiteral("von")).contains(QStringLiteral("SB")));
        touch(named(QStringLiteral("FertigBTN")));

        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("MNachHistorieTabBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::MNachHistorie);
        saveScreen(window(), QStringLiteral("mnach-history"));
        const QStringList medications = column(QStringLiteral("MedNachGrid"), QStringLiteral("Medikament/Injekt./Infuss."));
        QVERIFY(medications.contains(QStringLiteral("Metoprolol 47,5 mg retard")));
        QVERIFY(medications.contains(QStringLiteral("Paracetamol 500 mg")));
        // One row for each dose given in the round and one for the paracetamol: 5 given would make
        // 6 rows.
        QCOMPARE(medications.size(), givenToday + 1);
        touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->logOutByKey());
    }

    // Touched once the window of the morning has closed more than an hour ago, the
    // morning doses show orange; touched down and up again they keep it.
    void overdueDosesShowOrange()
    {
        start();
        prepareAndSignMorning();
        // The morning window ends at 10:00, so at 11:30 its doses are an hour and a half late,
        // past the one hour that is allowed.
        m_clock.set(QDateTime(kMorning.date(), QTime(11, 30)));
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        choose(QStringLiteral("MNachGabe"), QStringLiteral("morgens"));
        touch(named(QStringLiteral("MNachNextBTN")));
        grids::ui::GridButton *meto = buttonOf(Range::MedsToGive, QStringLiteral("Müller, Erna"), QStringLiteral("Metoprolol"));
        QVERIFY(meto);
        QCOMPARE(meto->color(), medication::ui::kOverdueFace);
        // The colour of a selected button hides the orange. The second touch has to bring back the
        // overdue colour and not the plain one, or a late dose would look punctual after being
        // touched twice.
        touch(meto);
        QCOMPARE(meto->color(), grids::colors::selected);
        touch(meto);
        QCOMPARE(meto->color(), medication::ui::kOverdueFace);
        touch(named(QStringLiteral("MNachPrevBtn")));
        // Midday has not even begun: nothing overdue there.
        choose(QStringLiteral("MNachGabe"), QStringLiteral("abends"));
        touch(named(QStringLiteral("MNachNextBTN")));
        touch(named(QStringLiteral("AbbruchBTN")));
        m_clock.set(kMorning);
    }

    // Before any window has covered the time the clock shows now and no time is
    // chosen; once one has, its name and start stay for the next openings outside
    // every window, across a logout.
    void presetKeptBetweenOpenings()
    {
        m_clock.set(QDateTime(kMorning.date(), QTime(14, 10)));
        start();
        // Opens the page, reads the two presets of step 1 and leaves with "Abbruch", so that an
        // opening records nothing and the next one starts from the program selection.
        auto open = [this](QString *time, QString *clock) {
            touch(window()->programButton(QStringLiteral("PgmBTN13")));
            *time = named<QComboBox>(QStringLiteral("MNachGabe"))->currentText();
            *clock = named<QLineEdit>(QStringLiteral("MNachTimeEdit"))->text();
            touch(named(QStringLiteral("AbbruchBTN")));
        };
        QString time, clock;
        open(&time, &clock);
        // 14:10 lies in no window and none has been met yet: the time stays empty and the field
        // shows the clock itself.
        QCOMPARE(time, QString());
        QCOMPARE(clock, QStringLiteral("14:10"));
        m_clock.set(QDateTime(kMorning.date(), QTime(17, 0)));
        open(&time, &clock);
        // 17:00 lies in the evening window, so its name and its start, 16:30, are preset. This is
        // the pair that has to survive the logout.
        QCOMPARE(time, QStringLiteral("abends"));
        QCOMPARE(clock, QStringLiteral("16:30"));
        QVERIFY(m_t->logOutByKey());
        QVERIFY(m_t->logInByKey());
        // 23:15 is outside every window again. Without the kept pair the page would show an empty
        // time and 23:15, as it did at 14:10.
        m_clock.set(QDateTime(kMorning.date(), QTime(23, 15)));
        open(&time, &clock);
        QCOMPARE(time, QStringLiteral("abends"));
        QCOMPARE(clock, QStringLiteral("16:30"));
        m_clock.set(kMorning);
    }

    void continueQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("continues");
        QTest::newRow("yes: step 1 again") << int(shell::ResultYes) << true;
        QTest::newRow("no: the page ends") << int(shell::ResultNo) << false;
    }
    void continueQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, continues);
        TerminalFixture::Options options;
        // The settings have to be handed over before the terminal starts, so this test calls
        // start() with options instead of using the helper.
        options.settings = "[Interface]\r\nUseContinueQuestion=1\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        prepareMorning();
        touch(buttons(Range::MedsToPrepare).first());
        m_t->prompter.answers = {answer};
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(m_t->prompter.texts().last(), medication::PreparationPage::continueQuestion());
        QCOMPARE(window()->currentPage(), continues ? shell::Page::MedStellTABSheet : shell::Page::PGMSelectSheet);
        // The end of the program is logged when the page really ends. After "yes" it is still
        // open, so the entry must be missing at this point.
        QCOMPARE(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamente stellen")), !continues);
        if (continues) {
            QCOMPARE(named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text(),
                     QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
            // Going on starts afresh: the list just signed must not still be on the page, where it
            // could be signed a second time.
            QVERIFY(buttons(Range::MedsToPrepare).isEmpty());
            touch(named(QStringLiteral("AbbruchBTN")));
        }
        // Both answers have led back to the program selection by now, either because the page
        // ended or through "Abbruch", so the same question can be tried on the administration
        // record.
        listMorning();
        touch(buttons(Range::MedsToGive).first());
        m_t->prompter.answers = {answer};
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(m_t->prompter.texts().last(), medication::AdministrationPage::continueQuestion());
        QCOMPARE(window()->currentPage(), continues ? shell::Page::MNachSheet : shell::Page::PGMSelectSheet);
        QCOMPARE(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamentennachweis")), !continues);
        if (continues) {
            // What is left to give is counted anew.
            QCOMPARE(named<QLabel>(QStringLiteral("MNachOffenLabel"))->text(),
                     QStringLiteral("Für diesen Tag sind keine gestellten Medikamente mehr zu verabreichen."));
            touch(named(QStringLiteral("AbbruchBTN")));
        }
    }

    // Another terminal of the station builds its list: the preparation is refused with
    // the lock's message and the page ends; the administration record stays on step 1.
    void lockHeldElsewhere()
    {
        start();
        // A second lock object on the same station folder, with another terminal id and login
        // name, plays the other computer. No second terminal is needed for that.
        data::WorkLocks other;
        other.setStationFolder(m_t->stationFolder());
        other.setTerminalId(QStringLiteral("00000099"));
        other.setLoginName(QStringLiteral("MK"));
        // acquire() returns a message when the lock is refused, so an empty text means that the
        // lock is now held.
        QVERIFY(other.acquire(data::WorkLocks::Kind::MS).isEmpty());
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        touch(named(QStringLiteral("MedStellNextBTN")));
        QCOMPARE(m_t->prompter.texts().last(),
                 QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses Bereichs wird das "
                                "Programm \"Übernahme aus ärztl. Verordnung\" von Benutzer \"MK\" ausgeführt. Bitte "
                                "versuchen Sie es später erneut."));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(Cancel): Medikamente stellen")));
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("MNachNextBTN")));
        // The same lock stops the administration list too, with the same program and user named in
        // the message. The difference lies in what follows, which the next checks show.
        QVERIFY(m_t->prompter.texts().last().contains(QStringLiteral("\"Übernahme aus ärztl. Verordnung\" von Benutzer \"MK\"")));
        QCOMPARE(window()->currentPage(), shell::Page::MNachSheet);
        QCOMPARE(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text(),
                 QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        touch(named(QStringLiteral("AbbruchBTN")));
        // Released by the object that took it, after both pages have been tried against it.
        other.release(data::WorkLocks::Kind::MS);
    }

    void stepOneRefusesBadValues_data()
    {
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("message");
        QTest::newRow("yesterday") << -1 << QStringLiteral("06:00")
                                   << QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.");
        // A time that was entered but cannot exist is named in its message. A missing time, like a
        // day in the past, gets the general one.
        QTest::newRow("25:00") << 0 << QStringLiteral("25:00") << QStringLiteral("25:00 ist keine gültige Uhrzeit!");
        QTest::newRow("no time") << 0 << QStringLiteral("  :  ")
                                 << QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.");
    }
    void stepOneRefusesBadValues()
    {
        QFETCH(int, dayOffset);
        QFETCH(QString, clock);
        QFETCH(QString, message);
        start();
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        // The values are put into the fields directly, past the calendar and the time pad. What is
        // tested is the check that "Weiter" makes, whichever way a value got there.
        named<medication::ui::DayField>(QStringLiteral("MNachDateEdit"))->setDate(kMorning.date().addDays(dayOffset));
        auto *field = named<QLineEdit>(QStringLiteral("MNachTimeEdit"));
        field->setText(clock);
        touch(named(QStringLiteral("MNachNextBTN")));
        QCOMPARE(m_t->prompter.texts().last(), message);
        QCOMPARE(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text(),
                 QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        touch(named(QStringLiteral("AbbruchBTN")));
    }

    // The clock time from the touch time editor; the day from the calendar.
    void timePadAndCalendar()
    {
        start();
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        // The handler is registered before the click, since the pad opens within it and would
        // otherwise wait for input. The returned flag tells afterwards whether the pad really
        // appeared.
        const auto pad = whenShown<shell::TimePad>([](shell::TimePad *p) {
            p->press(QStringLiteral("8"));
            p->press(QStringLiteral(":40"));
            // The keys add up: 8 and :40 make 08:40, and five minutes more make the 08:45 expected
            // below.
            p->press(QStringLiteral("+ 5 min"));
            p->accept();
        });
        QTest::mouseClick(named(QStringLiteral("MNachTimeEdit")), Qt::LeftButton);
        QVERIFY(*pad);
        QCOMPARE(named<QLineEdit>(QStringLiteral("MNachTimeEdit"))->text(), QStringLiteral("08:45"));
        const auto picked = whenShown<medication::ui::DayPicker>([](medication::ui::DayPicker *d) {
            // The calendar opens on the month of the day in the field, and month() gives the first
            // of that month: 10 March becomes 1 March.
            QCOMPARE(d->month(), QDate(2025, 3, 1));
            d->findChild<QToolButton *>(QStringLiteral("DayPickerNextBTN"))->click();
            QCOMPARE(d->month(), QDate(2025, 4, 1));
            // There are buttons for the days of the month shown and no others, so 31 March has
            // none once April is on the screen.
            QVERIFY(!d->dayButton(QDate(2025, 3, 31)));
            d->dayButton(QDate(2025, 4, 2))->click();
        });
        touch(named(QStringLiteral("MNachDateEdit")));
        QVERIFY(*picked);
        QCOMPARE(named<medication::ui::DayField>(QStringLiteral("MNachDateEdit"))->date(), QDate(2025, 4, 2));
        // "Heute" from another month.
        const auto today = whenShown<medication::ui::DayPicker>([](medication::ui::DayPicker *d) {
            d->findChild<QToolButton *>(QStringLiteral("DayPickerPriorBTN"))->click();
            // "Heute" takes the day from the installed clock, 10 March 2025, and closes the
            // calendar with it whatever month is shown.
            d->todayButton()->click();
        });
        touch(named(QStringLiteral("MNachDateEdit")));
        QVERIFY(*today);
        QCOMPARE(named<medication::ui::DayField>(QStringLiteral("MNachDateEdit"))->date(), kMorning.date());
        // Set to a day other than today first. Otherwise an unchanged field could not be told from
        // one that was reset to today.
        named<medication::ui::DayField>(QStringLiteral("MNachDateEdit"))->setDate(QDate(2025, 4, 2));
        // "Abbruch" in the calendar leaves the day as it was.
        const auto kept = whenShown<medication::ui::DayPicker>([](medication::ui::DayPicker *d) { d->reject(); });
        touch(named(QStringLiteral("MNachDateEdit")));
        QVERIFY(*kept);
        QCOMPARE(named<medication::ui::DayField>(QStringLiteral("MNachDateEdit"))->date(), QDate(2025, 4, 2));
        touch(named(QStringLiteral("AbbruchBTN")));
    }

    // A user whose right on the medication buttons is 2 sees the histories alone, and
    // may neither sign nor cancel there.
    void viewOnlyOpensTheHistory()
    {
        start();
        // The user with full rights signs a morning first, so that the history has rows and the
        // disabled buttons cannot be put down to an empty table.
        prepareAndSignMorning();
        QVERIFY(m_t->logOutByKey());
        QVERIFY(m_t->logInByKey(TerminalFixture::helperKey()));
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        QCOMPARE(window()->currentPage(), shell::Page::GestMedSheet);
        // The tab back to the preparation is not there at all, whereas the buttons for signing and
        // cancelling exist and are disabled.
        QVERIFY(!named<QPushButton>(QStringLiteral("MedStellTABSheetTabBTN")));
        QVERIFY(!column(QStringLiteral("GestMedGrid"), QStringLiteral("Medikament/Injekt./Infuss.")).isEmpty());
        QVERIFY(!named<QPushButton>(QStringLiteral("SetMedWithUserBTN"))->isEnabled());
        touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamente stellen")));
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        QCOMPARE(window()->currentPage(), shell::Page::MNachHistorie);
        QVERIFY(!named<QPushButton>(QStringLiteral("MedNachStornoBTN"))->isEnabled());
        touch(named(QStringLiteral("AbbruchBTN")));
    }

    // The preparation history: moving, several rows at once, signing a preparation
    // that was left unsigned, and cancelling one through the cancellation core.
    void preparationHistory()
    {
        start();
        // Built and left: everything of the morning is still unsigned.
        prepareMorning();
        touch(named(QStringLiteral("GestMedSheetTabBTN")));
        auto *grid = named<QTableView>(QStringLiteral("GestMedGrid"));
        QVERIFY(grid->model()->rowCount() >= 6);
        auto *sign = named<QPushButton>(QStringLiteral("SetMedWithUserBTN"));
        auto *last = named<QPushButton>(QStringLiteral("MedStellTABLastBTN"));
        auto *first = named<QPushButton>(QStringLiteral("MedStellTABFirstBTN"));
        // The grid opens on its first row, so there is nothing to go back to. Jumping to the end
        // and back swaps which of the two buttons is disabled.
        QVERIFY(!first->isEnabled());
        touch(last);
        QVERIFY(!last->isEnabled() && first->isEnabled());
        touch(first);
        // Row 0 is Krüger's, signed before he left; the next ones are unsigned and in stock.
        auto rowOf = [&](const QString &medication) {
            const QStringList meds = column(QStringLiteral("GestMedGrid"), QStringLiteral("Medikament/Injekt./Infuss."));
            return int(meds.indexOf(medication));
        };
        const int meto = rowOf(QStringLiteral("Metoprolol 47,5 mg retard"));
        const int rami = rowOf(QStringLiteral("Ramipril 5 mg"));
        QVERIFY(meto >= 0 && rami >= 0);
        touch(named(QStringLiteral("GestMedMultiselect")));
        for (int row : {meto, rami})
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 2)).center());
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 2);
        QVERIFY(sign->isEnabled());
        touch(sign);
        QCOMPARE(column(QStringLiteral("GestMedGrid"), QStringLiteral("von")).value(meto), QStringLiteral("SB"));
        QCOMPARE(column(QStringLiteral("GestMedGrid"), QStringLiteral("von")).value(rami), QStringLiteral("SB"));
        // Signing clears the selection, so a second touch on the button cannot act on the same
        // rows.
        QVERIFY(grid->selectionModel()->selectedRows().isEmpty());
        // The history sign-off books no stock.
        QCOMPARE(stock(1, 101), 56.0);

        // One row cancelled: the question, the reason, then struck through.
        touch(named(QStringLiteral("GestMedMultiselect")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(meto, 2)).center());
        auto *cancel = named<QPushButton>(QStringLiteral("GestMedStornoBTN"));
        QVERIFY(cancel->isEnabled());
        m_t->prompter.answers = {shell::ResultYes};
        // The question and the reason form both come up within the one touch on the cancel button,
        // so the answer and this handler have to be in place before it.
        const auto reason = whenShown<services::ui::TStorno_Form>([](services::ui::TStorno_Form *f) {
            f->reasonEdit()->setText(QStringLiteral("doppelt gestellt"));
            f->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(cancel);
        QVERIFY(*reason);
        // Asks the model for its font instead of looking at the screen, so the check does not
        // depend on the row being painted.
        QVERIFY(grid->model()->index(meto, 2).data(Qt::FontRole).value<QFont>().strikeOut());
        QVERIFY(named<QLabel>(QStringLiteral("StornoPanel"))->isVisible());
        QVERIFY(window()->infoButton()->isEnabled());
        // A cancelled row cannot be cancelled again. What it offers instead is the info button,
        // which shows who cancelled it and why.
        QVERIFY(!cancel->isEnabled());
        QString shownReason;
        const auto info = whenShown<services::ui::TStorno_InfoForm>([&](services::ui::TStorno_InfoForm *f) {
            // The text is copied while the form is open, since its labels may be gone once it has
            // been accepted.
            shownReason = f->findChild<QLabel *>(QStringLiteral("StornoInfoValue4"))->text();
            f->accept();
        });
        touch(window()->infoButton());
        QVERIFY(*info);
        QCOMPARE(shownReason, QStringLiteral("doppelt gestellt"));
        // Back on the preparation: the history's marks go with it.
        touch(named(QStringLiteral("MedStellTABSheetTabBTN")));
        QVERIFY(!named<QLabel>(QStringLiteral("StornoPanel"))->isVisible());
        QVERIFY(!window()->infoButton()->isEnabled());
        touch(named(QStringLiteral("AbbruchBTN")));
    }

    // The administration history: several rows cancelled with one question and one
    // reason; moving through the rows; the as-needed mode gives the page its name back.
    void administrationHistory()
    {
        start();
        prepareAndSignMorning();
        listMorning();
        touch(buttons(Range::MedsToGive).first());
        touch(named(QStringLiteral("FertigBTN")));
        // Adds an as-needed record after those of the round. The checks of the last row below
        // count on it being the newest.
        giveParacetamol({});
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("BedarfsMediBTN")));
        QCOMPARE(window()->title(), medication::AsNeeded::programName());
        touch(named(QStringLiteral("MNachPrevBtn")));
        QCOMPARE(window()->title(), medication::AdministrationPage::caption());
        touch(named(QStringLiteral("MNachHistorieTabBTN")));
        auto *grid = named<QTableView>(QStringLiteral("MedNachGrid"));
        const int count = grid->model()->rowCount();
        QVERIFY(count >= 4);
        auto *next = named<QPushButton>(QStringLiteral("MedNachNextBTN"));
        auto *prior = named<QPushButton>(QStringLiteral("MedNachPrevBTN"));
        QVERIFY(!prior->isEnabled());
        touch(next);
        touch(next);
        // Two steps on from row 0 lead to row 2, which also shows that the grid started on its
        // first row.
        QCOMPARE(grid->currentIndex().row(), 2);
        QVERIFY(prior->isEnabled());
        touch(named(QStringLiteral("MedNachLastBTN")));
        QCOMPARE(grid->currentIndex().row(), count - 1);
        QVERIFY(!next->isEnabled());
        // The as-needed record shows yellow in its BED cell, nothing else of the flag.
        const int bed = 5;
        // Checking the header first ties the fixed index to its column: if the columns are ever
        // reordered, this line fails and not the colour check after it.
        QCOMPARE(grid->model()->headerData(bed, Qt::Horizontal).toString(), QStringLiteral("BED"));
        QCOMPARE(grid->model()->index(count - 1, bed).data(Qt::BackgroundRole).value<QColor>(),
                 grids::colors::secondMedMarkerPrepare);
        // The flag is shown by the colour alone; its value must not appear as text in the cell.
        QVERIFY(grid->model()->index(count - 1, bed).data().toString().isEmpty());

        touch(named(QStringLiteral("MedNachMultiSelect")));
        for (int row : {0, 1})
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 6)).center());
        // A single answer is supplied for two rows, and the counter below shows that the reason
        // form came up once for both.
        m_t->prompter.answers = {shell::ResultYes};
        int reasons = 0;
        const auto reason = whenShown<services::ui::TStorno_Form>([&](services::ui::TStorno_Form *f) {
            ++reasons;
            f->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(named(QStringLiteral("MedNachStornoBTN")));
        QVERIFY(*reason);
        QCOMPARE(reasons, 1);
        QCOMPARE(m_t->prompter.texts().last(), services::Storno::confirmSelectionText());
        for (int row : {0, 1})
            QVERIFY(grid->model()->index(row, 6).data(Qt::FontRole).value<QFont>().strikeOut());
        // Row 2 was not selected and serves as the counter-check, so a cancellation that struck
        // through the whole table would be noticed.
        QVERIFY(!grid->model()->index(2, 6).data(Qt::FontRole).value<QFont>().strikeOut());
        // The same is checked in the table itself: exactly the two selected records carry a
        // cancellation id.
        int cancelled = 0;
        for (const auto &r : rows(QStringLiteral("PD_Medikament.DB")))
            cancelled += !r.value(QStringLiteral("STORNOID")).toString().trimmed().isEmpty();
        QCOMPARE(cancelled, 2);
        touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamentennachweis")));
    }

    // "Bei Bedarf" four tablets a day at the most: the fifth asks with the figures; "Nein"
    // records nothing and books nothing, "Ja" records it.
    void asNeededDayMaximum()
    {
        start();
        const double before = stock(1, 104);
        // Four single tablets reach the maximum without exceeding it, so none of them may bring up
        // a question.
        for (int i = 0; i < 4; ++i)
            giveParacetamol({});
        QCOMPARE(asNeededGiven(), 4);
        // The number of prompts so far is also the index of the next one. The size is compared
        // before at() is called, because at() must not be used past the end of the list.
        const qsizetype asked = m_t->prompter.shown.size();
        giveParacetamol({shell::ResultNo});
        QVERIFY(m_t->prompter.shown.size() > asked);
        QVERIFY2(m_t->prompter.shown.at(asked).text.contains(
                     QStringLiteral("Heute wurden bereits 4 Tbl. gegeben; mit dieser Gabe wären es 5 Tbl., verordnet sind "
                                    "höchstens 4 Tbl. am Tag.")),
                 qPrintable(m_t->prompter.shown.at(asked).text));
        // "Nein" is the default, so confirming the question without reading it does not give a
        // dose above the maximum.
        QCOMPARE(m_t->prompter.shown.at(asked).defaultResult, int(shell::ResultNo));
        // After "Nein" the record count and the stock are both where the fourth dose left them.
        // "Ja" then moves both by one, to five records and five tablets.
        QCOMPARE(asNeededGiven(), 4);
        QCOMPARE(stock(1, 104), before - 4);
        giveParacetamol({shell::ResultYes});
        QCOMPARE(asNeededGiven(), 5);
        QCOMPARE(stock(1, 104), before - 5);
    }

    // Without PD_MedStell the build cannot start: its message, the page ends.
    void missingPreparationTable()
    {
        start();
        // The table goes with all files of its name, and not before the terminal is running, so
        // what is tested is the build meeting a missing table and not the start.
        for (const QString &f : QDir(m_t->stationFolder()).entryList({QStringLiteral("PD_MedStell.*")}, QDir::Files))
            QVERIFY(QFile::remove(QDir(m_t->stationFolder()).filePath(f)));
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        touch(named(QStringLiteral("MedStellNextBTN")));
        QVERIFY(m_t->prompter.texts().contains(
            QStringLiteral("Die Datei Medikamentenstellliste wurde nicht gefunden. Abbruch!")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(Cancel): Medikamente stellen")));
    }

    // Logging out with a list on the screen drops it: the buttons go, nothing is
    // written, the lock is not left behind.
    void logoutDropsTheList()
    {
        start();
        prepareMorning();
        QVERIFY(!buttons(Range::MedsToPrepare).isEmpty());
        QVERIFY(m_t->logOutByKey());
        // The buttons may go a little after the logout itself. QTRY_VERIFY keeps processing events
        // and tries again until the list is empty or its time is up.
        QTRY_VERIFY(buttons(Range::MedsToPrepare).isEmpty());
        QVERIFY(!QFile::exists(QDir(m_t->stationFolder()).filePath(QStringLiteral("KV_MedLock.LCK"))));
        // The build has already written its rows, so they may be there, but none of today's may
        // carry a signature. Krüger's row is left out because it was signed before this test
        // began.
        for (const auto &r : rows(QStringLiteral("PD_MedStell.DB"))) {
            if (r.value(QStringLiteral("BNR")).toInt() != 4)
                QVERIFY(r.value(QStringLiteral("ERLEDVON")).toString().trimmed().isEmpty()
                        || r.value(QStringLiteral("DATUM")).toDate() != kMorning.date());
        }
    }
};

// This test creates real windows, so it needs the main function that sets up an application with a
// user interface.
QTEST_MAIN(TestMedicationTerminal)
#include "tst_medicationterminal.moc"
