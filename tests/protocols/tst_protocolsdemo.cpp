// The protocols part of the demo tree: what a person clicking through the vital page
// finds there, read back through the same logic the pages use.

#include "demosession.h"
#include "protocolfixture.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "common/storedrichtext.h"
#include "protocols/balance.h"
#include "protocols/nutrition.h"
#include "protocols/protocolframe.h"
#include "protocols/restraint.h"
#include "protocols/uniprot.h"
#include "services/catalogue.h"
#include "services/followup.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalrecord.h"
#include "residents/residentlist.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;

namespace {

// Builds a demo tree once for a fixed day and checks its protocol data from two sides. Some tests
// read the stored tables row by row and compare residents, dates, cancellation marks and texts
// with fixed expectations; others drive the page, dialog and service classes on the same session
// and check what these show for that data. initTestCase must come first, since it installs the
// clock and opens the tree that the later slots share. Ages and day offsets count from this date
// and not from the system's, so expected values stay the same whenever the tests run.
const QDate kToday(2026, 3, 10);

} // namespace

// QTest runs the slots in the order they are declared here, and a slot ending in _data supplies
// the rows for its namesake. A single tree and session serve them all, so a test that writes to
// the tree changes what the tests after it read.
class TestProtocolsDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoYearsOfMeasurements();
    void someResidentsOnlyHaveTemperatures();
    void cancelledMeasurementsPointAtTheirCancellation();
    void demandCases_data();
    void demandCases();
    void dietForms_data();
    void dietForms();
    void selectionLists();
    void vitalPageOpensOnTodaysTemperature();
    void protocolTablesHoldTwoYears_data();
    void protocolTablesHoldTwoYears();
    void mealsAsTheNutritionPageRecordsThem();
    void balanceDayOfIrrelevantRecords();
    void approvalsOfTodayPastAndTomorrow();
    void followUpOptions_data();
    void followUpOptions();
    void remarksAreRichText();
    void positioningOffersTheClientsSchemes();

private:
    // Reads the whole table anew on each call, so a test that needs it several times keeps the
    // list.
    QList<test::TableRow> rows(const QString &fileName);
    // A page of the demo nurse "SB" for `resident`.
    FrameEnvironment environment(int resident, shell::Messages *messages);
    DemandPerson person(int intnr);

    // The clock is a member because Clock holds its address for the whole run. Declared before
    // m_demo, it is also destroyed after it.
    FixedClock m_clock{QDateTime(kToday, QTime(10, 0))};
    test::DemoSession m_demo;
};

