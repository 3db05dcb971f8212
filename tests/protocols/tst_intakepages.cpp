// Nutrition, drinking, micturition and balance through their widgets in the terminal's
// window: what each page adds to the frame. The eaten buttons and the energy eaten, the
// sums panels and the recommendations, the limits carried over by "Neu", the fluid bar
// with its shortfall mark, the end time written to the minute, the drop-downs that
// follow the edit guard alone, the balance of a typed day with its "???" and 0,00 ml
// cases and colours, the balance flags and the kind of output.
#include "protocolpagesfixture.h"
#include "protocolrows.h"
#include "qtwarnings.h"

#include "protocols/ui/intakeviews.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using namespace trovix::protocols::ui;
using namespace trovix::test;
using namespace trovix::test::protocolrows;

namespace {

// The colour of a negative balance. painted() looks for it as its name "#800000" in a style sheet.
const QColor kMaroon(128, 0, 0);

// Puts all four pages into one shown window and adds look-ups by widget name. The tests act
// through buttons and fields and read texts back from the widgets, and go to the tables for what
// was stored.
class PageFixture : public ProtocolPagesFixture {
public:
    PageFixture()
    {
        // The resident's data are filled in before the pages are installed, so that no page starts
        // with an incomplete person.
        resident.geschlecht = QStringLiteral("M");
        resident.aktAlter = QStringLiteral("89");
        installNutrition();
        installDrinking();
        installMicturition();
        installBalance();
        // Qt reports a widget as visible only when its window is shown too. Without this call
        // visibleNamed() would be false for everything.
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
    }
    // The 70 kg man: 1691 kcal and 1692 ml a day when immobile.
    bool writeVital()
    {
        // Resident 7 is the one the pages open with. The measurement is from three days before, so
        // the demand has to reach back to an earlier day.
        return write(demo::tables::pdVital(),
                     {vitalMeasurement(7, today().addDays(-3), QStringLiteral("SB"),
                                       {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}})});
    }
    // A widget that is not found counts as not visible. A negated check therefore says something
    // only if the name is right, which is why the tests also expect most such names to be visible
    // at some point.
    bool visibleNamed(const QString &name) const
    {
        QWidget *w = shown(name);
        return w && w->isVisible();
    }
    // Qt disables the children along with their parent, so this is also false for an enabled
    // button inside a disabled panel.
    bool enabledNamed(const QString &name) const
    {
        QWidget *w = shown(name);
        return w && w->isEnabled();
    }
    // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so one
    // look-up does for the eaten buttons, the flags and the kinds of output.
    bool checked(const QString &name) const
    {
        auto *b = qobject_cast<QAbstractButton *>(shown(name));
        return b && b->isChecked();
    }
    // Emits activated() by hand, the signal Qt sends when a user picks an item; setting the index
    // from code would not send it. The combo's own index is not changed here, so the page has to
    // act on the index it receives. A failed QVERIFY2 leaves this helper but not the calling test.
    void choose(const QString &comboName, const QString &item)
    {
        auto *combo = qobject_cast<QComboBox *>(shown(comboName));
        QVERIFY2(combo, qPrintable(comboName));
        const int at = combo->findText(item);
        QVERIFY2(at >= 0, qPrintable(item));
        Q_EMIT combo->activated(at);
    }
    // Looks for the colour as "#rrggbb" anywhere in the label's own style sheet, so blue is
    // searched as "#0000ff". A colour set through the palette or on a parent is not noticed.
    bool painted(const QString &name, const QColor &colour) const
    {
        auto *label = qobject_cast<QLabel *>(shown(name));
        return label && label->styleSheet().contains(colour.name());
    }
};

// The start is fixed at 10:00, so the end passed in should be later. An empty author leaves the
// KUERZEL cell out altogether, which gives a record nobody signed and not one signed with an empty
// text.
demo::NamedRow micturition(int bnr, const QDate &day, const QString &author, const QTime &to)
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr}, {QStringLiteral("Datum"), day}, {QStringLiteral("VON"), QTime(10, 0)},
                       {QStringLiteral("BIS"), to},  {QStringLiteral("TM"), 150},  {QStringLiteral("SCHICHT"), kEarly}};
    if (!author.isEmpty())
        row.append({QStringLiteral("KUERZEL"), author});
    return row;
}

} // namespace

