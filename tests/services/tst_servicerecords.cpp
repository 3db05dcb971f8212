/*
 * Tests how care services are offered, saved as records in a Paradox table, signed and given a
 * duration. Apart from the test of the degree texts, a test builds its own ServiceFixture, writes
 * the tables it needs and then calls the service classes with the fixture's session, catalogue or
 * record environment. Results are checked from outside: namedRows reads the record file back, and
 * the fixture's prompter holds the messages shown. Fixture settings such as login and autoTime are
 * assigned before the record environment is taken. Expected dates come from the fixed moment
 * kServiceNow, with 9:41 as the start time.
 */
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "servicefixture.h"
#include "services/residentcatalogue.h"
#include "services/servicehistory.h"
#include "services/signoff.h"
#include "shell/settings/clientsettings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

using namespace trovix;
using namespace trovix::services;
using test::ServiceFixture;

namespace {

using Row = QVariantMap;

// Reads a whole table into rows keyed by upper-case field name, in the order the table delivers
// them. Upper-casing lets a test ask for ERLEDVON or ANZAHL whatever case the table definition
// uses; a mixed-case key would find nothing, because QVariantMap compares keys exactly. The table
// object is local, so the values come from the file and not from the object that wrote them.
QList<Row> namedRows(const QString &folder, const QString &file)
{
    data::PxTable table;
    QList<Row> out;
    // A table that cannot be opened gives the same empty list as one without rows, so callers
    // check the number of rows before they index the list.
    if (!table.open(folder, file))
        return out;
    // first and next both report whether they stand on a row, so an empty table ends the loop
    // before its first pass.
    for (bool more = table.first(); more; more = table.next()) {
        Row row;
        // The field list and value share the index i. An empty cell ends up as an invalid
        // QVariant, and so does a lookup with an unknown name, so a misspelt field name also
        // passes a check that a field is empty.
        for (int i = 0; i < table.fields().size(); ++i)
            row.insert(table.fields().at(i).name.toUpper(), table.value(i));
        out << row;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name with
// _data appended, so a new test must be declared here to run. There is no init or cleanup slot:
// state lives in the local variables of a test, and none of it carries over to the next test or
// data row.
class TestServiceRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void residentCatalogueInGermanOrder();
    void catalogueSaveWritesEveryField_data();
    void catalogueSaveWritesEveryField();
    void durationByServiceAndDay_data();
    void durationByServiceAndDay();
    void groupFilterSelectsItsGroups_data();
    void groupFilterSelectsItsGroups();
    void vitalRequirement_data();
    void vitalRequirement();
    void qualificationRequirement_data();
    void qualificationRequirement();
    void textThatDoesNotFitIsRefused_data();
    void textThatDoesNotFitIsRefused();
    void afterPostOncePerRecordWithoutEarlierSigner();
    void residentCatalogueSave();
    void badCatalogueRowsKeepThePageWorking();
    void degreeTexts();
    void twoTerminalsAppendInTurn();
    void durationThatIsNoNumber();
};

// The services of the residents' own catalogues are grouped by resident in the German
// order of their names.
void TestServiceRecords::residentCatalogueInGermanOrder()
{
    ServiceFixture f;
    // The names are chosen so that plain character codes give another order than German sorting.
    // By code, Ö and ä come after all unaccented letters, which would give Otto, Schwarz, Schäfer,
    // Öztürk, that is 4, 1, 2, 3.
    const QHash<int, QString> names{{1, QStringLiteral("Schwarz, Karl")}, {2, QStringLiteral("Schäfer, Heinrich")},
                                    {3, QStringLiteral("Öztürk, Ayse")}, {4, QStringLiteral("Otto, Ernst")}};
    QList<demo::NamedRow> rows;
    // The rows go in as residents 1 to 4, the exact reverse of the expected result, so an order
    // merely taken over from the table or from the number would fail.
    for (int bnr = 1; bnr <= 4; ++bnr)
        rows << demo::NamedRow{{QStringLiteral("BNR"), bnr},
                               {QStringLiteral("DATUM"), f.clock.today().addDays(-1)},
                               {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")},
                               {QStringLiteral("SCHICHTIDX"), QStringLiteral("1")},
                               {QStringLiteral("INTLeistNr"), 101},
                               {QStringLiteral("LSTNR"), 1010},
                               {QStringLiteral("LSTNAME"), QStringLiteral("Duschen")},
                               {QStringLiteral("Anzahl"), 1}};
    QVERIFY(f.write(f.stationFolder(), demo::tables::pdBtrLeistKat(), rows));
    ResidentCatalogue catalogue(f.session);
    // The catalogue rows hold only the resident's number; the name to sort by comes from this
    // callback. The rows are dated yesterday while the filter is made for today, and they must
    // still be found.
    QVERIFY(catalogue.load(ResidentCatalogue::filterFor({1, 2, 3, 4}, {QStringLiteral("Frühschicht")}, f.clock.today()),
                           [&names](int bnr) { return names.value(bnr); }));
    QList<int> order;
    for (const ResidentServiceButton &b : catalogue.buttons())
        order << b.bnr;
    // Otto comes before Öztürk because Ö sorts like O and t precedes z; Schäfer comes before
    // Schwarz because ä sorts like a and a precedes w.
    QCOMPARE(order, QList<int>({4, 3, 2, 1}));
    catalogue.close();
}

void TestServiceRecords::catalogueSaveWritesEveryField_data()
{
    QTest::addColumn<bool>("autoTime");
    QTest::newRow("without automatic time") << false;
    QTest::newRow("with automatic time") << true;
}

// Saves catalogue services for two residents and compares the stored fields one by one, once with
// and once without an automatic start time. Two residents times three known services make six
// records.
void TestServiceRecords::catalogueSaveWritesEveryField()
{
    QFETCH(bool, autoTime);
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    f.autoTime = autoTime;
    ServiceRecords records(f.recordEnvironment());
    // Neither the residents nor the services are in sorted order, so the comparison below also
    // proves that records are written in the order asked for, resident by resident.
    const QList<ResidentChoice> residents = {{7, QStringLiteral("Müller, Erna")}, {3, QStringLiteral("Becker, Gertrud")}};
    // 999 is not in the catalogue: skipped.
    const ServiceRecords::Saved saved = records.SaveLstByCatalog(residents, {102, 101, 999, 301});
    QCOMPARE(saved.written, 6);
    QCOMPARE(saved.unsignedCount, 0);
    QCOMPARE(f.prompter.shown.size(), 0);

    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    // A failed QCOMPARE leaves the test here, which keeps the index into the expected list below
    // within its six entries.
    QCOMPARE(rows.size(), 6);
    // What differs between the six records; the fields that are alike in all of them are compared
    // with constants in the loop.
    struct Expected {
        int bnr;
        QString kbz;
        int service;
        int lstnr;
        QString name;
        int minutes;
    };
    // The services follow the request 102, 101, 301 within a resident, with the unknown 999
    // leaving no gap. The minutes are the durations the standard catalogue's services get, such as
    // 12 for 102.
    const QList<Expected> expected = {
        {7, QStringLiteral("Müller, Erna"), 102, 1020, QStringLiteral("Duschen"), 12},
        {7, QStringLiteral("Müller, Erna"), 101, 1010, QStringLiteral("Ganzwaschung"), 20},
        {7, QStringLiteral("Müller, Erna"), 301, 3010, QStringLiteral("Lagerung"), 10},
        {3, QStringLiteral("Becker, Gertrud"), 102, 1020, QStringLiteral("Duschen"), 12},
        {3, QStringLiteral("Becker, Gertrud"), 101, 1010, QStringLiteral("Ganzwaschung"), 20},
        {3, QStringLiteral("Becker, Gertrud"), 301, 3010, QStringLiteral("Lagerung"), 10},
    };
    // Collects the record numbers. A set drops duplicates, so its size falls below six if two
    // records share a number.
    QSet<int> keys;
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        const Expected &e = expected.at(i);
        keys.insert(r.value(QStringLiteral("INTNR")).toInt());
        QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), e.bnr);
        QCOMPARE(r.value(QStringLiteral("KBZ")).toString(), e.kbz);
        QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), test::kServiceNow.date());
        // KUERZEL holds who entered the record and ERLEDVON who signed it. They agree here because
        // the signature is accepted; qualificationRequirement shows them apart.
        QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
        QCOMPARE(r.value(QStringLiteral("ERLEDVON")).toString(), QStringLiteral("SB"));
        QCOMPARE(r.value(QStringLiteral("ANZAHL")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clGreen"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTIDX")).toString(), QStringLiteral("1"));
        QCOMPARE(r.value(QStringLiteral("LSTNR")).toInt(), e.lstnr);
        QCOMPARE(r.value(QStringLiteral("LSTNAME")).toString(), e.name);
        QCOMPARE(r.value(QStringLiteral("VERKNUEPF")).toString(), QStringLiteral("SGB XI"));
        QCOMPARE(r.value(QStringLiteral("INTLSTNR")).toInt(), e.service);
        QCOMPARE(r.value(QStringLiteral("DAUER")).toInt(), e.minutes);
        // These fields must be empty, not zero or blank text, so the check is on isValid; toInt
        // would turn an empty field into 0 and hide the difference.
        QVERIFY(!r.value(QStringLiteral("STORNOID")).isValid());
        QVERIFY(!r.value(QStringLiteral("GRAD")).isValid());
        // Without automatic time the start stays empty instead of becoming midnight.
        if (autoTime)
            QCOMPARE(r.value(QStringLiteral("BEGINN")).toTime(), QTime(9, 41));
        else
            QVERIFY(!r.value(QStringLiteral("BEGINN")).isValid());
    }
    QCOMPARE(keys.size(), 6);
}

