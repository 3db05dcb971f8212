// Follow-up records: a signed service whose options name a protocol writes that
// protocol's record once, with the times, kind text and shift colour its options say.

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "demotree.h"
#include "services/catalogue.h"
#include "services/followup.h"
#include "stations/stations.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::services;

namespace {

// The 42 seconds are there on purpose: a record that takes its start from the clock must show
// 09:15:00, and that could not be told apart with a time on the full minute.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 15, 42));
using Row = QHash<QString, data::Value>;

// The row of PD_LstOptions for service 301. As the tests below show, the beginning of strg1 picks
// the protocol, kz3 asks for the start, kz4 for the end as well, and the kind text is strg2 or,
// with kz5, the name of the service.
struct Options {
    QString strg1;
    bool kz3 = false;
    bool kz4 = false;
    bool kz5 = false;
    QString strg2;
};

// A fresh tree, clock and session for each test row, so no record of one row can be counted in the
// next. The tables are not written here: each test calls writeCatalogue, writeProtocolTables and
// loadStation as it needs them.
struct Fixture {
    Fixture() : clock(kNow)
    {
        // Installed before the session starts and cleared in the destructor, as the pointer would
        // otherwise outlive the member.
        Clock::install(&clock);
        root = dir.path() + QLatin1Char('/');
        QDir().mkpath(station());
        QDir().mkpath(root + QStringLiteral("work"));
        session.setProgramFolder(root);
        session.setWorkFolder(root + QStringLiteral("work"));
        session.initialise();
        session.setClient(QStringLiteral("1"));
        session.setStation(QStringLiteral("1"));
    }
    ~Fixture() { Clock::install(nullptr); }

    QString station() const { return root + QStringLiteral("1/1"); }