void TestProtocolsDemo::initTestCase()
{
    // The clock goes in before the tree is opened, so that code asking Clock during the opening
    // already sees 10:00 on kToday.
    Clock::install(&m_clock);
    // open reports failure as a text, and an empty one means success. If this check fails, QTest
    // runs none of the test functions.
    const QString error = m_demo.open(kToday);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestProtocolsDemo::cleanupTestCase()
{
    // Takes the pointer to m_clock back before the fixture, and the clock with it, is destroyed.
    Clock::install(nullptr);
}

QList<test::TableRow> TestProtocolsDemo::rows(const QString &fileName)
{
    return test::tableRows(demo::stationFolder(m_demo.dir.path(), 1, 1), fileName);
}

// The lambda copies the resident number, so the environment can outlive this call. The session and
// messages are passed as plain pointers: whoever builds a page from the result must keep both
// alive as long as the page uses them. A null messages is handed through as it is.
FrameEnvironment TestProtocolsDemo::environment(int resident, shell::Messages *messages)
{
    FrameEnvironment env;
    env.session = &m_demo.session;
    env.messages = messages;
    env.resident = [resident] {
        residents::CurrentResident r;
        r.intnr = resident;
        return r;
    };
    env.loginName = [] { return QStringLiteral("SB"); };
    return env;
}

// Fills the person from the client's GP_BTRSTAMM.DB inside the lookup callback, which writes to p
// by reference. If no record has this INTNR, the callback leaves early and the caller gets a
// default DemandPerson, not an error.
DemandPerson TestProtocolsDemo::person(int intnr)
{
    DemandPerson p;
    m_demo.session.lookup(data::DatabaseSession::Folder::Client, QStringLiteral("GP_BTRSTAMM.DB"), [&](data::PxTable &t) {
        if (!t.locate(QStringLiteral("INTNR"), intnr))
            return;
        p.sex = t.value(u"GESCHLECHT").toString();
        // The age is reckoned at kToday, so the age limit in demandCases gives the same answer on
        // every run.
        p.ageText = residents::ResidentList::ageText(t.value(u"GEBDAT").toDate(), kToday);
    });
    return p;
}

// One pass over the vital records collects the residents and the first day of each, and checks
// that the dates never go back. With kToday at 10 March 2026, the 730 days lead to 10 March 2024
// and the 60 days of resident 15 to 9 January 2026.
void TestProtocolsDemo::twoYearsOfMeasurements()
{
    const auto vital = rows(QStringLiteral("PD_VITAL.DB"));
    QVERIFY(vital.size() > 5000);
    QHash<int, QDate> first;
    QSet<int> residents;
    QDate last;
    for (const auto &r : vital) {
        const int bnr = r.value(QStringLiteral("BNR")).toInt();
        const QDate day = r.value(QStringLiteral("DATUM")).toDate();
        QVERIFY(day.isValid() && day <= kToday);
        residents.insert(bnr);
        // Takes the earliest day by comparison, so the result doesn't lean on the file order that
        // is checked just below.
        if (!first.contains(bnr) || day < first.value(bnr))
            first.insert(bnr, day);
        // Records come in the order they were taken.
        QVERIFY(!last.isValid() || day >= last);
        last = day;
    }
    QCOMPARE(residents, (QSet<int>{1, 2, 3, 4, 5, 6, 15, 16, 17}));
    QCOMPARE(first.value(1), kToday.addDays(-730));
    // Someone admitted 60 days ago was measured from then on.
    QCOMPARE(first.value(15), kToday.addDays(-60));
    // Today there is only the demo nurse's temperature of this morning.
    const auto &today = vital.last();
    QCOMPARE(today.value(QStringLiteral("DATUM")).toDate(), kToday);
    QCOMPARE(today.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(today.value(QStringLiteral("TEMP")).toDouble(), 36.8);
    QVERIFY(!today.value(QStringLiteral("LISYS")).isValid());
    // As the dates never go back, a next-to-last record of yesterday proves that today holds
    // exactly one record.
    QCOMPARE(vital.at(vital.size() - 2).value(QStringLiteral("DATUM")).toDate(), kToday.addDays(-1));
}

void TestProtocolsDemo::someResidentsOnlyHaveTemperatures()
{
    int measured = 0;
    for (const auto &r : rows(QStringLiteral("PD_VITAL.DB"))) {
        if (r.value(QStringLiteral("BNR")).toInt() != 3)
            continue;
        ++measured;
        QVERIFY(r.value(QStringLiteral("TEMP")).isValid());
        for (const char *other : {"PULS", "GEWICHT", "LISYS", "BZ", "Groesse"})
            QVERIFY(!r.value(QString::fromLatin1(other).toUpper()).isValid());
    }
    // Without a lower bound the loop would also pass if resident 3 had no records at all.
    QVERIFY(measured > 1000);
}

// Indexes the cancellation entries by INTNR as text, the form in which STORNOID is read, and
// follows each marked vital record to its entry. The entry must name the vital values program and
// bear the date of the record it cancels.
void TestProtocolsDemo::cancelledMeasurementsPointAtTheirCancellation()
{
    QHash<QString, test::TableRow> entries;
    for (const auto &e : rows(QStringLiteral("PD_StornoInfo.DB")))
        entries.insert(e.value(QStringLiteral("INTNR")).toString(), e);
    int cancelled = 0;
    for (const auto &r : rows(QStringLiteral("PD_VITAL.DB"))) {
        const QString mark = r.value(QStringLiteral("STORNOID")).toString();
        if (mark.isEmpty())
            continue;
        ++cancelled;
        QVERIFY2(entries.contains(mark), qPrintable(mark));
        QCOMPARE(entries.value(mark).value(QStringLiteral("PGMNAME")).toString(), QStringLiteral("Vitalwerte"));
        QCOMPARE(entries.value(mark).value(QStringLiteral("DATUM")).toDate(), r.value(QStringLiteral("DATUM")).toDate());
    }
    QVERIFY(cancelled >= 5);
    int vitalEntries = 0;
    for (const auto &e : std::as_const(entries))
        vitalEntries += e.value(QStringLiteral("PGMNAME")).toString() == QLatin1String("Vitalwerte");
    // The loop above shows that each mark has an entry; equal counts also catch an entry no record
    // points to. Five marked records with six "Vitalwerte" entries would fail here.
    QCOMPARE(cancelled, vitalEntries);
}

// Each row names a resident whose data leads the calculation to a different answer. The result
// column holds only the start of the text, so the figure after "Energiebedarf per heute: " isn't
// compared.
void TestProtocolsDemo::demandCases_data()
{
    QTest::addColumn<int>("resident");
    QTest::addColumn<QString>("result");
    const QString prefix = QStringLiteral("Berechnung nicht möglich! Folgender Parameter fehlt: ");
    QTest::newRow("estimate made") << 2 << QStringLiteral("Energiebedarf per heute: ");
    QTest::newRow("younger than 60") << 16 << QStringLiteral("Der Betreute ist jünger als 60 Jahre.");
    QTest::newRow("under 20 kg") << 5 << QStringLiteral("Der Betreute wiegt weniger als 20 kg.");
    QTest::newRow("no height") << 17 << prefix + QStringLiteral("Vitalwerte -> Körpergröße in cm");
    QTest::newRow("no sex") << 15 << prefix + QStringLiteral("Betreutenstamm-> Geschlecht");
    QTest::newRow("no birth date") << 6 << prefix + QStringLiteral("Betreutenstamm-> Geburtsdatum");
    // Resident 3 has neither GEWICHT nor GROESSE in any vital record, as
    // someResidentsOnlyHaveTemperatures checks; the answer expected here names the weight.
    QTest::newRow("temperatures only") << 3 << prefix + QStringLiteral("Vitalwerte -> Gewicht");
}

void TestProtocolsDemo::demandCases()
{
    QFETCH(int, resident);
    QFETCH(QString, result);
    VitalDemand::Environment env;
    env.session = &m_demo.session;
    env.person = [this](int intnr) { return person(intnr); };
    // Answers the question about activity with a fixed value, so that the calculation runs without
    // a dialog.
    env.askActivity = [] { return std::optional<Activity>(Activity::Immobil); };
    VitalDemand demand(env);
    const QString text = demand.DemandForDay(QString::number(resident), QString());
    QVERIFY2(text.startsWith(result), qPrintable(text));
}

// The last two rows expect the same text for different causes: an anamnesis without a diet form
// and no anamnesis at all.
void TestProtocolsDemo::dietForms_data()
{
    QTest::addColumn<int>("resident");
    QTest::addColumn<QString>("form");
    QTest::newRow("the later anamnesis") << 1 << "Diabeteskost";
    QTest::newRow("tube feeding") << 17 << "Sondennahrung";
    QTest::newRow("no diet form entered") << 15 << "unbest.";
    QTest::newRow("no anamnesis") << 6 << "unbest.";
}

void TestProtocolsDemo::dietForms()
{
    QFETCH(int, resident);
    QFETCH(QString, form);
    QCOMPARE(ProtocolFrame::dietFormOf(m_demo.session, resident), form);
}

void TestProtocolsDemo::selectionLists()
{
    const QString client = demo::clientFolder(m_demo.dir.path(), 1);
    const std::optional<QStringList> schemes = shell::loadSelectionList(client, 30);
    // Checked before the size is read, because a list that can't be loaded comes back as an empty
    // optional. List 31 below relies on that difference between no list and a list without
    // entries.
    QVERIFY(schemes);
    QCOMPARE(schemes->size(), 8);
    QVERIFY(schemes->contains(QStringLiteral("30°-Lagerung rechts")));
    const std::optional<QStringList> hygiene = shell::loadSelectionList(client, 26);
    QVERIFY(hygiene && hygiene->contains(QStringLiteral("Teilkörperpflege")));
    const std::optional<QStringList> stool = shell::loadSelectionList(client, 109);
    QVERIFY(stool && stool->contains(QStringLiteral("wässrig")));
    QVERIFY(!shell::loadSelectionList(client, 31));
}

// Opens the page for resident 1 on the record that twoYearsOfMeasurements finds last in the file.
// The stored 36.8 appears with a decimal comma, as "36,8". Going back one record has to reach an
// earlier day, since today has a single one.
void TestProtocolsDemo::vitalPageOpensOnTodaysTemperature()
{
    // The order of these three matters: messages holds a pointer to the prompter and the frame one
    // to messages, so they must be destroyed in reverse.
    test::ScriptedPrompter prompter;
    shell::Messages messages(&prompter, {});
    ProtocolFrame frame(environment(1, &messages), vital::description());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("36,8"));
    QCOMPARE(frame.text(u"Zeit"), QStringLiteral("07:30"));
    QVERIFY(frame.state().edit.editable);
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    QVERIFY(frame.value(u"DATUM").toDate() < kToday);
    // Neither opening the page nor moving between records may have brought up a message.
    QVERIFY(prompter.shown.isEmpty());
}

// The program column is the PGMNAME that a cancellation of this table must carry in
// PD_StornoInfo.DB. The resident sets are compared exactly, so a resident added to a table by the
// builder must be added here too.
void TestProtocolsDemo::protocolTablesHoldTwoYears_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QSet<int>>("residents");
    QTest::newRow("drinking") << "PD_TrinkProt.DB" << "Trinkprotokoll" << QSet<int>{1, 2, 4};
    QTest::newRow("nutrition") << "PD_ErnProt.DB" << "Ernährungsprotokoll" << QSet<int>{1, 2, 4};
    // The due-dates builder adds a few recent bowel movements (balance and stool) for the
    // overview's check.
    QTest::newRow("balance") << "PD_Bilanzierung.DB" << "Ein- und Ausfuhr" << QSet<int>{2, 3, 16};
    QTest::newRow("positioning") << "PD_Lagerung.DB" << "Bewegungsförderungsprotokoll" << QSet<int>{4, 17};
    QTest::newRow("hygiene") << "PD_Hygiene.DB" << "Hygieneprotokoll" << QSet<int>{1, 2, 3, 4};
    QTest::newRow("stool") << "PD_Stuhlgang.DB" << "Stuhlgangprotokoll" << QSet<int>{1, 2, 3, 4, 5, 15};
    QTest::newRow("micturition") << "PD_Miktion.DB" << "Miktionsprotokoll" << QSet<int>{2, 4};
}

