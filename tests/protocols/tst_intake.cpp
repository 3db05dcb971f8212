// Nutrition, drinking, micturition and balance on real tables: the eaten buttons and the
// energy eaten, the day and shift sums, the limits carried over, the end time written to
// the minute, the day balance and how far a day's drinking is from its targets.

#include "protocolfixture.h"
#include "protocolrows.h"

#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/fluidtarget.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/vitaldemand.h"

#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;
using namespace trovix::test::protocolrows;

namespace {

// A demand estimate that always finds a 70 kg man and is told the activity.
struct Demand {
    // The callbacks capture this, so a Demand must stay where it was built and outlive the
    // VitalDemand and the page made from it. The tests therefore declare fixture, Demand,
    // VitalDemand and page in that order, and they are destroyed in reverse.
    explicit Demand(ProtocolFixture &f)
    {
        env.session = &f.session;
        // The resident number is ignored: whoever is asked about, the same person is found. Weight
        // and height are not given here, they come from the row writeVital() puts in the vital
        // table.
        env.person = [](int) { return DemandPerson{QStringLiteral("M"), QStringLiteral("80")}; };
        // Reads activity at the moment of the call and not when the environment is built. A test
        // can therefore reset it after the page exists, and the next calculation meets an activity
        // nobody chose.
        env.askActivity = [this]() -> std::optional<Activity> {
            ++asked;
            return activity;
        };
    }
    VitalDemand::Environment env;
    std::optional<Activity> activity = Activity::Immobil;
    // Counts how often the question was put, an unanswered one included, so that a test can tell
    // "not asked" from "asked and not answered".
    int asked = 0;
};

// The measurement is three days old on purpose: the demand has to be worked out from an earlier
// day's weight and height. The expected 1691 kcal and 1692 ml rest on these two values, so
// changing them changes both texts.
bool writeVital(ProtocolFixture &f)
{
    return f.write(demo::tables::pdVital(), {{{QStringLiteral("BNR"), 7},
                                              {QStringLiteral("DATUM"), f.today().addDays(-3)},
                                              {QStringLiteral("GEWICHT"), 70.0},
                                              {QStringLiteral("Groesse"), 175.0}}});
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of the
// slot with the same name plus _data. Apart from the data slots, each function builds its own
// fixture, so no table or page state passes from one test to the next.
class TestIntake : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eatenButtons_data();
    void eatenButtons();
    void eatenButtonRefusedOnAnotherUsersRecord();
    void nutritionRecordDisplay();
    void nutritionSums_data();
    void nutritionSums();
    void energyRecommendation();
    void drinkingLimitsCarryOver_data();
    void drinkingLimitsCarryOver();
    void drinkingSums_data();
    void drinkingSums();
    void fluidRecommendation_data();
    void fluidRecommendation();
    void micturitionEndToTheMinute_data();
    void micturitionEndToTheMinute();
    void micturitionTimeLabels();
    void balance_data();
    void balance();
    void balanceOpensOnToday();
    void balanceDateTyped_data();
    void balanceDateTyped();
    void balanceStampsRelevance();
    void balanceWithoutItsTable();
    void fluidTargets_data();
    void fluidTargets();
    void fluidTargetOfTheDrinkingDay();
};

// The expected values fix how fractions are cut. Half of 301 is 150 and a quarter of 250 is 62,
// both rounded down. Three quarters of 250 is 186, which is three times the whole quarter 62, and
// not 187.5 cut to 187. Half of 250 is 125, so it is not twice that quarter.
void TestIntake::eatenButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<data::Value>("kcalMeal");
    QTest::addColumn<bool>("energy");
    QTest::addColumn<data::Value>("kcalEaten");
    QTest::newRow("half of 301") << 3 << data::Value(301) << true << data::Value(150);
    // With no energy known for the meal the energy eaten must stay empty. A 0 would claim that
    // nothing was eaten, which is what button 1 writes.
    QTest::newRow("kcal_M empty: text, index and picture only") << 3 << data::Value() << true << data::Value();
    QTest::newRow("nothing of 250") << 1 << data::Value(250) << true << data::Value(0);
    QTest::newRow("a quarter of 250") << 2 << data::Value(250) << true << data::Value(62);
    QTest::newRow("half of 250") << 3 << data::Value(250) << true << data::Value(125);
    QTest::newRow("three quarters of 250") << 4 << data::Value(250) << true << data::Value(186);
    QTest::newRow("all of 250") << 5 << data::Value(250) << true << data::Value(250);
    // The meal's 250 kcal are known here, yet nothing is written: the client's switch decides
    // before the numbers do.
    QTest::newRow("energy calculation off") << 5 << data::Value(250) << false << data::Value();
}

