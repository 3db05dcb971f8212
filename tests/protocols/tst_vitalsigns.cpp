// Vital signs: the values worked out on every read, the take-over questions of "Neu",
// the latest values with their trend marks, the demand estimate and the checks of what
// the nurse types.

#include "protocolfixture.h"

#include "data/memtable.h"
#include "protocols/latestvitals.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalranges.h"
#include "protocols/vitalrecord.h"
#include "protocols/vitalsigns.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using trovix::test::ProtocolFixture;
using trovix::test::vitalMeasurement;

// Lets TrendImage be used as a column type in addColumn and QFETCH. The macro has to stand in the
// global namespace, hence the full name.
Q_DECLARE_METATYPE(trovix::protocols::TrendImage)

namespace {

using Fields = QList<QPair<QString, data::Value>>;

// One record with a value for all eleven signs that the walk for the latest values waits for.
// Height is left out on purpose: it does not count among the eleven, and a test that needs it
// appends it. The types differ as in the table: whole numbers for the blood pressure, text for
// rhythm and quality of the pulse, decimals for the rest.
Fields allEleven()
{
    return {{QStringLiteral("TEMP"), 37.1},     {QStringLiteral("GEWICHT"), 71.0},    {QStringLiteral("PULS"), 70.0},
            {QStringLiteral("PulsR"), QStringLiteral("rhythmisch")},                   {QStringLiteral("PulsQ"), QStringLiteral("weich")},
            {QStringLiteral("BZ"), 6.1},        {QStringLiteral("HZ"), 0.5},          {QStringLiteral("LISYS"), 130},
            {QStringLiteral("LIDIAS"), 80},     {QStringLiteral("RESYS"), 135},       {QStringLiteral("REDIAS"), 85}};
}

// Adds writing and reading back of the vital table to the common fixture. The tests check the
// stored rows as well as the page, because a value shown on the page may not have reached the
// file.
struct VitalFixture : ProtocolFixture {
    bool writeVital(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdVital(), rows); }
    // Reads from the file again, so it shows what has really been written. The field names come
    // back in capitals: what was written as Groesse is looked up as GROESSE.
    QList<QHash<QString, data::Value>> vitalRows() { return rows(QStringLiteral("PD_VITAL.DB")); }
};

} // namespace

// The slots run in the order of their declaration. A slot ending in _data fills the table for the
// test of the same name, which is then run once per row. No state is shared in the class: every
// test makes its own fixture and table.
class TestVitalSigns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bmi_data();
    void bmi();
    void ergebnis_data();
    void ergebnis();
    void calculatedOnEveryRead();
    void opensWithoutCancelledMeasurements();
    void takeOver_data();
    void takeOver();
    void newMeasurementIsStamped();
    void latestValues();
    void latestValuesUpTo();
    void latestValuesKeepThePosition();
    void latestValuesMatchAPlainReading();
    void trendImage_data();
    void trendImage();
    void trendMarksOverTheRecords();
    void demandChecks_data();
    void demandChecks();
    void demandFigures_data();
    void demandFigures();
    void demandForDay_data();
    void demandForDay();
    void rangeOfATypedValue_data();
    void rangeOfATypedValue();
    void sugarInMilligrams();
    void bloodPressurePair_data();
    void bloodPressurePair();
    void storedValuesShownAsTheyAre();
    void sugarLabels_data();
    void sugarLabels();
    void innerPages();
    void summaryAndActivity();
    void summaryFollowsTheResident();
    void withoutEnergy();
    void trackBars();
};

// The limits are exclusive on both ends: a weight has to lie between 0 and 250 and a height
// between 0 and 300, or there is no BMI. The expected value 0 stands for "none" and is never a
// result to be calculated.
void TestVitalSigns::bmi_data()
{
    QTest::addColumn<data::Value>("weight");
    QTest::addColumn<data::Value>("height");
    QTest::addColumn<double>("bmi");   // 0: none
    // 70 / 1.75² = 22.857, rounded to one decimal.
    QTest::newRow("70 kg, 175 cm") << data::Value(70.0) << data::Value(175.0) << 22.9;
    QTest::newRow("weight 250") << data::Value(250.0) << data::Value(175.0) << 0.0;
    QTest::newRow("height 0") << data::Value(70.0) << data::Value(0.0) << 0.0;
    QTest::newRow("height 300") << data::Value(70.0) << data::Value(300.0) << 0.0;
    QTest::newRow("weight 0") << data::Value(0.0) << data::Value(175.0) << 0.0;
    QTest::newRow("no height") << data::Value(70.0) << data::Value() << 0.0;
    // The largest pair still accepted in tenths: 249.9 / 2.999² = 27.79, so 27.8. The rows with
    // 250 and 300 show that one tenth more gives nothing.
    QTest::newRow("just inside") << data::Value(249.9) << data::Value(299.9) << 27.8;
    // 61 / 1.6² = 23.83, which gives 23.8.
    QTest::newRow("rounded up") << data::Value(61.0) << data::Value(160.0) << 23.8;
}

void TestVitalSigns::bmi()
{
    QFETCH(data::Value, weight);
    QFETCH(data::Value, height);
    QFETCH(double, bmi);
    const std::optional<double> b = vital::bmi(weight, height);
    // Whether there is a result is compared first; the number is read only if there is one, as
    // reading an empty optional is undefined.
    QCOMPARE(b.has_value(), bmi != 0);
    if (b)
        QCOMPARE(*b, bmi);
}

// The present column is needed because 0 is a possible balance: intake and output may be equal.
// Missing figures therefore cannot be marked by the result itself, as bmi_data does.
void TestVitalSigns::ergebnis_data()
{
    QTest::addColumn<data::Value>("intake");
    QTest::addColumn<data::Value>("output");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("present");
    QTest::newRow("1500 in, 1200 out") << data::Value(1500.0) << data::Value(1200.0) << 300 << true;
    QTest::newRow("more out than in") << data::Value(800.0) << data::Value(1250.0) << -450 << true;
    // Both figures are rounded before they are subtracted: 1001 - 200 = 801. Subtracting first
    // would give 800.2 and thus 800.
    QTest::newRow("whole numbers first") << data::Value(1000.6) << data::Value(200.4) << 801 << true;
    // A missing figure is not taken for 0: without intake or without output there is no balance at
    // all.
    QTest::newRow("no intake") << data::Value() << data::Value(1200.0) << 0 << false;
    QTest::newRow("no output") << data::Value(1500.0) << data::Value() << 0 << false;
}

void TestVitalSigns::ergebnis()
{
    QFETCH(data::Value, intake);
    QFETCH(data::Value, output);
    QFETCH(int, result);
    QFETCH(bool, present);
    const std::optional<int> e = vital::ergebnis(intake, output);
    QCOMPARE(e.has_value(), present);
    if (e)
        QCOMPARE(*e, result);
}

// BMI and Ergebnis are worked out from the record the frame stands on, both when it moves and when
// a field is typed. The test writes neither of them, so a value that shows up can come from the
// calculation alone.
void TestVitalSigns::calculatedOnEveryRead()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("SB"),
                                      {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0},
                                       {QStringLiteral("REIN"), 1500.0}, {QStringLiteral("RAUS"), 1200.0}}),
                          vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("GEWICHT"), 250.0},
                                                                          {QStringLiteral("Groesse"), 175.0},
                                                                          {QStringLiteral("RAUS"), 300.0}})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    // The frame opens on the newest record. Its weight of 250 is out of range for a BMI, and its
    // intake is missing, so both calculated fields are blank although height and output are there.
    QVERIFY(!frame.value(u"BMI").isValid());
    QVERIFY(!frame.value(u"Ergebnis").isValid());
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    QCOMPARE(frame.text(u"BMI"), QStringLiteral("22,9"));
    QCOMPARE(frame.value(u"Ergebnis").toInt(), 300);
    // And while the nurse types.
    QVERIFY(frame.setText(QStringLiteral("GEWICHT"), QStringLiteral("80")));
    // 80 / 1.75² = 26.12. The new weight counts at once, before the record is written.
    QCOMPARE(frame.text(u"BMI"), QStringLiteral("26,1"));
    // An empty text clears the field, and with the intake gone the balance of 300 has to vanish
    // too.
    QVERIFY(frame.setText(QStringLiteral("REIN"), QString()));
    QVERIFY(!frame.value(u"Ergebnis").isValid());
}

