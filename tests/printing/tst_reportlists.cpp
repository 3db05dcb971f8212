// The care report and shift handover lists, read back from the written PDF: which
// entries the last seven days and a course take, cancelled entries never, the groups by
// resident and by shift, the resident line repeated on later pages, the colours of the
// lines, and what the lists say when a table is missing.
#include "demotree.h"
#include "listterminal.h"

#include "common/clock.h"
#include "printing/lists/reportlists.h"

#include <QBuffer>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using namespace trovix::printlists;
using namespace Qt::StringLiterals;

namespace {

// With the clock fixed on this day, the last seven days run from 03.03.2025 to 10.03.2025. The
// page frame test spells both dates out, so they change together with this one.
const QDate kToday(2025, 3, 10);

// The station tables as the main program has them, with the fields the lists read.
demo::TableDef reportTable()
{
    return {u"PD_Berichte.DB"_s,
            u"ID:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A20,SCHICHT:A40,SCHICHTCOLOR:A20,Kurzbeschreibung:A80,Bericht:M50,"
            "SignalColor:I,B:L,V:L,E:L,BVE_Image:G,MasterID:A20,Bezug:A20,STORNOID:A12"_s,
            1,
            {}};
}
// Unlike the report table this one has no SignalColor, BVE_Image or Bezug. That is why
// ReportTree::write takes a flag and leaves those fields out for a handover.
demo::TableDef handoverTable()
{
    return {u"PD_Schicht.DB"_s,
            u"ID:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A20,SCHICHT:A40,SCHICHTCOLOR:A20,Kurzbeschreibung:A80,Bericht:M50,"
            "STORNOID:A12"_s,
            1,
            {}};
}

// The tests fill this by position, as in {summary, bnr, daysAgo, storno, bezug, shift, body,
// signal, time, picture}. A new member belongs at the end; in the middle it would shift the values
// of the existing entries.
struct Entry {
    QString summary;
    // Number of the resident, matching INTNR in the resident table that ReportTree writes: 1 is
    // Müller, 2 the second resident.
    int bnr = 1;
    // Counted back from kToday, so 2 is 08.03.2025 and a negative number lies ahead: -1 is
    // 11.03.2025.
    int daysAgo = 0;
    // Any text here marks the entry as cancelled. Left empty, the field is not written at all.
    QString storno = {};
    // The course the entry belongs to, compared with the number given to the course list. Only the
    // report table has the field.
    QString bezug = {};
    QString shift = u"Frühschicht"_s;
    QString body = u"Alles ruhig."_s;
    // An invalid variant means that no signal colour is stored, which is different from a stored
    // 0.
    QVariant signal = {};
    QTime time = QTime(8, 30);
    QByteArray picture = {};
};

// A small data tree in a temporary directory of its own, so each test row starts from known
// tables. The client's folder is "1" and holds the station and resident tables; the station's
// folder "1/1" below it holds the reports or handovers. The constructor writes the first two, and
// a test adds its entries with reports() or handover() before it prepares a list.
class ReportTree {
public:
    explicit ReportTree(const QString &secondResident = u"Schäfer, Heinrich"_s)
    {
        // The closing slash is needed because client() and station() append their folder names
        // directly.
        root = dir.path() + u"/"_s;
        // Creates the client's folder on the way, as the station's lies inside it.
        QDir().mkpath(station());
        QString error;
        demo::DemoTreeOptions options;
        options.replace = true;
        // The early shift is given blue here, while write() stores black as the shift colour of
        // the entries. A summary printed in blue therefore shows that the station's colour was
        // taken and not the entry's.
        demo::NamedRow stationRow{{u"INR"_s, u"1"_s}, {u"KBZ"_s, u"Wohnbereich 1"_s}, {u"FRUEHVERW"_s, true},
                                  {u"FRUEHVON"_s, u"06:00"_s}, {u"FRUEHBIS"_s, u"14:00"_s}, {u"FRUEHCOLOR"_s, u"clBlue"_s}};
        QVERIFY2(demo::createTable(client(), demo::tables::gpStationen(), {stationRow}, options, &error),
                 qPrintable(error));
        QVERIFY2(demo::createTable(client(), demo::tables::gpBtrStamm(),
                                   {{{u"INTNR"_s, 1}, {u"KBZ"_s, u"Müller, Erna"_s}},
                                    {{u"INTNR"_s, 2}, {u"KBZ"_s, secondResident}}},
                                   options, &error),
                 qPrintable(error));
    }
    QString client() const { return root + u"1"_s; }
    QString station() const { return root + u"1/1"_s; }