// Takes one button through its whole path: a meal without an eaten value is stored, the page
// opened, the button clicked, the record posted and the row read back from the table. The checks
// on the row show what was written and not just what the page holds in memory.
void TestIntake::eatenButtons()
{
    QFETCH(int, button);
    QFETCH(data::Value, kcalMeal);
    QFETCH(bool, energy);
    QFETCH(data::Value, kcalEaten);
    ProtocolFixture f;
    // Set before the page is opened, so that the page works under the switch from the start.
    f.client.useEnergie = energy;
    // The table is written before the page is opened, because opening works on the table as it
    // then is. balanceWithoutItsTable() shows what a page does without one.
    QVERIFY(f.write(demo::tables::pdErnProt(), {meal(7, f.today(), kEarly, kcalMeal, {})}));
    Nutrition page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN5Click(3));
    // A record whose eaten fields are empty shows no button as pressed; 0 stands for none, as the
    // buttons count from 1.
    QCOMPARE(page.pressedButton(), 0);
    QVERIFY(page.Essen1Click(button));
    QVERIFY(page.frame().post());
    const auto row = f.rows(Nutrition::fileName()).first();
    // Buttons count from 1 and the captions from 0: button 3 has the caption at index 2.
    QCOMPARE(row.value(QStringLiteral("GEGESSEN")).toString(), Nutrition::eatenCaptions().at(button - 1));
    QCOMPARE(row.value(QStringLiteral("GEGESSENIMGINDEX")).toInt(), button);
    QCOMPARE(row.value(QStringLiteral("GEGESSEN_IMG")).toByteArray(), Nutrition::eatenPicture(button));
    // "BM" is the signature a Windows bitmap file begins with, so the stored bytes must be a
    // complete bitmap file. The comparison with eatenPicture() alone would also pass if both were
    // empty.
    QVERIFY(row.value(QStringLiteral("GEGESSEN_IMG")).toByteArray().startsWith("BM"));
    QCOMPARE(row.value(QStringLiteral("KCAL_G")), kcalEaten);
    QCOMPARE(page.pressedButton(), button);
    // The check on GEGESSEN compares with the page's own list and would pass with any wording.
    // This one pins a caption to its literal text.
    QCOMPARE(Nutrition::eatenCaptions().at(2), QStringLiteral("ca. die Hälfte"));
}

// A record signed by another user may be looked at but not rated. The refusal has to come before
// the record goes into edit mode, otherwise the page would be left with a change that was never
// wanted.
void TestIntake::eatenButtonRefusedOnAnotherUsersRecord()
{
    ProtocolFixture f;
    demo::NamedRow row = meal(7, f.today(), kEarly, 300, {});
    // The new author goes to the end first, which leaves the earlier positions as they are. Then
    // the cell at index 3, where meal() puts its own author, is taken out, so that the row names
    // the author once. This depends on the order of the cells in meal().
    row.append({QStringLiteral("KUERZEL"), QStringLiteral("MK")});
    row.removeAt(3);
    QVERIFY(f.write(demo::tables::pdErnProt(), {row}));
    Nutrition page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN5Click(3));
    QVERIFY(!page.eatenPanelEnabled());
    QVERIFY(!page.Essen1Click(5));
    QVERIFY(!page.frame().isEditing());
    // The energy eaten was empty from the start, so a click that wrote anything would show here as
    // a valid value.
    QVERIFY(!f.rows(Nutrition::fileName()).first().value(QStringLiteral("KCAL_G")).isValid());
}

// Checks what a record shows before any sum is asked for: headings and date follow the record at
// once, while the values stay "?" until the refresh button is used.
void TestIntake::nutritionRecordDisplay()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdErnProt(), {meal(7, f.today(), kLate, 300, 150)}));
    Nutrition page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN5Click(3));
    const SumsPanel &s = page.sums();
    // Nutrition has two columns, the meal as served and the part eaten, so each list holds two
    // entries in that order. The shift name is taken from the record, here a late one.
    QCOMPARE(s.shiftHeadings, (QStringList{QStringLiteral("Spätschicht (Mahlzeit)"), QStringLiteral("Spätschicht (gegessen)")}));
    QCOMPARE(s.dayHeadings, (QStringList{QStringLiteral("Tagessumme (Mahlzeit)"), QStringLiteral("Tagessumme (gegessen)")}));
    QCOMPARE(s.date, f.today().toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(s.dayValues, (QStringList{QStringLiteral("?"), QStringLiteral("?")}));
    QVERIFY(page.eatenPanelEnabled());
    // "Neu" stamps the diet form of the anamnesis.
    QVERIFY(page.frame().NewBTNClick());
    // The test writes no anamnesis of its own, so "unbest." is the text expected without one.
    QCOMPARE(page.frame().text(u"Kostform"), QStringLiteral("unbest."));
}