// The cases run against the price rows written in durationByServiceAndDay. The expected values are
// texts, because GetMaxDauer returns text and tells an empty answer from "0".
void TestServiceRecords::durationByServiceAndDay_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    const QDate today = test::kServiceNow.date();
    // Service 101 has rows from 2020 with 25, from 2026-01-01 with 20 and from tomorrow with 30.
    // The newest row not later than the day asked for wins: 20 today, 30 tomorrow and 25 on
    // 2025-06-01.
    QTest::newRow("newest row up to today") << "101" << today << "20";
    QTest::newRow("other service, own duration") << "102" << today << "12";
    QTest::newRow("row from tomorrow counts tomorrow") << "101" << today.addDays(1) << "30";
    QTest::newRow("older day, older row") << "101" << QDate(2025, 6, 1) << "25";
    // A day before the oldest price row, a service without rows and a service text that is empty
    // or no number all give "0" rather than an empty text.
    QTest::newRow("before any row") << "101" << QDate(2019, 1, 1) << "0";
    QTest::newRow("service without prices") << "777" << today << "0";
    // The result comes from the last price column. If only the planned duration is there, here 15,
    // the answer is an empty text and not 15; if both are empty, as for 501, it is "0".
    QTest::newRow("only a planned duration") << "500" << today << "";
    QTest::newRow("both durations empty") << "501" << today << "0";
    QTest::newRow("no service") << "" << today << "0";
    QTest::newRow("service not a number") << "abc" << today << "0";
}