    // Turns entries into table rows and writes the table in one go, so a test passes all its
    // entries in a single call. The checks leave the function with a plain return, which is why it
    // has to be void.
    void write(const demo::TableDef &def, const QList<Entry> &entries, bool reports)
    {
        QList<demo::NamedRow> rows;
        for (const Entry &e : entries) {
            demo::NamedRow row{{u"BNR"_s, e.bnr},         {u"Datum"_s, kToday.addDays(-e.daysAgo)},
                               {u"Uhrzeit"_s, e.time},    {u"KUERZEL"_s, u"SB"_s},
                               {u"SCHICHT"_s, e.shift},   {u"SCHICHTCOLOR"_s, u"clBlack"_s},
                               {u"Kurzbeschreibung"_s, e.summary}, {u"Bericht"_s, e.body}};
            // Optional fields are added only when the entry sets them, so an ordinary entry has
            // them without a value, not with an empty text or a zero.
            if (!e.storno.isEmpty())
                row.append({u"STORNOID"_s, e.storno});
            // A course number given for a handover is dropped here without complaint. This lets a
            // test hand the same entries to either table.
            if (reports && !e.bezug.isEmpty())
                row.append({u"Bezug"_s, e.bezug});
            if (reports && e.signal.isValid())
                row.append({u"SignalColor"_s, e.signal});
            if (reports && !e.picture.isEmpty())
                row.append({u"BVE_Image"_s, e.picture});
            rows << row;
        }
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        QVERIFY2(demo::createTable(station(), def, rows, options, &error), qPrintable(error));
    }
    // The flag and the table definition belong together: with true, rows can carry fields that the
    // handover table does not have.
    void reports(const QList<Entry> &entries) { write(reportTable(), entries, true); }
    void handover(const QList<Entry> &entries) { write(handoverTable(), entries, false); }

    // Owns the directory on disk and removes it when the tree goes. The tree therefore has to
    // outlive the terminal and the lists that read from it, which holds in the tests because it is
    // declared first.
    QTemporaryDir dir;
    QString root;
};

// Names the four lists for the data rows. prepare() maps a kind to its list and isReports() to its
// table, so a new kind needs a place in both.
enum class Kind { Recent, HandoverOne, HandoverAll, Course };

// Calls the list for a kind with the resident fixed at 1. The course is used by the course list
// alone, so tests may pass it for the other kinds as well.
PreparedList prepare(Kind kind, const ListContext &context, const QString &course = {})
{
    switch (kind) {
    case Kind::Recent: return prepareRecentReports(context, 1);
    case Kind::HandoverOne: return prepareHandoverOfResident(context, 1);
    case Kind::HandoverAll: return prepareHandoverOfAll(context);
    case Kind::Course: return prepareCourseReports(context, course);
    }
    return {};
}

// Decides which table a test fills for a kind, and in missingTables also which one it takes away.
bool isReports(Kind kind) { return kind == Kind::Recent || kind == Kind::Course; }

} // namespace

// Needed for Kind to be a column type of the test data and to be fetched again.
Q_DECLARE_METATYPE(Kind)

class TstReportLists : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 15))};

private Q_SLOTS:
    // Installed for the whole class, because both the period of the lists and the dates the tests
    // expect hang on it. The pointer is taken out in cleanupTestCase while the member still
    // exists.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }

    void whichEntries_data();
    void whichEntries();
    void pageFrame_data();
    void pageFrame();
    void handoverOfAllByShift();
    void residentLineOnLaterPages_data();
    void residentLineOnLaterPages();
    void eachResidentOnItsOwnPage_data();
    void eachResidentOnItsOwnPage();
    void richTextBodies();
    void coloursOfTheLines();
    void coursePicture();
    void nothingToList_data();
    void nothingToList();
    void missingTables_data();
    void missingTables();
};

