// As-needed medication on real tables: which orders are offered, their buttons, what
// saving writes, the stock booking of each administration and the question at the
// daily maximum.
#include "medfixture.h"

#include "medication/administrationpage.h"
#include "medication/asneeded.h"

#include <QTest>

#include <cmath>

using namespace trovix;
using namespace trovix::medication;
using trovix::test::MedFixture;
using trovix::test::OrderSpec;

// Checks the as-needed path end to end: a test fills a fixture's tables with orders and stock, has
// AsNeeded build the button list, saves by order key and reads the written tables back. The list
// is generated before saving, and the keys passed to the save are the INTVERORDNR values of the
// orders. Two tests skip the list and book stock straight from administration records, and others
// drive AdministrationPage, which adds the mode switch and captions. Tests build their own
// MedFixture, so no table contents carry over between them. The metatype declaration lets an
// OrderSpec travel as a data column.
Q_DECLARE_METATYPE(OrderSpec)

namespace {

// Group "C" is what makes the order as-needed; the "regular order" row below swaps in "A" and is
// no longer offered. The medication id is text here, while the stock rows hold the number 104, so
// booking depends on the conversion. Tests that save pass a non-zero intnr, because that is the
// key they save by.
OrderSpec asNeeded(int bnr = 1, const QString &medikament = QStringLiteral("Paracetamol 500 mg"),
                   const QStringList &doses = {QStringLiteral("2")}, int intnr = 0)
{
    OrderSpec o;
    o.bnr = bnr;
    o.group = QStringLiteral("C");
    o.medikament = medikament;
    o.doses = doses;
    o.medId = QStringLiteral("104");
    o.intnr = intnr;
    return o;
}

// The fields are date, time of day, clock text and shift, in that order. The clock text comes back
// as QTime(9, 5) in the records and the stock row.
AdministrationSettings settings(const MedFixture &f, const QString &time = QStringLiteral("morgens"))
{
    return {f.today(), time, QStringLiteral("09:05"), QStringLiteral("Frühschicht")};
}

// Rows are looked up by upper-case field name, so "Dosis" and "DOSIS" find the same column. A null
// becomes an empty string, so an isEmpty() check passes for null and for empty text alike.
QString str(const QMap<QString, data::Value> &row, const char *field)
{
    const data::Value v = row.value(QString::fromLatin1(field).toUpper());
    return data::isNull(v) ? QString() : v.toString();
}

} // namespace