// Runs the same checks on each protocol table: valid dates up to today, cancellation marks that
// lead to an entry of the right program and day, and the span of the records. The span is that of
// the whole table, so a single resident may start later than 730 days ago.
void TestProtocolsDemo::protocolTablesHoldTwoYears()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(QSet<int>, residents);
    QHash<QString, test::TableRow> entries;
    for (const auto &e : rows(QStringLiteral("PD_StornoInfo.DB")))
        entries.insert(e.value(QStringLiteral("INTNR")).toString(), e);
    QSet<int> found;
    QSet<QString> shifts;
    QDate first, last;
    int cancelled = 0;
    for (const auto &r : rows(file)) {
        found.insert(r.value(QStringLiteral("BNR")).toInt());
        shifts.insert(r.value(QStringLiteral("SCHICHT")).toString());
        const QDate day = r.value(QStringLiteral("DATUM")).toDate();
        QVERIFY(day.isValid() && day <= kToday);
        // An invalid QDate sorts before every valid one, so std::min on the unset value would
        // never take a real day. The first record therefore sets it directly.
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
        const QString mark = r.value(QStringLiteral("STORNOID")).toString();
        if (mark.isEmpty())
            continue;
        ++cancelled;
        QVERIFY2(entries.contains(mark), qPrintable(mark));
        QCOMPARE(entries.value(mark).value(QStringLiteral("PGMNAME")).toString(), program);
        QCOMPARE(entries.value(mark).value(QStringLiteral("DATUM")).toDate(), day);
    }
    QCOMPARE(found, residents);
    QCOMPARE(first, kToday.addDays(-730));
    QVERIFY(last >= kToday.addDays(-1));
    // Makes sure the checks on cancellation entries above ran at least once for this table.
    QVERIFY(cancelled > 0);
    QVERIFY(shifts.size() >= 2);
}