    // An empty `folder` means the station's folder, where all tables but the stations table
    // belong. An existing table is replaced.
    bool write(const demo::TableDef &def, const QList<demo::NamedRow> &rows, const QString &folder = {})
    {
        demo::DemoTreeOptions o;
        o.replace = true;
        QString error;
        const bool ok = demo::createTable(folder.isEmpty() ? station() : folder, def, rows, o, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    // Service 301 "Lagerung" with `options`; 302 without an options row.
    bool writeCatalogue(const Options &o)
    {
        // Service 302 stands in the catalogue but gets no options row, which nothingWritten needs
        // as a case of its own. Empty texts in `o` are written as blank values and not as empty
        // strings.
        return write(demo::tables::pdLeistkatalog(),
                     {{{QStringLiteral("INTNR"), 301}, {QStringLiteral("KBZ"), QStringLiteral("Lagerung")}},
                      {{QStringLiteral("INTNR"), 302}, {QStringLiteral("KBZ"), QStringLiteral("Gehtraining")}}})
               && write(demo::tables::pdLstOptions(),
                        {{{QStringLiteral("LstNr"), 301},
                          {QStringLiteral("KZ3"), o.kz3},
                          {QStringLiteral("KZ4"), o.kz4},
                          {QStringLiteral("KZ5"), o.kz5},
                          {QStringLiteral("Strg1"), o.strg1.isEmpty() ? data::Value() : data::Value(o.strg1)},
                          {QStringLiteral("Strg2"), o.strg2.isEmpty() ? data::Value() : data::Value(o.strg2)}}});
    }

    // The tables start empty, so each row found later comes from the code under test.
    // missingProtocolTable leaves this call out.
    bool writeProtocolTables()
    {
        for (const demo::TableDef &def : {demo::tables::pdLagerung(), demo::tables::pdHygiene(), demo::tables::pdStuhlgang(),
                                          demo::tables::pdAnfall1(), demo::tables::pdJKontrolle(), demo::tables::pdIntoil()})
            if (!write(def, {}))
                return false;
        return true;
    }

    // The station: early shift green, night shift purple.
    bool loadStation()
    {
        // The stations table lies one level up, in the client's folder. The record is loaded only
        // after the table was written, since && stops at the first failure.
        const QString client = root + QStringLiteral("1");
        return write(demo::tables::gpStationen(),
                     {{{QStringLiteral("INR"), QStringLiteral("1")},
                       {QStringLiteral("FRUEHVERW"), true},
                       {QStringLiteral("FRUEHVON"), QStringLiteral("06:00")},
                       {QStringLiteral("FRUEHBIS"), QStringLiteral("14:00")},
                       {QStringLiteral("FRUEHCOLOR"), QStringLiteral("clGreen")},
                       {QStringLiteral("NACHTVERW"), true},
                       {QStringLiteral("Nachtvon"), QStringLiteral("22:00")},
                       {QStringLiteral("Nachtbis"), QStringLiteral("06:00")},
                       {QStringLiteral("NACHTCOLOR"), QStringLiteral("clPurple")},
                       {QStringLiteral("KZ1"), true}}},
                     client)
               && stations.LoadStationRecord(session, QStringLiteral("1"));
    }

    FollowUpRecords::Environment environment()
    {
        FollowUpRecords::Environment env;
        env.session = &session;
        env.catalogue = &catalogue;
        env.loginName = [] { return QStringLiteral("SB"); };
        // Looks the colour up when a record is written, so the station may be loaded before or
        // after the environment is built.
        env.shiftColorOfName = [this](const QString &shift) { return stations.ShiftColorOfName(shift); };
        env.writeEvent = [this](const QString &line) { events << line; };
        return env;
    }

    // Reads a whole table with the field names in upper case, so tests need not know how a table
    // spells them. A table that cannot be opened gives an empty list just like one without rows.
    QList<Row> rows(const QString &file)
    {
        QList<Row> out;
        data::PxTable t;
        if (!t.open(station(), file))
            return out;
        for (bool more = t.first(); more; more = t.next()) {
            Row r;
            for (int i = 0; i < t.fields().size(); ++i)
                r.insert(t.fields().at(i).name.toUpper(), t.value(i));
            out << r;
        }
        return out;
    }

    // Declared first, so the folder is removed after the session and the catalogue that work in it
    // have been destroyed.
    QTemporaryDir dir;
    QString root;
    FixedClock clock;
    data::DatabaseSession session;
    ServiceCatalogue catalogue{session};
    stations::Station stations;
    QStringList events;
};

// The default is a signed service of today in the early shift from 08:15 for 20 minutes, so its
// end is 08:35. Each test changes just the field it is about.
struct Service {
    int intLstNr = 301;
    QString lstName = QStringLiteral("Lagerung");
    QDate day = kNow.date();
    // Start and duration are held as data::Value so that a test can empty them and get a blank
    // field in the record.
    data::Value beginn = QTime(8, 15);
    data::Value dauer = 20;
    QString schicht = QStringLiteral("Frühschicht");
    QString erledVon = QStringLiteral("SB");
};

// The service record written to PD_PFLNachweis; `table` is left on it.
bool writeService(Fixture &f, const Service &s, data::PxTable &table)
{
    // Creates the record table anew for each call, so the row appended below is the only one in
    // it.
    if (!f.write(demo::tables::pdPflNachweis(), {}) || !table.open(f.station(), QStringLiteral("PD_PFLNachweis.DB")))
        return false;
    // The values must be set between append and post, and && keeps that order and stops at the
    // first that fails. KUERZEL is written even for an unsigned service; only an empty erledVon
    // makes it unsigned. The table stays open on the row, since the follow-up code reads the
    // record from there.
    return table.append() && table.setValue(u"BNR", 7) && table.setValue(u"DATUM", s.day)
           && table.setValue(u"KUERZEL", QStringLiteral("SB")) && table.setValue(u"INTLSTNR", s.intLstNr)
           && table.setValue(u"LstName", s.lstName.isEmpty() ? data::Value() : data::Value(s.lstName))
           && table.setValue(u"Beginn", s.beginn) && table.setValue(u"Dauer", s.dauer)
           && table.setValue(u"Schicht", s.schicht)
           && table.setValue(u"Erledvon", s.erledVon.isEmpty() ? data::Value() : data::Value(s.erledVon)) && table.post();
}

// Adds up the rows of all six protocol tables, so a record that lands in the wrong one is noticed.
// A table that does not exist counts as 0.
int allProtocolRecords(Fixture &f)
{
    int n = 0;
    for (const char *file : {"PD_Lagerung.DB", "PD_Hygiene.DB", "PD_Stuhlgang.DB", "PD_Anfall1.DB", "PD_JKontrolle.DB",
                             "PD_Intoil.DB"})
        n += int(f.rows(QString::fromLatin1(file)).size());
    return n;
}

} // namespace

// Lets Qt Test carry the two structs in its data columns. The macro has to stand outside any
// namespace and before the first column that uses the type.
Q_DECLARE_METATYPE(Options)
Q_DECLARE_METATYPE(Service)

class TestFollowUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one that has the same name plus _data and runs it once for
    // each row added there.
    void kinds_data();
    void kinds();
    void writtenRecord_data();
    void writtenRecord();
    void nothingWritten_data();
    void nothingWritten();
    void signedLaterOnTheHistoryPage();
    void nightServiceGetsTheNightColour();
    void missingProtocolTable();
    void colourTexts_data();
    void colourTexts();
};

void TestFollowUp::kinds_data()
{
    QTest::addColumn<QString>("strg1");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    // The first two letters decide: BEWEGUNG begins with BE, which leads to the code LA. The
    // beginning and the code are different things.
    QTest::newRow("BE writes kind LA") << "BEWEGUNG" << "LA" << "PD_Lagerung.DB";
    QTest::newRow("lower case") << "hygiene" << "HY" << "PD_Hygiene.DB";
    // Blanks in front are skipped before the two letters are taken, and case does not count.
    QTest::newRow("mixed case, blanks before") << "  Stuhlgang" << "ST" << "PD_Stuhlgang.DB";
    QTest::newRow("AN") << "Anfall" << "AN" << "PD_Anfall1.DB";
    QTest::newRow("AR") << "ARt" << "AR" << "PD_JKontrolle.DB";
    QTest::newRow("VE") << "Verband" << "VE" << "PD_Intoil.DB";
    // A known kind with an empty file name, which is not the same as no kind: the code is found,
    // yet there is nowhere to write.
    QTest::newRow("FI has no table") << "Fixierung" << "FI" << "";
    // LA is only the code that BE leads to. An empty code in these rows means that no kind is
    // expected.
    QTest::newRow("LA is no beginning of its own") << "Lagerung" << "" << "";
    QTest::newRow("one letter") << "B" << "" << "";
}

void TestFollowUp::kinds()
{
    QFETCH(QString, strg1);
    QFETCH(QString, code);
    QFETCH(QString, file);
    const std::optional<FollowUpKind> kind = followUpKindOf(strg1);
    QCOMPARE(kind.has_value(), !code.isEmpty());
    // The value may be read only when there is one; the line above has already failed the test if
    // it should have been there.
    if (kind) {
        QCOMPARE(kind->code, code);
        QCOMPARE(kind->fileName, file);
    }
}

void TestFollowUp::writtenRecord_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("file");
    // Lists only the fields in which the row differs from the common checks. The keys are in upper
    // case, as rows() delivers them, and an empty value stands for a blank field.
    QTest::addColumn<Row>("expected");
    const QString t = QStringLiteral("Zeit"), b = QStringLiteral("BIS"), a = QStringLiteral("ART");
    // Start 08:15 plus 20 minutes gives the end 08:35.
    QTest::newRow("BE: positioning record with start, end and Art")
        << Options{QStringLiteral("BEWEGUNG"), true, true, false, QStringLiteral("Lagerungswechsel")} << Service()
        << "PD_Lagerung.DB"
        << Row{{t.toUpper(), QTime(8, 15)}, {b, QTime(8, 35)}, {a, QStringLiteral("Lagerungswechsel")}};
    // Without KZ3 neither time is written, even though KZ4 is on and the service has both start
    // and duration.
    QTest::newRow("lower-case kind, KZ3 off: no time although the service has one")
        << Options{QStringLiteral("hygiene"), false, true, false, QStringLiteral("Intimpflege")} << Service()
        << "PD_Hygiene.DB" << Row{{t.toUpper(), {}}, {b, {}}, {a, QStringLiteral("Intimpflege")}};
    QTest::newRow("KZ4 alone writes no end") << Options{QStringLiteral("BE"), false, true, false, QStringLiteral("x")}
                                             << Service() << "PD_Lagerung.DB"
                                             << Row{{t.toUpper(), {}}, {b, {}}, {a, QStringLiteral("x")}};
    // The duration is there, but the end needs KZ4 too.
    QTest::newRow("KZ3 without KZ4: start only") << Options{QStringLiteral("BE"), true, false, false, QStringLiteral("x")}
                                                 << Service() << "PD_Lagerung.DB"
                                                 << Row{{t.toUpper(), QTime(8, 15)}, {b, {}}};
    // This table has other field names: the start goes to UHRZEIT and the kind text to
    // BESCHREIBUNG.
    QTest::newRow("stool: start, no end") << Options{QStringLiteral("ST"), true, true, false, QStringLiteral("Kontrolle")}
                                          << Service() << "PD_Stuhlgang.DB"
                                          << Row{{QStringLiteral("UHRZEIT"), QTime(8, 15)},
                                                 {QStringLiteral("BESCHREIBUNG"), QStringLiteral("Kontrolle")}};
    // An empty start is replaced by the current time with its seconds cut: 09:15:42 becomes 09:15,
    // and the end is counted from there, 09:35.
    Service noStart;
    noStart.beginn = {};
    QTest::newRow("no Beginn: now with seconds zero")
        << Options{QStringLiteral("BE"), true, true, false, QStringLiteral("x")} << noStart << "PD_Lagerung.DB"
        << Row{{t.toUpper(), QTime(9, 15)}, {b, QTime(9, 35)}};
    Service noDuration;
    noDuration.dauer = {};
    // The end is start plus duration, so without a duration it stays blank although KZ4 asks for
    // it.
    QTest::newRow("no duration: no end") << Options{QStringLiteral("BE"), true, true, false, QStringLiteral("x")}
                                         << noDuration << "PD_Lagerung.DB" << Row{{t.toUpper(), QTime(8, 15)}, {b, {}}};
    // With KZ5 the kind text is the service's name "Lagerung"; the "x" in Strg2 is passed over.
    QTest::newRow("KZ5: the service name") << Options{QStringLiteral("BE"), false, false, true, QStringLiteral("x")}
                                           << Service() << "PD_Lagerung.DB" << Row{{a, QStringLiteral("Lagerung")}};
    // Times are text in this table, so the expected values are strings such as "08:15" and not
    // QTime values.
    QTest::newRow("AN into its text fields")
        << Options{QStringLiteral("ANFALL"), true, true, false, QStringLiteral("Krampfanfall")} << Service()
        << "PD_Anfall1.DB"
        << Row{{QStringLiteral("BEGINN"), QStringLiteral("08:15")}, {QStringLiteral("ENDE"), QStringLiteral("08:35")},
               {QStringLiteral("ANFALLART"), QStringLiteral("Krampfanfall")}};
    Service lateNight;
    lateNight.beginn = QTime(23, 50);
    // 23:50 plus 20 minutes wraps to 00:10. The date of the record stays the day of the service,
    // as writtenRecord checks.
    QTest::newRow("an end past midnight") << Options{QStringLiteral("VE"), true, true, false, QStringLiteral("x")}
                                          << lateNight << "PD_Intoil.DB"
                                          << Row{{QStringLiteral("ZEIT"), QStringLiteral("23:50")},
                                                 {QStringLiteral("BIS"), QStringLiteral("00:10")}};
}

