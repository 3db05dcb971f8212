// The texts forwarding makes of each page's record, byte for byte: the header with its
// LF CR, the bodies of the forwarding table, the vital-sign lines ended by LF alone, and
// the drinking record that forwards nothing without a drink or an amount.

#include "reportfixture.h"

#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/restraint.h"
#include "protocols/uniprot.h"
#include "protocols/vitalsigns.h"
#include "reports/forwarding.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

using Row = demo::NamedRow;

// Expected opening of each body below. The date comes from ReportFixture::kToday() and "SB" from
// the KUERZEL column that stamped() writes, so changing either one breaks the body comparisons.
// The final break is LF before CR, not the usual CR LF.
const QString kHeader = QStringLiteral("Erfassung (Quelle) vom/von: 10.03.2026/SB\n\r");

// Builds the columns shared by the protocol records and appends the test's own values. The day and
// time columns are spelled differently from table to table, so the caller names them. The time is
// a data::Value because the restraint course passes text such as "09:15" where the other tests
// pass a QTime.
Row stamped(const QString &dayField, const QString &timeField, const data::Value &time, const Row &values)
{
    // The order is relied on elsewhere: index 1 is the day, which drinking() overwrites, and
    // indices 4 and 5 are the two shift columns, which vitalSigns() removes. A column inserted
    // here shifts both.
    Row r{{QStringLiteral("BNR"), 7},
          {dayField, ReportFixture::kToday()},
          {timeField, time},
          {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
          {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")},
          {QStringLiteral("SCHICHTCOLOR"), QStringLiteral("clGreen")}};
    // The test's values go behind the six fixed columns, so their positions stay the same whatever
    // a test adds.
    return r + values;
}

// A source without a compose function and one whose function returns nothing both end as nullopt,
// so a test using this helper cannot tell the two apart.
std::optional<ForwardText> composed(const ForwardSource &source)
{
    return source.compose ? source.compose() : std::nullopt;
}

} // namespace

// Qt Test runs the private slots in the order declared and pairs a slot with the one of the same
// name ending in _data, calling it once per row. Each test sets up its own ReportFixture, writes
// the records, opens the page on them and compares the composed text, so no records carry over
// from one row to the next.
class TestForwardTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void header();
    void vitalSigns_data();
    void vitalSigns();
    void balance_data();
    void balance();
    void drinking_data();
    void drinking();
    void nutrition_data();
    void nutrition();
    void universal_data();
    void universal();
    void micturition_data();
    void micturition();
    void restraintCourse();
    void reportAndNote_data();
    void reportAndNote();
    void noRecordForwardsNothing();
};

