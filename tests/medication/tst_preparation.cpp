// Medication preparation on real tables: which orders become preparation records, the
// shadow copy's already-prepared test, the stock test, the MS lock, the button list,
// signing and booking, and the page's steps.
#include "medfixture.h"

#include "medication/preparation.h"
#include "medication/preparationpage.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace trovix;
using namespace trovix::medication;
using trovix::test::MedFixture;
using trovix::test::OrderSpec;
using trovix::test::StockSpec;

// QTest carries the table's rows as QVariant values, so addColumn and QFETCH need OrderSpec to be
// a registered metatype. The macro has to stand at global scope and before the first use of the
// type as a column.
Q_DECLARE_METATYPE(OrderSpec)

namespace {

// Serves both as the medication group and as the time of day, since both selections accept the
// same word for no restriction. The label of the first button is checked against the same text.
const QString kAlle = QStringLiteral("alle");

// Runs one complete build with a MedPreparation of its own, so consecutive calls share nothing but
// the fixture and its tables. What a second call finds already prepared must therefore have come
// from the table. The default QDate is invalid and stands for the fixture's today. The result is
// the plain int of BuildMedStellList, which is why callers cast the enumerators before comparing.
int build(MedFixture &f, const QString &group, const QString &time, const QDate &day = {})
{
    MedPreparation p(f.environment());
    p.setSettings(day.isValid() ? day : f.today(), group, time);
    return p.BuildMedStellList();
}

// The rows are keyed by upper-case column names, so the lookup folds the name first; code that
// calls value() directly has to spell the key in capitals itself. A null becomes an empty string,
// which makes null and empty text indistinguishable here. Tests that care about the difference ask
// data::isNull instead.
QString str(const QMap<QString, data::Value> &row, const char *field)
{
    const data::Value v = row.value(QString::fromLatin1(field).toUpper());
    return data::isNull(v) ? QString() : v.toString();
}

// The dose columns of a preparation record, "Morgens|Mittags|...|Z4".
QString doses(const QMap<QString, data::Value> &row)
{
    // Joining eight entries gives seven bars, whatever is filled, so the position of a dose tells
    // its column. A dose of 1 in the morning, 1 in the evening and 2 at Z1 gives "1||1||2|||".
    QStringList out;
    for (const char *f : {"Morgens", "Mittags", "Abends", "Nachts", "Z1", "Z2", "Z3", "Z4"})
        out << str(row, f);
    return out.join(QLatin1Char('|'));
}

} // namespace

