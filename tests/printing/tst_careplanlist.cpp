// The current care plan in table form, read back from the written PDF: which plans it
// lists, the item labels with their state colours, the page frame on every page, and
// what it says when there is no plan or a table is missing.
#include "demotree.h"
#include "fixtures.h"
#include "listterminal.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "printing/lists/careplanlist.h"
#include "printing/lists/workcopy.h"

#include <QRegularExpression>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using namespace trovix::printlists;
using namespace Qt::StringLiterals;

namespace {

// The installed clock stands on this day, and the plan dates count back from it, so the expected
// texts can hold fixed dates: 14 days ago is 24.02.2025, 5 days ago is 05.03.2025.
const QDate kToday(2025, 3, 10);

const QColor kWhite(255, 255, 255);
const QColor kGreen(122, 219, 81);
const QColor kLightRed(249, 126, 123);

// One care plan as a test case describes it. writePlans() turns it into one master row and one
// line row per entry of lines. The fields are filled by position in the cases, so their order must
// not change.
struct PlanSpec {
    int internal;
    int bnr = 1;
    int daysAgo = 14;
    // Entry 0 goes to AEDL1, entry 1 to AEDL2 and so on. Columns beyond the end of the list are
    // not set, which the list treats as blank.
    QList<data::Value> states = {};     // AEDL1 ..
    QStringList lines = {u"Zeile"_s};   // one plan line each, its problem text
    // Any text here marks the plan as cancelled, because the list's filter asks for an empty
    // STORNOID.
    QString storno = {};
    // Leaves DATUM out of the master row only; the line rows still get their date.
    bool noDate = false;
};

// A data folder in a temporary directory, with a client folder "1" and the station folder "1/1"
// below it. The constructor writes what the cases have in common: station, residents, care level
// and the item labels. The plan tables come only with writePlans(), which each test calls before
// it prepares the list. The files go away with the object, so it has to live as long as the
// terminal that reads them.
class PlanTree {
public:
    PlanTree()
    {
        // The slash at the end is needed because client() and station() append their part without
        // one.
        root = dir.path() + u"/"_s;
        // Creating the station folder creates the client folder on the way, so the tables of both
        // can be written.
        QDir().mkpath(station());
        writeStation(true);
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        QVERIFY2(demo::createTable(client(), demo::tables::gpBtrStamm(),
                                   {{{u"INTNR"_s, 1}, {u"KBZ"_s, u"Müller, Erna"_s}},
                                    {{u"INTNR"_s, 2}, {u"KBZ"_s, u"Schäfer, Heinrich"_s}}},
                                   options, &error),
                 qPrintable(error));
        // The care level holds from 500 days ago until 2099, which covers the oldest plan date
        // used here, 200 days ago. A plan's date therefore finds "Pflegegrad 4".
        QVERIFY2(demo::createTable(client(), demo::tables::gpPstufen(),
                                   {{{u"BNR"_s, 1}, {u"VON"_s, kToday.addDays(-500)}, {u"BIS"_s, QDate(2099, 12, 31)},
                                     {u"PSTUFE"_s, u"Pflegegrad 4"_s}}},
                                   options, &error),
                 qPrintable(error));
        // Items 1 and 2 swap their places: label i takes the item whose KV_P is i.
        QByteArray ini = "[PModell]\r\nCaption=AEDL nach Krohwinkel\r\n";
        const QStringList items = {u"Kommunizieren"_s, u"Sich bewegen"_s, u"Vitale Funktionen"_s, u"Sich pflegen"_s,
                                   u"Essen und trinken"_s, u"Ausscheiden"_s, u"Sich kleiden"_s, u"Ruhen und schlafen"_s,
                                   u"Sich beschäftigen"_s, u"Sich als Mann oder Frau fühlen"_s, u"Sichere Umgebung"_s,
                                   u"Soziale Bereiche"_s, u"Existentielle Erfahrungen"_s};
        // Each item gets three keys with its own number: KV_V the number, KV_K the caption, KV_P
        // the place. Item 1, "Kommunizieren", has KV_P1=2 and so is printed as label 2, which
        // shows that the list goes by KV_P and not by the key number.
        for (int i = 1; i <= 13; ++i) {
            const int position = i == 1 ? 2 : i == 2 ? 1 : i;
            ini += "KV_V" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\nKV_K" + QByteArray::number(i) + "="
                   + items[i - 1].toLatin1() + "\r\nKV_P" + QByteArray::number(i) + "=" + QByteArray::number(position)
                   + "\r\n";
        }
        QVERIFY(writeBytes(client() + u"/1KV.INI"_s, ini));
    }
    QString client() const { return root + u"1"_s; }
    QString station() const { return root + u"1/1"_s; }