// Three records lie in the file, but one is cancelled and one belongs to resident 8. The record
// indicator has to count what passes the filter, hence 1 of 1, and the temperature has to be the
// one of the remaining record.
void TestVitalSigns::opensWithoutCancelledMeasurements()
{
    VitalFixture f;
    demo::NamedRow cancelled = vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 3.7}});
    // A filled STORNOID is what marks a measurement as cancelled; the record itself stays in the
    // table.
    cancelled.append({QStringLiteral("STORNOID"), QStringLiteral("12")});
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.9}}), cancelled,
                          vitalMeasurement(8, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 38.2}})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.filterText(), QStringLiteral("BNR=7 and STORNOID=''"));
    QCOMPARE(frame.state().recordIndicator, QStringLiteral("Datensatz 1 von 1"));
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("36,9"));
    // Opening the page leaves exactly one event, and it sets the help to the first inner page.
    QCOMPARE(f.events, QStringList{QStringLiteral("PGM_Start: Vitalwerte")});
    QCOMPARE(f.protocol.help().title, QStringLiteral("Vitalwerte (1)"));
    QCOMPARE(f.protocol.help().topic, QStringLiteral("0015"));
}

// Each row gives the answers in the order of the questions and what has to come of them: the
// number of questions, whether a record was added, and the height and weight found in it. An
// invalid value means that the field has to stay blank.
void TestVitalSigns::takeOver_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<QString>("masterHeight");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("appended");
    QTest::addColumn<data::Value>("groesse");
    QTest::addColumn<data::Value>("gewicht");
    const data::Value none;
    using L = QList<int>;
    // Ja takes both values from the earlier record. Its height 175 wins over the 168 of the master
    // data, and the second question is not asked.
    QTest::newRow("Ja: height and weight of the record shown")
        << true << "168" << L{shell::ResultYes} << 1 << true << data::Value(175.0) << data::Value(70.0);
    // Nein to the first question leads to the second. The master data give a height but no weight,
    // so the weight stays blank.
    QTest::newRow("Nein, then the master data's height")
        << true << "168" << L{shell::ResultNo, shell::ResultYes} << 2 << true << data::Value(168.0) << none;
    QTest::newRow("Nein twice") << true << "168" << L{shell::ResultNo, shell::ResultNo} << 2 << true << none << none;
    QTest::newRow("Nein, no height in the master data") << true << "" << L{shell::ResultNo} << 1 << true << none << none;
    // Abbrechen is different from Nein: no second question follows and no record is added.
    QTest::newRow("Abbrechen") << true << "168" << L{shell::ResultCancel} << 1 << false << none << none;
    // An empty list of answers leaves both questions to their default, which is Nein, so a record
    // is added with neither value.
    QTest::newRow("nobody answers") << true << "168" << L{} << 2 << true << none << none;
    // Without an earlier record the first question has nothing to offer and is skipped. The second
    // is skipped as well, because "1,68 m" cannot be read as a plain number.
    QTest::newRow("first measurement") << false << "1,68 m" << L{} << 0 << true << none << none;
    // The decimal comma is understood: "168,5" is stored as 168.5.
    QTest::newRow("first measurement, master height taken")
        << false << "168,5" << L{shell::ResultYes} << 1 << true << data::Value(168.5) << none;
}

// Runs "Neu" with the prepared answers, checks the wording of the questions shown, then writes the
// record and compares the file. The earlier record is three days old and by another user, which
// does not keep its values from being offered.
void TestVitalSigns::takeOver()
{
    QFETCH(bool, earlier);
    QFETCH(QString, masterHeight);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, appended);
    QFETCH(data::Value, groesse);
    QFETCH(data::Value, gewicht);
    VitalFixture f;
    QList<demo::NamedRow> rows;
    if (earlier)
        rows << vitalMeasurement(7, f.today().addDays(-3), QStringLiteral("MK"),
                            {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}, {QStringLiteral("TEMP"), 36.6}});
    QVERIFY(f.writeVital(rows));
    f.resident.groesse = masterHeight;
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    f.prompter.answers = answers;
    // The result tells whether a new record was started; Abbrechen makes it false.
    QCOMPARE(frame.NewBTNClick(), appended);
    QCOMPARE(f.prompter.shown.size(), questions);
    if (earlier) {
        const shell::Message &q = f.prompter.shown.first();
        QCOMPARE(q.text, QStringLiteral("Möchten Sie die Werte \"Körpergröße und Gewicht\" der vorherigen Erfassung in die "
                                        "neue Erfassung übernehmen?"));
        QCOMPARE(q.buttons, shell::Buttons(shell::Button::Yes) | shell::Button::No | shell::Button::Cancel);
        QCOMPARE(q.defaultResult, int(shell::ResultNo));
        // Both questions close by themselves after ten seconds, with Nein as the result, so an
        // unattended page takes nothing over.
        QCOMPARE(q.closeMs, 10000);
    }
    // The master data's question is the last one shown: either the second of two, or the only one
    // when there is no earlier record. With an earlier record and one question, that one was about
    // the earlier values.
    if (questions == 2 || (!earlier && questions == 1)) {
        const shell::Message &q = f.prompter.shown.last();
        QCOMPARE(q.text, QStringLiteral("Möchten Sie die Körpergröße des Betreuten aus den Stammdaten übernehmen?"));
        QCOMPARE(q.defaultResult, int(shell::ResultNo));
        QCOMPARE(q.closeMs, 10000);
    }
    // After Abbrechen nothing is pending, and the call still has to succeed; the row count below
    // then shows that nothing was written.
    QVERIFY(frame.post());
    const auto stored = f.vitalRows();
    QCOMPARE(stored.size(), rows.size() + (appended ? 1 : 0));
    if (appended) {
        QCOMPARE(stored.last().value(QStringLiteral("GROESSE")), groesse);
        QCOMPARE(stored.last().value(QStringLiteral("GEWICHT")), gewicht);
        // Of the earlier record height and weight alone are offered. Its temperature of 36.6 must
        // not turn up in the new one, whatever the answer.
        QVERIFY(!stored.last().value(QStringLiteral("TEMP")).isValid());
    }
}

// Two values are typed; resident, day, time, user and number have to be filled in by the program.
// The time and user are those the fixture hands out, 9:15 and SB, so the test does not depend on
// the clock.
void TestVitalSigns::newMeasurementIsStamped()
{
    VitalFixture f;
    QVERIFY(f.writeVital({}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    QVERIFY(frame.NewBTNClick());
    QVERIFY(frame.setText(QStringLiteral("TEMP"), QStringLiteral("37,2")));
    QVERIFY(frame.setText(QStringLiteral("PULS"), QStringLiteral("76")));
    // Closing writes the pending record first. The checks below read the file, not the page.
    QVERIFY(frame.PostPendingAndClose());
    const auto r = f.vitalRows().value(0);
    QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), f.today());
    QCOMPARE(r.value(QStringLiteral("ZEIT")).toTime(), QTime(9, 15));
    QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(r.value(QStringLiteral("TEMP")).toDouble(), 37.2);
    QCOMPARE(r.value(QStringLiteral("PULS")).toDouble(), 76.0);
    QVERIFY(r.value(QStringLiteral("INTNR")).toInt() > 0);
    // A new measurement starts uncancelled, otherwise the page's own filter would hide it right
    // after writing.
    QVERIFY(!r.value(QStringLiteral("STORNOID")).isValid());
}