// The builder writes meals as the main program would, without the protocols library:
// what it stores must be what the nutrition page itself stores for the same button.
void TestProtocolsDemo::mealsAsTheNutritionPageRecordsThem()
{
    const QColor food(0xE0, 0x8C, 0x30);
    // Counts the pixels of exactly the food colour, which serves as a measure of how much is left
    // on the plate.
    auto foodPixels = [&](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == food;
        return n;
    };
    QHash<int, int> foodOf;
    QSet<int> buttons;
    int withEnergy = 0;
    for (const auto &r : rows(Nutrition::fileName())) {
        const int button = r.value(QStringLiteral("GEGESSENIMGINDEX")).toInt();
        // Must come before the caption lookup: the buttons count from 1 and the captions from 0,
        // so button 1 reads at(0) and a button of 0 would index outside the list.
        QVERIFY2(button >= 1 && button <= 5, qPrintable(QString::number(button)));
        buttons.insert(button);
        QCOMPARE(r.value(QStringLiteral("GEGESSEN")).toString(), Nutrition::eatenCaptions().at(button - 1));
        const QVariant meal = r.value(QStringLiteral("KCAL_M"));
        // Meals may be stored without an energy value. Only those that have one are recalculated,
        // and withEnergy keeps this check from passing on none.
        if (meal.isValid() && !meal.isNull()) {
            ++withEnergy;
            QCOMPARE(r.value(QStringLiteral("KCAL_G")).toInt(), Nutrition::eatenKcal(button, meal.toInt()));
        }
        // Decodes the picture of the first record for each button only; the captions and energy
        // values are checked on every record.
        if (foodOf.contains(button))
            continue;
        QImage picture;
        QVERIFY(picture.loadFromData(r.value(QStringLiteral("GEGESSEN_IMG")).toByteArray(), "BMP"));
        QCOMPARE(picture.size(), QSize(32, 32));
        foodOf.insert(button, foodPixels(picture));
    }
    QCOMPARE(buttons, (QSet<int>{1, 2, 3, 4, 5}));
    QVERIFY(withEnergy > 1000);
    // The more was eaten, the less is left on the plate.
    for (int button = 1; button < 5; ++button)
        QVERIFY2(foodOf.value(button) > foodOf.value(button + 1), qPrintable(QString::number(button)));
    // value() also gives 0 for a button that was never seen, but the set comparison above has
    // already shown that button 5 occurs.
    QCOMPARE(foodOf.value(5), 0);
}