// The page opens on the last row, so the last meal in each list sets the day and the shift that
// are summed. The order of the rows is part of each case.
void TestIntake::nutritionSums_data()
{
    QTest::addColumn<QList<demo::NamedRow>>("rows");
    QTest::addColumn<QStringList>("day");
    QTest::addColumn<QStringList>("shift");
    // The data function runs before the test has a fixture, so a temporary one supplies the date.
    // It has to be the same day as in the test's own fixture, or the rows would fall on another
    // day.
    const QDate t = ProtocolFixture().today();
    const QStringList unknown{QStringLiteral("?"), QStringLiteral("?")};
    // The last row is an early one of today. The day is 400 + 300 + 250 = 950 served and 200 + 75
    // + 125 = 400 eaten; the early shift leaves out the late meal, giving 650 and 325. The 900 of
    // yesterday, the cancelled 700 and resident 8's 800 must not appear in either.
    QTest::newRow("cancelled and other days left out")
        << QList<demo::NamedRow>{meal(7, t.addDays(-1), kEarly, 900, 900), meal(7, t, kEarly, 400, 200),
                                 meal(7, t, kEarly, 700, 700, QStringLiteral("5")), meal(8, t, kEarly, 800, 800),
                                 meal(7, t, kLate, 300, 75), meal(7, t, kEarly, 250, 125)}
        << QStringList{QStringLiteral("950 kcal"), QStringLiteral("400 kcal")}
        << QStringList{QStringLiteral("650 kcal"), QStringLiteral("325 kcal")};
    // An empty value adds 0 but its record still counts as present, so the eaten sum is "0 kcal"
    // and not "?".
    QTest::newRow("empty values count nothing")
        << QList<demo::NamedRow>{meal(7, t, kEarly, {}, {}), meal(7, t, kEarly, 200, {})}
        << QStringList{QStringLiteral("200 kcal"), QStringLiteral("0 kcal")}
        << QStringList{QStringLiteral("200 kcal"), QStringLiteral("0 kcal")};
    // The first row alone would give 200 and 100. Because the record shown is cancelled, nothing
    // is worked out, not even from the valid one beside it.
    QTest::newRow("a cancelled current record computes nothing")
        << QList<demo::NamedRow>{meal(7, t, kEarly, 200, 100), meal(7, t, kEarly, 300, 300, QStringLiteral("9"))}
        << unknown << unknown;
}

// The refresh has to read all records of the day and still leave the page where it was, which is
// why the record indicator is checked after the sums.
void TestIntake::nutritionSums()
{
    QFETCH(QList<demo::NamedRow>, rows);
    QFETCH(QStringList, day);
    QFETCH(QStringList, shift);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdErnProt(), rows));
    Nutrition page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN5Click(3));
    // Stepping back to the valid record and forward again brings the panel to the "?" of that
    // record first. Without the detour the cancelled record would be met with a panel that no
    // record had filled yet.
    if (page.frame().state().cancelled) {
        // Its panel is not reset: it still shows what the record before it had.
        QVERIFY(page.frame().MoveTable(QStringLiteral("PRIOR")));
        QVERIFY(page.frame().MoveTable(QStringLiteral("NEXT")));
    }
    page.Ern_RefreshBTNClick();
    if (page.frame().state().cancelled) {
        QCOMPARE(page.sums().dayValues, day);
        QCOMPARE(page.sums().shiftValues, shift);
        return;
    }
    QCOMPARE(page.sums().dayValues, day);
    QCOMPARE(page.sums().shiftValues, shift);
    // The record shown stays the one the nurse looks at.
    QCOMPARE(page.frame().state().recordIndicator,
             QStringLiteral("Datensatz %1 von %1").arg(page.frame().table()->recordCount()));
}

