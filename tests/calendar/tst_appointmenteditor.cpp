// The appointment editor "Terminverwaltung..." on a real GP_Termine: its two kinds, the
// filters, "Neu" posted at once, editing, the release choice, "Löschen" and the
// pending-changes question; and an appointment made here appearing in the overview.
#include "appointmentfixture.h"

#include "fixtures.h"
#include "shell/pages.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::calendar;
using trovix::test::AppointmentFixture;
using trovix::test::itemsOf;
using trovix::test::noSections;

namespace {

// Follows the order of rows(), so comparing the result checks sorting as well as filtering.
QStringList subjects(const AppointmentEditor &e)
{
    QStringList out;
    for (const AppointmentEditor::Row &r : e.rows())
        out << r.betreff;
    return out;
}

// Reads the table file itself and not the editor's state, so a change shows up here only once it
// has been posted.
QList<data::Record> stored(AppointmentFixture &f)
{
    return test::readAll(f.clientFolder(), QStringLiteral("GP_Termine.DB"));
}

} // namespace

// Each test builds its own fixture, writes GP_Termine, works through an editor and then compares
// the table or the prompter's texts. Field numbers used on stored records follow the column list
// noted in newIsPostedAtOnce(): 4 is BNR, 8 is BETREFF, 10 is Erledigt.
class TstAppointmentEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The remembered choice is static and outlives an editor. Qt Test calls init() before each
    // test function and each data row, so a row that switched it on cannot change what the next
    // one lists.
    void init() { AppointmentEditor::setRememberedShowAll(false); }

    void missingTable()
    {
        // No writeAppointments() here, so GP_Termine does not exist in the client folder.
        AppointmentFixture f;
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(!e.open());
        QCOMPARE(f.prompter.texts(), QStringList{"Die Datei Terminverwaltung wurde nicht gefunden. Abbruch!"});
        QVERIFY(e.rows().isEmpty());
        // An editor whose open() failed must refuse a new appointment instead of writing to a
        // table it does not have.
        QVERIFY(!e.newAppointment());
    }

    void captions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("release");
        // The kind travels through the data table as an int and is cast back in the test.
        QTest::newRow("own") << int(AppointmentEditor::Kind::User)
                             << "Terminverwaltung (Eigene Termine) - Benutzer SB" << "Terminverwaltung - Eigene Termine"
                             << QStringList{"Datum", "Uhrzeit", "Betreff"} << true;
        QTest::newRow("residents") << int(AppointmentEditor::Kind::Resident)
                                   << "Terminverwaltung (Termine Betreute) - Benutzer SB" << "Terminverwaltung - Termine Betreute"
                                   << QStringList{"Datum", "Uhrzeit", "Betreff", "Betreuter"} << false;
    }
    void captions()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, heading);
        QFETCH(QStringList, columns);
        QFETCH(bool, release);
        AppointmentFixture f;
        // The editor is not opened: captions, columns and visibility depend on the kind and the
        // login alone, so no table is written.
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind(kind));
        QCOMPARE(e.caption(), caption);
        QCOMPARE(e.heading(), heading);
        QCOMPARE(e.columns(), columns);
        QCOMPARE(e.releaseChoiceVisible(), release);
        // The two choices exclude each other, because both end up in BNR: the release mark for a
        // user's appointment, the resident's number for a resident's.
        QCOMPARE(e.residentChoiceVisible(), !release);
        QCOMPARE(e.residentButtonCaption(), QStringLiteral("Betreuten auswählen"));
        // This is the label for the choice that init() has just set to false.
        QCOMPARE(e.listLabel(), QStringLiteral(" Historie (nur nicht erledigte)"));
    }

    void filters_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("listed");
        // For a user the list holds his own "U" rows. "fremd" belongs to MK and must stay out in
        // both rows of this kind.
        QTest::newRow("own, open only") << int(AppointmentEditor::Kind::User) << false << QStringList{"eigen offen"};
        // The done appointment is one day ahead and the open one two, so it comes first although
        // it was written second: the list is sorted by date.
        QTest::newRow("own, all") << int(AppointmentEditor::Kind::User) << true
                                  << QStringList{"eigen erledigt", "eigen offen"};
        // Resident appointments are listed whoever made them; the open one belongs to MK, the
        // login is SB.
        QTest::newRow("residents, open only") << int(AppointmentEditor::Kind::Resident) << false
                                              << QStringList{"Betreute offen"};
        QTest::newRow("residents, all") << int(AppointmentEditor::Kind::Resident) << true
                                        << QStringList{"Betreute offen", "Betreute erledigt"};
    }
    void filters()
    {
        QFETCH(int, kind);
        QFETCH(bool, showAll);
        QFETCH(QStringList, listed);
        AppointmentFixture f;
        const QDate t = f.today();
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, t.addDays(2), "eigen offen"),
                                     AppointmentFixture::appointment("U", "SB", 0, t.addDays(1), "eigen erledigt", true),
                                     AppointmentFixture::appointment("U", "MK", 0, t, "fremd"),
                                     AppointmentFixture::appointment("B", "MK", 1, t, "Betreute offen"),
                                     AppointmentFixture::appointment("B", "SB", 2, t.addDays(3), "Betreute erledigt", true)}));
        // Set before the editor is built, because a new editor takes the remembered choice over.
        AppointmentEditor::setRememberedShowAll(showAll);
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind(kind));
        QVERIFY(e.open());
        QCOMPARE(e.showAll(), showAll);
        QCOMPARE(subjects(e), listed);
        QCOMPARE(e.listLabel(), showAll ? QStringLiteral(" Historie (alle)") : QStringLiteral(" Historie (nur nicht erledigte)"));
        // The cursor stands on the first appointment that is not done.
        QVERIFY(!e.done());
        // Ties each flag to its subject, so a list with the right subjects but flags from other
        // rows would fail.
        for (const AppointmentEditor::Row &r : e.rows())
            QCOMPARE(r.erledigt, r.betreff.contains(QStringLiteral("erledigt")));
    }

    void showAllIsRemembered()
    {
        AppointmentFixture f;
        // One open and one done row, so the row count alone tells whether the done ones are shown.
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "offen"),
                                     AppointmentFixture::appointment("U", "SB", 0, f.today(), "erledigt", true)}));
        {
            AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
            QVERIFY(e.open());
            QCOMPARE(e.rows().size(), 1);
            // Takes effect at once: the list grows from one row to two without a new open().
            e.setShowAll(true);
            QCOMPARE(e.rows().size(), 2);
        }
        // A different kind on purpose of the check: the remembered choice is shared by both kinds,
        // not kept for each.
        AppointmentEditor again(f.editorEnv(), AppointmentEditor::Kind::Resident);
        QVERIFY(again.open());
        QVERIFY(again.showAll());
    }

    void newIsPostedAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("own") << int(AppointmentEditor::Kind::User);
        QTest::newRow("residents") << int(AppointmentEditor::Kind::Resident);
    }
    void newIsPostedAtOnce()
    {
        QFETCH(int, kind);
        // The 27 seconds matter. The appointment's own time is cut to 09:41, while the creation
        // stamp keeps 09:41:27.
        AppointmentFixture f(QDateTime(QDate(2025, 3, 10), QTime(9, 41, 27)));
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today().addDays(3), "alt")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind(kind));
        QVERIFY(e.open());
        QVERIFY(e.newAppointment());
        // No finish() has been called, yet nothing is pending and the record can already be read
        // from the file.
        QVERIFY(!e.pending());
        const QList<data::Record> rows = stored(f);
        QCOMPARE(rows.size(), 2);
        // The new record has the highest INTNR and therefore stands last in the table.
        const data::Record &r = rows.back();
        // INTNR, ART, UserKuerzel, Kuerzel, BNR, BTRKBZ, Datum, Uhrzeit, BETREFF, LangText, Erledigt, Angelegt_Am_Um
        QCOMPARE(r[1].toString(), kind == int(AppointmentEditor::Kind::User) ? QStringLiteral("U") : QStringLiteral("B"));
        QCOMPARE(r[2].toString(), QStringLiteral("SB"));
        QCOMPARE(r[3].toString(), QStringLiteral("SB"));
        // A resident appointment starts with BNR NULL because no resident has been chosen yet. A
        // user's starts with 0, which means not released.
        QCOMPARE(data::isNull(r[4]), kind != int(AppointmentEditor::Kind::User));
        if (kind == int(AppointmentEditor::Kind::User))
            QCOMPARE(r[4].toInt(), 0);
        QCOMPARE(r[6].toDate(), QDate(2025, 3, 10));
        QCOMPARE(r[7].toTime(), QTime(9, 41));
        QCOMPARE(r[10].toBool(), false);
        QCOMPARE(r[11].toDateTime(), QDateTime(QDate(2025, 3, 10), QTime(9, 41, 27)));
        // Selected in the list.
        QCOMPARE(e.date(), QDate(2025, 3, 10));
        // Table order and list order differ here: the new record is last in the table, but its
        // date is three days before that of "alt", so it is found by its INTNR and not by
        // position.
        QCOMPARE(e.rows()[e.current()].intnr, r[0].toInt());
        QCOMPARE(e.createdBy(), QStringLiteral("SB"));
        QCOMPARE(e.createdAt(), QStringLiteral("10.03.2025 09:41"));
    }

    void newSettlesPendingChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("kept");
        QTest::newRow("keep") << int(shell::ResultYes) << "geändert";
        QTest::newRow("discard") << int(shell::ResultNo) << "alt";
        // With 0 no answer is scripted. The unanswered question then counts as keeping the change,
        // so text is not lost.
        QTest::newRow("unattended keeps") << 0 << "geändert";
    }
    void newSettlesPendingChanges()
    {
        QFETCH(int, answer);
        QFETCH(QString, kept);
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "alt")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        QVERIFY(e.setSubject(QStringLiteral("geändert")));
        QVERIFY(e.pending());
        if (answer)
            f.prompter.answers << answer;
        // Succeeds for all three answers: "No" throws the change away but does not stop the new
        // appointment.
        QVERIFY(e.newAppointment());
        QCOMPARE(f.prompter.texts(), QStringList{shell::saveChangesQuestion()});
        // The first record is the old one, whose subject shows whether the change was posted or
        // dropped.
        QCOMPARE(stored(f).front()[8].toString(), kept);
    }

    void editing()
    {
        AppointmentFixture f;
        // One row of each kind, so the first two editors work on "Termin" and the last one on
        // "Arzt", each finding its row through the kind filter.
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "Termin"),
                                     AppointmentFixture::appointment("B", "SB", 1, f.today(), "Arzt", false, QTime(9, 0),
                                                                     "Müller, Erna")}));
        {
            AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
            QVERIFY(e.open());
            QVERIFY(e.setDate(QDate(2025, 3, 12)));
            // The seconds are dropped on the way to the table: 14:15:33 is stored as 14:15.
            QVERIFY(e.setTime(QTime(14, 15, 33)));
            QVERIFY(e.setSubject(QStringLiteral("Teamsitzung")));
            QVERIFY(e.setNotes(QStringLiteral("Raum 2")));
            QVERIFY(e.setReleased(true));
            QVERIFY(!e.setResident(3, QStringLiteral("x")));   // only resident appointments
            // finish() posts the pending record. The editor then goes out of scope before the file
            // is read.
            QVERIFY(e.finish());
        }
        data::Record r = stored(f).front();
        QCOMPARE(r[6].toDate(), QDate(2025, 3, 12));
        QCOMPARE(r[7].toTime(), QTime(14, 15));
        QCOMPARE(r[8].toString(), QStringLiteral("Teamsitzung"));
        QCOMPARE(r[9].toString(), QStringLiteral("Raum 2"));
        // Releasing is stored in BNR as -9999; taking the release back, as the next block does,
        // stores 0 again.
        QCOMPARE(r[4].toInt(), -9999);
        {
            AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
            QVERIFY(e.open());
            QVERIFY(e.released());
            QVERIFY(e.setReleased(false));
            // Marked done in the last step with this row. The editor opens with done rows hidden,
            // so a later session would not list it.
            QVERIFY(e.setDone(true));
            QVERIFY(e.finish());
        }
        r = stored(f).front();
        QCOMPARE(r[4].toInt(), 0);
        QCOMPARE(r[10].toBool(), true);
        {
            AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::Resident);
            QVERIFY(e.open());
            // Refused for a resident appointment, where BNR holds the resident's number and a
            // release mark would overwrite it.
            QVERIFY(!e.setReleased(true));
            QVERIFY(e.setResident(3, QStringLiteral("Becker, Gertrud")));
            QVERIFY(e.finish());
        }
        // Number and name change together: BNR goes from 1 to 3 and BTRKBZ from "Müller, Erna" to
        // "Becker, Gertrud".
        r = stored(f).back();
        QCOMPARE(r[4].toInt(), 3);
        QCOMPARE(r[5].toString(), QStringLiteral("Becker, Gertrud"));
    }

    void cancelAsks_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("subject");
        // The scripted "No" stays unused in this row. If cancel() asked without need, the count of
        // shown questions would be 1 instead of 0.
        QTest::newRow("no change, no question") << false << int(shell::ResultNo) << "Termin";
        QTest::newRow("change, discard") << true << int(shell::ResultNo) << "Termin";
        QTest::newRow("change, keep") << true << int(shell::ResultYes) << "neu";
    }
    void cancelAsks()
    {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(QString, subject);
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "Termin")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        if (change)
            QVERIFY(e.setSubject(QStringLiteral("neu")));
        f.prompter.answers << answer;
        e.cancel();
        // The editor closes after either answer; the answer decides just whether the change is
        // stored first.
        QVERIFY(!e.isOpen());
        QCOMPARE(f.prompter.shown.size(), change ? 1 : 0);
        QCOMPARE(stored(f).front()[8].toString(), subject);
    }

    void moveToAnotherRowPosts()
    {
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "A"),
                                     AppointmentFixture::appointment("U", "SB", 0, f.today().addDays(1), "B")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        QCOMPARE(e.current(), 0);
        QVERIFY(e.setSubject(QStringLiteral("A2")));
        QCOMPARE(subjects(e), (QStringList{"A", "B"}));   // the list stays while the record is edited
        // Moving on posts the edited record, which is why the table already holds "A2" while the
        // cursor stands on "B".
        QVERIFY(e.next());
        QCOMPARE(e.subject(), QStringLiteral("B"));
        QCOMPARE(stored(f).front()[8].toString(), QStringLiteral("A2"));
        QVERIFY(e.first());
        QCOMPARE(e.subject(), QStringLiteral("A2"));
        QVERIFY(e.setCurrent(1));
        QVERIFY(e.last());
        // On the last row next() returns false and there is nowhere to move to.
        QVERIFY(!e.next());
    }

    void remove_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << int(shell::ResultYes) << 1;
        QTest::newRow("no") << int(shell::ResultNo) << 2;
        // No scripted answer leaves both rows in place. Here the unanswered question counts as
        // "No", whereas for pending changes it counts as keeping them; in both cases data
        // survives.
        QTest::newRow("unattended") << 0 << 2;
    }
    void remove()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "A"),
                                     AppointmentFixture::appointment("U", "SB", 0, f.today().addDays(1), "B")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        if (answer)
            f.prompter.answers << answer;
        // remove() returns true only when the record is gone, so the expected value follows from
        // the number of rows left.
        QCOMPARE(e.remove(), left == 1);
        QCOMPARE(f.prompter.texts(), QStringList{"Termin wirklich löschen?"});
        QCOMPARE(stored(f).size(), left);
    }

    void badText_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("subject beyond the code page")
            << false << QStringLiteral("Arzt → Klinik")
            << QStringLiteral("Der Betreff enthält Zeichen, die nicht gespeichert werden können: →. Der Text wurde nicht übernommen.");
        // Both length rows go one past the limit: 81 characters against 80 for the subject, 65537
        // against 65536 for the notes.
        QTest::newRow("subject too long")
            << false << QString(81, u'x')
            << QStringLiteral("Der Betreff ist zu lang: 81 Zeichen, höchstens 80. Der Text wurde nicht übernommen.");
        QTest::newRow("notes over 64 KiB")
            << true << QString(65537, u'n')
            << QStringLiteral("Die Notiz zum Termin ist zu lang: 65537 Zeichen, höchstens 65536. Der Text wurde nicht übernommen.");
    }
    void badText()
    {
        QFETCH(bool, notes);
        QFETCH(QString, text);
        QFETCH(QString, message);
        AppointmentFixture f;
        QVERIFY(f.writeAppointments({AppointmentFixture::appointment("U", "SB", 0, f.today(), "Termin")}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        QVERIFY(!(notes ? e.setNotes(text) : e.setSubject(text)));
        QCOMPARE(f.prompter.texts(), QStringList{message});
        // A refused text must not leave a half-made change behind: nothing is pending and the old
        // subject still stands.
        QVERIFY(!e.pending());
        QCOMPARE(e.subject(), QStringLiteral("Termin"));
    }

    void keyThatIsNoAutoincrement()
    {
        AppointmentFixture f;
        demo::TableDef def = demo::tables::gpTermine();
        // Makes the key a plain integer, so the table no longer hands out numbers and the editor
        // has to find the next one itself.
        def.fields.replace(QStringLiteral("INTNR:+"), QStringLiteral("INTNR:I"));
        // The existing row belongs to MK, so SB's list is empty although the table is not. The
        // next number must come from the table: counting from the listed rows would miss 41.
        QVERIFY(f.write(f.clientFolder(), def, {{{"INTNR", 41}, {"ART", "U"}, {"UserKuerzel", "MK"}, {"Datum", f.today()}}}));
        AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
        QVERIFY(e.open());
        QVERIFY(e.newAppointment());
        QVERIFY(e.newAppointment());
        const QList<data::Record> rows = stored(f);
        QCOMPARE(rows.size(), 3);
        // Highest number plus one, taken afresh each time: 41 gives 42, then 42 gives 43.
        QCOMPARE(rows[1][0].toInt(), 42);
        QCOMPARE(rows[2][0].toInt(), 43);
    }

    // A nurse makes an appointment for tomorrow; the overview lists it.
    void madeHereListedThere()
    {
        AppointmentFixture f;
        // An empty table is enough for the editor to open; a missing one would not be.
        QVERIFY(f.writeAppointments({}));
        {
            AppointmentEditor e(f.editorEnv(), AppointmentEditor::Kind::User);
            QVERIFY(e.open());
            QVERIFY(e.newAppointment());
            QVERIFY(e.setDate(f.today().addDays(1)));
            QVERIFY(e.setTime(QTime(11, 0)));
            QVERIFY(e.setSubject(QStringLiteral("Angehörigengespräch")));
            // The overview reads the table, so the record has to be posted before lines() runs.
            QVERIFY(e.finish());
        }
        AppointmentOptions o = noSections();
        o.ownAppointments = true;
        f.lines(o);
        QCOMPARE(itemsOf(f.last, "Eigene Termine"), (QStringList{"11.03.2025  11:00  Angehörigengespräch"}));
    }
};

// Needs no window system, as the editor is driven through its methods. The moc include after it is
// required because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstAppointmentEditor)
#include "tst_appointmenteditor.moc"