// Each row: the list, one entry, whether the list shows it. The entry's summary is
// unique, so its presence on the page says whether it was listed.
void TstReportLists::whichEntries_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("storno");
    QTest::addColumn<int>("bnr");
    QTest::addColumn<QString>("bezug");
    QTest::addColumn<bool>("listed");
    // The three lists with a period share the six rows of the loop, 18 in all. The course list
    // follows with five rows of its own, as it has no period.
    const QList<std::pair<const char *, Kind>> periodLists{
        {"reports", Kind::Recent}, {"handover of one", Kind::HandoverOne}, {"handover of all", Kind::HandoverAll}};
    for (const auto &[name, kind] : periodLists) {
        QTest::addRow("%s: today", name) << kind << 0 << QString() << 1 << QString() << true;
        // The period includes its first day: seven days ago is 03.03.2025 and still listed, eight
        // days ago is 02.03.2025 and not.
        QTest::addRow("%s: exactly seven days ago", name) << kind << 7 << QString() << 1 << QString() << true;
        QTest::addRow("%s: eight days ago", name) << kind << 8 << QString() << 1 << QString() << false;
        // The period has an upper end too: an entry dated 11.03.2025 is left out although it is
        // newer than the period's start.
        QTest::addRow("%s: tomorrow", name) << kind << -1 << QString() << 1 << QString() << false;
        // Dated today and of the right resident, so the cancellation is the only thing that can
        // keep it off the page.
        QTest::addRow("%s: cancelled today", name) << kind << 0 << u"ST000001"_s << 1 << QString() << false;
        // Resident 2 appears only in the handover of all; the other two lists are prepared for
        // resident 1.
        QTest::addRow("%s: another resident", name) << kind << 0 << QString() << 2 << QString()
                                                    << (kind == Kind::HandoverAll);
    }
    // 365 days back is 10.03.2024, far outside seven days. The course list takes it all the same,
    // since it selects by course number and not by date.
    QTest::newRow("course: a year ago") << Kind::Course << 365 << QString() << 1 << u"4711"_s << true;
    QTest::newRow("course: today") << Kind::Course << 0 << QString() << 1 << u"4711"_s << true;
    QTest::newRow("course: cancelled") << Kind::Course << 3 << u"ST000002"_s << 1 << u"4711"_s << false;
    QTest::newRow("course: another course") << Kind::Course << 0 << QString() << 1 << u"4712"_s << false;
    // An entry without a course must not slip into the list of course 4711.
    QTest::newRow("course: no course") << Kind::Course << 0 << QString() << 1 << QString() << false;
}

void TstReportLists::whichEntries()
{
    QFETCH(Kind, kind);
    QFETCH(int, daysAgo);
    QFETCH(QString, storno);
    QFETCH(int, bnr);
    QFETCH(QString, bezug);
    QFETCH(bool, listed);
    TROVIX_NEED_POPPLER();
    ReportTree tree;
    // Beside the entry looked at, one that every list takes, so that a list is written.
    const QList<Entry> entries{{u"Anker"_s, 1, 1, {}, u"4711"_s},
                               {u"Gesucht"_s, bnr, daysAgo, storno, bezug}};
    // The anchor entry is a day old, belongs to resident 1 and carries course 4711, so it passes
    // the selection of all four lists.
    if (isReports(kind))
        tree.reports(entries);
    else
        tree.handover(entries);
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepare(kind, terminal.context, u"4711"_s));
    QVERIFY(w.list.ok);
    QVERIFY2(w.all().contains(u"Anker"_s), qPrintable(w.all()));
    // The anchor was found just before, so a missing "Gesucht" means that the entry was left out,
    // not that the page could not be read.
    QCOMPARE(w.all().contains(u"Gesucht"_s), listed);
    QVERIFY(terminal.prompter.texts().isEmpty());
}

