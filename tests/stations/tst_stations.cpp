/*
 * Checks how a Station answers for its current shift, medication window, shift index, shift colour
 * and shift buttons, using a station table built for the run. Four rows from stationRows() go
 * through recordOf() into the table in a temporary client folder, and the tests read them back
 * through load(), so each starts from a Station of its own while the session is shared. The time
 * of day is passed in as an argument, so these results do not hang on the hour at which the tests
 * run. Functions ending in _data supply the rows for the slot of the same name, and the column
 * names in both must match.
 */
#include "common/clock.h"
#include "data/session.h"
#include "fixtures.h"
#include "grids/ui/buttongrid.h"
#include "stations/stations.h"
#include "stations/ui/shiftbuttons.h"
#include "qtwarnings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::stations;

namespace {

// The order here is the order of the values in recordOf(). Shift times are five-character text
// such as "06:00", while the medication windows at the end are real time fields.
const QString kFields = QStringLiteral(
    "INR:A5,STATNR:A10,KBZ:A20,TELEFON:A20,FRUEHVERW:L,TAGVERW:L,SPAETVERW:L,NACHTVERW:L,"
    "FRUEHVON:A5,FRUEHBIS:A5,TAGVON:A5,TAGBIS:A5,Spaetvon:A5,Spaetbis:A5,Nachtvon:A5,Nachtbis:A5,"
    "FRUEHCOLOR:A30,TAGCOLOR:A30,SPAETCOLOR:A30,NACHTCOLOR:A30,"
    "Morgens_Von:T,Morgens_Bis:T,Mittags_Von:T,Mittags_Bis:T,Abends_Von:T,Abends_Bis:T,Nachts_Von:T,Nachts_Bis:T");

// The cells that differ between the test stations. A flag left alone means the shift is not in
// use, and a text left empty is passed on as a null value.
struct StationRow {
    QString inr;
    bool early = false, day = false, late = false, night = false;
    QString earlyFrom, earlyTo, dayFrom, dayTo, lateFrom, lateTo, nightFrom, nightTo;
    QString earlyColor, dayColor, lateColor, nightColor;
    // Set for station 3 alone, the one whose night is expected to be split at midnight.
    bool kz1 = false;
};

// Values are matched to fields by position: 28 for kFields, then 20 switches, 48 in all. A field
// added to the list needs its value at the same place here.
data::Record recordOf(const StationRow &s)
{
    // An empty text becomes an invalid QVariant, so an unset time or colour differs from one
    // holding an empty string.
    auto text = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    data::Record r{s.inr, s.inr, QStringLiteral("WB ") + s.inr, QStringLiteral("100"),
                   s.early, s.day, s.late, s.night,
                   text(s.earlyFrom), text(s.earlyTo), text(s.dayFrom), text(s.dayTo),
                   text(s.lateFrom), text(s.lateTo), text(s.nightFrom), text(s.nightTo),
                   text(s.earlyColor), text(s.dayColor), text(s.lateColor), text(s.nightColor),
                   QTime(6, 0), QTime(12, 0), QTime(12, 0), QTime(14, 0),
                   QTime(17, 0), QTime(19, 0), QTime(20, 0), QTime(22, 0)};
    // The switches must follow in the order in which fieldsWithSwitches() names them; only the
    // first can be true.
    for (int n = 1; n <= 20; ++n)
        r.append(n == 1 ? s.kz1 : false);
    return r;
}

// Extends the list with KZ1 to KZ20, matching the 20 values that recordOf() appends.
QString fieldsWithSwitches()
{
    QString f = kFields;
    for (int n = 1; n <= 20; ++n)
        f += QStringLiteral(",KZ%1:L").arg(n);
    return f;
}

// Station 1: early, late and night; station 2: early and late only; station 3: day
// and night split at midnight; station 4: none at all.
QList<StationRow> stationRows()
{
    // Each shift ends at the minute the next one starts, so 06:00, 14:00 and 22:00 each touch two
    // shifts and show which one wins. The night ends at an earlier time of day than it starts, so
    // it runs over midnight. Its colour stays empty to bring out the default.
    StationRow one;
    one.inr = QStringLiteral("1");
    one.early = one.late = one.night = true;
    one.earlyFrom = QStringLiteral("06:00");
    one.earlyTo = one.lateFrom = QStringLiteral("14:00");
    one.lateTo = one.nightFrom = QStringLiteral("22:00");
    one.nightTo = QStringLiteral("06:00");
    one.earlyColor = QStringLiteral("clGreen");
    one.lateColor = QStringLiteral("255");

    StationRow two;
    two.inr = QStringLiteral("2");
    two.early = two.late = true;
    // Leaves a gap from 21:00 to 06:30 in which no shift applies.
    two.earlyFrom = QStringLiteral("06:30");
    two.earlyTo = two.lateFrom = QStringLiteral("14:00");
    two.lateTo = QStringLiteral("21:00");

    StationRow three;
    three.inr = QStringLiteral("3");
    three.day = three.night = true;
    three.dayFrom = QStringLiteral("08:00");
    three.dayTo = three.nightFrom = QStringLiteral("20:00");
    three.nightTo = QStringLiteral("06:00");
    three.earlyColor = QStringLiteral("clRed");  // not in use: black
    three.dayColor = QStringLiteral("$00FF00");
    // 16711680 is 0xFF0000. Blue sits in the high byte of these numbers, so this is blue and not
    // red.
    three.nightColor = QStringLiteral("16711680");
    three.kz1 = true;

    StationRow four;
    four.inr = QStringLiteral("4");
    return {one, two, three, four};
}

} // namespace