// The walk goes from the newest record to the oldest and gives each sign the first value it meets,
// with the day, time and user of that very record. It ends once the eleven signs are filled, so
// older records may hold values that never show.
void TestVitalSigns::latestValues()
{
    VitalFixture f;
    Fields eleven = allEleven();
    // The oldest record holds nothing but a height, the second all eleven signs, the newest just
    // pulse and systolic pressure. The one of resident 8 is newer than the full record, so its
    // 39.0 would show as temperature if the filter failed.
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today().addDays(-10), QStringLiteral("AH"), {{QStringLiteral("Groesse"), 180.0}}),
                          vitalMeasurement(7, f.today().addDays(-5), QStringLiteral("MK"), eleven, QTime(6, 45)),
                          vitalMeasurement(8, f.today().addDays(-2), QStringLiteral("TW"), {{QStringLiteral("TEMP"), 39.0}}),
                          vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("SB"),
                                      {{QStringLiteral("PULS"), 80.0}, {QStringLiteral("LISYS"), 140}})}));
    VitalSigns page(f.environment());
    // The page has to be opened before the change to the summary, as the latest values are
    // gathered from the records of the open frame.
    QVERIFY(page.PgmBTN14Click(3));
    QVERIFY(page.VitalPageControlChange(VitalPage::Summary));
    // The newest record has no temperature: it comes from the older one.
    const LatestSign temp = page.latestSign(QStringLiteral("Temp"));
    QCOMPARE(temp.value.toDouble(), 37.1);
    QCOMPARE(temp.date, f.today().addDays(-5));
    QCOMPARE(temp.time, QTime(6, 45));
    QCOMPARE(temp.user, QStringLiteral("MK"));
    // One summary mixes records: pulse and left systolic pressure come from yesterday, the other
    // signs from five days ago, each with its own user.
    QCOMPARE(page.latestSign(QStringLiteral("Puls")).value.toDouble(), 80.0);
    QCOMPARE(page.latestSign(QStringLiteral("Puls")).user, QStringLiteral("SB"));
    QCOMPARE(page.latestSign(QStringLiteral("LS")).value.toInt(), 140);
    QCOMPARE(page.latestSign(QStringLiteral("RD")).value.toInt(), 85);
    QCOMPARE(page.latestSign(QStringLiteral("PulsRH")).value.toString(), QStringLiteral("rhythmisch"));
    // Once the eleven signs were filled the walk stopped: the height of the oldest record
    // was not reached, so there is neither height nor BMI.
    QVERIFY(!page.latestSign(QStringLiteral("Groesse")).isSet());
    QVERIFY(!page.latestSign(QStringLiteral("BMI")).isSet());
    // A latest-values table with the column groups of the summary.
    QCOMPARE(page.latest().fields().size(), 13 * 4);
    QVERIFY(page.latest().hasField(u"Temp_Value") && page.latest().hasField(u"RD_User"));
}

// Gathers the latest values as they stood on a given day. The same result table is used three
// times in a row, so the test also shows that a new call does not leave values of the one before.
void TestVitalSigns::latestValuesUpTo()
{
    VitalFixture f;
    Fields withHeight = allEleven();
    withHeight.append({QStringLiteral("Groesse"), 175.0});
    // The middle record has no day. Its pulse of 99 must not be taken for any cut-off day, because
    // nothing tells when it was measured.
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today().addDays(-5), QStringLiteral("MK"), withHeight),
                          vitalMeasurement(7, QDate(), QStringLiteral("MK"), {{QStringLiteral("PULS"), 99.0}}),
                          vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("SB"), {{QStringLiteral("PULS"), 80.0}})}));
    data::PxTable vital;
    QVERIFY(vital.open(f.stationFolder(), vital::fileName()));
    // The bare table knows nothing of the page, so the test has to set and switch on the filter
    // itself; otherwise all residents and cancelled records would count.
    QVERIFY(vital.setFilter(QStringLiteral("BNR=7 and STORNOID=''")));
    vital.setFiltered(true);
    data::MemTable latest;
    QVERIFY(BuildLatestVitalsUpTo(vital, latest, f.today().addDays(-2)));
    // With the day before yesterday as the limit, yesterday's 80 is too new, and the 70 of the
    // older record counts. That record has its height as well, so the BMI is there: 71 / 1.75² =
    // 23.18, shown as 23.2.
    QCOMPARE(latestSign(latest, QStringLiteral("Puls")).value.toDouble(), 70.0);
    QCOMPARE(latestSign(latest, QStringLiteral("Groesse")).value.toDouble(), 175.0);
    QCOMPARE(latestSign(latest, QStringLiteral("BMI")).value.toDouble(), 23.2);
    QVERIFY(BuildLatestVitals(vital, latest));
    QCOMPARE(latestSign(latest, QStringLiteral("Puls")).value.toDouble(), 80.0);
    // A day before the first measurement is not a failure: the call succeeds, and the result table
    // is open but holds no values.
    QVERIFY(BuildLatestVitalsUpTo(vital, latest, f.today().addDays(-6)));
    QVERIFY(!latestSign(latest, QStringLiteral("Puls")).isSet());
    QVERIFY(latest.isOpen());
}

// Both walks move through the table the page is showing, so they have to come back to the same
// record. The frame is put on the middle one of three, since a walk that ended at either end would
// then be noticed.
void TestVitalSigns::latestValuesKeepThePosition()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today().addDays(-2), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.2}}),
                          vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.4}}),
                          vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.6}})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    data::MemTable latest;
    QVERIFY(BuildLatestVitals(*frame.table(), latest));
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("36,4"));
    SetTrendValues(*frame.table(), latest);
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("36,4"));
    // A record not yet written is not walked over (that would write it unchecked).
    QVERIFY(frame.setText(QStringLiteral("TEMP"), QStringLiteral("36,5")));
    // The refusal is reported by the result, and the frame is still editing afterwards, so the
    // typed 36,5 is neither written nor lost.
    QVERIFY(!BuildLatestVitals(*frame.table(), latest));
    QVERIFY(frame.isEditing());
}

// Random measurements, some signs missing from many of them: the walk gives each sign
// the value of the newest record that has one, and height and BMI only from the records
// it reached before the eleven other signs were all filled.
void TestVitalSigns::latestValuesMatchAPlainReading()
{
    // The seed is printed and also put into the failure text, so a failing run can be traced to
    // its data.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const QList<VitalGroup> &groups = vitalGroups();
    for (int round = 0; round < 20; ++round) {
        VitalFixture f;
        QList<demo::NamedRow> rows;
        // From 1 to 40 records. With few of them the eleven signs are hardly ever complete and the
        // walk reaches the oldest record; with many it stops on the way. Both cases have to be
        // covered.
        const int count = 1 + int(random.bounded(40));
        for (int i = 0; i < count; ++i) {
            Fields values;
            for (const VitalGroup &g : groups) {
                // BMI is calculated and has no value to write. Any other sign is present in about
                // 35 of 100 records, so that a sign is often missing from the newest ones.
                if (g.source == QLatin1String("BMI") || random.bounded(100) >= 35)
                    continue;
                if (g.type == data::FieldType::Alpha)
                    values.append({g.source, QStringLiteral("v%1").arg(i)});
                else if (g.type == data::FieldType::Long)
                    values.append({g.source, int(60 + random.bounded(100))});
                else
                    values.append({g.source, double(30 + random.bounded(150))});
            }
            // The days rise with the index, from count days ago up to yesterday. Reading the rows
            // backwards is therefore the same as reading from new to old.
            rows << vitalMeasurement(7, f.today().addDays(i - count), QStringLiteral("U%1").arg(i), values);
        }
        QVERIFY(f.writeVital(rows));
        data::PxTable vital;
        QVERIFY(vital.open(f.stationFolder(), vital::fileName()));
        // No filter is set here: the rows all belong to one resident and none is cancelled.
        data::MemTable latest;
        QVERIFY(BuildLatestVitals(vital, latest));

        // Looks up the value written to a row; an invalid one means that the sign was left out of
        // this record.
        auto has = [&](int row, const QString &field) {
            for (const auto &[name, value] : rows.at(row))
                if (name == field)
                    return value;
            return data::Value();
        };
        // Where the walk stops: the newest record after which the eleven signs are filled.
        int stop = 0;
        // A set, so a sign found in several records counts once. If it never reaches eleven, stop
        // stays 0 and all records belong to the walk.
        QSet<QString> filled;
        for (int row = count - 1; row >= 0; --row) {
            for (const VitalGroup &g : groups)
                if (g.prefix != QLatin1String("Groesse") && g.prefix != QLatin1String("BMI") && has(row, g.source).isValid())
                    filled.insert(g.prefix);
            // The record that completes the eleven is still read in full, so its height and BMI
            // count. The loops below include the stop row for that reason.
            if (filled.size() == 11) {
                stop = row;
                break;
            }
        }
        for (const VitalGroup &g : groups) {
            data::Value expected;
            for (int row = count - 1; row >= stop && !expected.isValid(); --row) {
                if (g.source == QLatin1String("BMI")) {
                    // Weight and height have to come from the same record. A record with one of
                    // the two gives no BMI, and the search goes on to the next older one.
                    if (const auto b = vital::bmi(has(row, QStringLiteral("GEWICHT")), has(row, QStringLiteral("Groesse"))))
                        expected = *b;
                } else {
                    expected = has(row, g.source);
                }
            }
            const LatestSign sign = latestSign(latest, g.prefix);
            // The second comparison is by number, since a value may come back from the result
            // table in another numeric type than the one it was written with.
            QVERIFY2(sign.value == expected || (sign.value.isValid() && expected.isValid()
                                                && sign.value.toDouble() == expected.toDouble()),
                     qPrintable(QStringLiteral("seed %1 round %2 %3").arg(seed).arg(round).arg(g.prefix)));
        }
    }
}