    void writeStation(bool kz2)
    {
        demo::NamedRow row{{u"INR"_s, u"1"_s}, {u"KBZ"_s, u"Wohnbereich 1"_s}};
        // Of the twenty flags only KZ2 can be set, and only when kz2 is true.
        for (int i = 1; i <= 20; ++i)
            row.append({u"KZ%1"_s.arg(i), i == 2 && kz2});
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        QVERIFY2(demo::createTable(client(), demo::tables::gpStationen(), {row}, options, &error), qPrintable(error));
    }

    // Writes both plan tables anew from the given specs. The rows keep the order of the specs, so
    // a case can put an older plan after a newer one. A spec without lines still gets its master
    // row, which is how a plan without lines comes about.
    void writePlans(const QList<PlanSpec> &plans)
    {
        QList<demo::NamedRow> masters;
        QList<demo::NamedRow> lines;
        for (const PlanSpec &p : plans) {
            // The check date is the plan date plus 90 days: a plan of 24.02.2025 is due on
            // 25.05.2025.
            demo::NamedRow m{{u"INTERNAL"_s, p.internal}, {u"BNR"_s, p.bnr}, {u"KUERZEL"_s, u"SB"_s},
                             {u"PRUEFDAT"_s, kToday.addDays(-p.daysAgo + 90)}};
            if (!p.noDate)
                m.append({u"DATUM"_s, kToday.addDays(-p.daysAgo)});
            if (!p.storno.isEmpty())
                m.append({u"STORNOID"_s, p.storno});
            for (int i = 0; i < p.states.size(); ++i)
                m.append({u"AEDL%1"_s.arg(i + 1), p.states[i]});
            masters << m;
            // Line numbers start again at 1 for each plan; Master ties the line to the plan's
            // INTERNAL. Each text is written twice, as the problem and inside the measure, so a
            // search for it in the PDF can succeed on either column.
            int n = 0;
            for (const QString &text : p.lines)
                lines << demo::NamedRow{{u"BNR"_s, p.bnr},     {u"Master"_s, p.internal}, {u"DATUM"_s, kToday.addDays(-p.daysAgo)},
                                        {u"KUERZEL"_s, u"MK"_s}, {u"LINE"_s, ++n},          {u"AEDL"_s, u"Bewegung"_s},
                                        {u"WW"_s, u"keine"_s},   {u"P"_s, text},             {u"M"_s, u"Maßnahme zu "_s + text}};
        }
        demo::DemoTreeOptions options;
        options.replace = true;
        QString error;
        QVERIFY2(demo::createTable(station(), demo::tables::pdPflegPlanV3M(), masters, options, &error), qPrintable(error));
        QVERIFY2(demo::createTable(station(), demo::tables::pdPflegPlanV3D(), lines, options, &error), qPrintable(error));
    }

    // Owns the folder on disk and deletes it when the tree is destroyed.
    QTemporaryDir dir;
    QString root;
};

} // namespace

// Tests of the list from two sides. Some look only at what preparing it yields: colours, filter
// text, messages and the work table. The others write the PDF and read its words and pixels back.
// Every test that needs data builds its own PlanTree, so the cases share nothing but the fixed
// clock.
class TstCarePlanList : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kToday, QTime(9, 15))};

private Q_SLOTS:
    // The clock has to be in place before the first list is prepared, because the footer prints
    // its date and time.
    void initTestCase() { Clock::install(&m_clock); }
    // The clock is a member of this object, so it is taken out again before the object goes away.
    void cleanupTestCase() { Clock::install(nullptr); }

    void stateColours_data();
    void stateColours();
    void filterToTheLetter();
    void whichPlans_data();
    void whichPlans();
    void labelsTakeTheirStateColours();
    void pageFrameOnEveryPage();
    void nothingToShow_data();
    void nothingToShow();
    void workTable();
};

