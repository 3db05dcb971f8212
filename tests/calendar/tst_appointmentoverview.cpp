// The overview "Aktuelle Termine" on real tables: the windows, the birthday, re-check,
// absence and stool rules, the order of sections and items, and bad input.
#include "appointmentfixture.h"

#include "calendar/calendardates.h"
#include "calendar/overviewrules.h"
#include "data/paradox/pxfile.h"
#include "fixtures.h"
#include "shell/settings/terminalsettings.h"

#include <QFile>
#include <QTextDocument>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;
using trovix::test::AppointmentFixture;
using trovix::test::itemsOf;
using trovix::test::noSections;
using trovix::test::redOf;

namespace {

const QString kOwn = QStringLiteral("Eigene Termine");

// Overwrites the bytes of a date field of record `row` (0-based) with a raw value, as a
// damaged file may hold it: the engine reads whatever day number is there.
bool damageDate(const QString &path, int row, const QString &field, quint32 raw)
{
    // Opened just to learn the layout: block position, record size and field offset come from the
    // file's own header and field list.
    data::paradox::PxFile file;
    QString error;
    if (!file.open(path, false, {}, &error))
        return false;
    const data::paradox::PxHeader h = file.header();
    // Stays -1 when no field has that name, and the function then returns false without writing.
    int offset = -1;
    for (const data::paradox::PxField &f : file.fields()) {
        if (f.def.name.compare(field, Qt::CaseInsensitive) == 0)
            offset = f.offset;
    }
    // Block start, plus the 6 bytes of the block's header, plus the records before this one, plus
    // the field's offset in the record. Only the first data block is considered, so row must lie
    // in it, which holds for the one or two records the tests write.
    const qint64 at = h.blockOffset(h.firstBlock) + 6 + qint64(row) * h.recordSize + offset;
    // Closed before the raw write, so the engine and the plain file handle do not have the table
    // open at the same time.
    file.close();
    if (offset < 0)
        return false;
    QFile raw_(path);
    if (!raw_.open(QIODevice::ReadWrite) || !raw_.seek(at))
        return false;
    // Paradox stores the value with its highest byte first. 0xFFFFFF00 is therefore written as FF
    // FF FF 00.
    const char bytes[4] = {char(raw >> 24), char(raw >> 16), char(raw >> 8), char(raw)};
    return raw_.write(bytes, 4) == 4;
}

} // namespace