void TestServiceRecords::durationByServiceAndDay()
{
    QFETCH(QString, service);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    ServiceFixture f;
    // The columns are service, valid-from day, planned duration and the duration that is returned.
    // The rows of 101 are deliberately not in date order.
    QVERIFY(f.writePrices({{101, QDate(2026, 1, 1), 20, 20},
                           {101, QDate(2020, 1, 1), 25, 25},
                           {101, test::kServiceNow.date().addDays(1), 30, 30},
                           {102, QDate(2020, 1, 1), 12, 12},
                           {500, QDate(2020, 1, 1), 15, QVariant()},
                           {501, QDate(2020, 1, 1), QVariant(), QVariant()}}));
    // Two services asked in turn in one save: each gets its own duration.
    QCOMPARE(f.catalogue.GetMaxDauer(QStringLiteral("102"), ServiceCatalogue::dateText(day)),
             day >= QDate(2020, 1, 1) ? QStringLiteral("12") : QStringLiteral("0"));
    // This is the second question to the same catalogue object, after the one for 102, so an
    // answer kept from the first call would show up here as a wrong duration.
    QCOMPARE(f.catalogue.GetMaxDauer(service, ServiceCatalogue::dateText(day)), expected);
}

// Pairs a choice of groups with the exact filter text it must produce and the services that filter
// must let through.
void TestServiceRecords::groupFilterSelectsItsGroups_data()
{
    QTest::addColumn<QList<GroupChoice>>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("services");
    const GroupChoice all{true, {}};
    const GroupChoice grund{false, QStringLiteral("Grundpflege")};
    const GroupChoice mob{false, QStringLiteral("Mobilisation")};
    const GroupChoice quoted{false, QStringLiteral("Betreuung 'plus'")};
    // No choice gives an empty filter, so even Vollbad and Vorlesen appear, which the STORNOID
    // condition removes in the next case. The expected order is case-sensitive, which puts "ohne
    // Gruppe" behind the names in capitals.
    QTest::newRow("nothing") << QList<GroupChoice>{} << QString()
                             << QStringList{"Blutdruck messen", "Duschen", "Ganzwaschung", "Lagerung", "Lesen 'am Abend'",
                                            "Vollbad", "Vorlesen", "ohne Gruppe"};
    // Choosing all contributes the STORNOID condition as its own term, and the same condition is
    // appended to any choice, so it stands twice in the text. A service without a group is
    // included, since no group is compared.
    QTest::newRow("alle") << QList<GroupChoice>{all} << "((STORNOID='')) and (STORNOID='')"
                          << QStringList{"Blutdruck messen", "Duschen", "Ganzwaschung", "Lagerung", "Lesen 'am Abend'",
                                         "ohne Gruppe"};
    // Chosen groups are joined with or inside one pair of brackets, so that the STORNOID condition
    // applies to the whole choice and not just to the last group.
    QTest::newRow("two groups") << QList<GroupChoice>{grund, mob}
                                << "((LSTGRUPPE='Grundpflege') or (LSTGRUPPE='Mobilisation')) and (STORNOID='')"
                                << QStringList{"Duschen", "Ganzwaschung", "Lagerung"};
    // A quote inside a group name is doubled in the filter, otherwise it would end the text
    // literal early: Betreuung 'plus' becomes 'Betreuung ''plus'''.
    QTest::newRow("quote in the name") << QList<GroupChoice>{quoted}
                                       << "((LSTGRUPPE='Betreuung ''plus''')) and (STORNOID='')"
                                       << QStringList{"Lesen 'am Abend'"};
}