void TestFollowUp::writtenRecord()
{
    QFETCH(Options, options);
    QFETCH(Service, service);
    QFETCH(QString, file);
    QFETCH(Row, expected);
    Fixture f;
    // All tables must be there before the follow-up code runs, and the station must be loaded for
    // the shift colour.
    QVERIFY(f.writeCatalogue(options) && f.writeProtocolTables() && f.loadStation());
    data::PxTable table;
    QVERIFY(writeService(f, service, table));
    FollowUpRecords followUp(f.environment());
    // The second argument is the signer before the post. Empty here, so this post counts as the
    // first signature.
    QVERIFY(followUp.BtrPflegNachTABAfterPost(table, QString()));
    const QList<Row> rows = f.rows(file);
    QCOMPARE(rows.size(), 1);
    // One row in the expected table and one over all six: nothing was written anywhere else.
    QCOMPARE(allProtocolRecords(f), 1);
    const Row &r = rows.first();
    // These fields are the same for every kind: resident, day, writer and shift come from the
    // service record, the colour from the station's early shift.
    QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 7);
    QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), service.day);
    QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
    QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
    QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clGreen"));
    // A new record must not be marked as cancelled.
    QVERIFY(!r.value(QStringLiteral("STORNOID")).isValid());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(r.value(it.key()), it.value());
    // A record that was written leaves no line in the event log.
    QVERIFY(f.events.isEmpty());
}

