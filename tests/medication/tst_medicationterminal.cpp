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
#include "qtwarnings.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/progresswindow.h"
#include "shell/ui/timepad.h"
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

struct Row {
    QString kbz;
    QString medikament;
    QString dose;
    bool asNeeded = false;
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

    QList<grids::ui::GridButton *> buttons(Range range) const
    {
        QList<grids::ui::GridButton *> out;
        for (int n = 0;; ++n) {
            auto *b = named<grids::ui::GridButton>(grids::buttonName(range, n));
            if (!b)
                return out;
            out << b;
        }
    }
    grids::ui::GridButton *buttonOf(Range range, const QString &kbz, const QString &medication) const
    {
        for (grids::ui::GridButton *b : buttons(range)) {
            const QStringList lines = b->caption().split(u'\n');
            if (lines.size() == 3 && lines[0] == kbz && lines[1].startsWith(medication))
                return b;
        }
        return nullptr;
    }
    static bool marker(const grids::ui::GridButton *b, const char *prefix)
    {
        for (QWidget *child : b->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().startsWith(QLatin1String(prefix)) && !child->isHidden())
                return true;
        }
        return false;
    }
    void choose(const QString &comboName, const QString &text)
    {
        auto *combo = named<QComboBox>(comboName);
        QVERIFY(combo);
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }

    QList<QMap<QString, data::Value>> rows(const QString &file) const
    {
        QList<QMap<QString, data::Value>> out;
        data::PxTable t;
        if (!t.open(m_t->stationFolder(), file))
            return out;
        for (bool ok = t.first(); ok; ok = t.next()) {
            QMap<QString, data::Value> row;
            for (int i = 0; i < t.fields().size(); ++i)
                row.insert(t.fields().at(i).name.toUpper(), t.value(i));
            out << row;
        }
        return out;
    }
    double stock(int bnr, int medId) const
    {
        for (const auto &r : rows(QStringLiteral("PD_MedBestand.DB"))) {
            if (r.value(QStringLiteral("BNR")).toInt() == bnr && r.value(QStringLiteral("MEDID")).toInt() == medId)
                return r.value(QStringLiteral("BESTAND")).toDouble();
        }
        return std::nan("");
    }
    // The texts of a history grid's column, row by row.
    QStringList column(const QString &gridName, const QString &title) const
    {
        auto *grid = named<QTableView>(gridName);
        QStringList out;
        if (!grid)
            return out;
        int c = -1;
        for (int i = 0; i < grid->model()->columnCount(); ++i) {
            if (grid->model()->headerData(i, Qt::Horizontal).toString() == title)
                c = i;
        }
        for (int r = 0; c >= 0 && r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, c).data().toString();
        return out;
    }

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
        int progressMaximum = -1;
        const auto progress = whenShown<shell::ProgressWindow>(
            [&](shell::ProgressWindow *w) { progressMaximum = w->maximum(); }, 20000);
        touch(named(QStringLiteral("MedStellNextBTN")));
        // The list is built on the user-interface thread with the window open.
        QTRY_VERIFY(*progress || named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text().startsWith(
                                     QLatin1String("Schritt 2")));
        QCOMPARE(named<QLabel>(QStringLiteral("MedStellPageControlHeader"))->text(),
                 QStringLiteral("Schritt 2 von 2 - Auswahl der zu stellenden Medikamente für den 10.03.2025"));
        Q_UNUSED(progressMaximum)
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