// The band around the mean reaches from mean / 1.025 to mean * 1.025. Inside it the image is
// Level, exactly on a bound Unchanged, outside Rising or Falling. Without a latest value, or with
// a mean of 0, there is a question mark and no hint.
void TestVitalSigns::trendImage_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<data::Value>("latest");
    QTest::addColumn<double>("mean");
    QTest::addColumn<TrendImage>("image");
    QTest::addColumn<QString>("hint");
    QTest::newRow("equal to the mean") << "Temp" << data::Value(36.8) << 36.8 << TrendImage::Level
                                       << "durchschnittlicher Wert: 36,8";
    // 36.8 * 1.025 = 37.72, and 38.0 lies above it.
    QTest::newRow("above the mean's band") << "Temp" << data::Value(38.0) << 36.8 << TrendImage::Rising
                                           << "durchschnittlicher Wert: 36,8";
    // 37.6 is higher than the mean but still below the bound of 37.72, so it does not count as
    // rising.
    QTest::newRow("within the band") << "Temp" << data::Value(37.6) << 36.8 << TrendImage::Level
                                     << "durchschnittlicher Wert: 36,8";
    // 64.25 / 1.025 = 62.68, and 60 lies below it. The hint shows the mean with one decimal, as
    // 64,3.
    QTest::newRow("below the band") << "Gewicht" << data::Value(60.0) << 64.25 << TrendImage::Falling
                                    << "durchschnittlicher Wert: 64,3";
    // The value is calculated in place and not typed as 78.05, because only the exact
    // floating-point number hits the bound; the nearest short decimal would lie beside it.
    QTest::newRow("exactly the lower bound") << "Puls" << data::Value(80.0 / 1.025) << 80.0 << TrendImage::Unchanged
                                             << "durchschnittlicher Wert: 80";
    QTest::newRow("exactly the upper bound") << "LS" << data::Value(120.0 * 1.025) << 120.0 << TrendImage::Unchanged
                                             << "durchschnittlicher Wert: 120";
    QTest::newRow("no latest value") << "BZ" << data::Value() << 6.0 << TrendImage::Question << "";
    QTest::newRow("mean 0") << "HZ" << data::Value(0.0) << 0.0 << TrendImage::Question << "";
    // The hint for the height rounds to whole centimetres, 169.6 to 170, while the comparison
    // still uses the mean as given.
    QTest::newRow("height without decimals") << "Groesse" << data::Value(170.0) << 169.6 << TrendImage::Level
                                             << "durchschnittlicher Wert: 170";
}

void TestVitalSigns::trendImage()
{
    QFETCH(QString, prefix);
    QFETCH(data::Value, latest);
    QFETCH(double, mean);
    QFETCH(TrendImage, image);
    QFETCH(QString, hint);
    const QList<VitalGroup> &groups = vitalGroups();
    const auto g = std::find_if(groups.cbegin(), groups.cend(), [&](const VitalGroup &v) { return v.prefix == prefix; });
    // Has to come before the iterator is used: a misspelt prefix ends the test here instead of
    // reading past the end of the list.
    QVERIFY(g != groups.cend());
    const TrendMark mark = SetTrendImageValue(*g, latest, mean);
    QCOMPARE(mark.image, image);
    QCOMPARE(mark.hint, hint);
}

// Checks the marks with means taken from the records themselves. A record without a sign does not
// count as 0 in its mean: pulse and weight occur once each, so their mean is that single value.
void TestVitalSigns::trendMarksOverTheRecords()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today().addDays(-3), QStringLiteral("SB"),
                                      {{QStringLiteral("TEMP"), 36.0}, {QStringLiteral("LISYS"), 121}}),
                          vitalMeasurement(7, f.today().addDays(-2), QStringLiteral("SB"),
                                      {{QStringLiteral("TEMP"), 37.0}, {QStringLiteral("LISYS"), 120},
                                       {QStringLiteral("PULS"), 64.0}}),
                          vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("SB"),
                                      {{QStringLiteral("TEMP"), 38.3}, {QStringLiteral("LISYS"), 110},
                                       {QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}})}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    QVERIFY(page.VitalPageControlChange(VitalPage::Summary));
    const QList<TrendMark> &marks = page.trendMarks();
    // The thirteen signs less rhythm and quality of the pulse, which are text and have no mean.
    QCOMPARE(marks.size(), 11);
    // Returns a copy, and for an unknown prefix an empty mark, so a missing sign fails in the
    // comparison that asked for it.
    auto mark = [&](const char *prefix) {
        for (const TrendMark &m : marks)
            if (m.prefix == QLatin1String(prefix))
                return m;
        return TrendMark();
    };
    // (36.0 + 37.0 + 38.3) / 3 = 37.1, with an upper bound of 38.03; 38.3 lies above.
    QCOMPARE(mark("Temp").image, TrendImage::Rising);              // 38,3 against 37,1
    QCOMPARE(mark("Temp").hint, QStringLiteral("durchschnittlicher Wert: 37,1"));
    // (121 + 120 + 110) / 3 = 117, with a lower bound of 114.1; 110 lies below.
    QCOMPARE(mark("LS").image, TrendImage::Falling);               // 110 against 117
    QCOMPARE(mark("LS").hint, QStringLiteral("durchschnittlicher Wert: 117"));
    QCOMPARE(mark("Puls").image, TrendImage::Level);               // one value: it is the mean
    QCOMPARE(mark("Gewicht").image, TrendImage::Level);
    QCOMPARE(mark("BMI").image, TrendImage::Level);
    QCOMPARE(mark("BMI").hint, QStringLiteral("durchschnittlicher Wert: 22,9"));
    QCOMPARE(mark("BZ").image, TrendImage::Question);
    QVERIFY(mark("BZ").hint.isEmpty());
    for (const TrendMark &m : marks)
        QVERIFY(m.prefix != QLatin1String("PulsRH") && m.prefix != QLatin1String("PulsQ"));
}

// Starting from a case that can be estimated, a row changes one thing so that the refusal can be
// put down to it. An empty refusal means that the estimate is possible. The limits belong to the
// accepted side: 60 years and 20 kg pass, 59 years and 19.9 kg do not.
void TestVitalSigns::demandChecks_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("age");
    QTest::addColumn<data::Value>("weight");
    QTest::addColumn<data::Value>("height");
    QTest::addColumn<QString>("cap4");
    QTest::addColumn<QString>("refusal");
    const data::Value w70(70.0), h175(175.0), none;
    const QString prefix = QStringLiteral("Berechnung nicht möglich! Folgender Parameter fehlt: ");
    QTest::newRow("estimate possible") << true << "M" << "70" << w70 << h175 << "" << "";
    QTest::newRow("latest values not gathered") << false << "M" << "70" << w70 << h175 << ""
                                                << prefix + QStringLiteral("temporäre DB nicht geöffnet.");
    QTest::newRow("no sex") << true << "" << "70" << w70 << h175 << ""
                            << prefix + QStringLiteral("Betreutenstamm-> Geschlecht");
    // The sex is read without regard to case, but a letter other than M or W is treated like a
    // missing one.
    QTest::newRow("sex in lower case") << true << "w" << "70" << w70 << h175 << "" << "";
    QTest::newRow("unknown sex") << true << "X" << "70" << w70 << h175 << ""
                                 << prefix + QStringLiteral("Betreutenstamm-> Geschlecht");
    // The age arrives as text. One that is not a number is reported as a missing birth date, not
    // as too young.
    QTest::newRow("no birth date") << true << "W" << "unbest." << w70 << h175 << ""
                                   << prefix + QStringLiteral("Betreutenstamm-> Geburtsdatum");
    QTest::newRow("age 59") << true << "W" << "59" << w70 << h175 << ""
                            << QStringLiteral("Der Betreute ist jünger als 60 Jahre. Die Berechnung funktioniert nur für "
                                              "Senioren ab 60 Jahren!");
    QTest::newRow("age 60") << true << "W" << "60" << w70 << h175 << "" << "";
    QTest::newRow("no weight") << true << "M" << "80" << none << h175 << ""
                               << prefix + QStringLiteral("Vitalwerte -> Gewicht");
    QTest::newRow("19.9 kg") << true << "M" << "80" << data::Value(19.9) << h175 << ""
                             << QStringLiteral("Der Betreute wiegt weniger als 20 kg. Die Berechnung funktioniert nur für "
                                               "Betreute, die schwerer sind!");
    QTest::newRow("20 kg") << true << "M" << "80" << data::Value(20.0) << h175 << "" << "";
    QTest::newRow("no height") << true << "M" << "80" << w70 << none << ""
                               << prefix + QStringLiteral("Vitalwerte -> Körpergröße in cm");
    // The client may have its own word for the residents. It has to replace the standard one in
    // both places of the sentence.
    QTest::newRow("the client's term") << true << "M" << "80" << data::Value(19.9) << h175 << "Bewohner"
                                       << QStringLiteral("Der Bewohner wiegt weniger als 20 kg. Die Berechnung funktioniert "
                                                         "nur für Bewohner, die schwerer sind!");
}