// Most tests write a few rows, switch on the one section they look at and compare its items as
// complete texts, so blanks, punctuation and date formats are part of what is checked. Dates are
// given relative to the fixture's today, 10 March 2025 unless a test sets its own.
class TstAppointmentOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lookAheadDays_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("days");
        QTest::newRow("1 Woche") << 0 << 7;
        QTest::newRow("2 Wochen") << 1 << 14;
        // The entry is called 4 weeks but stands for 30 days, not 28.
        QTest::newRow("4 Wochen") << 2 << 30;
        // An index of -1 gives 0 days, which leaves today as the whole window.
        QTest::newRow("nothing chosen") << -1 << 0;
    }
    void lookAheadDays()
    {
        QFETCH(int, index);
        QFETCH(int, days);
        QCOMPARE(shell::OptionsRules::lookAheadDays(index), days);
    }

    void optionDays()
    {
        // The look-back steps are a table of their own: index 3 gives 44 days, 5 gives 74 and 6
        // gives 90. No choice gives 0.
        QCOMPARE((QList<int>{shell::OptionsRules::lookBackDays(0), shell::OptionsRules::lookBackDays(3),
                             shell::OptionsRules::lookBackDays(5), shell::OptionsRules::lookBackDays(6),
                             shell::OptionsRules::lookBackDays(-1)}),
                 (QList<int>{7, 44, 74, 90, 0}));
        QCOMPARE(shell::OptionsRules::absenceDays(5), 14);
        // For absences no choice falls back to 14 days, the same as index 5, and not to 0 as for
        // the look-back.
        QCOMPARE(shell::OptionsRules::absenceDays(-1), 14);
        QCOMPARE(shell::OptionsRules::absenceDays(7), 28);
        // The stool threshold is the index plus 2 for the values tested, and no choice gives the
        // smallest, 2.
        QCOMPARE(shell::OptionsRules::stoolDays(0), 2);
        QCOMPARE(shell::OptionsRules::stoolDays(5), 7);
        QCOMPARE(shell::OptionsRules::stoolDays(-1), 2);
        shell::TerminalSettings s;
        s.t23 = 2;
        s.t24 = false;
        s.t24_1 = 4;
        s.t30_1 = 0;
        s.t34_1 = 3;
        s.t5 = true;
        s.t38 = false;
        // Runs the same rules on stored settings: index 2 becomes 30 days ahead, look-back index 4
        // becomes 60 days, absence index 0 becomes 3 days and stool index 3 becomes 5.
        const AppointmentOptions o = AppointmentOptions::from(s);
        QCOMPARE(o.lookAheadDays, 30);
        // The look-back is off but its 60 days are still filled in; whoever uses the days has to
        // look at the switch first.
        QVERIFY(!o.lookBack);
        QCOMPARE(o.lookBackDays, 60);
        QCOMPARE(o.absenceDays, 3);
        QCOMPARE(o.stoolDays, 5);
        // The two arrays also show the defaults: untouched free dates are off, untouched dementia
        // flags are on.
        QCOMPARE(o.freeDates, (std::array<bool, 5>{false, true, false, false, false}));
        QCOMPARE(o.dementia, (std::array<bool, 6>{true, true, true, false, true, true}));
    }

    // With "1 Woche" an appointment exactly 7 days ahead is listed, one 8 days ahead is
    // not; yesterday's never, look-back or not.
    void appointmentWindow_data()
    {
        QTest::addColumn<int>("inDays");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<bool>("lookBack");
        QTest::addColumn<bool>("listed");
        QTest::newRow("today") << 0 << 7 << false << true;
        QTest::newRow("7 days, 1 Woche") << 7 << 7 << false << true;
        QTest::newRow("8 days, 1 Woche") << 8 << 7 << false << false;
        QTest::newRow("8 days, 2 Wochen") << 8 << 14 << false << true;
        QTest::newRow("yesterday") << -1 << 7 << false << false;
        QTest::newRow("yesterday, look-back") << -1 << 7 << true << false;
        // With 0 days ahead even tomorrow is outside.
        QTest::newRow("tomorrow, nothing chosen") << 1 << 0 << false << false;
    }
    void appointmentWindow()
    {
        QFETCH(int, inDays);
        QFETCH(int, ahead);
        QFETCH(bool, lookBack);
        QFETCH(bool, listed);
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today().addDays(inDays), "Termin")}));
        // The 14 look-back days are always passed, so the switch alone makes the difference
        // between the two rows for yesterday.
        AppointmentOptions o = noSections(ahead, lookBack, 14);
        o.ownAppointments = true;
        f.lines(o);
        QCOMPARE(itemsOf(f.last, kOwn).size(), listed ? 1 : 0);
        // Date, time and subject are separated by two blanks; 10:00 is the default time of
        // appointment().
        if (listed)
            QCOMPARE(itemsOf(f.last, kOwn).front(), f.today().addDays(inDays).toString("dd.MM.yyyy") + "  10:00  Termin");
    }

    void ownReleasedAndResidentAppointments()
    {
        AppointmentFixture f;
        // The fourth value marks the second resident as inactive. His appointment has a valid date
        // and is open, so its absence from the result is due to that flag.
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}, {2, "Schäfer, Heinrich", 1, false}}));
        const QDate t = f.today();
        // Each row that must be missing differs from a listed one in a single respect: done, not
        // released, or belonging to an inactive resident.
        QVERIFY(f.writeAppointments({
            AppointmentFixture::appointment("U", "SB", 0, t.addDays(1), "Eigener"),
            AppointmentFixture::appointment("U", "SB", 0, t.addDays(2), "Eigener, erledigt", true),
            AppointmentFixture::appointment("U", "SB", -9999, t.addDays(3), "Eigener, freigegeben"),
            AppointmentFixture::appointment("U", "MK", -9999, t.addDays(2), "Freigegeben", false, QTime(15, 0)),
            AppointmentFixture::appointment("U", "AH", -9999, t.addDays(4), "Freigegeben, erledigt", true),
            AppointmentFixture::appointment("U", "AH", 0, t.addDays(1), "Nicht freigegeben"),
            AppointmentFixture::appointment("B", "MK", 1, t.addDays(2), "Zahnarzt", false, QTime(10, 30), "Müller, Erna"),
            AppointmentFixture::appointment("B", "MK", 1, t.addDays(2), "Erledigt", true, QTime(10, 30), "Müller, Erna"),
            AppointmentFixture::appointment("B", "MK", 2, t.addDays(2), "Ausgezogen", false, QTime(9, 0), "Schäfer, Heinrich"),
        }));
        AppointmentOptions o = noSections();
        o.ownAppointments = o.releasedAppointments = o.residentAppointments = true;
        f.lines(o);
        const QString d1 = t.addDays(1).toString("dd.MM.yyyy");
        const QString d2 = t.addDays(2).toString("dd.MM.yyyy");
        const QString d3 = t.addDays(3).toString("dd.MM.yyyy");
        const QString d4 = t.addDays(4).toString("dd.MM.yyyy");
        // Releasing his own appointment does not move it for the user himself: it stays in this
        // section and does not turn up among those of other users. His done one is left out.
        QCOMPARE(itemsOf(f.last, kOwn), (QStringList{d1 + "  10:00  Eigener", d3 + "  10:00  Eigener, freigegeben"}));
        // A released appointment of another user is listed for the others even when done.
        QCOMPARE(itemsOf(f.last, "Termine anderer Benutzer"),
                 (QStringList{"Termin des Benutzers MK -> " + d2 + "  15:00  Freigegeben",
                              "Termin des Benutzers AH -> " + d4 + "  10:00  Freigegeben, erledigt"}));
        // Unlike a released appointment, a resident's is dropped once it is done. The name is
        // followed by three blanks.
        QCOMPARE(itemsOf(f.last, "Termine Betreute"), (QStringList{"Müller, Erna   " + d2 + "  10:30  Zahnarzt"}));
    }

    // Items of one section appear in ascending date order whatever the table's order.
    void ascendingWithinASection()
    {
        AppointmentFixture f;
        const QDate t = f.today();
        // Written as C, A, B, A0 so that table order cannot pass for date order. A and A0 share a
        // day, which makes the time decide: 08:00 before 16:00.
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, t.addDays(5), "C"),
                                     AppointmentFixture::appointment("U", "SB", 0, t.addDays(1), "A", false, QTime(16, 0)),
                                     AppointmentFixture::appointment("U", "SB", 0, t.addDays(3), "B"),
                                     AppointmentFixture::appointment("U", "SB", 0, t.addDays(1), "A0", false, QTime(8, 0))}));
        AppointmentOptions o = noSections();
        o.ownAppointments = true;
        f.lines(o);
        QStringList subjects;
        // Cutting at double blanks turns "15.03.2025  10:00  C" into date, time and subject; part
        // 2 is the subject.
        for (const QString &item : itemsOf(f.last, kOwn))
            subjects << item.section(QStringLiteral("  "), 2);
        QCOMPARE(subjects, (QStringList{"A0", "A", "B", "C"}));
    }

    void identityCard_data()
    {
        QTest::addColumn<int>("inDays");
        QTest::addColumn<bool>("lookBack");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("red");
        // Past and future dates have different wording and colour: "ist am ... abgelaufen" is red,
        // "läuft am ... ab" is not.
        QTest::newRow("expired yesterday, look-back") << -1 << true << "Schwerbeschädigtenausweis von Müller, Erna ist am 09.03.2025 abgelaufen" << true;
        QTest::newRow("expired yesterday, no look-back") << -1 << false << "" << false;
        QTest::newRow("expires in 3 days") << 3 << false << "Schwerbeschädigtenausweis von Müller, Erna läuft am 13.03.2025 ab" << false;
        // The look-back is 7 days, so a card that expired 8 days ago is no longer mentioned.
        QTest::newRow("expired before the look-back") << -8 << true << "" << false;
    }
    void identityCard()
    {
        QFETCH(int, inDays);
        QFETCH(bool, lookBack);
        QFETCH(QString, item);
        QFETCH(bool, red);
        AppointmentFixture f;
        // The second resident has the same expiry date but is inactive. If he were taken in, the
        // list would have two items instead of one.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrStamm(),
                        {{{"INTNR", 1}, {"KBZ", "Müller, Erna"}, {"AKTIV", true}, {"STATION", 1},
                          {"SA_BIS", f.today().addDays(inDays)}},
                         {{"INTNR", 2}, {"KBZ", "Ausgezogen"}, {"AKTIV", false}, {"STATION", 1},
                          {"SA_BIS", f.today().addDays(inDays)}}}));
        AppointmentOptions o = noSections(7, lookBack, 7);
        o.identityDocuments = true;
        f.lines(o);
        const QStringList items = itemsOf(f.last, "Ablauf eines Ausweises");
        QCOMPARE(items, item.isEmpty() ? QStringList() : QStringList{item});
        if (!item.isEmpty()) {
            QCOMPARE(redOf(f.last, "Ablauf eines Ausweises").front(), red);
            // The first section is the right one because no other option is on.
            QCOMPARE(f.last.sections().front().red, red);   // the heading takes the colour of its first item
        }
    }

    void feeExemptions()
    {
        AppointmentFixture f;
        // Three exemptions in one record: 2 days ahead, 2 days past, and 40 days ahead, which lies
        // outside the 7-day window and gives no item. The row names no station and is listed all
        // the same.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrStamm(),
                        {{{"INTNR", 1}, {"KBZ", "Müller, Erna"}, {"AKTIV", true}, {"RezBis", f.today().addDays(2)},
                          {"FahrBis", f.today().addDays(-2)}, {"HeilFreiBis", f.today().addDays(40)}}}));
        AppointmentOptions o = noSections(7, true, 7);
        o.feeExemptions = true;
        f.lines(o);
        // Sorted by date across the kinds of exemption, so the one that expired on the 8th
        // precedes the one ending on the 12th.
        QCOMPARE(itemsOf(f.last, "Ablauf einer Gebührenbefreiung"),
                 (QStringList{"Fahrkostenbefreiung von Müller, Erna ist am 08.03.2025 abgelaufen",
                              "Rezeptgebührenbefreiung von Müller, Erna läuft am 12.03.2025 ab"}));
    }

    // The birthday rule: 29 February in a year without one, a January birthday seen in
    // December, ages hidden.
    void birthdays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<bool>("hideAge");
        QTest::addColumn<QString>("item");
        // The window runs into the next year, and the age is counted for the year of the birthday:
        // 2025 minus 1940 is 85, although today is still in 2024.
        QTest::newRow("January seen on 20 December") << QDate(2024, 12, 20) << QDate(1940, 1, 5) << 30 << false
                                                     << "Betreute/Betreute Müller, Erna wird am 05.01. -> 85 Jahre alt";
        // In 2025 the birthday counts as falling on 28 February, while the text keeps the real
        // date, 29.02.
        QTest::newRow("29 February, no leap year") << QDate(2025, 2, 25) << QDate(1928, 2, 29) << 7 << false
                                                   << "Betreute/Betreute Müller, Erna wird am 29.02. -> 97 Jahre alt";
        QTest::newRow("29 February on the 28th itself") << QDate(2025, 2, 28) << QDate(1928, 2, 29) << 7 << false
                                                        << "Betreute/Betreute Müller, Erna wird am 29.02. -> 97 Jahre alt";
        // Shows that the day is moved back to the 28th and not on to 1 March: on 1 March it is
        // already over.
        QTest::newRow("29 February gone in a non-leap March") << QDate(2025, 3, 1) << QDate(1928, 2, 29) << 7 << false << "";
        // In a leap year the real day is used: 2024 minus 1928 is 96.
        QTest::newRow("29 February, leap year") << QDate(2024, 2, 25) << QDate(1928, 2, 29) << 7 << false
                                                << "Betreute/Betreute Müller, Erna wird am 29.02. -> 96 Jahre alt";
        QTest::newRow("age hidden") << QDate(2025, 3, 10) << QDate(1931, 3, 12) << 7 << true
                                    << "Betreute/Betreute Müller, Erna hat am 12.03. Geburtstag";
        // The birthday was yesterday, so the next one is almost a year off and well beyond 30
        // days.
        QTest::newRow("past this year") << QDate(2025, 3, 10) << QDate(1931, 3, 9) << 30 << false << "";
        // 18 March is 8 days ahead of the 10th, one more than the window allows.
        QTest::newRow("beyond the look-ahead") << QDate(2025, 3, 10) << QDate(1931, 3, 18) << 7 << false << "";
    }
    void birthdays()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, born);
        QFETCH(int, ahead);
        QFETCH(bool, hideAge);
        QFETCH(QString, item);
        AppointmentFixture f(QDateTime(today, QTime(8, 0)));
        // The second resident was born on the same day but is inactive, so a birthday that is
        // listed must appear exactly once.
        QVERIFY(f.writeResidents({{1, "Müller, Erna", 1, true, born}, {2, "Weg, Ina", 1, false, born}}));
        AppointmentOptions o = noSections(ahead);
        o.residentBirthdays = true;
        o.hideResidentAge = hideAge;
        f.lines(o);
        // The number of days is part of the heading, so it has to be built from the row's own
        // look-ahead to find the section.
        const QString heading = QStringLiteral("Geburtstag(e) Betreute (innerhalb der nächsten %1 Tage)").arg(ahead);
        QCOMPARE(itemsOf(f.last, heading), item.isEmpty() ? QStringList() : QStringList{item});
    }

    void staffBirthdays()
    {
        AppointmentFixture f;
        const QDate t = f.today();
        // Addresses of kind "M" count as staff, so the entry with "A" is left out although its
        // birthday is in the window. The birth date is the coming birthday minus 41 years, which
        // makes the expected age 41 on that day.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpAdress(),
                        {{{"INTNR", 901}, {"KBZ", "Keller, Markus"}, {"ADRART", "M"}, {"GEBDAT", t.addDays(3).addYears(-41)}},
                         {{"INTNR", 902}, {"KBZ", "Angehörige"}, {"ADRART", "A"}, {"GEBDAT", t.addDays(2).addYears(-60)}},
                         {{"INTNR", 903}, {"KBZ", "Weg, Ina"}, {"ADRART", "M"}, {"GEBDAT", t.addDays(1).addYears(-30)}}}));
        // The exit-date test looks at the periods held under that number.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpEaZeiten(),
                        {{{"INTNR", 1}, {"BNR", 903}, {"EDAT", t.addYears(-2)}, {"ADAT", t.addDays(-10)}}}));
        // Entry 903 is staff with a birthday tomorrow, but her period ended ten days ago, so
        // Keller, Markus remains alone.
        AppointmentOptions o = noSections();
        o.staffBirthdays = true;
        f.lines(o);
        QCOMPARE(itemsOf(f.last, "Geburtstag(e) Mitarbeiter (innerhalb der nächsten 7 Tage)"),
                 (QStringList{"Mitarbeiter(in) Keller, Markus wird am " + t.addDays(3).toString("dd.MM.") + " -> 41 Jahre alt"}));
        // The same tables are read again by a new overview, so the changed wording comes from this
        // option alone.
        o.hideStaffAge = true;
        f.lines(o);
        QCOMPARE(itemsOf(f.last, "Geburtstag(e) Mitarbeiter (innerhalb der nächsten 7 Tage)"),
                 (QStringList{"Mitarbeiter(in) Keller, Markus hat am " + t.addDays(3).toString("dd.MM.") + " Geburtstag"}));
    }

    void freeDateValues_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("label and option") << "Nächste Impfung" << true
                                          << QStringList{"Datum \"Nächste Impfung\" für Betreuten Müller, Erna ist am "
                                                         "07.03.2025 abgelaufen."};
        QTest::newRow("option off") << "Nächste Impfung" << false << QStringList();
        // "<frei>" marks a slot that is not in use. Neither the option nor a stored date brings it
        // onto the page.
        QTest::newRow("every label free") << "<frei>" << true << QStringList();
    }
    void freeDateValues()
    {
        QFETCH(QString, label);
        QFETCH(bool, option);
        QFETCH(QStringList, items);
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}}));
        // The labels are kept apart from the values: one row names the date fields, and the next
        // table holds each resident's dates under BNR.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrZusatz(),
                        {{{"FreeDate1", "<frei>"}, {"FreeDate2", label}, {"FreeDate3", "<frei>"}}}));
        // The first date is today and its option is on, but its label is "<frei>". An item for it
        // would break all three expected lists.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrZusatzDaten(),
                        {{{"BNR", 1}, {"F_FreeDate1", f.today()}, {"F_FreeDate2", f.today().addDays(-3)}}}));
        AppointmentOptions o = noSections(7, true, 7);
        // Option index 1 belongs to FreeDate2, the field that carries the label under test.
        o.freeDates = {true, option, false, false, false};
        f.lines(o);
        QCOMPARE(itemsOf(f.last, "ablaufendes Datum (Zusatzinformationen Betreute)"), items);
    }

    // The absence rule: every one of the N days ending today away from the regular
    // code; a month without a calendar record does not count as away.
    void absences_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("awayDays");
        QTest::addColumn<bool>("breakInside");
        QTest::addColumn<bool>("previousMonthRecord");
        QTest::addColumn<QString>("heading");
        // The 14 days are 7 to 20 March, all in one month, and the heading says "Abwesenheiten".
        // When the window reaches into the month before, the heading expected below says
        // "Abwesenheit".
        QTest::newRow("14 of 14 inside the month") << QDate(2025, 3, 20) << 14 << false << true
                                                   << "Abwesenheiten im Zeitraum der letzten 14 Tage";
        // Away from 8 to 20 March; the 7th is a present day, and one is enough to end the absence.
        QTest::newRow("13 of 14") << QDate(2025, 3, 20) << 13 << false << true << "";
        QTest::newRow("a present day inside") << QDate(2025, 3, 20) << 14 << true << true << "";
        // The 14 days ending on 10 March begin on 25 February, so codes from two monthly records
        // are needed.
        QTest::newRow("into the previous month") << QDate(2025, 3, 10) << 20 << false << true
                                                 << "Abwesenheit im Zeitraum der letzten 14 Tage";
        QTest::newRow("previous month without record") << QDate(2025, 3, 10) << 20 << false << false << "";
    }
    void absences()
    {
        QFETCH(QDate, today);
        QFETCH(int, awayDays);
        QFETCH(bool, breakInside);
        QFETCH(bool, previousMonthRecord);
        QFETCH(QString, heading);
        AppointmentFixture f(QDateTime(today, QTime(8, 0)));
        // The second resident has the same calendar but lives on station 2, while the overview
        // runs for station 1.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrStamm(),
                        {{{"INTNR", 16}, {"KBZ", "Koch, Ernst"}, {"AKTIV", true}, {"STATION", 1}, {"Anw_Werk", "AN"},
                          {"Anw_SaSo", "AN"}},
                         {{"INTNR", 17}, {"KBZ", "Anderswo"}, {"AKTIV", true}, {"STATION", 2}, {"Anw_Werk", "AN"},
                          {"Anw_SaSo", "AN"}}}));
        QList<demo::NamedRow> rows;
        // One record per resident and month, for the month before and the current one. Leaving the
        // earlier one out is the case in which the window has days without a record.
        for (const QDate month : {today.addMonths(-1), today}) {
            if (month.month() != today.month() && !previousMonthRecord)
                continue;
            for (int bnr : {16, 17}) {
                demo::NamedRow row{{"BNR", bnr}, {"JAHR", month.year()}, {"Monat", calendar::germanMonthName(month.month())},
                                   {"Monatszahl", month.month()}};
                for (int day = 1; day <= month.daysInMonth(); ++day) {
                    const QDate d(month.year(), month.month(), day);
                    // Marks exactly awayDays days ending today: for 20 March and 14 these are the
                    // 7th to the 20th. With breakInside the 15th becomes a present day in the
                    // middle of them.
                    const bool away = d > today.addDays(-awayDays) && d <= today && !(breakInside && d == today.addDays(-5));
                    // The day fields are named with two digits, Tag01 to Tag31. "KH" differs from
                    // the regular code "AN" and so counts as away.
                    row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')), away ? "KH" : "AN"});
                }
                rows << row;
            }
        }
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpAnwesen(), rows));
        AppointmentOptions o = noSections();
        o.absences = true;
        o.absenceDays = 14;
        f.lines(o);
        if (heading.isEmpty()) {
            // An absence that is not reached leaves no section at all, so there is no heading to
            // look under.
            QVERIFY(f.last.sections().isEmpty());
            return;
        }
        // Only the station's resident.
        QCOMPARE(itemsOf(f.last, heading), (QStringList{"Die Abwesenheit des Betreuten (Koch, Ernst) beträgt mindestens 14 Tage!"}));
    }

    void absenceOnAHoliday()
    {
        // 18 April 2025 is Good Friday: the weekend code applies, "WE" is present then.
        AppointmentFixture f(QDateTime(QDate(2025, 4, 20), QTime(8, 0)));
        // The weekend code differs from the working-day code here, which lets the test see which
        // of the two was applied to the holiday.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrStamm(),
                        {{{"INTNR", 16}, {"KBZ", "Koch, Ernst"}, {"AKTIV", true}, {"STATION", 1}, {"Anw_Werk", "AN"},
                          {"Anw_SaSo", "WE"}}}));
        // Easter Sunday is 20 April in 2025; two days before it is the 18th, a Friday. Without
        // this row the 18th would be compared with "AN".
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpKalenderSys(),
                        {{{"AKTIV", true}, {"NAME", "Karfreitag"}, {"Berechnung", true}, {"Formel", "-2"},
                          {"Berechnungsbasis", "O"}}}));
        demo::NamedRow row{{"BNR", 16}, {"JAHR", 2025}, {"Monat", "April"}, {"Monatszahl", 4}};
        // All days are "KH" except the 18th, so the result turns on how that one day is judged.
        for (int day = 1; day <= 30; ++day)
            row.append({QStringLiteral("Tag%1").arg(day, 2, 10, QLatin1Char('0')), day == 18 ? "WE" : "KH"});
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpAnwesen(), {row}));
        AppointmentOptions o = noSections();
        o.absences = true;
        o.absenceDays = 2;
        f.lines(o);
        QCOMPARE(f.last.sections().size(), 1);      // the weekend of 19 and 20 April away
        // With the 18th in the window: present on the holiday, so not three days away;
        // taken for a working day it would have been an absence too.
        o.absenceDays = 3;
        // Three days ending on the 20th are the 18th, 19th and 20th.
        f.lines(o);
        QVERIFY(f.last.sections().isEmpty());
    }

    void stoolRule_data()
    {
        QTest::addColumn<int>("stoolAgo");      // -1: no record
        QTest::addColumn<int>("balanceAgo");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("item");
        QTest::newRow("three days, threshold 2") << 3 << -1 << 2
            << " Achtung! Der letzter Stuhlgang des Betreuten (Schäfer, Heinrich) war am 07.03.2025 (vor 3 Tagen)!";
        // The threshold is inclusive: two days with a threshold of 2 already give the warning, one
        // day does not.
        QTest::newRow("two days, threshold 2") << 2 << -1 << 2
            << " Achtung! Der letzter Stuhlgang des Betreuten (Schäfer, Heinrich) war am 08.03.2025 (vor 2 Tagen)!";
        QTest::newRow("yesterday, threshold 2") << 1 << -1 << 2 << "";
        // The stool record is five days old, but the balance sheet has an entry from yesterday.
        // The newer of the two sources counts, so there is no warning.
        QTest::newRow("balance recent") << 5 << 1 << 2 << "";
        // Six days in one table and four in the other: the later date, 6 March, is reported, and
        // four days reach the threshold of 3.
        QTest::newRow("balance the later one") << 6 << 4 << 3
            << " Achtung! Der letzter Stuhlgang des Betreuten (Schäfer, Heinrich) war am 06.03.2025 (vor 4 Tagen)!";
        // With no date in either table there is nothing to count from, and no item is made.
        QTest::newRow("no record at all") << -1 << -1 << 2 << "";
    }
    void stoolRule()
    {
        QFETCH(int, stoolAgo);
        QFETCH(int, balanceAgo);
        QFETCH(int, threshold);
        QFETCH(QString, item);
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{2, "Schäfer, Heinrich"}}));
        QList<demo::NamedRow> stool;
        // For -1 no valid record is added; the table then holds just the cancelled one.
        if (stoolAgo >= 0)
            stool << demo::NamedRow{{"BNR", 2}, {"Datum", f.today().addDays(-stoolAgo)}};
        // A cancelled record of today does not count.
        stool << demo::NamedRow{{"BNR", 2}, {"Datum", f.today()}, {"STORNOID", "17"}};
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdStuhlgang(), stool));
        // An entry of today with another kind of output. Balance rows count only with "Stuhlgang"
        // in Aus_Art, so this one must not hide a warning.
        QList<demo::NamedRow> balance{{{"BNR", 2}, {"Datum", f.today()}, {"Aus_Art", "Urin"}}};
        if (balanceAgo >= 0)
            balance << demo::NamedRow{{"BNR", 2}, {"Datum", f.today().addDays(-balanceAgo)}, {"Aus_Art", "Stuhlgang"}};
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdBilanzierung(), balance));
        AppointmentOptions o = noSections();
        o.stool = true;
        o.stoolDays = threshold;
        f.lines(o);
        const QString heading = QStringLiteral("Prüfung Datum letzter Stuhlgang der Betreuten");
        QCOMPARE(itemsOf(f.last, heading), item.isEmpty() ? QStringList() : QStringList{item});
        if (!item.isEmpty())
            QVERIFY(redOf(f.last, heading).front());     // always red
    }

    void rechecks_data()
    {
        QTest::addColumn<int>("inDays");
        QTest::addColumn<bool>("lookBack");
        QTest::addColumn<QString>("pruefDurch");
        QTest::addColumn<bool>("pruefAm");
        QTest::addColumn<QString>("storno");
        QTest::addColumn<int>("station");
        QTest::addColumn<QString>("item");
        // An overdue re-check has the same wording as a due one with " !!!" added at the end.
        const QString due = "13.03.2025 Mini Nutritional Assessment (MNA) überprüfen (Müller, Erna)";
        const QString over = "07.03.2025 Mini Nutritional Assessment (MNA) überprüfen (Müller, Erna) !!!";
        QTest::newRow("due") << 3 << false << "" << false << "" << 1 << due;
        // A name in PRUEFDURCH means the check has been made. A date in PruefAm does the same, as
        // the row checked on a day shows.
        QTest::newRow("checked already") << 3 << false << "SB" << false << "" << 1 << "";
        QTest::newRow("cancelled") << 3 << false << "" << false << "4" << 1 << "";
        // A STORNOID of "0" counts as not cancelled, unlike "4" in the row before.
        QTest::newRow("cancel mark 0") << 3 << false << "" << false << "0" << 1 << due;
        // The station is that of the resident, not of the record: the table lies in the same
        // station folder in all rows.
        QTest::newRow("another station") << 3 << false << "" << false << "" << 2 << "";
        QTest::newRow("overdue, look-back") << -3 << true << "" << false << "" << 1 << over;
        QTest::newRow("overdue, no look-back") << -3 << false << "" << false << "" << 1 << "";
        QTest::newRow("overdue, checked on a day") << -3 << true << "" << true << "" << 1 << "";
        QTest::newRow("overdue, another station") << -3 << true << "" << false << "" << 2 << "";
    }
    void rechecks()
    {
        QFETCH(int, inDays);
        QFETCH(bool, lookBack);
        QFETCH(QString, pruefDurch);
        QFETCH(bool, pruefAm);
        QFETCH(QString, storno);
        QFETCH(int, station);
        QFETCH(QString, item);
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{1, "Müller, Erna", station}}));
        // Columns that are not named stay out of the row, so an empty test value means no entry
        // and not an empty text.
        demo::NamedRow row{{"BNR", 1}, {"PruefDat", f.today().addDays(inDays)}};
        if (!pruefDurch.isEmpty())
            row.append({"PRUEFDURCH", pruefDurch});
        if (pruefAm)
            row.append({"PruefAm", f.today().addDays(-1)});
        if (!storno.isEmpty())
            row.append({"STORNOID", storno});
        // pdRecheck() gives the layout for a re-check table by its file name; the care plan test
        // uses it for a different file.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdRecheck("PD_MNA.DB"), {row}));
        AppointmentOptions o = noSections(7, lookBack, 7);
        o.mna = true;
        f.lines(o);
        const QString heading = "Prüfung Mini Nutritional Assessment (MNA) Betreute";
        QCOMPARE(itemsOf(f.last, heading), item.isEmpty() ? QStringList() : QStringList{item});
    }

    void carePlansUseTheClientsWord()
    {
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}}));
        // The date is one day ahead, so the item starts with 11.03.2025. The term for the care
        // plan appears both in the heading and in the item and has to agree.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdRecheck("PD_PflegPlanV2M.DB"),
                        {{{"BNR", 1}, {"PruefDat", f.today().addDays(1)}}}));
        AppointmentOptions o = noSections();
        o.carePlans = true;
        f.lines(o);
        QCOMPARE(itemsOf(f.last, "Prüfung Pflegeplanung (Struktur) Betreute"),
                 (QStringList{"11.03.2025 Pflegeplanung (Struktur) überprüfen (Müller, Erna)"}));
    }

    void protectiveMeasures()
    {
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{3, "Becker, Gertrud"}}));
        // The third approval lies inside the window but has an entry in Abgesetzt_Kuerzel, which
        // marks it as ended and keeps it off the page.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdFixiGen(),
                        {{{"BNR", 3}, {"Art_Massnahme", "Bettgitter"}, {"BIS", f.today().addDays(5)}},
                         {{"BNR", 3}, {"Art_Massnahme", "Gurt"}, {"BIS", f.today().addDays(-2)}},
                         {{"BNR", 3}, {"Art_Massnahme", "Abgesetzt"}, {"BIS", f.today().addDays(2)}, {"Abgesetzt_Kuerzel", "SB"}}}));
        AppointmentOptions o = noSections(7, true, 7);
        o.protectiveMeasures = true;
        f.lines(o);
        // The overdue text keeps the main program's spelling.
        QCOMPARE(itemsOf(f.last, "Prüfung Genehmigung selbstschützende Maßnahme Betreute"),
                 (QStringList{"08.03.2025 Genehmigung selbstschützende Maßnhame \"Gurt\" ist ausgelaufen (Becker, Gertrud) !!!",
                              "15.03.2025 Genehmigung selbstschützende Maßnahme \"Bettgitter\" läuft aus (Becker, Gertrud)"}));
    }

    void ordersAidsFleetActivities()
    {
        AppointmentFixture f;
        const QDate t = f.today();
        // Residents 1 and 3 exist; the doctor's order for number 9 below has no resident to belong
        // to and is therefore not listed.
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}, {3, "Becker, Gertrud"}}));
        // An entry in AbgesetztArztName ends a doctor's order. The care orders that follow are
        // dropped by STORNOID instead.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdArztVer(),
                        {{{"BNR", 1}, {"Medikament", "Ramipril 5 mg"}, {"BIS", t.addDays(3)}},
                         {{"BNR", 1}, {"Medikament", "Abgesetzt"}, {"BIS", t.addDays(3)}, {"AbgesetztArztName", "Dr. W"}},
                         {{"BNR", 9}, {"Medikament", "Fremd"}, {"BIS", t.addDays(3)}}}));
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdPflegVer(),
                        {{{"BNR", 3}, {"Kurzbeschreibung", "Strümpfe"}, {"BIS", t.addDays(5)}},
                         {{"BNR", 3}, {"Kurzbeschreibung", "Storniert"}, {"BIS", t.addDays(5)}, {"STORNOID", "3"}}}));
        // Aids with KZ "B" belong to a resident, who is named in the text, while the "H" row has
        // no resident. The serial number in brackets appears only where there is one, so the
        // Rollator has none. ABGESETZT removes the Lifter.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpHmittel(),
                        {{{"HMITTEL", "Rollstuhl"}, {"SNUMMER", "MR-1"}, {"KZ", "B"}, {"BNR", 1}, {"WTERMIN", t.addDays(6)}},
                         {{"HMITTEL", "Rollator"}, {"KZ", "B"}, {"BNR", 3}, {"WTERMIN", t.addDays(1)}},
                         {{"HMITTEL", "Pflegebett"}, {"SNUMMER", "PB-7"}, {"KZ", "H"}, {"WTERMIN", t.addDays(-5)}},
                         {{"HMITTEL", "Lifter"}, {"SNUMMER", "L"}, {"KZ", "H"}, {"WTERMIN", t.addDays(2)}, {"ABGESETZT", true}}}));
        // One vehicle with two dates gives two separate items, one for TUEVTermin and one for
        // AUTermin.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpKfzPark(),
                        {{{"Fabrikat", "VW"}, {"KFZTyp", "Caddy"}, {"Kennzeichen", "KS-AS 1"}, {"TUEVTermin", t.addDays(4)},
                          {"AUTermin", t.addDays(-1)}}}));
        // The activity at 09:00 has an entry in Teilnahme_Erfasst: its attendance is already
        // recorded, so it is no longer announced.
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdAngebote(),
                        {{{"AngebDat", t.addDays(1)}, {"AngebZeit", QTime(10, 0)}, {"Angebot", "Singen"}, {"AngebOrt", "Saal"}},
                         {{"AngebDat", t.addDays(1)}, {"AngebZeit", QTime(9, 0)}, {"Angebot", "Erfasst"}, {"AngebOrt", "Saal"},
                          {"Teilnahme_Erfasst", "SB"}}}));
        AppointmentOptions o = noSections(7, true, 7);
        o.doctorsOrders = o.careOrders = o.aids = o.fleet = o.activities = true;
        f.lines(o);
        // The date is followed by two blanks here but by one in the care orders, and the
        // comparison is exact.
        QCOMPARE(itemsOf(f.last, "Ärztliche Verordnung"),
                 (QStringList{"13.03.2025  Verordnung für Medikament Ramipril 5 mg läuft aus (Müller, Erna)"}));
        QCOMPARE(itemsOf(f.last, "pflegerische Verordnung"),
                 (QStringList{"15.03.2025 Verordnung \"Strümpfe\" läuft aus (Becker, Gertrud)"}));
        QCOMPARE(itemsOf(f.last, "Wartungstermin(e) Hilfsmittel"),
                 (QStringList{"Hilfsmittel Pflegebett (Seriennummer PB-7) hatte am 05.03.2025 einen Wartungstermin",
                              "Hilfsmittel Rollator von Becker, Gertrud hat am 11.03.2025 einen Wartungstermin",
                              "Hilfsmittel Rollstuhl von Müller, Erna (Seriennummer MR-1) hat am 16.03.2025 einen Wartungstermin"}));
        // The flags follow the order of the items above: the Pflegebett, due five days ago, is
        // red, the two coming dates are not.
        QCOMPARE(redOf(f.last, "Wartungstermin(e) Hilfsmittel"), (QList<bool>{true, false, false}));
        QCOMPARE(itemsOf(f.last, "Termin Fuhrpark"),
                 (QStringList{"Gültigkeit der AU für das Fahrzeug VW Caddy mit dem Kennzeichen KS-AS 1 ist am 09.03.2025 abgelaufen",
                              "Gültigkeit TÜV für das Fahrzeug VW Caddy mit dem Kennzeichen KS-AS 1 läuft am 14.03.2025 ab"}));
        QCOMPARE(itemsOf(f.last, "Angebot für Betreute"),
                 (QStringList{"11.03.2025 um 10:00 Angebot : Singen - Ort des Angebots: Saal"}));
    }

    // The demo tree: every section the demo fills, in the order of the steps.
    void demoTreeSectionsInOrder()
    {
        // Declared first and therefore destroyed last, after the session that works in this
        // folder.
        QTemporaryDir dir;
        demo::DemoTreeOptions options;
        // The demo dates are laid out around this day, and the clock below is set to the same one.
        // If the two differed, the windows would miss the demo rows.
        options.today = QDate(2025, 3, 10);
        QVERIFY(demo::buildDemoTree(dir.path(), options, nullptr));
        data::DatabaseSession session;
        session.setProgramFolder(dir.path() + u'/');
        // The work folder is created before the session is told about it and initialised.
        QDir().mkpath(dir.path() + QStringLiteral("/work"));
        session.setWorkFolder(dir.path() + QStringLiteral("/work"));
        // Client and station are chosen only after the session reports that it is ready.
        QCOMPARE(session.initialise(), data::DatabaseSession::InitResult::Ready);
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
        // Handed over through the environment and not installed globally, so the overview has to
        // take its date from there.
        FixedClock clock(QDateTime(options.today, QTime(8, 0)));
        shell::ClientSettings client;
        // The values are given by position, so this line depends on the order of the fields in
        // Environment.
        AppointmentOverview overview({&session, &client, nullptr, QStringLiteral("SB"), QStringLiteral("Brandt, Sabine"),
                                      QStringLiteral("1"), &clock});
        QList<int> progress;
        shell::TerminalSettings settings;           // as a new terminal reads its file
        AppointmentOptions o = AppointmentOptions::from(settings);
        // The free dates are off in new settings; without this line their section would be missing
        // from the expected list.
        o.freeDates = {true, true, false, false, false};
        overview.run(o, [&progress](int done, int total) {
            // A failing QCOMPARE returns from the lambda only. The append after it is then
            // skipped, so the count checked below would be short as well.
            QCOMPARE(total, 31);
            progress << done;
        });
        // One call for each step, counted from 1 to 31.
        QCOMPARE(progress.size(), 31);
        QCOMPARE(progress.front(), 1);
        QCOMPARE(progress.back(), 31);
        QStringList headings;
        for (const OverviewSection &s : overview.document().sections())
            headings << s.heading;
        // The order is that of the steps, not of the tables or the alphabet. A section gets its
        // heading with its first item, so a step that finds nothing leaves no trace here.
        const QStringList expected = {
            "Eigene Termine",
            "Termine anderer Benutzer",
            "Termine Betreute",
            "Geburtstag(e) Mitarbeiter (innerhalb der nächsten 7 Tage)",
            "Ablauf eines Ausweises",
            "Ablauf einer Gebührenbefreiung",
            "ablaufendes Datum (Zusatzinformationen Betreute)",
            "Abwesenheit im Zeitraum der letzten 14 Tage",
            "Prüfung Pflegeplanung Betreute",
            "pflegerische Verordnung",
            "Prüfung Dekubitus Risikoassessment (Norton) Betreute",
            "Prüfung Genehmigung selbstschützende Maßnahme Betreute",
            "Prüfung Sturzrisiko - Assessment A Betreute",
            "Prüfung Mini Nutritional Assessment (MNA) Betreute",
            "Prüfung Datum letzter Stuhlgang der Betreuten",
            "Ärztliche Verordnung",
            "Wartungstermin(e) Hilfsmittel",
            "Termin Fuhrpark",
            "Angebot für Betreute",
        };
        QCOMPARE(headings, expected);
        // A note would mean that a table was missing or that a value could not be read.
        QVERIFY(overview.document().notes().isEmpty());
        // Exactly a week ahead is there, a day beyond it and yesterday are not.
        const QStringList own = itemsOf(overview.document(), "Eigene Termine");
        QVERIFY(own.join(u'\n').contains(QStringLiteral("17.03.2025  09:00  Fortbildung Hygiene")));
        QVERIFY(!own.join(u'\n').contains(QStringLiteral("Wundmanagement")));
        QVERIFY(!own.join(u'\n').contains(QStringLiteral("Dienstplanwünsche")));
        // A released appointment of another user from the demo data, found by its subject.
        QVERIFY(itemsOf(overview.document(), "Termine anderer Benutzer").join(u'\n').contains(QStringLiteral("Heimaufsicht")));
        QCOMPARE(itemsOf(overview.document(), "Prüfung Datum letzter Stuhlgang der Betreuten").size(), 1);
        // Red items reach the page as this colour, and the demo data holds items that are red,
        // such as the stool warning.
        QVERIFY(overview.document().toHtml().contains(QStringLiteral("color:#ff0000")));
    }

    // The page shows an item with the blanks that lay it out ("Datum  Zeit  Betreff",
    // three after a resident's name), not collapsed to one as HTML would.
    void pageKeepsTheBlanksOfAnItem()
    {
        OverviewDocument doc;
        // Items go straight into the document, so this test needs no tables, clock or overview.
        doc.add(QStringLiteral("Eigene Termine"), QStringLiteral("11.03.2025  10:00  Dienstplan"), false);
        doc.add(QStringLiteral("Termine Betreute"), QStringLiteral("Becker, G.   12.03.2025  14:30  Zahnarzt"), true);
        QTextDocument page;
        // Read back through Qt's own HTML parser, which collapses ordinary runs of blanks.
        // toPlainText() returns non-breaking spaces as plain ones, so the check holds whichever
        // way toHtml() keeps them.
        page.setHtml(doc.toHtml());
        const QString shown = page.toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("11.03.2025  10:00  Dienstplan")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Becker, G.   12.03.2025  14:30  Zahnarzt")), qPrintable(shown));
    }

    void stepsOneAtATime()
    {
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "Heute")}));
        AppointmentOverview o = f.overview();
        AppointmentOptions options = noSections();
        options.ownAppointments = true;
        // start() only prepares the run; the work is done by step(), which a caller repeats while
        // running() is true. run() does the whole of it in one call.
        o.start(options);
        int steps = 0;
        while (o.running()) {
            o.step();
            ++steps;
            QCOMPARE(o.stepsDone(), steps);
        }
        // The count is fixed: a section that is switched off still takes its step, as all but one
        // are off here.
        QCOMPARE(steps, AppointmentOverview::kSteps);
        // After the last step a further call does nothing and returns false.
        QVERIFY(!o.step());
        QCOMPARE(itemsOf(o.document(), kOwn).size(), 1);
        // "Aktualisieren" starts again from an empty page.
        o.run(options);
        QCOMPARE(itemsOf(o.document(), kOwn).size(), 1);
    }

    void texts()
    {
        AppointmentFixture f;
        // The texts are there before any run. The caption uses the login name, the hint the full
        // name.
        AppointmentOverview o = f.overview();
        QCOMPARE(o.caption(), QStringLiteral("Aktuelle Termine - Benutzer SB"));
        QCOMPARE(o.ownAppointmentsHint(), QStringLiteral("... Termine des Benutzers Brandt, Sabine"));
        QCOMPARE(o.residentAppointmentsCaption(), QStringLiteral("Termine Betreute"));
        QCOMPARE(AppointmentOverview::programName(), QStringLiteral("Termine einsehen"));
        QCOMPARE(AppointmentOverview::helpTopic(), QStringLiteral("0024"));
        QCOMPARE(AppointmentOverview::waitText(), QStringLiteral("... bitte warten."));
    }

    void closingLeavesNoResidentSelected()
    {
        AppointmentFixture f;
        // The station is loaded first and the list is built after the residents are written, since
        // it is filled from that table.
        QVERIFY(f.writeStations({}));
        QVERIFY(f.loadStation());
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}, {2, "Schäfer, Heinrich"}}));
        residents::ResidentList list(f.environment(&f.messages));
        QVERIFY(list.BuildResidentList());
        QVERIFY(list.table().first());
        list.TakeCurrentResident();
        // Confirms that a resident really is selected, otherwise the final check would pass
        // without close() doing anything.
        QVERIFY(list.current().isSet());
        // Built by hand because overview() of the fixture does not set the resident list. With all
        // sections off the remaining fields can stay empty.
        AppointmentOverview::Environment env;
        env.session = &f.session;
        env.residents = &list;
        env.clock = &f.clock;
        AppointmentOverview o(env);
        o.run(noSections());
        // Closing clears the selection in the list it was given. The list is shared, so its owner
        // sees the change.
        o.close();
        QVERIFY(!list.current().isSet());
    }

    // Bad input: a date no calendar can mean, a damaged table, a missing optional table.
    void damagedDateIsSkippedAndTold()
    {
        AppointmentFixture f;
        // Both birthdays, 12 and 13 March, lie in the window. After the damage to the second
        // record one of them must remain.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpBtrStamm(),
                        {{{"INTNR", 1}, {"KBZ", "Müller, Erna"}, {"AKTIV", true}, {"STATION", 1},
                          {"GEBDAT", QDate(1931, 3, 12)}},
                         {{"INTNR", 2}, {"KBZ", "Schäfer, Heinrich"}, {"AKTIV", true}, {"STATION", 1},
                          {"GEBDAT", QDate(1936, 3, 13)}}}));
        // Both dates sit in one record, so the test shows that a damaged TUEVTermin does not take
        // the sound AUTermin down with it.
        QVERIFY(f.write(f.clientFolder(), demo::tables::gpKfzPark(),
                        {{{"Fabrikat", "VW"}, {"KFZTyp", "Caddy"}, {"Kennzeichen", "KS 1"}, {"TUEVTermin", f.today()},
                          {"AUTermin", f.today().addDays(1)}}}));
        QVERIFY(f.write(f.stationFolder(), demo::tables::pdRecheck("PD_MNA.DB"),
                        {{{"BNR", 1}, {"PruefDat", f.today().addDays(2)}}, {{"BNR", 1}, {"PruefDat", f.today().addDays(3)}}}));
        // Day numbers far past the year 9999 and before the year 1, as a damaged file
        // may hold them.
        QVERIFY(damageDate(f.clientFolder() + "/GP_BTRSTAMM.DB", 1, "GEBDAT", 0x80000000u + 0x7FFFFF00u));
        // The other direction: day number minus 5000000, stored as 0x7FB3B4C0.
        QVERIFY(damageDate(f.clientFolder() + "/GP_KFZPARK.DB", 0, "TUEVTermin", 0x80000000u - 5000000u));
        QVERIFY(damageDate(f.stationFolder() + "/PD_MNA.DB", 1, "PruefDat", 0x80000000u + 0x7FFFFF00u));
        AppointmentOptions o = noSections();
        o.mna = o.residentBirthdays = o.fleet = true;
        f.lines(o);
        // What is sound is shown; the damaged values are left out and said so where they
        // were read (a date filter never hands the one beyond 9999 over).
        QCOMPARE(itemsOf(f.last, "Geburtstag(e) Betreute (innerhalb der nächsten 7 Tage)").size(), 1);
        QCOMPARE(itemsOf(f.last, "Termin Fuhrpark").size(), 1);
        QCOMPARE(itemsOf(f.last, "Prüfung Mini Nutritional Assessment (MNA) Betreute").size(), 1);
        // Three values are damaged but two notes are expected: the re-check date is filtered out
        // before the overview gets to see it. Each note names the table and the field.
        QCOMPARE(f.last.notes(),
                 (QStringList{"In der Tabelle GP_BTRStamm.DB steht im Feld GEBDAT ein ungültiges Datum; dieser Eintrag "
                              "wurde übersprungen.",
                              "In der Tabelle GP_KFZPARK.DB steht im Feld TUEVTermin ein ungültiges Datum; dieser Eintrag "
                              "wurde übersprungen."}));
        // lines() prints the notes under a heading of their own, after which they can be read on
        // the page.
        QVERIFY(f.last.lines().contains(QStringLiteral("Hinweise")));
    }

    void damagedTableIsTold()
    {
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}}));
        // 3000 bytes of one value: the file exists but is no table, which is treated differently
        // from a missing one.
        QVERIFY(test::writeBytes(f.stationFolder() + "/PD_MNA.DB", QByteArray(3000, '\x5A')));
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "Heute")}));
        AppointmentOptions o = noSections();
        o.mna = o.ownAppointments = true;
        f.lines(o);
        // The damaged table costs its own section only; the appointments are still read.
        QCOMPARE(itemsOf(f.last, kOwn).size(), 1);
        // The note is the session's own text for a table that cannot be opened, so the two cannot
        // drift apart.
        QCOMPARE(f.last.notes(), QStringList{data::DatabaseSession::cannotOpenText("PD_MNA.DB")});
    }

    void missingOptionalTablesAreSkippedSilently()
    {
        AppointmentFixture f;
        QVERIFY(f.writeResidents({{1, "Müller, Erna"}}));
        shell::TerminalSettings s;
        AppointmentOptions o = AppointmentOptions::from(s);
        // Turns on the free dates too, which new settings leave off, so that their missing tables
        // are looked for as well.
        o.freeDates = {true, true, true, true, true};
        f.lines(o);
        // Just the resident master exists, and without dates in it or other tables there is
        // nothing to list.
        QVERIFY(f.last.sections().isEmpty());
        // Only the appointment table is worth a word: the editor refuses without it.
        QCOMPARE(f.last.notes(), QStringList{"Die Datei Terminverwaltung wurde nicht gefunden. Abbruch!"});
    }

    void windowRules_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("lookBack");
        QTest::addColumn<int>("place");
        // Today counts as due and not as overdue.
        QTest::newRow("today") << 0 << false << int(DateWindow::Place::Due);
        QTest::newRow("last day ahead") << 7 << false << int(DateWindow::Place::Due);
        QTest::newRow("beyond") << 8 << false << int(DateWindow::Place::Outside);
        QTest::newRow("yesterday, no look-back") << -1 << false << int(DateWindow::Place::Outside);
        QTest::newRow("yesterday") << -1 << true << int(DateWindow::Place::Overdue);
        // Both ends belong to the window: with 14 days back, 24 February is still overdue and 23
        // February is outside.
        QTest::newRow("last day back") << -14 << true << int(DateWindow::Place::Overdue);
        QTest::newRow("before the look-back") << -15 << true << int(DateWindow::Place::Outside);
    }
    void windowRules()
    {
        QFETCH(int, offset);
        QFETCH(bool, lookBack);
        QFETCH(int, place);
        const QDate today(2025, 3, 10);
        // In order: today, days ahead, look-back switch, days back. The window thus runs from 24
        // February to 17 March with the look-back and starts on 10 March without it.
        const DateWindow w{today, 7, lookBack, 14};
        QCOMPARE(int(w.place(today.addDays(offset))), place);
    }
};

// The overview is tested without a window; even the HTML check uses a QTextDocument and no widget.
QTEST_GUILESS_MAIN(TstAppointmentOverview)
#include "tst_appointmentoverview.moc"