void TestServiceRecords::groupFilterSelectsItsGroups()
{
    QFETCH(QList<GroupChoice>, chosen);
    QFETCH(QString, filter);
    QFETCH(QStringList, services);
    ServiceFixture f;
    QList<test::CatalogueService> catalogue = ServiceFixture::standardServices();
    // Service 202 is taken out of the standard catalogue, so the expected lists do not contain it.
    catalogue.removeIf([](const test::CatalogueService &s) { return s.intnr == 202; });
    // The added rows cover the special cases: quotes in both names, a row that the STORNOID
    // condition removes, a row without a group, and 404 without a name, which appears in none of
    // the expected lists although its group is among those chosen.
    catalogue << test::CatalogueService{401, QStringLiteral("Lesen 'am Abend'"), QStringLiteral("Betreuung 'plus'"), 4010}
              << test::CatalogueService{402, QStringLiteral("Vorlesen"), QStringLiteral("Betreuung"), 4020, {}, {}, true}
              << test::CatalogueService{403, QStringLiteral("ohne Gruppe"), QString(), 4030}
              << test::CatalogueService{404, QString(), QStringLiteral("Grundpflege"), 4040};
    QVERIFY(f.writeCatalogue(catalogue, {QStringLiteral("Grundpflege"), QStringLiteral("Mobilisation"),
                                         QStringLiteral("Betreuung 'plus'"), QStringLiteral("Betreuung"), QString()}));
    // Text and effect are checked separately: first the wording of the filter, then the services
    // the catalogue returns when it applies that same text.
    QCOMPARE(ServiceCatalogue::GetLeistkatFilter(chosen), filter);
    const auto items = f.catalogue.serviceItems(filter);
    QVERIFY(items.has_value());
    QStringList labels;
    for (const CatalogueItem &item : *items)
        labels << item.label;
    QCOMPARE(labels, services);

    // Five groups were written, one of them nameless, with Grundpflege first. Betreuung as the
    // first button shows that the groups are sorted and not shown in table order.
    const auto groups = f.catalogue.groupItems();
    QVERIFY(groups.has_value());
    QCOMPARE(groups->size(), 4);   // the nameless group gets no button
    QCOMPARE(groups->first().label, QStringLiteral("Betreuung"));
}

// Lists, for a service's area letter, which vital or balance records allow the signature. An empty
// message means that it is allowed; otherwise the message is the exact refusal.
void TestServiceRecords::vitalRequirement_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QList<demo::NamedRow>>("vital");
    QTest::addColumn<QList<demo::NamedRow>>("balance");
    QTest::addColumn<QString>("message");
    const QDate today = test::kServiceNow.date();
    // Builds a record for resident 7, the one the test saves for. An empty field name leaves out
    // the measured value, which gives a record that exists but contains nothing usable.
    auto vital = [&](const QString &who, const QString &field, const QVariant &value, const QDate &day) {
        demo::NamedRow row{{QStringLiteral("BNR"), 7}, {QStringLiteral("Datum"), day}, {QStringLiteral("Kuerzel"), who}};
        if (!field.isEmpty())
            row.append({field, value});
        return row;
    };
    // There are two refusals. This one applies when the signer has no record of that day; the
    // other names the area when there is a record but the needed value is missing from it.
    const QString none = SignOffCheck::noVitalRecordText();
    auto missing = [](const char *area) { return SignOffCheck::vitalValueMissingText(QString::fromUtf8(area)); };
    QTest::newRow("F, temperature only") << "F" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)} << QList<demo::NamedRow>{}
                                         << missing("Blutdruck");
    // One of the pressure values is enough for area F, and the initials are compared without
    // regard to case: "sb" counts for the signer SB.
    QTest::newRow("F, one pressure value") << "F" << QList<demo::NamedRow>{vital("sb", "ReSys", 130, today)}
                                           << QList<demo::NamedRow>{} << QString();
    // The search goes on past a record without the value: the temperature record alone would be
    // refused, but the second one has a pressure value.
    QTest::newRow("F, second record has it") << "F"
                                             << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today), vital("SB", "LiDias", 80, today)}
                                             << QList<demo::NamedRow>{} << QString();
    QTest::newRow("A, temperature") << "A" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)} << QList<demo::NamedRow>{}
                                    << QString();
    QTest::newRow("no record") << "A" << QList<demo::NamedRow>{} << QList<demo::NamedRow>{} << none;
    // A suitable value does not help if it was entered by someone else or on another day; both
    // cases count as no record at all.
    QTest::newRow("another nurse's record") << "A" << QList<demo::NamedRow>{vital("MK", "Temp", 36.8, today)}
                                            << QList<demo::NamedRow>{} << none;
    QTest::newRow("yesterday's record") << "A" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today.addDays(-1))}
                                        << QList<demo::NamedRow>{} << none;
    QTest::newRow("D, no blood sugar") << "D" << QList<demo::NamedRow>{vital("SB", "Puls", 70, today)} << QList<demo::NamedRow>{}
                                       << missing("Blutzucker");
    QTest::newRow("G, intake") << "G" << QList<demo::NamedRow>{vital("SB", "REIN", 500, today)} << QList<demo::NamedRow>{} << QString();
    // Area H looks in the balance table. The temperature record in the vital table does not
    // replace a missing balance record, as the last H case shows.
    QTest::newRow("H, balance record") << "H" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)}
                                       << QList<demo::NamedRow>{vital("SB", "Ausfuhr", 300, today)} << QString();
    QTest::newRow("H, balance without values") << "H" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)}
                                               << QList<demo::NamedRow>{vital("SB", QString(), {}, today)}
                                               << missing("Ein- /Ausfuhr (Erfassung)");
    QTest::newRow("H, no balance record") << "H" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)}
                                          << QList<demo::NamedRow>{} << none;
    // An area letter the check does not know refuses the signature even though a record exists,
    // with the text for no record.
    QTest::newRow("unknown area") << "X" << QList<demo::NamedRow>{vital("SB", "Temp", 36.8, today)} << QList<demo::NamedRow>{}
                                  << none;
}