void TestVitalSigns::demandChecks()
{
    QFETCH(bool, open);
    QFETCH(QString, sex);
    QFETCH(QString, age);
    QFETCH(data::Value, weight);
    QFETCH(data::Value, height);
    QFETCH(QString, cap4);
    QFETCH(QString, refusal);
    shell::ClientSettings client;
    if (!cap4.isEmpty()) {
        // The process number in the name keeps test programs running at the same time from
        // overwriting each other's settings.
        const QString path = QDir::temp().filePath(QStringLiteral("trovix-demand-%1.INI").arg(QCoreApplication::applicationPid()));
        QVERIFY(test::writeBytes(path, "[Mandant]\r\nCap4=" + cap4.toLatin1() + "\r\n"));
        client.readFile(path);
        QFile::remove(path);
        // Makes sure the term was really read, so that a wrong sentence below is the fault of the
        // refusal and not of the settings file.
        QCOMPARE(client.cap(4), cap4);
    }
    DemandInput in;
    in.latestOpen = open;
    in.person = {sex, age};
    in.weight = weight;
    in.height = height;
    QCOMPARE(demandRefusal(in, &client), refusal);
}

// Basal rate, then energy as basal rate times the factor of the activity, then fluid, which falls
// as the energy rises. The expected texts are rounded to whole kcal and ml.
void TestVitalSigns::demandFigures_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<double>("weight");
    QTest::addColumn<int>("activity");
    QTest::addColumn<double>("basal");
    QTest::addColumn<QString>("energy");
    QTest::addColumn<QString>("fluid");
    // (0.0491 * 70 + 2.46) * 239 = 1409.38; times 1.2 gives 1691.26 kcal. For the fluid, 1500 +
    // 750 - 0.33 * 1691.26 = 1691.9, shown as 1692.
    QTest::newRow("man of 70 kg, immobil") << "M" << 70.0 << int(Activity::Immobil) << 1409.38 << "1691 kcal"
                                           << "1692 ml";
    // (0.0377 * 60 + 2.75) * 239 = 1197.87; * 1.5 = 1796.8; 1500 + 600 - 592.9
    QTest::newRow("woman of 60 kg, leichte Aktivität") << "W" << 60.0 << int(Activity::Leicht) << 1197.87 << "1797 kcal"
                                                       << "1507 ml";
    // 1526.73 * 2 = 3053.46 kcal, and 1500 + 900 - 1007.6 = 1392.4 ml. The small m also shows that
    // the figures, like the checks, accept the sex in lower case.
    QTest::newRow("man of 80 kg, starke Aktivität") << "m" << 80.0 << int(Activity::Stark) << 1526.73 << "3053 kcal"
                                                    << "1392 ml";
}

void TestVitalSigns::demandFigures()
{
    QFETCH(QString, sex);
    QFETCH(double, weight);
    QFETCH(int, activity);
    QFETCH(double, basal);
    QFETCH(QString, energy);
    QFETCH(QString, fluid);
    // The namespace has to be written out: inside this class the plain name means the test method
    // itself.
    const DemandFigures figures = protocols::demandFigures(sex, weight, Activity(activity));
    QCOMPARE(figures.basal, basal);
    QCOMPARE(energyText(figures.energy), energy);
    QCOMPARE(fluidText(figures.fluid), fluid);
    // The name of an activity has to lead back to the same activity, otherwise a choice passed on
    // by its name would be lost or changed.
    QCOMPARE(activityFromName(activityName(Activity(activity))), std::optional<Activity>(Activity(activity)));
}

// An empty day means today, and the sentence then says "heute" instead of a date. The last two
// columns are the bare numbers of the value methods, where "-1" stands for any refusal.
void TestVitalSigns::demandForDay_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<QString>("resident");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("energy");
    QTest::addColumn<QString>("fluid");
    QTest::newRow("today") << true << "7" << "" << true
                           << "Energiebedarf per heute: 1691 kcal; Flüssigkeitsbedarf per heute: 1692 ml" << "1691" << "1692";
    // Up to a week ago he weighed 80 kg: (0.0491 * 80 + 2.46) * 239 = 1526.73.
    QTest::newRow("a day before the latest weight")
        << true << "7" << "03.03.2026" << true
        << "Energiebedarf per 03.03.2026: 1832 kcal; Flüssigkeitsbedarf per 03.03.2026: 1795 ml" << "1832" << "1795";
    QTest::newRow("before any measurement") << true << "7" << "01.01.2020" << true
                                            << "Berechnung nicht möglich! Folgender Parameter fehlt: Vitalwerte -> Gewicht"
                                            << "-1" << "-1";
    // Without a chosen activity the answer is a request and not an error, but the value methods
    // still return "-1".
    QTest::newRow("activity not chosen") << true << "7" << "" << false
                                         << "Bitte zur Berechnung die \"Aktivität\" des Betreuten auswählen." << "-1" << "-1";
    // A missing table is reported like a missing weight, since no weight can be found either way.
    QTest::newRow("no vital table") << false << "7" << "" << true
                                    << "Berechnung nicht möglich! Folgender Parameter fehlt: Vitalwerte -> Gewicht"
                                    << "-1" << "-1";
    // 31 February has the right form but does not exist, so it is refused by name and not moved to
    // a day in March.
    QTest::newRow("not a day") << true << "7" << "31.02.2026" << true
                               << "Berechnung nicht möglich! Das Datum \"31.02.2026\" ist kein gültiges Datum." << "-1"
                               << "-1";
    QTest::newRow("a resident without measurements") << true << "9" << "" << true
                                                     << "Berechnung nicht möglich! Folgender Parameter fehlt: Vitalwerte -> Gewicht"
                                                     << "-1" << "-1";
}

