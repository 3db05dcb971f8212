// The resident list on real tables: who is in it, what each row holds, the two
// filters and their state, the absence rule at every move, the markers, the care
// levels and the station buttons of "Dienstprogramme".
#include "data/memtable.h"
#include "fixtures.h"
#include "residentfixture.h"
#include "shell/pages.h"
#include "stations/stationchange.h"
#include "scriptedprompter.h"

using namespace trovix;
using namespace trovix::test;
using residents::ResidentList;

namespace {

// Attendance entries in the tests are keyed by this date, and the refusal text expected further
// down spells it out as 14.12.2026. One row of the age test also takes it as a birthday, so moving
// the date means adjusting those values too.
const QDate kToday(2026, 12, 14);   // a Monday

// Ordered by designation, the active residents of station 1 read 3, 4, 12, 1, 2 (Becker, Krüger,
// Lehmann, Müller, Schäfer). Many tests have this order built into their expected numbers, so a
// new row or a changed name shifts results far from here.
QList<ResidentRow> standardResidents()
{
    // The columns are resident number, designation, station and active flag. Fields left out take
    // the defaults of ResidentRow, which is why the flag appears just where it is false.
    return {
        {1, QStringLiteral("Müller, Erna"), 1},
        {2, QStringLiteral("Schäfer, Heinrich"), 1},
        {3, QStringLiteral("Becker, Gertrud"), 1},
        {4, QStringLiteral("Krüger, Wilhelm"), 1},
        {8, QStringLiteral("Richter, Elisabeth"), 2},
        {11, QStringLiteral("Braun, Walter"), 1, false},
        {12, QStringLiteral("Lehmann, Ursula"), 0},
        {13, QStringLiteral("Lehmann, Otto"), 0, false},
        {14, QStringLiteral("Fremd, Fritz"), 99},
    };
}

// Walks the rows that the filter in force lets through and returns their numbers in table order.
// It moves the table itself, so the record number is saved first and put back afterwards; a test
// can call it between two steps without losing its current row.
QList<int> listed(ResidentList &list)
{
    QList<int> out;
    data::MemTable &t = list.table();
    const qsizetype keep = t.recNo();
    // On an empty or fully filtered table first() returns false, the loop body does not run and
    // the result is an empty list.
    for (bool more = t.first(); more; more = t.next())
        out << t.value(u"INTNR").toInt();
    t.setRecNo(keep);
    return out;
}

} // namespace

