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

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cmath>

using namespace trovix;
using namespace trovix::test;
using grids::Range;

namespace {

const QDateTime kMorning(QDate(2025, 3, 10), QTime(7, 30));   // a Monday, in the morning window

// Every progress window shown while the test runs: its caption, its end and how far its
// bar got before it closed. The build runs on the user-interface thread, so the window
// is watched by its events rather than looked for.
class ProgressWatch : public QObject {
public:
    struct Seen {
        QString caption;
        int maximum = 0;
        int position = -1;
    };
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QList<Seen> seen;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (auto *w = qobject_cast<shell::ProgressWindow *>(object)) {
            if (event->type() == QEvent::Show)
                seen.append({w->windowTitle(), w->maximum(), w->position()});
            else if (event->type() == QEvent::Hide && !seen.isEmpty())
                seen.last().position = w->position();
        }
        return false;
    }
};

} // namespace

class TestMedicationTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }

    QList<grids::ui::GridButton *> buttons(Range range) const { return MedTerminal(*m_t).buttons(range); }
    grids::ui::GridButton *buttonOf(Range range, const QString &kbz, const QString &medication) const
    {
        return MedTerminal(*m_t).buttonOf(range, kbz, medication);
    }
    static bool marker(const grids::ui::GridButton *b, const char *prefix) { return MedTerminal::hasMarker(b, prefix); }
    void choose(const QString &combo, const QString &text) { MedTerminal(*m_t).choose(combo, text); }
    QList<QMap<QString, data::Value>> rows(const QString &file) const { return MedTerminal(*m_t).rows(file); }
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
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        QCOMPARE(window()->currentPage(), shell::Page::MedStellTABSheet);
        QCOMPARE(named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text(),
                 QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        choose(QStringLiteral("MedStellGrpBox"), QStringLiteral("alle"));
        choose(QStringLiteral("MedStellGabZeitBox"), QStringLiteral("morgens"));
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
        QVERIFY(!window()->findChild<shell::ProgressWindow *>() || !window()->findChild<shell::ProgressWindow *>()->isVisible());
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    void morningRound()
    {
        start();
        const double metoprolol = stock(1, 101);
        const double ramipril = stock(1, 102);
        const double paracetamol = stock(1, 104);

        // --- preparing --------------------------------------------------------------
        prepareMorning();
        saveScreen(window(), QStringLiteral("medstell-step2"));
        grids::ui::GridButton *meto = buttonOf(Range::MedsToPrepare, QStringLiteral("Müller, Erna"),
                                               QStringLiteral("Metoprolol"));
        QVERIFY(meto);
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
        QCOMPARE(stock(1, 101), metoprolol - 1);
        QCOMPARE(stock(1, 102), ramipril - 0.5);           // "1/2"

        // --- giving ------------------------------------------------------------------
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        QCOMPARE(window()->currentPage(), shell::Page::MNachSheet);
        // The morning window 06:00-10:00 covers 07:30: its name and start are preset.
        QCOMPARE(named<QComboBox>(QStringLiteral("MNachGabe"))->currentText(), QStringLiteral("morgens"));
        QCOMPARE(named<QLineEdit>(QStringLiteral("MNachTimeEdit"))->text(), QStringLiteral("06:00"));
        QCOMPARE(named<QComboBox>(QStringLiteral("MNachSchichtBox"))->currentText(), QStringLiteral("Frühschicht"));
        const QString pending = named<QLabel>(QStringLiteral("MNachOffenLabel"))->text();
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
        QVERIFY(absent);
        QVERIFY(marker(absent, "MEDINB"));                 // absent: blue
        touch(buttons(Range::MedsToGive).first());
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Medikamentennachweis")));
        int givenToday = 0;
        for (const auto &r : rows(QStringLiteral("PD_Medikament.DB"))) {
            if (r.value(QStringLiteral("DATUM")).toDate() == kMorning.date()) {
                ++givenToday;
                QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString().trimmed(), QStringLiteral("MO"));
                QVERIFY(r.value(QStringLiteral("KBZ")).toString() != QLatin1String("Krüger, Wilhelm"));
            }
        }
        QCOMPARE(givenToday, signedToday);
        bool krugerCancelled = false;
        for (const auto &r : rows(QStringLiteral("PD_MedStell.DB"))) {
            if (r.value(QStringLiteral("BNR")).toInt() == 4 && r.value(QStringLiteral("DATUM")).toDate() == kMorning.date())
                krugerCancelled = !r.value(QStringLiteral("STORNOID")).toString().trimmed().isEmpty();
        }
        QVERIFY(krugerCancelled);

        // --- as needed ---------------------------------------------------------------
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("BedarfsMediBTN")));
        QCOMPARE(window()->title(), QStringLiteral("Bedarfsmedikamente verabreichen"));
        QCOMPARE(named<QLabel>(QStringLiteral("MNachPageControlHeader"))->text(),
                 QStringLiteral("Schritt 2 von 2 - Auswahl der verabreichten Bedarfsmedikamente"));
        saveScreen(window(), QStringLiteral("bedarf-step2"));
        QVERIFY(!buttonOf(Range::MedsToGive, QStringLiteral("Krüger, Wilhelm"), QStringLiteral("Paracetamol")));
        grids::ui::GridButton *pain = buttonOf(Range::MedsToGive, QStringLiteral("Müller, Erna"),
                                               QStringLiteral("Paracetamol"));
        QVERIFY(pain);
        QCOMPARE(pain->caption().section(u'\n', 2), QStringLiteral("bei Bedarf: 1"));
        touch(pain);
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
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
        QCOMPARE(medications.size(), givenToday + 1);
        touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->logOutByKey());
    }
};

QTEST_MAIN(TestMedicationTerminal)
#include "tst_medicationterminal.moc"