void TestVitalSigns::demandForDay()
{
    QFETCH(bool, table);
    QFETCH(QString, resident);
    QFETCH(QString, day);
    QFETCH(bool, chosen);
    QFETCH(QString, result);
    QFETCH(QString, energy);
    QFETCH(QString, fluid);
    VitalFixture f;
    if (table) {
        // Today's cancelled weight of 19 kg would lead to the refusal for less than 20 kg if it
        // were counted, so the row for today also checks that it is skipped.
        demo::NamedRow cancelled = vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("GEWICHT"), 19.0}});
        cancelled.append({QStringLiteral("STORNOID"), QStringLiteral("3")});
        // The newer record has no height. The estimate for today therefore takes 70 kg from 8
        // March and the height from 1 March. For 3 March the newer record is not yet there, and
        // the 80 kg count.
        QVERIFY(f.writeVital({vitalMeasurement(7, QDate(2026, 3, 1), QStringLiteral("SB"),
                                          {{QStringLiteral("GEWICHT"), 80.0}, {QStringLiteral("Groesse"), 175.0}}),
                              vitalMeasurement(7, QDate(2026, 3, 8), QStringLiteral("SB"), {{QStringLiteral("GEWICHT"), 70.0}}),
                              cancelled}));
    }
    int asked = 0;
    VitalDemand::Environment env;
    env.session = &f.session;
    env.client = &f.client;
    // Residents other than 7 get a sex and an age that pass the checks, so the refusal for
    // resident 9 has to come from the missing measurements.
    env.person = [](int intnr) { return intnr == 7 ? DemandPerson{QStringLiteral("M"), QStringLiteral("81")} : DemandPerson{QStringLiteral("W"), QStringLiteral("77")}; };
    // Stands in for the dialog and counts its calls. No value means that the dialog was left
    // without a choice.
    env.askActivity = [&]() -> std::optional<Activity> {
        ++asked;
        return chosen ? std::optional<Activity>(Activity::Immobil) : std::nullopt;
    };
    VitalDemand demand(env);
    QCOMPARE(demand.DemandForDay(resident, day), result);
    QCOMPARE(demand.EnergyDemandValue(resident, day), energy);
    QCOMPARE(demand.FluidDemandValue(resident, day), fluid);
    const bool reachesTheDialog = result.startsWith(QLatin1String("Energie")) || !chosen;
    // The three calls above ask once each; an answer is not remembered for the next. When a
    // refusal is certain beforehand, the user is not asked at all.
    QCOMPARE(asked, reachesTheDialog ? 3 : 0);
}

// There are two limits. A value outside the possible range is refused with a warning. One that is
// possible but unusual brings a question, and Ja keeps it. The expected message is the whole text
// the nurse sees, with the sign's name and unit; an empty one means that nothing may be shown.
void TestVitalSigns::rangeOfATypedValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("message");
    using L = QList<int>;
    // Ends the refusals only. The questions end with a question mark, and the test below tells the
    // two kinds apart by that.
    const QString keep = QStringLiteral(" Der Wert wurde nicht übernommen.");
    QTest::newRow("temperature 37,0") << "TEMP" << "37,0" << L{} << true << "";
    // The typical slip of leaving out the comma: 37,0 becomes 370, far above the possible 45.
    QTest::newRow("temperature typed as 370") << "TEMP" << "370" << L{} << false
        << "Der Wert 370 ist für \"Temperatur\" nicht möglich. Erlaubt sind Werte von 25 bis 45 °C." + keep;
    QTest::newRow("temperature 24,9") << "TEMP" << "24,9" << L{} << false
        << "Der Wert 24,9 ist für \"Temperatur\" nicht möglich. Erlaubt sind Werte von 25 bis 45 °C." + keep;
    // 34,5 is possible (25 to 45) but below the usual 35, so the answer decides.
    QTest::newRow("temperature 34,5 confirmed") << "TEMP" << "34,5" << L{shell::ResultYes} << true
        << "Der Wert 34,5 °C für \"Temperatur\" liegt außerhalb des üblichen Bereichs von 35 bis 40 °C. Ist der Wert richtig?";
    QTest::newRow("temperature 34,5 not confirmed") << "TEMP" << "34,5" << L{shell::ResultNo} << false
        << "Der Wert 34,5 °C für \"Temperatur\" liegt außerhalb des üblichen Bereichs von 35 bis 40 °C. Ist der Wert richtig?";
    // Without an answer the question falls back to its default Nein, and the value is not taken.
    QTest::newRow("temperature 41, unanswered") << "TEMP" << "41" << L{} << false
        << "Der Wert 41 °C für \"Temperatur\" liegt außerhalb des üblichen Bereichs von 35 bis 40 °C. Ist der Wert richtig?";
    QTest::newRow("pulse 0") << "PULS" << "0" << L{} << false
        << "Der Wert 0 ist für \"Puls\" nicht möglich. Erlaubt sind Werte von 20 bis 300 /min." + keep;
    QTest::newRow("pulse 301") << "PULS" << "301" << L{} << false
        << "Der Wert 301 ist für \"Puls\" nicht möglich. Erlaubt sind Werte von 20 bis 300 /min." + keep;
    QTest::newRow("pulse 35 confirmed") << "PULS" << "35" << L{shell::ResultYes} << true
        << "Der Wert 35 /min für \"Puls\" liegt außerhalb des üblichen Bereichs von 40 bis 140 /min. Ist der Wert richtig?";
    QTest::newRow("systolic left 39") << "LISYS" << "39" << L{} << false
        << "Der Wert 39 ist für \"Blutdruck links systolisch\" nicht möglich. Erlaubt sind Werte von 40 bis 300 mmHg." + keep;
    QTest::newRow("systolic right 310") << "RESYS" << "310" << L{} << false
        << "Der Wert 310 ist für \"Blutdruck rechts systolisch\" nicht möglich. Erlaubt sind Werte von 40 bis 300 mmHg." + keep;
    QTest::newRow("diastolic left 19") << "LIDIAS" << "19" << L{} << false
        << "Der Wert 19 ist für \"Blutdruck links diastolisch\" nicht möglich. Erlaubt sind Werte von 20 bis 200 mmHg." + keep;
    QTest::newRow("diastolic right 201") << "REDIAS" << "201" << L{} << false
        << "Der Wert 201 ist für \"Blutdruck rechts diastolisch\" nicht möglich. Erlaubt sind Werte von 20 bis 200 mmHg." + keep;
    QTest::newRow("weight 0,4") << "GEWICHT" << "0,4" << L{} << false
        << "Der Wert 0,4 ist für \"Gewicht\" nicht möglich. Erlaubt sind Werte von 0,5 bis 400 kg." + keep;
    QTest::newRow("weight 401") << "GEWICHT" << "401" << L{} << false
        << "Der Wert 401 ist für \"Gewicht\" nicht möglich. Erlaubt sind Werte von 0,5 bis 400 kg." + keep;
    // Far below the usual 30 kg but above the possible 0,5, so it can be confirmed. The demand
    // estimate has its own limit and would still refuse this weight.
    QTest::newRow("weight 19,9 confirmed") << "GEWICHT" << "19,9" << L{shell::ResultYes} << true
        << "Der Wert 19,9 kg für \"Gewicht\" liegt außerhalb des üblichen Bereichs von 30 bis 180 kg. Ist der Wert richtig?";
    QTest::newRow("height 29") << "Groesse" << "29" << L{} << false
        << "Der Wert 29 ist für \"Körpergröße\" nicht möglich. Erlaubt sind Werte von 30 bis 250 cm." + keep;
    QTest::newRow("height 251") << "Groesse" << "251" << L{} << false
        << "Der Wert 251 ist für \"Körpergröße\" nicht möglich. Erlaubt sind Werte von 30 bis 250 cm." + keep;
    // A height typed in metres falls below the possible 30 cm, so it cannot get into the BMI as
    // centimetres.
    QTest::newRow("height 1,75 (metres)") << "Groesse" << "1,75" << L{} << false
        << "Der Wert 1,75 ist für \"Körpergröße\" nicht möglich. Erlaubt sind Werte von 30 bis 250 cm." + keep;
    QTest::newRow("blood sugar -1") << "BZ" << "-1" << L{} << false
        << "Der Wert -1 ist für \"Blutzucker\" nicht möglich. Erlaubt sind Werte von 0 bis 60 mmol/l." + keep;
    QTest::newRow("blood sugar 61") << "BZ" << "61" << L{} << false
        << "Der Wert 61 ist für \"Blutzucker\" nicht möglich. Erlaubt sind Werte von 0 bis 60 mmol/l." + keep;
    QTest::newRow("blood sugar 6,1") << "BZ" << "6,1" << L{} << true << "";
    // The limits belong to the possible range: 0 is accepted for urine sugar, and without a
    // question.
    QTest::newRow("urine sugar 0") << "HZ" << "0" << L{} << true << "";
    QTest::newRow("urine sugar 60,5") << "HZ" << "60,5" << L{} << false
        << "Der Wert 60,5 ist für \"Harnzucker\" nicht möglich. Erlaubt sind Werte von 0 bis 60 mmol/l." + keep;
    QTest::newRow("intake -5") << "REIN" << "-5" << L{} << false
        << "Der Wert -5 ist für \"Einfuhr\" nicht möglich. Erlaubt sind Werte von 0 bis 20000 ml." + keep;
    QTest::newRow("output 20001") << "RAUS" << "20001" << L{} << false
        << "Der Wert 20001 ist für \"Ausfuhr\" nicht möglich. Erlaubt sind Werte von 0 bis 20000 ml." + keep;
    QTest::newRow("intake 6000 confirmed") << "REIN" << "6000" << L{shell::ResultYes} << true
        << "Der Wert 6000 ml für \"Einfuhr\" liegt außerhalb des üblichen Bereichs von 0 bis 5000 ml. Ist der Wert richtig?";
    // The same 370 that is refused as a temperature passes in a field that has no range.
    QTest::newRow("a remark is not a vital value") << "BEMERK" << "370" << L{} << true << "";
}

