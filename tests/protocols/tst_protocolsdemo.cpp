// The protocols part of the demo tree: what a person clicking through the vital page
// finds there, read back through the same logic the pages use.

#include "protocolfixture.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "protocols/protocolframe.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalrecord.h"
#include "residents/residentlist.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::protocols;

namespace {

const QDate kToday(2026, 3, 10);

} // namespace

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

private:
    QList<test::TableRow> rows(const QString &fileName);
    DemandPerson person(int intnr);

    QTemporaryDir m_dir;
    QString m_root;
    FixedClock m_clock{QDateTime(kToday, QTime(10, 0))};
    data::DatabaseSession m_session;
};

void TestProtocolsDemo::initTestCase()
{
    Clock::install(&m_clock);
    m_root = m_dir.path() + QLatin1Char('/');
    demo::DemoTreeOptions options;
    options.today = kToday;
    QString error;
    QVERIFY2(demo::buildDemoTree(m_dir.path(), options, &error), qPrintable(error));
    m_session.setProgramFolder(m_root);
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("work")));
    m_session.setWorkFolder(m_root + QStringLiteral("work"));
    QCOMPARE(m_session.initialise(), data::DatabaseSession::InitResult::Ready);
    QVERIFY(m_session.setClient(QStringLiteral("1")));
    QVERIFY(m_session.setStation(QStringLiteral("1")));
}

void TestProtocolsDemo::cleanupTestCase()
{
    Clock::install(nullptr);
}

QList<test::TableRow> TestProtocolsDemo::rows(const QString &fileName)
{
    return test::tableRows(demo::stationFolder(m_dir.path(), 1, 1), fileName);
}

DemandPerson TestProtocolsDemo::person(int intnr)
{
    DemandPerson p;
    m_session.lookup(data::DatabaseSession::Folder::Client, QStringLiteral("GP_BTRSTAMM.DB"), [&](data::PxTable &t) {
        if (!t.locate(QStringLiteral("INTNR"), intnr))
            return;
        p.sex = t.value(u"GESCHLECHT").toString();
        p.ageText = residents::ResidentList::ageText(t.value(u"GEBDAT").toDate(), kToday);
    });
    return p;
}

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
    QVERIFY(measured > 1000);
}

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
    QCOMPARE(cancelled, entries.size());
}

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
    QTest::newRow("temperatures only") << 3 << prefix + QStringLiteral("Vitalwerte -> Gewicht");
}

void TestProtocolsDemo::demandCases()
{
    QFETCH(int, resident);
    QFETCH(QString, result);
    VitalDemand::Environment env;
    env.session = &m_session;
    env.person = [this](int intnr) { return person(intnr); };
    env.askActivity = [] { return std::optional<Activity>(Activity::Immobil); };
    VitalDemand demand(env);
    const QString text = demand.DemandForDay(QString::number(resident), QString());
    QVERIFY2(text.startsWith(result), qPrintable(text));
}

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
    QCOMPARE(ProtocolFrame::dietFormOf(m_session, resident), form);
}

void TestProtocolsDemo::selectionLists()
{
    const QString client = demo::clientFolder(m_dir.path(), 1);
    const std::optional<QStringList> schemes = shell::loadSelectionList(client, 30);
    QVERIFY(schemes);
    QCOMPARE(schemes->size(), 8);
    QVERIFY(schemes->contains(QStringLiteral("30°-Lagerung rechts")));
    const std::optional<QStringList> hygiene = shell::loadSelectionList(client, 26);
    QVERIFY(hygiene && hygiene->contains(QStringLiteral("Teilkörperpflege")));
    QVERIFY(!shell::loadSelectionList(client, 109));
}

void TestProtocolsDemo::vitalPageOpensOnTodaysTemperature()
{
    test::ScriptedPrompter prompter;
    shell::Messages messages(&prompter, {});
    FrameEnvironment env;
    env.session = &m_session;
    env.messages = &messages;
    env.resident = [] {
        residents::CurrentResident r;
        r.intnr = 1;
        return r;
    };
    env.loginName = [] { return QStringLiteral("SB"); };
    ProtocolFrame frame(env, vital::description());
    QVERIFY(frame.open(3));
    QCOMPARE(frame.text(u"TEMP"), QStringLiteral("36,8"));
    QCOMPARE(frame.text(u"Zeit"), QStringLiteral("07:30"));
    QVERIFY(frame.state().edit.editable);
    QVERIFY(frame.MoveTable(QStringLiteral("PRIOR")));
    QVERIFY(frame.value(u"DATUM").toDate() < kToday);
    QVERIFY(prompter.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestProtocolsDemo)
#include "tst_protocolsdemo.moc"