void TstReportLists::pageFrame_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    // The captions in the order in which they have to appear in the page's text. The test looks
    // for them one after the other, so a new caption has to go in at its place.
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("bodyLabel");
    QTest::newRow("reports") << Kind::Recent << u"Berichte der letzten 7 Tage"_s
                             << QStringList{u"Berichte über Betreute"_s, u"Mandant:"_s, u"(1) Haus am See"_s,
                                            u"Station:"_s, u"Wohnbereich 1"_s, u"Zeitraum:"_s,
                                            u"03.03.2025 - 10.03.2025"_s, u"Datum"_s, u"Uhrzeit"_s,
                                            u"Kurzbeschreibung"_s, u"angelegt von"_s, u"in Schicht"_s,
                                            u"Signalfarbe"_s, u"Verlauf"_s}
                             << u"Bericht:"_s;
    // The expected header has no dates between "Zeitraum:" and "Datum", but an ordered search
    // would not notice extra text there. The test therefore checks separately that no period is
    // printed.
    QTest::newRow("course") << Kind::Course << u"Berichte nach Verlaufsauswahl"_s
                            << QStringList{u"Berichte über Betreute"_s, u"Mandant:"_s, u"Zeitraum:"_s, u"Datum"_s}
                            << u"Bericht:"_s;
    QTest::newRow("handover of one") << Kind::HandoverOne << u"Schichtübergaben der letzten 7 Tage (akt. Betreute)"_s
                                     << QStringList{u"Info an Schichtübergabe"_s, u"Mandant:"_s, u"Zeitraum:"_s,
                                                    u"03.03.2025 - 10.03.2025"_s, u"Datum"_s, u"Uhrzeit"_s,
                                                    u"Kurzbeschreibung"_s, u"Kürzel"_s, u"Schicht"_s}
                                     << u"Übergabebericht:"_s;
    QTest::newRow("handover of all") << Kind::HandoverAll << u"Schichtübergaben der letzten 7 Tage (alle Betreuten)"_s
                                     << QStringList{u"Schichtübergabe"_s, u"Mandant:"_s, u"Zeitraum:"_s,
                                                    u"03.03.2025 - 10.03.2025"_s, u"Datum"_s, u"Uhrzeit"_s,
                                                    u"Kurzbeschreibung"_s, u"Kürzel"_s, u"Schicht"_s, u"Betreuter"_s}
                                     << u"Übergabebericht:"_s;
}

void TstReportLists::pageFrame()
{
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    QFETCH(QStringList, header);
    QFETCH(QString, bodyLabel);
    TROVIX_NEED_POPPLER();
    ReportTree tree;
    // Two days before kToday is 08.03.2025, and 7:05 has to come out as "07:05" with its leading
    // zero. The expected line below uses both.
    const QList<Entry> entries{{u"Sturz im Bad"_s, 1, 2, {}, u"4711"_s, u"Frühschicht"_s, u"Beim Waschen gestürzt."_s,
                                {}, QTime(7, 5)}};
    if (isReports(kind))
        tree.reports(entries);
    else
        tree.handover(entries);
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepare(kind, terminal.context, u"4711"_s));
    QVERIFY(w.list.ok);
    QCOMPARE(w.list.title, title);
    QCOMPARE(w.list.zoom, printing::zoom::pageWidth());
    QCOMPARE(w.pages.size(), 1);
    // The cells in the order of the columns: day, time, summary, initials and shift.
    const QStringList line{u"08.03.2025"_s, u"07:05"_s, u"Sturz im Bad"_s, u"SB"_s, u"Frühschicht"_s};
    // One search runs over the whole page: header, entry line, body label, body and page number.
    // It gives back the first text that is not found after its predecessor, or an empty string
    // when all are there in order.
    const QString missing =
        firstMissingInOrder(w.pages.first(), header + line + QStringList{bodyLabel, u"Beim Waschen gestürzt."_s,
                                                                          u"Seite 1"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(u"\"%1\" missing or out of order:\n%2"_s.arg(missing, w.pages.first())));
    // A period reads like "03.03.2025 - 10.03.2025", so the year followed by a dash is its mark.
    // The date of the entry alone does not match.
    if (kind == Kind::Course) {
        // No period belongs to a course: the line stays empty.
        QVERIFY2(!w.pages.first().contains(u"2025 - "_s), qPrintable(w.pages.first()));
    }
    // The print footer with the login name on every page.
    QVERIFY2(w.pages.first().contains(u"/ SB"_s), qPrintable(w.pages.first()));
}

