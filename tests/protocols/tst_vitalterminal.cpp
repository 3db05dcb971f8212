// "Vitalwerte" in the running terminal on the demo tree: the nurse logs in with her key,
// opens the page for a resident, takes height and weight over into a new measurement,
// enters pulse and blood pressure through the page's controls, sees them on the summary
// with their trend marks and ends with "Fertig".
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "protocols/latestvitals.h"
#include "protocols/ui/vitalsummaryview.h"
#include "protocols/vitalrecord.h"
#include "qtwarnings.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/keyboard.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::test;
using protocols::TrendImage;

Q_DECLARE_METATYPE(trovix::protocols::TrendImage)

namespace {

// The 42 seconds make the cut to whole minutes visible: the page must show "10:07" and the table
// must hold QTime(10, 7).
const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 7, 42));

// The trend mark the rule gives a latest value against the mean of all of the
// resident's uncancelled values of that field, read straight from the file.
TrendImage expectedMark(const QString &station, int bnr, const QString &field, double latest)
{
    data::PxTable t;
    // Unchanged marks a table that did not open. A finished calculation returns one of the other
    // three marks, so the two cannot be confused.
    if (!t.open(station, QStringLiteral("PD_VITAL.DB")))
        return TrendImage::Unchanged;
    double sum = 0;
    int count = 0;
    for (bool more = t.first(); more; more = t.next()) {
        // Rows of other residents, rows with a cancellation number and rows without a value in
        // this field count neither in the sum nor in the divisor, so an empty field does not pull
        // the mean down as a 0 would.
        if (t.value(u"BNR").toInt() != bnr || !t.value(u"STORNOID").toString().trimmed().isEmpty()
            || data::isNull(t.value(field)))
            continue;
        sum += t.value(field).toDouble();
        ++count;
    }
    // With no matching row this is 0.0 / 0, which is NaN. Both comparisons below are then false
    // and the result is Level.
    const double mean = sum / count;
    // The band is the mean divided and multiplied by 1.025, limits included. For a mean of 100 it
    // runs from about 97.56 to 102.5: 97 is Falling, 98 is Level and 103 is Rising.
    if (latest < mean / 1.025)
        return TrendImage::Falling;
    if (latest > mean * 1.025)
        return TrendImage::Rising;
    return TrendImage::Level;
}

} // namespace