// Three refreshes on one page: with an activity, without one, and with the energy calculation
// switched off. The page stays open throughout, so both changes must take effect at the next click
// and not just at opening.
void TestIntake::energyRecommendation()
{
    ProtocolFixture f;
    QVERIFY(writeVital(f));
    QVERIFY(f.write(demo::tables::pdErnProt(), {meal(7, f.today(), kEarly, 300, 150)}));
    Demand d(f);
    VitalDemand demand(d.env);
    Nutrition page(f.environment(), &demand);
    QVERIFY(page.PgmBTN5Click(3));
    page.Ern_RefreshBTNClick();
    QCOMPARE(page.recommendation(),
             QStringLiteral("empf. kcal/Tag per %1: 1691").arg(f.today().toString(QStringLiteral("dd.MM.yyyy"))));
    // The person is still found but no activity is chosen, so the old number has to give way to
    // "?" and may not stay on the screen.
    d.activity.reset();
    page.Ern_RefreshBTNClick();
    QCOMPARE(page.recommendation(), QStringLiteral("?"));
    f.client.useEnergie = false;
    const QString before = page.recommendation();
    page.Ern_RefreshBTNClick();
    QCOMPARE(page.recommendation(), before);
    // Two questions for three refreshes: the last one, with the calculation off, must leave the
    // recommendation as it is and ask nothing.
    QCOMPARE(d.asked, 2);
    QVERIFY(!page.frame().controlVisible(QStringLiteral("Ern_QuestBTN1")));
}

// The limits come from the last record of the same resident. In the third case the two records
// differ in both limits, 1200 and 2000 against 1400 and 2200, so that it shows which of them was
// used.
void TestIntake::drinkingLimitsCarryOver_data()
{
    QTest::addColumn<QList<demo::NamedRow>>("rows");
    QTest::addColumn<data::Value>("mtm");
    QTest::addColumn<data::Value>("htm");
    const QDate t = ProtocolFixture().today();
    QTest::newRow("a first record has empty limits") << QList<demo::NamedRow>{} << data::Value() << data::Value();
    QTest::newRow("another resident's limits stay his")
        << QList<demo::NamedRow>{drink(8, t, kEarly, 100, {}, 1500, 2500)} << data::Value() << data::Value();
    QTest::newRow("the last record's limits")
        << QList<demo::NamedRow>{drink(7, t.addDays(-1), kEarly, 100, {}, 1200, 2000),
                                 drink(7, t, kEarly, 100, {}, 1400, 2200)}
        << data::Value(1400) << data::Value(2200);
}

void TestIntake::drinkingLimitsCarryOver()
{
    QFETCH(QList<demo::NamedRow>, rows);
    QFETCH(data::Value, mtm);
    QFETCH(data::Value, htm);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdTrinkProt(), rows));
    Drinking page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN8Click(3));
    // Going to the first record makes the current record differ from the last one. "Neu" must
    // still take 1400 and 2200 from the last; without this step, copying from the current record
    // would pass as well. The check on hasRecord() is for the cases in which resident 7 has no
    // record to move to.
    if (page.frame().hasRecord())
        QVERIFY(page.frame().MoveTable(QStringLiteral("FIRST")));
    QVERIFY(page.frame().NewBTNClick());
    QVERIFY(page.frame().post());
    // The new record is the last row of the table. In the case with another resident, the first
    // row is his, and the number 7 shows that the right row is being read.
    const auto written = f.rows(Drinking::fileName()).last();
    QCOMPARE(written.value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(written.value(QStringLiteral("MTM")), mtm);
    QCOMPARE(written.value(QStringLiteral("HTM")), htm);
}

// As in nutrition, the last row sets day and shift: 150 late and 200 early give 350 for the day
// and 200 for the early shift. Yesterday's 1000, the cancelled 999 and resident 8's 700 stay out.
void TestIntake::drinkingSums_data()
{
    QTest::addColumn<QList<demo::NamedRow>>("rows");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("shift");
    const QDate t = ProtocolFixture().today();
    QTest::newRow("cancelled and other days left out")
        << QList<demo::NamedRow>{drink(7, t.addDays(-1), kEarly, 1000), drink(7, t, kLate, 150),
                                 drink(7, t, kEarly, 999, QStringLiteral("3")), drink(8, t, kEarly, 700),
                                 drink(7, t, kEarly, 200)}
        << true << "350 ml" << "200 ml";
    // The valid 200 ml of the same day do not help: the cancelled record is the one shown, so the
    // panel is off as a whole.
    QTest::newRow("a cancelled record disables the panel")
        << QList<demo::NamedRow>{drink(7, t, kEarly, 200), drink(7, t, kEarly, 300, QStringLiteral("4"))} << false
        << "?" << "?";
}

