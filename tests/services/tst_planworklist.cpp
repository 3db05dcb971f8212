// The plan page's working list: the filter of the planned services, the buttons with
// their overdue mark, the service-name filter, and confirming into service records.
#include "fixtures.h"
#include "servicefixture.h"

#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "services/planworklist.h"

#include <QTest>

using namespace trovix;
using namespace trovix::services;
using trovix::test::ServiceFixture;

namespace {

// The fixture compares a row's shift with this caption to choose its shift index: "1" for the
// early shift, "3" for the others, the night shift of row 9 included.
const QString kEarly = QStringLiteral("Frühschicht");
const QString kLate = QStringLiteral("Spätschicht");

// One row of the planned table in short form. It has no number of its own: the position in the
// list becomes the INTNR that the tests expect as button key, so a row put in between shifts the
// numbers expected below.
struct Planned {
    int bnr;
    QString kbz;
    int dayOffset;
    // An invalid time stands for a service planned without a time of day.
    QTime beginn;
    QString schicht;
    int intLstNr;
    int lstnr;
    QString name;
    // Left empty, the planned service has no duration of its own, and confirming it falls back on
    // the catalogue's.
    QVariant dauer = {};
    bool selected = false;
};

// Nine planned services, chosen so that the usual filter (residents 1 and 2, early and late shift,
// up to today) keeps 1, 2, 3, 4 and 8. Row 5 drops out by its date, 6 as already selected, 7 by
// its resident and 9 by its shift.
struct WorkListFixture : ServiceFixture {
    WorkListFixture()
    {
        QVERIFY(writeStandardCatalogue());
        QVERIFY(writeUsers());
        // INTNR 1..9 in this order.
        const QList<Planned> rows = {
            {1, "Müller, Erna", -1, QTime(7, 0), kEarly, 101, 1010, "Ganzwaschung", 25},
            {1, "Müller, Erna", 0, QTime(8, 0), kEarly, 101, 1010, "Ganzwaschung", 25},
            {2, "Schäfer, Heinrich", 0, QTime(16, 0), kLate, 102, 1020, "Duschen"},
            {1, "Müller, Erna", 0, QTime(), kLate, 102, 1020, "Duschen"},
            {1, "Müller, Erna", 1, QTime(7, 0), kEarly, 101, 1010, "Ganzwaschung", 25},
            {2, "Schäfer, Heinrich", 0, QTime(7, 30), kEarly, 101, 1010, "Ganzwaschung", 25, true},
            {3, "Becker, Gertrud", 0, QTime(7, 0), kEarly, 101, 1010, "Ganzwaschung", 25},
            {2, "Schäfer, Heinrich", 0, QTime(6, 30), kEarly, 101, 1010, "Ganzwaschung", 25},
            {1, "Müller, Erna", 0, QTime(9, 0), QStringLiteral("Nachtschicht"), 301, 3010, "Lagerung", 10},
        };
        QList<demo::NamedRow> named;
        for (const Planned &p : rows) {
            // SELECTED is written as a null value, not as false, for open services, so the
            // condition Selected<>'True' has to let a blank field through.
            demo::NamedRow r{{QStringLiteral("BNR"), p.bnr},
                             {QStringLiteral("KBZ"), p.kbz},
                             {QStringLiteral("DATUM"), clock.today().addDays(p.dayOffset)},
                             {QStringLiteral("SCHICHT"), p.schicht},
                             {QStringLiteral("SCHICHTCOLOR"), QStringLiteral("clGreen")},
                             {QStringLiteral("SCHICHTIDX"), p.schicht == kEarly ? QStringLiteral("1") : QStringLiteral("3")},
                             {QStringLiteral("INTLSTNR"), p.intLstNr},
                             {QStringLiteral("INTBTRLSTNR"), 77},
                             {QStringLiteral("LSTNR"), p.lstnr},
                             {QStringLiteral("LSTNAME"), p.name},
                             {QStringLiteral("ANZAHL"), 1},
                             {QStringLiteral("VERKNUEPF"), QStringLiteral("SGB XI")},
                             {QStringLiteral("Dauer"), p.dauer},
                             {QStringLiteral("SELECTED"), p.selected ? QVariant(true) : QVariant()}};
            // The field is left out instead of being written with an invalid time, which gives row
            // 4 a blank BEGINN.
            if (p.beginn.isValid())
                r.append({QStringLiteral("BEGINN"), p.beginn});
            named << r;
        }
        // The table has to be on disk before it can be opened; the tests then work on the open
        // one.
        QVERIFY(write(stationFolder(), demo::tables::pdPflTermine(), named));
        QVERIFY(planned.open(stationFolder(), QStringLiteral("PD_PFLTERMINE.DB")));
    }

