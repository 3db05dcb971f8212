/*
 * Checks how Presence judges a resident's day, by comparing the code in the attendance table with
 * the code the resident's period gives for that kind of day. The test helpers write both tables
 * into a temporary client folder, and Presence reads them back through that folder's session.
 * Wherever there is nothing to compare, the expected answer is "present", so an expected absence
 * also proves that the record was found. Besides the answers, the tests watch the change count,
 * the loaded year and the changed flag to tell when the attendance table was really read.
 */
#include "calendar/presence.h"
#include "calendarfixture.h"
#include "data/paradox/pxtable.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;
using test::calendar::monthCodes;

namespace {

// Christmas Day 2024 is a Wednesday; in October 2024 the 5th and 6th are a weekend.
const QDate kWednesdayHoliday(2024, 12, 25);

} // namespace

// The data rows of presence() share m_dir, which is filled once and then only read. Tests that
// move time stamps, rename files, need a damaged table or need none build a folder of their own,
// so their order does not matter.
class TestPresence : public QObject {
    Q_OBJECT

    test::ClientFolder m_dir;

    // The session belongs to m_dir; callers borrow the pointer and must not delete it.
    data::DatabaseSession *here() { return &m_dir.session; }
    QString tablePath() const { return QDir(m_dir.path()).filePath(anwesen::fileName()); }

private Q_SLOTS:
    // Qt Test runs this before the first test, and a failed check here keeps the tests from
    // running. Resident 6 left on 30 September 2024 but has an October record, so that record lies
    // outside the period.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        using test::calendar::MonthRow;
        // 1: regular codes AN/WE; 2: without codes; 3: no record; 4: record with the
        // month name spelled otherwise and no month number; 5: a code longer than the
        // day field in its period.
        QVERIFY(test::calendar::makeResidents(
            m_dir.path(),
            {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")},
             {2, QDate(2020, 1, 1), QDate(), QString(), QString()},
             {3, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("AN")},
             {4, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("AN")},
             {5, QDate(2020, 1, 1), QDate(), QStringLiteral("KRANKH"), QStringLiteral("KRANKH")},
             {6, QDate(2020, 1, 1), QDate(2024, 9, 30), QStringLiteral("AN"), QStringLiteral("AN")}}));
        // The first code passed to monthCodes goes to working days, the second to weekends, and
        // the list after them overrides single days. For resident 1, Tuesday 8 October gets KH,
        // Saturday the 12th AN and Monday the 14th WE. The October 2025 record differs from the
        // 2024 one on every day, so mixing up the years would show.
        QVERIFY(test::calendar::makeAttendance(
            m_dir.path(),
            {{1, 2024, QStringLiteral("Oktober"), 10,
              monthCodes(2024, 10, QStringLiteral("AN"), QStringLiteral("WE"),
                         {{8, QStringLiteral("KH")}, {12, QStringLiteral("AN")},
                          {14, QStringLiteral("WE")}})},
             {2, 2024, QStringLiteral("Oktober"), 10, monthCodes(2024, 10, QStringLiteral("KH"), QStringLiteral("KH"))},
             {4, 2024, QStringLiteral("MAERZ"), QVariant(), monthCodes(2024, 3, QStringLiteral("UR"), QStringLiteral("UR"))},
             {5, 2024, QStringLiteral("Oktober"), 10, monthCodes(2024, 10, QStringLiteral("KRAN"), QStringLiteral("KRAN"))},
             {6, 2024, QStringLiteral("Oktober"), 10, monthCodes(2024, 10, QStringLiteral("KH"), QStringLiteral("KH"))},
             {1, 2024, QStringLiteral("Dezember"), 12, monthCodes(2024, 12, QStringLiteral("AN"), QStringLiteral("WE"))},
             {1, 2025, QStringLiteral("Oktober"), 10, monthCodes(2025, 10, QStringLiteral("KH"), QStringLiteral("KH"))}}));
    }

    // Qt Test calls presence() once for each row added here.
    void presence_data()
    {
        QTest::addColumn<int>("resident");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("present");
        QTest::newRow("working day with the working code") << 1 << QDate(2024, 10, 1) << true;
        QTest::newRow("working day away") << 1 << QDate(2024, 10, 8) << false;
        QTest::newRow("Saturday with the weekend code") << 1 << QDate(2024, 10, 5) << true;
        // AN is a valid code for resident 1, but a Saturday is measured against WE, so the day
        // counts as away.
        QTest::newRow("Saturday with the working code") << 1 << QDate(2024, 10, 12) << false;
        QTest::newRow("Monday with the weekend code") << 1 << QDate(2024, 10, 14) << false;
        QTest::newRow("holiday Wednesday with the working code") << 1 << kWednesdayHoliday << true;
        // The 2024 record has AN on 1 October and the 2025 one KH, so the answer is false only if
        // the year helps to choose the record.
        QTest::newRow("other year's record") << 1 << QDate(2025, 10, 1) << false;
        QTest::newRow("no record for the month") << 1 << QDate(2024, 11, 4) << true;
        QTest::newRow("resident without codes") << 2 << QDate(2024, 10, 8) << true;
        QTest::newRow("resident without record") << 3 << QDate(2024, 10, 8) << true;
        // The record has no month number, so the month must be recognised from MAERZ. If it were
        // not, the resident would count as present and the row would fail.
        QTest::newRow("month name spelled otherwise") << 4 << QDate(2024, 3, 4) << false;
        // The period says KRANKH and the day field KRAN. Compared in full they differ; they match
        // once the period's code is cut to four characters.
        QTest::newRow("code cut like the day field") << 5 << QDate(2024, 10, 8) << true;
        // The October record holds KH, which would be an absence if the period ended in September
        // still supplied its codes.
        QTest::newRow("after the exit there are no codes") << 6 << QDate(2024, 10, 8) << true;
        QTest::newRow("unknown resident") << 77 << QDate(2024, 10, 8) << true;
        QTest::newRow("no date") << 1 << QDate() << true;
    }
    void presence()
    {
        QFETCH(int, resident);
        QFETCH(QDate, day);
        QFETCH(bool, present);
        // A new Presence for each row keeps a year loaded by one row from helping the next.
        Presence presence(here());
        QCOMPARE(presence.isPresent(resident, day), present);
        // The callable from test() must give the same answer as isPresent().
        QCOMPARE(presence.test()(resident, day), present);
    }

    // The holiday in the table: the weekend code on a holiday Wednesday is an absence.
    void holidayAgainstWorkingCode()
    {
        test::ClientFolder dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}}));
        QVERIFY(test::calendar::makeAttendance(
            dir.path(), {{1, 2024, QStringLiteral("Dezember"), 12,
                          monthCodes(2024, 12, QStringLiteral("AN"), QStringLiteral("WE"), {{25, QStringLiteral("WE")}})}}));
        // Qt counts Monday as 1, so 3 is Wednesday. On a weekend date the WE code would fit and
        // the test would prove nothing.
        QCOMPARE(kWednesdayHoliday.dayOfWeek(), 3);
        Presence presence(&dir.session);
        QVERIFY(!presence.isPresent(1, kWednesdayHoliday));
        // Thursday the 26th has AN again, which shows that the absence comes from the single day
        // and not from the whole month.
        QVERIFY(presence.isPresent(1, kWednesdayHoliday.addDays(1)));
    }

    // Without an attendance table the answer is "present", and nothing counts as read: the change
    // count and the loaded year both stay 0.
    void missingTable()
    {
        test::ClientFolder dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}}));
        Presence presence(&dir.session);
        QVERIFY(presence.isPresent(1, QDate(2024, 10, 8)));
        QCOMPARE(presence.changeCount(), quint64(0));
        QCOMPARE(presence.loadedYear(), 0);
    }

    // The year stays in memory until the file's time stamp changes or another year is
    // asked; each reading raises the mark for the resident list once.
    void cacheFollowsFileTime()
    {
        test::ClientFolder dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")},
                         {2, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}}));
        QVERIFY(test::calendar::makeAttendance(
            dir.path(), {{1, 2024, QStringLiteral("Oktober"), 10,
                          monthCodes(2024, 10, QStringLiteral("AN"), QStringLiteral("WE"))}}));
        const QString path = QDir(dir.path()).filePath(anwesen::fileName());
        // A stamp set by hand, a minute back, lets the test decide when the file looks changed,
        // whatever the clock does during the run.
        const QDateTime seen = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(test::calendar::setModified(path, seen));

        Presence presence(&dir.session);
        const QDate day(2024, 10, 8);
        // Resident 2 has no record yet, so the answer is "present", but the question still loads
        // 2024 and raises the count to 1.
        QVERIFY(presence.isPresent(2, day));
        QCOMPARE(presence.changeCount(), quint64(1));
        QCOMPARE(presence.loadedYear(), 2024);
        QVERIFY(presence.takeChanged());
        // Taking the flag clears it, so a second call without a new reading gives false.
        QVERIFY(!presence.takeChanged());
        // The twenty questions cover 8 to 12 October, all in the loaded year, so none may cause a
        // reading.
        for (int i = 0; i < 20; ++i)
            presence.isPresent(1, day.addDays(i % 5));
        QCOMPARE(presence.changeCount(), quint64(1));

        // another terminal writes an absence for resident 2, and the file keeps its time
        {
            // The inner block destroys this table object before the stamp is put back, so closing
            // it cannot move the stamp afterwards.
            data::PxTable other;
            QVERIFY(other.open(dir.path(), anwesen::fileName()));
            QVERIFY(other.append());
            QVERIFY(other.setValue(u"BNR", 2));
            QVERIFY(other.setValue(u"JAHR", 2024));
            QVERIFY(other.setValue(u"Monat", QStringLiteral("Oktober")));
            QVERIFY(other.setValue(u"Monatszahl", 10));
            const QStringList codes = monthCodes(2024, 10, QStringLiteral("AN"), QStringLiteral("WE"), {{8, QStringLiteral("KH")}});
            // Day fields count from 1 and the list from 0: day 8 takes codes.at(7), which is KH.
            for (int d = 1; d <= codes.size(); ++d)
                QVERIFY(other.setValue(anwesen::dayField(d), codes.at(d - 1)));
            QVERIFY2(other.post(), qPrintable(other.lastError()));
        }
        QVERIFY(test::calendar::setModified(path, seen));
        // The file now holds KH for this day, yet the old answer is expected: with an unchanged
        // stamp the year in memory still applies.
        QVERIFY(presence.isPresent(2, day));
        QCOMPARE(presence.changeCount(), quint64(1));
        QVERIFY(!presence.takeChanged());

        // the time stamp moves: the list's look before filtering reads again
        QVERIFY(test::calendar::setModified(path, seen.addSecs(2)));
        // The year alone is enough to trigger the reading. The question that follows uses the
        // result, so the count stays at 2.
        presence.refresh(2024);
        QCOMPARE(presence.changeCount(), quint64(2));
        QVERIFY(presence.takeChanged());
        QVERIFY(!presence.isPresent(2, day));
        QCOMPARE(presence.changeCount(), quint64(2));
        presence.refresh(2024);
        QVERIFY(!presence.takeChanged());

        // another year is read, and going back reads the first again
        QVERIFY(presence.isPresent(2, QDate(2023, 10, 9)));
        QCOMPARE(presence.loadedYear(), 2023);
        QCOMPARE(presence.changeCount(), quint64(3));
        QVERIFY(!presence.isPresent(2, day));
        QCOMPARE(presence.changeCount(), quint64(4));

        // the file disappears: everybody is present, and its return is read again
        const QString moved = path + QStringLiteral(".away");
        // Renaming leaves the modification time as it was, so the returning file has the stamp
        // already seen. It is read again only if its absence made Presence drop the loaded year.
        // Both steps together raise the count by one, from 4 to 5.
        QVERIFY(QFile::rename(path, moved));
        QVERIFY(presence.isPresent(2, day));
        QVERIFY(QFile::rename(moved, path));
        QVERIFY(!presence.isPresent(2, day));
        QCOMPARE(presence.changeCount(), quint64(5));
    }

    // Records with NULL keys, a month nobody can name, or a month number out of range
    // are passed over: no crash, and the resident counts as present.
    void damagedRecords()
    {
        test::ClientFolder dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}}));
        // Every day gets KH, so if even one of these records were taken for October 2024, resident
        // 1 would be absent.
        auto row = [](const QVariant &bnr, const QVariant &year, const QVariant &monat, const QVariant &number) {
            data::Record r{QVariant(), bnr, year, monat, number};
            for (int d = 1; d <= 31; ++d)
                r << QStringLiteral("KH");
            return r;
        };
        QVERIFY(test::makeTable(dir.path(), anwesen::fileName(), test::calendar::attendanceFields(),
                                {row(QVariant(), 2024, QStringLiteral("Oktober"), 10),
                                 row(1, QVariant(), QStringLiteral("Oktober"), 10),
                                 row(1, 2024, QStringLiteral("Okt."), QVariant()),
                                 row(1, 2024, QVariant(), 13),
                                 row(1, 2024, QVariant(), QVariant())}));
        Presence presence(&dir.session);
        QVERIFY(presence.isPresent(1, QDate(2024, 10, 8)));
        // The table itself was read, once; passing over its records does not undo that.
        QCOMPARE(presence.changeCount(), quint64(1));
    }

    // The periods are read once and kept until asked to reload.
    void periodsKeptUntilReload()
    {
        test::ClientFolder dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::calendar::makeResidents(
            dir.path(), {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")}}));
        Presence presence(&dir.session);
        QCOMPARE(int(presence.periods().rows().size()), 1);
        // The second period is written after the first call to periods(), so the list must still
        // have one row until reloadPeriods() is called.
        QVERIFY(test::calendar::makeFurtherPeriods(
            dir.path(), {{1, QDate(2019, 1, 1), QDate(2019, 12, 31), QStringLiteral("AN"), QStringLiteral("AN")}}));
        QCOMPARE(int(presence.periods().rows().size()), 1);
        presence.reloadPeriods();
        QCOMPARE(int(presence.periods().rows().size()), 2);
    }
};

// The tests need no windows, so this main creates a QCoreApplication. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPresence)
#include "tst_presence.moc"