void TstCarePlanList::stateColours_data()
{
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QColor>("expected");
    // A colour that no known state yields, so a result equal to it can only have been passed
    // through. stateColours() hands in the same three numbers as the colour before.
    const QColor previous(1, 2, 3);
    QTest::newRow("0") << QVariant(0) << kWhite;
    QTest::newRow("blank") << QVariant() << kWhite;
    QTest::newRow("1") << QVariant(1) << kGreen;
    QTest::newRow("2") << QVariant(2) << kLightRed;
    QTest::newRow("3 keeps the colour before") << QVariant(3) << previous;
    QTest::newRow("-1 keeps the colour before") << QVariant(-1) << previous;
    // A number stored as text counts like the number itself.
    QTest::newRow("2 as text") << QVariant(u"2"_s) << kLightRed;
}

void TstCarePlanList::stateColours()
{
    QFETCH(QVariant, state);
    QFETCH(QColor, expected);
    QCOMPARE(carePlanStateColour(state, QColor(1, 2, 3)), expected);
}

void TstCarePlanList::filterToTheLetter()
{
    // The text is compared character by character, including the missing blank between the bracket
    // and the first "and".
    QCOMPARE(carePlanFilter(17, u"12.12.2026"_s, u"12.12.2026"_s),
             u"((BNR=17)and DATUM>='12.12.2026' and DATUM<='12.12.2026') and (STORNOID='')"_s);
    // The login comes first in the file name, so each user has a work table of their own.
    QCOMPARE(carePlanWorkTableName(u"SB"_s), u"SBPPKWTemp.DB"_s);
}

void TstCarePlanList::whichPlans_data()
{
    QTest::addColumn<QList<PlanSpec>>("plans");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // Plans 2 and 3 share 24.02.2025 and are both shown. Plans 4 and 5 are newer, but one is
    // cancelled and the other belongs to resident 2, so neither may move the period. Plan 1 is
    // older and drops out.
    QTest::newRow("both plans of the same latest date")
        << QList<PlanSpec>{{1, 1, 200, {}, {u"Alter-Plan"_s}},
                           {2, 1, 14, {}, {u"Erster-Plan-A"_s, u"Erster-Plan-B"_s}},
                           {3, 1, 14, {}, {u"Zweiter-Plan"_s}},
                           {4, 1, 3, {}, {u"Storniert-Plan"_s}, u"12"_s},
                           {5, 2, 1, {}, {u"Fremder-Plan"_s}}}
        << u"24.02.2025-24.02.2025"_s << QStringList{u"Erster-Plan-A"_s, u"Erster-Plan-B"_s, u"Zweiter-Plan"_s}
        << QStringList{u"Alter-Plan"_s, u"Storniert-Plan"_s, u"Fremder-Plan"_s};
    // Plan 7 has the higher number but dates from 100 days ago. Plan 6, five days old, wins, so
    // the period is 05.03.2025 at both ends.
    QTest::newRow("the latest date, whatever the plan's number")
        << QList<PlanSpec>{{6, 1, 5, {}, {u"Neuer-Plan"_s}}, {7, 1, 100, {}, {u"Nachgetragen-Plan"_s}}}
        << u"05.03.2025-05.03.2025"_s << QStringList{u"Neuer-Plan"_s} << QStringList{u"Nachgetragen-Plan"_s};
    // The empty list in the first plan is written out because leaving it away would give the
    // default line "Zeile". Both plans have the same date, so only the missing lines keep the
    // first one off the list.
    QTest::newRow("a plan without lines is not listed")
        << QList<PlanSpec>{{1, 1, 14, {}, {}}, {2, 1, 14, {}, {u"Mit-Zeilen"_s}}} << u"24.02.2025-24.02.2025"_s
        << QStringList{u"Mit-Zeilen"_s} << QStringList{};
}