void TestFollowUp::nothingWritten_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<Service>("service");
    // The signer that stood in the record before the post, handed on as the second argument of the
    // call.
    QTest::addColumn<QString>("signerBefore");
    // Whether the case leaves a log line. Only missing data for a record that was due is logged;
    // the other cases pass in silence.
    QTest::addColumn<bool>("logged");
    // Complete options that would give a record, so in the rows using them the reason for writing
    // nothing lies in the service or in the signer.
    const Options be{QStringLiteral("BE"), true, true, false, QStringLiteral("Lagerungswechsel")};
    QTest::newRow("FI writes nothing") << Options{QStringLiteral("FIX"), true, true, false, QStringLiteral("x")}
                                       << Service() << "" << false;
    // With KZ5 off the kind text is Strg2. It is empty, so the record cannot be filled and the log
    // says so.
    QTest::newRow("KZ5 off, Strg2 empty: the log entry") << Options{QStringLiteral("BE"), true, true, false, QString()}
                                                         << Service() << "" << true;
    // With KZ5 on the text must come from the service's name. Strg2 holds "x" but does not step in
    // for it.
    Service noName;
    noName.lstName.clear();
    QTest::newRow("KZ5 on, no service name: the log entry")
        << Options{QStringLiteral("BE"), false, false, true, QStringLiteral("x")} << noName << "" << true;
    Service unsignedService;
    unsignedService.erledVon.clear();
    QTest::newRow("unsigned creates nothing") << be << unsignedService << "" << false;
    // The record already had a signer before this post, so its follow-up is not written again.
    QTest::newRow("a later post of a signed record") << be << Service() << "SB" << false;
    Service other;
    other.intLstNr = 302;
    QTest::newRow("a service without options row") << be << other << "" << false;
    // The same variable can be changed and used again because each row stores its own copy. 999 is
    // in neither table, while 302 is missing only from the options.
    other.intLstNr = 999;
    QTest::newRow("a service not in the catalogue") << be << other << "" << false;
    QTest::newRow("no follow-up protocol") << Options{QString(), true, true, true, QStringLiteral("x")} << Service() << ""
                                           << false;
    QTest::newRow("an unknown beginning") << Options{QStringLiteral("XY"), true, true, true, QStringLiteral("x")}
                                          << Service() << "" << false;
}