// Pins forwardHeader() to kHeader. The other tests use kHeader as the prefix of their expected
// bodies, so when this one fails too, the header is the first place to look.
void TestForwardTexts::header()
{
    ReportFixture f;
    QVERIFY(f.writeReports({ReportFixture::reportRow(12000, 0, QStringLiteral("SB"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    const QString h = forwardHeader(page.frame());
    QCOMPARE(h, kHeader);
    // The line break is a line feed followed by a carriage return.
    QCOMPARE(h.right(2).toLatin1(), QByteArray("\x0a\x0d"));
    // The break is checked both as the tail of the header and as the function's own result,
    // because the bodies use it between their parts as well.
    QCOMPARE(forwardLineBreak().toLatin1(), QByteArray("\x0a\x0d"));
}

// Each row gives the measured columns, the client's sugar unit and the lines expected after the
// introduction. A column left out of the Row stands for a value that was not measured.
void TestForwardTexts::vitalSigns_data()
{
    QTest::addColumn<Row>("values");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("lines");

    // Numbers are written with a decimal comma whatever the locale of the machine running the
    // test.
    QTest::newRow("a temperature only") << Row{{QStringLiteral("TEMP"), 37.5}} << "" << "Temperatur: 37,5 Grad\n";
    QTest::newRow("a temperature and its site")
        << Row{{QStringLiteral("TEMP"), 38.2}, {QStringLiteral("TempWo"), QStringLiteral("rectal")}} << ""
        << "Temperatur: 38,2 Grad (rectal gemessen)\n";
    // The BMI is derived, not stored: 175 cm is 1.75 m, and 70 / (1.75 * 1.75) = 22.857, written
    // as 22,9. Whole numbers such as 70 kg carry no decimals.
    QTest::newRow("weight, height and BMI")
        << Row{{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}} << ""
        << "Gewicht: 70 kg\nGröße: 175 cm\nBody Mass Index (BMI): 22,9 kg/m²\n";
    // The record does hold a rhythm, but no quality. The rhythm is then left out of the line; the
    // next row shows both being written when both are set.
    QTest::newRow("pulse alone") << Row{{QStringLiteral("PULS"), 72.0}, {QStringLiteral("PulsR"), QStringLiteral("rhythmisch")}}
                                 << "" << "Pulsfrequenz: 72\n";
    QTest::newRow("pulse, rhythm and quality")
        << Row{{QStringLiteral("PULS"), 72.0},
               {QStringLiteral("PulsR"), QStringLiteral("arhythmisch")},
               {QStringLiteral("PulsQ"), QStringLiteral("weich")}}
        << "" << "Pulsfrequenz: 72 Pulsrhythmus: arhythmisch Pulsqualität: weich\n";
    // The unit is taken from the client and applies to blood sugar and urine sugar alike.
    QTest::newRow("sugars in the client's unit")
        << Row{{QStringLiteral("BZ"), 110.0}, {QStringLiteral("HZ"), 15.0}} << "mg/dl"
        << "Blutzucker: 110 mg/dl\nHarnzucker: 15 mg/dl\n";
    // With an empty client unit the text falls back to mmol/l.
    QTest::newRow("sugar without a unit set") << Row{{QStringLiteral("BZ"), 6.1}} << "" << "Blutzucker: 6,1 mmol/l\n";
    // The left arm has 130 and 85 and gets its line. The right arm has only the systolic 140, so
    // no half-filled line appears for it.
    QTest::newRow("blood pressure needs both values")
        << Row{{QStringLiteral("LISYS"), 130}, {QStringLiteral("LIDIAS"), 85}, {QStringLiteral("RESYS"), 140}} << ""
        << "Blutdruck (Arm links gemessen): 130/85\n";
    QTest::newRow("right arm") << Row{{QStringLiteral("RESYS"), 140}, {QStringLiteral("REDIAS"), 90}} << ""
                               << "Blutdruck (Arm rechts gemessen): 140/90\n";
    // 1500 - 1500 = 0, and a result of zero drops the Bilanz line while intake and output are
    // still written.
    QTest::newRow("a balance of 0 has no Bilanz line")
        << Row{{QStringLiteral("REIN"), 1500.0}, {QStringLiteral("RAUS"), 1500.0}} << ""
        << "Einfuhr: 1500 ml\nAusfuhr: 1500 ml\n";
    // 1500 - 1200 = 300, so the third line appears.
    QTest::newRow("a balance") << Row{{QStringLiteral("REIN"), 1500.0}, {QStringLiteral("RAUS"), 1200.0}} << ""
                               << "Einfuhr: 1500 ml\nAusfuhr: 1200 ml\nBilanz: 300 ml\n";
    // Without an output there is nothing to subtract, so the intake is not repeated as a balance.
    QTest::newRow("intake alone") << Row{{QStringLiteral("REIN"), 800.0}} << "" << "Einfuhr: 800 ml\n";
    // A record without any values is still forwarded, with the header and the introduction line
    // only. This differs from having no record, which noRecordForwardsNothing() covers.
    QTest::newRow("nothing measured") << Row{} << "" << "";
    // The columns are given in the reverse of the expected order, which shows that the composer
    // sets the order of the lines and not the record. HZ is 0.0 and still gets a line, because
    // zero is a measurement and not an empty field. The derived values are 64 / (1.6 * 1.6) = 25
    // and 1000 - 900 = 100.
    QTest::newRow("everything, in order")
        << Row{{QStringLiteral("RAUS"), 900.0},       {QStringLiteral("REIN"), 1000.0},
               {QStringLiteral("REDIAS"), 80},        {QStringLiteral("RESYS"), 120},
               {QStringLiteral("LIDIAS"), 82},        {QStringLiteral("LISYS"), 125},
               {QStringLiteral("HZ"), 0.0},           {QStringLiteral("BZ"), 5.5},
               {QStringLiteral("PulsQ"), QStringLiteral("hart")}, {QStringLiteral("PulsR"), QStringLiteral("rhythmisch")},
               {QStringLiteral("PULS"), 80.0},        {QStringLiteral("Groesse"), 160.0},
               {QStringLiteral("GEWICHT"), 64.0},     {QStringLiteral("TEMP"), 36.8}}
        << ""
        << "Temperatur: 36,8 Grad\nGewicht: 64 kg\nGröße: 160 cm\nBody Mass Index (BMI): 25 kg/m²\n"
           "Pulsfrequenz: 80 Pulsrhythmus: rhythmisch Pulsqualität: hart\nBlutzucker: 5,5 mmol/l\n"
           "Harnzucker: 0 mmol/l\nBlutdruck (Arm links gemessen): 125/82\nBlutdruck (Arm rechts gemessen): 120/80\n"
           "Einfuhr: 1000 ml\nAusfuhr: 900 ml\nBilanz: 100 ml\n";
}

void TestForwardTexts::vitalSigns()
{
    QFETCH(Row, values);
    QFETCH(QString, unit);
    QFETCH(QString, lines);
    ReportFixture f;
    // The same client is handed to forwardSource() below; that is how the unit of the row reaches
    // the text.
    f.client.zEinheit = unit;
    Row row = stamped(QStringLiteral("DATUM"), QStringLiteral("Zeit"), QTime(9, 0), values);
    // Takes out SCHICHT and SCHICHTCOLOR, found by their position in stamped().
    row.remove(4, 2);   // the vital table has no shift
    QVERIFY(f.write(demo::tables::pdVital(), {row}));
    protocols::VitalSigns page(f.environment());
    QVERIFY(page.PgmBTN14Click(3));
    // The vital page needs the client as a second argument for its unit; the other pages in this
    // test are passed alone.
    const std::optional<ForwardText> t = composed(forwardSource(page, &f.client));
    QVERIFY(t);
    QCOMPARE(t->title, QStringLiteral("Vitalwerte"));
    // The introduction has a space before its line feed, and it is present even when no line
    // follows.
    QCOMPARE(t->body, kHeader + QStringLiteral("aktuelle Vitalwerte: \n") + lines);
    // Every vital-sign line ends with a line feed alone.
    QVERIFY(!t->body.mid(kHeader.size()).contains(QLatin1Char('\r')));
}

// The expected text starts directly behind the time of the record. Each field that is present
// brings its own " - " in front, so an absent field leaves no stray separator.
void TestForwardTexts::balance_data()
{
    QTest::addColumn<Row>("values");
    QTest::addColumn<QString>("after");
    QTest::newRow("intake") << Row{{QStringLiteral("Einfuhr"), 250.0},
                                   {QStringLiteral("Einf_Art"), QStringLiteral("allgemein")},
                                   {QStringLiteral("Einf_Was"), QStringLiteral("Tee")}}
                            << " - Einfuhr:250 ml - Art der Einfuhr:allgemein - Einfuhr von Flüssigkeit:Tee";
    QTest::newRow("an output adds the Ausfuhr line")
        << Row{{QStringLiteral("Ausfuhr"), 300.5},
               {QStringLiteral("Aus_Art"), QStringLiteral("Urin")},
               {QStringLiteral("Aus_Beschreibung"), QStringLiteral("normal")}}
        << " - Ausfuhr:300,5 ml - Art der Ausfuhr:Urin - Beschreibung/Konsistenz:normal";
    // The kind of output is written on its own: it does not depend on an amount being present.
    QTest::newRow("a kind of output without an amount has no Ausfuhr line")
        << Row{{QStringLiteral("Aus_Art"), QStringLiteral("k.A.")}} << " - Art der Ausfuhr:k.A.";
    // An amount of 0 is written as "0 ml". Only a missing amount drops the field, unlike the
    // Bilanz line of the vital signs, which disappears at zero.
    QTest::newRow("both") << Row{{QStringLiteral("Einfuhr"), 100.0}, {QStringLiteral("Ausfuhr"), 0.0}}
                          << " - Einfuhr:100 ml - Ausfuhr:0 ml";
    QTest::newRow("nothing") << Row{} << "";
}

void TestForwardTexts::balance()
{
    QFETCH(Row, values);
    QFETCH(QString, after);
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdBilanzierung(),
                    {stamped(QStringLiteral("Datum"), QStringLiteral("ZEIT"), QTime(9, 15), values)}));
    protocols::Balance page(f.environment(), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    const std::optional<ForwardText> t = composed(forwardSource(page));
    QVERIFY(t);
    QCOMPARE(t->title, QStringLiteral("Ein- und Ausfuhr"));
    // The time is stored as a QTime here and comes out with seconds, 09:15:00. The restraint
    // course stores text and shows it without them.
    QCOMPARE(t->body, kHeader + QStringLiteral("10.03.2026/09:15:00") + after);
}

// Drink, amount and remark belong to the 09:00 record on which the page stands. The other records
// of the day are the same for each row and are added in drinking().
void TestForwardTexts::drinking_data()
{
    QTest::addColumn<QString>("drink");
    QTest::addColumn<int>("amount");      // -1: empty
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("forwarded");
    QTest::addColumn<QString>("after");
    // The two limits are the MTM and HTM values that drinking() writes into each record, 1500 and
    // 2500.
    const QString limits = QStringLiteral("Tagesmindesttrinkmenge: 1500 ml, Tageshöchsttrinkmenge: 2500 ml\n\raktuell: ");
    // The current amount is a total for the day: 200 from this record plus 250 at 07:00 makes 450
    // ml. The cancelled 300 and yesterday's 500 are not counted; counting either would give 750 or
    // 950.
    QTest::newRow("drink and amount") << "Tee" << 200 << "" << true << limits + QStringLiteral("450 ml");
    // The remark is stored as RTF and forwarded as plain text. Its label is followed by a space
    // and a bare line feed, while the part before it ends with the LF CR break.
    QTest::newRow("with a remark") << "Saft" << 200 << test::editorRtf(QStringLiteral("Mag keinen Tee.")) << true
                                   << limits + QStringLiteral("450 ml\n\rBemerkungen: \nMag keinen Tee.");
    // The day still has 250 ml from the 07:00 record, but the shown record decides: without a
    // drink no text is composed at all.
    QTest::newRow("no drink") << "" << 200 << "" << false << "";
    QTest::newRow("no amount") << "Tee" << -1 << "" << false << "";
}

void TestForwardTexts::drinking()
{
    QFETCH(QString, drink);
    QFETCH(int, amount);
    QFETCH(QString, remark);
    QFETCH(bool, forwarded);
    QFETCH(QString, after);
    ReportFixture f;
    // Builds one drinking record. An empty drink, a negative amount or an empty storno leaves its
    // column out, so the field is missing and not stored as an empty text or as -1.
    auto row = [&](const QTime &t, int ml, const QString &what, const QString &storno = {}) {
        Row values{{QStringLiteral("MTM"), 1500}, {QStringLiteral("HTM"), 2500}};
        if (!what.isEmpty())
            values.append({QStringLiteral("Angebot"), what});
        // The test is for zero or more, so an amount of 0 would be written as a real value and
        // only -1 means none.
        if (ml >= 0)
            values.append({QStringLiteral("Einfuhr"), ml});
        if (!storno.isEmpty())
            values.append({QStringLiteral("STORNOID"), storno});
        return stamped(QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), t, values);
    };
    // The latest record of the day. The expected texts rest on the page standing on this one after
    // it is opened, as only this record carries the drink, amount and remark of the data row.
    Row last = row(QTime(9, 0), amount, drink);
    if (!remark.isEmpty())
        last.append({QStringLiteral("Bemerkung"), remark});
    // The day's other drinks: 250 ml, and 300 ml cancelled; yesterday's do not count.
    Row yesterday = row(QTime(18, 0), 500, QStringLiteral("Tee"));
    // Index 1 is the day column that stamped() puts second. Only the date moves back, so a total
    // that ignored the date would take in these 500 ml.
    yesterday[1].second = ReportFixture::kToday().addDays(-1);
    QVERIFY(f.write(demo::tables::pdTrinkProt(), {yesterday, row(QTime(7, 0), 250, QStringLiteral("Kaffee")),
                                                  row(QTime(8, 0), 300, QStringLiteral("Tee"), QStringLiteral("1")), last}));
    protocols::Drinking page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN8Click(3));
    const std::optional<ForwardText> t = composed(forwardSource(page));
    // Compares presence first. When nothing is forwarded, as expected or not, the function ends
    // before the title and body are read from an empty optional.
    QCOMPARE(bool(t), forwarded);
    if (!t)
        return;
    QCOMPARE(t->title, QStringLiteral("Trinkprotokoll"));
    QCOMPARE(t->body, kHeader + after);
}

// The text uses the wording in Gegessen. The GegessenIMGIndex written beside it does not show up
// in the expected body.
void TestForwardTexts::nutrition_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("after");
    QTest::newRow("without a remark") << "" << "gegessen: ca. die Hälfte";
    // One body holds three kinds of break: LF CR before the label, LF alone after it, and CR LF
    // between the two lines of the remark. In the RTF, \'fc becomes ü, and the \par that ends the
    // last line leaves no break at the end of the text.
    QTest::newRow("with a remark of two lines")
        << QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Suppe zur\\'fcckgegeben\\par\r\n"
                          "Nachtisch gegessen\\par\r\n}")
        << "gegessen: ca. die Hälfte\n\rBemerkungen:\nSuppe zurückgegeben\r\nNachtisch gegessen";
}