void TestProtocolsDemo::balanceDayOfIrrelevantRecords()
{
    Balance page(environment(2, nullptr), nullptr);
    QVERIFY(page.MoreBTN4Click(3));
    // Today nothing was balanced yet.
    QVERIFY(page.RzBitBtn11Click());
    QCOMPARE(page.display().balanceText, QStringLiteral("???"));
    int irrelevant = 0, counted = 0;
    for (int ago = 1; ago <= 60; ++ago) {
        QVERIFY(page.setBalanceDate(kToday.addDays(-ago).toString(QStringLiteral("dd.MM.yyyy"))));
        // The date has to be set first; the display is read only after this update for the new
        // day.
        page.UpdateBilanz();
        QVERIFY(page.display().known);
        if (page.display().intakeText == QLatin1String("0,00 ml")) {
            ++irrelevant;
            QCOMPARE(page.display().balanceText, QStringLiteral("0,00 ml"));
        } else {
            ++counted;
        }
    }
    QVERIFY(irrelevant >= 2);
    QVERIFY(counted > 50);
}

void TestProtocolsDemo::approvalsOfTodayPastAndTomorrow()
{
    SelFixMassnahme dialog;
    QVERIFY(dialog.FormActivate(m_demo.session, 4, QDateTime(kToday, QTime(10, 0))));
    QStringList offered;
    QList<bool> grey;
    for (qsizetype i = 0; i < dialog.approvals().size(); ++i) {
        offered << dialog.approvals().at(i).art;
        grey << dialog.rowGrey(i);
    }
    // Compared as a list, because "Bettgitter beidseits" is offered twice and only the position
    // tells the two approvals apart. The grey flags below follow the same order: the first two
    // rows are grey, the third is not.
    QCOMPARE(offered, (QStringList{QStringLiteral("Bettgitter beidseits"), QStringLiteral("Sitzgurt im Rollstuhl"),
                                   QStringLiteral("Bettgitter beidseits")}));
    QCOMPARE(grey, (QList<bool>{true, true, false}));
    const auto course = rows(QStringLiteral("PD_FixBericht.DB"));
    QVERIFY(course.size() >= 300);
    for (const auto &r : course)
        QCOMPARE(r.value(QStringLiteral("FIXIMASSNAHME")).toString(), QStringLiteral("Bettgitter beidseits"));
}