// Follows the panel through its states: "?" on opening, values after the click, "?" again on
// another record. On a cancelled record the click must leave nothing behind that a fluid target
// could be built from.
void TestIntake::drinkingSums()
{
    QFETCH(QList<demo::NamedRow>, rows);
    QFETCH(bool, enabled);
    QFETCH(QString, day);
    QFETCH(QString, shift);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdTrinkProt(), rows));
    Drinking page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN8Click(3));
    QCOMPARE(page.sums().enabled, enabled);
    if (enabled) {
        // Drinking has a single column, so the shift heading is the bare shift name, without the
        // "(Mahlzeit)" and "(gegessen)" of nutrition.
        QCOMPARE(page.sums().shiftHeadings, QStringList{kEarly});
        QCOMPARE(page.sums().dayHeadings, QStringList{QStringLiteral("Tagessumme")});
        QCOMPARE(page.sums().dayValues, QStringList{QStringLiteral("?")});
    }
    page.Trink_SummeBTNClick();
    if (enabled) {
        QCOMPARE(page.sums().dayValues, QStringList{day});
        QCOMPARE(page.sums().shiftValues, QStringList{shift});
        // Moving to another record resets the panel.
        QVERIFY(page.frame().MoveTable(QStringLiteral("FIRST")));
        QCOMPARE(page.sums().dayValues, QStringList{QStringLiteral("?")});
    } else {
        // The click before this was made on a disabled panel, so there is no day sum and therefore
        // no target.
        QVERIFY(!page.fluidTarget(QTime(14, 0)));
    }
}

// A recommendation needs both conditions: the click came from the button and an activity was
// chosen. If either fails the text is "?", while the sum is expected in all three cases.
void TestIntake::fluidRecommendation_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("text");
    const QString day = ProtocolFixture().today().toString(QStringLiteral("dd.MM.yyyy"));
    QTest::newRow("from the button") << true << true << QStringLiteral("empf. ml/Tag per %1: 1692").arg(day);
    QTest::newRow("activity not chosen") << true << false << QStringLiteral("?");
    QTest::newRow("not from the button") << false << true << QStringLiteral("?");
}

// Separates the sum from the recommendation. The day sum and the minimum do not depend on the
// demand, so the target exists in all three cases and merely lacks its demand in two of them.
void TestIntake::fluidRecommendation()
{
    QFETCH(bool, fromButton);
    QFETCH(bool, chosen);
    QFETCH(QString, text);
    ProtocolFixture f;
    QVERIFY(writeVital(f));
    QVERIFY(f.write(demo::tables::pdTrinkProt(), {drink(7, f.today(), kEarly, 200, {}, 1500)}));
    Demand d(f);
    if (!chosen)
        d.activity.reset();
    VitalDemand demand(d.env);
    Drinking page(f.environment(), &demand);
    QVERIFY(page.PgmBTN8Click(3));
    // Passing false sums the day without working out a recommendation, though an activity would be
    // there.
    page.Trink_SummeBTNClick(fromButton);
    QCOMPARE(page.recommendation(), text);
    QCOMPARE(page.sums().dayValues, QStringList{QStringLiteral("200 ml")});
    const std::optional<FluidTarget> target = page.fluidTarget(QTime(14, 0));
    // QVERIFY leaves the test when the target is empty, so the dereferences below are not reached
    // without one.
    QVERIFY(target);
    QCOMPARE(target->intake, 200);
    // The minimum is the limit stored in the drinking record itself and needs no calculation.
    QCOMPARE(target->minimum, std::optional<int>(1500));
    QCOMPARE(target->demand, text == QLatin1String("?") ? std::nullopt : std::optional<int>(1692));
    // The reply to the question button begins with the same words in all three cases, the one
    // without an activity included.
    QCOMPARE(page.Trink_QuestBTN1Click().startsWith(QLatin1String("Ergebnis der Berechnung: ")), true);
}

// The seconds are cut off, not rounded: 10:20:35.120 becomes 10:20, where rounding would give
// 10:21. A missing end time has to stay empty and must not turn into midnight.
void TestIntake::micturitionEndToTheMinute_data()
{
    QTest::addColumn<data::Value>("entered");
    QTest::addColumn<data::Value>("stored");
    QTest::newRow("seconds and milliseconds dropped") << data::Value(QTime(10, 20, 35, 120)) << data::Value(QTime(10, 20));
    QTest::newRow("a whole minute stays") << data::Value(QTime(23, 59)) << data::Value(QTime(23, 59));
    QTest::newRow("no end time") << data::Value() << data::Value();
}