void TestFollowUp::nothingWritten()
{
    QFETCH(Options, options);
    QFETCH(Service, service);
    QFETCH(QString, signerBefore);
    QFETCH(bool, logged);
    Fixture f;
    QVERIFY(f.writeCatalogue(options) && f.writeProtocolTables() && f.loadStation());
    data::PxTable table;
    QVERIFY(writeService(f, service, table));
    FollowUpRecords followUp(f.environment());
    QVERIFY(!followUp.BtrPflegNachTABAfterPost(table, signerBefore));
    QCOMPARE(allProtocolRecords(f), 0);
    // Expects exactly one line or none at all, so an additional event would fail as well.
    QCOMPARE(f.events, logged ? QStringList{FollowUpRecords::incompleteDataText()} : QStringList());
    // Spells the text out once, because the check above only compares the function's result with
    // itself.
    QCOMPARE(FollowUpRecords::incompleteDataText(),
             QStringLiteral("Fehler bei autom. Anlegen eines DS aus Leistungsnachweis wg. unvollst. Daten!"));
}

void TestFollowUp::signedLaterOnTheHistoryPage()
{
    Fixture f;
    QVERIFY(f.writeCatalogue({QStringLiteral("BE"), true, true, false, QStringLiteral("Lagerungswechsel")}));
    QVERIFY(f.writeProtocolTables() && f.loadStation());
    // An unsigned service of three days ago, 7 March, so that its day can be told from the day of
    // signing.
    Service s;
    s.erledVon.clear();
    s.day = kNow.date().addDays(-3);
    data::PxTable table;
    QVERIFY(writeService(f, s, table));
    FollowUpRecords followUp(f.environment());
    // The first post has no signature yet and must not write anything.
    QVERIFY(!followUp.BtrPflegNachTABAfterPost(table, QString()));
    // Signed on the history page: the signer was empty before this post.
    QVERIFY(table.edit() && table.setValue(u"Erledvon", QStringLiteral("MK")) && table.post());
    // Now the signer has gone from empty to MK, and this change is what creates the record,
    // however late it comes.
    QVERIFY(followUp.BtrPflegNachTABAfterPost(table, QString()));
    // Saved again from its information window, then cancelled: no second record.
    QVERIFY(table.edit() && table.setValue(u"Dauer", 25) && table.post());
    // From here on the signer before the post is MK, so neither the new duration nor the
    // cancellation counts as signing.
    QVERIFY(!followUp.BtrPflegNachTABAfterPost(table, QStringLiteral("MK")));
    QVERIFY(table.edit() && table.setValue(u"STORNOID", QStringLiteral("4")) && table.post());
    QVERIFY(!followUp.BtrPflegNachTABAfterPost(table, QStringLiteral("MK")));
    const QList<Row> rows = f.rows(QStringLiteral("PD_Lagerung.DB"));
    QCOMPARE(rows.size(), 1);
    // The protocol takes the day of the service and its writer SB, not the day of signing or the
    // later signer MK.
    QCOMPARE(rows.first().value(QStringLiteral("DATUM")).toDate(), s.day);
    QCOMPARE(rows.first().value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
}

void TestFollowUp::nightServiceGetsTheNightColour()
{
    Fixture f;
    // Without any of the three switches no time is written, but Strg2 still gives the text a
    // record needs.
    QVERIFY(f.writeCatalogue({QStringLiteral("ST"), false, false, false, QStringLiteral("Kontrolle")}));
    QVERIFY(f.writeProtocolTables() && f.loadStation());
    Service s;
    // This shift has a name of its own, while the station has just one night colour. The record
    // must keep the name and still get the night's purple.
    s.schicht = stations::kNightAfterMidnight;
    data::PxTable table;
    QVERIFY(writeService(f, s, table));
    FollowUpRecords followUp(f.environment());
    QVERIFY(followUp.BtrPflegNachTABAfterPost(table, QString()));
    // Taking the first row is allowed only because the check above has shown that a record was
    // written.
    const Row r = f.rows(QStringLiteral("PD_Stuhlgang.DB")).first();
    QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), stations::kNightAfterMidnight);
    QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clPurple"));
}