void TestForwardTexts::nutrition()
{
    QFETCH(QString, remark);
    QFETCH(QString, after);
    ReportFixture f;
    Row values{{QStringLiteral("Mahlzeit"), QStringLiteral("Mittagessen")},
               {QStringLiteral("Gegessen"), QStringLiteral("ca. die Hälfte")},
               {QStringLiteral("GegessenIMGIndex"), 3}};
    if (!remark.isEmpty())
        values.append({QStringLiteral("Bemerkung"), remark});
    QVERIFY(f.write(demo::tables::pdErnProt(), {stamped(QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QTime(12, 0), values)}));
    protocols::Nutrition page(f.environment(), nullptr);
    QVERIFY(page.PgmBTN5Click(3));
    const std::optional<ForwardText> t = composed(forwardSource(page));
    QVERIFY(t);
    // The meal is part of the title, not of the body.
    QCOMPARE(t->title, QStringLiteral("Ernährungsprotokoll: Mittagessen"));
    QCOMPARE(t->body, kHeader + after);
}

// The letter picks the table as well as the page layout: A is movement, B hygiene and C stool. The
// source kind is held as an int and compared as one in universal().
void TestForwardTexts::universal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("after");
    QTest::newRow("movement") << "A" << "" << int(ForwardSourceKind::Movement) << "Bewegungsförderungsprotokoll"
                              << "von 09:00 bis 09:30 Schema: Rückenlage";
    // A remark on a movement is appended with its label in the same line, with the RTF already
    // turned into plain text.
    QTest::newRow("movement with a remark")
        << "A" << test::editorRtf(QStringLiteral("Haut gerötet")) << int(ForwardSourceKind::Movement)
        << "Bewegungsförderungsprotokoll" << "von 09:00 bis 09:30 Schema: Rückenlage Bemerkung: Haut gerötet";
    QTest::newRow("hygiene") << "B" << "" << int(ForwardSourceKind::Hygiene) << "Hygiene"
                             << "von 09:00 bis 09:30 Maßnahme: Duschen";
    QTest::newRow("stool") << "C" << "viel" << int(ForwardSourceKind::Stool) << "Erfassung Stuhlgang"
                           << "Uhrzeit: 09:00 Beschreibung: normal Auffälligkeiten: viel";
    // The label for the stool remarks stays, with its trailing space, even when there is nothing
    // to put behind it. The movement text drops its label in that case.
    QTest::newRow("stool without remarks") << "C" << "" << int(ForwardSourceKind::Stool) << "Erfassung Stuhlgang"
                                           << "Uhrzeit: 09:00 Beschreibung: normal Auffälligkeiten: ";
}