void TestServiceRecords::vitalRequirement()
{
    QFETCH(QString, area);
    QFETCH(QList<demo::NamedRow>, vital);
    QFETCH(QList<demo::NamedRow>, balance);
    QFETCH(QString, message);
    ServiceFixture f;
    QList<test::CatalogueService> services = ServiceFixture::standardServices();
    // The area is set by position, so the fourth standard service has to be 201, the one saved
    // below. A changed order in the fixture would put the requirement on another service.
    services[3].strg5 = area;
    QVERIFY(f.writeCatalogue(services, {QStringLiteral("Behandlungspflege")}));
    // The record table must exist before the save, even if empty, because without it the save
    // writes nothing.
    QVERIFY(f.write(f.stationFolder(), demo::tables::pdPflNachweis(), {}));
    QVERIFY(f.writeUsers());
    QVERIFY(f.write(f.stationFolder(), demo::tables::pdVital(), vital));
    if (!balance.isEmpty())
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdBilanzierung(), balance));
    ServiceRecords records(f.recordEnvironment());
    // The service that needs a vital record, then one that needs nothing: each is
    // checked on its own.
    const auto saved = records.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {201, 102});
    // A refused signature does not stop the record: both are written, and only ERLEDVON stays
    // empty on the one refused.
    QCOMPARE(saved.written, 2);
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value(QStringLiteral("ERLEDVON")).toString(), message.isEmpty() ? QStringLiteral("SB") : QString());
    QCOMPARE(rows.at(1).value(QStringLiteral("ERLEDVON")).toString(), QStringLiteral("SB"));
    // The list is compared as a whole, so service 102 must not add a message of its own and the
    // refusal must appear just once.
    QCOMPARE(f.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Warning);
        QCOMPARE(f.prompter.shown.first().closeMs, 5000);
    }
}

// A signer who is not in the user table is treated like one with too low a qualification: the
// record is written but not signed.
void TestServiceRecords::qualificationRequirement_data()
{
    QTest::addColumn<QString>("signer");
    QTest::addColumn<bool>("isSigned");
    QTest::newRow("qualified nurse") << "SB" << true;
    QTest::newRow("carer lacks it") << "MK" << false;
    QTest::newRow("unknown user") << "XY" << false;
}

void TestServiceRecords::qualificationRequirement()
{
    QFETCH(QString, signer);
    QFETCH(bool, isSigned);
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    // The login has to be set before the record environment is taken, since it decides both who
    // enters the record and whose qualification is checked.
    f.login = signer;
    ServiceRecords records(f.recordEnvironment());
    const auto saved = records.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {202});
    QCOMPARE(saved.written, 1);
    QCOMPARE(saved.unsignedCount, isSigned ? 0 : 1);
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 1);
    // The person who entered the record is stored even when the signature is refused, so an
    // unsigned record still shows who wrote it.
    QCOMPARE(rows.first().value(QStringLiteral("KUERZEL")).toString(), signer);
    QCOMPARE(rows.first().value(QStringLiteral("ERLEDVON")).toString(), isSigned ? signer : QString());
    QCOMPARE(f.prompter.texts(),
             isSigned ? QStringList()
                    : QStringList{QStringLiteral("Das Abzeichnen der Leistung >Insulin injizieren< ist nicht möglich. "
                                                 "Diese Leistung erfordert eine andere Qualifikation "
                                                 "(gefordert:Pflegefachkraft oder höher).")});
}