void TestVitalSigns::rangeOfATypedValue()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QList<int>, answers);
    QFETCH(bool, taken);
    QFETCH(QString, message);
    VitalFixture f;
    // The record is by the current user and of today. It has a remark and no vital value, so a
    // value found afterwards can come from the typing alone.
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("BEMERK"), QStringLiteral("alt")}})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    f.prompter.answers = answers;
    QCOMPARE(frame.setText(field, text), taken);
    // Exactly one message or none: a value outside both ranges must not bring the warning and the
    // question one after the other.
    QCOMPARE(f.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        const shell::Message &m = f.prompter.shown.first();
        // A warning is expected where nothing was answered, the value was not taken and the text
        // is no question. Every other message has to be a question, including those left
        // unanswered.
        QCOMPARE(m.kind, answers.isEmpty() && !taken && !message.endsWith(QLatin1Char('?')) ? shell::MessageKind::Warning
                                                                                             : shell::MessageKind::Confirmation);
        QCOMPARE(m.closeMs, 10000);
        if (m.kind == shell::MessageKind::Confirmation)
            QCOMPARE(m.defaultResult, int(shell::ResultNo));
    }
    // Writing has to succeed after a refusal too, because the refused value never got into the
    // record.
    QVERIFY(frame.post());
    // The stored names are in capitals, while the page's field may be written as Groesse.
    const data::Value stored = f.vitalRows().value(0).value(field.toUpper());
    if (taken && field != QLatin1String("BEMERK"))
        QCOMPARE(stored.toDouble(), QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
    if (!taken)
        QVERIFY(!stored.isValid());
}

void TestVitalSigns::sugarInMilligrams()
{
    VitalFixture f;
    QVERIFY(test::writeBytes(f.root + QStringLiteral("1/1.INI"), "[Mandant]\r\nZ_Einheit=mg/dl\r\n"));
    // The settings have to be read before the frame is opened and a value is typed; the comparison
    // below makes sure the unit has arrived.
    f.client.read(f.root, QStringLiteral("1"));
    QCOMPARE(f.client.zEinheit, QStringLiteral("mg/dl"));
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    // 110 mg/dl is an ordinary blood sugar; in mmol/l it would be refused.
    QVERIFY(frame.setText(QStringLiteral("BZ"), QStringLiteral("110")));
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(!frame.setText(QStringLiteral("BZ"), QStringLiteral("1100")));
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Der Wert 1100 ist für \"Blutzucker\" nicht möglich. Erlaubt sind Werte von 0 bis "
                                        "1081 mg/dl. Der Wert wurde nicht übernommen.")});
    // Cleared so that the next comparison sees the new message alone.
    f.prompter.shown.clear();
    QVERIFY(!frame.setText(QStringLiteral("BZ"), QStringLiteral("40")));
    QCOMPARE(f.prompter.texts(),
             QStringList{QStringLiteral("Der Wert 40 mg/dl für \"Blutzucker\" liegt außerhalb des üblichen Bereichs von 54 "
                                        "bis 450 mg/dl. Ist der Wert richtig?")});
    QVERIFY(frame.post());
    // Both later entries were refused, so the field still holds the first one, 110.
    QCOMPARE(f.vitalRows().value(0).value(QStringLiteral("BZ")).toDouble(), 110.0);
}

// Systolic and diastolic values are compared as a pair. Diastolic above systolic is impossible and
// is refused; equal values are a question with Nein as default; if one of them is missing, there
// is nothing to compare.
void TestVitalSigns::bloodPressurePair_data()
{
    QTest::addColumn<QString>("sys");
    QTest::addColumn<QString>("dias");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("message");
    QTest::newRow("130/80") << "130" << "80" << QList<int>{} << true << "";
    QTest::newRow("80/90") << "80" << "90" << QList<int>{} << false
                           << "Der diastolische Wert 90 liegt über dem systolischen Wert 80 (Blutdruck links). Das ist nicht "
                              "möglich; bitte prüfen Sie die Werte. Der Datensatz wurde nicht gespeichert.";
    QTest::newRow("90/90 confirmed") << "90" << "90" << QList<int>{shell::ResultYes} << true
                                     << "Der diastolische und der systolische Wert sind beide 90 (Blutdruck links). Sind die "
                                        "Werte richtig?";
    QTest::newRow("90/90 unanswered") << "90" << "90" << QList<int>{} << false
                                      << "Der diastolische und der systolische Wert sind beide 90 (Blutdruck links). Sind "
                                         "die Werte richtig?";
    // The systolic field is left untouched here. A blank must not be taken for 0, or any diastolic
    // value would lie above it.
    QTest::newRow("diastolic only") << "" << "90" << QList<int>{} << true << "";
}

void TestVitalSigns::bloodPressurePair()
{
    QFETCH(QString, sys);
    QFETCH(QString, dias);
    QFETCH(QList<int>, answers);
    QFETCH(bool, posted);
    QFETCH(QString, message);
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    if (!sys.isEmpty())
        QVERIFY(frame.setText(QStringLiteral("LISYS"), sys));
    QVERIFY(frame.setText(QStringLiteral("LIDIAS"), dias));
    // Nothing may be shown while typing. The values pass their own ranges, and the pair cannot be
    // judged until both are in, so the comparison waits until the record is written.
    QVERIFY(f.prompter.shown.isEmpty());
    f.prompter.answers = answers;
    // The page closes only if the record could be written; a refusal keeps it open.
    QCOMPARE(frame.PostPendingAndClose(), posted);
    QCOMPARE(f.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Refused, the entry stays on the page: nothing typed is lost.
    QCOMPARE(frame.isOpen(), !posted);
    if (!posted)
        QCOMPARE(frame.text(u"LIDIAS"), dias);
    const auto r = f.vitalRows().value(0);
    // The file has to agree with the answer: after a refusal the diastolic value is missing from
    // the stored record.
    QCOMPARE(r.value(QStringLiteral("LIDIAS")).isValid(), posted);
}

// The record holds values that typing would refuse: a temperature of 370 and a diastolic pressure
// above the systolic. They are shown unchanged, and the checks stay silent as long as these fields
// are not typed in.
void TestVitalSigns::storedValuesShownAsTheyAre()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"),
                                      {{QStringLiteral("TEMP"), 370.0}, {QStringLiteral("LISYS"), 80}, {QStringLiteral("LIDIAS"), 95}})}));
    ProtocolFrame frame(f.environment(), vital::description());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("370"));
    QCOMPARE(frame.text(u"LIDIAS"), QStringLiteral("95"));
    // Another entry in the record does not make the main program's values a refusal.
    QVERIFY(frame.setText(QStringLiteral("PULS"), QStringLiteral("72")));
    QVERIFY(frame.post());
    QVERIFY(f.prompter.shown.isEmpty());
    const auto r = f.vitalRows().value(0);
    // Writing the pulse must leave the odd temperature as it was, neither corrected nor cleared.
    QCOMPARE(r.value(QStringLiteral("TEMP")).toDouble(), 370.0);
    QCOMPARE(r.value(QStringLiteral("PULS")).toDouble(), 72.0);
}

void TestVitalSigns::sugarLabels_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("blood");
    QTest::addColumn<QString>("urine");
    QTest::newRow("no unit set") << QByteArray("[Mandant]\r\n") << "BZ in mmol/l" << "HZ in mmol/l";
    QTest::newRow("mg/dl") << QByteArray("[Mandant]\r\nZ_Einheit=mg/dl\r\n") << "BZ in mg/dl" << "HZ in mg/dl";
    // A unit of spaces counts as not set; otherwise the label would end after "in".
    QTest::newRow("blank unit") << QByteArray("[Mandant]\r\nZ_Einheit=  \r\n") << "BZ in mmol/l" << "HZ in mmol/l";
}