void TstReportLists::handoverOfAllByShift()
{
    TROVIX_NEED_POPPLER();
    // The entries go in with the night shift first, so the expected page order cannot come from
    // the table's order alone. The two early entries share the day and the default time of 08:30;
    // they are expected as they were written.
    ReportTree tree;
    tree.handover({{u"Nachts unruhig"_s, 2, 1, {}, {}, u"Nachtschicht (nach 0 Uhr)"_s},
                   {u"Arzt kommt"_s, 1, 0, {}, {}, u"Frühschicht"_s},
                   {u"Besuch der Tochter"_s, 2, 0, {}, {}, u"Frühschicht"_s},
                   {u"Trinkt wenig"_s, 1, 2, {}, {}, u"Spätschicht"_s}});
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepareHandoverOfAll(terminal.context));
    QVERIFY(w.list.ok);
    // The shift groups follow each other on one page. Unlike the residents in a report list, a new
    // group does not start a new page.
    QCOMPARE(w.pages.size(), 1);
    // Shift groups in the order of the shift index; in each, the entries by day and
    // time with the short name of their resident.
    const QStringList expected{u"Schicht:Frühschicht"_s, u"Arzt kommt"_s,   u"Müller, Erna"_s,
                               u"Besuch der Tochter"_s,  u"Schäfer, Heinrich"_s, u"Schicht:Nachtschicht (nach 0 Uhr)"_s,
                               u"Nachts unruhig"_s,      u"Schäfer, Heinrich"_s, u"Schicht:Spätschicht"_s,
                               u"Trinkt wenig"_s,        u"Müller, Erna"_s};
    const QString missing = firstMissingInOrder(w.pages.first(), expected);
    QVERIFY2(missing.isEmpty(), qPrintable(u"\"%1\" missing or out of order:\n%2"_s.arg(missing, w.pages.first())));
}

void TstReportLists::residentLineOnLaterPages_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("reports") << Kind::Recent;
    QTest::newRow("handover of one") << Kind::HandoverOne;
}

void TstReportLists::residentLineOnLaterPages()
{
    QFETCH(Kind, kind);
    TROVIX_NEED_POPPLER();
    ReportTree tree;
    QList<Entry> entries;
    // The sentence repeated forty times makes each body long enough for 14 entries to run over at
    // least three pages.
    const QString longBody = QStringList(40, u"Bewohnerin hat gut gegessen und getrunken, Haut intakt."_s).join(u' ');
    // Two entries a day, at 06:00 and 14:00, from the oldest day on. i = 0 and 1 give 7 days ago,
    // i = 12 and 13 give 1 day ago, so all lie within the period and their numbers rise with day
    // and time.
    for (int i = 0; i < 14; ++i)
        entries << Entry{u"Eintrag %1"_s.arg(i + 1, 2, 10, QChar(u'0')), 1, 7 - i / 2, {}, {}, u"Frühschicht"_s, longBody,
                         {}, QTime(6 + i % 2 * 8, 0)};
    if (isReports(kind))
        tree.reports(entries);
    else
        tree.handover(entries);
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepare(kind, terminal.context));
    QVERIFY(w.list.ok);
    // With fewer than three pages the repeated line would be seen on a single later page at most.
    QVERIFY2(w.pages.size() >= 3, qPrintable(QString::number(w.pages.size())));
    for (int p = 0; p < w.pages.size(); ++p) {
        // The order of the three texts is the point: a resident line printed after the first entry
        // of a page would fail here.
        const QString &page = w.pages.at(p);
        // The resident line (with the day of the first listed entry) under the header
        // of every page, before the page's first entry.
        const QString missing = firstMissingInOrder(page, {u"Zeitraum:"_s, u"Betreuter: Müller, Erna"_s, u"Eintrag"_s});
        QVERIFY2(missing.isEmpty(), qPrintable(u"page %1 lacks \"%2\":\n%3"_s.arg(p + 1).arg(missing, page)));
        QVERIFY2(page.contains(u"Seite %1"_s.arg(p + 1)), qPrintable(page));
    }
    // Every entry whole and once, in the order of day and time.
    QStringList order;
    // The numbers are padded to two digits, "Eintrag 01" to "Eintrag 14". Without that, "Eintrag
    // 1" would also be found in "Eintrag 10".
    for (int i = 0; i < 14; ++i)
        order << u"Eintrag %1"_s.arg(i + 1, 2, 10, QChar(u'0'));
    const QString missing = firstMissingInOrder(w.all(), order);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // Counts the summaries over all pages. An entry whose line was printed again after a page
    // break would raise the count above 14, which the ordered search would not notice.
    QCOMPARE(w.all().count(u"Eintrag "_s), 14);
}

