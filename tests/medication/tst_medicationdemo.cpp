// The demo tree's medication: it holds every case the pages are to show, and a terminal
// on station 1 that prepares, gives and gives as needed on it sees them as a nurse
// would.
#include "demoterminal.h"
#include "demotree.h"
#include "fixtures.h"
#include "qtwarnings.h"

#include "data/paradox/pxtable.h"
#include "medication/administration.h"
#include "medication/asneeded.h"
#include "medication/preparation.h"
#include "services/fieldvalues.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::medication;

namespace {

// Both the demo tree and the fixed clock below use this day, so expectations such as "ends today"
// (10 March) and "ended yesterday" (9 March) hold whenever the test is run.
const QDate kDay(2025, 3, 10);   // a Monday

// Trimming makes a field of nothing but blanks count as empty. The isEmpty() checks below rely on
// that to tell a column in use from one left blank.
QString text(const data::Dataset &t, QStringView field)
{
    return t.value(field).toString().trimmed();
}

// Builds one demo tree in a temporary folder. A constructor cannot return a result, so success is
// kept in built, and each test checks it before opening a table.
struct Tree {
    Tree()
    {
        demo::DemoTreeOptions options;
        options.today = kDay;
        QString error;
        built = demo::buildDemoTree(dir.path(), options, &error);
        if (!built)
            qWarning("%s", qPrintable(error));
    }
    QString station(int inr = 1) const { return demo::stationFolder(dir.path(), 1, inr); }

    // QTemporaryDir deletes the folder when the Tree is destroyed. Declare tables and terminals
    // after the Tree, as the tests do, so that they are destroyed before their files go.
    QTemporaryDir dir;
    bool built = false;
};

// Labels contain line breaks themselves. Joined with another line break, the whole list can be
// searched as one text, with a pattern that spans the name line and the dose line below it.
QStringList labels(const MedButtonList &list)
{
    QStringList out;
    for (const MedButtonItem &i : list.items)
        out << i.label;
    return out;
}

} // namespace

// Each test builds its own Tree, so what the morning round signs and books cannot change what the
// other tests read. The first two read the tables row by row, while the last runs preparation,
// administration and as-needed medication in that order on one terminal.
class TstMedicationDemo : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kDay, QTime(9, 30))};

