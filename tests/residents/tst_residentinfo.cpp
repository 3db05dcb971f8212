// The information page's lists from the client's contact tables: which rows count,
// how a line reads, the address book look-up and the fee exemptions.
#include "fixtures.h"
#include "residentfixture.h"
#include "residents/residentinfo.h"
#include "shell/settings/terminalsettings.h"

using namespace trovix;
using namespace trovix::test;
using residents::InfoLine;
using residents::ResidentInfo;

namespace {

// The validity dates of the payers are set around this day: one ends the day before, one on the
// day itself, and one starts the day after.
const QDate kToday(2026, 12, 14);

// Builds a record for either payer table; the two differ only in the names of the name, start and
// end columns. The records belong to resident 1 (BNR) and point to address 540, and a null date
// leaves that end open.
demo::NamedRow payer(bool insurer, int n, const QString &name, const QVariant &from, const QVariant &to)
{
    return {{"INTNR", n},
            {"BNR", 1},
            {insurer ? "KKNAME" : "KstpfName", name},
            {"Telefon", "0561 1"},
            {"BetreuerNr", 540},
            {insurer ? "KKVON" : "KstpfVON", from},
            {insurer ? "KKBIS" : "KstpfBIS", to}};
}

} // namespace

// The tables are written anew for each test and data row, so a test may add a table or change an
// option without affecting the next one.
class TestResidentInfo : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 0))};
    std::unique_ptr<ResidentFixture> f;
    shell::TerminalSettings settings;

    // Besides the records that must appear, this writes some that must not: a relative without a
    // name, one of another resident, and payers outside their dates. The guardian and service
    // tables are left out on purpose, since a missing table has to give an empty list.
    void writeTables()
    {
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpAdress(),
                         {{{"INTNR", 501}, {"Strasse", "Am Rain 3"}, {"PLZ", "34131"}, {"Ort", "Kassel"},
                           {"Telefon", "0561 312244"}, {"Funk", "0171 4402211"}},
                          {{"INTNR", 540}, {"Strasse", "Friedrichsplatz 14"}, {"PLZ", "34117"}, {"Ort", "Kassel"},
                           {"Telefon", "0561 7891"}}}));
        // The second relative has neither telephone nor address number, which gives the empty
        // brackets and the "-" expected in panelsOfOneResident.
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrAngeh(),
                         {{{"INTNR", 1}, {"BNR", 1}, {"BetreuerKBZ", "Müller, Thomas"}, {"Telefon", "0561 312244"},
                           {"BetreuerNr", 501}, {"Verhaeltnis", "Sohn"}},
                          {{"INTNR", 2}, {"BNR", 1}, {"BetreuerKBZ", "Müller, Karin"}, {"Verhaeltnis", "Schwiegertochter"}},
                          {{"INTNR", 3}, {"BNR", 1}, {"Verhaeltnis", "ohne Namen"}},
                          {{"INTNR", 4}, {"BNR", 2}, {"BetreuerKBZ", "Anderer, Bewohner"}}}));
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrPflegePers(),
                         {{{"INTNR", 1}, {"BNR", 1}, {"BetreuerKBZ", "Schmidt, Birgit"}, {"Status", "Bezugspflegekraft"}}}));
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrArzt(),
                         {{{"INTNR", 1}, {"BNR", 1}, {"BetreuerKBZ", "Dr. Vogel"}, {"Telefon", "0561 15001"},
                           {"BetreuerNr", 999}, {"Status", "Hausarzt"}, {"Fachrichtung", "Allgemeinmedizin"}}}));
        const QDate yesterday = kToday.addDays(-1);
        // The second insurer starts tomorrow, so it must not be listed yet.
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrKK(),
                         {payer(true, 1, "AOK Hessen", QDate(2019, 1, 1), QVariant()),
                          payer(true, 2, "Zukunftskasse", kToday.addDays(1), QVariant())}));
        // One case for each combination of dates. Only the first is left out: it has a start and
        // ended yesterday. An end date without a start does not exclude a payer, and the last day
        // itself still counts.
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrKost(),
                         {payer(false, 1, "Sozialamt abgelaufen", QDate(2020, 1, 1), yesterday),
                          payer(false, 2, "Sozialamt ohne Daten", QVariant(), QVariant()),
                          payer(false, 3, "Nur Ende gestern", QVariant(), yesterday),
                          payer(false, 4, "Bis heute", QDate(2020, 1, 1), kToday)}));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        f = std::make_unique<ResidentFixture>();
        // Back to the defaults, because options(), careInformationPanel() and exemptions() change
        // this member.
        settings = shell::TerminalSettings();
        writeTables();
    }
    void cleanup() { f.reset(); }

    void panelsOfOneResident()
    {
        ResidentInfo info(f->session, settings);
        const residents::InfoPanels p = info.AddAllInfosAboutBTR(1);
        // The caption is the name with the telephone in brackets; below it come address,
        // telephone, mobile number and relationship. The last two are missing from the list: one
        // has no name, the other belongs to resident 2.
        QCOMPARE(p.relatives,
                 (QList<InfoLine>{{QStringLiteral("Müller, Thomas (0561 312244)"),
                                   {QStringLiteral("Am Rain 3, 34131 Kassel"), QStringLiteral("0561 312244"),
                                    QStringLiteral("0171 4402211"), QStringLiteral("Sohn")}},
                                  {QStringLiteral("Müller, Karin ()"),
                                   {QStringLiteral("-"), QString(), QString(), QStringLiteral("Schwiegertochter")}}}));
        QCOMPARE(p.keyNurses, (QList<InfoLine>{{QStringLiteral("Schmidt, Birgit"), {QStringLiteral("Status: Bezugspflegekraft")}}}));
        // No guardian or service table: those lists stay empty.
        QVERIFY(p.guardians.isEmpty());
        QVERIFY(p.providers.isEmpty());
        QCOMPARE(p.doctors.size(), 1);
        QCOMPARE(p.doctors.first().subItems.last(), QStringLiteral("Hausarzt, Allgemeinmedizin"));
        QCOMPARE(p.doctors.first().subItems.first(), QStringLiteral("-"));   // address 999 not in the book
    }

    void payersByValidity()
    {
        ResidentInfo info(f->session, settings);
        const residents::InfoPanels p = info.AddAllInfosAboutBTR(1);
        // The caption shows the telephone from the payer's own record, 0561 1, not the 0561 7891
        // that the address book holds for number 540.
        QStringList names;
        for (const InfoLine &l : p.payers)
            names << l.caption;
        // Insurers first, then the other cost bearers, in the one list.
        QCOMPARE(names, QStringList({QStringLiteral("AOK Hessen (0561 1)"), QStringLiteral("Sozialamt ohne Daten (0561 1)"),
                                     QStringLiteral("Nur Ende gestern (0561 1)"), QStringLiteral("Bis heute (0561 1)")}));
        QCOMPARE(p.payers.first().subItems.first(), QStringLiteral("Friedrichsplatz 14, 34117 Kassel"));
    }

    void options_data()
    {
        QTest::addColumn<bool>("main");
        QTest::addColumn<bool>("doctors");
        QTest::addColumn<int>("relatives");
        QTest::addColumn<int>("doctorLines");
        QTest::newRow("all on") << true << true << 2 << 1;
        QTest::newRow("doctors off") << true << false << 2 << 0;
        // The master data option overrides the others: no doctor is listed although the doctors'
        // own option is on.
        QTest::newRow("master data off") << false << true << 0 << 0;
    }
    void options()
    {
        QFETCH(bool, main);
        QFETCH(bool, doctors);
        QFETCH(int, relatives);
        QFETCH(int, doctorLines);
        settings.isMain = main;
        settings.is3 = doctors;
        ResidentInfo info(f->session, settings);
        const residents::InfoPanels p = info.AddAllInfosAboutBTR(1);
        QCOMPARE(p.relatives.size(), relatives);
        QCOMPARE(p.doctors.size(), doctorLines);
    }

    // The care-information panel comes with its own option, whatever the master data's.
    void careInformationPanel_data()
    {
        QTest::addColumn<bool>("masterData");
        QTest::addColumn<bool>("careData");
        QTest::newRow("off") << true << false;
        QTest::newRow("on") << true << true;
        // The case that proves independence: the panel is asked for although the master data is
        // switched off.
        QTest::newRow("on, master data off") << false << true;
    }
    void careInformationPanel()
    {
        QFETCH(bool, masterData);
        QFETCH(bool, careData);
        settings.isMain = masterData;
        settings.ipMain = careData;
        QCOMPARE(ResidentInfo(f->session, settings).AddAllInfosAboutBTR(1).careInformation, careData);
    }

    // InfoPanel2Resize: nine places in three columns of a third of the panel less 40,
    // 15 pixels apart, rows one below the other, all inside the panel.
    void careListButtonPlaces_data()
    {
        QTest::addColumn<int>("width");
        // Each width is the screen width in the row's name less 40, here 800 - 40 = 760.
        QTest::newRow("800") << 760;
        QTest::newRow("1024") << 984;
        QTest::newRow("1280") << 1240;
    }
    void careListButtonPlaces()
    {
        QFETCH(int, width);
        const QList<QRect> places = residents::careListButtonPlaces(width, 56, 8);
        QCOMPARE(places.size(), 9);
        // With 760 pixels the division gives 253, so a column is 213 wide, and three columns with
        // two gaps take 3 * 213 + 2 * 15 = 669.
        const int column = width / 3 - 40;
        for (int i = 0; i < 9; ++i) {
            const QRect &r = places.at(i);
            QCOMPARE(r.width(), column);
            QCOMPARE(r.height(), 56);
            QVERIFY(r.left() >= 0 && r.right() < width);
            if (i % 3 > 0) {
                // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach
                // the first one outside before the gap of 15. bottom() is treated the same way
                // below, which puts rows 56 + 8 = 64 pixels apart.
                QCOMPARE(r.left(), places.at(i - 1).right() + 1 + 15);
                QCOMPARE(r.top(), places.at(i - 1).top());
            }
            if (i >= 3)
                QCOMPARE(r.top(), places.at(i - 3).bottom() + 1 + 8);
        }
    }

    void listClearedOnlyWhenAsked()
    {
        ResidentInfo info(f->session, settings);
        QList<InfoLine> list{{QStringLiteral("alt"), {}}};
        // Resident 2 has one relative, which is appended to the entry already there, making two.
        // The return value tells whether a line was added.
        QVERIFY(info.AddUniInfos(QStringLiteral("A"), QStringLiteral("GP_BTRAngeh.DB"), false, false, list, 1, 2));
        QCOMPARE(list.size(), 2);
        // Resident 7 has no records: the call reports false, but the list is cleared all the same.
        QVERIFY(!info.AddUniInfos(QStringLiteral("A"), QStringLiteral("GP_BTRAngeh.DB"), true, false, list, 1, 7));
        QVERIFY(list.isEmpty());
        // This table was not written, and a missing file counts as nothing found.
        QVERIFY(!info.AddUniInfos(QStringLiteral("D"), QStringLiteral("GP_BTRDienst.DB"), true, false, list, 4, 1));
    }

    void addresses()
    {
        ResidentInfo info(f->session, settings);
        QCOMPARE(info.GetAdressData(501)->strasse, QStringLiteral("Am Rain 3"));
        QVERIFY(!info.GetAdressData(502));
        // A null number, as in a record without an address reference, gives no address, and
        // neither does text that is not a number.
        QVERIFY(!info.GetAdressData(QVariant()));
        QVERIFY(!info.GetAdressData(QStringLiteral("5x")));
    }

    void exemptions_data()
    {
        QTest::addColumn<bool>("optionOn");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("on") << true << QStringList{QStringLiteral("Rezept vollständig"), QStringLiteral("Fahrtkosten")};
        QTest::newRow("off") << false << QStringList{};
    }
    void exemptions()
    {
        QFETCH(bool, optionOn);
        QFETCH(QStringList, captions);
        // The flag decides, not the number beside it: HeilNr is filled but HeilFrei is false, so
        // no line appears. The record of resident 2 must not show up for resident 1.
        QVERIFY(f->write(f->clientFolder(), demo::tables::gpBtrStamm(),
                         {{{"INTNR", 1}, {"RezeptFrei", true}, {"RezNr", "B-2291"}, {"RezBis", QDate(2026, 12, 31)},
                           {"HeilFrei", false}, {"HeilNr", "nicht gesetzt"}, {"FahrFrei", true}, {"FahrNr", "F-118"}},
                          {{"INTNR", 2}, {"ArzneiFrei", true}}}));
        settings.is6 = optionOn;
        ResidentInfo info(f->session, settings);
        QList<InfoLine> list{{QStringLiteral("alt"), {}}};
        // The list starts with an old entry. It is gone even when the option is off, where the
        // call returns false and leaves the list empty.
        QCOMPARE(info.AddGebBefrei(list, 1), optionOn);
        QStringList got;
        for (const InfoLine &l : list)
            got << l.caption;
        QCOMPARE(got, captions);
        if (optionOn) {
            QCOMPARE(list.first().subItems, (QStringList{QStringLiteral("B-2291"), QStringLiteral("31.12.2026")}));
            // An exemption without an end date keeps its second sub-item as an empty text, so the
            // positions stay the same.
            QCOMPARE(list.last().subItems, (QStringList{QStringLiteral("F-118"), QString()}));
        }
        // No master record exists for resident 9, so the result is false even with the option on.
        QVERIFY(!info.AddGebBefrei(list, 9));
    }
};

// Nothing here needs a window, so a plain QCoreApplication is enough; QRect belongs to QtCore as
// well.
QTEST_GUILESS_MAIN(TestResidentInfo)
#include "tst_residentinfo.moc"