void TstCarePlanList::whichPlans()
{
    TROVIX_NEED_POPPLER();
    QFETCH(QList<PlanSpec>, plans);
    QFETCH(QString, period);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    PlanTree tree;
    tree.writePlans(plans);
    ListTerminal terminal(tree.root);
    const auto w = terminal.write(prepareCarePlanTable(terminal.context, 1));
    QVERIFY(w.list.ok);
    QVERIFY2(w.result.ok, qPrintable(w.result.error));
    QCOMPARE(w.list.title, u"Pflegeplan Tabellarisch (aktuell)"_s);
    QCOMPARE(w.list.zoom, printing::zoom::wholePage());
    const QString all = w.all();
    QVERIFY2(all.contains(u"Zeitraum:"_s) && all.contains(period), qPrintable(all));
    // An empty result means that every text was found and in the given order, so this also checks
    // that plan 2 comes before plan 3.
    const QString missing = firstMissingInOrder(all, shown);
    QVERIFY2(missing.isEmpty(), qPrintable(u"\"%1\" missing or out of order:\n%2"_s.arg(missing, all)));
    for (const QString &text : absent)
        QVERIFY2(!all.contains(text), qPrintable(text));
    // Each plan of the period under its own header with the resident line of its date.
    const QString resident = u"Betreuter: Müller, Erna - Pflegestufe per "_s;
    // The expected number is the count of plans whose first line is among the shown texts: two in
    // the first case, one in the others. Plans without lines are sorted out before first() is
    // called, which must not be used on an empty list.
    QCOMPARE(int(all.count(resident)), int(std::count_if(plans.cbegin(), plans.cend(), [&](const PlanSpec &p) {
                 return !p.lines.isEmpty() && shown.contains(p.lines.first());
             })));
    // A list that could be prepared must not have shown the user any message.
    QVERIFY(terminal.prompter.texts().isEmpty());
}

// Label 2 of the first plan is light red (state 2), label 1 white (0), 3 green (1), 4
// white (blank); label 5 of the second plan keeps the light red of the first plan's
// label 5, its state being one the list does not know.
void TstCarePlanList::labelsTakeTheirStateColours()
{
    TROVIX_NEED_POPPLER();
    PlanTree tree;
    tree.writePlans({{1, 1, 14, {0, 2, 1, {}, 2}, {u"Plan-Eins"_s}}, {2, 1, 14, {2, 0, 0, 1, 9}, {u"Plan-Zwei"_s}}});
    ListTerminal terminal(tree.root);
    const auto w = terminal.write(prepareCarePlanTable(terminal.context, 1));
    QVERIFY(w.result.ok);
    // Only page 1 is turned into an image below, so both plans have to fit on it.
    QCOMPARE(w.result.pageCount, 1);
    const QString all = w.all();
    // The first two captions are in swapped order against the item numbers, as KV_P in the INI
    // file asks.
    for (const QString &label : {u"1. Sich bewegen"_s, u"2. Kommunizieren"_s, u"3. Vitale Funktionen"_s,
                                 u"13. Existentielle Erfahrungen"_s, u"AEDL nach Krohwinkel:"_s})
        QVERIFY2(all.contains(label), qPrintable(label + u"\n"_s + all));
    // The same resolution is used for drawing the page and for finding the place of a word in it;
    // two different values would sample the wrong spot.
    constexpr int dpi = 100;
    const QImage image = pdfPageImage(w.path, 1, dpi);
    QVERIFY(!image.isNull());
    QList<PdfWord> starts;
    for (const PdfWord &word : pdfWords(w.path)) {
        // The pattern is anchored at both ends, so "1." to "13." match while a date such as
        // 24.02.2025 does not.
        if (QRegularExpression(u"^\\d{1,2}\\.$"_s).match(word.text).hasMatch())
            starts << word;
    }
    // Thirteen labels per plan, in the order of the page.
    QCOMPARE(starts.size(), 26);
    // Labels lie one after the other, thirteen to a plan: plan 2, label 5 is entry 13 + 4 = 17.
    // The colour is taken along a line at half the height of the word, and the majority decides,
    // so the letters crossing the line do not disturb it.
    auto colourOf = [&](int plan, int item) {
        const PdfWord &word = starts[(plan - 1) * 13 + item - 1];
        return majorityColour(image, word.left - 0.3, word.left + 60, (word.top + word.bottom) / 2, dpi);
    };
    // In plan 2, label 4 is green and label 5 has the unknown state 9. Light red at label 5
    // therefore proves that the colour comes from the same label of the plan before and not from
    // the neighbour to its left or above. Labels 6 and 13 have no state and must be white.
    const QList<std::tuple<int, int, QColor>> expected = {
        {1, 1, kWhite}, {1, 2, kLightRed}, {1, 3, kGreen}, {1, 4, kWhite},     {1, 5, kLightRed}, {1, 6, kWhite},
        {2, 1, kLightRed}, {2, 2, kWhite}, {2, 4, kGreen}, {2, 5, kLightRed}, {2, 13, kWhite}};
    for (const auto &[plan, item, colour] : expected) {
        // The number is checked before the colour, so a shifted word list fails here and not as a
        // puzzling wrong colour.
        QCOMPARE(starts[(plan - 1) * 13 + item - 1].text, u"%1."_s.arg(item));
        const QColor seen = colourOf(plan, item);
        QVERIFY2(seen == colour, qPrintable(u"plan %1 label %2: %3, not %4"_s.arg(plan).arg(item).arg(seen.name(), colour.name())));
    }
}

