// The administration record on real tables: the presets of step 1 from the station's
// windows, its checks, the MN lock, the buttons with the already-given test and the
// blue marker, what saving writes, the absent resident's cancellation and the last
// look under the table's lock for a dose another terminal recorded meanwhile.
#include "medfixture.h"

#include "medication/administration.h"
#include "medication/administrationpage.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::medication;
using trovix::test::MedFixture;

namespace {

// A preparation record of the day; `doses` by column name.
struct Prep {
    // Written as INTNR of the preparation record and found again as the key of its button. Saving
    // copies it to INTVERORDNR of the administration record, so the keys passed to SaveMedNach are
    // these numbers.
    int intnr;
    int bnr;
    QString medikament;
    // Only the columns named here are put into the row. The names are table columns such as
    // "Morgens" or "Z2", not the texts of the time drop-down such as "zur Nacht".
    QMap<QString, QString> doses;
    // An empty text leaves ErledVon out of the row, which makes the preparation an unsigned one
    // that is not offered for giving.
    QString signedBy = QStringLiteral("SB");
    // Left empty, the button label shows "(?)" for the unit, while the saved record keeps an empty
    // Einheit.
    QString einheit = QStringLiteral("Tbl.");
    bool btm = false;
    // Any text here marks the preparation as cancelled, so it is neither offered nor counted as
    // pending.
    QString storno = {};
    int medId = 101;
    // Days from the fixture's fixed today, so 1 is a preparation for tomorrow.
    int dayOffset = 0;
};

// The names agree with residents 1 to 3 of MedFixture. Any number other than 1 or 2 gives Becker,
// so a test with a fourth resident needs a case of its own here.
QString kbzOf(int bnr)
{
    switch (bnr) {
    case 1: return QStringLiteral("Müller, Erna");
    case 2: return QStringLiteral("Schäfer, Heinrich");
    default: return QStringLiteral("Becker, Gertrud");
    }
}

// Writes the day's preparations in one go, so a test passes all its records in a single call. A
// failing QVERIFY leaves only this helper, not the calling test, which then runs on and fails at
// its own checks.
void writePreps(MedFixture &f, const QList<Prep> &preps)
{
    QList<demo::NamedRow> rows;
    for (const Prep &p : preps) {
        demo::NamedRow row{{QStringLiteral("INTNR"), p.intnr},
                           {QStringLiteral("DATUM"), f.today().addDays(p.dayOffset)},
                           {QStringLiteral("Zeit"), QTime(7, 0)},
                           {QStringLiteral("BNR"), p.bnr},
                           {QStringLiteral("KBZ"), kbzOf(p.bnr)},
                           {QStringLiteral("MedID"), p.medId},
                           {QStringLiteral("Medikament"), p.medikament},
                           {QStringLiteral("BTM"), p.btm}};
        // Blank unit, signature and cancellation mark are left out of the row instead of being
        // written as empty texts.
        if (!p.einheit.isEmpty())
            row.append({QStringLiteral("MedEinheit"), p.einheit});
        if (!p.signedBy.isEmpty())
            row.append({QStringLiteral("ErledVon"), p.signedBy});
        if (!p.storno.isEmpty())
            row.append({QStringLiteral("STORNOID"), p.storno});
        for (auto it = p.doses.cbegin(); it != p.doses.cend(); ++it)
            row.append({it.key(), it.value()});
        rows << row;
    }
    QVERIFY(f.write(demo::tables::pdMedStell(), rows));
}

// An administration record as user MK would have left it, at the fixed time 08:00. `code` is the
// short code of the time of day ("MO", "NA"), not the drop-down text. Neither STORNOID nor
// BeiBedarf is set, so the record counts as a plain given dose until a test appends one of them.
demo::NamedRow givenRow(int bnr, const QString &medikament, const QString &dose, const QString &code,
                        const QDate &day, const QString &shift = QStringLiteral("Frühschicht"))
{
    return {{QStringLiteral("BNR"), bnr},           {QStringLiteral("KBZ"), kbzOf(bnr)},
            {QStringLiteral("DATUM"), day},         {QStringLiteral("ZEIT"), QTime(8, 0)},
            {QStringLiteral("KUERZEL"), QStringLiteral("MK")},
            {QStringLiteral("MEDIKAMENT"), medikament}, {QStringLiteral("Dosis"), dose},
            {QStringLiteral("SCHICHT"), shift},     {QStringLiteral("SCHICHTCOLOR"), code},
            {QStringLiteral("ERLEDVON"), QStringLiteral("MK")}};
}

// The input of step 1 for the fixture's today. The defaults describe a valid morning round that
// fits kMorning, so a test names only what it varies. For another day the caller sets `day`
// afterwards, as overdue() does.
AdministrationSettings settings(const MedFixture &f, const QString &time = QStringLiteral("morgens"),
                                const QString &clock = QStringLiteral("08:30"),
                                const QString &shift = QStringLiteral("Frühschicht"))
{
    return {f.today(), time, clock, shift};
}

// Upper-cases the name because namedRows() keys its maps that way, so callers may write "Dosis" or
// "DOSIS". A null field comes back as an empty text, which is what the isEmpty checks rely on.
QString str(const QMap<QString, data::Value> &row, const char *field)
{
    const data::Value v = row.value(QString::fromLatin1(field).toUpper());
    return data::isNull(v) ? QString() : v.toString();
}

// Keeps the order of the list, "alle" included, so that a comparison also checks the sorting.
QStringList labels(const MedButtonList &list)
{
    QStringList out;
    for (const MedButtonItem &i : list.items)
        out << i.label;
    return out;
}

// The usual preparation: Müller, one Metoprolol in the morning, signed by SB through the default.
// givenRow(1, "Metoprolol 47,5 mg", "1", "MO", today) is the administration record that settles
// it. Tests that need a variant copy it and change the copy.
const Prep kMorning{1, 1, QStringLiteral("Metoprolol 47,5 mg"), {{QStringLiteral("Morgens"), QStringLiteral("1")}}};

} // namespace