    // Reduces the buttons to their INTNR in display order, so one comparison checks both selection
    // and sorting.
    QList<int> keys(const QList<PlanButtonItem> &items)
    {
        QList<int> out;
        for (const PlanButtonItem &i : items)
            out << i.key;
        return out;
    }

    // SetPlanTABFilter puts its filter on this table, and confirming marks the services in it. It
    // stays open for the whole test.
    data::PxTable planned;
};

} // namespace

class TstPlanWorkList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterText_data()
    {
        QTest::addColumn<QList<int>>("residents");
        QTest::addColumn<QStringList>("shifts");
        QTest::addColumn<QString>("filter");
        // The blank before each closing bracket of a group belongs to the expected text, as the
        // comparison is literal.
        QTest::newRow("two residents, two shifts")
            << QList<int>{1, 2} << QStringList{"Frühschicht", "Spätschicht"}
            << "((BNR=1) or (BNR=2) ) and ((SCHICHT='Frühschicht') or (SCHICHT='Spätschicht') ) and "
               "(Selected<>'True') and (DATUM<='10.03.2026')";
        // Without a shift the resident condition falls away as well: resident 1 is passed in, yet
        // no BNR appears in the text.
        QTest::newRow("no shift") << QList<int>{1} << QStringList{}
                                  << "(Selected<>'True') and (DATUM<='10.03.2026')";
        // A quote inside a value is doubled, so O'Nacht becomes 'O''Nacht' and does not end the
        // string early.
        QTest::newRow("a quote in a caption") << QList<int>{4} << QStringList{"O'Nacht"}
                                              << "((BNR=4) ) and ((SCHICHT='O''Nacht') ) and "
                                                 "(Selected<>'True') and (DATUM<='10.03.2026')";
    }
    void filterText()
    {
        QFETCH(QList<int>, residents);
        QFETCH(QStringList, shifts);
        QFETCH(QString, filter);
        QCOMPARE(PlanWorkList::planFilter(residents, shifts, QDate(2026, 3, 10)), filter);
    }

    // Within a day and shift the planned services stand in the German order of the
    // residents' names.
    void residentsInGermanOrder()
    {
        WorkListFixture f;
        // The fixture's constructor has opened the file that is about to be written anew, so it is
        // closed first.
        f.planned.close();
        QList<demo::NamedRow> rows;
        const QStringList names{QStringLiteral("Schwarz, Karl"), QStringLiteral("Schäfer, Heinrich"),
                                QStringLiteral("Öztürk, Ayse"), QStringLiteral("Otto, Ernst")};
        // Day, shift and time are the same in the four rows, which leaves the name to decide.
        // Expected is Otto, Öztürk, Schäfer, Schwarz, thus 4, 3, 2, 1; plain character codes would
        // give 4, 1, 2, 3, with Ö at the end.
        for (int i = 0; i < names.size(); ++i)
            rows << demo::NamedRow{{QStringLiteral("BNR"), i + 1},
                                   {QStringLiteral("KBZ"), names.at(i)},
                                   {QStringLiteral("DATUM"), f.clock.today()},
                                   {QStringLiteral("SCHICHT"), kEarly},
                                   {QStringLiteral("SCHICHTIDX"), QStringLiteral("1")},
                                   {QStringLiteral("INTLSTNR"), 101},
                                   {QStringLiteral("LSTNR"), 1010},
                                   {QStringLiteral("LSTNAME"), QStringLiteral("Ganzwaschung")},
                                   {QStringLiteral("ANZAHL"), 1},
                                   {QStringLiteral("BEGINN"), QTime(7, 0)}};
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdPflTermine(), rows));
        QVERIFY(f.planned.open(f.stationFolder(), QStringLiteral("PD_PFLTERMINE.DB")));
        PlanWorkList list(f.session);
        QVERIFY(list.SetPlanTABFilter(f.planned, {1, 2, 3, 4}, {kEarly}, f.clock.today()));
        for (bool timeSorting : {false, true})
            QCOMPARE(f.keys(list.buttonItems(timeSorting, f.clock.today())), QList<int>({4, 3, 2, 1}));
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("timeSorting");
        QTest::addColumn<QList<int>>("order");
        // Yesterday first, then today's by shift index, resident and time - or by time.
        QTest::newRow("by shift and resident") << false << QList<int>{1, 2, 8, 4, 3};
        // Row 4 has no time and comes before the timed services of its day: 4, then 8 at 06:30, 2
        // at 08:00 and 3 at 16:00. Yesterday's row 1 still leads.
        QTest::newRow("UseLstTimeSorting") << true << QList<int>{1, 4, 8, 2, 3};
    }
    void buttons()
    {
        QFETCH(bool, timeSorting);
        QFETCH(QList<int>, order);
        WorkListFixture f;
        PlanWorkList list(f.session);
        QVERIFY(list.SetPlanTABFilter(f.planned, {1, 2}, {kEarly, kLate}, f.clock.today()));
        const QList<PlanButtonItem> items = list.buttonItems(timeSorting, f.clock.today());
        QCOMPARE(f.keys(items), order);
        QList<int> overdue;
        // Yesterday's service alone counts as overdue. Row 8, planned for 06:30 today, does not,
        // although the fixture's clock stands at 09:41.
        for (const PlanButtonItem &i : items) {
            if (i.overdue)
                overdue << i.key;
        }
        QCOMPARE(overdue, QList<int>{1});
        QCOMPARE(items.first().label, QStringLiteral("09.03.2026 07:00 (Frühschicht)\nMüller, Erna\n1 x Ganzwaschung"));
        QCOMPARE(items.first().shiftCode, 1001);
        QCOMPARE(items.first().dateCode, 20260309);
        // The place of row 4 differs between the two orders, so it is looked up in the expected
        // one, which the comparison above has already matched. Its label leaves out the time and
        // the blank before it.
        const PlanButtonItem noTime = items.at(order.indexOf(4));
        QCOMPARE(noTime.label, QStringLiteral("10.03.2026 (Spätschicht)\nMüller, Erna\n1 x Duschen"));
        // The choice starts with an empty line, followed by the names of the listed services
        // without repeats. "Lagerung" is absent because its row was filtered out.
        QCOMPARE(list.serviceNameLines(), QStringList({QString(), "Ganzwaschung", "Duschen"}));
        // A break marks a change of resident from the button before: 1 and 2 are both Müller, so
        // the new day alone makes none, while 8, 4 and 3 alternate between Schäfer and Müller.
        if (!timeSorting) {
            QList<bool> breaks;
            for (const PlanButtonItem &i : items)
                breaks << i.groupBreak;
            QCOMPARE(breaks, QList<bool>({false, false, true, true, true}));
        }
    }

    void serviceNameFilter()
    {
        WorkListFixture f;
        PlanWorkList list(f.session);
        QVERIFY(list.SetPlanTABFilter(f.planned, {1, 2}, {kEarly, kLate}, f.clock.today()));
        list.setServiceNameFilter(QStringLiteral("Duschen"));
        // Grouping is off while a service name is chosen, so button 3 has no break although its
        // resident differs from that of button 4.
        QVERIFY(!list.grouping());
        QList<PlanButtonItem> items = list.buttonItems(false, f.clock.today());
        QCOMPARE(f.keys(items), QList<int>({4, 3}));
        QVERIFY(!items.last().groupBreak);
        // An empty name lifts the filter and brings grouping and the five buttons back.
        list.setServiceNameFilter(QString());
        QVERIFY(list.grouping());
        QCOMPARE(list.buttonItems(false, f.clock.today()).size(), 5);
    }

    void confirmIntoServiceRecords()
    {
        WorkListFixture f;
        // Time entry and login are set before recordEnvironment() is called, so that the records
        // are made with them.
        f.autoTime = true;
        f.login = QStringLiteral("SB");
        PlanWorkList list(f.session);
        QVERIFY(list.SetPlanTABFilter(f.planned, {1, 2}, {kEarly, kLate}, f.clock.today()));
        ServiceRecords records(f.recordEnvironment());
        // Services 1 and 4 are confirmed: one with time and duration, one with neither, to cover
        // both sources of the values.
        const ServiceRecords::Saved saved = SaveLstByPlan(records, &f.catalogue, f.planned, &list.table(), {1, 4});
        QCOMPARE(saved.written, 2);
        records.close();

        const QList<data::Record> written = f.records();
        QCOMPARE(written.size(), 2);
        data::FieldList fields;
        QString why;
        // A record holds its values by position, so the table's field list is parsed to find the
        // position of a name.
        QVERIFY(data::parseFieldList(demo::tables::pdPflNachweis().fields, &fields, &why));
        auto field = [&](const data::Record &r, const char *name) {
            return r.value(data::indexOfField(fields, QString::fromLatin1(name)));
        };
        // Yesterday's planned service keeps its day and time, and its own duration.
        QCOMPARE(field(written[0], "DATUM").toDate(), f.clock.today().addDays(-1));
        // Automatic time entry is on, yet the planned 07:00 is kept; the clock fills in just where
        // the plan has no time.
        QCOMPARE(field(written[0], "Beginn").toTime(), QTime(7, 0));
        QCOMPARE(field(written[0], "Dauer").toInt(), 25);
        QCOMPARE(field(written[0], "KUERZEL").toString(), QStringLiteral("SB"));
        QCOMPARE(field(written[0], "Erledvon").toString(), QStringLiteral("SB"));
        QCOMPARE(field(written[0], "KBZ").toString(), QStringLiteral("Müller, Erna"));
        QCOMPARE(field(written[0], "Schicht").toString(), kEarly);
        QCOMPARE(field(written[0], "INTLSTNR").toInt(), 101);
        // Without a time the moment of saving is taken; without a duration the catalogue's.
        QCOMPARE(field(written[1], "Beginn").toTime(), QTime(9, 41));
        QCOMPARE(field(written[1], "Dauer").toInt(), 12);

        // Both are marked confirmed and gone from the list and from the next filter.
        QCOMPARE(list.table().recordCount(), 3);
        QVERIFY(list.SetPlanTABFilter(f.planned, {1, 2}, {kEarly, kLate}, f.clock.today()));
        QCOMPARE(f.keys(list.buttonItems(false, f.clock.today())), QList<int>({2, 8, 3}));
        // Service 1 is now selected and thus hidden by the filter itself, so the filter is taken
        // off before the record is looked up.
        f.planned.setFiltered(false);
        QVERIFY(f.planned.locate(QStringLiteral("INTNR"), 1));
        QCOMPARE(f.planned.value(u"SELECTED").toBool(), true);
    }
};

// These tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TstPlanWorkList)
#include "tst_planworklist.moc"