// Qt Test runs the private slots as tests and pairs each name with its _data slot, so renaming one
// of a pair means renaming both.
class TstAsNeeded : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row changes one aspect of an order that is otherwise offered, so a wrong result points
    // at that one rule. Date offsets count days from the fixture's today.
    void offered_data()
    {
        QTest::addColumn<OrderSpec>("order");
        QTest::addColumn<bool>("offered");
        const OrderSpec o = asNeeded();
        QTest::newRow("open-ended") << o << true;
        OrderSpec endedYesterday = o;
        endedYesterday.bisOffset = -1;
        QTest::newRow("ended yesterday") << endedYesterday << false;
        // The end date is inclusive: offset 0 is still offered, offset -1 is not.
        OrderSpec endsToday = o;
        endsToday.bisOffset = 0;
        QTest::newRow("ends today") << endsToday << true;
        OrderSpec notYet = o;
        notYet.vonOffset = 2;
        QTest::newRow("starts the day after tomorrow") << notYet << false;
        // A missing start date hides the order; it is not read as "valid since ever".
        OrderSpec noVon = o;
        noVon.vonOffset = OrderSpec::kNoDate;
        QTest::newRow("without VON") << noVon << false;
        OrderSpec stopped = o;
        stopped.stoppedBy = QStringLiteral("Dr. Weber");
        QTest::newRow("stopped") << stopped << false;
        OrderSpec cancelled = o;
        cancelled.storno = QStringLiteral("8");
        QTest::newRow("cancelled") << cancelled << false;
        OrderSpec regular = o;
        regular.group = QStringLiteral("A");
        QTest::newRow("a regular order") << regular << false;
        // No repetition rule applies to as-needed orders.
        OrderSpec weekly = o;
        // The expected result is true whatever weekday today falls on.
        weekly.intervall = QStringLiteral("W");
        weekly.weekdays = {3};
        QTest::newRow("a weekday rule is not applied") << weekly << true;
        OrderSpec stranger = o;
        // The order itself is valid; it drops out because number 77 belongs to nobody at the
        // fixture's station.
        stranger.bnr = 77;
        QTest::newRow("no resident of the station") << stranger << false;
        OrderSpec noName = o;
        noName.medikament.clear();
        QTest::newRow("without medication name") << noName << false;
    }
    // Asks hasMedications() and not the number of items, since the list also carries an "alle"
    // entry that is no medication.
    void offered()
    {
        QFETCH(OrderSpec, order);
        QFETCH(bool, offered);
        MedFixture f;
        f.writeOrders({order});
        AsNeeded a(f.environment());
        QCOMPARE(a.GenMedBedarfSelectButtons(settings(f)).hasMedications(), offered);
    }

    // An absent resident loses the button but keeps the row in the work table, marked in Abwesend.
    // Both halves are checked, so filtering the resident out of the work table altogether would
    // fail here.
    void absentResidentsAreNotOffered()
    {
        MedFixture f;
        f.writeStation({13, 14});
        // Absence is held per resident and day, so the date has to match the one in the settings.
        f.absent.insert({1, f.today()});
        f.writeOrders({asNeeded(1), asNeeded(2)});
        AsNeeded a(f.environment());
        const MedButtonList list = a.GenMedBedarfSelectButtons(settings(f));
        // Two items are "alle" and the one button of resident 2.
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items[1].bnr, 2);
        // The work table says who is away.
        data::MemTable *work = a.workTable();
        // locate() puts the work table on the resident's row, and the two value() checks after it
        // read from that row.
        QVERIFY(work->locate(QStringLiteral("BNR"), 1));
        QCOMPARE(work->value(u"Abwesend").toBool(), true);
        QCOMPARE(work->value(u"KBZ").toString(), QStringLiteral("Müller, Erna"));
    }

    // The order of resident 2 is written first but expected last, which shows that the buttons do
    // not simply follow the order of the table.
    void buttons()
    {
        MedFixture f;
        OrderSpec lorazepam = asNeeded(2, QStringLiteral("Lorazepam 0,5 mg"), {QStringLiteral("1")}, 7);
        // Without a unit the label shows "(?)" where the other one shows "(Tbl.)".
        lorazepam.einheit.clear();
        lorazepam.btm = true;
        f.writeOrders({lorazepam, asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {QStringLiteral("2")}, 9)});
        AsNeeded a(f.environment());
        const MedButtonList list = a.GenMedBedarfSelectButtons(settings(f));
        QCOMPARE(list.range, grids::Range::MedsToGive);
        QCOMPARE(list.items.size(), 3);
        QCOMPARE(list.items[0].label, QStringLiteral("alle"));
        QCOMPARE(list.items[1].label, QStringLiteral("Müller, Erna\nParacetamol 500 mg (Tbl.)\nbei Bedarf: 2"));
        // The key is the order's intnr, the same number that SaveBedarfsMedNach takes to find the
        // order again.
        QCOMPARE(list.items[1].key, 9);
        QCOMPARE(list.items[1].value, QStringLiteral("2"));
        QVERIFY(!list.items[1].narcotic);
        QCOMPARE(list.items[2].label, QStringLiteral("Schäfer, Heinrich\nLorazepam 0,5 mg (?)\nbei Bedarf: 1"));
        QVERIFY(list.items[2].narcotic);
        // This is the first button of another resident, and the break separates it from Müller's.
        QVERIFY(list.items[2].groupBreak);
    }

    // The time of day is stored as a short code in SCHICHTCOLOR. The named times are shortened, as
    // "zur Nacht" to "NA", while "Z3" goes through unchanged.
    void savingWritesTheRecord_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("code");
        QTest::newRow("morgens") << "morgens" << "MO";
        QTest::newRow("abends") << "abends" << "AB";
        QTest::newRow("zur Nacht") << "zur Nacht" << "NA";
        QTest::newRow("Z3") << "Z3" << "Z3";
    }
    // Follows one narcotic without a unit through list and save, then compares the record field by
    // field. The time comes from the data row; date, clock time and shift come from settings().
    void savingWritesTheRecord()
    {
        QFETCH(QString, time);
        QFETCH(QString, code);
        MedFixture f;
        OrderSpec o = asNeeded(2, QStringLiteral("Lorazepam 0,5 mg"), {QStringLiteral("1")}, 7);
        o.einheit.clear();
        o.btm = true;
        o.medId = QStringLiteral("118");
        f.writeOrders({o});
        AsNeeded a(f.environment());
        a.GenMedBedarfSelectButtons(settings(f, time));
        // -1 matches no order and must not produce a record: two keys go in, one record is
        // written.
        const AsNeeded::Saved saved = a.SaveBedarfsMedNach({-1, 7});
        QCOMPARE(saved.written, 1);
        const auto rows = f.given();
        QCOMPARE(rows.size(), 1);
        const auto &r = rows.first();
        QCOMPARE(r.value("BNR").toInt(), 2);
        QCOMPARE(str(r, "KBZ"), QStringLiteral("Schäfer, Heinrich"));
        QCOMPARE(r.value("DATUM").toDate(), f.today());
        QCOMPARE(r.value("ZEIT").toTime(), QTime(9, 5));
        QCOMPARE(str(r, "KUERZEL"), QStringLiteral("SB"));
        QCOMPARE(r.value("INTVERORDNR").toInt(), 7);
        // The order holds the text "118"; the record holds the number.
        QCOMPARE(r.value("MEDID").toInt(), 118);
        QCOMPARE(str(r, "MEDIKAMENT"), QStringLiteral("Lorazepam 0,5 mg"));
        QCOMPARE(r.value("BTM").toBool(), true);
        QCOMPARE(str(r, "SCHICHT"), QStringLiteral("Frühschicht"));
        QCOMPARE(str(r, "SCHICHTCOLOR"), code);
        // The "(?)" on the button is for display only and must not end up in the record as a unit.
        QVERIFY(str(r, "Einheit").isEmpty());
        QCOMPARE(str(r, "Dosis"), QStringLiteral("1"));
        QCOMPARE(r.value("BEIBEDARF").toBool(), true);
        QCOMPARE(str(r, "ERLEDVON"), QStringLiteral("SB"));
        // No stock record: nothing booked, nothing said.
        QCOMPARE(r.value("BESTANDGEBUCHT").toBool(), false);
        QVERIFY(f.prompter.shown.isEmpty());
    }

    // Gives the same order twice, each time with a new AsNeeded, so the second round has to take
    // its stock from the table: 10 - 2 = 8, then 8 - 2 = 6. It also shows that an as-needed order
    // can be given again on the same day.
    void stockFallsWithEachAdministration()
    {
        MedFixture f;
        f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {QStringLiteral("2")}, 5)});
        f.writeStock({{1, 104, 10.0}});
        for (double expected : {8.0, 6.0}) {
            AsNeeded a(f.environment());
            a.GenMedBedarfSelectButtons(settings(f));
            const AsNeeded::Saved saved = a.SaveBedarfsMedNach({5});
            QCOMPARE(saved.written, 1);
            QCOMPARE(saved.booked, 1);
            QCOMPARE(f.bestand(1, 104), expected);
        }
        const auto rows = f.given();
        QCOMPARE(rows.size(), 2);
        for (const auto &r : rows)
            QCOMPARE(r.value("BESTANDGEBUCHT").toBool(), true);
        // Booking also stamps the stock row with the user's initials and the date and time of the
        // administration.
        const auto stock = f.stock().first();
        QCOMPARE(str(stock, "Kuerzel"), QStringLiteral("SB"));
        QCOMPARE(stock.value("DATUM").toDate(), f.today());
        QCOMPARE(stock.value("ZEIT").toTime(), QTime(9, 5));
    }

    // Only a dose that reads as a plain number is booked, with a comma accepted as decimal sign:
    // "0,5" takes 10 to 9.5. "1/2" is not worked out as 0.5, and "1 Btl." is not cut down to 1.
    void booking_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<bool>("stockManaged");
        QTest::addColumn<QVariant>("bestand");
        QTest::addColumn<QVariant>("after");      // invalid: unchanged
        QTest::addColumn<bool>("booked");
        QTest::newRow("plain number") << "2" << true << QVariant(10.0) << QVariant(8.0) << true;
        QTest::newRow("decimal comma") << "0,5" << true << QVariant(10.0) << QVariant(9.5) << true;
        QTest::newRow("a fraction is not booked") << "1/2" << true << QVariant(10.0) << QVariant() << false;
        QTest::newRow("a text is not booked") << "1 Btl." << true << QVariant(10.0) << QVariant() << false;
        QTest::newRow("no stock management") << "2" << false << QVariant(10.0) << QVariant() << false;
        // Short stock does not stop the booking: 1 - 2 leaves -1, so the shortage stays visible in
        // the table.
        QTest::newRow("stock runs short") << "2" << true << QVariant(1.0) << QVariant(-1.0) << true;
        QTest::newRow("damaged stock") << "2" << true << QVariant(7e12) << QVariant() << false;
    }
    void booking()
    {
        QFETCH(QString, dose);
        QFETCH(bool, stockManaged);
        QFETCH(QVariant, bestand);
        QFETCH(QVariant, after);
        QFETCH(bool, booked);
        MedFixture f;
        // 14 in the station's list switches stock management on; with an empty list the stock must
        // stay as it is.
        f.writeStation(stockManaged ? QList<int>{14} : QList<int>{});
        f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {dose}, 5)});
        f.writeStock({{1, 104, bestand}});
        AsNeeded a(f.environment());
        a.GenMedBedarfSelectButtons(settings(f));
        const AsNeeded::Saved saved = a.SaveBedarfsMedNach({5});
        // The administration is recorded in every row, booked or not. Only the booked count, the
        // flag in the record and the stock differ.
        QCOMPARE(saved.written, 1);
        QCOMPARE(saved.booked, booked ? 1 : 0);
        QCOMPARE(f.given().first().value("BESTANDGEBUCHT").toBool(), booked);
        QCOMPARE(f.bestand(1, 104), after.isValid() ? after.toDouble() : bestand.toDouble());
    }

    // Two as-needed records of Müller's Paracetamol, given and signed, not yet booked.
    static void writeTwoGiven(MedFixture &f)
    {
        // This helper takes a parameter, so Qt Test does not run it as a test of its own.
        QList<demo::NamedRow> rows;
        // The two records differ only in their time, 9:00 and 9:01; the tests reach them with
        // first() and last().
        for (int i = 0; i < 2; ++i)
            rows << demo::NamedRow{{QStringLiteral("BNR"), 1},         {QStringLiteral("DATUM"), f.today()},
                                   {QStringLiteral("ZEIT"), QTime(9, i)}, {QStringLiteral("MedID"), 104},
                                   {QStringLiteral("Dosis"), QStringLiteral("2")}, {QStringLiteral("BeiBedarf"), true},
                                   {QStringLiteral("ERLEDVON"), QStringLiteral("SB")}};
        // On failure QVERIFY returns from this helper only, not from the test that called it.
        QVERIFY(f.write(demo::tables::pdMedikament(), rows));
    }

    // The same AsNeeded books twice while the stock changes in between, so a figure remembered
    // from the first booking would show.
    void bookingReadsTheStockAgainUnderItsLock()
    {
        MedFixture f;
        f.writeStock({{1, 104, 10.0}});
        writeTwoGiven(f);
        MedStock stock(f.environment());
        AsNeeded a(f.environment());
        data::PxTable given;
        QVERIFY(given.open(f.stationFolder(), QStringLiteral("PD_Medikament.DB")));
        QVERIFY(given.first());
        // Booking works on the record the passed table currently stands on, so the caller
        // positions it first.
        QCOMPARE(a.BookAsNeededStock(given), MedStock::Booking::Booked);
        QCOMPARE(f.bestand(1, 104), 8.0);
        // The main program restocks while this terminal has the stock table open.
        f.update(QStringLiteral("PD_MedBestand.DB"), QStringLiteral("BNR"), 1, QStringLiteral("Bestand"), 30.0);
        QVERIFY(given.last());
        QCOMPARE(a.BookAsNeededStock(given), MedStock::Booking::Booked);
        // 30 - 2 = 28. Going on from the 8 of the first booking would give 6 and wipe out the
        // restocking.
        QCOMPARE(f.bestand(1, 104), 28.0);
        // Booked once: again is nothing.
        QCOMPARE(a.BookAsNeededStock(given), MedStock::Booking::AlreadyBooked);
        QCOMPARE(f.bestand(1, 104), 28.0);
    }

    // The booking touches two tables, the stock and the flag in the administration record. When
    // the stock row cannot be had, neither may change, or a later attempt would book twice or not
    // at all.
    void stockHeldTooLongFailsTheBookingWhole()
    {
        MedFixture f;
        f.writeStock({{1, 104, 10.0}});
        writeTwoGiven(f);
        medication::MedEnvironment env = f.environment();
        // A short wait, so that the test does not sit out the normal one.
        env.recordWaitMs = 30;
        AsNeeded a(env);
        data::PxTable other;
        QVERIFY(other.open(f.stationFolder(), QStringLiteral("PD_MedBestand.DB")));
        QVERIFY(other.first());
        // edit() holds the stock record until cancel() below, playing the part of another
        // terminal.
        QVERIFY(other.edit());
        data::PxTable given;
        QVERIFY(given.open(f.stationFolder(), QStringLiteral("PD_Medikament.DB")));
        QVERIFY(given.first());
        QString why;
        QCOMPARE(a.BookAsNeededStock(given, &why), MedStock::Booking::Failed);
        QVERIFY(!why.isEmpty());
        QCOMPARE(f.given().first().value("BESTANDGEBUCHT").toBool(), false);
        // cancel() lets go without writing, so the 10 read next shows that the failed booking left
        // nothing behind.
        other.cancel();
        QCOMPARE(f.bestand(1, 104), 10.0);
        // Once the other one lets go, the same record books.
        QCOMPARE(a.BookAsNeededStock(given), MedStock::Booking::Booked);
        QCOMPARE(f.bestand(1, 104), 8.0);
        QCOMPARE(f.given().first().value("BESTANDGEBUCHT").toBool(), true);
    }

    // The administration has taken place, so it is recorded even though the stock cannot be
    // booked. The user has to hear about it: the entry in notBooked names resident, medication,
    // dose and reason, and the reason also appears in a message.
    void missingStockTableBooksNothingAndSaysSo()
    {
        MedFixture f;
        f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {QStringLiteral("2")}, 5)});
        f.removeTable(QStringLiteral("PD_MedBestand.DB"));
        AsNeeded a(f.environment());
        a.GenMedBedarfSelectButtons(settings(f));
        const AsNeeded::Saved saved = a.SaveBedarfsMedNach({5});
        QCOMPARE(saved.written, 1);
        QCOMPARE(saved.booked, 0);
        QCOMPARE(saved.notBooked,
                 QStringList{QStringLiteral("Müller, Erna: Paracetamol 500 mg (2): ") + MedStock::noStockTableText()});
        QVERIFY(f.prompter.texts().join(u'\n').contains(MedStock::noStockTableText()));
    }

    void missingAdministrationTableWritesNothing()
    {
        MedFixture f;
        f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {QStringLiteral("2")}, 5)});
        f.writeStock({{1, 104, 10.0}});
        AsNeeded a(f.environment());
        a.GenMedBedarfSelectButtons(settings(f));
        // Removed only after the list was built, so that it is the save that meets the missing
        // table.
        f.removeTable(QStringLiteral("PD_Medikament.DB"));
        QCOMPARE(a.SaveBedarfsMedNach({5}).written, 0);
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Die Datei Medikamentennachweis wurde nicht gefunden. Abbruch!")});
        // Without a record there must be no booking either.
        QCOMPARE(f.bestand(1, 104), 10.0);
    }

    // An id that is no number leaves MEDID null and does not hold up the record; the message
    // quotes the id so that the order can be found and corrected.
    void medIdThatIsNoNumberIsRecordedNotBooked()
    {
        MedFixture f;
        OrderSpec o = asNeeded(1, QStringLiteral("Macrogol"), {QStringLiteral("1")}, 5);
        o.medId = QStringLiteral("x12");
        f.writeOrders({o});
        AsNeeded a(f.environment());
        a.GenMedBedarfSelectButtons(settings(f));
        const AsNeeded::Saved saved = a.SaveBedarfsMedNach({5});
        QCOMPARE(saved.written, 1);
        QVERIFY(data::isNull(f.given().first().value("MEDID")));
        QVERIFY(f.prompter.texts().join(u'\n').contains(QStringLiteral("\"x12\"")));
    }

    // Two messages are expected in this order: first the missing table, then that nothing was
    // found. The page stays on step one and does not enter as-needed mode.
    void missingOrdersAreTold()
    {
        MedFixture f;
        f.removeTable(QStringLiteral("PD_ARZTVER.DB"));
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.asNeeded(settings(f)).outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(),
                 QStringList({QStringLiteral("Die Datei Ärztliche Verordnungen wurde nicht gefunden. Abbruch!"),
                              AsNeeded::noneText()}));
        QVERIFY(!page.asNeededMode());
    }

    // --- maxima ------------------------------------------------------------------------------

    void limits_data()
    {
        QTest::addColumn<QStringList>("doses");      // Morgens, Mittags (per administration), Abends (per day)
        QTest::addColumn<QStringList>("earlier");    // doses given as needed today
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("figures");
        // With a single dose in the order there is nothing to compare against, so 2 + 2 + 2 and
        // another 2 pass without a question.
        QTest::newRow("no maxima") << QStringList{"2"} << QStringList{"2", "2", "2"} << false << "";
        QTest::newRow("within the day") << QStringList{"1", "1", "4"} << QStringList{"1", "1"} << false << "";
        // The maximum itself is allowed: 3 given plus 1 makes 4 of 4. The question comes only
        // above it.
        QTest::newRow("reaching the day's maximum") << QStringList{"1", "1", "4"} << QStringList{"1", "1", "1"}
                                                    << false << "";
        // 2 + 1 given plus 2 makes 5, over the 4 for the day. The dose of 2 equals the maximum per
        // administration, so only the daily figure can raise the question.
        QTest::newRow("beyond the day's maximum") << QStringList{"2", "2", "4"} << QStringList{"2", "1"} << true
                                                  << "Heute wurden bereits 3 Tbl. gegeben; mit dieser Gabe wären es "
                                                     "5 Tbl., verordnet sind höchstens 4 Tbl. am Tag.";
        // Here the day is not the cause: 0 + 2 is well below 6, but 2 is more than the 1 per
        // administration.
        QTest::newRow("beyond per administration") << QStringList{"2", "1", "6"} << QStringList{} << true
                                                   << "Die Gabe von 2 Tbl. ist mehr als die verordnete Höchstmenge "
                                                      "pro Gabe (1 Tbl.).";
        // Maxima with text around the number are not read, so 4 + 1 raises no question although
        // "max. 4" is written in the order.
        QTest::newRow("maxima that are no numbers") << QStringList{"1", "1 Tbl.", "max. 4"} << QStringList{"1", "1",
                                                                                                        "1", "1"}
                                                    << false << "";
    }
    void limits()
    {
        QFETCH(QStringList, doses);
        QFETCH(QStringList, earlier);
        QFETCH(bool, asked);
        QFETCH(QString, figures);
        // Each answer gets a fresh fixture, because a Yes adds a record that would count towards
        // the next total. Rows without a question leave the loop after one round, as the answer
        // plays no part there.
        for (int answer : {int(shell::ResultNo), int(shell::ResultYes)}) {
            MedFixture f;
            // An empty list keeps stock management off, so the messages seen here come from the
            // maxima alone.
            f.writeStation({});
            f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), doses, 5)});
            QList<demo::NamedRow> given;
            for (const QString &d : earlier)
                given << demo::NamedRow{{QStringLiteral("BNR"), 1},          {QStringLiteral("DATUM"), f.today()},
                                        {QStringLiteral("INTVERORDNR"), 5},  {QStringLiteral("Dosis"), d},
                                        {QStringLiteral("BeiBedarf"), true}, {QStringLiteral("MEDIKAMENT"),
                                                                              QStringLiteral("Paracetamol 500 mg")}};
            // Cancelled ones, other orders and other days do not count.
            given << demo::NamedRow{{QStringLiteral("BNR"), 1},          {QStringLiteral("DATUM"), f.today()},
                                    {QStringLiteral("INTVERORDNR"), 5},  {QStringLiteral("Dosis"), QStringLiteral("9")},
                                    {QStringLiteral("BeiBedarf"), true}, {QStringLiteral("STORNOID"), QStringLiteral("3")}}
                  << demo::NamedRow{{QStringLiteral("BNR"), 1},         {QStringLiteral("DATUM"), f.today()},
                                    {QStringLiteral("INTVERORDNR"), 6}, {QStringLiteral("Dosis"), QStringLiteral("9")},
                                    {QStringLiteral("BeiBedarf"), true}}
                  << demo::NamedRow{{QStringLiteral("BNR"), 1},          {QStringLiteral("DATUM"), f.today().addDays(-1)},
                                    {QStringLiteral("INTVERORDNR"), 5},  {QStringLiteral("Dosis"), QStringLiteral("9")},
                                    {QStringLiteral("BeiBedarf"), true}};
            // Each extra record carries a dose of 9, more than any maximum in the table. Were one
            // counted, "within the day" would come to 1 + 1 + 9 + 1 = 12 and ask.
            QVERIFY(f.write(demo::tables::pdMedikament(), given));
            // The count includes the extra records, so the check after saving compares the
            // difference.
            const int before = int(f.given().size());
            f.prompter.answers = {answer};
            AsNeeded a(f.environment());
            a.GenMedBedarfSelectButtons(settings(f));
            const AsNeeded::Saved saved = a.SaveBedarfsMedNach({5});
            if (!asked) {
                QVERIFY(f.prompter.shown.isEmpty());
                QCOMPARE(saved.written, 1);
                break;
            }
            const shell::Message &q = f.prompter.shown.first();
            QCOMPARE(q.kind, shell::MessageKind::Confirmation);
            // Left unanswered, the question counts as No, so a dose above the maximum is recorded
            // only on an explicit Yes.
            QCOMPARE(q.unattendedResult(), int(shell::ResultNo));
            QVERIFY2(q.text.startsWith(QStringLiteral("Müller, Erna: Paracetamol 500 mg:\n")), qPrintable(q.text));
            QVERIFY2(q.text.contains(figures), qPrintable(q.text));
            QVERIFY(q.text.endsWith(QStringLiteral("Möchten Sie die Gabe trotzdem erfassen?")));
            const bool yes = answer == shell::ResultYes;
            QCOMPARE(saved.written, yes ? 1 : 0);
            QCOMPARE(int(f.given().size()), before + (yes ? 1 : 0));
            // A declined administration is reported back by resident, medication and dose, so it
            // does not vanish silently.
            if (!yes)
                QCOMPARE(saved.declined, QStringList{QStringLiteral("Müller, Erna: Paracetamol 500 mg (")
                                                     + doses.first() + QLatin1Char(')')});
        }
    }

    // --- the page ----------------------------------------------------------------------------

    void pageModeAndCaptions()
    {
        MedFixture f;
        f.continueQuestion = true;
        f.writeOrders({asNeeded(1, QStringLiteral("Paracetamol 500 mg"), {QStringLiteral("2")}, 5)});
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.programName(), QStringLiteral("Medikamentennachweis"));
        // No check of the step-1 values but the clock time, which every record carries.
        AdministrationSettings s{f.today().addDays(-1), QStringLiteral("zur Nacht"), QStringLiteral("22:10"), QString()};
        // Yesterday's date and an empty shift are accepted here.
        const NextStep next = page.asNeeded(s);
        QCOMPARE(next.outcome, NextStep::Outcome::Selection);
        QVERIFY(page.asNeededMode());
        QCOMPARE(page.programName(), QStringLiteral("Bedarfsmedikamente verabreichen"));
        QCOMPARE(page.currentProgramCode(), QStringLiteral("0031"));
        QCOMPARE(page.stepView().caption, QStringLiteral("Schritt 2 von 2 - Auswahl der verabreichten Bedarfsmedikamente"));
        // With continueQuestion on, the Yes queued here leads finish() back to step one.
        f.prompter.answers = {shell::ResultYes};
        QCOMPARE(page.finish({5}), AfterSave::BackToStep1);
        QVERIFY(!page.asNeededMode());
        QCOMPARE(page.programName(), QStringLiteral("Medikamentennachweis"));
        QCOMPARE(str(f.given().first(), "SCHICHTCOLOR"), QStringLiteral("NA"));
        // The record carries the date from the settings, not the day on which it was entered.
        QCOMPARE(f.given().first().value("DATUM").toDate(), f.today().addDays(-1));

        AdministrationSettings badTime = s;
        // A clock time that does not exist is refused before the selection opens, and the message
        // quotes the text as typed.
        badTime.clockText = QStringLiteral("25:00");
        QCOMPARE(page.asNeeded(badTime).outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("25:00 ist keine gültige Uhrzeit!"));
    }

    // The fixture starts without as-needed orders. The table is there, so only one message comes,
    // unlike the two when the orders are missing.
    void nothingOfferedStaysOnStepOne()
    {
        MedFixture f;
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.asNeeded(settings(f)).outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Es wurden keine Bedarfsmedikamente entsprechend der Vorgaben gefunden.")});
        QVERIFY(!page.asNeededMode());
    }
};

QTEST_GUILESS_MAIN(TstAsNeeded)
#include "tst_asneeded.moc"