// A plan of forty long lines runs over pages: each page has the page header and the
// footer with the legend and its number; pages 2 and on repeat the resident line and
// the column captions.
void TstCarePlanList::pageFrameOnEveryPage()
{
    TROVIX_NEED_POPPLER();
    PlanTree tree;
    QStringList lines;
    // The numbers have two digits so that none is the beginning of another: "Problem-1" would also
    // be found in "Problem-10", "Problem-01" is not.
    for (int i = 1; i <= 40; ++i)
        lines << u"Problem-%1 mit einer längeren Beschreibung, die in der schmalen Spalte über mehrere Zeilen "
                 u"umbricht und die Zeile der Pflegeplanung höher macht"_s.arg(i, 2, 10, QLatin1Char('0'));
    tree.writePlans({{1, 1, 14, {}, lines}});
    ListTerminal terminal(tree.root);
    const auto w = terminal.write(prepareCarePlanTable(terminal.context, 1));
    QVERIFY(w.result.ok);
    // With three pages or more there is at least one page between the first and the last, so the
    // frame is checked there too.
    QVERIFY2(w.result.pageCount >= 3, qPrintable(QString::number(w.result.pageCount)));
    // A4 landscape in points.
    QVERIFY(pdfInfo(w.path, u"Page size"_s).startsWith(u"842 x 595"_s));
    // Date and time come from the fixed clock, SB is the login of the terminal.
    const QString footer = u"ZRB Trovix Pflegedokumentation (c) 2025 | am/von: 10.03.2025 (09:15) / SB"_s;
    const QString resident = u"Betreuter: Müller, Erna - Pflegestufe per 24.02.2025 : Pflegegrad 4"_s;
    for (int i = 0; i < w.pages.size(); ++i) {
        const QString &page = w.pages[i];
        // The texts are listed from top to bottom, because firstMissingInOrder() also fails when
        // one comes too early.
        QStringList expected{u"Pflegeplan (tabellarisch)"_s, u"Mandant:"_s, u"(1) Haus am See"_s, u"Station:"_s,
                             u"Wohnbereich 1"_s, u"Zeitraum:"_s, u"24.02.2025-24.02.2025"_s, resident};
        // The item labels and the plan's two dates stand between the resident line and the column
        // captions, and on the first page only.
        if (i == 0)
            expected << u"AEDL nach Krohwinkel:"_s << u"erfasst am:"_s << u"überprüfen am:"_s;
        // "Problem-" without a number between captions and footer makes sure that each page
        // carries some text of the plan and not just its frame.
        expected << u"Probleme/Bedürfnisse"_s << u"Evaluation"_s << u"Problem-"_s << footer
                 << u"Legende: WW = Wechselwirkungen"_s << u"Seite %1"_s.arg(i + 1);
        const QString missing = firstMissingInOrder(page, expected);
        QVERIFY2(missing.isEmpty(), qPrintable(u"page %1 lacks \"%2\":\n%3"_s.arg(i + 1).arg(missing, page)));
        if (i > 0)
            QVERIFY2(!page.contains(u"erfasst am:"_s), qPrintable(page));
    }
    // Across all pages together no line may be lost at a page break.
    QString all = squeezed(w.all());
    for (int i = 1; i <= 40; ++i)
        QVERIFY(all.contains(u"Problem-%1"_s.arg(i, 2, 10, QLatin1Char('0'))));
}