// Each test gets a fresh fixture and message sink from init(), then usually calls make() to write
// the tables and create the list. Building and filtering stay with the test, so it can change
// files or attendance between those steps. What the user would see ends up in the prompter; the
// rights level is kept in the fixture, except in the tests that use a PageProtocol.
class TestResidentList : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 0))};
    // Holds the client and station files, the session, the attendance set and the rights level
    // that the list works on. The list is created from its environment, so it has to go before the
    // fixture does.
    std::unique_ptr<ResidentFixture> f;
    ScriptedPrompter prompter;
    std::unique_ptr<shell::Messages> messages;
    std::unique_ptr<ResidentList> list;

    // Prepares the data and creates the list but does not build it. The first two arguments are
    // the switch numbers for the two stations, so {13, 20} turns on what the test rows call KZ13
    // and KZ20; inr selects the station that is loaded. Residents are written before the list
    // exists, and a test that wants a different file can still replace it before calling
    // BuildResidentList().
    void make(const QList<int> &one, const QList<int> &two = {}, const QString &inr = QStringLiteral("1"),
              const QList<ResidentRow> &rows = standardResidents())
    {
        QVERIFY(f->writeStations(one, two));
        QVERIFY(f->writeResidents(rows));
        QVERIFY(f->loadStation(inr));
        list = std::make_unique<ResidentList>(f->environment(messages.get()));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    // The clock is a member of this object, so it is uninstalled before the object goes away.
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        // rowValues() moves the clock to other days. Without this reset the tests after it would
        // run on a date that does not match their attendance entries for kToday.
        m_clock.set(QDateTime(kToday, QTime(9, 0)));
        f = std::make_unique<ResidentFixture>();
        // The prompter lives as long as the test object, while many tests count its messages or
        // expect none. Leftovers from the previous test would make those checks fail.
        prompter.shown.clear();
        messages = std::make_unique<shell::Messages>(&prompter, [](const QString &) {});
    }
    void cleanup()
    {
        // The list goes first because its environment comes from the fixture that the next line
        // destroys.
        list.reset();
        f.reset();
    }

    // Pins names, types, sizes and order of the columns as two joined strings, so a moved or
    // resized field shows up as a readable difference. Other tests depend on the sizes, for
    // example the ten characters of V_Status.
    void fieldsInTheirOrder()
    {
        make({});
        QVERIFY(list->BuildResidentList());
        QStringList names;
        QStringList types;
        for (const data::FieldDef &d : list->table().fields()) {
            names << d.name;
            // Size 0 adds nothing, so whole numbers, dates and logical fields appear as the bare
            // letters I, D and L, while a text field of 40 characters becomes A40.
            types << data::fieldTypeLetter(d.type) + (d.size ? QString::number(d.size) : QString());
        }
        QCOMPARE(names.join(u','),
                 QStringLiteral("INTNR,BNR,Name,Vorname,KBZ,Strasse,PLZ,Ort,Geschlecht,GebDat,Zimmer,V_Status,ANW_Werk,"
                                "ANW_SaSo,AKTIV,AktStatus,AktDekubitus,AktAlter,AktDiabetes,W1,W2,W3,W4,W5,W6,W7,W8,"
                                "EDAT,ADAT,Abwesend,Groesse"));
        QCOMPARE(types.join(u','),
                 QStringLiteral("I,I,A40,A40,A40,A40,A5,A40,A1,D,A25,A10,A4,A4,L,A10,A10,A10,A10,L,L,L,L,L,L,L,L,A10,A10,"
                                "L,A8"));
        QCOMPARE(list->table().indexName(), QStringLiteral("Kurzbezeichnung"));
        // Building alone sets no filter state; the empty string stands for "neither filter applied
        // yet".
        QCOMPARE(list->filterState(), QString());
    }

    // Residents with station 0 belong to whichever station is loaded, which is why 12 appears in
    // both expected lists. For station 2 that puts Lehmann ahead of Richter, the one resident who
    // is really assigned there.
    void membership_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QList<int>>("expected");
        // In KBZ order; 12 has STATION = 0, 11 and 13 are inactive, 14 belongs to a
        // station that does not exist.
        QTest::newRow("station 1") << QStringLiteral("1") << QList<int>{3, 4, 12, 1, 2};
        QTest::newRow("station 2") << QStringLiteral("2") << QList<int>{12, 8};
    }
    void membership()
    {
        QFETCH(QString, station);
        QFETCH(QList<int>, expected);
        make({}, {}, station);
        QVERIFY(list->BuildResidentList());
        QCOMPARE(listed(*list), expected);
        // Built once: a second call keeps the list as it is.
        QVERIFY(f->writeResidents({{40, QStringLiteral("Neu, Nora"), 0}}));
        // The master file now holds nobody but resident 40, yet this call returns true and leaves
        // the old rows in place. After close() the next build reads the file again and finds 40,
        // so close() is the way to get fresh residents.
        QVERIFY(list->BuildResidentList());
        QCOMPARE(listed(*list), expected);
        list->close();
        QVERIFY(list->BuildResidentList());
        QCOMPARE(listed(*list), QList<int>{40});
    }

    // The age is the number of days since birth divided by 365.25 and cut to a whole number.
    // V_Status is versStatus2, a space and versStatus, cut to the ten characters of its field:
    // "AOK Rentner" has eleven and loses its last letter.
    void rowValues_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("versStatus2");
        QTest::addColumn<QString>("versStatus");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("vStatus");
        // From 29 Feb 1928 to this day are 35794 days; divided by 365.25 that is 97.9986, so 97.
        QTest::newRow("29 Feb, day before") << QDate(2026, 2, 28) << QDate(1928, 2, 29) << "AOK" << "Rentner" << "97"
                                            << "AOK Rentne";
        // One day more, 35795 days, gives 98.001 and therefore 98.
        QTest::newRow("29 Feb, 1 March") << QDate(2026, 3, 1) << QDate(1928, 2, 29) << "AOK" << "Rentner" << "98"
                                         << "AOK Rentne";
        QTest::newRow("29 Feb, leap year 28th") << QDate(2024, 2, 28) << QDate(1944, 2, 29) << "TK" << "" << "79"
                                                << "TK ";
        // Exactly 29220 days, and 80 times 365.25 is 29220 as well. The quotient is a whole 80,
        // which makes this the boundary case: rounding a hair too low would turn it into 79.
        QTest::newRow("29 Feb, leap year 29th") << QDate(2024, 2, 29) << QDate(1944, 2, 29) << "TK" << "" << "80"
                                                << "TK ";
        // days / 365.25 truncated: on the 86th birthday the list still says 85.
        QTest::newRow("birthday today") << kToday << QDate(1940, 12, 14) << "Beihilfe" << "Privatversichert" << "85"
                                        << "Beihilfe P";
        // A missing birth date gives the text "unbest." instead of a number. With both status
        // parts empty the joining space is still written, so the expected value is one blank, not
        // an empty string.
        QTest::newRow("no birth date") << kToday << QDate() << "" << "" << "unbest." << " ";
    }
    void rowValues()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, birth);
        QFETCH(QString, versStatus2);
        QFETCH(QString, versStatus);
        QFETCH(QString, age);
        QFETCH(QString, vStatus);
        // The clock has to be moved before the list is built, because the age is worked out then
        // and stored in the row.
        m_clock.set(QDateTime(today, QTime(9, 0)));
        // ResidentRow takes versStatus before versStatus2, the reverse of the data columns above.
        // Swapping them here would turn "AOK Rentne" into "Rentner AO".
        ResidentRow r{7, QStringLiteral("Becker, Gertrud"), 1, true, birth, versStatus, versStatus2};
        make({}, {}, QStringLiteral("1"), {r});
        QVERIFY(list->BuildResidentList());
        data::MemTable &t = list->table();
        QVERIFY(t.first());
        QCOMPARE(t.value(u"AktAlter").toString(), age);
        QCOMPARE(t.value(u"V_Status").toString(), vStatus);
        QCOMPARE(t.value(u"AktStatus").toString(), QStringLiteral("aktiv"));
        // The fixture gives resident 7 the BNR 1007, so INTNR and BNR differ and a mix-up of the
        // two numbers would be noticed.
        QCOMPARE(t.value(u"BNR").toInt(), 1007);
        QCOMPARE(t.value(u"Name").toString(), QStringLiteral("Becker"));
        QCOMPARE(t.value(u"Vorname").toString(), QStringLiteral("Gertrud"));
        QCOMPARE(t.value(u"Zimmer").toString(), QStringLiteral("107"));
        QCOMPARE(t.value(u"GebDat").toDate(), birth);
        QCOMPARE(t.value(u"ANW_Werk").toString(), QStringLiteral("AN"));
        QCOMPARE(t.value(u"EDAT").toString(), QStringLiteral("01.08.2020"));
        QCOMPARE(t.value(u"ADAT").toString(), QString());
        QCOMPARE(t.value(u"AktDekubitus").toString(), QString());
        QCOMPARE(t.value(u"Abwesend").toBool(), false);
        // Copies the table's current row into current(). The checks below make sure the copy holds
        // the same age and status texts as the row.
        list->TakeCurrentResident();
        QCOMPARE(list->current().intnr, 7);
        QCOMPARE(list->current().aktAlter, age);
        QCOMPARE(list->current().vStatus, vStatus);
    }

    // With switch 13 absent residents drop out of the present-only view; adding switch 20 keeps
    // them in it. Without switch 13 absence has no effect on the list at all.
    void absentInFilteredList_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<bool>("listed");
        QTest::newRow("KZ13, absent") << QList<int>{13} << true << false;
        QTest::newRow("KZ13 and KZ20, absent") << QList<int>{13, 20} << true << true;
        QTest::newRow("no check, absent") << QList<int>{} << true << true;
        QTest::newRow("KZ13, present") << QList<int>{13} << false << true;
    }
    void absentInFilteredList()
    {
        QFETCH(QList<int>, switches);
        QFETCH(bool, absent);
        QFETCH(bool, listed);
        const bool inList = listed;
        if (absent)
            f->attendance.absent.insert({4, kToday});
        // The absence was entered before this point, so the build already finds it and stores it
        // in the row's Abwesend flag.
        make(switches);
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        // The leading colons are needed: QFETCH declares a local bool named listed, which hides
        // the helper function of the same name.
        QCOMPARE(::listed(*list).contains(4), inList);
        // The attendance page sees every active resident.
        list->FilterAllActiveResidents();
        QVERIFY(::listed(*list).contains(4));
        QVERIFY(prompter.shown.isEmpty());
    }

    // The list remembers which of its two filters it applied last: "AKT" for the present
    // residents, "ALL" for every active one. A call for the filter already in force returns
    // without touching the table, whatever filter text the table holds by then.
    void filterState()
    {
        make({13});
        QVERIFY(list->BuildResidentList());
        QCOMPARE(list->filterState(), QString());
        list->FilterActiveResidents();
        QCOMPARE(list->filterState(), QStringLiteral("AKT"));
        QCOMPARE(list->table().filter(), ResidentList::presentFilter());
        // A second call does not filter again: what the page put there stays.
        list->table().setFilter(QStringLiteral("INTNR=1"));
        list->FilterActiveResidents();
        QCOMPARE(list->table().filter(), QStringLiteral("INTNR=1"));
        // Asking for the other filter changes the state, so the text set by hand above is
        // overwritten here.
        list->FilterAllActiveResidents();
        QCOMPARE(list->filterState(), QStringLiteral("ALL"));
        QCOMPARE(list->table().filter(), ResidentList::allActiveFilter());
        list->FilterActiveResidents();
        QCOMPARE(list->filterState(), QStringLiteral("AKT"));
        QCOMPARE(list->table().filter(), ResidentList::presentFilter());
        list->close();
        QCOMPARE(list->filterState(), QString());
    }

    // Absence is read from the calendar at build time and kept in the rows; filtering uses the
    // stored flag. Two things make the next filter call read it anew: markAttendanceChanged() and
    // the environment's takeChanged. The test moves resident 2 in and out of the view by both
    // ways.
    void changedCalendarRecomputesAbsence()
    {
        make({13});
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        QVERIFY(listed(*list).contains(2));
        f->attendance.absent.insert({2, kToday});
        // Switching to the other filter and back makes the list really filter again. Calling
        // FilterActiveResidents() twice would return early and prove nothing about the stored
        // flag.
        list->FilterAllActiveResidents();
        // Nothing told the list that the calendar changed: the flag is from the build.
        list->FilterActiveResidents();
        QVERIFY(listed(*list).contains(2));
        list->markAttendanceChanged();
        list->FilterAllActiveResidents();
        // The filter call has recomputed the flags and used up the mark. Resident 2 is still
        // listed because this view ignores absence; he disappears with the present-only filter
        // that follows.
        QVERIFY(!list->attendanceChangedMark());
        QVERIFY(listed(*list).contains(2));
        list->FilterActiveResidents();
        QVERIFY(!listed(*list).contains(2));
        // The calendar's own mark, read once at the next filter call.
        bool calendarRead = false;
        // std::exchange hands out the current value and leaves false behind, so a change is
        // reported to one reader, once.
        list->environment().attendance.takeChanged = [&calendarRead] { return std::exchange(calendarRead, false); };
        f->attendance.absent.remove({2, kToday});
        // Resident 2 is no longer absent, but neither mark is set, so his row keeps the old flag
        // and he stays hidden until calendarRead is raised below.
        list->FilterActiveResidents();
        QVERIFY(!listed(*list).contains(2));
        calendarRead = true;
        list->FilterAllActiveResidents();
        list->FilterActiveResidents();
        QVERIFY(listed(*list).contains(2));
        // Back to false, which shows that a filter call did ask for the calendar's mark.
        QVERIFY(!calendarRead);
        f->attendance.absent.insert({2, kToday});
        list->markAttendanceChanged();
        list->FilterAllActiveResidents();
        list->FilterActiveResidents();
        // Recomputing drops the filter; the next filter call really puts it back.
        list->RecomputeAbsence();
        // The stored filter state has to be forgotten together with the filter. If it still said
        // "AKT", the next FilterActiveResidents() would return early and leave the table
        // unfiltered, with the absent resident in it.
        QCOMPARE(list->table().isFiltered(), false);
        list->FilterActiveResidents();
        QVERIFY(!listed(*list).contains(2));
    }

    // On a documentation page the level drops to 2 while an absent resident is current, and the
    // earlier level comes back on moving to someone else. The list therefore has to remember the
    // level it replaced, here 4.
    void absentOpenedReadOnlyUntilAnotherIsCurrent()
    {
        // KZ20: the absent resident stays in the list and opens at level 2.
        f->attendance.absent.insert({3, kToday});
        make({13, 20});
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        list->setDocumentationPage(true);
        f->level = 4;
        QVERIFY(list->table().first());
        list->TakeCurrentResident();
        QCOMPARE(list->current().intnr, 3);   // "Becker" comes first
        // first() and TakeCurrentResident() put resident 3 in place; this call applies the absence
        // rule to him and lowers the level from 4 to 2.
        list->BTRInfoFileAfterScroll();
        QCOMPARE(f->level, 2);
        QVERIFY(list->levelLowered());
        QVERIFY(list->absentIndicator());
        QVERIFY(list->next());
        list->TakeCurrentResident();
        QCOMPARE(list->current().intnr, 4);
        QCOMPARE(f->level, 4);
        QVERIFY(!list->levelLowered());
        QVERIFY(!list->absentIndicator());
        // Back onto him: lowered again, and only once remembered.
        QVERIFY(list->prior());
        QCOMPARE(f->level, 2);
        // A second run on the same resident must not store the level again. It would remember the
        // lowered 2, and next() below would restore 2 instead of 4.
        list->BTRInfoFileAfterScroll();
        QCOMPARE(f->level, 2);
        QVERIFY(list->next());
        QCOMPARE(f->level, 4);
        QVERIFY(prompter.shown.isEmpty());
    }

    // The absence rule runs between preparing a page and beginning it, so begin() must not raise
    // the level again to the 4 it is given. Moving on to a present resident then has to restore 4,
    // not the 0 left by the page before.
    void absentChosenBeforePageBeginsStaysViewOnly_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("levelOnThePage");
        QTest::addColumn<int>("levelAfterNext");
        // The page before ended at level 0 (the selection below 3); "Vitalwerte" opens at 4.
        QTest::newRow("absent resident") << 3 << 2 << 4;
        QTest::newRow("present resident") << 4 << 4 << 4;
    }
    void absentChosenBeforePageBeginsStaysViewOnly()
    {
        QFETCH(int, chosen);
        QFETCH(int, levelOnThePage);
        QFETCH(int, levelAfterNext);
        f->attendance.absent.insert({3, kToday});
        make({13, 20});
        shell::PageProtocol protocol;
        protocol.begin(shell::Page::LstNachHistorie, 0, {});
        protocol.finish();
        residents::ResidentList::Environment env = f->environment(messages.get());
        env.rightLevel = [&protocol] { return protocol.rightLevel(); };
        env.setRightLevel = [&protocol](int level) { protocol.setRightLevel(level); };
        // Replaces the list that make() created with one whose level functions go to the page
        // protocol, so the fixture's own level plays no part here.
        list = std::make_unique<ResidentList>(env);
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        list->setDocumentationPage(true);
        // A resident first page: the window prepares the page, the dialog takes the
        // resident, then the page begins.
        protocol.prepare(shell::Page::VitalMainTAB, 4);
        // Because the page is prepared, the list finds level 4 and remembers that before lowering
        // to 2. Without prepare() it would still see the 0 of the finished page and restore 0
        // later.
        QCOMPARE(list->takeChosenResident(chosen, list->current()), ResidentList::Choice::Taken);
        // Passes 4 again, yet a lowering made since prepare() for this same page survives: absent
        // resident 3 stays at 2, present resident 4 has 4.
        protocol.begin(shell::Page::VitalMainTAB, 4, {});
        QCOMPARE(protocol.rightLevel(), levelOnThePage);
        QCOMPARE(list->levelLowered(), levelOnThePage == 2);
        // Puts the table on the chosen resident so that next() moves away from exactly him: from 3
        // to 4, or from 4 to 12, both of whom are present.
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), chosen));
        QVERIFY(list->next());
        list->TakeCurrentResident();
        QCOMPARE(protocol.rightLevel(), levelAfterNext);
        QVERIFY(prompter.shown.isEmpty());
    }

    // A level changed after prepare() counts for the prepared page alone. When a different page
    // begins, or the protocol is reset in between, the level handed to begin() applies.
    void preparedPageNotOpenedLeavesTheNextItsLevel()
    {
        shell::PageProtocol protocol;
        protocol.prepare(shell::Page::VitalMainTAB, 4);
        // Stands for an absent resident having been looked at in the selection, which lowers the
        // level before any page is open.
        protocol.setRightLevel(2);
        // The selection was cancelled; another button opens another page.
        protocol.begin(shell::Page::LstNachKatalogSheet, 3, {});
        QCOMPARE(protocol.rightLevel(), 3);
        protocol.finish();
        protocol.prepare(shell::Page::VitalMainTAB, 4);
        protocol.reset();
        protocol.begin(shell::Page::VitalMainTAB, 4, {});
        QCOMPARE(protocol.rightLevel(), 4);
    }

    // The alternative interface opens a resident-first page on the resident chosen
    // before, or the first one, and applies the absence rule to him as the dialog would.
    void alternativeInterfaceChecksAbsence_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<int>("chosenBefore");   // -1: nobody yet
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("told");
        QTest::newRow("present, chosen before") << QList<int>{13} << 1 << true << 1 << 4 << false;
        QTest::newRow("nobody yet: the first") << QList<int>{13} << -1 << true << 3 << 4 << false;
        // Refusal leaves the current resident and the level as they were and shows one message.
        // With switch 20 in the next row he is taken instead, at level 2 and without a message.
        QTest::newRow("absent meanwhile, KZ13") << QList<int>{13} << 4 << false << 4 << 4 << true;
        QTest::newRow("absent meanwhile, KZ13 and KZ20") << QList<int>{13, 20} << 4 << true << 4 << 2 << false;
        QTest::newRow("absent meanwhile, no check") << QList<int>{} << 4 << true << 4 << 4 << false;
    }
    void alternativeInterfaceChecksAbsence()
    {
        QFETCH(QList<int>, switches);
        QFETCH(int, chosenBefore);
        QFETCH(bool, taken);
        QFETCH(int, current);
        QFETCH(int, level);
        QFETCH(bool, told);
        make(switches);
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        list->setDocumentationPage(true);
        // With -1 nobody is taken beforehand, so takeCurrentOrFirst() falls back to the first row,
        // which is Becker, number 3.
        if (chosenBefore >= 0) {
            QVERIFY(list->table().locate(QStringLiteral("INTNR"), chosenBefore));
            list->TakeCurrentResident();
        }
        // Entered after the build and after he was chosen, so the stored flag still says present.
        // The refusal can come about only if takeCurrentOrFirst() looks at the calendar itself.
        f->attendance.absent.insert({4, kToday});
        QCOMPARE(list->takeCurrentOrFirst(), taken);
        QCOMPARE(list->current().intnr, current);
        QCOMPARE(f->level, level);
        QCOMPARE(prompter.shown.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(prompter.texts().first().contains(QStringLiteral("(Krüger, Wilhelm) kann aufgrund seiner ABWESENHEIT")), qPrintable(prompter.texts().first()));
        // A list left suppressed would skip its scroll hooks from then on, and with them the
        // absence rule. Refusal and acceptance both have to end with the hooks active.
        QVERIFY(!list->suppressed());
    }

    // Refusal needs a documentation page and switch 13 without switch 20. On an information page,
    // or without the check, the move to the absent resident goes through and nothing is shown.
    void absentRefusedWithoutReadOnly_data()
    {
        QTest::addColumn<bool>("documentationPage");
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("allActive");
        QTest::newRow("recording page, KZ13") << true << QList<int>{13} << true << true;
        // Recording the absence drops the row from the present-only view: the message
        // still names him, not the row that moved up.
        QTest::newRow("recording page, KZ13, present only") << true << QList<int>{13} << true << false;
        QTest::newRow("information page, KZ13") << false << QList<int>{13} << false << true;
        QTest::newRow("recording page, no check") << true << QList<int>{} << false << true;
    }
    void absentRefusedWithoutReadOnly()
    {
        QFETCH(bool, documentationPage);
        QFETCH(QList<int>, switches);
        QFETCH(bool, refused);
        QFETCH(bool, allActive);
        // Krüger (4) falls ill after the list was built.
        make(switches);
        QVERIFY(list->BuildResidentList());
        if (allActive)
            list->FilterAllActiveResidents();
        else
            list->FilterActiveResidents();
        list->setDocumentationPage(documentationPage);
        QVERIFY(list->table().first());
        list->TakeCurrentResident();
        QCOMPARE(list->current().intnr, 3);
        // The table stands on 3 and the next row is 4, whose stored flag still says present. The
        // absence therefore has to be found during the move itself.
        f->attendance.absent.insert({4, kToday});
        QVERIFY(list->next());
        list->TakeCurrentResident();
        // After a refusal both the current resident and the table row are back on 3. If just one
        // of them went back, the page would show one resident while the table pointed at another.
        QCOMPARE(list->current().intnr, refused ? 3 : 4);
        QCOMPARE(list->table().value(u"INTNR").toInt(), refused ? 3 : 4);
        QCOMPARE(f->level, 4);
        if (refused) {
            // Comparing the whole list of texts also checks that the move, the way back and the
            // repeated TakeCurrentResident() together produce one message and not several.
            QCOMPARE(prompter.texts(), QStringList{QStringLiteral(
                                           "Für den Betreuten (Krüger, Wilhelm) kann aufgrund seiner ABWESENHEIT für den "
                                           "14.12.2026 keine Erfassung durchgeführt werden.")});
            QCOMPARE(prompter.shown.first().kind, shell::MessageKind::Information);
            QCOMPARE(prompter.shown.first().closeMs, 5000);
            // The absence found is kept in the row.
            list->FilterAllActiveResidents();
            // The view of all active residents is needed for this lookup, since the flag now set
            // on his row hides him from the present-only view.
            QVERIFY(list->table().locate(QStringLiteral("INTNR"), 4));
            QVERIFY(list->table().value(u"Abwesend").toBool());
        } else {
            QVERIFY(prompter.shown.isEmpty());
        }
    }

    // A resident number of -1 means nobody has been taken yet. Moving on then leaves previous() at
    // -1; once somebody is current, leaving him stores him there.
    void beforeScrollWithoutCurrentSavesNothing()
    {
        make({});
        QVERIFY(list->BuildResidentList());
        QCOMPARE(list->current().intnr, -1);
        QVERIFY(list->next());
        QCOMPARE(list->previous().intnr, -1);
        list->TakeCurrentResident();
        const int first = list->current().intnr;
        QVERIFY(list->next());
        QCOMPARE(list->previous().intnr, first);
        // Suppressed, the hooks leave everything alone.
        list->TakeCurrentResident();
        // The second resident has just been taken, so an unsuppressed move would store him as
        // previous(). That the first one is still there shows that the hook did nothing.
        list->setSuppressed(true);
        QVERIFY(list->next());
        QCOMPARE(list->previous().intnr, first);
        list->setSuppressed(false);
    }

    // For a resident who is not active, the age, diabetes and decubitus figures in current() are
    // replaced by "-".
    void inactiveCurrentHidesFigures()
    {
        make({});
        QVERIFY(list->BuildResidentList());
        QVERIFY(list->table().first());
        // The build leaves inactive residents out, so the status is changed directly in the built
        // table to get such a row.
        QVERIFY(list->table().edit());
        list->table().setValue(u"AktStatus", QStringLiteral("passiv"));
        QVERIFY(list->table().post());
        list->TakeCurrentResident();
        QCOMPARE(list->current().aktAlter, QStringLiteral("-"));
        QCOMPARE(list->current().aktDiabetes, QStringLiteral("-"));
        QCOMPARE(list->current().aktDekubitus, QStringLiteral("-"));
    }

    // Markers are read when switch 19 is set and the marker table exists. With the switch but no
    // table they all stay off, and no message is shown.
    void markers_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<bool>("table");
        QTest::addColumn<QList<int>>("expected");   // markers of resident 1
        QTest::newRow("KZ19") << QList<int>{19} << true << QList<int>{1, 5};
        QTest::newRow("without KZ19") << QList<int>{} << true << QList<int>{};
        QTest::newRow("KZ19, no marker table") << QList<int>{19} << false << QList<int>{};
    }
    void markers()
    {
        QFETCH(QList<int>, switches);
        QFETCH(bool, table);
        QFETCH(QList<int>, expected);
        if (table)
            QVERIFY(f->writeMarkers(1, {{1, {1, 5}}, {2, {}}, {4, {8}}}));
        make(switches);
        QVERIFY(list->BuildResidentList());
        // marker() answers for the table's current row, so the table has to stand on resident 1
        // before the eight markers are asked for.
        QVERIFY(list->table().locate(QStringLiteral("INTNR"), 1));
        QList<int> set;
        for (int w = 1; w <= 8; ++w)
            if (list->marker(w))
                set << w;
        QCOMPARE(set, expected);
        QVERIFY(prompter.shown.isEmpty());
    }

    // The day is passed as dd.MM.yyyy text, and both ends of a period belong to it: 31.12.2024
    // still gives the first level and 01.01.2025 the second. Whatever cannot be settled, from a
    // missing number to a period without level text, gives "unbest.".
    void careLevels_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("level");
        QTest::newRow("first level") << "1" << "01.06.2020" << "Pflegegrad 3";
        QTest::newRow("last day of first") << "1" << "31.12.2024" << "Pflegegrad 3";
        QTest::newRow("second level") << "1" << "01.01.2025" << "Pflegegrad 4";
        // An empty day means today by the installed clock, 14.12.2026, which falls into the second
        // period.
        QTest::newRow("today without date") << "1" << "" << "Pflegegrad 4";
        QTest::newRow("before any level") << "1" << "01.01.2010" << "unbest.";
        QTest::newRow("other resident") << "2" << "01.06.2020" << "unbest.";
        QTest::newRow("empty level text") << "3" << "01.06.2020" << "unbest.";
        QTest::newRow("no number") << "" << "01.06.2020" << "unbest.";
        // An unreadable date is not treated like an empty one. If it fell back to today, the
        // result would be "Pflegegrad 4".
        QTest::newRow("garbled date") << "1" << "2020-06-01" << "unbest.";
    }
    void careLevels()
    {
        QFETCH(QString, number);
        QFETCH(QString, day);
        QFETCH(QString, level);
        make({});
        // Written after the list was created, and BuildResidentList() is never called here:
        // CareLevelAt() works from this table and needs no resident rows.
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpPstufen(),
                         {{{"BNR", 1}, {"VON", QDate(2019, 1, 1)}, {"BIS", QDate(2024, 12, 31)}, {"PSTUFE", "Pflegegrad 3"}},
                          {{"BNR", 1}, {"VON", QDate(2025, 1, 1)}, {"BIS", QDate(2099, 12, 31)}, {"PSTUFE", "Pflegegrad 4"}},
                          {{"BNR", 3}, {"VON", QDate(2019, 1, 1)}, {"BIS", QDate(2099, 12, 31)}}}));
        QCOMPARE(list->CareLevelAt(number, day), level);
    }

    // A missing care level table is treated like a resident without a level. The caption drops its
    // second half even with switch 2 on, and no message appears.
    void careLevelsWithoutTable()
    {
        make({2});
        QCOMPARE(list->CareLevelAt(QStringLiteral("1"), QStringLiteral("01.06.2020")), QStringLiteral("unbest."));
        QCOMPARE(list->ResidentCaption(QStringLiteral("Müller, Erna"), QStringLiteral("1"), QStringLiteral("01.06.2020")),
                 QStringLiteral("Betreuter: Müller, Erna"));
        QVERIFY(prompter.shown.isEmpty());
    }

    // The care level is added if switch 2 is on, number and day are given and a level is found for
    // that day. Otherwise the caption ends after the name, and "unbest." is never shown in it.
    void residentCaption_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("caption");
        QTest::newRow("KZ2 with level") << QList<int>{2} << "1" << "01.06.2020"
                                        << "Betreuter: Müller, Erna - Pflegestufe per 01.06.2020 : Pflegegrad 3";
        QTest::newRow("KZ2 without level") << QList<int>{2} << "1" << "01.06.2010" << "Betreuter: Müller, Erna";
        // CareLevelAt() would take an empty day as today and find a level. The caption leaves it
        // out, as there would be no date to print after "per".
        QTest::newRow("KZ2 without date") << QList<int>{2} << "1" << "" << "Betreuter: Müller, Erna";
        QTest::newRow("KZ2 without number") << QList<int>{2} << "" << "01.06.2020" << "Betreuter: Müller, Erna";
        QTest::newRow("without KZ2") << QList<int>{} << "1" << "01.06.2020" << "Betreuter: Müller, Erna";
    }
    void residentCaption()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QString, number);
        QFETCH(QString, day);
        QFETCH(QString, caption);
        make(switches);
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpPstufen(),
                         {{{"BNR", 1}, {"VON", QDate(2019, 1, 1)}, {"BIS", QDate(2099, 12, 31)}, {"PSTUFE", "Pflegegrad 3"}}}));
        QCOMPARE(list->ResidentCaption(QStringLiteral("Müller, Erna"), number, day), caption);
    }

    // Unlike the present-only view, the button grid leaves out an absent resident even when switch
    // 20 allows opening him read-only, so both rows expect the same buttons.
    void gridLeavesOutAbsent_data()
    {
        QTest::addColumn<QList<int>>("switches");
        QTest::newRow("KZ13") << QList<int>{13};
        QTest::newRow("KZ13 and KZ20") << QList<int>{13, 20};
    }
    void gridLeavesOutAbsent()
    {
        QFETCH(QList<int>, switches);
        QList<ResidentRow> rows = standardResidents();
        // Resident 20 has no designation and 21 no birth date. The first gets no button, the
        // second a label without the "geb.:" line.
        rows << ResidentRow{20, QString(), 1} << ResidentRow{21, QStringLiteral("Ohne, Datum"), 1, true, QDate()};
        f->attendance.absent.insert({4, kToday});
        make(switches, {}, QStringLiteral("1"), rows);
        list->setDocumentationPage(true);
        // Neither BuildResidentList() nor a filter was called before, so residentsForGrid() has to
        // see to both itself.
        const QList<residents::ResidentButtonItem> items = list->residentsForGrid();
        QStringList labels;
        for (const auto &i : items)
            labels << QString::number(i.intnr) + QLatin1Char(':') + i.label;
        // The row without a short designation has no button; nor has the absent one.
        QCOMPARE(labels, QStringList({QStringLiteral("3:Becker, Gertrud\ngeb.: 05.05.1935"),
                                      QStringLiteral("12:Lehmann, Ursula\ngeb.: 05.05.1935"),
                                      QStringLiteral("1:Müller, Erna\ngeb.: 05.05.1935"),
                                      QStringLiteral("21:Ohne, Datum"),
                                      QStringLiteral("2:Schäfer, Heinrich\ngeb.: 05.05.1935")}));
        // Afterwards the first row is current, and the page has its full level.
        QCOMPARE(list->current().intnr, listed(*list).first());
        // With switches 13 and 20 the walk passes absent resident 4, whose row opens at level 2. A
        // level not restored after the walk would leave the whole page read-only.
        QCOMPARE(f->level, 4);
        QVERIFY(!list->suppressed());
        QVERIFY(prompter.shown.isEmpty());
    }

    // When the walk finds someone absent, the flag is stored, his row leaves the filtered view and
    // the following row moves up into its place. Stepping on from there would skip that resident,
    // so the expected buttons show that nobody else is lost.
    void gridKeepsResidentAfterOneFoundAbsent_data()
    {
        QTest::addColumn<QList<int>>("absentMeanwhile");
        QTest::addColumn<QList<int>>("buttons");
        QTest::newRow("second row") << QList<int>{4} << QList<int>{3, 12, 1, 2};
        // Here 12 moves up into the place of 4 and is absent as well, so the row that moves up has
        // to be checked in its turn before 1 is reached.
        QTest::newRow("two rows in a row") << QList<int>{4, 12} << QList<int>{3, 1, 2};
        QTest::newRow("first row") << QList<int>{3} << QList<int>{4, 12, 1, 2};
        QTest::newRow("last row") << QList<int>{2} << QList<int>{3, 4, 12, 1};
    }
    void gridKeepsResidentAfterOneFoundAbsent()
    {
        QFETCH(QList<int>, absentMeanwhile);
        QFETCH(QList<int>, buttons);
        // KZ13 without KZ20: the present-only view. The list was filtered by an earlier
        // page; another terminal enters the absences afterwards, so the walk finds them.
        make({13});
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        QCOMPARE(listed(*list), QList<int>({3, 4, 12, 1, 2}));
        for (int intnr : absentMeanwhile)
            f->attendance.absent.insert({intnr, kToday});
        list->setDocumentationPage(true);
        QList<int> got;
        for (const residents::ResidentButtonItem &item : list->residentsForGrid())
            got << item.intnr;
        QCOMPARE(got, buttons);
        // The absences found during the walk stay in the rows: the filtered view afterwards holds
        // the same residents as the grid.
        QCOMPARE(listed(*list), buttons);
        QCOMPARE(list->current().intnr, buttons.first());
        QVERIFY(!list->suppressed());
    }

    // The list reads its residents as a German dictionary orders names.
    void residentsInGermanOrder()
    {
        // The names are picked so that ordering by character code gives another result: umlauts in
        // second and first place, a lower-case initial, and Müller beside Muller.
        make({}, {}, QStringLiteral("1"),
             {{1, QStringLiteral("Schwarz, Karl"), 1}, {2, QStringLiteral("Schäfer, Heinrich"), 1},
              {3, QStringLiteral("Öztürk, Ayse"), 1}, {4, QStringLiteral("Otto, Ernst"), 1},
              {5, QStringLiteral("schmidt, Paul"), 1}, {6, QStringLiteral("Muller, Jean"), 1},
              {7, QStringLiteral("Müller, Erna"), 1}});
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        // Umlauts sort like their base letters and case is ignored. Müller and Muller are equal at
        // first, so the first names decide and Erna (7) precedes Jean (6); Otto comes before
        // Öztürk because t is before z; schmidt stands between Schäfer and Schwarz.
        QCOMPARE(listed(*list), QList<int>({7, 6, 4, 3, 2, 5, 1}));
        QList<int> grid;
        for (const residents::ResidentButtonItem &item : list->residentsForGrid())
            grid << item.intnr;
        QCOMPARE(grid, QList<int>({7, 6, 4, 3, 2, 5, 1}));
    }

    // Row 1 lacks designation and birth date but belongs to the loaded station, so it is listed.
    // Row 2 is complete but assigned to station 77, so it is not.
    void badRows()
    {
        // A missing KBZ and birth date and an unknown station: listed or not, no crash,
        // nothing written back.
        make({13, 19}, {}, QStringLiteral("1"),
             {{1, QString(), 1, true, QDate()}, {2, QStringLiteral("Ok, Otto"), 77}});
        // The master file is kept byte for byte and compared at the end, which shows that
        // building, filtering and the grid walk do not write to it.
        const QByteArray before = readBytes(f->clientFolder() + QStringLiteral("/GP_BTRSTAMM.DB"));
        QVERIFY(list->BuildResidentList());
        list->FilterActiveResidents();
        QCOMPARE(listed(*list), QList<int>{1});
        QVERIFY(list->table().first());
        QCOMPARE(list->table().value(u"AktAlter").toString(), QStringLiteral("unbest."));
        // The one resident listed has no designation, so there is nothing to put on a button and
        // the grid is empty.
        QVERIFY(list->residentsForGrid().isEmpty());
        QCOMPARE(readBytes(f->clientFolder() + QStringLiteral("/GP_BTRSTAMM.DB")), before);
    }

    // A missing master table does not make the build fail: it returns true with no rows and
    // reports the error once.
    void missingMasterTable()
    {
        // The steps of make() are written out here because make() would create the very file that
        // has to be missing.
        QVERIFY(f->writeStations({}));
        QVERIFY(f->loadStation());
        list = std::make_unique<ResidentList>(f->environment(messages.get()));
        QVERIFY(list->BuildResidentList());
        QCOMPARE(list->count(), 0);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Die Datei GP_BTRSTAMM.DB wurde nicht gefunden. Abbruch!")});
        QCOMPARE(prompter.shown.first().kind, shell::MessageKind::Error);
        // Built (empty) once: the next page does not ask again.
        QVERIFY(list->BuildResidentList());
        QCOMPARE(prompter.shown.size(), 1);
    }

    // A resident master that cannot be read, whatever its damage: the nurse is told it
    // cannot be opened, the engine's own words go to the event log, and the list stays
    // empty rather than a part of it passing for all residents.
    void damagedMasterTable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");   // in the engine's text
        QTest::newRow("cut short") << "cut" << "is cut short";
        QTest::newRow("random bytes") << "random" << "header";
        QTest::newRow("a folder") << "folder" << "directory";
    }
    void damagedMasterTable()
    {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        // Forty readable residents are written first and the file is damaged afterwards, so a
        // partial read would show up as a count between 1 and 40 instead of 0.
        QList<ResidentRow> rows;
        for (int i = 1; i <= 40; ++i)
            rows << ResidentRow{i, QStringLiteral("Bewohner %1, Vorname").arg(i, 2, 10, QLatin1Char('0')), 1};
        make({}, {}, QStringLiteral("1"), rows);
        const QString path = f->clientFolder() + QStringLiteral("/GP_BTRSTAMM.DB");
        if (damage == QLatin1String("cut")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() * 2 / 3));
        } else if (damage == QLatin1String("random")) {
            // The bytes follow a fixed formula, so the supposed noise is the same in each run and
            // a failure can be repeated.
            QByteArray noise(8192, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            QVERIFY(writeBytes(path, noise));
        } else {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        }
        QStringList engine;
        // Set after make(), so the one line expected below comes from building the list and not
        // from loading the station.
        f->session.setEngineLog([&engine](const QString &line) { engine << line; });
        QVERIFY(list->BuildResidentList());
        QCOMPARE(list->count(), 0);
        QCOMPARE(prompter.texts(), QStringList{data::DatabaseSession::cannotOpenText(QStringLiteral("GP_BTRSTAMM.DB"))});
        QCOMPARE(prompter.shown.first().kind, shell::MessageKind::Error);
        // One damaged file gives one log line, which has to name the file and contain the word for
        // its kind of damage. The user's message is the same for the three kinds.
        QCOMPARE(engine.size(), 1);
        QVERIFY2(engine.first().contains(QLatin1String("GP_BTRSTAMM.DB")), qPrintable(engine.first()));
        QVERIFY2(engine.first().contains(says), qPrintable(engine.first()));
    }

    // The result has sixteen buttons however many stations there are. Further stations are left
    // out with a single warning, whether there is one too many or four.
    void stationButtons_data()
    {
        QTest::addColumn<int>("stations");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("warnings");
        QTest::newRow("two") << 2 << 2 << 0;
        QTest::newRow("sixteen") << 16 << 16 << 0;
        QTest::newRow("seventeen") << 17 << 16 << 1;
        QTest::newRow("twenty") << 20 << 16 << 1;
    }
    void stationButtons()
    {
        QFETCH(int, stations);
        QFETCH(int, buttons);
        QFETCH(int, warnings);
        QList<demo::NamedRow> rows;
        // One station without a folder and one without a number come first: skipped.
        rows << demo::NamedRow{{"INR", "50"}, {"KBZ", "Ohne Ordner"}} << demo::NamedRow{{"KBZ", "Ohne Nummer"}}
             << demo::NamedRow{{"INR", ".."}, {"KBZ", "Ausweg"}};
        // A station whose folder is missing gets no button, so the folder is created along with
        // each row.
        for (int n = 1; n <= stations; ++n) {
            QVERIFY(QDir().mkpath(f->stationFolder(n)));
            rows << demo::NamedRow{{"INR", QString::number(n)}, {"KBZ", QStringLiteral("WB %1").arg(n)}};
        }
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpStationen(), rows));
        const QList<stations::StationButton> b = stations::SetSTNButtons(f->session, true, QStringLiteral("2"), messages.get());
        QCOMPARE(b.size(), 16);
        int used = 0;
        // A button without a station number is a blank one, so counting the filled numbers gives
        // the stations actually offered.
        for (const stations::StationButton &s : b)
            used += s.inr.isEmpty() ? 0 : 1;
        QCOMPARE(used, buttons);
        QCOMPARE(b[0].caption, QStringLiteral("zu \"WB 1\" wechseln"));
        QCOMPARE(b[0].inr, QStringLiteral("1"));
        QVERIFY(b[0].enabled);
        // The station we are on (the table is kept in key order: "1", "10", ... "2").
        for (const stations::StationButton &s : b)
            QCOMPARE(s.enabled, !s.inr.isEmpty() && s.inr != QStringLiteral("2"));
        if (buttons < 16) {
            // The first button after the last station, b[2] when there are two. With sixteen
            // buttons in use there is no such index, hence the condition around it.
            QCOMPARE(b[buttons].caption, QStringLiteral("..."));
            QVERIFY(!b[buttons].enabled);
        }
        QCOMPARE(prompter.shown.size(), warnings);
        if (warnings) {
            QCOMPARE(prompter.shown.first().text, stations::stationLimitText());
            QCOMPARE(prompter.shown.first().kind, shell::MessageKind::Warning);
        }
        // Not allowed at this terminal: all blank.
        for (const stations::StationButton &s : stations::SetSTNButtons(f->session, false, QStringLiteral("2"), nullptr))
            QVERIFY(s.inr.isEmpty() && s.caption == QStringLiteral("...") && !s.enabled);
    }

    // No station table was written here. The sixteen buttons still come back, the first of them
    // blank, and unlike a missing resident master this produces no message.
    void stationButtonsWithoutTable()
    {
        const QList<stations::StationButton> b = stations::SetSTNButtons(f->session, true, QStringLiteral("1"), messages.get());
        QCOMPARE(b.size(), 16);
        QVERIFY(b[0].inr.isEmpty());
        QVERIFY(prompter.shown.isEmpty());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestResidentList)
#include "tst_residentlist.moc"