void TestServiceRecords::textThatDoesNotFitIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    // Adds two letters at a time until there are exactly 60, after 30 rounds. In UTF-8 these would
    // be 120 bytes, so the case fails if the limit is measured in UTF-8 bytes instead of
    // characters.
    QString sixty;
    while (sixty.size() < 60)
        sixty += QStringLiteral("Üä");
    QTest::newRow("umlauts at the limit") << sixty << true;
    QTest::newRow("one over the limit") << sixty + QStringLiteral("ß") << false;
}

void TestServiceRecords::textThatDoesNotFitIsRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, fits);
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    ServiceRecords records(f.recordEnvironment());
    // append is called directly here instead of through a save for a catalogue, so the test opens
    // the table itself and closes it before reading the file back.
    QVERIFY(records.open());
    // stampedRecord supplies the common part of a record; the test adds only the resident, the
    // name under test and a service the signer may sign.
    ServiceRecord record = records.stampedRecord();
    record.bnr = 7;
    record.lstName = name;
    record.intLstNr = 102;
    // A text that is too long is refused as a whole and not cut off: no record is written, and the
    // message names the field, the length 61, the limit 60 and the text.
    QCOMPARE(records.append(record), fits ? ServiceRecords::Appended::Signed : ServiceRecords::Appended::NotWritten);
    records.close();
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), fits ? 1 : 0);
    if (fits) {
        QCOMPARE(rows.first().value(QStringLiteral("LSTNAME")).toString(), name);
        QVERIFY(f.prompter.shown.isEmpty());
    } else {
        QCOMPARE(f.prompter.texts(),
                 QStringList{ServiceRecords::textTooLongText(QStringLiteral("Bezeichnung der Leistung"), 61, 60, name)});
    }
}

// What follows a written record (the follow-up records) runs once for every record the
// pages write, signed or not, and once more when the history signs an unsigned one;
// never for a record not written, nor for one signed already.
void TestServiceRecords::afterPostOncePerRecordWithoutEarlierSigner()
{
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    f.login = QStringLiteral("MK");
    // One call of the follow-up hook, copied out as plain values so that it can be compared after
    // the dataset has moved on.
    struct Call {
        int service;
        QString signer;
        QString signerBefore;
    };
    QList<Call> calls;
    ServiceRecords::Environment env = f.recordEnvironment();
    // The hook is set before the ServiceRecords object is made from this environment. It reads the
    // signer from the posted row, while the signer from before the write comes as a separate
    // argument.
    env.afterPost = [&calls](const data::Dataset &posted, const QString &signerBefore) {
        calls.append({posted.value(u"INTLSTNR").toInt(), posted.value(u"Erledvon").toString(), signerBefore});
    };
    ServiceRecords records(env);
    // MK lacks the qualification of 202: it is written unsigned.
    const auto saved = records.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {202, 102});
    QCOMPARE(saved.written, 2);
    QCOMPARE(saved.unsignedCount, 1);
    // At 61 characters the name is one over the limit, so append refuses the record and the number
    // of calls stays at two.
    ServiceRecord tooLong = records.stampedRecord();
    tooLong.bnr = 7;
    tooLong.intLstNr = 102;
    tooLong.lstName = QString(61, u'x');
    QCOMPARE(records.append(tooLong), ServiceRecords::Appended::NotWritten);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).service, 202);
    QCOMPARE(calls.at(0).signer, QString());
    QCOMPARE(calls.at(1).service, 102);
    QCOMPARE(calls.at(1).signer, QStringLiteral("MK"));
    // Both records are new, so neither had an earlier signer, whether it was signed now or not.
    for (const Call &c : calls)
        QCOMPARE(c.signerBefore, QString());
    records.close();

    // The history works on the session and has no hook of its own; the third call can only arrive
    // through the records object handed to sign.
    ServiceHistory history(f.session);
    QVERIFY(history.show(test::kServiceNow.date()));
    QList<int> all;
    for (const HistoryRow &r : history.rows())
        all << r.intnr;
    QCOMPARE(all.size(), 2);
    // Both records are passed, but only 202 is still unsigned, so the count is 1 and the hook runs
    // once more. It sees SB as the signer and an empty signer before.
    QCOMPARE(history.sign(all, records, QStringLiteral("SB")), 1);
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.last().service, 202);
    QCOMPARE(calls.last().signer, QStringLiteral("SB"));
    QCOMPARE(calls.last().signerBefore, QString());
    // Signing the same list again finds nothing unsigned: it returns 0 and runs no hook, so
    // repeating the action creates no second set of follow-up records.
    QCOMPARE(history.sign(all, records, QStringLiteral("SB")), 0);
    QCOMPARE(calls.size(), 3);
    history.close();
}

