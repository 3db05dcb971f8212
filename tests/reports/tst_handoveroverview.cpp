// The overview for the incoming shift: where the previous shift began, the handover notes
// since then, the reports with a signal colour of the last 24 hours and the open courses,
// grouped by resident.

#include "reportfixture.h"

#include "reports/handoveroverview.h"
#include "stations/stations.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

using Row = demo::NamedRow;

// Station 1 with the shifts given as "from-to" ("" for one not in use).
bool writeStation(ReportFixture &f, const QString &early, const QString &late, const QString &night)
{
    // The number "1" is the key that the tests later pass to LoadStationRecord().
    Row row{{QStringLiteral("INR"), QStringLiteral("1")}, {QStringLiteral("KBZ"), QStringLiteral("Rosengarten")}};
    // Pairs each range with its three columns. The spelling of the names differs between the early
    // shift and the other two.
    const struct {
        const char *used, *from, *to;
        QString range;
    } shifts[] = {{"FRUEHVERW", "FRUEHVON", "FRUEHBIS", early},
                  {"SPAETVERW", "Spaetvon", "Spaetbis", late},
                  {"NACHTVERW", "Nachtvon", "Nachtbis", night}};
    for (const auto &s : shifts) {
        // The flag is written for each shift, false for an empty range. The two times are added
        // only for a shift in use.
        row.append({QString::fromLatin1(s.used), !s.range.isEmpty()});
        if (!s.range.isEmpty()) {
            // The range is split at the hyphen: "22:00-06:00" gives 22:00 as the start and 06:00
            // as the end. An end before the start marks a shift that runs past midnight.
            row.append({QString::fromLatin1(s.from), s.range.section(QLatin1Char('-'), 0, 0)});
            row.append({QString::fromLatin1(s.to), s.range.section(QLatin1Char('-'), 1, 1)});
        }
    }
    // The station table goes into the client's folder, which is named explicitly here; the
    // resident tables in these tests are written without one.
    return f.write(demo::tables::gpStationen(), {row}, f.clientFolder());
}

// Moves a record to a number of days before the fixture's today, replacing the date and time that
// the row builder had set.
Row at(Row row, int daysAgo, const QTime &time)
{
    row = ReportFixture::with(row, QStringLiteral("Datum"), ReportFixture::kToday().addDays(-daysAgo));
    return ReportFixture::with(row, QStringLiteral("Uhrzeit"), time);
}

// Keeps the order of the entries, so comparing the titles checks the sorting as well as the
// selection.
QStringList titles(const QList<OverviewEntry> &entries)
{
    QStringList out;
    for (const OverviewEntry &e : entries)
        out << e.title;
    return out;
}

} // namespace

class TestHandoverOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previousShiftStart_data();
    void previousShiftStart();
    void overview();
    void missingTablesGiveNothing();
};

// Each row gives the three shifts, a time today and the start expected for the shift before the
// current one. What matters is when that earlier shift began, not when it ended.
void TestHandoverOverview::previousShiftStart_data()
{
    QTest::addColumn<QString>("early");
    QTest::addColumn<QString>("late");
    QTest::addColumn<QString>("night");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QDateTime>("expected");
    const QDate today = ReportFixture::kToday();
    const QDate yesterday = today.addDays(-1);
    QTest::newRow("early shift: the night before") << "06:00-14:00" << "14:00-22:00" << "22:00-06:00" << QTime(9, 15)
                                                   << QDateTime(yesterday, QTime(22, 0));
    QTest::newRow("late shift: the early shift") << "06:00-14:00" << "14:00-22:00" << "22:00-06:00" << QTime(15, 0)
                                                 << QDateTime(today, QTime(6, 0));
    // At 02:00 the running night shift began yesterday at 22:00, so the late shift before it also
    // began yesterday, at 14:00.
    QTest::newRow("night after midnight: yesterday's late shift")
        << "06:00-14:00" << "14:00-22:00" << "22:00-06:00" << QTime(2, 0) << QDateTime(yesterday, QTime(14, 0));
    // The same night shift as above, but before midnight: its predecessor began today.
    QTest::newRow("night before midnight") << "06:00-14:00" << "14:00-22:00" << "22:00-06:00" << QTime(23, 0)
                                           << QDateTime(today, QTime(14, 0));
    // At 14:00 sharp the late shift is already running, so a start counts as inside its shift and
    // an end does not. The previous shift is the early one, from 06:00.
    QTest::newRow("the start of a shift") << "06:00-14:00" << "14:00-22:00" << "22:00-06:00" << QTime(14, 0)
                                          << QDateTime(today, QTime(6, 0));
    // The unused late shift is skipped, so the one before the day shift is the night that began
    // yesterday at 18:30.
    QTest::newRow("two shifts") << "06:30-18:30" << "" << "18:30-06:30" << QTime(12, 0)
                                << QDateTime(yesterday, QTime(18, 30));
    // With a single shift the predecessor is that same shift one day earlier.
    QTest::newRow("one shift: the same yesterday") << "07:00-19:00" << "" << "" << QTime(12, 0)
                                                   << QDateTime(yesterday, QTime(7, 0));
    QTest::newRow("no shift: 24 hours back") << "" << "" << "" << QTime(12, 0) << QDateTime(yesterday, QTime(12, 0));
}