void TstReportLists::eachResidentOnItsOwnPage_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::newRow("other names") << u"Schäfer, Heinrich"_s;
    // Two residents of the same short name are two residents all the same.
    QTest::newRow("the same short name") << u"Müller, Erna"_s;
}

void TstReportLists::eachResidentOnItsOwnPage()
{
    QFETCH(QString, secondName);
    TROVIX_NEED_POPPLER();
    // The second name is the only thing that changes between the rows. With "Müller, Erna" twice,
    // the residents differ in their number alone, so grouping by the printed name would put both
    // reports on one page.
    ReportTree tree(secondName);
    tree.reports({{u"Bericht Eins"_s, 1, 1}, {u"Bericht Zwei"_s, 2, 1}});
    ListTerminal terminal(tree.root);
    // No resident is given, so the selection covers all of them. The list functions behind Kind
    // have no such case for reports, which is why this one is prepared directly.
    ReportSelection all = lastSevenDays(ReportSelection::Table::Reports, std::nullopt);
    const ListTerminal::Written w = terminal.write(prepareReportList(terminal.context, all, u"Berichte"_s));
    QVERIFY(w.list.ok);
    // One short report each would easily fit on a single page, so two pages mean that the second
    // resident started a new one.
    QCOMPARE(w.pages.size(), 2);
    QVERIFY2(w.pages.at(0).contains(u"Bericht Eins"_s) && !w.pages.at(0).contains(u"Bericht Zwei"_s), qPrintable(w.pages.at(0)));
    const QString missing = firstMissingInOrder(w.pages.at(1), {u"Betreuter: "_s + secondName, u"Bericht Zwei"_s});
    QVERIFY2(missing.isEmpty(), qPrintable(w.pages.at(1)));
}

void TstReportLists::richTextBodies()
{
    TROVIX_NEED_POPPLER();
    ReportTree tree;
    // \'f6 is ö in code page 1252, placed inside the bold word so that the decoding and the change
    // of format meet. The real line ends after \par are not text in RTF; the break comes from
    // \par.
    const QString rtf = u"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}}\\viewkind4\\uc1\\pard\\f0\\fs16 "
                        "Wunde \\b ger\\'f6tet\\b0 , Arzt informiert.\\par\r\nZweite Zeile.\\par\r\n}"_s;
    tree.reports({{u"Wundkontrolle"_s, 1, 0, {}, {}, u"Frühschicht"_s, rtf}});
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepareRecentReports(terminal.context, 1));
    QVERIFY(w.list.ok);
    const QString page = w.pages.value(0);
    // The sentence has to be found in one piece, so neither the start nor the end of the bold may
    // add or swallow a blank.
    QVERIFY2(firstMissingInOrder(page, {u"Wunde gerötet, Arzt informiert."_s, u"Zweite Zeile."_s}).isEmpty(), qPrintable(page));
    // The font's name stands in the RTF header and would be printed if the font table were taken
    // for text.
    QVERIFY2(!page.contains(u"rtf1"_s) && !page.contains(u"\\par"_s) && !page.contains(u"Sans Serif"_s), qPrintable(page));
}