// As a data-driven Qt test class, a slot ending in _data supplies the rows for the slot named
// before it. Each test builds its own PageFixture, with fresh tables and a window of its own.
class TestIntakePages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each of its data rows, so
    // the guard is set up anew for all of them.
    void init() { failOnQtWarnings(); }
    void eatenButtons_data();
    void eatenButtons();
    void eatenPanelFollowsTheOwnRecordRule();
    void nutritionSumsAndRecommendation();
    void drinkingLimitsOnNew_data();
    void drinkingLimitsOnNew();
    void drinkingSumsAndFluidBar_data();
    void drinkingSumsAndFluidBar();
    void drinkEnteredCountsInTheDaySum();
    void endTimeWrittenToTheMinute();
    void micturitionDropDownsFollowTheGuardAlone();
    void micturitionTimesLookLikeTheAmounts_data();
    void micturitionTimesLookLikeTheAmounts();
    void balanceOfATypedDay_data();
    void balanceOfATypedDay();
    void balanceDayThatIsNoDay();
    void balanceForgottenAtAResidentChange();
    void balanceFlagsAndKindOfOutput();
    void balanceFluidBarWithTheDemandAskedFor();
};

// The fractions are cut as the calculation does it: half of 301 is 150, and three quarters of 250
// are three whole quarters of 62, that is 186. An invalid QVariant means that no energy may be
// stored, which differs from the valid 0 of "(fast) nichts".
void TestIntakePages::eatenButtons_data()
{
    QTest::addColumn<QString>("kcalMeal");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("energy");
    QTest::addColumn<QVariant>("kcalEaten");
    QTest::newRow("ca. die Hälfte of 301 kcal") << "301" << 3 << true << QVariant(150);
    QTest::newRow("fast alles of 250 kcal") << "250" << 4 << true << QVariant(186);
    QTest::newRow("(fast) nichts") << "301" << 1 << true << QVariant(0);
    QTest::newRow("no kcal of the meal: only what was eaten") << "" << 3 << true << QVariant();
    QTest::newRow("energy not counted") << "301" << 3 << false << QVariant();
}

// Enters a new meal by hand from "Neu" to "Fertig" and compares three places: the pressed button,
// the energy field on the page and the row in the table.
void TestIntakePages::eatenButtons()
{
    QFETCH(QString, kcalMeal);
    QFETCH(int, button);
    QFETCH(bool, energy);
    QFETCH(QVariant, kcalEaten);
    PageFixture f;
    f.client.useEnergie = energy;
    // The empty lists still create the tables. The page needs the one for meals to take a new
    // record.
    QVERIFY(f.write(demo::tables::pdErnProt(), {}));
    QVERIFY(f.write(demo::tables::pdAnamnese3(), {}));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN5")));
    f.touch(QStringLiteral("NewBTN"));
    // The energy field is on the page only when the client counts energy.
    QCOMPARE(f.visibleNamed(QStringLiteral("Ern_Energie1")), energy);
    // When energy is not counted the field is hidden and cannot be typed into, so the meal's value
    // is put into the frame directly. The case then shows that a known value alone does not lead
    // to an energy eaten.
    if (energy && !kcalMeal.isEmpty())
        f.type(QStringLiteral("Ern_Energie1"), kcalMeal);
    else if (!kcalMeal.isEmpty())
        QVERIFY(f.nutrition->frame().assign(QStringLiteral("kcal_M"), kcalMeal.toInt()));
    f.touch(QStringLiteral("Essen%1").arg(button));
    // Goes through all five buttons, since pressing one must also release the others.
    for (int b = 1; b <= 5; ++b)
        QCOMPARE(f.checked(QStringLiteral("Essen%1").arg(b)), b == button);
    // A missing value shows as an empty field and not as 0.
    if (energy)
        QCOMPARE(f.text(QStringLiteral("Ern_Energie2")), kcalEaten.isValid() ? kcalEaten.toString() : QString());
    f.touch(QStringLiteral("FertigBTN"));
    const TableRow row = f.rows(QStringLiteral("PD_ErnProt.DB")).last();
    QCOMPARE(row.value(QStringLiteral("GEGESSEN")).toString(), Nutrition::eatenCaptions().at(button - 1));
    QCOMPARE(row.value(QStringLiteral("GEGESSENIMGINDEX")).toInt(), button);
    QCOMPARE(row.value(QStringLiteral("GEGESSEN_IMG")).toByteArray(), Nutrition::eatenPicture(button));
    // Whether there is a value is compared apart from the value itself, because toInt() gives 0
    // for an empty one too and would confuse "nothing eaten" with "not known".
    QCOMPARE(row.value(QStringLiteral("KCAL_G")).isValid(), kcalEaten.isValid());
    if (kcalEaten.isValid())
        QCOMPARE(row.value(QStringLiteral("KCAL_G")).toInt(), kcalEaten.toInt());
    // The anamnesis table is empty, so the new record gets "unbest." as its diet form.
    QCOMPARE(row.value(QStringLiteral("KOSTFORM")).toString(), QStringLiteral("unbest."));
}