void TstCarePlanList::nothingToShow_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    // The kinds travel as int, so the enum needs no metatype declaration for the data table.
    const int info = int(shell::MessageKind::Information), warning = int(shell::MessageKind::Warning),
              error = int(shell::MessageKind::Error);
    // There is a plan in the table, but it belongs to resident 2 while the list is asked for
    // resident 1.
    QTest::newRow("no plan") << u"no plan"_s << u"Keine Daten für Anzeige vorhanden!"_s << info;
    QTest::newRow("only a cancelled plan") << u"cancelled"_s << u"Keine Daten für Anzeige vorhanden!"_s << info;
    QTest::newRow("a plan without a date") << u"no date"_s << u"Keine Daten für Anzeige vorhanden!"_s << info;
    // A missing plan table is reported as an error, the two other missing tables as warnings.
    QTest::newRow("plan table missing") << u"no plans"_s << u"Die Datei Pflegeplanung tab. wurde nicht gefunden. Abbruch!"_s
                                        << error;
    QTest::newRow("line table missing") << u"no lines"_s
                                        << u"Die Datei Pflegediagnose/Pflegeplan tabellarisch 2 wurde nicht gefunden."_s
                                        << warning;
    QTest::newRow("resident table missing") << u"no residents"_s
                                            << u"Die Datei Betreutenstamm wurde nicht gefunden. Abbruch."_s << warning;
}

void TstCarePlanList::nothingToShow()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(int, kind);
    PlanTree tree;
    // The setups about missing tables use an ordinary plan that could be listed, so only the
    // missing table can be the reason for stopping.
    if (setup == u"no plan"_s)
        tree.writePlans({{1, 2, 3}});
    else if (setup == u"cancelled"_s)
        tree.writePlans({{1, 1, 3, {}, {u"x"_s}, u"4"_s}});
    else if (setup == u"no date"_s)
        tree.writePlans({{1, 1, 3, {}, {u"x"_s}, {}, true}});
    else
        tree.writePlans({{1, 1, 3}});
    // The tables are removed only now, because writePlans() has just created both plan tables.
    if (setup == u"no plans"_s)
        removeTable(tree.station(), u"PD_PflegPlanV3M.DB"_s);
    if (setup == u"no lines"_s)
        removeTable(tree.station(), u"PD_PflegPlanV3D.DB"_s);
    if (setup == u"no residents"_s)
        removeTable(tree.client(), u"GP_BTRSTAMM.DB"_s);
    ListTerminal terminal(tree.root);
    const PreparedList list = prepareCarePlanTable(terminal.context, 1);
    QVERIFY(!list.ok);
    // Exactly one message is allowed: a second one after the first would fail here. It also makes
    // sure that there is an entry for first() in the next line.
    QCOMPARE(terminal.prompter.texts(), QStringList{message});
    QCOMPARE(int(terminal.prompter.shown.first().kind), kind);
}

// The work table holds one row per listed line with the plan's values beside it.
void TstCarePlanList::workTable()
{
    PlanTree tree;
    // The older plan comes last in the table, so taking simply the last row would give the wrong
    // plan. Expected are the two lines of plan 2 and the one of plan 3.
    tree.writePlans({{2, 1, 14, {1, 2}, {u"A"_s, u"B"_s}}, {3, 1, 14, {}, {u"C"_s}}, {1, 1, 99, {}, {u"alt"_s}}});
    ListTerminal terminal(tree.root);
    QVERIFY(prepareCarePlanTable(terminal.context, 1).ok);
    const QList<data::Record> rows = readAll(terminal.workFolder(), u"SBPPKWTemp.DB"_s);
    QCOMPARE(rows.size(), 3);
    data::PxTable t;
    QVERIFY(t.open(terminal.workFolder(), u"SBPPKWTemp.DB"_s));
    QStringList seen;
    // Reads the rows in the order of the table, so the order is checked as well. Plan 3 has no
    // state in AEDL2, and toInt() turns the blank into 0: "3/1/C/0".
    for (bool ok = t.first(); ok; ok = t.next())
        seen << u"%1/%2/%3/%4"_s.arg(t.value(u"INTERNAL").toInt()).arg(t.value(u"LINE").toInt())
                    .arg(t.value(u"P").toString()).arg(t.value(u"AEDL2").toInt());
    QCOMPARE(seen, (QStringList{u"2/1/A/2"_s, u"2/2/B/2"_s, u"3/1/C/0"_s}));
    // With its index on BNR, INTERNAL and LINE.
    QVERIFY(!QDir(terminal.workFolder()).entryList({u"SBPPKWTemp.XG*"_s}).isEmpty());
}

QTEST_MAIN(TstCarePlanList)
#include "tst_careplanlist.moc"