// The end time is given to the frame with its seconds and is expected without them in the table,
// after post().
void TestIntake::micturitionEndToTheMinute()
{
    QFETCH(data::Value, entered);
    QFETCH(data::Value, stored);
    ProtocolFixture f;
    // Writing an empty list still creates the table, and "Neu" needs an open table.
    QVERIFY(f.write(demo::tables::pdMiktion(), {}));
    Micturition page(f.environment());
    QVERIFY(page.MoreBTN2Click(3));
    QVERIFY(page.frame().NewBTNClick());
    QCOMPARE(page.frame().value(u"VON").toTime(), QTime(9, 15));
    QVERIFY(page.frame().setValue(QStringLiteral("TM"), 200));
    // In the case without an end time the field is not touched at all, as when the nurse leaves it
    // out.
    if (!data::isNull(entered))
        QVERIFY(page.frame().setValue(QStringLiteral("BIS"), entered));
    QVERIFY(page.frame().post());
    const auto row = f.rows(Micturition::fileName()).first();
    QCOMPARE(row.value(QStringLiteral("BIS")), stored);
    // The start time stamped by "Neu" must come through the post unchanged.
    QCOMPARE(row.value(QStringLiteral("VON")).toTime(), QTime(9, 15));
}

// The two rows differ in time and author. The page opens on the later one, where times and
// drop-downs may be used; one step back, to the record signed MK, both are shut. The state
// therefore has to be worked out again at each move.
void TestIntake::micturitionTimeLabels()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdMiktion(),
                    {{{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), f.today()},
                      {QStringLiteral("VON"), QTime(7, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("MK")}},
                     {{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), f.today()},
                      {QStringLiteral("VON"), QTime(8, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")}}}));
    Micturition page(f.environment());
    QVERIFY(page.MoreBTN2Click(3));
    QVERIFY(page.timeEditorAllowed() && !page.timeLabelsReadOnly());
    QVERIFY(page.dropDownAllowed(QStringLiteral("UV")));
    QVERIFY(page.frame().MoveTable(QStringLiteral("PRIOR")));
    QVERIFY(!page.timeEditorAllowed() && page.timeLabelsReadOnly());
    QVERIFY(!page.dropDownAllowed(QStringLiteral("UV")));
}

// The cells after the date are the intake and its flag, the output and its flag, then the mark of
// a cancelled record. An amount counts when its own flag is set and the record is neither
// cancelled nor of another day or resident.
void TestIntake::balance_data()
{
    QTest::addColumn<QList<demo::NamedRow>>("rows");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QColor>("balanceColor");
    const QDate t = ProtocolFixture().today();
    const QStringList unknown{QStringLiteral("???"), QStringLiteral("???"), QStringLiteral("???")};
    const QStringList zero{QStringLiteral("0,00 ml"), QStringLiteral("0,00 ml"), QStringLiteral("0,00 ml")};
    // Intake is 1200.50, as the 300 is flagged as not relevant. Output is 800 plus an empty value,
    // so the balance is 400.50. The last three rows would each change the result if they were let
    // in.
    QTest::newRow("intake above output")
        << QList<demo::NamedRow>{balanceRow(7, t, 1200.5, true, 800.0, true), balanceRow(7, t, 300.0, false, {}, true),
                                 balanceRow(7, t, 100.0, true, 50.25, true, QStringLiteral("2")),
                                 balanceRow(7, t.addDays(-1), 900.0, true, 100.0, true),
                                 balanceRow(8, t, 500.0, true, 0.0, true)}
        << QStringList{QStringLiteral("1200,50 ml"), QStringLiteral("800,00 ml"), QStringLiteral("400,50 ml")}
        << QColor(Qt::blue);
    // 500 - 800 gives -300, and a negative balance changes the colour. Zero keeps the blue, as the
    // next case shows.
    QTest::newRow("output above intake")
        << QList<demo::NamedRow>{balanceRow(7, t, 500.0, true, 800.0, true)}
        << QStringList{QStringLiteral("500,00 ml"), QStringLiteral("800,00 ml"), QStringLiteral("-300,00 ml")}
        << QColor(128, 0, 0);
    QTest::newRow("all not relevant: 0,00 ml")
        << QList<demo::NamedRow>{balanceRow(7, t, 500.0, false, 800.0, false), balanceRow(7, t, {}, true, {}, true)}
        << zero << QColor(Qt::blue);
    QTest::newRow("only cancelled records: ???")
        << QList<demo::NamedRow>{balanceRow(7, t, 500.0, true, 800.0, true, QStringLiteral("1"))} << unknown
        << QColor(Qt::blue);
    QTest::newRow("no records that day: ???")
        << QList<demo::NamedRow>{balanceRow(7, t.addDays(-1), 500.0, true, 800.0, true)} << unknown << QColor(Qt::blue);
}

void TestIntake::balance()
{
    QFETCH(QList<demo::NamedRow>, rows);
    QFETCH(QStringList, texts);
    QFETCH(QColor, balanceColor);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), rows));
    Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    // The balance is worked out on this click; opening the page does not do it.
    QVERIFY(page.RzBitBtn11Click());
    const BalanceDisplay &d = page.display();
    QCOMPARE((QStringList{d.intakeText, d.outputText, d.balanceText}), texts);
    QCOMPARE(d.balanceColor, balanceColor);
    // The values have a colour of their own just as long as the balance is unknown; once it is
    // known the optional is empty.
    QCOMPARE(d.valuesColor.has_value(), !d.known);
}