// Two meals of the same day and shift differ in their author. The page opens on the last, signed
// MK, and the panel has to follow when the earlier record is reached.
void TestIntakePages::eatenPanelFollowsTheOwnRecordRule()
{
    PageFixture f;
    demo::NamedRow other = meal(7, f.today(), kEarly, 400, 200);
    // Replaces the author that meal() puts into its cell at index 3. If the order of the cells
    // there changes, this index has to change with it.
    other[3].second = QStringLiteral("MK");
    QVERIFY(f.write(demo::tables::pdErnProt(), {meal(7, f.today(), kEarly, 500, 250), other}));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN5")));
    // Another user's meal: neither the eaten buttons nor the two drop-downs.
    QVERIFY(!f.enabledNamed(QStringLiteral("Ern_EssenPanel")));
    QVERIFY(!f.enabledNamed(QStringLiteral("RzBitBtn1")));
    QVERIFY(!f.enabledNamed(QStringLiteral("RzBitBtn2")));
    // One step back to the user's own meal has to enable the panel and both drop-downs again, so
    // they are not simply shut for good.
    f.touch(QStringLiteral("ErnProtPriorBTN1"));
    QVERIFY(f.enabledNamed(QStringLiteral("Ern_EssenPanel")));
    QVERIFY(f.enabledNamed(QStringLiteral("RzBitBtn1")));
    QVERIFY(f.enabledNamed(QStringLiteral("RzBitBtn2")));
}