void TestHandoverOverview::previousShiftStart()
{
    QFETCH(QString, early);
    QFETCH(QString, late);
    QFETCH(QString, night);
    QFETCH(QTime, now);
    QFETCH(QDateTime, expected);
    ReportFixture f;
    QVERIFY(writeStation(f, early, late, night));
    stations::Station station;
    QVERIFY(station.LoadStationRecord(f.session, QStringLiteral("1")));
    // The moment is put together from the fixture's day and the time of the data row; the
    // fixture's own clock plays no part here.
    QCOMPARE(HandoverOverview::previousShiftStart(station, QDateTime(f.today(), now)), expected);
}

void TestHandoverOverview::overview()
{
    ReportFixture f;
    QVERIFY(writeStation(f, QStringLiteral("06:00-14:00"), QStringLiteral("14:00-22:00"), QStringLiteral("22:00-06:00")));
    // Now is 09:15: the previous shift began yesterday at 22:00.
    QVERIFY(f.writeNotes({at(ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("Nachtruhe")), 0, QTime(5, 30)),
                          at(ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("vor der Schicht")), 1, QTime(21, 0)),
                          at(ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("Arzttermin")), 1, QTime(22, 10)),
                          ReportFixture::with(at(ReportFixture::noteRow(0, QStringLiteral("MK"), QStringLiteral("storniert")), 0,
                                                 QTime(6, 0)),
                                              QStringLiteral("STORNOID"), QStringLiteral("1")),
                          at(ReportFixture::noteRow(0, QStringLiteral("AH"), QStringLiteral("Besuch"), 8), 0, QTime(7, 0)),
                          at(ReportFixture::noteRow(0, QStringLiteral("AH"), QStringLiteral("entlassen"), 99), 0, QTime(7, 0))}));
    // A report with a signal colour and no heading, for resident 7 unless another number is given.
    auto coloured = [](int id, int daysAgo, const QTime &t, int colour, int bnr = 7) {
        return at(ReportFixture::with(ReportFixture::reportRow(id, 0, QStringLiteral("SB"), {}, bnr),
                                      QStringLiteral("SignalColor"), colour),
                  daysAgo, t);
    };
    // The first six records test the signal colours and the other nine the courses. The marks 'B',
    // 'V' and 'E' start, continue and end a course, tied together by the id of the starting
    // record.
    QVERIFY(f.writeReports({
        coloured(11000, 0, QTime(8, 0), 255),
        coloured(11001, 1, QTime(9, 30), 65535),          // within 24 hours
        coloured(11002, 1, QTime(9, 0), 255),             // 24 hours and 15 minutes back
        coloured(11003, 0, QTime(7, 0), 16777215),        // white: no signal colour
        ReportFixture::with(coloured(11004, 0, QTime(7, 30), 255), QStringLiteral("STORNOID"), QStringLiteral("2")),
        at(ReportFixture::reportRow(11005, 0, QStringLiteral("SB")), 0, QTime(8, 30)),
        // Courses: 10900 open with two continuations, 10910 ended, 10920 with a cancelled
        // end, 10930 a cancelled start, 10940 of resident 8.
        at(ReportFixture::marked(ReportFixture::reportRow(10900, 0, QStringLiteral("MK"), QStringLiteral("Sturz")), 'B', 10900), 20, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10901, 0, QStringLiteral("MK")), 'V', 10900), 18, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10902, 0, QStringLiteral("MK")), 'V', 10900), 4, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10910, 0, QStringLiteral("MK"), QStringLiteral("Husten")), 'B', 10910), 30, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10911, 0, QStringLiteral("MK")), 'E', 10910), 25, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10920, 0, QStringLiteral("MK"), QStringLiteral("Dekubitus")), 'B', 10920), 40, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10921, 0, QStringLiteral("MK")), 'E', 10920, QStringLiteral("3")), 35, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10930, 0, QStringLiteral("MK"), QStringLiteral("falsch")), 'B', 10930, QStringLiteral("4")), 10, QTime(9, 0)),
        at(ReportFixture::marked(ReportFixture::reportRow(10940, 0, QStringLiteral("MK"), QStringLiteral("Infekt"), 8), 'B', 10940), 3, QTime(9, 0)),
    }));
    stations::Station station;
    QVERIFY(station.LoadStationRecord(f.session, QStringLiteral("1")));
    // The order 8, 7, 9 follows neither number nor name, so the result can only match by keeping
    // it. Resident 9 has no records, and resident 99, who has a note, is not listed.
    const HandoverOverview::Residents shown = [] {
        return QList<QPair<int, QString>>{{8, QStringLiteral("Becker")}, {7, QStringLiteral("Schäfer")},
                                          {9, QStringLiteral("Krüger")}};
    };
    HandoverOverviewData data;
    QVERIFY(HandoverOverview::build(f.session, station, shown, f.clock.now(), &data));
    QCOMPARE(data.notesSince, QDateTime(f.today().addDays(-1), QTime(22, 0)));
    // Signal colours look back exactly 24 hours, independent of the shifts, so the two limits
    // differ: yesterday 22:00 for notes and yesterday 09:15 for signals.
    QCOMPARE(data.signalsSince, f.clock.now().addDays(-1));
    // In the order of the resident list; a resident with nothing to hand over is left out.
    QCOMPARE(data.residents.size(), 2);
    const ResidentOverview &becker = data.residents.at(0);
    QCOMPARE(becker.bnr, 8);
    // Resident 8 was given as the last argument of noteRow() for this note. The note "entlassen"
    // of resident 99 appears nowhere.
    QCOMPARE(titles(becker.notes), QStringList{"Besuch"});
    QCOMPARE(titles(becker.openCourses), QStringList{"Infekt"});
    const ResidentOverview &schaefer = data.residents.at(1);
    QCOMPARE(schaefer.name, QStringLiteral("Schäfer"));
    // Newest first: today 05:30, then yesterday 22:10. The note from yesterday 21:00 lies before
    // the previous shift, and the one with a STORNOID is cancelled.
    QCOMPARE(titles(schaefer.notes), (QStringList{"Nachtruhe", "Arzttermin"}));
    // A report without a heading is titled by its id. 11001 is 23 hours and 45 minutes old and
    // just inside the limit; 11005 is recent but has no colour.
    QCOMPARE(titles(schaefer.signalReports), (QStringList{"Bericht 11000", "Bericht 11001"}));
    // The stored number keeps red in its lowest byte, so 255 is pure red and not blue.
    QCOMPARE(schaefer.signalReports.at(0).signalColour, std::optional<QColor>(QColor(255, 0, 0)));
    // Dekubitus began 40 days back and Sturz 20. The first is still open because the record that
    // ended it is cancelled, while Husten has a valid end and the cancelled start "falsch" opens
    // no course.
    QCOMPARE(titles(schaefer.openCourses), (QStringList{"Dekubitus", "Sturz"}));
    const OverviewEntry &sturz = schaefer.openCourses.at(1);
    // Counts the two 'V' records 10901 and 10902; the start itself is not included.
    QCOMPARE(sturz.continuations, 2);
    // The day of the latest continuation, 10902, not the start 20 days ago.
    QCOMPARE(sturz.lastDay, f.today().addDays(-4));
    // The entry stands for the starting record, whose own id is the course id, held as text.
    QCOMPARE(sturz.masterId, QStringLiteral("10900"));
    QCOMPARE(sturz.mark, CourseMark::Start);
    QCOMPARE(sturz.fileName, QStringLiteral("PD_Berichte.DB"));
    QVERIFY(!data::isNull(sturz.key));
    QCOMPARE(schaefer.notes.at(0).text, QStringLiteral("Übergabe: Nachtruhe. Bitte beachten"));
    QCOMPARE(schaefer.notes.at(0).fileName, QStringLiteral("PD_Schicht.DB"));
    // Nothing was written.
    QCOMPARE(f.reportRows().size(), 15);
    // Counts all stored notes, including the cancelled one and those the overview left out.
    QCOMPARE(f.noteRows().size(), 6);
}

// No table is written and the station is never loaded. build() still reports success with an empty
// list, and with no shift to go by the notes limit falls back to 24 hours.
void TestHandoverOverview::missingTablesGiveNothing()
{
    ReportFixture f;
    stations::Station station;
    HandoverOverviewData data;
    QVERIFY(HandoverOverview::build(f.session, station, [] { return QList<QPair<int, QString>>{{7, QStringLiteral("x")}}; },
                                    f.clock.now(), &data));
    QVERIFY(data.residents.isEmpty());
    QCOMPARE(data.notesSince, f.clock.now().addDays(-1));
}

// Defines a main() of its own, so this test is built as a separate program from the one for the
// forwarded texts.
QTEST_GUILESS_MAIN(TestHandoverOverview)
#include "tst_handoveroverview.moc"