// Each test builds its own MedFixture, and with it fresh tables, lock, prompter and clock. The
// fixture installs its clock globally and takes it away when destroyed, so two fixtures must not
// live at the same time. Settings such as strongCheck are copied by environment() and have to be
// set before that call.
class TstAdministration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- step 1 ----------------------------------------------------------------------------

    void presetFromTheWindows_data()
    {
        // `clock` is the expected clock text: the start of the window that matched, or the current
        // time when none did. At 12:59 the midday window 11:00-13:00 matches and gives 11:00,
        // while 05:12 stays 05:12 with an empty name.
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clock");
        // The end of a window belongs to it: 10:00 is the last minute of 06:00-10:00.
        QTest::newRow("10:00 is still the morning") << QTime(10, 0) << "morgens" << "06:00";
        QTest::newRow("06:00") << QTime(6, 0) << "morgens" << "06:00";
        QTest::newRow("midday") << QTime(12, 59) << "mittags" << "11:00";
        QTest::newRow("night") << QTime(21, 30) << "zur Nacht" << "20:00";
        QTest::newRow("before any window") << QTime(5, 12) << "" << "05:12";
        QTest::newRow("between windows, none matched yet") << QTime(14, 40) << "" << "14:40";
    }
    // The time goes into the fixture's constructor because the page takes its presets from the
    // installed clock when it opens. A new page per row keeps an earlier match from carrying over
    // into a row that expects none.
    void presetFromTheWindows()
    {
        QFETCH(QTime, now);
        QFETCH(QString, name);
        QFETCH(QString, clock);
        MedFixture f(QDateTime(QDate(2025, 3, 10), now));
        AdministrationPage page(f.environment());
        const AdministrationPage::Opening o = page.open(3);
        QCOMPARE(o.timeName, name);
        QCOMPARE(o.clockText, clock);
        QCOMPARE(o.timeItems, administrationTimeTexts());
        QCOMPARE(o.shiftItems, QStringList({"Frühschicht", "Spätschicht", "Nachtschicht"}));
    }

    // 10:30 lies in the gap between the morning window, which ends at 10:00, and midday, which
    // starts at 11:00. A new page would show an empty name and 10:30 there. The same page object
    // keeps its last match, so both openings have to go through one page.
    void presetIsKeptBetweenOpenings()
    {
        MedFixture f(QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
        AdministrationPage page(f.environment());
        QCOMPARE(page.open(3).timeName, QStringLiteral("morgens"));
        f.clock.set(QDateTime(f.today(), QTime(10, 30)));
        const AdministrationPage::Opening later = page.open(3);
        QCOMPARE(later.timeName, QStringLiteral("morgens"));
        QCOMPARE(later.clockText, QStringLiteral("06:00"));
        QCOMPARE(later.shift, QStringLiteral("Frühschicht"));
    }

    // With a window from 22:00 to 02:00 the time 23:00 is after the start but also after the end
    // when the two are compared as plain times of day. No preset is chosen then, and the current
    // time is shown instead.
    void windowOverMidnightNeverMatches()
    {
        MedFixture f(QDateTime(QDate(2025, 3, 10), QTime(23, 0)));
        demo::NamedRow row{{QStringLiteral("INR"), QStringLiteral("1")},
                           {QStringLiteral("Nachts_Von"), QTime(22, 0)},
                           {QStringLiteral("Nachts_Bis"), QTime(2, 0)}};
        QVERIFY(f.write(demo::tables::gpStationen(), {row}, f.root + QStringLiteral("1")));
        AdministrationPage page(f.environment());
        const AdministrationPage::Opening o = page.open(3);
        QVERIFY(o.timeName.isEmpty());
        QCOMPARE(o.clockText, QStringLiteral("23:00"));
    }

    void stepOneChecks_data()
    {
        // An empty `message` marks input that step 1 accepts. The day may be today or later, but
        // not earlier.
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Mindestens ein Vorgabewert ist ungültig. Bitte korrigieren.");
        QTest::newRow("fine") << 0 << "morgens" << "08:30" << "Frühschicht" << "";
        QTest::newRow("tomorrow") << 1 << "morgens" << "08:30" << "Frühschicht" << "";
        QTest::newRow("yesterday") << -1 << "morgens" << "08:30" << "Frühschicht" << invalid;
        QTest::newRow("no time") << 0 << "" << "08:30" << "Frühschicht" << invalid;
        QTest::newRow("no clock time") << 0 << "morgens" << "" << "Frühschicht" << invalid;
        QTest::newRow("no shift") << 0 << "morgens" << "08:30" << "" << invalid;
        // A clock time that is filled in but unreadable has a message of its own that quotes the
        // text. The untouched mask "__:__" falls under this, not under the missing value of the
        // row with an empty text.
        QTest::newRow("25:00") << 0 << "morgens" << "25:00" << "Frühschicht" << "25:00 ist keine gültige Uhrzeit!";
        QTest::newRow("blank mask") << 0 << "morgens" << "__:__" << "Frühschicht" << "__:__ ist keine gültige Uhrzeit!";
    }
    // Accepted rows must reach step 2 with exactly one preparation, refused ones must stay on step
    // 1 with one message.
    void stepOneChecks()
    {
        QFETCH(int, dayOffset);
        QFETCH(QString, time);
        QFETCH(QString, clock);
        QFETCH(QString, shift);
        QFETCH(QString, message);
        MedFixture f;
        // The row for tomorrow needs a preparation of that day to list. As each day has one, both
        // accepted rows expect two buttons: "alle" and the Metoprolol of the chosen day.
        Prep tomorrow = kMorning;
        tomorrow.intnr = 2;
        tomorrow.dayOffset = 1;
        writePreps(f, {kMorning, tomorrow});
        AdministrationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next({f.today().addDays(dayOffset), time, clock, shift});
        if (message.isEmpty()) {
            QVERIFY(f.prompter.texts().isEmpty());
            QCOMPARE(next.outcome, NextStep::Outcome::Selection);
            QCOMPARE(next.buttons.items.size(), 2);
            return;
        }
        QCOMPARE(next.outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(), QStringList{message});
        // Of the two messages only the one about the clock time contains "Uhrzeit". It is shown as
        // an error, the general one as a warning.
        QCOMPARE(f.prompter.shown.first().kind,
                 message.contains(QLatin1String("Uhrzeit")) ? shell::MessageKind::Error : shell::MessageKind::Warning);
        // The checks come before the lock: refused input must not keep other terminals out.
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
    }

    void lockHeldElsewhere_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("operation");
        QTest::newRow("preparation") << "RangeA" << "Übernahme aus ärztl. Verordnung";
        QTest::newRow("administration record") << "RangeB" << "Übernahme gestellter Medikamente";
    }
    // Both kinds of medication work exclude each other: a lock held for a preparation refuses the
    // administration list just as one held for another administration does. The message names the
    // operation that belongs to the range in the lock file.
    void lockHeldElsewhere()
    {
        QFETCH(QString, range);
        QFETCH(QString, operation);
        MedFixture f;
        writePreps(f, {kMorning});
        // The lock text is put in place by hand, as terminal 00000002 would leave it. The fixture
        // itself is terminal 00000001, so this counts as somebody else's lock, and user MK and the
        // range are taken from this text for the message.
        QVERIFY(test::writeBytes(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK"),
                                 QByteArray(38, '_') + "MK_" + range.toLatin1() + "_Terminal-ID#00000002: ..."));
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Refused);
        QCOMPARE(f.prompter.texts(),
                 QStringList{QStringLiteral("Ausführung nicht möglich. Grund: Auf einem anderen Computer dieses "
                                            "Bereichs wird das Programm \"")
                             + operation
                             + QStringLiteral("\" von Benutzer \"MK\" ausgeführt. Bitte versuchen Sie es später erneut.")});
        // The message closes by itself after 10 seconds, so an unattended terminal does not stay
        // stuck on it.
        QCOMPARE(f.prompter.shown.first().closeMs, 10000);
    }

    // --- the button list ---------------------------------------------------------------------

    void buttons()
    {
        MedFixture f;
        f.writeStation({13, 14});
        f.absent.insert({3, f.today()});
        // Of the eight records three remain for the night: 1, 2 and 7. Number 3 is unsigned, 4 is
        // cancelled, 5 has the dose 0, 6 has a dose in the morning only and 8 is for tomorrow.
        // Resident 3 is absent, but 7 is still listed and merely marked.
        writePreps(f, {
                          {1, 2, QStringLiteral("Oxycodon 10 mg"), {{"Nachts", "1"}}, "SB", "Tbl.", true},
                          {2, 1, QStringLiteral("Lorazepam 0,5 mg"), {{"Nachts", "1/2"}}, "SB", ""},
                          {3, 1, QStringLiteral("Simvastatin 20 mg"), {{"Nachts", "1"}}, ""},          // unsigned
                          {4, 1, QStringLiteral("Melperon 25 mg"), {{"Nachts", "2"}}, "SB", "Tbl.", false, "7"},
                          {5, 1, QStringLiteral("Lactulose"), {{"Nachts", "0"}}},
                          {6, 1, QStringLiteral("Metoprolol 47,5 mg"), {{"Morgens", "1"}}},
                          {7, 3, QStringLiteral("Torasemid 10 mg"), {{"Nachts", "1"}}},
                          {8, 1, QStringLiteral("Ramipril 5 mg"), {{"Nachts", "1"}}, "SB", "Tbl.", false, "", 101, 1},
                      });
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f, QStringLiteral("zur Nacht"), QStringLiteral("20:00"),
                                      QStringLiteral("Spätschicht"))),
                 MedAdministration::ListResult::Listed);
        const MedButtonList &list = a.buttons();
        QCOMPARE(list.range, grids::Range::MedsToGive);
        // The buttons are sorted by the resident's name, not by record or resident number: Becker
        // (3) comes before Müller (1) and Schäfer (2), although Schäfer's record was written
        // first. The missing unit of Lorazepam appears as "(?)".
        QCOMPARE(labels(list), QStringList({"alle", "Becker, Gertrud\nTorasemid 10 mg (Tbl.)\nzur Nacht: 1",
                                            "Müller, Erna\nLorazepam 0,5 mg (?)\nzur Nacht: 1/2",
                                            "Schäfer, Heinrich\nOxycodon 10 mg (Tbl.)\nzur Nacht: 1"}));
        QCOMPARE(list.items[1].key, 7);
        QVERIFY(list.items[1].secondMarker);                // absent: blue
        QVERIFY(!list.items[2].secondMarker);
        QCOMPARE(list.items[2].value, QStringLiteral("1/2"));
        QVERIFY(list.items[3].narcotic);
        // A group break is set where the resident changes from one button to the next. The first
        // resident after "alle" gets none.
        QVERIFY(list.items[2].groupBreak && list.items[3].groupBreak && !list.items[1].groupBreak);
        // The list is built: the lock is given back.
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
        // The column name "nachts" is turned into the text the user sees. The compared prefix "zur
        // Nacht: " has 11 characters; what follows it is left open here.
        QCOMPARE(a.GetDosisStringMNach(QStringLiteral("nachts")).left(11), QStringLiteral("zur Nacht: "));
    }

    // The strict check drops the dose "1/2" of Ramipril, which buttons() shows is offered without
    // it. What remains is "alle" and the whole tablet of Metoprolol.
    void strongCheckLeavesOutTheFraction()
    {
        MedFixture f;
        f.strongCheck = true;
        writePreps(f, {{3, 1, QStringLiteral("Ramipril 5 mg"), {{"Morgens", "1/2"}}}, kMorning});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        QCOMPARE(labels(a.buttons()).size(), 2);
        QVERIFY(a.buttons().items[1].label.contains(QLatin1String("Metoprolol")));
    }

    // A dose counts as given when medication, dose, time code and day agree, with the code
    // compared regardless of case. Shift and cancellation play no part: a cancelled record still
    // blocks the dose. A record given as needed does not settle a prepared one.
    void alreadyGiven_data()
    {
        QTest::addColumn<QString>("medikament");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("storno");
        QTest::addColumn<bool>("asNeeded");
        QTest::addColumn<bool>("offered");
        const QString med = QStringLiteral("Metoprolol 47,5 mg");
        const QString early = QStringLiteral("Frühschicht");
        QTest::newRow("same shift") << med << "1" << "MO" << 0 << early << "" << false << false;
        QTest::newRow("another shift") << med << "1" << "MO" << 0 << "Nachtschicht" << "" << false << false;
        QTest::newRow("cancelled counts too") << med << "1" << "MO" << 0 << early << "9" << false << false;
        QTest::newRow("code in lower case") << med << "1" << "mo" << 0 << early << "" << false << false;
        QTest::newRow("another time") << med << "1" << "MI" << 0 << early << "" << false << true;
        QTest::newRow("another dose") << med << "2" << "MO" << 0 << early << "" << false << true;
        QTest::newRow("another medication") << "Ramipril 5 mg" << "1" << "MO" << 0 << early << "" << false << true;
        QTest::newRow("yesterday") << med << "1" << "MO" << -1 << early << "" << false << true;
        QTest::newRow("given as needed") << med << "1" << "MO" << 0 << early << "" << true << true;
    }
    // There is a single preparation, so the one record in PD_Medikament decides the result: if it
    // matches, nothing is left to give, otherwise the button is listed.
    void alreadyGiven()
    {
        QFETCH(QString, medikament);
        QFETCH(QString, dose);
        QFETCH(QString, code);
        QFETCH(int, dayOffset);
        QFETCH(QString, shift);
        QFETCH(QString, storno);
        QFETCH(bool, asNeeded);
        QFETCH(bool, offered);
        MedFixture f;
        writePreps(f, {kMorning});
        demo::NamedRow g = givenRow(1, medikament, dose, code, f.today().addDays(dayOffset), shift);
        if (!storno.isEmpty())
            g.append({QStringLiteral("STORNOID"), storno});
        if (asNeeded)
            g.append({QStringLiteral("BeiBedarf"), true});
        QVERIFY(f.write(demo::tables::pdMedikament(), {g}));
        MedAdministration a(f.environment());
        const MedAdministration::ListResult r = a.openLists(settings(f));
        QCOMPARE(r, offered ? MedAdministration::ListResult::Listed : MedAdministration::ListResult::NothingToGive);
        if (!offered) {
            QCOMPARE(f.prompter.texts(),
                     QStringList{QStringLiteral("Es wurden keine gestellten Medikamente entsprechend der Vorgaben "
                                                "gefunden oder es wurden bereits alle gestellten Medikamente als "
                                                "\"verabreicht\" erfasst.")});
            // The lock stays until the page closes.
            QVERIFY(f.locks.isHeld(data::WorkLocks::Kind::MN));
            // Unlike a built list, which gives MN back at once, the empty result keeps it, so
            // close() has to be called to free the lock for other terminals.
            a.close();
            QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
        }
    }

    // The first attempt finds no preparations and therefore leaves MN held by this terminal. The
    // second must recognise the lock as its own instead of refusing, and gives it back once the
    // list is built.
    void nextAgainKeepsItsOwnLock()
    {
        MedFixture f;
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.next(settings(f)).outcome, NextStep::Outcome::Stay);
        QVERIFY(f.locks.isHeld(data::WorkLocks::Kind::MN));
        // Meanwhile the morning round is prepared and signed.
        f.append(QStringLiteral("PD_MedStell.DB"),
                 {{QStringLiteral("DATUM"), f.today()},       {QStringLiteral("BNR"), 1},
                  {QStringLiteral("KBZ"), kbzOf(1)},          {QStringLiteral("Medikament"), kMorning.medikament},
                  {QStringLiteral("Morgens"), QStringLiteral("1")}, {QStringLiteral("ErledVon"), QStringLiteral("MK")}});
        QCOMPARE(page.next(settings(f)).outcome, NextStep::Outcome::Selection);
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
        // The page reports through writeEvent into `events`. Taking the lock while already holding
        // it must leave no entry there.
        QVERIFY2(f.events.isEmpty(), qPrintable(f.events.join(u'\n')));
    }

    // --- saving ------------------------------------------------------------------------------

    void savingWritesTheRecord_data()
    {
        // Each time of day has three spellings: the drop-down text, the dose column of PD_MedStell
        // and the code saved in SCHICHTCOLOR. "zur Nacht" is read from Nachts and saved as NA,
        // while Z2 is the same in all three.
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("code");
        QTest::newRow("morgens") << "morgens" << "Morgens" << "MO";
        QTest::newRow("mittags") << "mittags" << "Mittags" << "MI";
        QTest::newRow("abends") << "abends" << "Abends" << "AB";
        QTest::newRow("zur Nacht") << "zur Nacht" << "Nachts" << "NA";
        QTest::newRow("Z2") << "Z2" << "Z2" << "Z2";
    }
    // Saves one button and compares the whole record. The values differ from the helpers' defaults
    // (08:47, Spätschicht, medication 108, dose "1,5"), so a field filled from the wrong source
    // shows up.
    void savingWritesTheRecord()
    {
        QFETCH(QString, time);
        QFETCH(QString, column);
        QFETCH(QString, code);
        MedFixture f;
        writePreps(f, {{11, 2, QStringLiteral("Oxycodon 10 mg"), {{column, "1,5"}}, "SB", "", true, "", 108}});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f, time, QStringLiteral("08:47"), QStringLiteral("Spätschicht"))),
                 MedAdministration::ListResult::Listed);
        QVERIFY(a.buttons().items[1].label.endsWith(QStringLiteral(": 1,5")));
        // -1 is the key of "alle", which a selection may contain. It stands for no preparation, so
        // one record is written for the two keys.
        const MedAdministration::Saved saved = a.SaveMedNach({-1, 11});
        QCOMPARE(saved.written, 1);
        const auto rows = f.given();
        QCOMPARE(rows.size(), 1);
        const auto &r = rows.first();
        QCOMPARE(r.value("BNR").toInt(), 2);
        QCOMPARE(str(r, "KBZ"), QStringLiteral("Schäfer, Heinrich"));
        QCOMPARE(r.value("DATUM").toDate(), f.today());
        QCOMPARE(r.value("ZEIT").toTime(), QTime(8, 47));
        QCOMPARE(str(r, "KUERZEL"), QStringLiteral("SB"));
        QCOMPARE(r.value("INTVERORDNR").toInt(), 11);
        QCOMPARE(r.value("MEDID").toInt(), 108);
        QCOMPARE(str(r, "MEDIKAMENT"), QStringLiteral("Oxycodon 10 mg"));
        QCOMPARE(r.value("BTM").toBool(), true);
        QCOMPARE(str(r, "SCHICHT"), QStringLiteral("Spätschicht"));
        QCOMPARE(str(r, "SCHICHTCOLOR"), code);
        QVERIFY(str(r, "Einheit").isEmpty());              // "?" was the label only
        QCOMPARE(str(r, "Dosis"), QStringLiteral("1,5"));
        QCOMPARE(str(r, "ERLEDVON"), QStringLiteral("SB"));
        QVERIFY(!r.value("BEIBEDARF").toBool());
        QVERIFY(str(r, "STORNOID").isEmpty());
        QVERIFY(r.value("INTNR").toInt() > 0);
        // And it is not offered again.
        MedAdministration again(f.environment());
        // Asked again with the default early shift although the dose was saved under Spätschicht:
        // the already-given test ignores the shift, so nothing is offered.
        QCOMPARE(again.openLists(settings(f, time)), MedAdministration::ListResult::NothingToGive);
    }

    // Saving an absent resident's button writes no administration record but cancels the
    // preparation. The other resident's dose in the same selection is recorded as usual.
    void absentResidentsPreparationIsCancelled()
    {
        MedFixture f;
        f.writeStation({13, 14});
        f.absent.insert({1, f.today()});
        writePreps(f, {kMorning, {2, 2, QStringLiteral("Metformin 500 mg"), {{"Morgens", "1"}}}});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        QVERIFY(a.buttons().find(1)->secondMarker);
        const MedAdministration::Saved saved = a.SaveMedNach({-1, 1, 2});
        QCOMPARE(saved.cancelledAbsent, 1);
        QCOMPARE(saved.written, 1);
        const auto given = f.given();
        QCOMPARE(given.size(), 1);
        QCOMPARE(given.first().value("BNR").toInt(), 2);
        const auto prepared = f.prepared();
        // The mark in the preparation is the INTNR of the entry in PD_StornoInfo, which holds the
        // reason. The two must agree, or the reason could not be found from the cancelled record.
        const QString mark = str(prepared[0], "STORNOID");
        QVERIFY(!mark.isEmpty());
        QVERIFY(str(prepared[1], "STORNOID").isEmpty());
        const auto entries = f.rows(QStringLiteral("PD_StornoInfo.DB"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(str(entries[0], "INTNR"), mark);
        QCOMPARE(str(entries[0], "PGMName"), QStringLiteral("Medikamente stellen"));
        QCOMPARE(str(entries[0], "Kuerzel"), QStringLiteral("SB"));
        // The reason is a fixed text. The fixture's askStornoReason would have answered
        // "Fehleingabe", so this value also shows that it was not used.
        QCOMPARE(str(entries[0], "Grund"), QStringLiteral("Betreuter ist Abwesend"));
        QCOMPARE(entries[0].value("DATUM").toDate(), f.today());
        // Nobody was asked.
        QVERIFY(f.prompter.shown.isEmpty());
    }

    // The record appended between openLists and SaveMedNach stands for the other terminal, as the
    // list was built before it existed. It carries another shift and is still taken as the same
    // dose. Müller's dose is reported to the user and Metformin is written, so the table ends with
    // two records.
    void recordedElsewhereMeanwhileIsNotRecordedTwice()
    {
        MedFixture f;
        writePreps(f, {kMorning, {2, 2, QStringLiteral("Metformin 500 mg"), {{"Morgens", "1"}}}});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        QCOMPARE(a.buttons().items.size(), 3);
        // Another terminal built its list too and saved Müller's morning dose first.
        f.append(QStringLiteral("PD_Medikament.DB"),
                 givenRow(1, QStringLiteral("Metoprolol 47,5 mg"), QStringLiteral("1"), QStringLiteral("MO"),
                          f.today(), QStringLiteral("Nachtschicht")));
        const MedAdministration::Saved saved = a.SaveMedNach({-1, 1, 2});
        QCOMPARE(saved.written, 1);
        QCOMPARE(saved.recordedElsewhere, QStringList{QStringLiteral("Müller, Erna: Metoprolol 47,5 mg (morgens: 1)")});
        QCOMPARE(f.prompter.texts(), QStringList{MedAdministration::recordedElsewhereText(saved.recordedElsewhere)});
        QCOMPARE(f.given().size(), 2);
    }

    // Two preparations with different numbers but the same resident, medication, dose and time.
    // The first save writes the record that the last look then finds for the second, so the twin
    // lands in recordedElsewhere although no other terminal was involved.
    void twoIdenticalPreparationsAreGivenOnce()
    {
        MedFixture f;
        Prep twin = kMorning;
        twin.intnr = 2;
        writePreps(f, {kMorning, twin});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        const MedAdministration::Saved saved = a.SaveMedNach({1, 2});
        QCOMPARE(saved.written, 1);
        QCOMPARE(saved.recordedElsewhere.size(), 1);
        QCOMPARE(f.given().size(), 1);
    }

    void savingWithNothingSelectedWritesNothing()
    {
        MedFixture f;
        writePreps(f, {kMorning});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        QCOMPARE(a.SaveMedNach({}).written, 0);
        // "alle" alone selects nothing: SaveMedNach does not expand it, so the caller must pass
        // the keys of the single buttons as well.
        QCOMPARE(a.SaveMedNach({-1}).written, 0);
        QVERIFY(f.given().isEmpty());
    }

    // A key without a matching preparation, here 42 where only 1 exists, is passed over and no
    // record is written.
    void buttonWhosePreparationIsGoneIsSkipped()
    {
        MedFixture f;
        writePreps(f, {kMorning});
        MedAdministration a(f.environment());
        QCOMPARE(a.openLists(settings(f)), MedAdministration::ListResult::Listed);
        QCOMPARE(a.SaveMedNach({42}).written, 0);
        QVERIFY(f.given().isEmpty());
    }

    // --- missing tables --------------------------------------------------------------------

    void missingPreparationsGiveAnEmptyStepTwo()
    {
        MedFixture f;
        f.removeTable(QStringLiteral("PD_MedStell.DB"));
        AdministrationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next(settings(f));
        // Without the preparation table the page still moves to step 2, with a list that lacks
        // even "alle". Finishing it with nothing selected closes the page.
        QCOMPARE(next.outcome, NextStep::Outcome::Selection);
        QVERIFY(next.buttons.items.isEmpty());
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Die Datei Medikamentenstellliste wurde nicht gefunden. Abbruch!")});
        QCOMPARE(page.finish({}), AfterSave::Close);
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
    }

    // The counterpart to the missing preparations: without the administration table it cannot be
    // told what was already given, so the page does not leave step 1. The lock is free again here
    // too.
    void missingAdministrationTableStaysOnStepOne()
    {
        MedFixture f;
        writePreps(f, {kMorning});
        f.removeTable(QStringLiteral("PD_Medikament.DB"));
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.next(settings(f)).outcome, NextStep::Outcome::Stay);
        QCOMPARE(f.prompter.texts(), QStringList{QStringLiteral("Die Datei Medikamentennachweis wurde nicht gefunden. Abbruch!")});
        QVERIFY(!f.locks.isHeld(data::WorkLocks::Kind::MN));
    }

    // --- the page ----------------------------------------------------------------------------

    void stepCaptions_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("caption");
        QTest::newRow("morgens") << "morgens" << "Schritt 2 von 2 - Auswahl der Medikamente für den 10.03.2025 (morgens)";
        QTest::newRow("zur Nacht") << "zur Nacht"
                                   << "Schritt 2 von 2 - Auswahl der Medikamente für den 10.03.2025 (zur Nacht)";
    }
    void stepCaptions()
    {
        QFETCH(QString, time);
        QFETCH(QString, caption);
        MedFixture f;
        // One preparation with a morning and a night dose serves both rows, since step 2 is
        // reached only when the chosen time has something to give.
        writePreps(f, {{1, 1, QStringLiteral("Simvastatin"), {{"Morgens", "1"}, {"Nachts", "1"}}}});
        AdministrationPage page(f.environment());
        page.open(3);
        QCOMPARE(page.stepView().caption, QStringLiteral("Schritt 1 von 2 - Auswahl der Vorgaben"));
        QCOMPARE(page.next(settings(f, time)).outcome, NextStep::Outcome::Selection);
        QCOMPARE(page.stepView().caption, caption);
        QVERIFY(page.stepView().backEnabled);
        page.back();
        QCOMPARE(page.stepView().step, 1);
    }

    // With the question enabled, the answer Yes leads back to step 1 after the dose has been
    // written. The question comes last, hence the look at the last message shown.
    void continueQuestionAfterGiving()
    {
        MedFixture f;
        f.continueQuestion = true;
        writePreps(f, {kMorning});
        AdministrationPage page(f.environment());
        page.open(3);
        const NextStep next = page.next(settings(f));
        f.prompter.answers = {shell::ResultYes};
        // Item 0 is "alle", so the first real dose is item 1.
        QCOMPARE(page.finish({next.buttons.items[1].key}), AfterSave::BackToStep1);
        QCOMPARE(f.prompter.shown.last().text,
                 QStringLiteral("Möchten Sie das Abzeichnen der verabreichten Medikamente fortsetzen?"));
        QCOMPARE(f.given().size(), 1);
        QCOMPARE(page.stepView().step, 1);
    }

    // Opened with 2 instead of the 3 of the other tests, the page hides the entry part and starts
    // on the history. Of the two records only today's is shown; yesterday's is left out.
    void viewOnlyOpensTheHistoryOfToday()
    {
        MedFixture f;
        QVERIFY(f.write(demo::tables::pdMedikament(),
                        {givenRow(1, QStringLiteral("Metoprolol 47,5 mg"), QStringLiteral("1"), QStringLiteral("MO"),
                                  f.today()),
                         givenRow(2, QStringLiteral("Metformin"), QStringLiteral("1"), QStringLiteral("MO"),
                                  f.today().addDays(-1))}));
        AdministrationPage page(f.environment());
        const AdministrationPage::Opening o = page.open(2);
        QVERIFY(!o.entryVisible);
        QVERIFY(o.startsOnHistory);
        QCOMPARE(page.history().rowCount(), 1);
    }

    // --- beyond: what is open, what is overdue ------------------------------------------------

    void pendingCounts()
    {
        // Morning: Metoprolol is already given, Metformin is open, so 1. Midday: Metformin, 1.
        // Evening: Metoprolol counts and Metformin's dose 0 does not, so 1. The night dose is
        // unsigned and the one for Z1 is cancelled, so both stay at 0.
        MedFixture f;
        writePreps(f, {{1, 1, QStringLiteral("Metoprolol 47,5 mg"), {{"Morgens", "1"}, {"Abends", "1"}}},
                       {2, 2, QStringLiteral("Metformin 500 mg"), {{"Morgens", "1"}, {"Mittags", "1"}, {"Abends", "0"}}},
                       {3, 3, QStringLiteral("Simvastatin 20 mg"), {{"Nachts", "1"}}, ""},   // not signed
                       {4, 3, QStringLiteral("Oxycodon 10 mg"), {{"Z1", "1"}}, "SB", "Tbl.", true, "4"}});
        QVERIFY(f.write(demo::tables::pdMedikament(),
                        {givenRow(1, QStringLiteral("Metoprolol 47,5 mg"), QStringLiteral("1"), QStringLiteral("MO"),
                                  f.today())}));
        MedAdministration a(f.environment());
        QStringList counts;
        for (const MedAdministration::Pending &p : a.pendingCounts(f.today()))
            counts << QStringLiteral("%1=%2").arg(p.timeName).arg(p.count);
        QCOMPARE(counts, QStringList({"morgens=1", "mittags=1", "abends=1", "zur Nacht=0", "Z1=0", "Z2=0", "Z3=0",
                                      "Z4=0"}));
        // Times with a count of 0 are left out of the text. When no time has anything open, as for
        // tomorrow, a sentence of its own replaces the list.
        QCOMPARE(MedAdministration::pendingText(a.pendingCounts(f.today())),
                 QStringLiteral("Gestellt und noch nicht verabreicht: morgens: 1, mittags: 1, abends: 1"));
        QCOMPARE(MedAdministration::pendingText(a.pendingCounts(f.today().addDays(1))),
                 QStringLiteral("Für diesen Tag sind keine gestellten Medikamente mehr zu verabreichen."));
        // Reading it takes no lock and writes nothing.
        QVERIFY(!QFile::exists(f.stationFolder() + QStringLiteral("/KV_MedLock.LCK")));
        QCOMPARE(f.given().size(), 1);
    }

    // A dose is overdue when its window ended more than an hour ago. The morning ends at 10:00, so
    // 11:00 is still in time and 11:01 is not; the evening ends at 19:00, so 20:30 is late. A dose
    // for a later day or for a time without a window is not overdue.
    void overdue_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<bool>("overdue");
        // The morning window ends at 10:00.
        QTest::newRow("an hour after") << QTime(11, 0) << "morgens" << 0 << false;
        QTest::newRow("just beyond") << QTime(11, 1) << "morgens" << 0 << true;
        QTest::newRow("within") << QTime(9, 0) << "morgens" << 0 << false;
        QTest::newRow("tomorrow's") << QTime(23, 0) << "morgens" << 1 << false;
        QTest::newRow("Z1 has no window") << QTime(23, 0) << "Z1" << 0 << false;
        QTest::newRow("evening") << QTime(20, 30) << "abends" << 0 << true;
    }
    void overdue()
    {
        QFETCH(QTime, now);
        QFETCH(QString, time);
        QFETCH(int, dayOffset);
        QFETCH(bool, overdue);
        MedFixture f(QDateTime(QDate(2025, 3, 10), now));
        // The dose must go into the column that belongs to the time of the row, or the list would
        // be empty. timeIndexOf() is dereferenced without a check, so the rows may name known
        // times only.
        QString column = administrationTimes()[size_t(*timeIndexOf(time))].preparedColumn;
        writePreps(f, {{1, 1, QStringLiteral("Metoprolol"), {{column, "1"}}, "SB", "Tbl.", false, "", 101, dayOffset}});
        MedAdministration a(f.environment());
        AdministrationSettings s = settings(f, time);
        // settings() fills in today. Without the row's own day the preparation for tomorrow would
        // not be listed and there would be no button to check.
        s.day = f.today().addDays(dayOffset);
        QCOMPARE(a.openLists(s), MedAdministration::ListResult::Listed);
        QCOMPARE(a.buttons().items[1].overdue, overdue);
    }
};

// Runs under a QCoreApplication, so tests here cannot create widgets; the page is driven through
// its methods. The moc include below is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TstAdministration)
#include "tst_administration.moc"