private Q_SLOTS:
    // The clock is installed by address and belongs to this object, so cleanupTestCase() takes it
    // out again before the object is destroyed.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init() { test::failOnQtWarnings(); }

    void ordersCoverEveryCase()
    {
        Tree tree;
        QVERIFY(tree.built);
        data::PxTable orders;
        QVERIFY(orders.open(tree.station(), QStringLiteral("PD_ARZTVER.DB")));
        QSet<QString> groups;
        QSet<QString> doses;
        QSet<QString> columns;
        QSet<QString> kinds;
        QSet<QString> asNeededUnits;
        // One pass collects what occurs, and the checks follow after the loop. An order can add
        // several kinds, for example "narcotic" together with "open-ended".
        for (bool ok = orders.first(); ok; ok = orders.next()) {
            groups << text(orders, u"VerordGruppe");
            for (const AdministrationTime &t : administrationTimes()) {
                // Each administration time names its own column in the order. "0" and "-" are not
                // empty, so they count as doses here and are asked for below.
                const QString d = text(orders, t.orderColumn);
                if (!d.isEmpty()) {
                    columns << t.orderColumn;
                    doses << d;
                }
            }
            if (orders.value(u"BTM").toBool())
                kinds << QStringLiteral("narcotic");
            if (!text(orders, u"ABGESETZTARZTNAME").isEmpty())
                kinds << QStringLiteral("stopped");
            if (!text(orders, u"STORNOID").isEmpty())
                kinds << QStringLiteral("cancelled");
            if (orders.value(u"VON").isNull())
                kinds << QStringLiteral("no start");
            const QDate bis = orders.value(u"BIS").toDateTime().date();
            // The null test has to come first: a missing end date matches neither day and would
            // otherwise fall through to the last label.
            kinds << (orders.value(u"BIS").isNull() ? QStringLiteral("open-ended")
                      : bis == kDay                   ? QStringLiteral("ends today")
                      : bis == kDay.addDays(-1)       ? QStringLiteral("ended yesterday")
                                                      : QStringLiteral("ends later"));
            if (!text(orders, u"INTERVALL").isEmpty())
                kinds << QStringLiteral("interval ") + text(orders, u"INTERVALL");
            bool badId = false;
            services::intOf(orders.value(u"MedID"), &badId);
            if (badId)
                kinds << QStringLiteral("MedID no number");
            if (text(orders, u"VerordGruppe") == QLatin1String("C")) {
                // For orders of group C the columns Mittags and Abends are read as maxima, and
                // both must be plain numbers to count as the case.
                asNeededUnits << (text(orders, u"Einheit").isEmpty() ? QStringLiteral("without") : QStringLiteral("with"));
                if (isPlainNumber(text(orders, u"Mittags")) && isPlainNumber(text(orders, u"Abends")))
                    kinds << QStringLiteral("as-needed maxima");
            }
        }
        // The difference leaves the required groups that were not found. Further groups in the
        // tree do not make this fail, unlike the exact count of columns on the next line.
        QCOMPARE(QSet<QString>({"A", "C", "E", "G", "I"}) - groups, QSet<QString>());
        QCOMPARE(columns.size(), 8);
        for (const char *d : {"1/2", "0", "-", "1 Tbl. nüchtern"})
            QVERIFY2(doses.contains(QString::fromUtf8(d)), d);
        for (const char *k : {"narcotic", "stopped", "cancelled", "no start", "open-ended", "ends today",
                              "ended yesterday", "interval T", "interval W", "MedID no number", "as-needed maxima"})
            QVERIFY2(kinds.contains(QString::fromLatin1(k)), k);
        QCOMPARE(asNeededUnits, QSet<QString>({"with", "without"}));
    }

    void masterDataAndStock()
    {
        Tree tree;
        QVERIFY(tree.built);
        QSet<int> master;
        QSet<int> withoutIngredient;
        data::PxTable m;
        QVERIFY(m.open(demo::clientFolder(tree.dir.path(), 1), QStringLiteral("GP_MedStamm.DB")));
        for (bool ok = m.first(); ok; ok = m.next()) {
            master << m.value(u"INTNR").toInt();
            if (text(m, u"Wirkstoff").isEmpty())
                withoutIngredient << m.value(u"INTNR").toInt();
        }
        data::PxTable orders;
        QVERIFY(orders.open(tree.station(), QStringLiteral("PD_ARZTVER.DB")));
        QSet<int> ordered;
        for (bool ok = orders.first(); ok; ok = orders.next())
            ordered << text(orders, u"MedID").toInt();
        // toInt() turns a MedID that is no number, such as "abc", into 0. Without this line that 0
        // would pass for a medication without master data and satisfy the next check by itself.
        ordered.remove(0);
        QVERIFY2(!(ordered - master).isEmpty(), "a medication without master data");
        // The intersection proves that some ordered medication has a master record with an empty
        // ingredient; a master record nobody is prescribed would not be enough.
        QVERIFY(!(ordered & withoutIngredient).isEmpty());
        data::PxTable stock;
        QVERIFY(stock.open(tree.station(), QStringLiteral("PD_MedBestand.DB")));
        QSet<int> stocked;
        for (bool ok = stock.first(); ok; ok = stock.next())
            stocked << stock.value(u"MedID").toInt();
        QVERIFY(!stocked.isEmpty());
        QVERIFY(!(ordered - stocked).isEmpty());
        test::DemoTerminal terminal(tree.dir.path(), QStringLiteral("00000001"), QStringLiteral("SB"));
        QVERIFY(terminal.station.kz(14));
        QVERIFY(terminal.station.kz(13));
    }

    void aMorningOnStationOne()
    {
        Tree tree;
        QVERIFY(tree.built);
        test::DemoTerminal terminal(tree.dir.path(), QStringLiteral("00000001"), QStringLiteral("SB"));
        QVERIFY(terminal.ready);
        MedPreparation prep(terminal.environment());
        // The settings come before the build, which works from them. After that the order is
        // build, fill the work table, make the buttons, and save with the keys of those buttons.
        prep.setSettings(kDay, QStringLiteral("alle"), QStringLiteral("alle"));
        QCOMPARE(prep.BuildMedStellList(), int(MedPreparation::Prepared));
        // Told about the mistyped medication number.
        QVERIFY(terminal.prompter.shown.join(u'\n').contains(QStringLiteral("\"abc\"")));
        QVERIFY(prep.FillMedStellWorkTab());
        const MedButtonList buttons = prep.GenMedStellSelectButtons();
        const QString all = labels(buttons).join(u'\n');
        for (const char *shown : {"Metoprolol 47,5 mg retard (Tbl.)\n|mo: 1||ab: 1|", "Ramipril 5 mg (Tbl.)\n|mo: 1/2|",
                                  "Fentanyl-Pflaster", "Vitamin D3", "Furosemid", "Metformin", "Insulin Actrapid",
                                  "Ringer-Lösung", "Melperon", "Fencheltee", "|mo: 1||ab: 1||Z1: 1||Z2: 1||Z3: 1||Z4: 1|",
                                  "Lactulose Sirup (ml)\n|ab: -|"})
            QVERIFY2(all.contains(QString::fromUtf8(shown)), shown);
        // Paracetamol and Lorazepam are missing here because they are given as needed; both turn
        // up in the as-needed list at the end of this test.
        for (const char *left : {"Amoxicillin", "Ibuprofen", "Amlodipin", "Paracetamol", "Torasemid", "Krüger",
                                 "Macrogol", "Lorazepam"})
            QVERIFY2(!all.contains(QString::fromUtf8(left)), left);
        // Müller's drops have no stock record: yellow; Becker's narcotic: red.
        for (const MedButtonItem &b : buttons.items) {
            if (b.label.contains(QLatin1String("Novaminsulfon")) && b.hint.startsWith(QStringLiteral("Müller")))
                QVERIFY(b.secondMarker);
            if (b.label.contains(QLatin1String("Oxycodon")))
                QVERIFY(b.narcotic && !b.secondMarker);
        }
        // Passing the keys of all buttons signs the whole list at once. Signed and booked are
        // separate counts, since a signed preparation need not book stock.
        QList<int> keys;
        for (const MedButtonItem &b : buttons.items)
            keys << b.key;
        const MedPreparation::Saved saved = prep.SaveGestMed(keys);
        QVERIFY(saved.signedCount > 5);
        QVERIFY(saved.booked > 3);

        // The administration lists what has been prepared, so it has to follow SaveGestMed().
        MedAdministration give(terminal.environment());
        QCOMPARE(give.openLists({kDay, QStringLiteral("morgens"), QStringLiteral("08:15"), QStringLiteral("Frühschicht")}),
                 MedAdministration::ListResult::Listed);
        bool blueKrueger = false;
        for (const MedButtonItem &b : give.buttons().items)
            blueKrueger = blueKrueger || (b.secondMarker && b.hint.startsWith(QStringLiteral("Krüger")));
        QVERIFY(blueKrueger);

        AsNeeded asNeeded(terminal.environment());
        const QString offered = labels(asNeeded.GenMedBedarfSelectButtons(
                                           {kDay, QStringLiteral("mittags"), QStringLiteral("12:00"),
                                            QStringLiteral("Frühschicht")}))
                                    .join(u'\n');
        QVERIFY(offered.contains(QStringLiteral("Lorazepam 0,5 mg (?)\nbei Bedarf: 1")));
        QVERIFY(offered.contains(QStringLiteral("Paracetamol 500 mg (Tbl.)\nbei Bedarf: 1")));
        // Krüger was on the administration list, marked, but the as-needed list leaves him out
        // altogether.
        QVERIFY(!offered.contains(QStringLiteral("Krüger")));
    }
};

// The buttons checked here are plain data and no widget is created, so an application without a
// user interface is enough.
QTEST_GUILESS_MAIN(TstMedicationDemo)
#include "tst_medicationdemo.moc"