// The last row is an early one of today, which sets the day and shift of the panel. The other rows
// are there to be left out or to count for the day alone.
void TestIntakePages::nutritionSumsAndRecommendation()
{
    PageFixture f;
    QVERIFY(f.writeVital());
    const QDate t = f.today();
    QVERIFY(f.write(demo::tables::pdErnProt(),
                    {meal(7, t.addDays(-1), kEarly, 500, 500), meal(7, t, kEarly, 999, 999, QStringLiteral("4")),
                     meal(7, t, kLate, 300, 300), meal(8, t, kEarly, 700, 700), meal(7, t, kEarly, 400, 200)}));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN5")));
    // Until they are worked out the sums are "?".
    QCOMPARE(f.text(QStringLiteral("Ern_SumDayValue1")), QStringLiteral("?"));
    // The headings and the date come from the record and are right before any sum is worked out.
    QCOMPARE(f.text(QStringLiteral("Ern_SumShiftHeading1")), QStringLiteral("Frühschicht (Mahlzeit)"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumShiftHeading2")), QStringLiteral("Frühschicht (gegessen)"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumDayHeading1")), QStringLiteral("Tagessumme (Mahlzeit)"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumDate")), QStringLiteral("Summen vom 10.03.2026"));
    f.touch(QStringLiteral("Ern_RefreshBTN"));
    // The day is 300 + 400 = 700 served and 300 + 200 = 500 eaten. The early shift has the 400 and
    // 200 of the last meal alone, because the 300 is a late one and the 999 is cancelled.
    QCOMPARE(f.text(QStringLiteral("Ern_SumDayValue1")), QStringLiteral("700 kcal"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumDayValue2")), QStringLiteral("500 kcal"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumShiftValue1")), QStringLiteral("400 kcal"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumShiftValue2")), QStringLiteral("200 kcal"));
    QCOMPARE(f.text(QStringLiteral("Ern_Empfehlung")), QStringLiteral("empf. kcal/Tag per 10.03.2026: 1691"));
    // One click on refresh puts the activity question once, though it fills both sums and the
    // recommendation.
    QCOMPARE(f.activityAsked, 1);
    // Another record: the sums are of its day and shift, "?" until asked again.
    f.touch(QStringLiteral("ErnProtFirstBTN1"));
    QCOMPARE(f.text(QStringLiteral("Ern_SumDayValue1")), QStringLiteral("?"));
    // The first record is yesterday's, so the date moves with it and the sums of today may not
    // stay beside it.
    QCOMPARE(f.text(QStringLiteral("Ern_SumDate")), QStringLiteral("Summen vom 09.03.2026"));
}

// The second case is a resident without any drinking record: both limits stay empty and no default
// is put in.
void TestIntakePages::drinkingLimitsOnNew_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::newRow("limits of the last record") << true << "1500" << "2500";
    QTest::newRow("a first record has none") << false << "" << "";
}

// Checks the limits as the nurse sees them after "Neu", before anything is saved.
void TestIntakePages::drinkingLimitsOnNew()
{
    QFETCH(bool, earlier);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    PageFixture f;
    QList<demo::NamedRow> rows;
    // Both records are of the same day and differ in their limits, so the later one is known by
    // its place in the table and not by its date.
    if (earlier)
        rows = {drink(7, f.today().addDays(-1), kEarly, 200, {}, 1400, 2400),
                drink(7, f.today().addDays(-1), kLate, 250, {}, 1500, 2500)};
    QVERIFY(f.write(demo::tables::pdTrinkProt(), rows));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN8")));
    // Moves off the last record first. If "Neu" copied from the record shown, the fields would
    // have 1400 and 2400 in place of 1500 and 2500.
    if (earlier)
        f.touch(QStringLiteral("Trink_FirstBTN1"));
    f.touch(QStringLiteral("NewBTN"));
    QCOMPARE(f.text(QStringLiteral("Trink_Mindest")), minimum);
    QCOMPARE(f.text(QStringLiteral("Trink_Hoechst")), maximum);
    // The record is still a new one at this point, so the limits were stamped at once and did not
    // come back from the table.
    QCOMPARE(f.text(QStringLiteral("DBStatusLabel5")), QStringLiteral("neuer Datensatz"));
}

// Amounts and texts are the same at both times. The hour alone decides whether the missing amount
// is marked.
void TestIntakePages::drinkingSumsAndFluidBar_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("shortfall");
    QTest::newRow("in the morning the day is young") << QTime(9, 0) << false;
    QTest::newRow("the late shift has begun") << QTime(15, 0) << true;
}

// Follows one click on the sum button through the panel, the recommendation, the two lines on the
// targets and the bar.
void TestIntakePages::drinkingSumsAndFluidBar()
{
    QFETCH(QTime, now);
    QFETCH(bool, shortfall);
    PageFixture f;
    // The clock is set before the page is opened, so that page and shortfall mark go by the same
    // hour.
    f.clock.set(QDateTime(f.today(), now));
    QVERIFY(f.writeVital());
    const QDate t = f.today();
    QVERIFY(f.write(demo::tables::pdTrinkProt(),
                    {drink(7, t, kEarly, 999, QStringLiteral("5"), 1500), drink(7, t.addDays(-1), kEarly, 800, {}, 1500),
                     drink(8, t, kLate, 700, {}, 1500), drink(7, t, kEarly, 300, {}, 1500),
                     drink(7, t, kLate, 200, {}, 1500)}));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN8")));
    // Without a day sum there is nothing to compare with, so the bar is not shown yet.
    QVERIFY(!f.visibleNamed(QStringLiteral("Trink_FluidTarget")));
    QCOMPARE(f.text(QStringLiteral("Trink_SumDayValue1")), QStringLiteral("?"));
    QCOMPARE(f.text(QStringLiteral("Trink_SumShiftHeading1")), kLate);
    f.touch(QStringLiteral("Trink_SummeBTN"));
    // 300 early and 200 late make 500 for the day. The record shown is the late one, so the shift
    // has 200. The cancelled 999, yesterday's 800 and resident 8's 700 are left out.
    QCOMPARE(f.text(QStringLiteral("Trink_SumDayValue1")), QStringLiteral("500 ml"));
    QCOMPARE(f.text(QStringLiteral("Trink_SumShiftValue1")), QStringLiteral("200 ml"));
    QCOMPARE(f.text(QStringLiteral("Trink_Empfehlung")), QStringLiteral("empf. ml/Tag per 10.03.2026: 1692"));
    // Beside the day sum: how far it is from the demand and from the minimum.
    QVERIFY(f.visibleNamed(QStringLiteral("Trink_FluidTarget")));
    // The demand leaves 1692 - 500 = 1192 and the minimum 1500 - 500 = 1000. The two distances are
    // shown separately because they come from different sources.
    QCOMPARE(f.text(QStringLiteral("Trink_DemandText")), QStringLiteral("Bedarf: 500 von 1692 ml, es fehlen 1192 ml"));
    QCOMPARE(f.text(QStringLiteral("Trink_MinimumText")), QStringLiteral("Mindestmenge: 500 von 1500 ml, es fehlen 1000 ml"));
    auto *bar = qobject_cast<QProgressBar *>(f.shown(QStringLiteral("Trink_MinimumBar")));
    QVERIFY(bar);
    // The bar counts in thousandths of the minimum: 500 of 1500 is 0.333, so 333.
    QCOMPARE(bar->value(), 333);
    QCOMPARE(f.visibleNamed(QStringLiteral("Trink_Shortfall")), shortfall);
    // The colour of the bar has to agree with the mark: both appear from the late shift on and
    // neither does before.
    QCOMPARE(bar->styleSheet().contains(QLatin1String("#d9534f")), shortfall);
}