void TstReportLists::coloursOfTheLines()
{
    TROVIX_NEED_POPPLER();
    ReportTree tree;
    // Red signal colour; the early shift shows blue by the station's colours.
    tree.reports({{u"WWWWWWWWWWWW"_s, 1, 0, {}, {}, u"Frühschicht"_s, u"Text"_s, 255},
                  {u"Ohne Signal"_s, 1, 0, {}, {}, u"Frühschicht"_s, u"Text"_s, {}, QTime(9, 0)}});
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepareRecentReports(terminal.context, 1));
    QVERIFY(w.list.ok);
    // The positions come from the PDF's words, so the samples below follow the lines if the layout
    // above them moves. middleOf gives the height of a word in millimetres.
    const QList<PdfWord> words = pdfWords(w.path);
    const double first = middleOf(words, u"WWWWWWWWWWWW"_s);
    const double second = middleOf(words, u"Signal"_s);
    QVERIFY(first > 0 && second > 0);
    constexpr int dpi = 150;
    // At 150 dpi a millimetre is about 5.9 pixels (150 / 25.4), so the stretch from 169 to 175 mm
    // is about 35 pixels wide.
    const QImage image = pdfPageImage(w.path, 1, dpi);
    QVERIFY(!image.isNull());
    // The signal box (10 + 157 to 167 mm from the page edge).
    const QColor signal = majorityColour(image, 169, 175, first, dpi);
    // The stored 255 has to come out as red, so red sits in the lowest byte of the number. Read as
    // RRGGBB, the same number would be blue.
    QVERIFY2(signal.red() > 200 && signal.green() < 60 && signal.blue() < 60, qPrintable(signal.name()));
    // The second entry has no signal colour: its box stays white, neither black nor filled with
    // the colour of the line above.
    QCOMPARE(majorityColour(image, 169, 175, second, dpi), QColor(Qt::white));
    // The summary written in the shift's colour: its darkest pixels are blue.
    const int y = int(first / 25.4 * dpi);
    int blue = 0, black = 0;
    // 45 to 100 mm is pixel 265 up to 590, across the summary. The white paper and the pale edges
    // of the letters meet neither condition and are not counted.
    for (int x = int(45 / 25.4 * dpi); x < int(100 / 25.4 * dpi); ++x) {
        for (int dy = -4; dy <= 4; ++dy) {
            const QColor c = image.pixelColor(x, y + dy);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                ++blue;
            else if (c.blue() < 80 && c.red() < 80 && c.green() < 80)
                ++black;
        }
    }
    // The minimum of 20 keeps an empty strip from passing, and the ratio allows a few dark pixels
    // but not a summary printed in black.
    QVERIFY2(blue > 20 && blue > 5 * black, qPrintable(u"blue %1 black %2"_s.arg(blue).arg(black)));
}

// The traffic light of a course start, stretched into the box of its column.
void TstReportLists::coursePicture()
{
    TROVIX_NEED_POPPLER();
    // A single plain colour, so the sample gives the same result wherever in the stretched picture
    // it falls.
    QImage light(32, 32, QImage::Format_RGB32);
    light.fill(QColor(200, 0, 0));
    QByteArray bmp;
    // The picture is encoded in memory, straight into bmp, and goes into the table as the bytes of
    // a BMP file.
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(light.save(&buffer, "BMP"));
    ReportTree tree;
    Entry start{u"Verlaufsbeginn"_s, 1, 0, {}, u"4711"_s};
    start.picture = bmp;
    // The second entry has no picture and comes half an hour after the first, whose default time
    // is 08:30. It shows that the picture stays with its own line.
    tree.reports({start, {u"Ohne Verlauf"_s, 1, 0, {}, {}, u"Frühschicht"_s, u"Text"_s, {}, QTime(9, 0)}});
    ListTerminal terminal(tree.root);
    const ListTerminal::Written w = terminal.write(prepareRecentReports(terminal.context, 1));
    QVERIFY(w.list.ok);
    const QList<PdfWord> words = pdfWords(w.path);
    constexpr int dpi = 150;
    const QImage image = pdfPageImage(w.path, 1, dpi);
    QVERIFY(!image.isNull());
    // Samples 187 to 190 mm from the page edge, half a millimetre below the middle of the summary.
    // The limits leave room for the scaling: red was painted as 200 and needs to exceed 150.
    const QColor withPicture = majorityColour(image, 187, 190, middleOf(words, u"Verlaufsbeginn"_s) + 0.5, dpi);
    QVERIFY2(withPicture.red() > 150 && withPicture.green() < 50, qPrintable(withPicture.name()));
    QCOMPARE(majorityColour(image, 187, 190, middleOf(words, u"Ohne"_s) + 0.5, dpi), QColor(Qt::white));
}