// A service with a follow-up kind either takes the service's name or brings a kind text, never
// both in these rows. Service 101 has no kind, and both switches stay off.
void TestProtocolsDemo::followUpOptions_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("takeName");
    QTest::addColumn<QString>("kindText");
    QTest::newRow("positioning") << 301 << "LA" << false << "Lagerungswechsel";
    QTest::newRow("lower case, the service's name") << 302 << "LA" << true << "";
    QTest::newRow("stool check") << 403 << "ST" << false << "Kontrolle";
    QTest::newRow("intimate care") << 105 << "HY" << true << "";
    QTest::newRow("a kind text of its own") << 402 << "HY" << false << "Intimpflege";
    QTest::newRow("no follow-up") << 101 << "" << false << "";
}

void TestProtocolsDemo::followUpOptions()
{
    QFETCH(int, service);
    QFETCH(QString, kind);
    QFETCH(bool, takeName);
    QFETCH(QString, kindText);
    services::ServiceCatalogue catalogue(m_demo.session);
    services::FollowUpRecords::Environment env;
    env.session = &m_demo.session;
    env.catalogue = &catalogue;
    services::FollowUpRecords followUp(env);
    // Must be called before the switches are read: switches() takes no service, so what it returns
    // belongs to the service asked about here.
    QCOMPARE(followUp.FollowUpKindOfService(QString::number(service)), kind);
    QCOMPARE(followUp.switches().takeName, takeName);
    QCOMPARE(followUp.switches().defaultKindText, kindText);
    catalogue.close();
}

void TestProtocolsDemo::remarksAreRichText()
{
    int rich = 0;
    bool umlaut = false, bold = false;
    for (const char *file : {"PD_TrinkProt.DB", "PD_Lagerung.DB", "PD_FixBericht.DB"})
        for (const auto &r : rows(QString::fromLatin1(file))) {
            // The files keep their text under different fields. BERICHT is used only if BEMERKUNG
            // has no valid value; a valid but empty BEMERKUNG makes the row be skipped.
            const QString stored = r.value(QStringLiteral("BEMERKUNG")).isValid() ? r.value(QStringLiteral("BEMERKUNG")).toString()
                                                                                : r.value(QStringLiteral("BERICHT")).toString();
            if (stored.isEmpty())
                continue;
            const richtext::StoredRichText text(stored);
            // Every text that isn't empty must be RTF the reader understands in full, so one plain
            // text remark is enough to fail.
            QVERIFY(text.isRtf() && text.fullyUnderstood());
            ++rich;
            umlaut = umlaut || text.plainText().contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]")));
            for (const auto &p : text.document().paragraphs)
                for (const auto &run : p.runs)
                    bold = bold || run.format.bold;
        }
    QVERIFY(rich > 100);
    // Umlauts and bold need to turn up just once across the three files. They show that special
    // characters and formatting survive the reading.
    QVERIFY(umlaut && bold);
}

// Uses one page object for two protocols in turn, so the second click must replace the scheme list
// with the stool entries. Before that, the Art of the record shown must itself be among the
// schemes offered.
void TestProtocolsDemo::positioningOffersTheClientsSchemes()
{
    test::ScriptedPrompter prompter;
    shell::Messages messages(&prompter, {});
    UniversalProtocol page(environment(4, &messages));
    QVERIFY(page.PgmBTN11Click(3));
    QVERIFY(page.comboItems().contains(QStringLiteral("30°-Lagerung rechts")));
    QVERIFY(page.comboItems().contains(page.frame()->text(u"Art")));
    QCOMPARE(page.frame()->value(u"DATUM").toDate(), kToday);
    QVERIFY(page.MoreBTN3Click(3));
    QVERIFY(page.comboItems().contains(QStringLiteral("schwarz verfärbt")));
}

// Runs without a GUI application, which is enough here: the pages are driven through their logic
// classes, and QImage and QColor work without one.
QTEST_GUILESS_MAIN(TestProtocolsDemo)
#include "tst_protocolsdemo.moc"