// Saves services from a resident's own catalogue, held in a work table in memory. Shift, count,
// degree and names come from the work row, while date, start time and initials are stamped at the
// moment of saving.
void TestServiceRecords::residentCatalogueSave()
{
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    f.autoTime = true;
    data::FieldList fields;
    QString why;
    QVERIFY(data::parseFieldList(demo::tables::pdBtrLeistKat().fields + QStringLiteral(",BKBZ:A80"), &fields, &why));
    // Auto-increment fields become plain numbers, because the test assigns INTNR itself and later
    // picks rows by it. The added BKBZ column carries the resident's name, which arrives in the
    // record as KBZ.
    for (auto &def : fields)
        if (def.type == data::FieldType::AutoInc)
            def.type = data::FieldType::Long;
    data::MemTable work(fields);
    QVERIFY(work.open());
    // Adds one work row. The shift and its colour differ from the current shift that a save from
    // the general catalogue stamps, so a value taken from the wrong source is noticed.
    auto add = [&](int intnr, int bnr, int service, const QVariant &minutes, const QString &individual) {
        QVERIFY(work.append());
        work.setValue(u"INTNR", intnr);
        work.setValue(u"BNR", bnr);
        work.setValue(u"SCHICHT", QStringLiteral("Spätschicht"));
        work.setValue(u"SCHICHTIDX", QStringLiteral("3"));
        work.setValue(u"SCHICHTCOLOR", QStringLiteral("clBlue"));
        work.setValue(u"INTLeistNr", service);
        work.setValue(u"LSTNR", service * 10);
        work.setValue(u"LSTNAME", QStringLiteral("Leistung %1").arg(service));
        work.setValue(u"Anzahl", 2);
        work.setValue(u"VERKNUEPF", QStringLiteral("SGB V"));
        work.setValue(u"DAUER", minutes);
        work.setValue(u"Individual", individual);
        work.setValue(u"Grad", 4);
        work.setValue(u"BKBZ", QStringLiteral("Becker, Gertrud"));
        QVERIFY(work.post());
    };
    // Only the first row has its own duration, 8 minutes. The second leaves it empty and must get
    // the 12 minutes of service 102 from the price table.
    add(1, 3, 101, 8, QStringLiteral("mit Lotion"));
    add(2, 3, 102, QVariant(), QString());
    add(3, 3, 301, QVariant(), QString());
    ServiceRecords records(f.recordEnvironment());
    // The numbers are INTNR values of the work table, not services. 42 matches no row and is
    // skipped, so two records are written, in the order 2, 1, and the row with number 3 stays.
    const auto saved = records.SaveLstByBTRKatalog(work, {2, 1, 42});
    QCOMPARE(saved.written, 2);
    QCOMPARE(work.recordCount(), 1);   // the written rows left the work table
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 2);
    // The first record comes from the work row with INTNR 2, because the request and not the table
    // sets the order.
    const Row &second = rows.at(0);
    QCOMPARE(second.value(QStringLiteral("INTLSTNR")).toInt(), 102);
    QCOMPARE(second.value(QStringLiteral("DAUER")).toInt(), 12);          // from the price table
    QCOMPARE(rows.at(1).value(QStringLiteral("DAUER")).toInt(), 8);       // the resident's own
    QCOMPARE(rows.at(1).value(QStringLiteral("INDIVIDUAL")).toString(), QStringLiteral("mit Lotion"));
    for (const Row &r : rows) {
        QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("KBZ")).toString(), QStringLiteral("Becker, Gertrud"));
        QCOMPARE(r.value(QStringLiteral("ANZAHL")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Spätschicht"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTIDX")).toString(), QStringLiteral("3"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clBlue"));
        QCOMPARE(r.value(QStringLiteral("GRAD")).toInt(), 4);
        QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), test::kServiceNow.date());
        QCOMPARE(r.value(QStringLiteral("BEGINN")).toTime(), QTime(9, 41));
        QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
        QCOMPARE(r.value(QStringLiteral("ERLEDVON")).toString(), QStringLiteral("SB"));
    }
}

void TestServiceRecords::badCatalogueRowsKeepThePageWorking()
{
    // No price table, a row without group, a row without short name: the services are
    // offered where they can be and saved with duration 0.
    ServiceFixture f;
    QList<test::CatalogueService> services = ServiceFixture::standardServices();
    services << test::CatalogueService{403, QStringLiteral("ohne Gruppe"), QString(), 4030};
    QVERIFY(f.writeCatalogue(services, {QStringLiteral("Grundpflege")}));
    // The record table is written by hand here, next to the catalogue, while the price table is
    // left out on purpose.
    QVERIFY(f.write(f.stationFolder(), demo::tables::pdPflNachweis(), {}));
    QVERIFY(f.writeUsers());
    ServiceRecords records(f.recordEnvironment());
    const auto saved = records.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {403});
    QCOMPARE(saved.written, 1);
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("DAUER")).toInt(), 0);
    // A stored 0 is required, not an empty field. The toInt check above cannot tell the two apart,
    // so validity is checked as well.
    QVERIFY(rows.first().value(QStringLiteral("DAUER")).isValid());

    // Without the record table nothing is saved and nothing is said.
    QFile::remove(QDir(f.stationFolder()).filePath(QStringLiteral("PD_PFLNachweis.DB")));
    // A new object is used because the first one has already worked with the table that has just
    // been deleted.
    ServiceRecords again(f.recordEnvironment());
    QCOMPARE(again.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {403}).written, 0);
    QVERIFY(f.prompter.shown.isEmpty());
}