// Runs the whole path in a single test slot, because each step builds on the page state the step
// before it left. The clock is installed once for the run, while the terminal is built afresh in
// init and destroyed in cleanup.
class TestVitalTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    QString text(const QString &name) const
    {
        // The line edit is tried first and the label second, so one call reads both input fields
        // and display labels. This relies on named giving null when the name belongs to a widget
        // of another type.
        if (auto *edit = named<QLineEdit>(name))
            return edit->text();
        if (auto *label = named<QLabel>(name))
            return label->text();
        // Names the widget that was not found, so a failed comparison shows which one it was.
        return QStringLiteral("<no %1>").arg(name);
    }
    // Touches the field and types `typed` on the keyboard window that opens for it.
    void typeOnKeyboard(const QString &field, const QString &typed)
    {
        QString caption;
        // Has to be set up before the touch below, because the lambda works on the window which
        // that touch opens. The caption is copied out here and checked once the window has been
        // accepted.
        const auto done = whenShown<shell::KeyboardWindow>([&](shell::KeyboardWindow *keys) {
            caption = keys->caption();
            // Called by name through the meta-object, so the field may be of any class that has
            // clear as a slot. Without it, the typed text would be added to a value already there.
            QMetaObject::invokeMethod(keys->inputField(), "clear");
            QTest::keyClicks(keys->inputField(), typed);
            keys->accept();
        });
        m_t->touch(named(field));
        // A failed check leaves only this helper; the test is marked as failed, but the calling
        // slot goes on with its next line.
        QTRY_VERIFY(*done);
        QTRY_COMPARE(text(field), typed);
        QVERIFY2(caption.startsWith(QLatin1String("Eingabe -> ")), qPrintable(caption));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    // Runs before cleanupTestCase, so the terminal is taken down while the fixed clock is still
    // installed.
    void cleanup() { m_t.reset(); }

    void newMeasurementEndToEnd()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        // Taken after the login, so the later checks count just the messages that the page itself
        // brings up.
        const int before = int(m_t->prompter.shown.size());
        // Heinrich Schäfer, the 70 kg man of 175 cm, chosen in "Auswahl des Betreuten...".
        const auto picked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *dialog) {
            // The search does not stop at a hit. If several rows contained the name, the last one
            // would be chosen.
            for (int row = 0; row < dialog->grid()->rowCount(); ++row)
                for (int column = 0; column < dialog->grid()->columnCount(); ++column)
                    if (auto *item = dialog->grid()->item(row, column); item && item->text().contains(QStringLiteral("Schäfer")))
                        dialog->moveTo(row);
            dialog->finish();
        });
        m_t->touch(m_t->window()->programButton(QStringLiteral("PgmBTN14")));
        QVERIFY(*picked);
        QCOMPARE(m_t->window()->currentPage(), shell::Page::VitalMainTAB);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_Start: Vitalwerte")));
        QVERIFY2(named<QLabel>(QStringLiteral("BTRLabel"))->text().contains(QStringLiteral("Schäfer")),
                 qPrintable(named<QLabel>(QStringLiteral("BTRLabel"))->text()));

        // Back to his last weighing, to take it over.
        for (int i = 0; i < 14 && text(QStringLiteral("Vital_Gewicht")).isEmpty(); ++i)
            m_t->touch(named(QStringLiteral("Vital_PriorBTN1")));
        // Kept as text: the new measurement, the summary and finally the stored number are all
        // compared with it.
        const QString weight = text(QStringLiteral("Vital_Gewicht"));
        QVERIFY(!weight.isEmpty());
        QCOMPARE(text(QStringLiteral("Vital_Groesse")), QStringLiteral("175"));

        // The answer must be in place before the button is touched, since the question comes up
        // during that touch.
        m_t->prompter.answers = {shell::ResultYes};
        m_t->touch(named(QStringLiteral("NewBTN")));
        QCOMPARE(m_t->prompter.texts().mid(before), QStringList{protocols::vital::takeOverPreviousText()});
        QCOMPARE(text(QStringLiteral("DBStatusLabel4")), QStringLiteral("neuer Datensatz"));
        QCOMPARE(text(QStringLiteral("Vital_Gewicht")), weight);
        QCOMPARE(text(QStringLiteral("Vital_Groesse")), QStringLiteral("175"));
        QCOMPARE(text(QStringLiteral("Vital_Zeit")), QStringLiteral("10:07"));
        QCOMPARE(text(QStringLiteral("Vital_Kuerzel")), QStringLiteral("SB"));

        typeOnKeyboard(QStringLiteral("Vital_Puls"), QStringLiteral("76"));
        m_t->touch(named(QStringLiteral("VitalPage2TabBTN")));
        typeOnKeyboard(QStringLiteral("Vital_LiSys"), QStringLiteral("128"));
        // The diastolic value with its track bar: dragged, let go at 82.
        auto *bar = named<QSlider>(QStringLiteral("Vital_LiDiasTrack"));
        QVERIFY(bar->isVisible() && bar->isEnabled());
        // QAbstractSlider emits sliderMoved from setSliderPosition only while the slider is down,
        // and sliderReleased when it is let go. Setting the position alone would not pass through
        // these steps of a real drag.
        bar->setSliderDown(true);
        bar->setSliderPosition(82);
        bar->setSliderDown(false);
        QCOMPARE(text(QStringLiteral("Vital_LiDias")), QStringLiteral("82"));
        // Still only the take-over question: neither the keyboard entries nor the drag may have
        // raised another message.
        QCOMPARE(m_t->prompter.shown.size(), before + 1);

        // The summary writes the measurement and shows it with its marks.
        m_t->touch(named(QStringLiteral("VitalPage3TabBTN")));
        QCOMPARE(text(QStringLiteral("Vital_LS_Value")), QStringLiteral("128"));
        QCOMPARE(text(QStringLiteral("Vital_LD_Value")), QStringLiteral("82"));
        QCOMPARE(text(QStringLiteral("Vital_Puls_Value")), QStringLiteral("76"));
        QCOMPARE(text(QStringLiteral("Vital_Gewicht_Value")), weight);
        QCOMPARE(text(QStringLiteral("Vital_LS_Date")), QStringLiteral("14.12.2026 10:07"));
        QCOMPARE(text(QStringLiteral("Vital_LS_User")), QStringLiteral("SB"));
        auto *summary = named<protocols::ui::VitalSummaryView>(QStringLiteral("VitalPage3"));
        QVERIFY(summary && summary->isVisible());
        const QString station = m_t->stationFolder();
        // The 2 is the chosen resident's BNR, which the stored row must carry too. The file is
        // read after the summary has written, so the new 128 is itself part of the expected mean.
        QCOMPARE(summary->shownMark(QStringLiteral("LS")), expectedMark(station, 2, QStringLiteral("LISYS"), 128));
        QCOMPARE(summary->shownMark(QStringLiteral("LD")), expectedMark(station, 2, QStringLiteral("LIDIAS"), 82));
        QCOMPARE(summary->shownMark(QStringLiteral("Puls")), expectedMark(station, 2, QStringLiteral("PULS"), 76));
        QVERIFY(named<QLabel>(QStringLiteral("Vital_LS_Trend"))->toolTip().startsWith(QLatin1String("durchschnittlicher Wert: ")));

        m_t->touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(m_t->window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Vitalwerte")));

        data::PxTable t;
        QVERIFY(t.open(station, QStringLiteral("PD_VITAL.DB")));
        QVERIFY(t.last());
        QCOMPARE(t.value(u"BNR").toInt(), 2);
        QCOMPARE(t.value(u"DATUM").toDate(), kMorning.date());
        QCOMPARE(t.value(u"Zeit").toTime(), QTime(10, 7));
        QCOMPARE(t.value(u"KUERZEL").toString(), QStringLiteral("SB"));
        QCOMPARE(t.value(u"PULS").toDouble(), 76.0);
        QCOMPARE(t.value(u"LISYS").toInt(), 128);
        QCOMPARE(t.value(u"LIDIAS").toInt(), 82);
        QCOMPARE(t.value(u"Groesse").toDouble(), 175.0);
        // The table gives the weight with a decimal point and the page shows a comma, so 70.5 has
        // to become "70,5" before the comparison.
        QCOMPARE(t.value(u"GEWICHT").toString().replace(u'.', u','), weight);
        // The temperature was never entered, and the field must then be null and not 0.
        QVERIFY(data::isNull(t.value(u"TEMP")));
        QVERIFY(t.value(u"STORNOID").toString().isEmpty());
        QVERIFY(t.value(u"INTNR").toInt() > 0);
        // The vital table takes no shift: it has no such fields.
        QVERIFY(!t.hasField(u"SCHICHT") && !t.hasField(u"SCHICHTCOLOR"));
        QVERIFY(m_t->logOutByKey());
    }
};

QTEST_MAIN(TestVitalTerminal)
#include "tst_vitalterminal.moc"