void TestForwardTexts::universal()
{
    QFETCH(QString, kind);
    QFETCH(QString, remark);
    QFETCH(int, source);
    QFETCH(QString, title);
    QFETCH(QString, after);
    ReportFixture f;
    // The stool table stands apart: it has no end time, it describes the stool in Beschreibung,
    // and its remark column is the plural Bemerkungen.
    if (kind == QLatin1String("C")) {
        Row values{{QStringLiteral("Beschreibung"), QStringLiteral("normal")}};
        if (!remark.isEmpty())
            values.append({QStringLiteral("Bemerkungen"), remark});
        QVERIFY(f.write(demo::tables::pdStuhlgang(),
                        {stamped(QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), QTime(9, 0), values)}));
    } else {
        // Movement and hygiene share these columns and differ only in the table and in the value
        // of Art. The end time BIS gives the "bis 09:30" of the text.
        Row values{{QStringLiteral("BIS"), QTime(9, 30)},
                   {QStringLiteral("Art"), kind == QLatin1String("A") ? QStringLiteral("Rückenlage") : QStringLiteral("Duschen")}};
        if (!remark.isEmpty())
            values.append({QStringLiteral("Bemerkung"), remark});
        QVERIFY(f.write(kind == QLatin1String("A") ? demo::tables::pdLagerung() : demo::tables::pdHygiene(),
                        {stamped(QStringLiteral("DATUM"), QStringLiteral("Zeit"), QTime(9, 0), values)}));
    }
    protocols::UniversalProtocol page(f.environment());
    // The page is built without a kind and learns it here, so this call has to come before
    // forwardSource(), whose kind and text depend on it.
    QVERIFY(page.SetUniProtLayout(kind, 3));
    const ForwardSource s = forwardSource(page);
    QCOMPARE(int(s.kind), source);
    const std::optional<ForwardText> t = composed(s);
    QVERIFY(t);
    QCOMPARE(t->title, title);
    QCOMPARE(t->body, kHeader + after);
    // Both the movement and the hygiene page offer both targets.
    QCOMPARE(TargetChoice::forSource(s.kind), TargetChoice());
}