void TestIntake::balanceOpensOnToday()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {balanceRow(7, f.today(), 500.0, true, 100.0, true)}));
    Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    QCOMPARE(page.balanceDate(), f.today());
    QCOMPARE(page.display().balanceText, QStringLiteral("???"));
    QCOMPARE(page.display().valuesColor, std::optional<QColor>(QColor(Qt::blue)));
    // A pending change is saved before the balance is worked out.
    QVERIFY(page.frame().setText(QStringLiteral("Einfuhr"), QStringLiteral("700")));
    QVERIFY(page.RzBitBtn11Click());
    // 700 and not the stored 500 shows that the change was written before the table was summed.
    QCOMPARE(page.display().intakeText, QStringLiteral("700,00 ml"));
    // Exactly one question was put, so saving first does not lead to a second prompt.
    QCOMPARE(f.prompter.texts(), QStringList{shell::saveChangesQuestion()});
}

// The two refused texts differ in kind: "gestern" has no date form at all, while 31.02.2026 has
// the right form but is no day of the calendar.
void TestIntake::balanceDateTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("yesterday") << ProtocolFixture().today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) << true;
    QTest::newRow("no date") << "gestern" << false;
    QTest::newRow("31 February") << "31.02.2026" << false;
}

// The single record is of yesterday, which makes the result tell the day used: a date that was
// taken finds it, and a refused one leaves the page on today, where there is nothing to sum.
void TestIntake::balanceDateTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {balanceRow(7, f.today().addDays(-1), 500.0, true, 100.0, true)}));
    Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    QCOMPARE(page.setBalanceDate(typed), taken);
    QCOMPARE(page.balanceDate(), taken ? f.today().addDays(-1) : f.today());
    // A refused date brings up one message, an accepted one none.
    QCOMPARE(f.prompter.shown.size(), taken ? 0 : 1);
    QVERIFY(page.RzBitBtn11Click());
    QCOMPARE(page.display().known, taken);
}

// A new record has both balance flags set by "Neu", so an amount typed in counts without further
// clicks. The text is entered with a decimal comma and shown with two places.
void TestIntake::balanceStampsRelevance()
{
    ProtocolFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {}));
    Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    QVERIFY(page.frame().NewBTNClick());
    QVERIFY(page.frame().setText(QStringLiteral("Einfuhr"), QStringLiteral("250,5")));
    QVERIFY(page.RzBitBtn11Click());
    QCOMPARE(page.display().intakeText, QStringLiteral("250,50 ml"));
    // The test never calls post() itself. That the row can be read here shows that the balance
    // button wrote the new record.
    const auto row = f.rows(Balance::fileName()).first();
    QCOMPARE(row.value(QStringLiteral("EINF_BILANZ_REL")).toBool(), true);
    QCOMPARE(row.value(QStringLiteral("AUS_BILANZ_REL")).toBool(), true);
    QCOMPARE(row.value(QStringLiteral("ZEIT")).toTime(), QTime(9, 15));
}

void TestIntake::balanceWithoutItsTable()
{
    ProtocolFixture f;
    Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    QVERIFY(!page.frame().tableOpen());
    QVERIFY(!page.frame().NewBTNClick());
    QVERIFY(page.RzBitBtn11Click());
    QCOMPARE(page.display().balanceText, QStringLiteral("???"));
    QVERIFY(f.prompter.shown.isEmpty());
}