// Works with the energy calculation switched off, so the target has a minimum but no demand, and
// the activity question must not come up at all.
void TestIntakePages::drinkEnteredCountsInTheDaySum()
{
    PageFixture f;
    f.client.useEnergie = false;
    QVERIFY(f.write(demo::tables::pdTrinkProt(), {drink(7, f.today(), kEarly, 300, {}, 1500)}));
    QVERIFY(f.openByButton(QStringLiteral("PgmBTN8")));
    // The button that asks for the demand is hidden along with the calculation.
    QVERIFY(!f.visibleNamed(QStringLiteral("Trink_QuestBTN1")));
    f.touch(QStringLiteral("NewBTN"));
    f.type(QStringLiteral("Trink_Einfuhr"), QStringLiteral("250"));
    f.choose(QStringLiteral("Trink_Was"), QStringLiteral("Saft"));
    // The drink being entered is written first, so that the sum holds what she sees.
    f.touch(QStringLiteral("Trink_SummeBTN"));
    // 300 stored and 250 just entered give 550. A sum of 300 would mean that the table was read
    // before the new drink was written.
    QCOMPARE(f.text(QStringLiteral("Trink_SumDayValue1")), QStringLiteral("550 ml"));
    QCOMPARE(f.text(QStringLiteral("Trink_MinimumText")), QStringLiteral("Mindestmenge: 550 von 1500 ml, es fehlen 950 ml"));
    QVERIFY(!f.visibleNamed(QStringLiteral("Trink_DemandText")));
    const TableRow row = f.rows(QStringLiteral("PD_TrinkProt.DB")).last();
    QCOMPARE(row.value(QStringLiteral("EINFUHR")).toInt(), 250);
    QCOMPARE(row.value(QStringLiteral("ANGEBOT")).toString(), QStringLiteral("Saft"));
    // The 1500 was never typed in here: "Neu" took it over from the record before, and the line on
    // the minimum relies on it.
    QCOMPARE(row.value(QStringLiteral("MTM")).toInt(), 1500);
    // Neither the sum button nor saving may ask for the activity while energy is not counted.
    QCOMPARE(f.activityAsked, 0);
}

// Here the seconds are already in the stored record. Changing another field and saving is enough
// to bring the end time down to the minute.
void TestIntakePages::endTimeWrittenToTheMinute()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdMiktion(), {micturition(7, f.today(), QStringLiteral("SB"), QTime(10, 15, 37))}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN2")));
    // The page shows hours and minutes even while the table still has 10:15:37.
    QCOMPARE(f.text(QStringLiteral("Mikt_Bis")), QStringLiteral("10:15"));
    f.type(QStringLiteral("Mikt_TM"), QStringLiteral("200"));
    f.touch(QStringLiteral("FertigBTN"));
    const TableRow row = f.rows(QStringLiteral("PD_Miktion.DB")).last();
    QCOMPARE(row.value(QStringLiteral("TM")).toInt(), 200);
    QCOMPARE(row.value(QStringLiteral("BIS")).toTime(), QTime(10, 15));
}

