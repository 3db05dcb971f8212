// The transfer from planning on real tables: what it writes, what it refuses to write
// twice, the PT lock and the damaged rows it skips.
#include "planfixture.h"

#include "common/paths.h"
#include "data/eventlog.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::services;
using trovix::test::PlanFixture;
using trovix::test::PlanRow;

namespace {

// Runs PlanTransfer inside the test process on tables written by PlanFixture, which also supplies
// the clock, the locks, the prompter and the event list. A plan row gives the resident, the
// catalogue row, the service numbers, name and shift, the repetition with its index, start and end
// time, a day count and a start date. After TransferFromPlanning() the tests compare
// plannedServices(), one line per written service with resident, day, time, service number and
// shift index. A successful run keeps the PT lock until closePlanTables(); a failed one holds none
// afterwards.
const QString kEarly = QStringLiteral("Frühschicht");
const QString kLate = QStringLiteral("Spätschicht");
const QString kNight = QStringLiteral("Nachtschicht");

} // namespace

class TstPlanTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesTodaysPlannedServices()
    {
        PlanFixture f;   // Monday 10.03.2025
        // The two Verbandwechsel rows differ in their start date and repeat every three days. From
        // 07.03. the 10th is due; from 08.03. the next day is the 11th, so the 17:00 row must not
        // appear.
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {1, 11, 201, 2010, QStringLiteral("Blutzucker messen"), kEarly, QStringLiteral("0"), 3, QTime(8, 0),
             QTime(9, 0)},
            {2, 20, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 1, QTime(22, 0), QTime(6, 0)},
            {2, 21, 203, 2030, QStringLiteral("Verbandwechsel"), kLate, QStringLiteral("2"), 0, QTime(16, 0), {}, 3,
             QDate(2025, 3, 7)},
            {2, 22, 203, 2030, QStringLiteral("Verbandwechsel"), kLate, QStringLiteral("2"), 0, QTime(17, 0), {}, 3,
             QDate(2025, 3, 8)},
        });
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QVERIFY(f.locks.isHeld(data::WorkLocks::Kind::PT));
        // Index 3 on the Blutzucker row means half-hourly: 08:00, 08:30 and 09:00. Index 1 on the
        // Lagerung row means two-hourly from 22:00, and the times past midnight are dated 11.03.
        // The list includes the end time 09:00 but not the end time 06:00. The last number is the
        // shift: 1 early, 3 late, 4 night.
        const QStringList expected = {
            "1 10.03. 07:00 1010 1",  "1 10.03. 08:00 2010 1",  "1 10.03. 08:30 2010 1", "1 10.03. 09:00 2010 1",
            "2 10.03. 16:00 2030 3",  "2 10.03. 22:00 3010 4",  "2 11.03. 00:00 3010 4", "2 11.03. 02:00 3010 4",
            "2 11.03. 04:00 3010 4",
        };
        QCOMPARE(f.plannedServices(), expected);
        QCOMPARE(transfer.appendedCount(), expected.size());
        // The lock outlives the transfer itself. It is closePlanTables() that gives it back and
        // removes the lock file.
        transfer.closePlanTables();
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::PT));
        QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/KV_LLOCK.LCK")));
    }

    void secondRunOfTheDayAddsNothing()
    {
        PlanFixture f;
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {1, 11, 104, 1040, QStringLiteral("Mund- und Zahnpflege"), kLate, QStringLiteral("0"), 0, QTime()},
            {2, 20, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 1, QTime(22, 0), QTime(6, 0)},
        });
        {
            // The next run uses a new object, so what it knows about this one can only come from
            // the tables.
            PlanTransfer transfer(f.environment());
            QVERIFY(transfer.TransferFromPlanning());
        }
        const QStringList first = f.plannedServices();
        // One washing, one service without a time, and four night times at 22:00, 00:00, 02:00 and
        // 04:00.
        QCOMPARE(first.size(), 6);
        PlanTransfer again(f.environment());
        QVERIFY(again.TransferFromPlanning());
        QCOMPARE(again.appendedCount(), 0);
        QCOMPARE(f.plannedServices(), first);

        // The next day only the night's times after midnight exist already.
        f.clock.set(QDateTime(f.today().addDays(1), QTime(6, 30)));
        PlanTransfer tomorrow(f.environment());
        QVERIFY(tomorrow.TransferFromPlanning());
        // The 11th brings the two day services and again four night times, 22:00 on the 11th and
        // three after midnight on the 12th. The three already written for the early hours of the
        // 11th are not added again.
        QCOMPARE(tomorrow.appendedCount(), 2 + 4);
        QCOMPARE(f.plannedServices().size(), 6 + 6);
    }

    void twoRulesWithOneStartTimeBothTransfer()
    {
        PlanFixture f;
        // Two time rules of one catalogue row at the same time: the shadow copy is taken
        // before the run, so both come through the first time, and none the next.
        f.writePlan({
            {1, 10, 201, 2010, QStringLiteral("Blutzucker messen"), kEarly, QStringLiteral("0"), 0, QTime(8, 0)},
            {1, 10, 201, 2010, QStringLiteral("Blutzucker messen"), kEarly, QStringLiteral("0"), 0, QTime(8, 0)},
        });
        {
            PlanTransfer transfer(f.environment());
            QVERIFY(transfer.TransferFromPlanning());
            QCOMPARE(transfer.appendedCount(), 2);
        }
        // Now both rows are in the table when the shadow copy is taken, so both rules find their
        // service there and add nothing.
        PlanTransfer again(f.environment());
        QVERIFY(again.TransferFromPlanning());
        QCOMPARE(again.appendedCount(), 0);
        QCOMPARE(f.plannedServices(), QStringList({"1 10.03. 08:00 2010 1", "1 10.03. 08:00 2010 1"}));
    }

    void absentResident_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QStringList>("expected");
        // The absence is entered for both data rows; the station switch alone decides whether the
        // transfer pays attention to it.
        QTest::newRow("with KZ13 the absent resident gets nothing")
            << QList<int>{13} << QStringList{"1 10.03. 07:00 1010 1"};
        QTest::newRow("without KZ13 everybody is present")
            << QList<int>{} << QStringList{"1 10.03. 07:00 1010 1", "2 10.03. 07:00 1010 1"};
    }
    void absentResident()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QStringList, expected);
        PlanFixture f;
        f.writeStation(switches);
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {2, 20, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
        });
        // An absence is a pair of resident and day. Resident 1 has none and gets the service in
        // either case.
        f.absent.insert({2, f.today()});
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QCOMPARE(f.plannedServices(), expected);
    }

    void nightShiftIndexWithKz1_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("KZ1 off") << QList<int>{}
                                 << QStringList{"1 10.03. 02:00 3010 4", "1 10.03. 06:00 3010 4",
                                                "1 10.03. 22:00 3010 4", "1 10.03. --:-- 3010 4"};
        // With KZ1 a night service before the night shift's end (06:00) belongs to the
        // night after midnight (index 0); one without a time stays with the night (4).
        QTest::newRow("KZ1 on") << QList<int>{1}
                                << QStringList{"1 10.03. 02:00 3010 0", "1 10.03. 06:00 3010 4",
                                               "1 10.03. 22:00 3010 4", "1 10.03. --:-- 3010 4"};
    }
    void nightShiftIndexWithKz1()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QStringList, expected);
        PlanFixture f;
        f.writeStation(switches);
        // Four night services that differ in their start: before midnight, after midnight, exactly
        // at the shift's end, and without a time. With KZ1 just the 02:00 one changes its index,
        // from 4 to 0; 06:00 is no longer before the end. The day stays 10.03. throughout.
        f.writePlan({{1, 10, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 0, QTime(22, 0)},
                     {1, 11, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 0, QTime(2, 0)},
                     {1, 12, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 0, QTime(6, 0)},
                     {1, 13, 301, 3010, QStringLiteral("Lagerung"), kNight, QStringLiteral("0"), 0, QTime()}});
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QStringList want = expected;
        // The lists above are written in order of time. Sorting puts the "--:--" line first, since
        // "-" comes before the digits, and so matches the order of plannedServices().
        want.sort();
        QCOMPARE(f.plannedServices(), want);
    }

    void damagedRowsAreSkippedWithAnEvent_data()
    {
        QTest::addColumn<QString>("wdh");
        QTest::addColumn<int>("wdhidx");
        QTest::addColumn<int>("tage");
        QTest::addColumn<QString>("reason");
        // The index is checked against the kind of repetition: 9 is too large for "0", 7 too large
        // for the week of the month under "1". For "2" it is the day count that must not be
        // negative.
        QTest::newRow("repetition index out of range") << "0" << 9 << 0 << "Wiederholungsindex";
        QTest::newRow("week of the month out of range") << "1" << 7 << 0 << "Wiederholungsindex";
        QTest::newRow("negative day count") << "2" << 0 << -4 << "Anzahl Tage";
    }
    void damagedRowsAreSkippedWithAnEvent()
    {
        QFETCH(QString, wdh);
        QFETCH(int, wdhidx);
        QFETCH(int, tage);
        QFETCH(QString, reason);
        PlanFixture f;
        // A damaged row comes first and a good one after it. The run must still succeed and write
        // the second, so one bad row does not cost the others their services.
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, wdh, wdhidx, QTime(7, 0), QTime(9, 0), tage},
            {1, 11, 104, 1040, QStringLiteral("Mund- und Zahnpflege"), kLate, QStringLiteral("0"), 0, QTime(19, 0)},
        });
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QCOMPARE(transfer.skippedRules(), 1);
        QCOMPARE(f.plannedServices(), QStringList{"1 10.03. 19:00 1040 3"});
        QCOMPARE(f.events.size(), 1);
        // The event has to name the reason and the resident, so that the row can be found.
        QVERIFY2(f.events.first().contains(reason) && f.events.first().contains(QLatin1String("BNR 1")),
                 qPrintable(f.events.first()));
    }

    void impossibleTimeInATextField()
    {
        PlanFixture f;
        // The time rules of an installation that keeps its times as texts.
        demo::TableDef rules = demo::tables::pdBtrLeisZeit();
        // Both time columns become texts of eight characters. A text can hold a time that a time
        // column could not, such as 24:10.
        rules.fields.replace(QStringLiteral("BEGINN:T,ENDE:T"), QStringLiteral("BEGINN:A8,ENDE:A8"));
        // This supplies catalogue row 10, which the rules below refer to. It has to come first,
        // because the time rules it writes are then replaced by the text version.
        f.writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)}});
        // Builds a time rule for resident 1 and catalogue row 10, valid on all seven weekdays, so
        // that the start text alone decides whether it transfers.
        auto rule = [](int key, const QString &beginn) {
            demo::NamedRow row{{QStringLiteral("INTNR"), key},          {QStringLiteral("BNR"), 1},
                               {QStringLiteral("INTBTRLEISKATNR"), 10}, {QStringLiteral("WDH"), QStringLiteral("0")},
                               {QStringLiteral("WDHIDX"), 0},           {QStringLiteral("BEGINN"), beginn}};
            for (const char *flag : {"Son", "Mon", "Die", "Mit", "Don", "Fri", "Sam"})
                row.append({QString::fromLatin1(flag), true});
            return row;
        };
        QVERIFY(f.write(f.stationFolder(), rules, {rule(1, QStringLiteral("24:10")), rule(2, QStringLiteral("07:45"))}));
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        // 24:10 is skipped with an event and 07:45 goes through. The 07:00 rule from writePlan()
        // is gone with the replaced table.
        QCOMPARE(f.plannedServices(), QStringList{"1 10.03. 07:45 1010 1"});
        QCOMPARE(f.events.size(), 1);
        QVERIFY(f.events.first().contains(QLatin1String("Uhrzeit")));
    }

    void catalogueRowNotValidYet()
    {
        PlanFixture f;
        // The start date is one day after the fixture's today. That is no error: the run succeeds
        // and writes nothing.
        f.writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0),
                      {}, 0, QDate(2025, 3, 11)}});
        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QVERIFY(f.plannedServices().isEmpty());
    }

    void lockHeldByAnotherTerminal()
    {
        PlanFixture f;
        f.writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)}});
        // The other terminal works on the same station folder but has its own id and login, which
        // is what makes its lock foreign.
        data::WorkLocks other;
        other.setStationFolder(f.stationFolder());
        other.setTerminalId(QStringLiteral("00000002"));
        other.setLoginName(QStringLiteral("MAIER"));
        QVERIFY(other.acquire(data::WorkLocks::Kind::PT).isEmpty());

        PlanTransfer transfer(f.environment());
        QVERIFY(!transfer.TransferFromPlanning());
        QCOMPARE(f.prompter.shown.size(), 1);
        // The refusal closes by itself after ten seconds.
        QCOMPARE(f.prompter.shown.first().closeMs, 10000);
        QVERIFY(f.prompter.shown.first().text.contains(QStringLiteral("Benutzer \"MAIER\" ausgeführt")));
        QVERIFY(f.plannedServices().isEmpty());
        // Closing after a refused run must leave the lock file alone.
        transfer.closePlanTables();
        QVERIFY(QFile::exists(f.stationFolder() + QStringLiteral("/KV_LLOCK.LCK")));   // not ours to delete
    }

    void ownLeftoverLockIsTakenOver()
    {
        PlanFixture f;
        f.writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)}});
        // This terminal was killed while it held PT.
        QFile leftover(f.stationFolder() + QStringLiteral("/KV_LLOCK.LCK"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        // The line is made by the fixture's own locks, the ones the transfer uses. The same
        // terminal and login are what let it recognise the leftover as its own.
        leftover.write(data::EventLog::singleBytes(f.locks.lockLine(data::WorkLocks::Kind::PT)));
        leftover.close();

        PlanTransfer transfer(f.environment());
        QVERIFY(transfer.TransferFromPlanning());
        QCOMPARE(f.plannedServices().size(), 1);
        // The takeover is not silent: it leaves an event that names the lock and the crash.
        QVERIFY(f.events.join(u'\n').contains(QLatin1String("LOCK-Datei (Leistungen Termine planen) nach Programmabsturz")));
    }

    void missingTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("planned services") << "PD_PFLTERMINE.DB" << "Die Datei Pflegetermine wurde nicht gefunden.";
        QTest::newRow("resident catalogue") << "PD_BTRLEISTKAT.DB"
                                            << "Die Datei Leistungskatalog Betreute wurde nicht gefunden.";
        QTest::newRow("time rules") << "PD_BTRLEISZEIT.DB"
                                    << "Die Datei Leistungskatalog/Leistungszeiten wurde nicht gefunden.";
    }
    void missingTable()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        PlanFixture f;
        f.writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)}});
        // The file is looked up without regard to case, since its name on disk may be written
        // differently from the name in the data row.
        QVERIFY(QFile::remove(findPathNoCase(f.stationFolder(), file)));
        PlanTransfer transfer(f.environment());
        QVERIFY(!transfer.TransferFromPlanning());
        // The run ends with a single message about the missing table, and neither the lock nor its
        // file may remain.
        QCOMPARE(f.prompter.texts(), QStringList{text});
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::PT));
        QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/KV_LLOCK.LCK")));
    }

    void aResidentsServicesAreWrittenTogetherOrNotAtAll()
    {
        PlanFixture f;
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {1, 11, 104, 1040, QStringLiteral("Mund- und Zahnpflege"), kLate, QStringLiteral("0"), 0, QTime(19, 0)},
            {2, 20, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {2, 21, 104, 1040, QStringLiteral("Mund- und Zahnpflege"), kLate, QStringLiteral("0"), 0, QTime(19, 0)},
        });
        // The second resident's short name does not fit KBZ (40 characters): his
        // second planned service is as unwritable as the first.
        f.residents[1].kbz = QString(41, QLatin1Char('x'));
        PlanTransfer transfer(f.environment());
        // The run as a whole fails, but what was written for resident 1 stays, and appendedCount()
        // counts just those two.
        QVERIFY(!transfer.TransferFromPlanning());
        const QStringList planned = f.plannedServices();
        QCOMPARE(planned.size(), 2);
        for (const QString &p : planned)
            QVERIFY2(p.startsWith(QLatin1String("1 ")), qPrintable(p));
        QCOMPARE(transfer.appendedCount(), 2);
        // The lock is given back by the failed run itself, without closePlanTables(), so the next
        // run can take it.
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::PT));

        // Once the name fits, the next run adds exactly the second resident's two.
        f.residents[1].kbz = QStringLiteral("Schäfer, Heinrich");
        PlanTransfer again(f.environment());
        QVERIFY(again.TransferFromPlanning());
        // Resident 1's services are found in the table and left alone, so 2 are added and the
        // total is 4.
        QCOMPARE(again.appendedCount(), 2);
        QCOMPARE(f.plannedServices().size(), 4);
    }

    void logoutDuringTheRunStops()
    {
        PlanFixture f;
        f.writePlan({
            {1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
            {1, 11, 104, 1040, QStringLiteral("Mund- und Zahnpflege"), kLate, QStringLiteral("0"), 0, QTime(19, 0)},
            {2, 20, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
        });
        // A copy of the environment is changed, so the signal reaches this transfer and leaves the
        // fixture as it was.
        PlanTransfer::Environment env = f.environment();
        int rules = 0;
        // The transfer asks this again and again during the run. The first call says no, and from
        // the second on the answer is yes.
        env.closeSignalFired = [&rules]() { return ++rules >= 2; };
        PlanTransfer transfer(env);
        QVERIFY(!transfer.TransferFromPlanning());
        // Two of the three planned services are in the table when the run stops. It reports
        // failure and gives the lock back, but what is written stays.
        QCOMPARE(f.plannedServices().size(), 2);
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::PT));
    }
};

QTEST_GUILESS_MAIN(TstPlanTransfer)
#include "tst_plantransfer.moc"