// A shortfall needs a known minimum that was not reached, and a day far enough on: today from the
// start of the late shift, or an earlier day at any hour.
void TestIntake::fluidTargets_data()
{
    QTest::addColumn<qint64>("intake");
    QTest::addColumn<std::optional<int>>("demand");
    QTest::addColumn<std::optional<int>>("minimum");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<std::optional<qint64>>("belowMinimum");
    QTest::addColumn<bool>("shortfall");
    using OI = std::optional<int>;
    using OL = std::optional<qint64>;
    QTest::newRow("morning, below the minimum") << qint64(400) << OI(1700) << OI(1500) << 0 << QTime(10, 0) << OL(1100)
                                                << false;
    // The time equals the start of the late shift exactly, so the limit itself already counts as
    // begun.
    QTest::newRow("late shift begun, below") << qint64(900) << OI() << OI(1500) << 0 << QTime(14, 0) << OL(600) << true;
    // 1600 against 1500 gives 0 and not -100: the distance is never negative.
    QTest::newRow("late shift, minimum reached") << qint64(1600) << OI() << OI(1500) << 0 << QTime(18, 0) << OL(0)
                                                 << false;
    // At 8:00 a record of today would be too early to judge, but yesterday is over, so the missing
    // 500 ml count at once.
    QTest::newRow("yesterday, below") << qint64(1000) << OI() << OI(1500) << 1 << QTime(8, 0) << OL(500) << true;
    // The demand of 1700 is missed by far and the day is over. Without a minimum there is still no
    // shortfall, and the distance is empty and not 0.
    QTest::newRow("no minimum known") << qint64(100) << OI(1700) << OI() << 1 << QTime(20, 0) << OL() << false;
}

void TestIntake::fluidTargets()
{
    QFETCH(qint64, intake);
    QFETCH(std::optional<int>, demand);
    QFETCH(std::optional<int>, minimum);
    QFETCH(int, daysAgo);
    QFETCH(QTime, now);
    QFETCH(std::optional<qint64>, belowMinimum);
    QFETCH(bool, shortfall);
    const QDate today(2026, 3, 10);
    // A plain function of its arguments: the day summed, the present moment and the start of the
    // late shift are all passed in, so no fixture or clock is needed.
    const FluidTarget t = fluidTarget(intake, demand, minimum, today.addDays(-daysAgo), QDateTime(today, now), QTime(14, 0));
    QCOMPARE(t.belowMinimum, belowMinimum);
    QCOMPARE(t.shortfall, shortfall);
    if (demand) {
        // For the first case this is 1700 - 400 = 1300. Both expressions are bounded: the distance
        // stops at 0 and the share at 1.0 once the demand is exceeded.
        QCOMPARE(t.belowDemand, std::optional<qint64>(std::max<qint64>(0, *demand - intake)));
        QCOMPARE(t.shareOfDemand, std::min(1.0, double(intake) / *demand));
    } else {
        QVERIFY(!t.belowDemand);
    }
}

// The two pages take the amount drunk from different tables but share the minimum of the day's
// drinking record.
void TestIntake::fluidTargetOfTheDrinkingDay()
{
    ProtocolFixture f;
    // 15:00 is past the 14:00 passed to fluidTarget(), so a missed minimum counts as a shortfall
    // today.
    f.clock.set(QDateTime(f.today(), QTime(15, 0)));
    QVERIFY(f.write(demo::tables::pdTrinkProt(), {drink(7, f.today().addDays(-1), kEarly, 300, {}, 1500),
                                                  drink(7, f.today(), kEarly, 600, {}, 1400)}));
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {balanceRow(7, f.today(), 800.0, true, 100.0, true)}));
    Drinking drinking(f.environment(), nullptr);
    QVERIFY(drinking.PgmBTN8Click(3));
    // Without a day sum there is no target; the click below supplies it, and false leaves out the
    // recommendation.
    QVERIFY(!drinking.fluidTarget(QTime(14, 0)));
    drinking.Trink_SummeBTNClick(false);
    const std::optional<FluidTarget> d = drinking.fluidTarget(QTime(14, 0));
    QVERIFY(d && d->shortfall);
    // Today's record alone counts: 1400 - 600 = 800. Yesterday's minimum of 1500 would give 900.
    QCOMPARE(d->belowMinimum, std::optional<qint64>(800));
    Balance balance(f.environment(), nullptr);
    QVERIFY(balance.MoreBTN4Click(3));
    QVERIFY(!balance.fluidTarget(QTime(14, 0)));
    QVERIFY(balance.RzBitBtn11Click());
    const std::optional<FluidTarget> b = balance.fluidTarget(QTime(14, 0));
    QVERIFY(b);
    // The intake is the 800 of the balance table and not the 600 of the drinking table. The
    // minimum of 1400 does come from the drinking table, which leaves 600 missing.
    QCOMPARE(b->intake, 800);
    QCOMPARE(b->minimum, std::optional<int>(1400));
    QCOMPARE(b->belowMinimum, std::optional<qint64>(600));
    QVERIFY(b->shortfall);
}

// Starts without a GUI application: the pages are driven through their click methods here. A test
// that creates widgets needs the other program, which uses QTEST_MAIN.
QTEST_GUILESS_MAIN(TestIntake)
#include "tst_intake.moc"