void TestIntakePages::micturitionDropDownsFollowTheGuardAlone()
{
    // A record of today nobody signed, with KZ5: the own-record rule would keep the
    // drop-downs shut; this page has none, and the record may be changed.
    PageFixture f;
    // The switch is set before the page is opened, since the record's state is worked out from
    // there on.
    f.switches.insert(5);
    QVERIFY(f.write(demo::tables::pdMiktion(), {micturition(7, f.today(), QString(), QTime(10, 20))}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN2")));
    // The two checks show that the rules really disagree on this record: the frame keeps
    // drop-downs shut while the record may be edited. Without that difference the enabled buttons
    // below would prove nothing.
    QVERIFY(!f.micturition->frame().state().dropDownsEnabled);
    QVERIFY(f.micturition->frame().state().edit.editable);
    for (const char *b : {"RzBitBtn5", "RzBitBtn6", "RzBitBtn7", "RzBitBtn8"})
        QVERIFY2(f.enabledNamed(QLatin1String(b)), b);
    // Enabled buttons are not enough: the choice also has to reach the record and be stored.
    f.choose(QStringLiteral("Mikt_UV"), QStringLiteral("viel"));
    f.touch(QStringLiteral("FertigBTN"));
    QCOMPARE(f.rows(QStringLiteral("PD_Miktion.DB")).last().value(QStringLiteral("UV")).toString(), QStringLiteral("viel"));
}

// The same record with two authors, so the difference in look can come from the author alone.
void TestIntakePages::micturitionTimesLookLikeTheAmounts_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("her own record") << "SB" << false;
    QTest::newRow("another user's record") << "MK" << true;
}

// The amount is a line edit and has Qt's own read-only state. The times are checked through the
// property "readOnlyLook", which has to follow that state so that both kinds of field look alike.
void TestIntakePages::micturitionTimesLookLikeTheAmounts()
{
    QFETCH(QString, author);
    QFETCH(bool, readOnly);
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdMiktion(), {micturition(7, f.today(), author, QTime(10, 20))}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN2")));
    QCOMPARE(qobject_cast<QLineEdit *>(f.shown(QStringLiteral("Mikt_TM")))->isReadOnly(), readOnly);
    for (const char *time : {"Mikt_Von", "Mikt_Bis"})
        QCOMPARE(f.shown(QLatin1String(time))->property("readOnlyLook").toBool(), readOnly);
}

// All valid records lie on the day before today or earlier, so none of the results can come from
// the day the page opens on.
void TestIntakePages::balanceOfATypedDay_data()
{
    QTest::addColumn<QList<demo::NamedRow>>("records");
    QTest::addColumn<QString>("intake");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QColor>("balanceColour");
    const QDate day = ProtocolFixture::kToday().addDays(-1);
    const QDate other = day.addDays(-1);
    // 800 - 300 gives 500. The 100 is flagged as not relevant, the 5000 belongs to the day before,
    // and the 700 to resident 8.
    QTest::newRow("intake over output")
        << QList<demo::NamedRow>{balanceRow(7, day, 800.0, true, 300.0, true), balanceRow(7, day, 100.0, false, {}, true),
                                 balanceRow(7, other, 5000.0, true, {}, true), balanceRow(8, day, 700.0, true, {}, true)}
        << "800,00 ml" << "300,00 ml" << "500,00 ml" << QColor(Qt::blue);
    // 200 - 500.50 gives -300.50, the one case here with a negative balance and so with the other
    // colour.
    QTest::newRow("output over intake") << QList<demo::NamedRow>{balanceRow(7, day, 200.0, true, 500.5, true)}
                                        << "200,00 ml" << "500,50 ml" << "-300,50 ml" << kMaroon;
    // A valid record whose amounts are both flagged out gives a known balance of zero, unlike the
    // two cases below, where no valid record exists.
    QTest::newRow("nothing counts for the balance")
        << QList<demo::NamedRow>{balanceRow(7, day, 800.0, false, 300.0, false)} << "0,00 ml" << "0,00 ml" << "0,00 ml"
        << QColor(Qt::blue);
    QTest::newRow("only cancelled records")
        << QList<demo::NamedRow>{balanceRow(7, day, 800.0, true, 300.0, true, QStringLiteral("9"))} << "???" << "???"
        << "???" << QColor(Qt::blue);
    QTest::newRow("no record that day") << QList<demo::NamedRow>{balanceRow(7, other, 800.0, true, 300.0, true)} << "???"
                                        << "???" << "???" << QColor(Qt::blue);
}

// Types a day, uses the balance button and reads the three values with their colours. The same
// page has shown the unknown state first, so old colours must be replaced as well.
void TestIntakePages::balanceOfATypedDay()
{
    QFETCH(QList<demo::NamedRow>, records);
    QFETCH(QString, intake);
    QFETCH(QString, output);
    QFETCH(QString, balance);
    QFETCH(QColor, balanceColour);
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), records));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN4")));
    // On opening: today, and nothing worked out yet.
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzDatum")), QStringLiteral("10.03.2026"));
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), QStringLiteral("???"));
    QVERIFY(f.painted(QStringLiteral("Bilanz_EinfuhrSumme"), Qt::blue));
    f.type(QStringLiteral("Bilanz_BilanzDatum"), QStringLiteral("09.03.2026"));
    f.touch(QStringLiteral("RzBitBtn11"));
    QCOMPARE(f.text(QStringLiteral("Bilanz_EinfuhrSumme")), intake);
    QCOMPARE(f.text(QStringLiteral("Bilanz_AusfuhrSumme")), output);
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), balance);
    // This holds in every case: an unknown balance is blue by default, a known one takes its
    // colour from its sign.
    QVERIFY(f.painted(QStringLiteral("Bilanz_BilanzSumme"), balanceColour));
    const bool known = balance != QLatin1String("???");
    QCOMPARE(f.painted(QStringLiteral("Bilanz_BilanzCaption"), balanceColour), known);
    // The values are painted blue only while they are "???".
    QCOMPARE(f.painted(QStringLiteral("Bilanz_EinfuhrSumme"), Qt::blue), !known);
}