// Each private slot is run by QTest as a test, and a slot with the suffix _data supplies the rows
// for its namesake. The test functions each create their own MedFixture, so none depends on
// tables, locks or messages left by another and their order does not matter.
class TstPreparation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- which orders are prepared -----------------------------------------------------

    void whichOrders_data()
    {
        // QFETCH finds a column by its name and exact type, so these declarations and the fetches
        // in whichOrders have to be changed together. The values of a row are streamed in the
        // order of the columns.
        QTest::addColumn<OrderSpec>("order");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("prepared");
        // The unchanged order is the reference row: it must be prepared under the widest
        // selection. The later specs are copies that differ in one aspect, so a failing row points
        // to the rule that broke.
        OrderSpec o;
        QTest::newRow("open-ended") << o << kAlle << kAlle << true;
        OrderSpec noVon = o;
        noVon.vonOffset = OrderSpec::kNoDate;
        QTest::newRow("empty VON is never prepared") << noVon << kAlle << kAlle << false;
        OrderSpec future = o;
        future.vonOffset = 1;
        QTest::newRow("starts tomorrow") << future << kAlle << kAlle << false;
        OrderSpec startsToday = o;
        // Offsets count days from the fixture's today. Together with the neighbouring rows this
        // pins both ends of the period as inclusive: VON on the day counts and one day later does
        // not, BIS on the day counts and one day earlier does not.
        startsToday.vonOffset = 0;
        QTest::newRow("starts today") << startsToday << kAlle << kAlle << true;
        OrderSpec endsToday = o;
        endsToday.bisOffset = 0;
        QTest::newRow("BIS equal to the day") << endsToday << kAlle << kAlle << true;
        OrderSpec endedYesterday = o;
        endedYesterday.bisOffset = -1;
        QTest::newRow("ended yesterday") << endedYesterday << kAlle << kAlle << false;
        OrderSpec stopped = o;
        stopped.stoppedBy = QStringLiteral("Dr. Weber");
        QTest::newRow("stopped") << stopped << kAlle << kAlle << false;
        OrderSpec cancelled = o;
        cancelled.storno = QStringLiteral("12");
        QTest::newRow("cancelled") << cancelled << kAlle << kAlle << false;
        OrderSpec asNeeded = o;
        asNeeded.group = QStringLiteral("C");
        QTest::newRow("group C never under alle") << asNeeded << kAlle << kAlle << false;
        // Shows that "sonstige" is not a catch-all: it takes group I, as a later row checks, but
        // leaves group C out just as "alle" does.
        QTest::newRow("group C under no group") << asNeeded << QStringLiteral("sonstige") << kAlle << false;
        QTest::newRow("A under Medikation allg.") << o << QStringLiteral("Medikation allg.") << kAlle << true;
        QTest::newRow("A not under Tropfen") << o << QStringLiteral("Tropfen") << kAlle << false;
        OrderSpec drops = o;
        drops.group = QStringLiteral("G");
        QTest::newRow("G under Tropfen") << drops << QStringLiteral("Tropfen") << kAlle << true;
        OrderSpec injection = o;
        injection.group = QStringLiteral("E");
        QTest::newRow("E under Injektionen") << injection << QStringLiteral("Injektionen/Infusionen") << kAlle << true;
        OrderSpec other = o;
        other.group = QStringLiteral("I");
        QTest::newRow("I under sonstige") << other << QStringLiteral("sonstige") << kAlle << true;
        QTest::newRow("I under alle") << other << kAlle << kAlle << true;
        OrderSpec midday = o;
        // The position in the list is the time of day: index 0 is the morning, index 1 midday. An
        // empty first entry with "1" after it is thus an order with a midday dose only, which must
        // not appear when the morning is prepared.
        midday.doses = {QString(), QStringLiteral("1")};
        QTest::newRow("no morning dose") << midday << kAlle << QStringLiteral("morgens") << false;
        QTest::newRow("midday dose") << midday << kAlle << QStringLiteral("mittags") << true;
        OrderSpec night = o;
        night.doses = {QString(), QString(), QString(), QStringLiteral("1")};
        QTest::newRow("zur Nacht reads Nachts") << night << kAlle << QStringLiteral("zur Nacht") << true;
        OrderSpec z3 = o;
        // Index 6 is the seventh dose column, Z3. The six empty entries before it make sure that a
        // mapping shifted by one column finds no dose and fails the row.
        z3.doses = {QString(), QString(), QString(), QString(), QString(), QString(), QStringLiteral("1")};
        QTest::newRow("Z3 reads Reserve3") << z3 << kAlle << QStringLiteral("Z3") << true;
        OrderSpec noDose = o;
        // An order valid on the day but without a dose gives no record even when all times are
        // selected, so validity alone is not enough.
        noDose.doses = {};
        QTest::newRow("no dose at all") << noDose << kAlle << kAlle << false;
        // 10.03.2025 is a Monday.
        OrderSpec everyThird = o;
        everyThird.intervall = QStringLiteral("T");
        everyThird.tage = QStringLiteral("3");
        // The interval counts from VON. Six days after VON, 6 mod 3 is 0 and the order is due;
        // with the five days of the next row the remainder is 2 and it is not. newRow stores a
        // copy of the spec, so changing it between rows leaves the earlier row as it was.
        everyThird.vonOffset = -6;
        QTest::newRow("every third day, its day") << everyThird << kAlle << kAlle << true;
        everyThird.vonOffset = -5;
        QTest::newRow("every third day, not its day") << everyThird << kAlle << kAlle << false;
        OrderSpec weekly = o;
        weekly.intervall = QStringLiteral("W");
        weekly.tage = QStringLiteral("1");
        // Weekday numbers start with 1 for Monday, as in QDate::dayOfWeek. The day prepared is a
        // Monday, so {1} matches, while {2, 4} names only other days and must not.
        weekly.weekdays = {1};
        QTest::newRow("weekly on Monday") << weekly << kAlle << kAlle << true;
        weekly.weekdays = {2, 4};
        QTest::newRow("weekly on Tuesday and Thursday") << weekly << kAlle << kAlle << false;
        OrderSpec fortnightly = weekly;
        fortnightly.weekdays = {1};
        fortnightly.tage = QStringLiteral("2");
        // With an interval of two weeks the matching weekday is not sufficient. VON seven days
        // back is one week and 1 mod 2 is 1, so this Monday is the week between; fourteen days
        // back is two weeks with remainder 0, and the order is due.
        fortnightly.vonOffset = -7;
        QTest::newRow("every second week, the week between") << fortnightly << kAlle << kAlle << false;
        fortnightly.vonOffset = -14;
        QTest::newRow("every second week, its week") << fortnightly << kAlle << kAlle << true;
    }
    // Besides the result, the number of records is compared, so a wrong return value and a wrongly
    // written record are told apart. The lock checks at the end run for both outcomes: a build
    // that finds nothing has to release the MS lock and remove its file just like one that wrote
    // records.
    void whichOrders()
    {
        QFETCH(OrderSpec, order);
        QFETCH(QString, group);
        QFETCH(QString, time);
        QFETCH(bool, prepared);
        MedFixture f;
        f.writeStation({});
        f.writeOrders({order});
        const int result = build(f, group, time);
        QCOMPARE(result, prepared ? int(MedPreparation::Prepared) : int(MedPreparation::NothingToPrepare));
        QCOMPARE(f.prepared().size(), prepared ? 1 : 0);
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MS));
        QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK")));
    }

    void recordCopiesTheOrder()
    {
        MedFixture f;
        // The seconds are set on purpose: ZEIT is expected as 18:42, so the record keeps the time
        // to the minute only.
        f.clock.set(QDateTime(f.today(), QTime(18, 42, 17)));
        f.writeStation({});
        OrderSpec o;
        o.bnr = 2;
        o.medikament = QStringLiteral("Oxycodon 10 mg");
        o.doses = {QStringLiteral("1"), QString(), QStringLiteral("1"), QString(), QStringLiteral("2")};
        o.btm = true;
        o.einheit = QStringLiteral("Tbl.");
        o.bisOffset = 5;
        o.medId = QStringLiteral("108");
        f.writeOrders({o});
        // Preparing for tomorrow separates two values that are otherwise equal: DATUM must be the
        // day the medication is meant for, while ZEIT comes from the clock at the moment of the
        // build.
        const QDate tomorrow = f.today().addDays(1);
        QCOMPARE(build(f, kAlle, kAlle, tomorrow), int(MedPreparation::Prepared));
        const auto rows = f.prepared();
        QCOMPARE(rows.size(), 1);
        const auto &r = rows.first();
        QCOMPARE(r.value("DATUM").toDate(), tomorrow);
        QCOMPARE(r.value("ZEIT").toTime(), QTime(18, 42));
        QCOMPARE(r.value("BNR").toInt(), 2);
        QCOMPARE(str(r, "KBZ"), QStringLiteral("Schäfer, Heinrich"));
        QCOMPARE(r.value("VON").toDate(), f.today().addDays(-30));
        QCOMPARE(r.value("BIS").toDate(), f.today().addDays(5));
        QCOMPARE(r.value("MEDID").toInt(), 108);
        QCOMPARE(str(r, "Medikament"), QStringLiteral("Oxycodon 10 mg"));
        QCOMPARE(str(r, "MedEinheit"), QStringLiteral("Tbl."));
        QCOMPARE(r.value("BTM").toBool(), true);
        // The doses come through unchanged and in their own columns, and the times the order
        // leaves empty stay empty instead of becoming 0.
        QCOMPARE(doses(r), QStringLiteral("1||1||2|||"));
        QVERIFY(str(r, "ErledVon").isEmpty());
        // INTNR is the key by which buttons and SaveGestMed refer to the record. A positive number
        // also keeps it apart from -1, the key of the "alle" button.
        QVERIFY(r.value("INTNR").toInt() > 0);
    }

    void singleTimeCopiesOnlyItsColumn()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec o;
        // Eight different doses make a mix-up of columns visible: "zur Nacht" may only bring over
        // the 4 and Z2 only the 6. The second build still appends its record, because the first
        // one covers another time of the same order.
        o.doses = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, QStringLiteral("zur Nacht")), int(MedPreparation::Prepared));
        QCOMPARE(build(f, kAlle, QStringLiteral("Z2")), int(MedPreparation::Prepared));
        const auto rows = f.prepared();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(doses(rows[0]), QStringLiteral("|||4||||"));
        QCOMPARE(doses(rows[1]), QStringLiteral("|||||6||"));
    }

    // --- the already-prepared test ---------------------------------------------------------

    void morningThenMiddayThenAll()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec o;
        // Two times make two single builds necessary, each adding a record with one filled column.
        // The build for all times afterwards must recognise the order although no single record
        // holds both doses: the midday dose is found in one, the morning dose in the other.
        o.doses = {QStringLiteral("1"), QStringLiteral("1")};
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, QStringLiteral("morgens")), int(MedPreparation::Prepared));
        QCOMPARE(build(f, kAlle, QStringLiteral("mittags")), int(MedPreparation::Prepared));
        auto rows = f.prepared();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(doses(rows[0]), QStringLiteral("1|||||||"));
        QCOMPARE(doses(rows[1]), QStringLiteral("|1||||||"));
        // "alle" finds them: nothing appended, and still something to prepare.
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        // Prepared does not mean that something was appended. The two unsigned records from before
        // are still waiting, so the result stays Prepared while appendedCount is 0. The counter
        // belongs to the MedPreparation object, which is why this build does not go through the
        // helper.
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QCOMPARE(p.appendedCount(), 0);
        QCOMPARE(f.prepared().size(), 2);
        // Each single time again: nothing either.
        QCOMPARE(build(f, kAlle, QStringLiteral("morgens")), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 2);
    }

    // The reverse direction: a record written for all times holds the midday dose too, so a later
    // build for midday alone finds it there and appends nothing.
    void allCountsForEverySingleTime()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec o;
        o.doses = {QStringLiteral("1"), QStringLiteral("1")};
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(build(f, kAlle, QStringLiteral("mittags")), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 1);
    }

    void changedDoseIsPreparedAgain()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec o;
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, QStringLiteral("morgens")), int(MedPreparation::Prepared));
        // Writing the orders again replaces the dose 1 by 2 for the same resident and medication.
        // The existing record no longer matches, so the comparison must include the dose itself
        // and not just whether the time is filled. The old record is left in the table, hence two.
        o.doses = {QStringLiteral("2")};
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, QStringLiteral("morgens")), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 2);
    }

    void cancelledPreparationDoesNotCount()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        // The number of the first record is kept so that the test can later tell which of the two
        // records the button belongs to; both have the same resident, medication and dose.
        const int first = f.prepared().first().value("INTNR").toInt();
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), first, QStringLiteral("STORNOID"),
                 QStringLiteral("3"));
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QCOMPARE(p.appendedCount(), 1);
        // The buttons offer the new record only: a cancelled preparation is no
        // medication to prepare.
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList buttons = p.GenMedStellSelectButtons();
        // Two items are the "alle" button and one medication. Counting alone would also pass if
        // the cancelled record were offered in place of the new one, so the key is compared as
        // well.
        QCOMPARE(buttons.items.size(), 2);
        QVERIFY(buttons.items[1].key != first);
    }

    // The day is part of the already-prepared test: the same order with the same dose gets a
    // second record when it is built for tomorrow.
    void anotherDayIsAnotherList()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(build(f, kAlle, kAlle, f.today().addDays(1)), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 2);
    }

    // Signed records still count as prepared, so the second build appends nothing. As no unsigned
    // record is left either, the result is NothingToPrepare, in contrast to a build that finds its
    // earlier records still open.
    void everythingSignedIsNothingToPrepare()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), f.prepared().first().value("INTNR"),
                 QStringLiteral("ErledVon"), QStringLiteral("MK"));
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::NothingToPrepare));
        QCOMPARE(f.prepared().size(), 1);
    }

    void absentResidentsAreSkippedWithThePresenceCheck()
    {
        MedFixture f;
        OrderSpec a;
        OrderSpec b;
        b.bnr = 2;
        f.writeOrders({a, b});
        // Absence is entered per resident and day. Both residents have a valid order, so the
        // missing second record can only come from the presence check.
        f.absent.insert({2, f.today()});
        f.writeStation({13});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 1);
        QCOMPARE(f.prepared().first().value("BNR").toInt(), 1);
        // Without KZ13 the calendar is not asked.
        f.writeStation({});
        // The absence is still entered, but with the flag gone the build no longer looks at it.
        // The first resident's record is found again and only the second resident's is appended,
        // which brings the total from one to two.
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 2);
    }

    // The order is valid in itself, but its BNR 77 belongs to none of the fixture's residents.
    // Orders are prepared for the known residents only, so a leftover row in the orders table has
    // no effect.
    void ordersOfOtherResidentsAreNotPrepared()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec stranger;
        stranger.bnr = 77;
        f.writeOrders({stranger});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::NothingToPrepare));
        QVERIFY(f.prepared().isEmpty());
    }

    // --- stock ---------------------------------------------------------------------------

    void stockTest_data()
    {
        QTest::addColumn<QStringList>("doses");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("bisOffset");
        // A QVariant column, because some rows need no stock record at all; an invalid value
        // stands for that and is different from a stock of 0.
        QTest::addColumn<QVariant>("bestand");
        QTest::addColumn<bool>("ok");
        const QVariant none;
        // The doses of the day are added up and compared with the stock. 1 + 1 = 2 is covered by
        // exactly 2.0, so equality passes, while the 1.5 of the next row is too little.
        QTest::newRow("enough") << QStringList{"1", "1"} << kAlle << OrderSpec::kNoDate << QVariant(2.0) << true;
        QTest::newRow("too little") << QStringList{"1", "1"} << kAlle << OrderSpec::kNoDate << QVariant(1.5) << false;
        QTest::newRow("no stock record") << QStringList{"1"} << kAlle << OrderSpec::kNoDate << none << false;
        // The stock test reads "1/2" as 0.5, which 0.5 in stock just covers. The button list
        // treats the same text as an error when its strong check is on, so the two must not be
        // assumed to judge a dose alike.
        QTest::newRow("half a tablet") << QStringList{"1/2"} << kAlle << OrderSpec::kNoDate << QVariant(0.5) << true;
        // An amount of 0 would be covered by whatever is in stock, yet the test has to fail:
        // without a countable dose there is nothing to confirm. The text row below ends the same
        // way because "1 Tbl." counts as 0.
        QTest::newRow("dose 0 never passes") << QStringList{"0"} << kAlle << OrderSpec::kNoDate << QVariant(10.0)
                                             << false;
        QTest::newRow("a text counts 0") << QStringList{"1 Tbl."} << kAlle << OrderSpec::kNoDate << QVariant(10.0)
                                         << false;
        QTest::newRow("one time of an open order") << QStringList{"1", "1"} << "morgens" << OrderSpec::kNoDate
                                                    << QVariant(1.0) << true;
        // Same doses, time and stock as the row before; only the end date differs. The open order
        // needs just the morning's 1, the order with an end needs 1 + 1 = 2, and 1.0 in stock no
        // longer covers that.
        QTest::newRow("an order with an end needs the whole day") << QStringList{"1", "1"} << "morgens" << 10
                                                                   << QVariant(1.0) << false;
        QTest::newRow("negative stock") << QStringList{"1"} << kAlle << OrderSpec::kNoDate << QVariant(-4.0) << false;
        // A value far beyond a plausible amount is treated as damaged and not as plenty, so the
        // test fails although the number is larger than the dose.
        QTest::newRow("damaged stock") << QStringList{"1"} << kAlle << OrderSpec::kNoDate << QVariant(1e15) << false;
    }
    // The station keeps the fixture's default here, which has stock management switched on; with
    // an empty flag list BESTANDOK would stay blank. A failed stock test does not stop the build:
    // the record is written in each row and only its BESTANDOK differs.
    void stockTest()
    {
        QFETCH(QStringList, doses);
        QFETCH(QString, time);
        QFETCH(int, bisOffset);
        QFETCH(QVariant, bestand);
        QFETCH(bool, ok);
        MedFixture f;
        OrderSpec o;
        o.doses = doses;
        o.bisOffset = bisOffset;
        f.writeOrders({o});
        if (bestand.isValid())
            f.writeStock({{1, 101, bestand}});
        QCOMPARE(build(f, kAlle, time), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().first().value("BESTANDOK").toBool(), ok);
    }

    // Blank means that the stock was not tested, false that the test failed. The two must stay
    // apart, since reading a null with toBool would also give false and hide the difference.
    void withoutStockManagementBestandOkStaysBlank()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QVERIFY(data::isNull(f.prepared().first().value("BESTANDOK")));
    }

    // The second build appends nothing, but it has to repeat the stock test for the record already
    // there and write the new result into it. Otherwise a medication once marked as missing would
    // stay so after the delivery.
    void stockThatArrivesLaterIsSeenByTheNextBuild()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().first().value("BESTANDOK").toBool(), false);
        f.writeStock({{1, 101, 30.0}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 1);
        QCOMPARE(f.prepared().first().value("BESTANDOK").toBool(), true);
    }

    // Unlike the orders and the preparations, the stock table is not required for a build. Its
    // absence leads to a message and to BESTANDOK false, and the record is written all the same.
    void missingStockTableFailsTheTestAndSaysSo()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        f.removeTable(QStringLiteral("PD_MedBestand.DB"));
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().first().value("BESTANDOK").toBool(), false);
        QVERIFY(f.prompter.texts().join(u'\n').contains(MedPreparation::stockTableMissingText()));
    }

    // --- bad input -------------------------------------------------------------------------

    void medIdThatIsNoNumber()
    {
        MedFixture f;
        OrderSpec o;
        // An unreadable medication number does not drop the order. The record gets a null MEDID,
        // which cannot match a stock record, so BESTANDOK is false. The message has to name
        // resident, medication and the raw text so that the order can be found and corrected.
        o.medId = QStringLiteral("abc");
        o.medikament = QStringLiteral("Pantoprazol 40 mg");
        f.writeOrders({o});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        const auto rows = f.prepared();
        QCOMPARE(rows.size(), 1);
        QVERIFY(data::isNull(rows.first().value("MEDID")));
        QCOMPARE(rows.first().value("BESTANDOK").toBool(), false);
        const QString shown = f.prompter.texts().join(u'\n');
        QVERIFY2(shown.contains(QStringLiteral("Müller, Erna: Pantoprazol 40 mg")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("\"abc\"")), qPrintable(shown));
    }

    void damagedDatesAreLeftOutAndTold()
    {
        MedFixture f;
        f.writeStation({});
        demo::NamedRow row = MedFixture::orderRow(OrderSpec{}, 1, f.today());
        // A table of another variant keeps VON as text.
        demo::TableDef def = demo::tables::pdArztVer();
        // The column has to change its type before the word can be stored in it, so the table is
        // written from an altered copy of the definition. The row is built by the fixture first
        // and only its VON value is exchanged, leaving the remaining fields valid.
        def.fields.replace(QStringLiteral("VON:@"), QStringLiteral("VON:A20"));
        for (auto &field : row) {
            if (field.first == QLatin1String("VON"))
                field.second = QStringLiteral("gestern");
        }
        QVERIFY(f.write(def, {row}));
        // A start date that cannot be read is handled like a missing one, the order is not
        // prepared. The difference is the message, which keeps a damaged order from vanishing
        // unnoticed.
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::NothingToPrepare));
        QVERIFY(f.prepared().isEmpty());
        QVERIFY(f.prompter.texts().join(u'\n').contains(QStringLiteral("ungültiges Datum")));
    }

    void missingTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("preparations") << "PD_MedStell.DB"
                                      << "Die Datei Medikamentenstellliste wurde nicht gefunden. Abbruch!";
        QTest::newRow("orders") << "PD_ARZTVER.DB" << "Die Datei Ärztliche Verordnungen wurde nicht gefunden. Abbruch!";
    }
    // Both tables are indispensable, so the build gives Aborted and not NothingToPrepare.
    // Comparing the whole list of texts makes sure that exactly one message appears, and the last
    // check that the early exit leaves no lock file behind to block other terminals.
    void missingTables()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        f.removeTable(file);
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Aborted));
        QCOMPARE(f.prompter.texts(), QStringList{message});
        QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Error);
        QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK")));
    }

    void nameTooLongForItsFieldIsNotPreparedCut()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec fine;
        OrderSpec longName;
        longName.bnr = 2;
        // Index 1 is the resident with BNR 2. A name of 60 characters does not fit the record's
        // field, and a shortened one could be taken for somebody else. The record is therefore
        // left out and the full name is told, while the other resident's order is prepared as
        // usual.
        f.residents[1].kbz = QString(60, u'x');
        f.writeOrders({fine, longName});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 1);
        QVERIFY(f.prompter.texts().join(u'\n').contains(QString(60, u'x')));
    }

    // --- the MS lock ------------------------------------------------------------------------

    void heldElsewhereIsRefused_data()
    {
        // Preparation and administration record share the one MS lock, so either of them running
        // elsewhere blocks this build. The range in the lock file only decides which operation the
        // message names.
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("operation");
        QTest::newRow("preparation") << "RangeA" << "Übernahme aus ärztl. Verordnung";
        QTest::newRow("administration record") << "RangeB" << "Übernahme gest. Medikamente";
    }
    void heldElsewhereIsRefused()
    {
        QFETCH(QString, range);
        QFETCH(QString, operation);
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        // Imitates the file another terminal leaves behind. The message takes the user and the
        // range from this line, so the text has to keep the separators and the order of these
        // parts.
        const QByteArray line = QByteArray(38, '_') + "MK_" + range.toLatin1()
                                + "_Terminal-ID#00000002: Lock-Datei (...) angelegt von Benutzer MK am/um ...";
        QVERIFY(test::writeBytes(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK"), line));
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Aborted));
        QCOMPARE(f.prompter.texts(),
                 QStringList{QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses "
                                            "Bereichs wird das Programm \"")
                             + operation + QStringLiteral("\" von Benutzer \"MK\" ausgeführt. Bitte versuchen Sie es "
                                                          "später erneut.")});
        // The notice closes by itself after 10000 ms, so an unattended terminal does not stay
        // stuck on it.
        QCOMPARE(f.prompter.shown.first().closeMs, 10000);
        QVERIFY(f.prepared().isEmpty());
        // The other terminal's file stays.
        QCOMPARE(test::readBytes(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK")), line);
    }

    void lockSwitchedOffTakesNoFile()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        const QByteArray line = QByteArray(38, '_') + "MK_RangeB_Terminal-ID#00000002: ...";
        QVERIFY(test::writeBytes(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK"), line));
        // With locking disabled the file of the other terminal is still in the folder but is not
        // honoured, and the build runs through to a record.
        f.locks.setEnabled(false);
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        QCOMPARE(f.prepared().size(), 1);
    }

    void progressFollowsTheResidents()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        QStringList seen;
        medication::MedEnvironment env = f.environment();
        env.progress.open = [&](const QString &title, int max) { seen << QStringLiteral("open %1 %2").arg(title).arg(max); };
        // The second number records whether the MS lock is held at that moment. "step 2 1" is the
        // second resident with the lock held, so the expected list also proves that the lock
        // covers the whole walk through the residents.
        env.progress.step = [&](int at) {
            seen << QStringLiteral("step %1 %2").arg(at).arg(f.locks.isHeld(data::WorkLocks::Kind::MS));
        };
        env.progress.close = [&] { seen << QStringLiteral("close"); };
        MedPreparation p(env);
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        // There is one step per resident, three in the fixture, although only one of them has an
        // order. Progress thus measures the residents visited and not the records written, and
        // close has to come last.
        QCOMPARE(seen, QStringList({"open Bitte warten ... ermittle Medikamente/Gabezeiten. 3", "step 1 1", "step 2 1",
                                    "step 3 1", "close"}));
        // One resident: no window.
        seen.clear();
        // The environment is used again after the list is cut to one resident. The build must see
        // the shorter list and then open no progress window, so none of the three callbacks may
        // fire.
        f.residents = {f.residents.first()};
        MedPreparation one(env);
        one.setSettings(f.today(), kAlle, QStringLiteral("mittags"));
        one.BuildMedStellList();
        QVERIFY(seen.isEmpty());
    }

    // --- the button list ---------------------------------------------------------------------

    void buttons_data()
    {
        QTest::addColumn<QStringList>("doses");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<QString>("doseLine");       // empty: no button
        QTest::addColumn<int>("errors");
        QTest::newRow("two times") << QStringList{"1", "1"} << false << "|mo: 1||mi: 1|" << 0;
        QTest::newRow("all eight") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << false
                                   << "|mo: 1||mi: 2||ab: 3||zN: 4||Z1: 5||Z2: 6||Z3: 7||Z4: 8|" << 0;
        // A dose of 0 is dropped from the button's last line. If nothing remains, as in the next
        // row, the medication gets no button at all, but that is not counted as an error.
        QTest::newRow("0 is left out") << QStringList{"1", "0"} << false << "|mo: 1|" << 0;
        QTest::newRow("only 0") << QStringList{"0"} << false << "" << 0;
        QTest::newRow("1/2 without the check") << QStringList{"1/2"} << false << "|mo: 1/2|" << 0;
        QTest::newRow("1/2 with the check") << QStringList{"1/2"} << true << "" << 1;
        // The strong check works per dose, the error count per medication. "1/2" is left out and
        // "1" remains, so there is still a button and the count stays 0; only a medication that
        // loses its last dose this way adds to it.
        QTest::newRow("1/2 and 1 with the check") << QStringList{"1/2", "1"} << true << "|mi: 1|" << 0;
        QTest::newRow("text with the check") << QStringList{"1 Tbl."} << true << "" << 1;
        QTest::newRow("0 with the check is no error") << QStringList{"0"} << true << "" << 0;
        // Without the strong check the text is shown as it was entered, and only an empty entry or
        // 0 is left out.
        QTest::newRow("dash is a dose") << QStringList{"-"} << false << "|mo: -|" << 0;
    }
    void buttons()
    {
        QFETCH(QStringList, doses);
        QFETCH(bool, strong);
        QFETCH(QString, doseLine);
        QFETCH(int, errors);
        MedFixture f;
        f.writeStation({});
        f.strongCheck = strong;
        OrderSpec o;
        o.doses = doses;
        o.medikament = QStringLiteral("Ramipril 5 mg");
        f.writeOrders({o});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        // The build succeeds in each row, including those that end without a button: whether a
        // record is written and whether it can be offered are separate decisions. The work table
        // has to be filled after the build and before the buttons are generated, as they are made
        // from it.
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList list = p.GenMedStellSelectButtons();
        QCOMPARE(list.range, grids::Range::MedsToPrepare);
        QCOMPARE(list.items.first().label, QStringLiteral("alle"));
        // The first item is there even when no medication follows. Its key -1 belongs to no
        // record, so code that walks the keys must be prepared to meet it.
        QCOMPARE(list.items.first().key, -1);
        QCOMPARE(p.errorCount(), errors);
        if (doseLine.isEmpty()) {
            QCOMPARE(list.items.size(), 1);
            QVERIFY(!list.hasMedications());
            return;
        }
        QCOMPARE(list.items.size(), 2);
        const MedButtonItem &b = list.items[1];
        // The label has three lines: resident, medication with its unit in brackets, and the
        // doses. The key must be the INTNR of the record, because saving finds the record by it.
        QCOMPARE(b.label, QStringLiteral("Müller, Erna\nRamipril 5 mg (Tbl.)\n") + doseLine);
        QCOMPARE(b.hint, QStringLiteral("Müller, Erna"));
        QCOMPARE(b.key, f.prepared().first().value("INTNR").toInt());
    }

    void markersAndRows()
    {
        MedFixture f;   // stock management on
        OrderSpec narcotic;
        narcotic.bnr = 2;
        narcotic.medikament = QStringLiteral("Oxycodon 10 mg");
        narcotic.medId = QStringLiteral("108");
        narcotic.btm = true;
        OrderSpec stocked;
        stocked.bnr = 2;
        stocked.medikament = QStringLiteral("Metformin 500 mg");
        stocked.medId = QStringLiteral("105");
        OrderSpec first;
        first.medikament = QStringLiteral("Ramipril 5 mg");
        // The orders are stored with resident 2 first, so the expected order of the buttons cannot
        // come from the order of the table and must come from sorting.
        f.writeOrders({narcotic, stocked, first});
        // Only the two medications of resident 2 are in stock. Resident 1 has none, so exactly one
        // button must carry the second marker.
        f.writeStock({{2, 105, 30.0}, {2, 108, 10.0}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList list = p.GenMedStellSelectButtons();
        QCOMPARE(list.items.size(), 4);
        // KBZ order: Müller before Schäfer, and a new row for Schäfer.
        QCOMPARE(list.items[1].hint, QStringLiteral("Müller, Erna"));
        // A group break starts a new row where the resident changes. The first medication has
        // nobody before it, so it does not break; resident 2 breaks once, on the first of the two
        // buttons.
        QVERIFY(!list.items[1].groupBreak);
        QVERIFY(!list.items[1].narcotic);
        QVERIFY(list.items[1].secondMarker);                  // no stock: yellow
        QCOMPARE(list.items[1].dateCode(), grids::kMedMarkerOn);
        QCOMPARE(list.items[2].hint, QStringLiteral("Schäfer, Heinrich"));
        QVERIFY(list.items[2].groupBreak);
        QVERIFY(!list.items[3].groupBreak);
        for (int i : {2, 3}) {
            // The order of the two medications within one resident is not fixed by this test, so
            // the label tells which of them is the narcotic.
            const bool isNarcotic = list.items[i].label.contains(QLatin1String("Oxycodon"));
            QCOMPARE(list.items[i].narcotic, isNarcotic);
            // The markers reach the grid through fields meant for other things: the narcotic one
            // through the shift code, the one for missing stock through the date code. They are
            // independent of each other, and a stocked narcotic shows only the first.
            QCOMPARE(list.items[i].shiftCode(), isNarcotic ? grids::kMedMarkerOn : 0);
            QVERIFY(!list.items[i].secondMarker);
        }
        QCOMPARE(MedPreparation::stockHintText(),
                 QStringLiteral("Hinweis: Medikamte mit gelber Markierung sind entweder nicht im Bestand oder deren "
                                "Verfallsdatum wurde überschritten. Diese Medikamente können nicht gestellt werden!"));
    }

    // --- saving --------------------------------------------------------------------------------

    void savingSignsAndBooksOnce()
    {
        MedFixture f;
        OrderSpec o;
        // The doses add up to 1 + 0.5 = 1.5, so the booking has to bring the stock from 10.0 to
        // 8.5. The fraction also shows that booking reads "1/2" as the stock test does.
        o.doses = {QStringLiteral("1"), QStringLiteral("1/2")};
        f.writeOrders({o});
        f.writeStock({{1, 101, 10.0}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList list = p.GenMedStellSelectButtons();
        // The key -1 comes along when "alle" is pressed too. It matches no record and must neither
        // be counted nor disturb the saving of the real key.
        const MedPreparation::Saved saved = p.SaveGestMed({-1, list.items[1].key});
        QCOMPARE(saved.signedCount, 1);
        QCOMPARE(saved.booked, 1);
        const auto r = f.prepared().first();
        QCOMPARE(str(r, "ErledVon"), QStringLiteral("SB"));
        QCOMPARE(r.value("BESTANDGEBUCHT").toBool(), true);
        QCOMPARE(f.bestand(1, 101), 8.5);
        // Booking also writes who changed the stock and when into the stock record, with the user
        // and the clock of the fixture.
        const auto s = f.stock().first();
        QCOMPARE(str(s, "Kuerzel"), QStringLiteral("SB"));
        QCOMPARE(s.value("DATUM").toDate(), f.today());
        QCOMPARE(s.value("ZEIT").toTime(), QTime(9, 15));
        // The same keys again: signed already, booked already.
        MedPreparation again(f.environment());
        again.setSettings(f.today(), kAlle, kAlle);
        // Saving works from the keys and the table alone, without a build or a filled work table.
        // The record is signed already, so it is reported with its signer, even though that is the
        // same user, and the stock stays at 8.5 instead of falling to 7.0.
        const MedPreparation::Saved twice = again.SaveGestMed({list.items[1].key});
        QCOMPARE(twice.signedCount, 0);
        QCOMPARE(twice.signedElsewhere, QStringList{QStringLiteral("Müller, Erna: Metoprolol 47,5 mg (von SB)")});
        QCOMPARE(f.bestand(1, 101), 8.5);
    }

    // A medication that failed the stock test still has a button, marked and selectable, but
    // choosing it has no effect: the record remains unsigned and no message appears.
    void withoutStockRecordNothingIsSaved()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList list = p.GenMedStellSelectButtons();
        QVERIFY(list.items[1].secondMarker);
        const MedPreparation::Saved saved = p.SaveGestMed({-1, list.items[1].key});
        QCOMPARE(saved.signedCount, 0);
        QVERIFY(str(f.prepared().first(), "ErledVon").isEmpty());
        QVERIFY(f.prompter.texts().isEmpty());
    }

    // A stock record exists on purpose. That it keeps its 10.0 shows that the station's setting
    // decides about booking and not the presence of a record; signing works without it.
    void withoutStockManagementSigningBooksNothing()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        f.writeStock({{1, 101, 10.0}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedPreparation::Saved saved = p.SaveGestMed({p.GenMedStellSelectButtons().items[1].key});
        QCOMPARE(saved.signedCount, 1);
        QCOMPARE(saved.booked, 0);
        QCOMPARE(f.bestand(1, 101), 10.0);
    }

    void signedMeanwhileElsewhereIsNotSignedAgain()
    {
        MedFixture f;
        f.writeStation({});
        OrderSpec a;
        OrderSpec b;
        b.bnr = 2;
        b.medikament = QStringLiteral("Simvastatin 20 mg");
        f.writeOrders({a, b});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const MedButtonList list = p.GenMedStellSelectButtons();
        QCOMPARE(list.items.size(), 3);
        // Another terminal signs Schäfer's meanwhile.
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), list.items[2].key,
                 QStringLiteral("ErledVon"), QStringLiteral("MK"));
        const MedPreparation::Saved saved = p.SaveGestMed({-1, list.items[1].key, list.items[2].key});
        QCOMPARE(saved.signedCount, 1);
        // The conflict concerns only its own record: the other key of the same call is signed
        // normally, and the collected conflicts end up in a single message.
        QCOMPARE(saved.signedElsewhere, QStringList{QStringLiteral("Schäfer, Heinrich: Simvastatin 20 mg (von MK)")});
        QCOMPARE(f.prompter.texts(), QStringList{MedPreparation::signedElsewhereText(saved.signedElsewhere)});
        const auto rows = f.prepared();
        QCOMPARE(str(rows[0], "ErledVon"), QStringLiteral("SB"));
        QCOMPARE(str(rows[1], "ErledVon"), QStringLiteral("MK"));
    }

    void cancelledMeanwhileIsNotSigned()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const int key = p.GenMedStellSelectButtons().items[1].key;
        // As with a foreign signature, the cancellation arrives after the list was shown. It is
        // reported in a list of its own, since nobody has signed the record and it must stay
        // unsigned.
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), key, QStringLiteral("STORNOID"),
                 QStringLiteral("5"));
        const MedPreparation::Saved saved = p.SaveGestMed({key});
        QCOMPARE(saved.signedCount, 0);
        QCOMPARE(saved.cancelledMeanwhile.size(), 1);
        QVERIFY(str(f.prepared().first(), "ErledVon").isEmpty());
    }

    void bookingTwiceFromTwoHandlesDeductsOnce()
    {
        // What two terminals do that sign and book the same record: the second finds it
        // booked under the record's lock.
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        f.writeStock({{1, 101, 10.0}});
        QCOMPARE(build(f, kAlle, kAlle), int(MedPreparation::Prepared));
        const int key = f.prepared().first().value("INTNR").toInt();
        f.update(QStringLiteral("PD_MedStell.DB"), QStringLiteral("INTNR"), key, QStringLiteral("ErledVon"),
                 QStringLiteral("SB"));
        const medication::MedEnvironment env = f.environment();
        MedStock first(env);
        MedStock second(env);
        data::PxTable a;
        data::PxTable b;
        QVERIFY(a.open(f.stationFolder(), QStringLiteral("PD_MedStell.DB")));
        QVERIFY(b.open(f.stationFolder(), QStringLiteral("PD_MedStell.DB")));
        // Both handles stand on the record before the first booking, so the second still has the
        // unbooked state from before. bookOnce therefore cannot rely on what the handle already
        // read, and has to look again once it holds the record's lock.
        QVERIFY(a.locate(QStringLiteral("INTNR"), key));
        QVERIFY(b.locate(QStringLiteral("INTNR"), key));
        // bookOnce leaves the amount to its caller and hands the record to this function. Here it
        // is the sum of the prepared doses, 1 for the default order, so one booking takes 10.0 to
        // 9.0 and a second would have left 8.0.
        const MedStock::AmountOf amount = [](const data::Dataset &r) {
            return std::optional<double>(SumDoses(preparedDoses(r)));
        };
        QCOMPARE(first.bookOnce(a, amount), MedStock::Booking::Booked);
        QCOMPARE(second.bookOnce(b, amount), MedStock::Booking::AlreadyBooked);
        QCOMPARE(f.bestand(1, 101), 9.0);
    }

    void damagedStockIsNotBookedAndTold()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        f.writeStock({{1, 101, 10.0}});
        MedPreparation p(f.environment());
        p.setSettings(f.today(), kAlle, kAlle);
        QCOMPARE(p.BuildMedStellList(), int(MedPreparation::Prepared));
        QVERIFY(p.FillMedStellWorkTab());
        const int key = p.GenMedStellSelectButtons().items[1].key;
        // The main program wrote a value nobody can count with since the list was built.
        demo::NamedRow row{{QStringLiteral("BNR"), 1}, {QStringLiteral("MedID"), 101},
                           {QStringLiteral("Bestand"), 5e12}};
        QVERIFY(f.write(demo::tables::pdMedBestand(), {row}));
        const MedPreparation::Saved saved = p.SaveGestMed({key});
        // Signing and booking can part: the signature stays although the booking was refused.
        // BESTANDGEBUCHT has to remain false then, and the damaged value is left as it is instead
        // of being reduced by the dose.
        QCOMPARE(saved.signedCount, 1);
        QCOMPARE(saved.booked, 0);
        QCOMPARE(saved.notBooked.size(), 1);
        QVERIFY(saved.notBooked.first().startsWith(QStringLiteral("Müller, Erna: Metoprolol 47,5 mg: Der Bestand")));
        QCOMPARE(f.prepared().first().value("BESTANDGEBUCHT").toBool(), false);
        QCOMPARE(f.bestand(1, 101), 5e12);
    }

    // --- the page ----------------------------------------------------------------------------

    void opening_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("entry");
        // From level 3 upwards medication can be prepared. Level 2 may only look, so the entry
        // part is hidden and the page starts on the history, which is visible at each of the three
        // levels.
        QTest::newRow("record") << 3 << true;
        QTest::newRow("full") << 4 << true;
        QTest::newRow("view only") << 2 << false;
    }
    void opening()
    {
        QFETCH(int, level);
        QFETCH(bool, entry);
        MedFixture f;
        PreparationPage page(f.environment());
        const PageOpening o = page.open(level);
        QCOMPARE(o.entryVisible, entry);
        QVERIFY(o.historyVisible);
        QCOMPARE(o.startsOnHistory, !entry);
        QCOMPARE(o.day, f.today());
        QCOMPARE(page.stepView().caption, QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        QVERIFY(!page.stepView().backEnabled);
        QVERIFY(page.stepView().nextEnabled);
        QVERIFY(page.stockHintsVisible());
    }

    void stepOneChecks_data()
    {
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("today") << 0 << kAlle << kAlle << true;
        QTest::newRow("tomorrow") << 1 << kAlle << QStringLiteral("morgens") << true;
        // Earlier days are refused, today is the first one accepted. The three refused rows give
        // the same message, which does not say which of the values was wrong.
        QTest::newRow("yesterday") << -1 << kAlle << kAlle << false;
        QTest::newRow("no group") << 0 << QString() << kAlle << false;
        QTest::newRow("no time") << 0 << kAlle << QString() << false;
    }
    void stepOneChecks()
    {
        QFETCH(int, dayOffset);
        QFETCH(QString, group);
        QFETCH(QString, time);
        QFETCH(bool, accepted);
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        PreparationPage page(f.environment());
        page.open(3);
        // The checks come before the build. For refused values the test therefore also expects an
        // empty preparation table, as no record may be left from a step that was not taken.
        const NextStep next = page.next(f.today().addDays(dayOffset), group, time);
        if (accepted) {
            QCOMPARE(next.outcome, NextStep::Outcome::Selection);
            QCOMPARE(page.stepView().caption,
                     QStringLiteral("Schritt 2 von 2 - Auswahl der zu stellenden Medikamente für den ")
                         + f.today().addDays(dayOffset).toString(QStringLiteral("dd.MM.yyyy")));
            QVERIFY(page.stepView().backEnabled);
            // Step 2 is left by saving or by going back, so there is no further step to go to. The
            // history follows the chosen day, so that both parts of the page show the same one.
            QVERIFY(!page.stepView().nextEnabled);
            QCOMPARE(page.historyTab().day(), f.today().addDays(dayOffset));
            return;
        }
        QCOMPARE(next.outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.")});
        QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Warning);
        QVERIFY(f.prepared().isEmpty());
    }

    // Finding nothing is no reason to leave the page: the user stays on step 1 and can choose
    // another group or time. A held lock, in contrast, gives Abandon.
    void nothingToPrepareStaysOnStepOne()
    {
        MedFixture f;
        f.writeStation({});
        PreparationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next(f.today(), kAlle, kAlle);
        QCOMPARE(next.outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(), QStringList{MedPreparation::nothingToPrepareText()});
        QCOMPARE(page.stepView().step, 1);
    }

    void onlyBrokenDosesShowsAnEmptyStepTwo()
    {
        MedFixture f;
        f.writeStation({});
        f.strongCheck = true;
        OrderSpec o;
        // The build writes a record for this order, so next() does not stop at nothing to prepare.
        // Only the strong check then rejects "1/2", and the page reaches step 2 without a
        // medication.
        o.doses = {QStringLiteral("1/2")};
        f.writeOrders({o});
        PreparationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next(f.today(), kAlle, kAlle);
        QCOMPARE(next.outcome, NextStep::Outcome::Selection);
        // The page removes the "alle" button as well, since there is nothing it could select.
        // GenMedStellSelectButtons itself would still return that one item.
        QVERIFY(next.buttons.items.isEmpty());
        // Both messages appear in this order: first that there is nothing to prepare, then why.
        // The number 1 in the second is the count of medications without a usable dose.
        QCOMPARE(f.prompter.texts(),
                 QStringList({MedPreparation::nothingToPrepareText(),
                              QStringLiteral("In insgesamt 1 Fällen konnte die Dosis eines Medikamentes nicht "
                                             "ermittelt werden, da diese fehlerhaft in den ärztlichen Verordnungen "
                                             "hinterlegt wurden (z.B 1/2 statt 0.5). Die Liste der nachfolgend "
                                             "angezeigten Medikamente ist somit unvollständig.")}));
        QCOMPARE(f.prompter.shown[1].closeMs, 10000);
    }

    // The lock is held for the administration record, not for another preparation, and still ends
    // the page. Unlike a wrong value on step 1 there is nothing the user could correct, so the
    // outcome is Abandon and not Stay.
    void lockHeldAbandonsThePage()
    {
        MedFixture f;
        f.writeOrders({OrderSpec{}});
        QVERIFY(test::writeBytes(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK"),
                                 QByteArray(38, '_') + "MK_RangeB_Terminal-ID#00000002: ..."));
        PreparationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.next(f.today(), kAlle, kAlle).outcome, NextStep::Outcome::Abandon);
    }

    void continueQuestion_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("backToStepOne");
        QTest::newRow("question off") << false << int(shell::ResultYes) << false;
        QTest::newRow("yes") << true << int(shell::ResultYes) << true;
        QTest::newRow("no") << true << int(shell::ResultNo) << false;
        // The value -1 means that no answer is prepared for the prompter. The question then falls
        // back to its unattended result, which is No, so the page closes.
        QTest::newRow("nobody answers") << true << -1 << false;
    }
    void continueQuestion()
    {
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(bool, backToStepOne);
        MedFixture f;
        f.writeStation({});
        f.continueQuestion = asked;
        f.writeOrders({OrderSpec{}});
        PreparationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next(f.today(), kAlle, kAlle);
        QCOMPARE(next.outcome, NextStep::Outcome::Selection);
        if (answer >= 0)
            f.prompter.answers = {answer};
        const AfterSave after = page.finish({next.buttons.items[1].key});
        QCOMPARE(after, backToStepOne ? AfterSave::BackToStep1 : AfterSave::Close);
        // The signature is checked in each row because the question comes after saving. Its answer
        // decides only where the page goes next and never whether the work is kept.
        QCOMPARE(str(f.prepared().first(), "ErledVon"), QStringLiteral("SB"));
        if (asked) {
            QCOMPARE(f.prompter.shown.last().text, QStringLiteral("Möchten Sie das Stellen der Medikamente fortsetzen?"));
            QCOMPARE(f.prompter.shown.last().closeMs, 5000);
            QCOMPARE(f.prompter.shown.last().unattendedResult(), int(shell::ResultNo));
        } else {
            QVERIFY(f.prompter.shown.isEmpty());
        }
        // The page is reset to step 1 even when it is going to close, and the lock is free again,
        // so another terminal can start at once.
        QCOMPARE(page.stepView().step, 1);
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MS));
    }

    // Finishing without a selection is allowed and closes the page. The record written by the
    // build stays in the table unsigned, so a later build can offer it again.
    void savingNothingWritesNothing()
    {
        MedFixture f;
        f.writeStation({});
        f.writeOrders({OrderSpec{}});
        PreparationPage page(f.environment());
        page.open(3);
        page.next(f.today(), kAlle, kAlle);
        QCOMPARE(page.finish({}), AfterSave::Close);
        QVERIFY(str(f.prepared().first(), "ErledVon").isEmpty());
    }
};

// The tests use no widgets, so a main function without a GUI application is enough and they run
// without a display. The class is declared in this source file, so its moc output has to be
// included after it, or the slots would not be linked in.
QTEST_GUILESS_MAIN(TstPreparation)
#include "tst_preparation.moc"