void TestForwardTexts::micturition_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("after");
    QTest::newRow("with a remark") << test::editorRtf(QStringLiteral("Einlage gewechselt")) << " Bemerkung: Einlage gewechselt";
    // Without a remark the body is the header alone, yet a text is still composed. An empty record
    // of this page is not treated like a drinking record without a drink.
    QTest::newRow("without") << "" << "";
}

void TestForwardTexts::micturition()
{
    QFETCH(QString, remark);
    QFETCH(QString, after);
    ReportFixture f;
    // This value is written into the record but appears in neither expected body; only the remark
    // is forwarded.
    Row values{{QStringLiteral("TM"), 200}};
    if (!remark.isEmpty())
        values.append({QStringLiteral("Bemerkung"), remark});
    QVERIFY(f.write(demo::tables::pdMiktion(), {stamped(QStringLiteral("Datum"), QStringLiteral("VON"), QTime(9, 0), values)}));
    protocols::Micturition page(f.environment());
    QVERIFY(page.MoreBTN2Click(3));
    const std::optional<ForwardText> t = composed(forwardSource(page));
    QVERIFY(t);
    QCOMPARE(t->title, QStringLiteral("Miktionsprotokoll"));
    QCOMPARE(t->body, kHeader + after);
}

// Checks that the text follows the record the page stands on. The two records differ in time and
// only the earlier one has a short description, so the bodies cannot be mistaken for each other.
void TestForwardTexts::restraintCourse()
{
    ReportFixture f;
    QVERIFY(f.write(demo::tables::pdFixBericht(),
                    {stamped(QStringLiteral("Datum"), QStringLiteral("Zeit"), QStringLiteral("09:15"),
                             {{QStringLiteral("Kurzbeschreibung"), QStringLiteral("Gitter hochgestellt")}}),
                     stamped(QStringLiteral("Datum"), QStringLiteral("Zeit"), QStringLiteral("10:40"), {})}));
    protocols::RestraintCourse::Environment env;
    env.frame = f.environment();
    protocols::RestraintCourse page(env);
    QVERIFY(page.MoreBTN5Click(3));
    std::optional<ForwardText> t = composed(forwardSource(page));
    QVERIFY(t);
    QCOMPARE(t->title, QStringLiteral("Verlauf selbstsch. Maßnahme"));
    // The page opens on the later record, 10:40. Having no description, it gives the day and time
    // with no separator behind them.
    QCOMPARE(t->body, kHeader + QStringLiteral("10.03.2026/10:40"));
    // After the move the source is asked for again, and the text must now come from the 09:15
    // record.
    QVERIFY(page.frame().MoveTable(QStringLiteral("FIRST")));
    t = composed(forwardSource(page));
    QCOMPARE(t->body, kHeader + QStringLiteral("10.03.2026/09:15 - Kurzbeschreibung des Verlaufs:Gitter hochgestellt"));
}

