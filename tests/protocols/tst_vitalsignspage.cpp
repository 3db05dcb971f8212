// "Vitalwerte" through its widgets in the terminal's window: BMI and Ergebnis on every
// read, the sugar labels, the take-over questions of "Neu", the track bars, the range
// refusals of what is typed, the summary with its trend marks and demand, the resident
// change there, UseEnergie off, the charts, and a record changed on another terminal or
// by the main program while the nurse had it on screen.
#include "qtwarnings.h"
#include "vitalpagefixture.h"

#include "protocols/latestvitals.h"
#include "protocols/ui/vitalchartview.h"
#include "protocols/ui/vitalsummaryview.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalranges.h"
#include "protocols/vitalrecord.h"
#include "shell/ui/touchcontrols.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;
using namespace trovix::protocols::ui;
using namespace trovix::test;
using shell::Page;

// Each test builds its own fixture with tables, client, resident and a prompter that plays back
// set answers and keeps what was shown. A test adjusts client or resident first, then calls start,
// which stores the measurements and opens the page. From there it works the widgets by object name
// through type and touch, and reads them back with text. What should have reached the table is
// checked with storedValue or rows, after finishPage where an entry has to be written first.
// Expected strings are in the page's German form, with a decimal comma.
Q_DECLARE_METATYPE(trovix::protocols::TrendImage)