// Checks the texts for degrees 0 to 6, where the position in the list equals the degree at the
// start of the line. Degree 7 lies outside the list and gives an empty text instead of an error.
void TestServiceRecords::degreeTexts()
{
    shell::ClientSettings client;
    client.readFile(QString());
    const QStringList lines = ServiceCatalogue::degreeLines(client);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.first(), QStringLiteral("0->keine Übernahme (K)"));
    QCOMPARE(lines.at(4), QStringLiteral("4->teilweise Übernahme (TÜ)"));
    QCOMPARE(lines.last(), QStringLiteral("6->k.A."));
    QCOMPARE(ServiceCatalogue::degreeText(client, 7), QString());
}

void TestServiceRecords::twoTerminalsAppendInTurn()
{
    // Two terminals with the table open at once, saving in turn: every record arrives
    // once, each with its own number.
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    ServiceRecords one(f.recordEnvironment());
    ServiceRecords two(f.recordEnvironment());
    QVERIFY(one.open());
    QVERIFY(two.open());
    // The terminals take turns while both tables stay open, so each has to notice the records the
    // other has added since its own last write. Ten rounds of two plus one records make 30.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(one.SaveLstByCatalog({{i, QStringLiteral("eins")}}, {101, 102}).written, 2);
        QCOMPARE(two.SaveLstByCatalog({{i, QStringLiteral("zwei")}}, {301}).written, 1);
    }
    one.close();
    two.close();
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 30);
    // The number of distinct INTNR values shows that no record number was given out twice.
    QSet<int> keys;
    // Identifies a record by terminal name, service name and resident. There are three
    // combinations per round and ten residents, so 30 different entries mean that nothing was lost
    // or overwritten.
    QSet<QPair<QString, int>> written;
    for (const Row &r : rows) {
        keys.insert(r.value(QStringLiteral("INTNR")).toInt());
        written.insert({r.value(QStringLiteral("KBZ")).toString() + r.value(QStringLiteral("LSTNAME")).toString(),
                        r.value(QStringLiteral("BNR")).toInt()});
    }
    QCOMPARE(keys.size(), 30);
    QCOMPARE(written.size(), 30);
}

void TestServiceRecords::durationThatIsNoNumber()
{
    // A price table whose durations are texts: what is no number leaves the duration
    // empty rather than writing a wrong one.
    ServiceFixture f;
    QVERIFY(f.writeStandardCatalogue());
    QVERIFY(f.writeUsers());
    // The PX file is the primary index of the old price table and must go together with it, as it
    // would not match the new table of the same name.
    QFile::remove(QDir(f.stationFolder()).filePath(QStringLiteral("PD_Leistpreise.DB")));
    QFile::remove(QDir(f.stationFolder()).filePath(QStringLiteral("PD_Leistpreise.PX")));
    // Service 101 has a usable planned duration, "20", beside the text "zwölf". The test therefore
    // also shows that the planned value does not step in for an unreadable one.
    QVERIFY(test::makeTable(f.stationFolder(), QStringLiteral("PD_Leistpreise.DB"),
                            QStringLiteral("LeistNr:I,Datum:D,DauerPlan:A10,DauerRech:A10"),
                            {{101, QDate(2020, 1, 1), QStringLiteral("20"), QStringLiteral("zwölf")},
                             {102, QDate(2020, 1, 1), QStringLiteral("12"), QStringLiteral("12")}}));
    QCOMPARE(f.catalogue.GetMaxDauer(QStringLiteral("101"), ServiceCatalogue::dateText(test::kServiceNow.date())),
             QStringLiteral("zwölf"));
    ServiceRecords records(f.recordEnvironment());
    // GetMaxDauer passes the text on unchanged; only the save turns it into a number. A failed
    // conversion costs the record its duration but does not prevent it from being written.
    QCOMPARE(records.SaveLstByCatalog({{7, QStringLiteral("Müller, Erna")}}, {101, 102}).written, 2);
    const QList<Row> rows = namedRows(f.stationFolder(), ServiceRecords::fileName());
    QCOMPARE(rows.size(), 2);
    // The duration is empty here, unlike the stored 0 that a missing price table leads to. The
    // neighbouring record with "12" shows that numbers held as text are still converted.
    QVERIFY(!rows.at(0).value(QStringLiteral("DAUER")).isValid());
    QCOMPARE(rows.at(1).value(QStringLiteral("DAUER")).toInt(), 12);
}

// Starts the tests without a GUI application. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServiceRecords)
#include "tst_servicerecords.moc"