void TstReportLists::nothingToList_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("reports") << Kind::Recent;
    QTest::newRow("course") << Kind::Course;
    QTest::newRow("handover of one") << Kind::HandoverOne;
    QTest::newRow("handover of all") << Kind::HandoverAll;
}

void TstReportLists::nothingToList()
{
    QFETCH(Kind, kind);
    ReportTree tree;
    // Neither entry fits any of the lists. "Alt" is from 08.02.2025 and has no course, so both the
    // period and the course leave it out; "Storniert" is from today and of course 4711, but
    // cancelled.
    const QList<Entry> entries{{u"Alt"_s, 1, 30}, {u"Storniert"_s, 1, 0, u"ST1"_s, u"4711"_s}};
    if (isReports(kind))
        tree.reports(entries);
    else
        tree.handover(entries);
    ListTerminal terminal(tree.root);
    const PreparedList list = prepare(kind, terminal.context, u"4711"_s);
    // A list without rows gives a document without pages: the document page says so.
    QVERIFY(list.ok);
    // The list is valid and has its rows object, only with nothing in it. Finding nothing is not a
    // failure, so no message may appear either.
    QCOMPARE(list.rows->rowCount(), 0);
    QCOMPARE(list.printout.whenEmpty, printing::WhenEmpty::NoPages);
    QVERIFY(terminal.prompter.texts().isEmpty());
}

void TstReportLists::missingTables_data()
{
    QTest::addColumn<Kind>("kind");
    // Names the folder that loses its table: "station" for the reports or handovers, "client" for
    // the residents. Which of the two station tables it is follows from the kind.
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    QTest::newRow("reports without report table") << Kind::Recent << u"station"_s
                                                  << u"Die Datei Berichte wurde nicht gefunden. Abbruch!"_s;
    QTest::newRow("course without report table") << Kind::Course << u"station"_s
                                                 << u"Die Datei Berichte wurde nicht gefunden. Abbruch!"_s;
    QTest::newRow("handover without handover table") << Kind::HandoverAll << u"station"_s
                                                     << u"Die Datei Schichtübergabe wurde nicht gefunden. Abbruch!"_s;
    QTest::newRow("reports without resident table") << Kind::Recent << u"client"_s
                                                    << u"Die Datei Betreutenstamm wurde nicht gefunden. Abbruch!"_s;
    QTest::newRow("handover without resident table") << Kind::HandoverOne << u"client"_s
                                                     << u"Die Datei Betreutenstamm wurde nicht gefunden. Abbruch!"_s;
}

void TstReportLists::missingTables()
{
    QFETCH(Kind, kind);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    ReportTree tree;
    // Dated today, of resident 1 and with course 4711, so each kind finds it and the first prepare
    // has something to list.
    const QList<Entry> entries{{u"Eintrag"_s, 1, 0, {}, u"4711"_s}};
    if (isReports(kind))
        tree.reports(entries);
    else
        tree.handover(entries);
    ListTerminal terminal(tree.root);
    // A work copy of an earlier list must not stand in for a table that has gone.
    QVERIFY(prepare(kind, terminal.context, u"4711"_s).ok);
    // Removed while the terminal stays open, so the second prepare runs in the same context as the
    // first.
    if (missing == u"station"_s)
        removeTable(tree.station(), isReports(kind) ? u"PD_Berichte.DB"_s : u"PD_Schicht.DB"_s);
    else
        removeTable(tree.client(), u"GP_BTRSTAMM.DB"_s);
    const PreparedList list = prepare(kind, terminal.context, u"4711"_s);
    QVERIFY(!list.ok);
    // Compares the whole list of messages, so exactly one may have been shown. This also proves
    // that the first prepare, with its tables in place, said nothing.
    QCOMPARE(terminal.prompter.texts(), QStringList{message});
    QCOMPARE(int(terminal.prompter.shown.first().kind), int(shell::MessageKind::Warning));
}

QTEST_MAIN(TstReportLists)
#include "tst_reportlists.moc"