class TestStations : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Declared after m_root and therefore destroyed before it, so the session is gone when the
    // temporary folder is removed.
    data::DatabaseSession m_session;

    // Reads a station from the shared session and marks the running test as failed when that does
    // not work.
    Station load(const QString &inr)
    {
        Station s;
        // QVERIFY returns without a value on failure, which a function returning a Station cannot
        // do, hence the lambda. The return leaves only the lambda: after a failed load the caller
        // still gets a Station and goes on.
        [&] { QVERIFY(s.LoadStationRecord(m_session, inr)); }();
        return s;
    }

private Q_SLOTS:
    // QTest calls this before each test function and again for each data row.
    void init() { trovix::test::failOnQtWarnings(); }
    // Runs once before the tests; when a check here fails, QTest runs none of them.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString client = m_root.filePath(QStringLiteral("1"));
        QVERIFY(QDir().mkpath(client));
        QList<data::Record> rows;
        for (const StationRow &s : stationRows())
            rows << recordOf(s);
        // The station table belongs to the client folder, the user key table below to the program
        // folder, so the two calls take different paths.
        QVERIFY(test::makeTable(client, QStringLiteral("GP_Stationen.DB"), fieldsWithSwitches(), rows));
        QVERIFY(test::makeTable(m_root.path(), QStringLiteral("GP_UserKey.DB"),
                                QStringLiteral("KeyID:A20,UserID:I,KeyID1:A1")));
        // Both folders are set before initialise(), and the client is chosen only after the
        // session has reported Ready.
        m_session.setProgramFolder(m_root.path() + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("work"))));
        m_session.setWorkFolder(m_root.filePath(QStringLiteral("work")));
        QCOMPARE(m_session.initialise(), data::DatabaseSession::InitResult::Ready);
        QVERIFY(m_session.setClient(QStringLiteral("1")));
    }

    // Both ends of a shift count as part of it, and where two shifts meet the one that is ending
    // wins, except that early beats night at 06:00. At station 1, 14:00:00 is still early and
    // 14:00:01 is late. Station 3 has no early shift, so there 06:00 still belongs to the night.
    // An empty name means that no shift applies.
    void currentShift_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("shift");
        QTest::newRow("early at 14:00 sharp") << "1" << QTime(14, 0) << "Frühschicht";
        QTest::newRow("late a second later") << "1" << QTime(14, 0, 1) << "Spätschicht";
        QTest::newRow("early at its start") << "1" << QTime(6, 0) << "Frühschicht";
        QTest::newRow("night 23:30") << "1" << QTime(23, 30) << "Nachtschicht";
        QTest::newRow("night 03:00") << "1" << QTime(3, 0) << "Nachtschicht";
        QTest::newRow("late at 22:00") << "1" << QTime(22, 0) << "Spätschicht";
        QTest::newRow("night 22:01") << "1" << QTime(22, 1) << "Nachtschicht";
        QTest::newRow("night end 06:00, early starts later") << "3" << QTime(6, 0) << "Nachtschicht";
        QTest::newRow("gap without night") << "2" << QTime(23, 0) << "";
        QTest::newRow("gap before early") << "2" << QTime(6, 15) << "";
        QTest::newRow("day shift") << "3" << QTime(12, 0) << "Tagschicht";
        QTest::newRow("day wins at 20:00") << "3" << QTime(20, 0) << "Tagschicht";
        QTest::newRow("no shift at all") << "4" << QTime(12, 0) << "";
    }
    // FindCurrentShift() stores its result in the station and currentShiftName() reads it, so the
    // order of the two calls matters.
    void currentShift()
    {
        QFETCH(QString, station);
        QFETCH(QTime, now);
        QFETCH(QString, shift);
        Station s = load(station);
        s.FindCurrentShift(now);
        QCOMPARE(s.currentShiftName(), shift);
    }

    // Loads several stations into the same object, as opposed to the fresh one load() gives. At
    // 10:00 station 1 is in its early shift and station 3 in its day shift, so a shift left over
    // from the first load would show in the name.
    void changingStationDropsItsShifts()
    {
        Station s = load(QStringLiteral("1"));
        s.FindCurrentShift(QTime(10, 0));
        QCOMPARE(s.currentShiftName(), QStringLiteral("Frühschicht"));
        QVERIFY(s.LoadStationRecord(m_session, QStringLiteral("3")));
        s.FindCurrentShift(QTime(10, 0));
        QCOMPARE(s.currentShiftName(), QStringLiteral("Tagschicht"));
        QVERIFY(!s.shift(ShiftKind::Early).used);
        // The row of station 3 does hold clRed for the early shift; black is expected because the
        // shift is not in use.
        QCOMPARE(s.shift(ShiftKind::Early).colorText, QStringLiteral("clBlack"));
        for (const ShiftButtonItem &item : s.shiftButtonItems())
            QVERIFY(item.label != QStringLiteral("Frühschicht"));
        // A station that is not in the table offers no shift.
        QVERIFY(!s.LoadStationRecord(m_session, QStringLiteral("9")));
        // The failed load must already have emptied the shifts, or 10:00 would still find the day
        // shift of station 3.
        s.FindCurrentShift(QTime(10, 0));
        QCOMPARE(s.currentShiftName(), QString());
    }

    // The index is text: 1 early, 2 day, 3 late, 4 night. With a split night, the part after
    // midnight is 0 and the part before it 4, yet the night's end at 06:00 gives 4 again. An
    // unknown or empty name also gives 0, so that value alone does not prove a night after
    // midnight.
    void shiftIndex_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("index");
        QTest::newRow("early") << "1" << "Frühschicht" << QTime(10, 0) << "1";
        // Station 1 does not use the day shift; the name alone leads to the index.
        QTest::newRow("day") << "1" << "Tagschicht" << QTime(10, 0) << "2";
        QTest::newRow("late") << "1" << "Spätschicht" << QTime(10, 0) << "3";
        QTest::newRow("night without split") << "1" << "Nachtschicht" << QTime(2, 0) << "4";
        QTest::newRow("split, 02:00") << "3" << "Nachtschicht" << QTime(2, 0) << "0";
        QTest::newRow("split, 23:00") << "3" << "Nachtschicht" << QTime(23, 0) << "4";
        QTest::newRow("split, at night end") << "3" << "Nachtschicht" << QTime(6, 0) << "4";
        QTest::newRow("split, button name") << "3" << "Nachtschicht (nach 0 Uhr)" << QTime(1, 0) << "0";
        QTest::newRow("unknown") << "1" << "Mittagsschicht" << QTime(10, 0) << "0";
        QTest::newRow("empty") << "1" << "" << QTime(10, 0) << "0";
    }
    void shiftIndex()
    {
        QFETCH(QString, station);
        QFETCH(QString, name);
        QFETCH(QTime, now);
        QFETCH(QString, index);
        // No current shift has to be found first: the name and the time are enough.
        QCOMPARE(load(station).ShiftIndexOfName(name, now), index);
    }

    // Colours are stored as names, decimal numbers or hex numbers, with red in the low byte: 255
    // is 0x0000FF and gives red. A night in use without a colour becomes maroon, a shift not in
    // use black. Both captions of a split night lead to the one night colour.
    void shiftColor_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::newRow("name clGreen") << "1" << "Frühschicht" << QColor(0, 0x80, 0);
        QTest::newRow("number 255 is red") << "1" << "Spätschicht" << QColor(0xFF, 0, 0);
        QTest::newRow("empty night: maroon") << "1" << "Nachtschicht" << QColor(0x80, 0, 0);
        QTest::newRow("unused day: black") << "1" << "Tagschicht" << QColor(0, 0, 0);
        QTest::newRow("hex $00FF00") << "3" << "Tagschicht" << QColor(0, 0xFF, 0);
        QTest::newRow("16711680 is blue") << "3" << "Nachtschicht (vor 0 Uhr)" << QColor(0, 0, 0xFF);
        QTest::newRow("after midnight") << "3" << "Nachtschicht (nach 0 Uhr)" << QColor(0, 0, 0xFF);
        QTest::newRow("no name") << "1" << "" << QColor(Qt::black);
        QTest::newRow("other name") << "1" << "Bereitschaft" << QColor(Qt::black);
    }
    void shiftColor()
    {
        QFETCH(QString, station);
        QFETCH(QString, name);
        QFETCH(QColor, color);
        QCOMPARE(load(station).ShiftColorOfName(name), color);
    }

    // Text that yields no colour gives an invalid QColor, which does not compare equal to black.
    // ShiftColorOfName() differs here, as it answers an unknown name with black.
    void colorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("clRed") << "clRed" << QColor(0xFF, 0, 0);
        QTest::newRow("any case") << "CLBLUE" << QColor(0, 0, 0xFF);
        QTest::newRow("clTeal") << "clTeal" << QColor(0, 0x80, 0x80);
        QTest::newRow("255") << "255" << QColor(0xFF, 0, 0);
        QTest::newRow("0x0000FF00") << "0x0000FF00" << QColor(0, 0xFF, 0);
        // A system colour takes the standard desktop's value, as everywhere else.
        QTest::newRow("system colour clBtnFace") << "-16777201" << QColor(240, 240, 240);
        // The 01 in the top byte marks a palette index, which has no fixed colour of its own.
        QTest::newRow("palette index") << "$01000005" << QColor();
        QTest::newRow("garbage") << "rotbraun" << QColor();
        QTest::newRow("empty") << "" << QColor();
    }
    void colorTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(colorFromText(text), color);
    }

    // The windows come from recordOf(): 06:00 to 12:00, 12:00 to 14:00, 17:00 to 19:00 and 20:00
    // to 22:00. At 12:00 the window that starts wins, the reverse of the shift rule, while 19:00
    // still counts as evening because no other window starts then.
    void medicationWindow_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("start");
        QTest::newRow("morning") << QTime(7, 0) << "morgens" << "06:00";
        QTest::newRow("12:00 is midday") << QTime(12, 0) << "mittags" << "12:00";
        QTest::newRow("evening") << QTime(19, 0) << "abends" << "17:00";
        QTest::newRow("night") << QTime(21, 0) << "zur Nacht" << "20:00";
    }
    void medicationWindow()
    {
        QFETCH(QTime, now);
        QFETCH(QString, window);
        QFETCH(QString, start);
        Station s = load(QStringLiteral("1"));
        s.FindMedicationWindow(m_session, now);
        QCOMPARE(s.medicationWindowName(), window);
        QCOMPARE(s.medicationWindowStart(), start);
        // Outside every window the previous one stays.
        s.FindMedicationWindow(QTime(3, 0));
        // 03:00 lies in none of the four windows, so the name found by the first call has to
        // survive the second.
        QCOMPARE(s.medicationWindowName(), window);
    }

    // Shifts not in use get no button. A split night gets two, with the part after midnight placed
    // first, so the keys still ascend as 0, 2, 4. The keys are the same as the indexes from
    // ShiftIndexOfName().
    void shiftButtons_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("early, late, night")
            << "1" << QStringList{"Frühschicht", "Spätschicht", "Nachtschicht"} << QStringList{"1", "3", "4"};
        QTest::newRow("split night")
            << "3" << QStringList{"Nachtschicht (nach 0 Uhr)", "Tagschicht", "Nachtschicht (vor 0 Uhr)"}
            << QStringList{"0", "2", "4"};
        QTest::newRow("none") << "4" << QStringList{} << QStringList{};
    }
    void shiftButtons()
    {
        QFETCH(QString, station);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, keys);
        QStringList gotLabels, gotKeys;
        for (const ShiftButtonItem &item : load(station).shiftButtonItems()) {
            gotLabels << item.label;
            gotKeys << item.key;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotKeys, keys);
    }

    // The expected lists name the buttons selected at the start, by their hint.
    void shiftGridHighlightsCurrentShift_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("early") << "1" << QTime(9, 0) << QStringList{"Frühschicht"};
        QTest::newRow("night") << "1" << QTime(23, 0) << QStringList{"Nachtschicht"};
        // Split captions never equal the plain night name.
        QTest::newRow("split night") << "3" << QTime(23, 0) << QStringList{};
        QTest::newRow("day") << "3" << QTime(9, 0) << QStringList{"Tagschicht"};
    }
    void shiftGridHighlightsCurrentShift()
    {
        QFETCH(QString, station);
        QFETCH(QTime, now);
        QFETCH(QStringList, selected);
        Station s = load(station);
        // Must come before the buttons are made, since highlighting goes by the shift name the
        // station holds at that moment.
        s.FindCurrentShift(now);
        QWidget page;
        auto *area = new grids::ui::WorkPlace(QStringLiteral("PlanWorkPlace2"), &page);
        grids::ui::ButtonGrids grids({1024, m_root.path(), false, false, {}});
        QVERIFY(ui::GenShiftSelectButtons(grids, area, s, true));
        // The one extra is the "alle" button: station 1 with three shifts comes to 4.
        QCOMPARE(grids.counter(grids::Range::Shifts), s.shiftButtonItems().size() + 1);
        QStringList got;
        for (grids::ui::GridButton *b : grids.selectedButtons(grids::Range::Shifts))
            got << b->hint();
        QCOMPARE(got, selected);
        // Looked up by object name below the page, and expected for each station tried here,
        // whatever its shifts.
        QVERIFY(page.findChild<grids::ui::GridButton *>(QStringLiteral("SCH000")));
        // Without highlighting nothing starts selected; a station without shifts has
        // "alle" alone.
        QVERIFY(ui::GenShiftSelectButtons(grids, area, s, false));
        // The same grids object is used again, so this also shows that the selection of the first
        // call is gone.
        QVERIFY(!grids.OneShiftIsSelected());
        QVERIFY(!ui::GenShiftSelectButtons(grids, area, load(QStringLiteral("4")), true));
    }

    // A table that is not there is treated differently from a station number that is not in it:
    // the load fails in both cases, but here the shifts read before are kept. The second session
    // is complete apart from the station table, so the failure can only come from that.
    void missingTableChangesNothing()
    {
        data::DatabaseSession other;
        QTemporaryDir empty;
        QVERIFY(QDir().mkpath(empty.filePath(QStringLiteral("1"))));
        QVERIFY(test::makeTable(empty.path(), QStringLiteral("GP_UserKey.DB"), QStringLiteral("KeyID:A20,UserID:I")));
        other.setProgramFolder(empty.path() + QLatin1Char('/'));
        other.setWorkFolder(empty.path());
        QCOMPARE(other.initialise(), data::DatabaseSession::InitResult::Ready);
        QVERIFY(other.setClient(QStringLiteral("1")));
        Station s = load(QStringLiteral("1"));
        QVERIFY(!s.LoadStationRecord(other, QStringLiteral("1")));
        s.FindCurrentShift(QTime(10, 0));
        QCOMPARE(s.currentShiftName(), QStringLiteral("Frühschicht"));
    }
};

// The shift grid test creates widgets, so it needs the application object this macro sets up. The
// moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStations)
#include "tst_stations.moc"