void TestVitalSigns::sugarLabels()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, blood);
    QFETCH(QString, urine);
    VitalFixture f;
    QVERIFY(test::writeBytes(f.root + QStringLiteral("1/1.INI"), ini));
    // Read before the page is built, so that the labels can take the client's unit.
    f.client.read(f.root, QStringLiteral("1"));
    VitalSigns page(f.environment());
    QCOMPARE(page.bloodSugarLabel(), blood);
    QCOMPARE(page.urineSugarLabel(), urine);
}

// Follows one entry through the inner pages: typed on the second, written by the change to the
// summary, shown there and gone from memory after closing. The help title and topic change with
// each inner page.
void TestVitalSigns::innerPages()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.9}})}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    QCOMPARE(page.innerPage(), VitalPage::Values1);
    QVERIFY(page.bottomBarShown());
    QVERIFY(page.VitalPageControlChange(VitalPage::Values2));
    QCOMPARE(f.protocol.help().title, QStringLiteral("Vitalwerte (2)"));
    QCOMPARE(f.protocol.help().topic, QStringLiteral("0016"));
    QVERIFY(page.frame().setText(QStringLiteral("PULS"), QStringLiteral("77")));
    QVERIFY(page.VitalPageControlChange(VitalPage::Summary));
    // The summary has no bottom bar, while the two pages of values share it.
    QVERIFY(!page.bottomBarShown());
    QCOMPARE(f.protocol.help().title, QStringLiteral("Vitalwerte - letzte Werte"));
    QCOMPARE(f.protocol.help().topic, QStringLiteral("0017"));
    QCOMPARE(page.innerPageCaption(VitalPage::Summary), QStringLiteral("letzte Werte/Energie- u. Flüssigkeitsbedarf"));
    // The pending entry was written before the summary was read.
    QCOMPARE(page.latestSign(QStringLiteral("Puls")).value.toDouble(), 77.0);
    QCOMPARE(f.vitalRows().value(0).value(QStringLiteral("PULS")).toDouble(), 77.0);
    QVERIFY(page.OKBtnClick());
    // OK has to close the table of latest values as well as the frame; leaving either open would
    // keep data of this resident around.
    QVERIFY(!page.latest().isOpen());
    QVERIFY(!page.frame().isOpen());
}

// The demand figures depend on a chosen activity, so the labels show a question mark until then.
// Each choice calculates anew from the current resident and the latest weight and height.
void TestVitalSigns::summaryAndActivity()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"),
                                      {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}})}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    QVERIFY(page.VitalPageControlChange(VitalPage::Summary));
    QCOMPARE(page.energyLabel(), QStringLiteral("?"));
    QCOMPARE(page.fluidLabel(), QStringLiteral("?"));
    page.Vital_RG2Click(Activity::Immobil);
    QVERIFY(!page.hintVisible());
    QCOMPARE(page.figures()->basal, 1409.38);
    QCOMPARE(page.energyLabel(), QStringLiteral("1691 kcal"));
    QCOMPARE(page.fluidLabel(), QStringLiteral("1692 ml"));
    // The age changes while the page is open. The next choice has to notice it, show the hint and
    // take back the figures of the first choice, so that no outdated demand stays on display.
    f.resident.aktAlter = QStringLiteral("59");
    page.Vital_RG2Click(Activity::Mittel);
    QVERIFY(page.hintVisible());
    QCOMPARE(page.hintText(), QStringLiteral("Der Betreute ist jünger als 60 Jahre. Die Berechnung funktioniert nur für "
                                             "Senioren ab 60 Jahren!"));
    QCOMPARE(page.energyLabel(), QStringLiteral("?"));
    QCOMPARE(page.fluidLabel(), QStringLiteral("?"));
    // The refusal does not undo the choice: the activity stays selected next to the hint.
    QCOMPARE(page.activity(), std::optional<Activity>(Activity::Mittel));
}

// When the resident changes while the summary is open, nothing of the former one may remain:
// filter, activity, figures and latest values all have to follow.
void TestVitalSigns::summaryFollowsTheResident()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"),
                                      {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}}),
                          vitalMeasurement(8, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 38.1}})}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    QVERIFY(page.VitalPageControlChange(VitalPage::Summary));
    page.Vital_RG2Click(Activity::Immobil);
    QCOMPARE(page.energyLabel(), QStringLiteral("1691 kcal"));
    f.resident.intnr = 8;
    // The new number alone does nothing until the page is told. This call sets the filter anew and
    // gathers the latest values again.
    QVERIFY(page.residentChanged());
    QCOMPARE(page.frame().filterText(), QStringLiteral("BNR=8 and STORNOID=''"));
    // The activity belongs to the former resident. Kept, it would show a demand nobody has asked
    // for.
    QVERIFY(!page.activity());
    QVERIFY(!page.hintVisible());
    QCOMPARE(page.energyLabel(), QStringLiteral("?"));
    QCOMPARE(page.fluidLabel(), QStringLiteral("?"));
    // Resident 8 has no weight. The 70 kg of resident 7 must not linger, or the estimate below
    // would be made with the wrong person's weight.
    QVERIFY(!page.latestSign(QStringLiteral("Gewicht")).isSet());
    QCOMPARE(page.latestSign(QStringLiteral("Temp")).value.toDouble(), 38.1);
    page.Vital_RG2Click(Activity::Immobil);
    QCOMPARE(page.hintText(), QStringLiteral("Berechnung nicht möglich! Folgender Parameter fehlt: Vitalwerte -> Gewicht"));
}

// A client can switch the demand estimate off. The choice of activity then disappears and the
// summary's caption loses its second half, while the fields for the measurements stay.
void TestVitalSigns::withoutEnergy()
{
    VitalFixture f;
    QVERIFY(test::writeBytes(f.root + QStringLiteral("1/1.INI"), "[Mandant]\r\nUseEnergie=F\r\n"));
    f.client.read(f.root, QStringLiteral("1"));
    QVERIFY(f.writeVital({}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    QVERIFY(!page.frame().energyVisible());
    QVERIFY(!page.frame().controlVisible(QStringLiteral("Vital_RG2")));
    QVERIFY(page.frame().controlVisible(QStringLiteral("Vital_Temp")));
    QCOMPARE(page.innerPageCaption(VitalPage::Summary), QStringLiteral("letzte Werte"));
}

// A bar is another way to type a value, so the same rights and ranges apply. The page opens on the
// last record, which belongs to MK, while the user is SB.
void TestVitalSigns::trackBars()
{
    VitalFixture f;
    QVERIFY(f.writeVital({vitalMeasurement(7, f.today(), QStringLiteral("SB"), {}),
                          vitalMeasurement(7, f.today(), QStringLiteral("MK"), {{QStringLiteral("RESYS"), 125}})}));
    VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    // Another user's record: the bar writes nothing.
    QVERIFY(!page.trackBarMoved(QStringLiteral("RESYS"), 140));
    // Reading is allowed for another user's record, and the position shows that the refused 140
    // has not replaced 125.
    QCOMPARE(VitalSigns::trackBarPosition(page.frame().value(u"RESYS")), 125);
    // The first record is the user's own, so the same movement is now accepted.
    QVERIFY(page.frame().MoveTable(QStringLiteral("FIRST")));
    QVERIFY(page.trackBarMoved(QStringLiteral("LISYS"), 135));
    QCOMPARE(page.frame().text(u"LISYS"), QStringLiteral("135"));
    // The bar's far left is no blood pressure: refused like a typed 0.
    QVERIFY(!page.trackBarMoved(QStringLiteral("LIDIAS"), 0));
    // The single message belongs to the refused 0. The attempt on the other user's record was
    // turned down without one.
    QCOMPARE(f.prompter.shown.size(), 1);
    // The bar ends at 250. A higher stored value puts it at the end, and a blank one at 0, the far
    // left.
    QCOMPARE(VitalSigns::trackBarPosition(data::Value(300)), 250);
    QCOMPARE(VitalSigns::trackBarPosition(data::Value()), 0);
}

// Defines main, so these tests form a program of their own, run without a GUI application.
QTEST_GUILESS_MAIN(TestVitalSigns)
#include "tst_vitalsigns.moc"