void TestFollowUp::missingProtocolTable()
{
    Fixture f;
    // AR leads to PD_JKontrolle.DB, and writeProtocolTables is left out so that this table does
    // not exist. The options are complete, so the missing table is the only obstacle.
    QVERIFY(f.writeCatalogue({QStringLiteral("AR"), true, true, false, QStringLiteral("Kontrolle")}));
    QVERIFY(f.loadStation());
    data::PxTable table;
    QVERIFY(writeService(f, Service(), table));
    FollowUpRecords followUp(f.environment());
    // The three checks belong together: the call reports that nothing was written, logs no line as
    // it does for incomplete data, and does not create the table.
    QVERIFY(!followUp.BtrPflegNachTABAfterPost(table, QString()));
    QVERIFY(f.events.isEmpty());
    QVERIFY(!data::PxTable::exists(f.station(), QStringLiteral("PD_JKontrolle.DB")));
}

void TestFollowUp::colourTexts_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    // Red is in the lowest byte and blue in the highest of the three, so 0x000080 is a dark red
    // and 0xFF0000 is blue.
    QTest::newRow("clMaroon") << quint32(0x000080) << "clMaroon";
    QTest::newRow("clBlue") << quint32(0xFF0000) << "clBlue";
    QTest::newRow("clRed") << quint32(0x0000FF) << "clRed";
    QTest::newRow("clGreen") << quint32(0x008000) << "clGreen";
    // Two names share this value, and the first one has to win.
    QTest::newRow("silver before its alias clLtGray") << quint32(0xC0C0C0) << "clSilver";
    QTest::newRow("a system colour") << quint32(0xFF00000F) << "clBtnFace";
    QTest::newRow("clNone") << quint32(0x1FFFFFFF) << "clNone";
    // A value without a name becomes a dollar sign and eight hex digits, filled up with zeros in
    // front and with small letters.
    QTest::newRow("no name: eight hex digits") << quint32(0x00123456) << "$00123456";
    QTest::newRow("lower-case digits") << quint32(0x00ABCDEF) << "$00abcdef";
}

void TestFollowUp::colourTexts()
{
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(ColorToText(value), text);
    // The overload for QColor can be compared only for plain colours; system colours and clNone
    // use the top byte, which a QColor built from three parts does not carry. For 0xFF0000 the
    // parts are red 0, green 0 and blue 255.
    if (value <= 0xFFFFFF)
        QCOMPARE(ColorToText(QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int(value >> 16))), text);
}

// No window is needed here: QColor is a plain value and works without a GUI application.
QTEST_GUILESS_MAIN(TestFollowUp)
#include "tst_followup.moc"
