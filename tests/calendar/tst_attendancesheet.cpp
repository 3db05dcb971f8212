#include "calendar/attendancesheet.h"
#include "calendar/presence.h"
#include "calendarfixture.h"
#include "data/filelock.h"
#include "data/paradox/pxtable.h"
#include "scriptedprompter.h"
#include "shell/messages.h"
#include "shell/pages.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::calendar;

namespace {

const QDate kToday(2024, 10, 8);   // a Tuesday; the 3rd is German Unity, a Thursday

// A client folder with every calendar table, and the sheet over it.
struct Fixture {
    // The order counts: messages uses prompter, and the sheet uses the session in dir, the
    // messages and the Presence. Each is declared before its users, so the sheet is destroyed
    // first and the folder last.
    test::ClientFolder dir;
    test::ScriptedPrompter prompter;
    QStringList log;
    QStringList events;   // what the sheet writes to the event log itself
    shell::Messages messages{&prompter, [this](const QString &line) { log << line; }};
    std::unique_ptr<Presence> presence;
    std::unique_ptr<AttendanceSheet> sheet;

    // A table left out through a flag does not make the result false, so tests of missing tables
    // can still check that the rest was created. The master and the further periods have no flag
    // and are created in each case.
    bool make(bool holidays = true, bool forms = true, bool attendance = true)
    {
        // The sheet stays null on this path, so a caller has to stop when make() returns false.
        if (!dir.isValid())
            return false;
        const QString f = dir.path();
        // Against October 2024, resident 1 is there all month, 2 enters on the 15th, 3 left on 30
        // September, and 4 leaves on the 10th. The further period below brings 4 back on the 20th
        // with the code KZ, which none of the standard forms has.
        bool ok = test::calendar::makeResidents(
            f, {{1, QDate(2020, 1, 1), QDate(), QStringLiteral("AN"), QStringLiteral("WE")},
                {2, QDate(2024, 10, 15), QDate(), QStringLiteral("AN"), QStringLiteral("WE")},
                {3, QDate(2020, 1, 1), QDate(2024, 9, 30), QStringLiteral("AN"), QStringLiteral("WE")},
                {4, QDate(2020, 1, 1), QDate(2024, 10, 10), QStringLiteral("AN"), QStringLiteral("AN")}});
        ok = ok && test::calendar::makeFurtherPeriods(
                       f, {{4, QDate(2024, 10, 20), QDate(), QStringLiteral("KZ"), QStringLiteral("KZ")}});
        // The system and the user holidays share one flag. With both files gone, the sheet is
        // still expected to name only the system calendar.
        if (holidays) {
            ok = ok && test::calendar::makeHolidays(f, systemHolidaysFileName(), test::calendar::germanHolidays());
            ok = ok && test::calendar::makeHolidays(
                           f, userHolidaysFileName(),
                           {{true, QStringLiteral("Betriebsausflug"), false, QStringLiteral("24.10."), {}}});
        }
        if (forms)
            ok = ok && test::calendar::makeForms(f, test::calendar::standardForms());
        if (attendance)
            ok = ok && test::calendar::makeAttendance(f, {});
        presence = std::make_unique<Presence>(&dir.session);
        // Lines the sheet writes itself go to events, those of the messages to log, so a test can
        // count the sheet's own entries. The term "Bewohner" becomes part of the table's name in
        // messages.
        sheet = std::make_unique<AttendanceSheet>(AttendanceSheet::Environment{
            &dir.session, [this](const QString &line) { events.append(line); }, presence.get(), &messages,
            [] { return QStringLiteral("Bewohner"); }});
        return ok;
    }

    CalendarResident resident(int intnr) const
    {
        return {intnr, QStringLiteral("Name%1").arg(intnr), QStringLiteral("Vorname"),
                {QStringLiteral("AN"), intnr == 4 ? QStringLiteral("AN") : QStringLiteral("WE")}};
    }
    // Resident 1's calendar with `code` entered for `day` and not yet written.
    bool enterForFirstResident(int day, const QString &code)
    {
        if (!sheet->open(resident(1), kToday))
            return false;
        sheet->toggle(sheet->view().cellOfDay(day));
        return sheet->enterCode(code);
    }
    QList<data::Record> rows() const { return test::readAll(dir.path(), anwesen::fileName()); }
    QByteArray tableBytes() const { return test::readBytes(QDir(dir.path()).filePath(anwesen::fileName())); }
};

} // namespace

class TestAttendanceSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingTables_data()
    {
        QTest::addColumn<bool>("holidays");
        QTest::addColumn<bool>("forms");
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("kind");
        // A missing attendance table is an error; missing holidays or forms are warnings, yet the
        // sheet stays closed in each of these cases.
        QTest::newRow("attendance") << true << true << false
                                    << QStringList{QStringLiteral("Die Datei Anwesenheit Bewohner wurde nicht gefunden. Abbruch!")}
                                    << int(shell::MessageKind::Error);
        QTest::newRow("holidays") << false << true << true
                                  << QStringList{QStringLiteral("Die Datei Systemkalender wurde nicht gefunden. Abbruch!")}
                                  << int(shell::MessageKind::Warning);
        QTest::newRow("forms") << true << false << true
                               << QStringList{QStringLiteral("Die Datei Anwesenheitsformen wurde nicht gefunden. Abbruch!")}
                               << int(shell::MessageKind::Warning);
        // Two missing tables give two messages, the holidays first. The kind is compared for the
        // first message only.
        QTest::newRow("holidays and forms")
            << false << false << true
            << QStringList{QStringLiteral("Die Datei Systemkalender wurde nicht gefunden. Abbruch!"),
                           QStringLiteral("Die Datei Anwesenheitsformen wurde nicht gefunden. Abbruch!")}
            << int(shell::MessageKind::Warning);
    }
    // A missing table is told and nothing is shown or written.
    void missingTables()
    {
        QFETCH(bool, holidays);
        QFETCH(bool, forms);
        QFETCH(bool, attendance);
        QFETCH(QStringList, texts);
        QFETCH(int, kind);
        Fixture fx;
        QVERIFY(fx.make(holidays, forms, attendance));
        QVERIFY(!fx.sheet->open(fx.resident(1), kToday));
        QVERIFY(!fx.sheet->isShown());
        QCOMPARE(fx.prompter.texts(), texts);
        QCOMPARE(int(fx.prompter.shown.first().kind), kind);
        // Without the attendance table there is nothing to read back, so the check for no new
        // records is skipped in that row.
        if (attendance)
            QCOMPARE(fx.rows().size(), 0);
    }

    void noResident()
    {
        Fixture fx;
        QVERIFY(fx.make());
        // A default resident is turned away silently, unlike a missing table, and no record is
        // created for him.
        QVERIFY(!fx.sheet->open({}, kToday));
        QVERIFY(fx.prompter.shown.isEmpty());
        QCOMPARE(fx.rows().size(), 0);
    }

    void drawing()
    {
        Fixture fx;
        QVERIFY(fx.make());
        QVERIFY(fx.sheet->open(fx.resident(1), kToday));
        const MonthView &v = fx.sheet->view();
        QCOMPARE(v.title, QStringLiteral("Oktober 2024"));
        // 1 October 2024 is a Tuesday: the first cell stays empty
        QVERIFY(!v.cells[0].visible);
        QCOMPARE(v.cells[1].day, 1);
        // The 1st is in cell 1 because Monday is the first column, so in this month day d lies in
        // cell d. Cells 0 and 32 are the empty neighbours of the 1st and the 31st.
        QCOMPARE(v.cellOfDay(31), 31);
        QVERIFY(!v.cells[32].visible);
        int visible = 0;
        for (const DayCell &c : v.cells)
            visible += c.visible ? 1 : 0;
        QCOMPARE(visible, 31);

        // The holiday falls on a Thursday but takes the weekend code WE and the red tone. It is
        // not bold, since WE is the regular code for such a day.
        const DayCell &unity = v.cells[size_t(v.cellOfDay(3))];
        QVERIFY(unity.dayRed);
        QCOMPARE(unity.dayHint, QStringLiteral("Tag der Deutschen Einheit"));
        QCOMPARE(unity.caption, QStringLiteral("WE (Wochenende zu Hause)"));
        QCOMPARE(unity.tone, Tone::Red);
        QVERIFY(!unity.bold);

        const DayCell &tuesday = v.cells[size_t(v.cellOfDay(8))];
        QVERIFY(!tuesday.dayRed);
        QCOMPARE(tuesday.caption, QStringLiteral("AN (anwesend)"));
        QCOMPARE(tuesday.hint, QStringLiteral("anwesend"));
        QCOMPARE(tuesday.tone, Tone::Black);

        // 5 October is red because of its weekday alone; no holiday table lists it.
        const DayCell &saturday = v.cells[size_t(v.cellOfDay(5))];
        QVERIFY(saturday.dayRed);
        QCOMPARE(saturday.tone, Tone::Red);

        // the user's holiday counts as well
        QCOMPARE(v.cells[size_t(v.cellOfDay(24))].dayHint, QStringLiteral("Betriebsausflug"));

        // a new record was written with those codes
        QCOMPARE(fx.rows().size(), 1);
        QVERIFY(fx.prompter.shown.isEmpty());
    }

    // A code of the main program that the calendar does not offer (KalPos off) reads
    // as undetermined, as any other code without a calendar form.
    void codeOutsideTheCalendarForms()
    {
        Fixture fx;
        QVERIFY(fx.make(true, true, false));
        QVERIFY(test::calendar::makeAttendance(
            fx.dir.path(), {{1, 2024, QStringLiteral("Oktober"), 10,
                             test::calendar::monthCodes(2024, 10, QStringLiteral("AN"), QStringLiteral("WE"),
                                                        {{8, QStringLiteral("EN")}})}}));
        QVERIFY(fx.sheet->open(fx.resident(1), kToday));
        const MonthView &v = fx.sheet->view();
        QCOMPARE(fx.sheet->code(8), QStringLiteral("EN"));
        QCOMPARE(v.cells[size_t(v.cellOfDay(8))].caption, QStringLiteral("unbest. (unbestimmt)"));
        QCOMPARE(v.cells[size_t(v.cellOfDay(8))].hint, QStringLiteral("unbestimmt"));
        QCOMPARE(v.cells[size_t(v.cellOfDay(9))].caption, QStringLiteral("AN (anwesend)"));
    }

    // Entering codes: selection, rights, the code cut to four, blue and bold where it
    // differs, the record written at "Fertig" only.
    void enterAndSave()
    {
        Fixture fx;
        QVERIFY(fx.make());
        QVERIFY(fx.sheet->open(fx.resident(1), kToday));
        // This is a copy, used only to find cells by day, which entering codes does not change.
        // Changed cells are read from the sheet's current view further down.
        const MonthView v = fx.sheet->view();
        // Even the full level may not enter codes while no day is selected.
        QVERIFY(!fx.sheet->mayEnterCodes(4));
        fx.sheet->toggle(v.cellOfDay(8));
        fx.sheet->toggle(v.cellOfDay(9));
        fx.sheet->toggle(v.cellOfDay(10));
        // The second toggle takes the 10th out again, so its code must still be AN after saving.
        fx.sheet->toggle(v.cellOfDay(10));
        fx.sheet->toggle(0);                       // an empty cell takes no selection
        QCOMPARE(fx.sheet->selectedDays(), (QList<int>{8, 9}));
        // Both conditions are needed: with two days selected, level 2 is still refused and 3 is
        // enough.
        QVERIFY(!fx.sheet->mayEnterCodes(2));
        QVERIFY(fx.sheet->mayEnterCodes(3));

        QStringList offered;
        for (const AttendanceForm &f : fx.sheet->calendarForms())
            offered << f.kbz;
        QCOMPARE(offered, (QStringList{QStringLiteral("AN"), QStringLiteral("KH"), QStringLiteral("UR"),
                                       QStringLiteral("WE")}));

        // Taken after open(), which has already written the new month record, so a later
        // difference could only come from the edit.
        const QByteArray before = fx.tableBytes();
        QVERIFY(fx.sheet->enterCode(QStringLiteral("KH")));
        // Entering a code uses up the selection, so the next code needs newly toggled days.
        QVERIFY(fx.sheet->selectedDays().isEmpty());
        QVERIFY(fx.sheet->hasPendingChanges());
        QCOMPARE(fx.sheet->code(8), QStringLiteral("KH"));
        const DayCell &eighth = fx.sheet->view().cells[size_t(v.cellOfDay(8))];
        QCOMPARE(eighth.caption, QStringLiteral("KH (Krankenhausaufenthalt)"));
        QCOMPARE(eighth.tone, Tone::Blue);
        QVERIFY(eighth.bold);
        QCOMPARE(fx.tableBytes(), before);          // nothing written before "Fertig"

        fx.sheet->toggle(v.cellOfDay(12));
        // The code is cut to "URLA", which is the code of no form. The sheet keeps and saves it
        // all the same, but the caption shows it as undetermined.
        QVERIFY(fx.sheet->enterCode(QStringLiteral("URLAUB")));
        QCOMPARE(fx.sheet->code(12), QStringLiteral("URLA"));
        QCOMPARE(fx.sheet->view().cells[size_t(v.cellOfDay(12))].caption,
                 QStringLiteral("unbest. (unbestimmt)"));

        QVERIFY(fx.sheet->save());
        QVERIFY(!fx.sheet->hasPendingChanges());
        const QList<data::Record> rows = fx.rows();
        // Still one record: saving updates the month record created by open() and adds no second
        // one.
        QCOMPARE(rows.size(), 1);
        // INTNR, BNR, JAHR, Monat, Monatszahl, Tag01 ...
        QCOMPARE(rows[0][5 + 7].toString(), QStringLiteral("KH"));
        QCOMPARE(rows[0][5 + 8].toString(), QStringLiteral("KH"));
        QCOMPARE(rows[0][5 + 9].toString(), QStringLiteral("AN"));
        // Index 5 + 11 is the 12th, with the code as it was cut.
        QCOMPARE(rows[0][5 + 11].toString(), QStringLiteral("URLA"));

        // the presence test sees it
        QVERIFY(!fx.presence->isPresent(1, kToday));
        // Two days on is the 10th, which kept AN and so counts as present. The same Presence
        // object answers both calls.
        QVERIFY(fx.presence->isPresent(1, kToday.addDays(2)));
    }

    void discard_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Ja keeps") << int(shell::ResultYes) << QStringLiteral("KH");
        QTest::newRow("Nein drops") << int(shell::ResultNo) << QStringLiteral("AN");
        // The value -1 stands for queueing no answer. The expected code is then the same as for
        // Yes, which is the default result of the question.
        QTest::newRow("unattended keeps") << -1 << QStringLiteral("KH");
    }
    void discard()
    {
        QFETCH(int, answer);
        QFETCH(QString, expected);
        Fixture fx;
        QVERIFY(fx.make());
        QVERIFY(fx.sheet->open(fx.resident(1), kToday));
        // The first call runs before any change, so the single question found below must come from
        // the second one.
        fx.sheet->discard();
        QVERIFY(fx.prompter.shown.isEmpty());   // nothing to ask without changes
        fx.sheet->toggle(fx.sheet->view().cellOfDay(8));
        QVERIFY(fx.sheet->enterCode(QStringLiteral("KH")));
        if (answer >= 0)
            fx.prompter.answers << answer;
        fx.sheet->discard();
        QCOMPARE(fx.prompter.texts(), QStringList{shell::saveChangesQuestion()});
        QCOMPARE(fx.prompter.shown.first().defaultResult, int(shell::ResultYes));
        // The sheet is closed before the table is read, so the expected code is what remains after
        // both discard() and close().
        fx.sheet->close();
        QCOMPARE(fx.rows()[0][5 + 7].toString(), expected);
    }

    // Residents who had not yet entered or had left get nothing; one who entered on
    // the 15th gets empty days before; several periods give the regular codes by day.
    void residents()
    {
        Fixture fx;
        QVERIFY(fx.make());
        // Resident 3 left before the month began. open() returns false without a message, because
        // this is no fault in the data.
        QVERIFY(!fx.sheet->open(fx.resident(3), kToday));
        QCOMPARE(fx.rows().size(), 0);
        QVERIFY(fx.prompter.shown.isEmpty());

        QVERIFY(fx.sheet->open(fx.resident(2), kToday));
        // Days outside the stay get an empty code: the 14th is the day before he enters, the 15th
        // is his first.
        QCOMPARE(fx.sheet->code(14), QString());
        QCOMPARE(fx.sheet->code(15), QStringLiteral("AN"));
        const MonthView &v = fx.sheet->view();
        QCOMPARE(v.cells[size_t(v.cellOfDay(14))].caption, QStringLiteral("unbest. (unbestimmt)"));
        // one period: the current codes are the regular ones, so the empty day stands out
        QVERIFY(v.cells[size_t(v.cellOfDay(14))].bold);
        QVERIFY(!v.cells[size_t(v.cellOfDay(15))].bold);

        QVERIFY(fx.sheet->open(fx.resident(4), kToday));
        QCOMPARE(fx.sheet->code(10), QStringLiteral("AN"));
        // The 11th lies in the gap between the stay that ends on the 10th and the one that begins
        // on the 20th. The 21st already takes its code from the second stay.
        QCOMPARE(fx.sheet->code(11), QString());
        QCOMPARE(fx.sheet->code(21), QStringLiteral("KZ"));
        const MonthView &w = fx.sheet->view();
        // the period's own code is the regular one on the 21st, not the resident's current AN
        QVERIFY(!w.cells[size_t(w.cellOfDay(21))].bold);
        // Only residents 2 and 4 have records; the refused attempt for resident 3 left none.
        QCOMPARE(fx.rows().size(), 2);
    }

    // Going to another resident keeps what was entered for the one before.
    void residentChangeKeepsEdits()
    {
        Fixture fx;
        QVERIFY(fx.make());
        QVERIFY(fx.sheet->open(fx.resident(1), kToday));
        fx.sheet->toggle(fx.sheet->view().cellOfDay(8));
        QVERIFY(fx.sheet->enterCode(QStringLiteral("UR")));
        // Opening the next resident saves the pending edit without asking, unlike discard(), which
        // puts the question first.
        QVERIFY(fx.sheet->open(fx.resident(2), kToday));
        QVERIFY(fx.prompter.shown.isEmpty());
        const QList<data::Record> rows = fx.rows();
        QCOMPARE(rows.size(), 2);
        // Index 1 is the BNR of the attendance record, which holds the number the resident was
        // opened with.
        QCOMPARE(rows[0][1].toInt(), 1);
        QCOMPARE(rows[0][5 + 7].toString(), QStringLiteral("UR"));
    }

    // The month record is written under the session's lock wait: a table that another
    // program holds longer is told in German after that wait, nothing is written, the
    // edit stays for the next try, and the engine's text goes to the event log.
    void lockWaitOfTheSession()
    {
        Fixture fx;
        QVERIFY(fx.make());
        fx.dir.session.setLockWait(200);
        QVERIFY(fx.enterForFirstResident(8, QStringLiteral("KH")));
        const QByteArray before = fx.tableBytes();

        test::calendar::HeldTableLock hung(fx.dir.filePath(anwesen::fileName()));
        QVERIFY2(hung.isHeld(), qPrintable(hung.error()));
        QElapsedTimer waited;
        waited.start();
        QString error;
        const bool saved = fx.sheet->save(&error);
        const qint64 ms = waited.elapsed();
        hung.release();
        QVERIFY(!saved);
        // The engine's own wait is ten seconds; the session's 200 ms applied.
        QVERIFY2(ms >= 150 && ms < 5000, qPrintable(QString::number(ms)));
        QCOMPARE(error, QStringLiteral("Die Tabelle GP_Anwesen.DB ist gerade von einem anderen Programm gesperrt. Es "
                                       "wurde nichts gespeichert. Bitte in einem Moment noch einmal versuchen."));
        QCOMPARE(fx.events.size(), 1);
        QVERIFY2(fx.events.first().contains(QLatin1String("locked by another program")), qPrintable(fx.events.first()));
        QCOMPARE(fx.tableBytes(), before);
        QVERIFY(fx.sheet->hasPendingChanges());

        QVERIFY2(fx.sheet->save(&error), qPrintable(error));
        QCOMPARE(fx.rows().first()[5 + 7].toString(), QStringLiteral("KH"));
    }

    // "Abbruch" answered with "Ja", or a change of resident, while the month record
    // cannot be written: the nurse is told, the codes stay entered for the resident
    // shown, and the next try writes them.
    void failedPostKeepsTheCodes_data()
    {
        QTest::addColumn<bool>("residentChange");
        QTest::newRow("Abbruch, Ja") << false;
        QTest::newRow("another resident") << true;
    }
    void failedPostKeepsTheCodes()
    {
        QFETCH(bool, residentChange);
        Fixture fx;
        QVERIFY(fx.make());
        fx.dir.session.setLockWait(100);
        QVERIFY(fx.enterForFirstResident(8, QStringLiteral("KH")));
        const QByteArray before = fx.tableBytes();

        test::calendar::HeldTableLock hung(fx.dir.filePath(anwesen::fileName()));
        QVERIFY2(hung.isHeld(), qPrintable(hung.error()));
        const QString told = QStringLiteral("Die Tabelle GP_Anwesen.DB ist gerade von einem anderen Programm gesperrt. "
                                            "Es wurde nichts gespeichert. Bitte in einem Moment noch einmal versuchen.");
        if (residentChange) {
            QVERIFY(!fx.sheet->open(fx.resident(2), kToday));
            QCOMPARE(fx.prompter.texts(), QStringList{told});
        } else {
            fx.prompter.answers << int(shell::ResultYes);
            QVERIFY(!fx.sheet->discard());
            QCOMPARE(fx.prompter.texts(), (QStringList{shell::saveChangesQuestion(), told}));
        }
        hung.release();
        QCOMPARE(fx.prompter.shown.last().kind, shell::MessageKind::Error);
        QCOMPARE(fx.events.size(), 1);
        QVERIFY2(fx.events.first().contains(QLatin1String("locked by another program")), qPrintable(fx.events.first()));
        QCOMPARE(fx.tableBytes(), before);
        QVERIFY(fx.sheet->isShown());
        QCOMPARE(fx.sheet->resident().intnr, 1);
        QVERIFY(fx.sheet->hasPendingChanges());
        QCOMPARE(fx.sheet->code(8), QStringLiteral("KH"));

        QVERIFY(fx.sheet->save());
        QCOMPARE(fx.rows().first()[5 + 7].toString(), QStringLiteral("KH"));
    }

    // A calendar that another program holds locked when the page opens: after the
    // session's wait the nurse is told in German, and nothing is shown.
    void lockedWhenOpened()
    {
        Fixture fx;
        QVERIFY(fx.make());
        fx.dir.session.setLockWait(200);
        test::calendar::HeldTableLock hung(fx.dir.filePath(anwesen::fileName()));
        QVERIFY2(hung.isHeld(), qPrintable(hung.error()));
        QElapsedTimer waited;
        waited.start();
        const bool opened = fx.sheet->open(fx.resident(1), kToday);
        const qint64 ms = waited.elapsed();
        hung.release();
        QVERIFY(!opened);
        QVERIFY(!fx.sheet->isShown());
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QCOMPARE(fx.prompter.texts(), QStringList{data::DatabaseSession::cannotOpenText(QStringLiteral("Anwesenheit Bewohner"))});
        QCOMPARE(fx.rows().size(), 0);
    }

    // The month record's table is on the session's list: logout closes it, with the
    // edit it held.
    void logoutClosesTheMonthRecord()
    {
        Fixture fx;
        QVERIFY(fx.make());
        QVERIFY(fx.enterForFirstResident(8, QStringLiteral("KH")));
        QVERIFY(fx.sheet->hasPendingChanges());
        fx.dir.session.closeAll();
        QVERIFY(!fx.sheet->hasPendingChanges());
        QCOMPARE(fx.rows().first()[5 + 7].toString(), QStringLiteral("AN"));
    }
};

// The sheet needs no widgets, so this main creates a QCoreApplication only and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestAttendanceSheet)
#include "tst_attendancesheet.moc"