namespace {

// Values that give round checks: 70 kg at 175 cm is 70 / (1.75 * 1.75) = 22.857, shown as 22,9,
// and 1500 in less 1200 out is 300. Several tests compare against these results, so a change here
// changes their expected strings too.
VitalValues manOf70()
{
    return {{QStringLiteral("GEWICHT"), 70.0}, {QStringLiteral("Groesse"), 175.0}, {QStringLiteral("REIN"), 1500.0},
            {QStringLiteral("RAUS"), 1200.0}, {QStringLiteral("TEMP"), 36.8}};
}

// Line edits are tried before labels, so one call serves entry fields and plain displays alike. A
// name that fits neither gives "<no name>" instead of an empty string; a missing widget therefore
// cannot pass for an empty field in a comparison.
QString text(const VitalPageFixture &f, const QString &name)
{
    if (auto *edit = f.named<QLineEdit>(name))
        return edit->text();
    if (auto *label = f.named<QLabel>(name))
        return label->text();
    return QStringLiteral("<no %1>").arg(name);
}

// Enters text as a user would: everything selected, so the first key replaces the old content, and
// Return at the end to finish the entry. QVERIFY2 returns from this helper only. The calling test
// is marked as failed but runs on.
void type(const VitalPageFixture &f, const QString &name, const QString &typed)
{
    auto *edit = f.named<QLineEdit>(name);
    QVERIFY2(edit && edit->isVisible(), qPrintable(name));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Clicks any kind of button by name. Visible and enabled are checked first, so a button on a
// hidden inner page fails here under its own name and not later through a puzzling value.
void touch(const VitalPageFixture &f, const QString &name)
{
    auto *button = f.named<QAbstractButton>(name);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Reads the table, not the page. INTNR is the record's own number here, not the resident's: tests
// for resident 7 look up record 1. The field name is put in upper case because the measurements
// use mixed spellings such as "Groesse". Without a matching record the result is -1, while an
// empty column gives 0.
double storedValue(VitalPageFixture &f, int intnr, const QString &field)
{
    for (const auto &row : f.rows(QStringLiteral("PD_VITAL.DB")))
        if (row.value(QStringLiteral("INTNR")).toInt() == intnr)
            return row.value(field.toUpper()).toDouble();
    return -1;
}

} // namespace

// QtTest runs the private slots as tests, in the order they are declared, and feeds a test from
// the slot of the same name ending in _data. start is no slot, so it is not run as a test.
class TestVitalSignsPage : public QObject {
    Q_OBJECT

    // A started page: the measurements written, the page installed and opened by its button.
    void start(VitalPageFixture &f, const QList<demo::NamedRow> &rows)
    {
        // The rows have to be in the table before the page opens, as it shows a record straight
        // away. A failed check leaves start but not the test that called it.
        QVERIFY(f.writeVital(rows));
        f.install();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QVERIFY(f.openByButton());
    }

private Q_SLOTS:
    // QtTest calls init before each test function and again before each data row.
    void init() { failOnQtWarnings(); }

    // Two records are needed: the calculated fields must be filled for one, emptied for the other
    // and worked out again on the way back, with nothing left over from the record shown before.
    void calculatedOnEveryRead()
    {
        VitalPageFixture f;
        start(f, {vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("MK"), {{QStringLiteral("GEWICHT"), 250.0},
                                                                                   {QStringLiteral("Groesse"), 175.0},
                                                                                   {QStringLiteral("REIN"), 900.0}}),
                  vitalMeasurement(7, f.today(), QStringLiteral("SB"), manOf70())});
        QCOMPARE(f.window->currentPage(), Page::VitalMainTAB);
        QCOMPARE(f.page->innerPage(), VitalPage::Values1);
        // The page opens on the newest measurement, today's, although yesterday's was written
        // first.
        QCOMPARE(text(f, QStringLiteral("Vital_Gewicht")), QStringLiteral("70"));
        QCOMPARE(text(f, QStringLiteral("Vital_BMI")), QStringLiteral("22,9"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp")), QStringLiteral("36,8"));
        QCOMPARE(text(f, QStringLiteral("Vital_Zeit")), QStringLiteral("07:30"));
        QCOMPARE(text(f, QStringLiteral("Vital_Datum")), f.today().toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(f.page->showInnerPage(VitalPage::Values2));
        // 1500 - 1200. The text can be read whichever inner page is in front, but the help topic
        // checked next belongs to this one.
        QCOMPARE(text(f, QStringLiteral("Vital_Ergebnis")), QStringLiteral("300"));
        QCOMPARE(f.window->protocol().help().topic, QStringLiteral("0016"));
        // Yesterday's record has REIN 900 but no RAUS. With one half missing the result is empty,
        // neither 900 nor the 300 of today's record.
        touch(f, QStringLiteral("Vital_PriorBTN1"));
        QCOMPARE(text(f, QStringLiteral("Vital_Ergebnis")), QString());
        QVERIFY(f.page->showInnerPage(VitalPage::Values1));
        // Weight and height are both there, but 250 kg at 175 cm would make 81.6. The field stays
        // empty for such a figure.
        QCOMPARE(text(f, QStringLiteral("Vital_BMI")), QString());
        // A weight typed in works the BMI out at once.
        touch(f, QStringLiteral("Vital_NextBTN1"));
        // 80 / 3.0625 = 26.12, shown as 26,1, with the height of 175 still coming from the stored
        // record.
        type(f, QStringLiteral("Vital_Gewicht"), QStringLiteral("80"));
        QCOMPARE(text(f, QStringLiteral("Vital_BMI")), QStringLiteral("26,1"));
    }

    // A client without a unit set falls back to mmol/l on both labels.
    void sugarLabels_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("blood");
        QTest::addColumn<QString>("urine");
        QTest::newRow("none") << QString() << QStringLiteral("BZ in mmol/l") << QStringLiteral("HZ in mmol/l");
        QTest::newRow("mg/dl") << QStringLiteral("mg/dl") << QStringLiteral("BZ in mg/dl") << QStringLiteral("HZ in mg/dl");
    }
    void sugarLabels()
    {
        QFETCH(QString, unit);
        QFETCH(QString, blood);
        QFETCH(QString, urine);
        VitalPageFixture f;
        // Set before start, as the page takes the client's settings when it is opened.
        f.client.zEinheit = unit;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), manOf70())});
        QVERIFY(f.page->showInnerPage(VitalPage::Values2));
        QCOMPARE(text(f, QStringLiteral("Vital_BZLBL")), blood);
        QCOMPARE(text(f, QStringLiteral("Vital_HZLBL")), urine);
        // Sugar in mg/dl is judged in mg/dl: 120 is a usual value there, not in mmol/l.
        type(f, QStringLiteral("Vital_BZ"), QStringLiteral("120"));
        // The two sides agree in both rows: with mg/dl no message may appear for 120, without a
        // unit at least one must.
        QCOMPARE(f.prompter.shown.isEmpty(), !unit.isEmpty());
    }

    // "answers" is what the prompter gives back in turn; "questions" is how many it must have been
    // asked. A row with fewer answers than questions stands for a prompt nobody touches. weight
    // and height are what the fields show afterwards, and after Abbrechen that is still the old
    // record.
    void takeOverOnNew_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("masterHeight");
        QTest::addColumn<bool>("appended");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("questions");
        QTest::newRow("Ja: both from the measurement shown")
            << QList<int>{shell::ResultYes} << QStringLiteral("168") << true << QStringLiteral("70") << QStringLiteral("175") << 1;
        QTest::newRow("Nein, master height Ja")
            << QList<int>{shell::ResultNo, shell::ResultYes} << QStringLiteral("168") << true << QString() << QStringLiteral("168")
            << 2;
        QTest::newRow("Nein, nobody answers the master height")
            << QList<int>{shell::ResultNo} << QStringLiteral("168") << true << QString() << QString() << 2;
        QTest::newRow("Nein, no master height") << QList<int>{shell::ResultNo} << QString() << true << QString() << QString() << 1;
        QTest::newRow("Abbrechen: nothing appended")
            << QList<int>{shell::ResultCancel} << QStringLiteral("168") << false << QStringLiteral("70") << QStringLiteral("175")
            << 1;
    }
    // The stored height is 175 and the master height 168, so the field tells which source was
    // used. Ja takes both values from the measurement shown and never asks for the master height.
    // Nein leaves the weight empty and offers the master height, if the resident has one.
    void takeOverOnNew()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, masterHeight);
        QFETCH(bool, appended);
        QFETCH(QString, weight);
        QFETCH(QString, height);
        QFETCH(int, questions);
        VitalPageFixture f;
        f.resident.groesse = masterHeight;
        start(f, {vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("MK"), manOf70())});
        // Set after start, so that the answers are there for the questions of "Neu".
        f.prompter.answers = answers;
        touch(f, QStringLiteral("NewBTN"));
        QCOMPARE(f.prompter.shown.size(), questions);
        QCOMPARE(f.prompter.shown.first().text, vital::takeOverPreviousText());
        // Left alone, the question closes after ten seconds with Nein, so old values are not taken
        // over unless somebody says so.
        QCOMPARE(f.prompter.shown.first().defaultResult, int(shell::ResultNo));
        QCOMPARE(f.prompter.shown.first().closeMs, 10000);
        // Guarded because at(1) on a list with one entry is out of range.
        if (questions > 1)
            QCOMPARE(f.prompter.shown.at(1).text, vital::takeOverMasterHeightText(&f.client));
        // After Abbrechen the frame must not be inserting, and the status still counts the one old
        // record.
        QCOMPARE(f.vital->frame().isInserting(), appended);
        QCOMPARE(text(f, QStringLiteral("DBStatusLabel4")),
                 appended ? QStringLiteral("neuer Datensatz") : QStringLiteral("Datensatz 1 von 1"));
        QCOMPARE(text(f, QStringLiteral("Vital_Gewicht")), weight);
        QCOMPARE(text(f, QStringLiteral("Vital_Groesse")), height);
        // The initials show whose record is on screen: MK wrote yesterday's, and a new one gets
        // SB, the user signed in.
        QCOMPARE(text(f, QStringLiteral("Vital_Kuerzel")), appended ? QStringLiteral("SB") : QStringLiteral("MK"));
    }

    // Follows three drags on one record: a usual value taken at once, an impossible one refused,
    // an unusual one taken after a question. The prompter's list grows through the whole test, so
    // later checks count the earlier messages too.
    void trackBars()
    {
        VitalPageFixture f;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("LISYS"), 135}})});
        QVERIFY(f.page->showInnerPage(VitalPage::Values2));
        auto *bar = f.named<QSlider>(QStringLiteral("Vital_LiSysTrack"));
        QCOMPARE(bar->value(), 135);
        QCOMPARE(bar->maximum(), 250);
        // Dragging shows the position; the finger lets go at 120 and the value is entered.
        bar->setSliderDown(true);
        // With the slider held down, a new position changes the display only. The frame is not yet
        // editing, so passing positions do not open the record for a change.
        bar->setSliderPosition(95);
        QCOMPARE(text(f, QStringLiteral("Vital_LiSys")), QStringLiteral("95"));
        QVERIFY(!f.vital->frame().isEditing());
        bar->setSliderPosition(120);
        // Letting go is what enters the value, and it is the last position, 120, that counts, not
        // the 95 passed on the way.
        bar->setSliderDown(false);
        QVERIFY(f.prompter.shown.isEmpty());
        QCOMPARE(f.vital->frame().value(u"LISYS").toInt(), 120);
        QCOMPARE(text(f, QStringLiteral("Vital_LiSys")), QStringLiteral("120"));
        // A diastolic value no living person has is refused; the bar goes back.
        auto *dias = f.named<QSlider>(QStringLiteral("Vital_LiDiasTrack"));
        dias->setSliderDown(true);
        dias->setSliderPosition(10);
        dias->setSliderDown(false);
        // The range is dereferenced without a check, so the field must be one that vitalRangeOf
        // knows.
        const VitalRange range = *vitalRangeOf(QStringLiteral("LIDIAS"), QString());
        // The whole list is compared: the refusal is the only message so far, which also shows
        // that the drag to 120 raised none.
        QCOMPARE(f.prompter.texts(), QStringList{impossibleVitalText(range, 10)});
        // The record has no LIDIAS, so the bar returns to 0 and the field to empty.
        QCOMPARE(dias->value(), 0);
        QCOMPARE(text(f, QStringLiteral("Vital_LiDias")), QString());
        // An unusual one is asked once, at the place the finger let go.
        f.prompter.answers = {shell::ResultYes};
        auto *sys = f.named<QSlider>(QStringLiteral("Vital_ReSysTrack"));
        sys->setSliderDown(true);
        // 48 positions from 0 to 235, many of them far too low for a blood pressure. If each were
        // judged while moving, a whole row of messages would come up.
        for (int p = 0; p <= 235; p += 5)
            sys->setSliderPosition(p);
        sys->setSliderDown(false);
        // Two in all: the refusal of the diastolic 10 and a single question for 235.
        QCOMPARE(f.prompter.shown.size(), 2);
        QCOMPARE(f.prompter.shown.last().text, unusualVitalText(*vitalRangeOf(QStringLiteral("RESYS"), QString()), 235));
        QCOMPARE(f.vital->frame().value(u"RESYS").toInt(), 235);
        // Until now the values were only checked in the frame and on the page. Leaving the page
        // writes them, and the table can be compared.
        QVERIFY(f.window->finishPage());
        QCOMPARE(storedValue(f, 1, QStringLiteral("LISYS")), 120.0);
        QCOMPARE(storedValue(f, 1, QStringLiteral("RESYS")), 235.0);
    }

    // "impossible" picks which of the two texts must appear, "taken" whether the value stays. An
    // impossible value is only reported, so those rows need no answer. An unusual one stays after
    // Ja and is dropped if nobody answers: 34,2 appears in both ways.
    void typedValuesOutsideTheRange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("impossible");
        QTest::addColumn<bool>("taken");
        QTest::newRow("temperature 370") << "TEMP" << "Vital_Temp" << "370" << 370.0 << QList<int>{} << true << false;
        QTest::newRow("pulse 0") << "PULS" << "Vital_Puls" << "0" << 0.0 << QList<int>{} << true << false;
        QTest::newRow("temperature 34,2, nobody answers") << "TEMP" << "Vital_Temp" << "34,2" << 34.2 << QList<int>{}
                                                          << false << false;
        QTest::newRow("temperature 34,2, Ja") << "TEMP" << "Vital_Temp" << "34,2" << 34.2 << QList<int>{shell::ResultYes}
                                              << false << true;
        QTest::newRow("weight 19,5, Ja") << "GEWICHT" << "Vital_Gewicht" << "19,5" << 19.5
                                         << QList<int>{shell::ResultYes} << false << true;
    }
    // The three fields start with usual values, so a refused entry has something to go back to.
    void typedValuesOutsideTheRange()
    {
        QFETCH(QString, field);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QList<int>, answers);
        QFETCH(bool, impossible);
        QFETCH(bool, taken);
        VitalPageFixture f;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.8},
                                                                     {QStringLiteral("PULS"), 72.0},
                                                                     {QStringLiteral("GEWICHT"), 70.0}})});
        // Read before typing; it is the expected text if the entry is not taken.
        const QString before = text(f, control);
        f.prompter.answers = answers;
        type(f, control, typed);
        const VitalRange range = *vitalRangeOf(field, QString());
        QCOMPARE(f.prompter.texts(),
                 QStringList{impossible ? impossibleVitalText(range, value) : unusualVitalText(range, value)});
        QCOMPARE(text(f, control), taken ? typed : before);
        // The page can be left after a refusal as well, since the field already holds its old
        // value again.
        QVERIFY(f.window->finishPage());
        QCOMPARE(storedValue(f, 1, field), taken ? value : QString(before).replace(u',', u'.').toDouble());
    }

    // Three records, each with gaps. For every quantity the summary takes the newest record that
    // has a value, and the mark compares that value with the mean of all its values here.
    void summaryWithTrendMarks()
    {
        VitalPageFixture f;
        const QDate d = f.today();
        start(f, {vitalMeasurement(7, d.addDays(-3), QStringLiteral("MK"), {{QStringLiteral("TEMP"), 36.0},
                                                                         {QStringLiteral("PULS"), 80.0},
                                                                         {QStringLiteral("GEWICHT"), 70.0},
                                                                         {QStringLiteral("Groesse"), 175.0}}),
                  vitalMeasurement(7, d.addDays(-2), QStringLiteral("MK"), {{QStringLiteral("TEMP"), 36.0},
                                                                         {QStringLiteral("PULS"), 80.0},
                                                                         {QStringLiteral("BZ"), 6.5}}),
                  vitalMeasurement(7, d.addDays(-1), QStringLiteral("AH"), {{QStringLiteral("TEMP"), 38.0},
                                                                         {QStringLiteral("PULS"), 60.0}},
                                   QTime(18, 5))});
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        QCOMPARE(f.page->innerPage(), VitalPage::Summary);
        QCOMPARE(f.window->protocol().help().topic, QStringLiteral("0017"));
        QCOMPARE(f.window->protocol().help().title, QStringLiteral("Vitalwerte - letzte Werte"));
        // No record here: no day above, no record buttons below.
        QVERIFY(!f.named(QStringLiteral("Vital_RecordHeader"))->isVisible());
        QVERIFY(!f.named(QStringLiteral("NewBTN"))->isVisible());
        QVERIFY(!f.named(QStringLiteral("Vital_FirstBTN1"))->isVisible());
        // A whole number is shown without a decimal place: 38, not 38,0.
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_Value")), QStringLiteral("38"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_Date")), d.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + " 18:05");
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_User")), QStringLiteral("AH"));
        // Weight from an older record: the newer ones have none.
        QCOMPARE(text(f, QStringLiteral("Vital_Gewicht_Value")), QStringLiteral("70"));
        QCOMPARE(text(f, QStringLiteral("Vital_Gewicht_User")), QStringLiteral("MK"));
        // Weight and height both come from the record three days back: 70 / 3.0625 = 22,9.
        QCOMPARE(text(f, QStringLiteral("Vital_BMI_Value")), QStringLiteral("22,9"));
        VitalSummaryView *summary = f.page->summary();
        // The mean is (36 + 36 + 38) / 3 = 36.67 and the latest value, 38, lies above it.
        QCOMPARE(summary->shownMark(QStringLiteral("Temp")), TrendImage::Rising);
        // The mean is (80 + 80 + 60) / 3 = 73.3 and the latest value, 60, lies below it.
        QCOMPARE(summary->shownMark(QStringLiteral("Puls")), TrendImage::Falling);
        QCOMPARE(summary->shownMark(QStringLiteral("BZ")), TrendImage::Level);       // one value: the mean itself
        // No record has a HZ value, so there is nothing to compare, and further down its tooltip
        // is empty too.
        QCOMPARE(summary->shownMark(QStringLiteral("HZ")), TrendImage::Question);
        auto *mark = f.named<QLabel>(QStringLiteral("Vital_Temp_Trend"));
        QCOMPARE(mark->toolTip(), QStringLiteral("durchschnittlicher Wert: 36,7"));
        // Pixmaps have no comparison by content, images do.
        QCOMPARE(mark->pixmap().toImage(), VitalSummaryView::trendPixmap(TrendImage::Rising).toImage());
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_Mean")), QStringLiteral("36,7"));
        // The pulse mean of 73.3 is shown without decimals, the temperature mean with one.
        QCOMPARE(text(f, QStringLiteral("Vital_Puls_Mean")), QStringLiteral("73"));
        QCOMPARE(f.named<QLabel>(QStringLiteral("Vital_HZ_Trend"))->toolTip(), QString());
        // There is no such label at all, which is different from a label with a question mark.
        QVERIFY(!f.named<QLabel>(QStringLiteral("Vital_PulsRH_Trend")));
        // Back on a record page the bar is there again.
        touch(f, QStringLiteral("VitalPage1TabBTN"));
        QVERIFY(f.named(QStringLiteral("NewBTN"))->isVisible());
        QVERIFY(f.named(QStringLiteral("Vital_RecordHeader"))->isVisible());
    }

    // The refusing rows sit just inside their limits, 59 years against 60 and 19.9 kg against 20.
    // The hints hold the placeholders %4 and %10, which stand for words that depend on the client.
    void demand_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<double>("weight");
        QTest::addColumn<QString>("energy");
        QTest::addColumn<QString>("fluid");
        QTest::addColumn<QString>("hint");
        QTest::newRow("70 kg man, immobil") << "M" << "89" << 70.0 << "1691 kcal" << "1692 ml" << QString();
        QTest::newRow("aged 59") << "M" << "59" << 70.0 << "?" << "?"
                                 << "Der %4 ist jünger als 60 Jahre. Die Berechnung funktioniert nur für Senioren ab 60 "
                                    "Jahren!";
        QTest::newRow("19.9 kg") << "W" << "80" << 19.9 << "?" << "?"
                                 << "Der %4 wiegt weniger als 20 kg. Die Berechnung funktioniert nur für %4, die "
                                    "schwerer sind!";
        QTest::newRow("no sex") << "" << "80" << 70.0 << "?" << "?"
                                << "Berechnung nicht möglich! Folgender Parameter fehlt: %10-> Geschlecht";
    }
    void demand()
    {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(double, weight);
        QFETCH(QString, energy);
        QFETCH(QString, fluid);
        QFETCH(QString, hint);
        VitalPageFixture f;
        // Sex and age come from the resident, weight and height from the measurement. All of them
        // are in place before an activity is chosen.
        f.resident.geschlecht = sex;
        f.resident.aktAlter = age;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("GEWICHT"), weight},
                                                                     {QStringLiteral("Groesse"), 175.0}})});
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        // With no activity chosen there is no result, and no hint either: the reason is given only
        // after a calculation was asked for.
        QCOMPARE(text(f, QStringLiteral("Vital_EnergieLBL")), QStringLiteral("?"));
        QVERIFY(!f.named(QStringLiteral("Vital_HintLBL"))->isVisible());
        touch(f, QStringLiteral("Vital_RG2Item1"));
        // The choice stays marked even in the rows where nothing can be calculated.
        QVERIFY(f.named<QAbstractButton>(QStringLiteral("Vital_RG2Item1"))->isChecked());
        QCOMPARE(text(f, QStringLiteral("Vital_EnergieLBL")), energy);
        QCOMPARE(text(f, QStringLiteral("Vital_FluessigLBL")), fluid);
        // replace exchanges each occurrence of exactly this number, and one hint has %4 twice. arg
        // would fill in the lowest number first, whatever was meant.
        const QString expected = QString(hint).replace(QStringLiteral("%10"), clientTerm(&f.client, 10))
                                     .replace(QStringLiteral("%4"), clientTerm(&f.client, 4));
        QCOMPARE(f.named(QStringLiteral("Vital_HintLBL"))->isVisible(), !hint.isEmpty());
        QCOMPARE(text(f, QStringLiteral("Vital_HintLBL")), expected);
        // Another activity: the first is no longer chosen.
        touch(f, QStringLiteral("Vital_RG2Item2"));
        QVERIFY(!f.named<QAbstractButton>(QStringLiteral("Vital_RG2Item1"))->isChecked());
    }

    // Resident 8 has a temperature only, so whatever else might stay on the summary must come from
    // resident 7.
    void residentChangeOnTheSummary()
    {
        VitalPageFixture f;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), manOf70()),
                  vitalMeasurement(8, f.today(), QStringLiteral("MK"), {{QStringLiteral("TEMP"), 37.4}})});
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        touch(f, QStringLiteral("Vital_RG2Item1"));
        QCOMPARE(text(f, QStringLiteral("Vital_EnergieLBL")), QStringLiteral("1691 kcal"));
        // Both steps are needed: the fixture's resident data changes first, then the window is
        // moved to number 8.
        f.resident.intnr = 8;
        QVERIFY(f.window->SetCurrentDBFilter(8));
        QCOMPARE(f.page->innerPage(), VitalPage::Summary);
        // An activity chosen for one resident must not carry over, or the next one would get a
        // demand nobody asked for. The summary itself stays in front.
        QVERIFY(!f.named<QAbstractButton>(QStringLiteral("Vital_RG2Item1"))->isChecked());
        QCOMPARE(text(f, QStringLiteral("Vital_EnergieLBL")), QStringLiteral("?"));
        QCOMPARE(text(f, QStringLiteral("Vital_FluessigLBL")), QStringLiteral("?"));
        QVERIFY(!f.named(QStringLiteral("Vital_HintLBL"))->isVisible());
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_Value")), QStringLiteral("37,4"));
        QCOMPARE(text(f, QStringLiteral("Vital_Gewicht_Value")), QString());
        QCOMPARE(f.page->summary()->shownMark(QStringLiteral("Gewicht")), TrendImage::Question);
        // Back on the values: resident 8's measurement.
        touch(f, QStringLiteral("VitalPage1TabBTN"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp")), QStringLiteral("37,4"));
        QCOMPARE(text(f, QStringLiteral("DBStatusLabel4")), QStringLiteral("Datensatz 1 von 1"));
    }

    // Without UseEnergie the button has its short caption and the activity choice is hidden, but
    // the latest values remain.
    void withoutEnergy()
    {
        VitalPageFixture f;
        f.client.useEnergie = false;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), manOf70())});
        QCOMPARE(f.named<QPushButton>(QStringLiteral("VitalPage3TabBTN"))->text(), QStringLiteral("letzte Werte"));
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        QVERIFY(!f.named(QStringLiteral("Vital_RG2"))->isVisible());
        QVERIFY(f.named(QStringLiteral("Vital_Temp_Value"))->isVisible());
        // The next login reads the client's settings again.
        QVERIFY(f.window->finishPage());
        f.client.useEnergie = true;
        QVERIFY(f.openByButton());
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        QVERIFY(f.named(QStringLiteral("Vital_RG2"))->isVisible());
        QCOMPARE(f.named<QPushButton>(QStringLiteral("VitalPage3TabBTN"))->text(),
                 QStringLiteral("letzte Werte/Energie- u. Flüssigkeitsbedarf"));
    }

    // 41 daily records, the oldest first. The temperature is 36.0 today and 0.01 higher for each
    // day back, so any point can be worked out from its age: six days ago it was 36.06.
    void charts()
    {
        VitalPageFixture f;
        QList<demo::NamedRow> rows;
        for (int ago = 40; ago >= 0; --ago)
            rows << vitalMeasurement(7, f.today().addDays(-ago), QStringLiteral("MK"),
                                     {{QStringLiteral("TEMP"), 36.0 + ago * 0.01}, {QStringLiteral("LISYS"), 120 + ago}});
        start(f, rows);
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        touch(f, QStringLiteral("Vital_Chart30BTN"));
        VitalChartView *view = f.page->summary()->chartView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->charts().period, ChartPeriod::Days30);
        // A reference into the view's charts. It is used only until the period is changed; after
        // that the series is fetched anew.
        const VitalChart &temp = view->charts().charts.first();
        QCOMPARE(temp.key, QStringLiteral("Temp"));
        // One point a day, today included: the records of 0 to 29 days ago, out of 41.
        QCOMPARE(temp.series.first().points.size(), 30);
        QCOMPARE(temp.series.first().points.last().value, 36.0);
        touch(f, QStringLiteral("Vital_Chart12BTN"));
        // 41 days make six weeks; the week ending today holds the last seven days.
        QCOMPARE(view->charts().period, ChartPeriod::Months12);
        const ChartSeries &weekly = view->charts().charts.first().series.first();
        // Five full weeks make 35 days, and the remaining six days open a sixth week.
        QCOMPARE(weekly.points.size(), 6);
        QCOMPARE(weekly.points.last().count, 7);
        // The last week covers 0 to 6 days ago, so the lowest value is today's 36.0 and the
        // highest 36.06.
        QCOMPARE(weekly.points.last().low, 36.0);
        QCOMPARE(weekly.points.last().high, 36.06);
        // The charts follow the resident.
        f.resident.intnr = 8;
        QVERIFY(f.window->SetCurrentDBFilter(8));
        // Resident 8 has no measurements. The temperature chart is still in the list, only without
        // values.
        QVERIFY(view->charts().charts.first().isEmpty());
        touch(f, QStringLiteral("Vital_LatestBTN"));
        QVERIFY(!view->isVisible());
    }

    void cancelledMeasurementLeavesThePage()
    {
        VitalPageFixture f;
        // The table for the cancellations has to exist before the page is used to cancel
        // something.
        QVERIFY(f.writeStornoInfo());
        start(f, {vitalMeasurement(7, f.today().addDays(-1), QStringLiteral("MK"), {{QStringLiteral("TEMP"), 36.9}}),
                  vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 3.7}})});
        // A stored value is shown as it is, even one far outside the range. The check of the
        // messages below confirms that reading it raised none.
        QCOMPARE(text(f, QStringLiteral("Vital_Temp")), QStringLiteral("3,7"));
        f.prompter.answers = {shell::ResultYes};
        touch(f, QStringLiteral("StornoBTN"));
        QCOMPARE(f.prompter.texts(), QStringList{services::Storno::confirmOneText()});
        const auto stored = f.rows(QStringLiteral("PD_VITAL.DB"));
        // The record stays in the table and is only marked with the number of its cancellation. It
        // was written last, so it is the last row.
        QCOMPARE(stored.last().value(QStringLiteral("STORNOID")).toString(), QStringLiteral("1"));
        QCOMPARE(f.rows(QStringLiteral("PD_StornoInfo.DB")).first().value(QStringLiteral("PGMNAME")).toString(),
                 QStringLiteral("Vitalwerte"));
        // The page shows valid measurements only: the cancelled one counts nowhere.
        touch(f, QStringLiteral("VitalPage3TabBTN"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp_Value")), QStringLiteral("36,9"));
        touch(f, QStringLiteral("VitalPage1TabBTN"));
        // The cancelled record is out of the count as well, and the page has moved to yesterday's.
        QCOMPARE(text(f, QStringLiteral("DBStatusLabel4")), QStringLiteral("Datensatz 1 von 1"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp")), QStringLiteral("36,9"));
    }

    // The two rows differ in when the change is noticed: as soon as the nurse types, or only when
    // her entry is to be written.
    void changedElsewhereWhileOnScreen_data()
    {
        QTest::addColumn<bool>("mainProgram");
        QTest::newRow("another terminal, before the nurse's entry") << false;
        QTest::newRow("the main program, after the nurse's entry") << true;
    }
    // The other writer changes the pulse and the nurse the temperature, so each check shows whose
    // value survived. Both ways must end alike: one message, the stored record on screen, and the
    // nurse's first entry dropped.
    void changedElsewhereWhileOnScreen()
    {
        QFETCH(bool, mainProgram);
        VitalPageFixture f;
        start(f, {vitalMeasurement(7, f.today(), QStringLiteral("SB"), {{QStringLiteral("TEMP"), 36.8},
                                                                     {QStringLiteral("PULS"), 72.0}})});
        if (!mainProgram) {
            // The page still shows a pulse of 72 when the nurse starts to type. Her entry is
            // turned down at that moment.
            QVERIFY(f.otherTerminalEdits(QStringLiteral("PD_VITAL.DB"), 1, QStringLiteral("PULS"), 88.0));
            type(f, QStringLiteral("Vital_Temp"), QStringLiteral("37,2"));
        } else {
            type(f, QStringLiteral("Vital_Temp"), QStringLiteral("37,2"));
            QVERIFY(f.prompter.shown.isEmpty());
            // The main program writes through BDE, past our record lock.
            QVERIFY(f.mainProgramEdits(QStringLiteral("PD_VITAL.DB"), 1, QStringLiteral("PULS"), 88.0));
            // The entry cannot be written over the changed record, so the page refuses to close
            // and stays in front, where the nurse sees what happened.
            QVERIFY(!f.window->finishPage());
            QCOMPARE(f.window->currentPage(), Page::VitalMainTAB);
        }
        QCOMPARE(f.prompter.texts(), QStringList{ProtocolFrame::changedElsewhereText()});
        // The page shows the record as it is stored now; nothing of the other writer is lost.
        QCOMPARE(text(f, QStringLiteral("Vital_Puls")), QStringLiteral("88"));
        QCOMPARE(text(f, QStringLiteral("Vital_Temp")), QStringLiteral("36,8"));
        QCOMPARE(storedValue(f, 1, QStringLiteral("PULS")), 88.0);
        // The first 37,2 was not stored, not even in part.
        QCOMPARE(storedValue(f, 1, QStringLiteral("TEMP")), 36.8);
        // Entered again, the nurse's value goes in beside the other writer's.
        type(f, QStringLiteral("Vital_Temp"), QStringLiteral("37,2"));
        // It works this time because the page now stands on the record with the pulse of 88.
        QVERIFY(f.window->finishPage());
        QCOMPARE(storedValue(f, 1, QStringLiteral("PULS")), 88.0);
        QCOMPARE(storedValue(f, 1, QStringLiteral("TEMP")), 37.2);
    }
};

// The QApplication has to exist before any widget is made, and being declared first it also
// outlives the test object. qExec returns the number of failed tests, so 0 means that all passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestVitalSignsPage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vitalsignspage.moc"