// The date has the right form but is no day of the calendar. It is refused with a message, and the
// field goes back to the day that was valid before.
void TestIntakePages::balanceDayThatIsNoDay()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {balanceRow(7, f.today(), 800.0, true, 300.0, true)}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN4")));
    f.type(QStringLiteral("Bilanz_BilanzDatum"), QStringLiteral("31.02.2026"));
    QCOMPARE(f.prompter.texts().last(),
             QStringLiteral("\"31.02.2026\" ist kein gültiges Datum. Bitte geben Sie den Tag als TT.MM.JJJJ ein."));
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzDatum")), QStringLiteral("10.03.2026"));
    f.touch(QStringLiteral("RzBitBtn11"));
    // 800 - 300 = 500 is today's balance, so the page kept working with the old day and not just
    // showed it.
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), QStringLiteral("500,00 ml"));
}

// The balance shown belongs to one resident, so a change of resident has to clear it even though
// day and page stay the same.
void TestIntakePages::balanceForgottenAtAResidentChange()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(),
                    {balanceRow(7, f.today(), 800.0, true, 300.0, true), balanceRow(8, f.today(), 100.0, true, 100.0, true)}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN4")));
    f.touch(QStringLiteral("RzBitBtn11"));
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), QStringLiteral("500,00 ml"));
    // Resident 7's balance is no balance of resident 8.
    f.resident.intnr = 8;
    // The resident's number is changed just before this call, so that the session data and the
    // table filter agree when the page reacts.
    QVERIFY(f.window->SetCurrentDBFilter(8));
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), QStringLiteral("???"));
    f.touch(QStringLiteral("RzBitBtn11"));
    QCOMPARE(f.text(QStringLiteral("Bilanz_BilanzSumme")), QStringLiteral("0,00 ml"));
}