// Both rows use the same heading, so the prefix of the title, "Bericht: " or "Info: ", shows which
// mode composed it.
void TestForwardTexts::reportAndNote_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("source");
    QTest::newRow("a report") << int(ReportMode::Reports) << "Bericht: Sturz" << int(ForwardSourceKind::Report);
    QTest::newRow("a handover note") << int(ReportMode::Handover) << "Info: Sturz" << int(ForwardSourceKind::Handover);
}

void TestForwardTexts::reportAndNote()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(int, source);
    ReportFixture f;
    // RTF with bold switched on and off inside a line. The first space after \b0 ends the control
    // word and only the second belongs to the text, so two are needed to get "Prellung am".
    const QString body = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Vor dem Bett gefunden,\\par\r\n"
                                        "\\b Prellung\\b0  am Ellenbogen.\\par\r\n}");
    // The report and the note get the same heading and body and both tables are filled in each
    // run. The mode passed to open() is therefore the only thing that can change the result.
    QVERIFY(f.writeReports({ReportFixture::with(ReportFixture::reportRow(12000, 0, QStringLiteral("SB"), QStringLiteral("Sturz")),
                                                QStringLiteral("Bericht"), body)}));
    QVERIFY(f.writeNotes({ReportFixture::with(ReportFixture::noteRow(0, QStringLiteral("SB"), QStringLiteral("Sturz")),
                                              QStringLiteral("Bericht"), body)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.open(ReportMode(mode), 3));
    const ForwardSource s = forwardSource(page);
    QCOMPARE(int(s.kind), source);
    const std::optional<ForwardText> t = composed(s);
    QVERIFY(t);
    QCOMPARE(t->title, title);
    // The formatting is gone, the line break inside the text is CR LF, and the last paragraph mark
    // leaves nothing behind.
    QCOMPARE(t->body, kHeader + QStringLiteral("Vor dem Bett gefunden,\r\nPrellung am Ellenbogen."));
}

// The tables exist but hold no rows. Opening a page on them still succeeds; it is the composition
// that returns nothing, and not even a header is forwarded.
void TestForwardTexts::noRecordForwardsNothing()
{
    ReportFixture f;
    QVERIFY(f.writeReports({}));
    QVERIFY(f.write(demo::tables::pdVital(), {}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(!composed(forwardSource(page)));
    protocols::VitalSigns vital(f.environment());
    QVERIFY(vital.PgmBTN14Click(3));
    QVERIFY(!composed(forwardSource(vital, &f.client)));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestForwardTexts)
#include "tst_forwardtexts.moc"