// Covers what the page adds to a new record: two independent flags that start as set, and the
// kinds of output, of which one at most is chosen.
void TestIntakePages::balanceFlagsAndKindOfOutput()
{
    PageFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN4")));
    f.touch(QStringLiteral("NewBTN"));
    // Both flags stamped: counted.
    QVERIFY(f.checked(QStringLiteral("Bilanz_EinfRel")) && f.checked(QStringLiteral("Bilanz_AusRel")));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!f.checked(QStringLiteral("Bilanz_AusArt%1").arg(i)));
    f.type(QStringLiteral("Bilanz_Einfuhr"), QStringLiteral("400"));
    // The flag was set by "Neu", so this touch takes it away. The flag of the output is left as it
    // is and must still be set when the row is read.
    f.touch(QStringLiteral("Bilanz_EinfRel"));
    f.touch(QStringLiteral("Bilanz_AusArt1"));
    f.touch(QStringLiteral("Bilanz_AusArt2"));
    // Choosing the second kind has to release the first, as the record has one field for the kind.
    QVERIFY(!f.checked(QStringLiteral("Bilanz_AusArt1")) && f.checked(QStringLiteral("Bilanz_AusArt2")));
    QVERIFY(!f.checked(QStringLiteral("Bilanz_EinfRel")));
    f.touch(QStringLiteral("RzBitBtn11"));
    // The intake does not count: the day's balance is known, with nothing in it.
    QCOMPARE(f.text(QStringLiteral("Bilanz_EinfuhrSumme")), QStringLiteral("0,00 ml"));
    f.touch(QStringLiteral("FertigBTN"));
    const TableRow row = f.rows(QStringLiteral("PD_Bilanzierung.DB")).last();
    // The amount itself is kept: the flag takes it out of the balance but not out of the record.
    QCOMPARE(row.value(QStringLiteral("EINFUHR")).toDouble(), 400.0);
    QCOMPARE(row.value(QStringLiteral("EINF_BILANZ_REL")).toBool(), false);
    QCOMPARE(row.value(QStringLiteral("AUS_BILANZ_REL")).toBool(), true);
    // The table holds the kind as a text and not as the number of the button.
    QCOMPARE(row.value(QStringLiteral("AUS_ART")).toString(), QStringLiteral("Stuhlgang"));
}

// The intake comes from the balance table and the minimum from the drinking record of the same
// day. The demand is missing until the question button is used, so the bar first appears with one
// line and then with two.
void TestIntakePages::balanceFluidBarWithTheDemandAskedFor()
{
    PageFixture f;
    // 16:00 is late enough in the day for the missing amount to be marked.
    f.clock.set(QDateTime(f.today(), QTime(16, 0)));
    QVERIFY(f.writeVital());
    QVERIFY(f.write(demo::tables::pdTrinkProt(), {drink(7, f.today(), kEarly, 300, {}, 1400)}));
    QVERIFY(f.write(demo::tables::pdBilanzierung(), {balanceRow(7, f.today(), 900.0, true, 300.0, true)}));
    QVERIFY(f.openByButton(QStringLiteral("MoreBTN4")));
    f.touch(QStringLiteral("RzBitBtn11"));
    QVERIFY(f.visibleNamed(QStringLiteral("Bilanz_FluidTarget")));
    // 1400 - 900 = 500. The 300 ml of the drinking table are not used as the intake; that table
    // supplies the minimum here.
    QCOMPARE(f.text(QStringLiteral("Bilanz_MinimumText")), QStringLiteral("Mindestmenge: 900 von 1400 ml, es fehlen 500 ml"));
    QVERIFY(!f.visibleNamed(QStringLiteral("Bilanz_DemandText")));
    QVERIFY(f.visibleNamed(QStringLiteral("Bilanz_Shortfall")));
    f.touch(QStringLiteral("Bilanz_QuestBTN1"));
    QCOMPARE(f.activityAsked, 1);
    QVERIFY(f.prompter.texts().last().startsWith(QLatin1String("Ergebnis der Berechnung: Energiebedarf per 10.03.2026")));
    // 1692 - 900 = 792. The line appears straight after the question, without another click on the
    // balance button.
    QCOMPARE(f.text(QStringLiteral("Bilanz_DemandText")), QStringLiteral("Bedarf: 900 von 1692 ml, es fehlen 792 ml"));
    // Another day's balance: the demand was worked out for today only.
    f.type(QStringLiteral("Bilanz_BilanzDatum"), QStringLiteral("09.03.2026"));
    f.touch(QStringLiteral("RzBitBtn11"));
    QVERIFY(!f.visibleNamed(QStringLiteral("Bilanz_FluidTarget")));
    // Neither the new date nor the second balance may ask again; the question belongs to its own
    // button.
    QCOMPARE(f.activityAsked, 1);
}

// These tests create real widgets and so need a full GUI application, which QTEST_MAIN sets up.
// The guiless variant would not do.
QTEST_MAIN(TestIntakePages)
#include "tst_intakepages.moc"
