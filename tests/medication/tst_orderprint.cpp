// The doctor's order print read back from the written PDF: which orders it lists and
// in which order, what each block says, the resident line on every page, the shading
// that goes on from one print to the next, and what it says when a table is missing.
#include "medfixture.h"
#include "orderremark.h"
#include "workerprocess.h"
#include "pdftools.h"

#include "data/paradox/pxtable.h"
#include "medication/orderprint.h"
#include "printing/bands.h"
#include "printing/lists/workcopy.h"
#include "printing/pdfoutput.h"
#include "residents/residentlist.h"
#include "shell/settings/clientsettings.h"
#include "users/login.h"

#include <QRegularExpression>
#include <QTextDocument>

using namespace trovix;
using namespace trovix::test;
using namespace trovix::medication;
using namespace Qt::StringLiterals;

namespace {

// The "SB" at the end is the loginName that PrintFixture sets; changing one means changing the
// other.
const QString kFooter = u"ZRB Trovix Pflegedokumentation (c) 2025 | am/von: 10.03.2025 (09:15) / SB"_s;

// The pages as pdftotext gives them, with its ligatures ("ﬂ") spelt out again.
QStringList readPages(const QString &path)
{
    QStringList pages = pdfPages(path);
    // NFKC also turns no-break spaces into plain blanks, so the patterns below can be written with
    // ordinary ones.
    for (QString &page : pages)
        page = page.normalized(QString::NormalizationForm_KC);
    return pages;
}

// One row of the medication master. An empty ingredient or category is not written at all, so the
// print meets a field without a value.
struct Master {
    int intnr;
    QString name;
    QString ingredient;
    QString category;
};

// Puts a complete ListContext around the tables of MedFixture. The context and the resident list
// hold plain pointers to members and the log callback captures this, so a fixture must not be
// copied or moved. The members are declared so that context is destroyed before the list it points
// to.
class PrintFixture : public MedFixture {
public:
    PrintFixture()
    {
        // To look at the pages: TROVIX_KEEP_PDF=1 keeps the folder and says where it is.
        if (qEnvironmentVariableIsSet("TROVIX_KEEP_PDF")) {
            out.setAutoRemove(false);
            qInfo("%s", qPrintable(out.path()));
        }
        login.loginName = u"SB"_s;
        login.clientNumber = u"1"_s;
        login.clientShortName = u"Haus am See"_s;
        login.stationShortName = u"Wohnbereich 1"_s;
        residents::ResidentList::Environment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.client = &client;
        // Must exist before writeCareLevels() below, which makes the list load the levels again.
        list = std::make_unique<residents::ResidentList>(env);
        context.session = &session;
        context.messages = &messages;
        context.login = &login;
        context.client = &client;
        context.residents = list.get();
        context.log = [this](const QString &line) { log << line; };
        writeResidents();
        writeCareLevels({{1, -400, u"Pflegegrad 3"_s}});
        // 101 has both ingredient and category, 112 only a category, 113 neither. The rows on
        // master data in whatIsPrinted_data() rely on exactly this, and on 199 not being there.
        writeMaster({{101, u"Metoprolol 47,5 mg"_s, u"Metoprololsuccinat"_s, u"Betablocker"_s},
                     {112, u"Fencheltee"_s, {}, u"Hausmittel"_s},
                     {113, u"Kamillentee"_s, {}, {}}});
    }

    QString clientFolder() const { return root + u"1"_s; }

    // BNR is deliberately distinct from INTNR: resident 1 has BNR 1001. Orders and care levels
    // carry the INTNR in their own BNR column, so a care level with BNR 1 belongs to Müller, Erna.
    // Leaving a number out of `which` makes that resident unknown.
    void writeResidents(const QList<int> &which = {1, 2, 3})
    {
        const QHash<int, QString> names{{1, u"Müller, Erna"_s}, {2, u"Schäfer, Heinrich"_s}, {3, u"Becker, Gertrud"_s}};
        QList<demo::NamedRow> rows;
        for (int intnr : which)
            rows << demo::NamedRow{{u"INTNR"_s, intnr}, {u"BNR"_s, 1000 + intnr}, {u"KBZ"_s, names.value(intnr)},
                                   {u"AKTIV"_s, true}, {u"STATION"_s, 1}};
        QVERIFY(write(demo::tables::gpBtrStamm(), rows, clientFolder()));
    }

    struct Level {
        int bnr;
        // Days relative to the fixture's today; negative values lie in the past.
        int sinceDays;
        QString level;
    };
    // Each level runs to the end of 2099, so only its start decides whether it holds on a date.
    // The list loads again after the write, otherwise a later call in the same test would change
    // the table without the print noticing.
    void writeCareLevels(const QList<Level> &levels)
    {
        QList<demo::NamedRow> rows;
        for (const Level &l : levels)
            rows << demo::NamedRow{{u"BNR"_s, l.bnr}, {u"VON"_s, today().addDays(l.sinceDays)},
                                   {u"BIS"_s, QDate(2099, 12, 31)}, {u"PSTUFE"_s, l.level}};
        QVERIFY(write(demo::tables::gpPstufen(), rows, clientFolder()));
        list->LoadCareLevels(true);
    }

    void writeMaster(const QList<Master> &master)
    {
        QList<demo::NamedRow> rows;
        for (const Master &m : master) {
            demo::NamedRow row{{u"INTNR"_s, m.intnr}, {u"Medikament"_s, m.name}};
            if (!m.ingredient.isEmpty())
                row.append({u"Wirkstoff"_s, m.ingredient});
            if (!m.category.isEmpty())
                row.append({u"MedKategorie"_s, m.category});
            rows << row;
        }
        QVERIFY(write(demo::tables::gpMedStamm(), rows, clientFolder()));
    }

    // Deletes every file with this base name, so the table goes together with its index and memo
    // files. Case is ignored because names are passed in different spellings, such as
    // GP_BTRSTAMM.DB and GP_MedStamm.DB. When nothing matches, nothing is reported.
    void removeClientTable(const QString &fileName)
    {
        const QString base = QFileInfo(fileName).completeBaseName();
        for (const QString &entry : QDir(clientFolder()).entryList(QDir::Files)) {
            if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
                QVERIFY(QFile::remove(QDir(clientFolder()).filePath(entry)));
        }
    }

    // The print of resident `intnr` written as a PDF; `pages` empty when none was made.
    struct Printed {
        printlists::PreparedList list;
        printing::PdfResult result;
        QString path;
        QStringList pages;
        QString all() const { return pages.join(u'\f'); }
    };
    // A failed preparation returns early with an empty path and a default result, so tests that
    // expect failure look at list.ok first. Otherwise each print gets a file of its own,
    // order-1.pdf, order-2.pdf and so on, and an earlier print can still be read after a later
    // one.
    Printed print(int intnr = 1)
    {
        Printed p;
        p.list = prepareCurrentOrders(context, intnr);
        if (!p.list.ok)
            return p;
        p.path = out.filePath(u"order-%1.pdf"_s.arg(++m_prints));
        p.result = printing::writePdf(p.list.printout, *p.list.rows, p.path);
        // A print without pages leaves no file behind, so there is nothing to read back.
        if (p.result.ok && p.result.pageCount > 0)
            p.pages = readPages(p.path);
        return p;
    }

    QTemporaryDir out;
    users::CurrentLogin login;
    shell::ClientSettings client;
    std::unique_ptr<residents::ResidentList> list;
    printlists::ListContext context;
    QStringList log;

private:
    int m_prints = 0;
};

// The plain order the tests vary. Its medId 101 is in the master, so whatever the name, the
// ingredient "(Metoprololsuccinat)" is printed after it unless a test sets another medId.
OrderSpec order(const QString &name, const QString &group = u"A"_s)
{
    OrderSpec o;
    o.medikament = name;
    o.group = group;
    o.medId = u"101"_s;
    o.kuerzel = u"SB"_s;
    return o;
}

// The line of `text` that holds `needle`, empty when there is none.
QString lineWith(const QString &text, const QString &needle)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.contains(needle))
            return line;
    }
    return {};
}

} // namespace

class TstOrderPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whatIsPrinted_data();
    void whatIsPrinted();
    void filterToTheLetter();
    void repetitionTexts_data();
    void repetitionTexts();
    void intermediateDoses_data();
    void intermediateDoses();
    void residentLine_data();
    void residentLine();
    void residentLineAndFooterOnEveryPage();
    void missingTables_data();
    void missingTables();
    void noLiveOrdersGiveNoPages();
    void shadingGoesOnFromPrintToPrint();
    void narcoticCellIsRed();
    void remarksAsStored_data();
    void remarksAsStored();
    void readsTheWorkCopyNotTheLiveTable();
    void listWhileAnotherProcessAppends();
};

void TstOrderPrint::whatIsPrinted_data()
{
    QTest::addColumn<QList<OrderSpec>>("orders");
    // In this order over the whole document.
    QTest::addColumn<QStringList>("shown");
    // Searched for in the whole document, so a text listed here must not occur in a caption or in
    // another order either.
    QTest::addColumn<QStringList>("absent");
    // Patterns that one line of the document must match.
    QTest::addColumn<QStringList>("lines");

    {
        OrderSpec stopped = order(u"Abgesetzt-Med"_s);
        stopped.stoppedBy = u"Dr. Weber"_s;
        OrderSpec expired = order(u"Abgelaufen-Med"_s);
        // Yesterday, 09.03.2025, is over, while an end of today still counts: the order ending on
        // 10.03.2025 has to be printed with that date.
        expired.bisOffset = -1;
        OrderSpec cancelled = order(u"Storniert-Med"_s);
        cancelled.storno = u"17"_s;
        OrderSpec endsToday = order(u"Heute-Ende-Med"_s);
        endsToday.bisOffset = 0;
        OrderSpec open = order(u"Offen-Med"_s);
        OrderSpec other = order(u"Fremd-Med"_s);
        other.bnr = 2;
        QTest::newRow("stopped, expired, cancelled and other residents' orders left out")
            << QList<OrderSpec>{stopped, expired, cancelled, endsToday, open, other}
            << QStringList{u"Heute-Ende-Med"_s, u"Offen-Med"_s}
            << QStringList{u"Abgesetzt-Med"_s, u"Abgelaufen-Med"_s, u"Storniert-Med"_s, u"Fremd-Med"_s}
            << QStringList{u"Heute-Ende-Med.*10\\.03\\.2025"_s};
    }
    {
        OrderSpec sentinel = order(u"Ohne-Ende-Med"_s);
        // The filter lets through any end up to 01.01.1900. Such an order is listed as open, and
        // the date itself must not appear.
        sentinel.bis = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("an end of 01.01.1900 is no end") << QList<OrderSpec>{sentinel} << QStringList{u"Ohne-Ende-Med"_s}
                                                        << QStringList{u"01.01.1900"_s} << QStringList{};
    }
    QTest::newRow("groups A, C, E, G, I with their captions")
        << QList<OrderSpec>{order(u"I-Med"_s, u"I"_s), order(u"G-Med"_s, u"G"_s), order(u"E-Med"_s, u"E"_s),
                            order(u"C-Med"_s, u"C"_s), order(u"A-Med"_s, u"A"_s)}
        << QStringList{u"Medikation (allg.)"_s, u"A-Med"_s, u"Bedarfsmedikation"_s, u"C-Med"_s, u"Injektionen"_s,
                       u"E-Med"_s, u"Tropfen"_s, u"G-Med"_s, u"sonstige"_s, u"I-Med"_s}
        << QStringList{u"Medikamentengruppe"_s} << QStringList{};
    // The empty group sorts first and has no caption before it, so the default
    // "Medikamentengruppe" stands there. B comes after A and therefore repeats "Medikation
    // (allg.)".
    QTest::newRow("an unknown group keeps the caption before it")
        << QList<OrderSpec>{order(u"B-Med"_s, u"B"_s), order(u"A-Med"_s, u"A"_s), order(u"Ohne-Med"_s, QString())}
        << QStringList{u"Medikamentengruppe"_s, u"Ohne-Med"_s, u"Medikation (allg.)"_s, u"A-Med"_s,
                       u"Medikation (allg.)"_s, u"B-Med"_s}
        << QStringList{} << QStringList{};
    {
        OrderSpec asNeeded = order(u"Paracetamol 500 mg"_s, u"C"_s);
        // For an as-needed order the first three doses are the single dose, the maximum per
        // administration and the maximum per day: 1, 2 and 4 come back in the dosing row in that
        // order.
        asNeeded.doses = {u"1"_s, u"2"_s, u"4"_s};
        asNeeded.indication = u"Schmerzen, Fieber"_s;
        // A repetition is set on purpose: "tägl." is in the absent list, because as-needed orders
        // print no repetition text.
        asNeeded.intervall = u"T"_s;
        asNeeded.tage = u"1"_s;
        OrderSpec withoutIndication = order(u"Lorazepam 0,5 mg"_s, u"C"_s);
        withoutIndication.doses = {u"1"_s, u"1"_s, u"2"_s};
        QTest::newRow("as-needed: main row, dosing row, indication only when given")
            << QList<OrderSpec>{asNeeded, withoutIndication}
            << QStringList{u"Paracetamol 500 mg"_s, u"Dosis bei Bedarf"_s, u"Indikationsgrund"_s, u"Schmerzen, Fieber"_s,
                           u"Lorazepam 0,5 mg"_s, u"Dosis bei Bedarf"_s}
            << QStringList{u"tägl."_s, u"Zwischengaben:"_s}
            << QStringList{u"Dosis bei Bedarf +1 +max\\. pro Gabe +2 +max\\. Dosis pro Tag +4"_s,
                           u"Dosis bei Bedarf +1 +max\\. pro Gabe +1 +max\\. Dosis pro Tag +2"_s};
    }
    {
        OrderSpec once = order(u"Lorazepam 0,5 mg"_s, u"C"_s);
        QTest::newRow("no indication row without an indication")
            << QList<OrderSpec>{once} << QStringList{u"Dosis bei Bedarf"_s} << QStringList{u"Indikationsgrund"_s}
            << QStringList{};
    }
    {
        // Three ways to have no ingredient: no master row for 199, a row without the field for 112
        // and 113, and an id that is not a number. In each case the brackets are left out, and a
        // missing category prints as "-".
        OrderSpec noMaster = order(u"Melperon 25 mg"_s);
        noMaster.medId = u"199"_s;
        OrderSpec noIngredient = order(u"Fencheltee"_s);
        noIngredient.medId = u"112"_s;
        OrderSpec neither = order(u"Kamillentee"_s);
        neither.medId = u"113"_s;
        OrderSpec badId = order(u"Pantoprazol 40 mg"_s);
        badId.medId = u"abc"_s;
        OrderSpec master = order(u"Metoprolol 47,5 mg"_s);
        QTest::newRow("medication master data")
            << QList<OrderSpec>{noMaster, noIngredient, neither, badId, master}
            << QStringList{u"Metoprolol 47,5 mg (Metoprololsuccinat)"_s}
            << QStringList{u"Melperon 25 mg ("_s, u"Fencheltee ("_s, u"Kamillentee ("_s, u"Pantoprazol 40 mg ("_s}
            << QStringList{u"Melperon 25 mg +1 .* - +SB"_s, u"Fencheltee +1 .* Hausmittel +SB"_s,
                           u"Kamillentee +1 .* - +SB"_s, u"Pantoprazol 40 mg +1 .* - +SB"_s,
                           u"Metoprolol 47,5 mg \\(Metoprololsuccinat\\) +1 .* Betablocker +SB"_s};
    }
    {
        OrderSpec full = order(u"Metoprolol 47,5 mg"_s);
        // The four doses fill the morning, noon, evening and night columns in this order. Counted
        // from 10.03.2025, an offset of -20 gives 18.02.2025 and +30 gives 09.04.2025, the dates
        // in the pattern.
        full.doses = {u"1"_s, u"1/2"_s, u"1"_s, u"2"_s};
        full.vonOffset = -20;
        full.bisOffset = 30;
        full.kuerzel = u"SB"_s;
        full.doctor = u"Dr. Hartmann"_s;
        full.einheit = u"Tbl."_s;
        full.remark = u"Puls vor der Gabe messen"_s;
        QTest::newRow("main row, unit, doctor and remarks")
            << QList<OrderSpec>{full} << QStringList{u"Bemerkungen:"_s, u"Puls vor der Gabe messen"_s}
            << QStringList{u"Zwischengaben:"_s}
            << QStringList{u"18\\.02\\.2025 +Metoprolol 47,5 mg \\(Metoprololsuccinat\\) +1 +1/2 +1 +2 +09\\.04\\.2025 +Tbl\\. "
                           u"+Betablocker +SB +Dr\\. Hartmann"_s};
    }
    {
        OrderSpec weekly = order(u"Vitamin D3"_s);
        weekly.intervall = u"W"_s;
        weekly.tage = u"2"_s;
        OrderSpec days = order(u"Fentanyl-Pflaster"_s);
        days.intervall = u"W"_s;
        days.weekdays = {1, 4};
        QTest::newRow("the weekly texts") << QList<OrderSpec>{weekly, days}
                                          << QStringList{u"Vitamin D3"_s, u"wöch. alle 2 Wochen"_s,
                                                         u"Fentanyl-Pflaster"_s, u"wöch. (Mo,Do)"_s}
                                          << QStringList{} << QStringList{u"Vitamin D3 .*wöch\\. alle 2 Wochen"_s,
                                                                          u"Fentanyl-Pflaster .*wöch\\. \\(Mo,Do\\)"_s};
    }
}

// Each data row gets a fresh fixture, so no order or message is carried over from the row before.
void TstOrderPrint::whatIsPrinted()
{
    TROVIX_NEED_POPPLER();
    QFETCH(QList<OrderSpec>, orders);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, lines);
    PrintFixture f;
    f.writeOrders(orders);
    const auto p = f.print();
    QVERIFY(p.list.ok);
    QVERIFY2(p.result.ok, qPrintable(p.result.error));
    // All cases fit on one page, so page headers and repeated captions cannot upset the expected
    // sequence.
    QCOMPARE(p.result.pageCount, 1);
    const QString all = p.all();
    // Empty when all texts were found one after the other; otherwise it is the first one that was
    // not, which the failure message then names.
    const QString missing = firstMissingInOrder(all, shown);
    QVERIFY2(missing.isEmpty(), qPrintable(u"\"%1\" missing or out of order:\n%2"_s.arg(missing, all)));
    for (const QString &text : absent)
        QVERIFY2(!all.contains(text), qPrintable(u"\"%1\" printed:\n%2"_s.arg(text, all)));
    // Each line is matched on its own and the pattern is not anchored, so a pattern proves that
    // its values stand in the same printed row, whatever is printed before or after them.
    for (const QString &pattern : lines) {
        const QRegularExpression re(pattern);
        bool found = false;
        for (const QString &line : all.split(u'\n'))
            found = found || re.match(line).hasMatch();
        QVERIFY2(found, qPrintable(u"no line matches \"%1\":\n%2"_s.arg(pattern, all)));
    }
    // Missing master rows and unknown groups must not lead to a message; the prompter has to stay
    // silent.
    QVERIFY2(f.prompter.texts().isEmpty(), qPrintable(f.prompter.texts().join(u'\n')));
}

void TstOrderPrint::filterToTheLetter()
{
    // Compared character by character, with the dates in quotes as dd.MM.yyyy. There is no
    // condition on cancelled orders in it; that they are left out is checked by the print in
    // whatIsPrinted().
    QCOMPARE(orderPrintFilter(17, QDate(2026, 12, 12)),
             u"(BNR=17) and (ABGESETZTARZTNAME='') and ((BIS<='01.01.1900') or (BIS>='12.12.2026'))"_s);
    // The second argument is the caption in force so far. The unknown X keeps it, while E replaces
    // it with its own.
    QCOMPARE(orderGroupCaption(u"X"_s, u"Tropfen"_s), u"Tropfen"_s);
    QCOMPARE(orderGroupCaption(u"E"_s, u"Tropfen"_s), u"Injektionen"_s);
}

void TstOrderPrint::repetitionTexts_data()
{
    QTest::addColumn<QString>("intervall");
    QTest::addColumn<QString>("tage");
    QTest::addColumn<QList<int>>("weekdays");
    QTest::addColumn<QString>("expected");
    // A step of 1 lists all seven weekdays although none is set on the order. With a step of 3 the
    // brackets are missing.
    QTest::newRow("daily every day") << u"T"_s << u"1"_s << QList<int>{}
                                     << u"tägl. alle 1 Tage (Mo,Di,Mi,Do,Fr,Sa,So)"_s;
    QTest::newRow("daily every third day") << u"T"_s << u"3"_s << QList<int>{} << u"tägl. alle 3 Tage"_s;
    QTest::newRow("daily without a step") << u"T"_s << QString() << QList<int>{} << u"tägl."_s;
    QTest::newRow("weekly every second week") << u"W"_s << u"2"_s << QList<int>{} << u"wöch. alle 2 Wochen"_s;
    QTest::newRow("weekly on Monday and Thursday") << u"W"_s << QString() << QList<int>{1, 4} << u"wöch. (Mo,Do)"_s;
    // The days are given as 7, 3 and come out in the order of the week, "Mi,So".
    QTest::newRow("weekly, step and days") << u"W"_s << u"1"_s << QList<int>{7, 3} << u"wöch. alle 1 Wochen (Mi,So)"_s;
    // Without a known kind neither the step nor the weekdays produce any text, even though both
    // are set here.
    QTest::newRow("no repetition") << QString() << u"2"_s << QList<int>{1} << QString();
    QTest::newRow("unknown kind") << u"M"_s << u"2"_s << QList<int>{1} << QString();
}

void TstOrderPrint::repetitionTexts()
{
    QFETCH(QString, intervall);
    QFETCH(QString, tage);
    QFETCH(QList<int>, weekdays);
    QFETCH(QString, expected);
    MedFixture f;
    OrderSpec o;
    o.intervall = intervall;
    o.tage = tage;
    o.weekdays = weekdays;
    f.writeOrders({o});
    // repetitionText() reads the record the table stands on, so the table is opened and moved to
    // its only order first. No print is involved, which is why a plain MedFixture is enough.
    data::PxTable t;
    QVERIFY(t.open(f.stationFolder(), u"PD_ARZTVER.DB"_s));
    QVERIFY(t.first());
    QCOMPARE(repetitionText(t), expected);
}

void TstOrderPrint::intermediateDoses_data()
{
    QTest::addColumn<QStringList>("doses");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QString>("row");
    // The first two doses count as empty, and their times 07:00 and 09:00 must vanish with them.
    // The third prints as "1 (08:00)" without seconds, the fourth has no time and prints as a bare
    // "2". The captions of all four stay.
    QTest::newRow("dash and zero left empty, times behind doses")
        << QStringList{u"-"_s, u"0"_s, u"1"_s, u"2"_s} << QStringList{u"07:00:00"_s, u"09:00:00"_s, u"08:00:00"_s, QString()}
        << u"Zwischengaben: +Z-Gabe 1 +Z-Gabe 2 +Z-Gabe 3 +1 \\(08:00\\) +Z-Gabe 4 +2\\s*$"_s;
    QTest::newRow("one dose at its time") << QStringList{u"1/2"_s, QString(), QString(), QString()}
                                          << QStringList{u"14:30:00"_s} << u"Z-Gabe 1 +1/2 \\(14:30\\) +Z-Gabe 2 +Z-Gabe 3 +Z-Gabe 4\\s*$"_s;
    // A blank counts as empty too, and a time alone does not bring the row about.
    QTest::newRow("all four empty: no row") << QStringList{u"-"_s, u"0"_s, QString(), u" "_s}
                                            << QStringList{u"08:00:00"_s} << QString();
}

void TstOrderPrint::intermediateDoses()
{
    TROVIX_NEED_POPPLER();
    QFETCH(QStringList, doses);
    QFETCH(QStringList, times);
    QFETCH(QString, row);
    PrintFixture f;
    OrderSpec o = order(u"Levodopa 100 mg"_s);
    // The first four doses belong to the main row, the four appended ones are Z-Gabe 1 to 4.
    o.doses = QStringList{u"1"_s, QString(), u"1"_s, QString()} + doses;
    o.times = times;
    f.writeOrders({o});
    const auto p = f.print();
    QVERIFY(p.result.ok);
    const QString all = p.all();
    // An empty pattern means that the whole row must be missing, captions included.
    if (row.isEmpty()) {
        QVERIFY2(!all.contains(u"Zwischengaben:"_s), qPrintable(all));
        QVERIFY(!all.contains(u"Z-Gabe"_s));
    } else {
        const QString line = lineWith(all, u"Zwischengaben:"_s);
        QVERIFY2(QRegularExpression(row).match(line).hasMatch(), qPrintable(all));
    }
    // The intermediate doses never stand in the main row.
    QVERIFY(!lineWith(all, u"Levodopa"_s).contains(u"Z-Gabe"_s));
}

void TstOrderPrint::residentLine_data()
{
    QTest::addColumn<bool>("kz2");
    QTest::addColumn<int>("levelSince");      // days from today; 0: no care level at all
    QTest::addColumn<int>("datum");           // DATUM of the first listed order; kNoDate blank
    QTest::addColumn<QString>("line");
    const QString name = u"Betreuter: Müller, Erna"_s;
    // The offset of -31 from 10.03.2025 gives 07.02.2025. The level has held for 400 days by then,
    // so it is printed with that date.
    QTest::newRow("KZ2 with a care level") << true << -400 << -31
                                           << name + u" - Pflegestufe per 07.02.2025 : Pflegegrad 3"_s;
    QTest::newRow("KZ2 off") << false << -400 << -31 << name;
    // This level begins on 28.02.2025, after the order's date of 07.02.2025, so the line ends with
    // the name.
    QTest::newRow("KZ2, no care level for the date") << true << -10 << -31 << name;
    QTest::newRow("KZ2, no care level at all") << true << 0 << -31 << name;
    // The cast is needed because the column is declared as int and QTest insists on exactly that
    // type.
    QTest::newRow("KZ2, the order has no date") << true << -400 << int(OrderSpec::kNoDate) << name;
}

void TstOrderPrint::residentLine()
{
    TROVIX_NEED_POPPLER();
    QFETCH(bool, kz2);
    QFETCH(int, levelSince);
    QFETCH(int, datum);
    QFETCH(QString, line);
    PrintFixture f;
    // Only the 2 differs between the two lists; 14 is set in both, so it cannot be the reason for
    // a difference.
    f.writeStation(kz2 ? QList<int>{2, 14} : QList<int>{14});
    // The table is not left empty: it holds a level of resident 2, which must not show up in the
    // line of resident 1.
    if (levelSince == 0)
        f.writeCareLevels({{2, -400, u"Pflegegrad 5"_s}});
    else
        f.writeCareLevels({{1, levelSince, u"Pflegegrad 3"_s}});
    // The date of the care level is that of the first order listed: group A before C.
    OrderSpec asNeeded = order(u"Bedarf-Med"_s, u"C"_s);
    // This order lies on 08.03.2025 and is written first. A print that took the date from it would
    // find the level that began ten days ago and show it in the rows that expect none.
    asNeeded.datumOffset = -2;
    OrderSpec regular = order(u"Regel-Med"_s);
    regular.datumOffset = datum;
    f.writeOrders({asNeeded, regular});
    const auto p = f.print();
    QVERIFY(p.result.ok);
    const QString shown = lineWith(p.all(), u"Verordnung für:"_s);
    // Takes everything after the caption and compares it in full, so a leftover " - Pflegestufe"
    // without a level would fail too.
    QCOMPARE(shown.section(u"Verordnung für:"_s, 1).trimmed(), line);
}

// Sixty orders with their intermediate doses and remarks run over three pages: every
// page has the column header, repeats "Verordnung für:" with the resident line below
// it, and carries the print footer and its number; no order is parted from its rows.
void TstOrderPrint::residentLineAndFooterOnEveryPage()
{
    TROVIX_NEED_POPPLER();
    PrintFixture f;
    f.writeStation({2, 14});
    QList<OrderSpec> orders;
    // Every ninth order is as-needed, every third has an intermediate dose and every fourth a
    // remark, so blocks of different height meet the page ends; Med-36 has all three. The number
    // of pages checked below depends on this mix.
    for (int i = 1; i <= 45; ++i) {
        // Two digits with a leading zero, as in Med-07, because the pattern that collects the
        // names below wants exactly two.
        OrderSpec o = order(u"Med-%1"_s.arg(i, 2, 10, QLatin1Char('0')), i % 9 == 0 ? u"C"_s : u"A"_s);
        o.datumOffset = -31;
        if (i % 3 == 0) {
            // The fifth entry is the first intermediate dose; for the as-needed orders the first
            // three are read as their dosing values.
            o.doses = {u"1"_s, QString(), QString(), QString(), u"1"_s};
            o.times = {u"10:00:00"_s};
        }
        if (i % 4 == 0)
            o.remark = u"Hinweis zu Med-%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        orders << o;
    }
    f.writeOrders(orders);
    const auto p = f.print();
    QVERIFY(p.result.ok);
    QCOMPARE(p.result.pageCount, 3);
    QCOMPARE(p.pages.size(), 3);
    const QString resident = u"Betreuter: Müller, Erna - Pflegestufe per 07.02.2025 : Pflegegrad 3"_s;
    // Kept across all pages, so an order printed at the end of one page and again on the next is
    // found as a duplicate.
    QSet<QString> listed;
    for (int i = 0; i < 3; ++i) {
        const QString &page = p.pages[i];
        const QString missing = firstMissingInOrder(
            page, {u"ärztliche Verordnungen (aktuelle Medikamente)"_s, u"Mandant:"_s, u"(1) Haus am See"_s,
                   u"gültig von"_s, u"Verabreichung alle"_s, u"Verordnung für:"_s, resident, u"Med-"_s, kFooter,
                   u"Seite %1"_s.arg(i + 1)});
        QVERIFY2(missing.isEmpty(), qPrintable(u"page %1 lacks \"%2\":\n%3"_s.arg(i + 1).arg(missing, page)));
        // What follows the resident line is an order's main row or a group caption,
        // never the rest of an order from the page before.
        const QString after = page.section(resident, 1);
        // The first order name after the resident line. A remark such as "Hinweis zu Med-04" also
        // contains "Med-", but its caption "Bemerkungen:" stands before it, so a remark carried
        // over to a new page still fails the check.
        const qsizetype med = after.indexOf(u"Med-"_s);
        for (const QString &child : {u"Zwischengaben:"_s, u"Bemerkungen:"_s, u"Dosis bei Bedarf"_s})
            QVERIFY2(after.indexOf(child) < 0 || after.indexOf(child) > med, qPrintable(page));
        // The part before the name excludes the mention in a remark, "Hinweis zu Med-04", which
        // would otherwise count the order twice.
        const QRegularExpression name(u"(?<!zu )Med-(\\d\\d)"_s);
        for (auto it = name.globalMatch(page); it.hasNext();) {
            const QString n = it.next().captured(1);
            QVERIFY2(!listed.contains(n), qPrintable(u"Med-"_s + n + u" twice"_s));
            listed << n;
        }
    }
    QCOMPARE(listed.size(), 45);
}

// The messages are compared as a complete list, in the order in which they appear.
void TstOrderPrint::missingTables_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    const QString orders = u"Die Datei ärztliche Verordnungen wurde nicht gefunden. Abbruch!"_s;
    // The second message about the orders names no file, which leaves two blanks in the text.
    const QString twoBlanks = u"Die Datei  wurde nicht gefunden. Abbruch."_s;
    const QString residents = u"Die Datei Betreutenstamm wurde nicht gefunden. Abbruch!"_s;
    QTest::newRow("order table missing") << u"orders"_s << QStringList{orders, twoBlanks};
    QTest::newRow("resident table missing") << u"residents"_s << QStringList{residents};
    // The check does not stop at the first missing table: the residents are reported after both
    // messages about the orders.
    QTest::newRow("both missing") << u"both"_s << QStringList{orders, twoBlanks, residents};
    // A table that cannot be copied is reported first as a failed consolidation and then in the
    // same way as a missing one.
    QTest::newRow("order table cannot be copied")
        << u"damaged"_s << QStringList{printlists::consolidationFailedText(), orders, twoBlanks};
    QTest::newRow("resident not in the resident table")
        << u"no resident row"_s << QStringList{u"Betreuter Nr. 1 wurde in der Datei Betreutenstamm nicht gefunden. Abbruch!"_s};
}

void TstOrderPrint::missingTables()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    PrintFixture f;
    f.writeOrders({order(u"Metoprolol 47,5 mg"_s)});
    if (fault == u"orders"_s || fault == u"both"_s)
        f.removeTable(u"PD_ARZTVER.DB"_s);
    if (fault == u"residents"_s || fault == u"both"_s)
        f.removeClientTable(u"GP_BTRSTAMM.DB"_s);
    // The file exists but its 4096 equal bytes are no table, so it is the copying that fails and
    // not the search for the file.
    if (fault == u"damaged"_s)
        QVERIFY(writeBytes(f.stationFolder() + u"/PD_ARZTVER.DB"_s, QByteArray(4096, '\x11')));
    if (fault == u"no resident row"_s)
        f.writeResidents({2, 3});
    const auto p = f.print();
    QVERIFY(!p.list.ok);
    QCOMPARE(f.prompter.texts(), messages);
    // The text of the failed consolidation is left out because its kind is not fixed here; the
    // others must all be warnings.
    for (const shell::Message &m : f.prompter.shown) {
        if (m.text != printlists::consolidationFailedText())
            QCOMPARE(m.kind, shell::MessageKind::Warning);
    }
}

// An empty list is a success and not an error: the preparation and the PDF both report ok, with 0
// pages, no file and no message.
void TstOrderPrint::noLiveOrdersGiveNoPages()
{
    PrintFixture f;
    OrderSpec stopped = order(u"Abgesetzt-Med"_s);
    stopped.stoppedBy = u"Dr. Weber"_s;
    OrderSpec other = order(u"Fremd-Med"_s);
    other.bnr = 2;
    f.writeOrders({stopped, other});
    // The master data are not there either: nothing is said about them.
    f.removeClientTable(u"GP_MedStamm.DB"_s);
    const auto p = f.print();
    QVERIFY(p.list.ok);
    QVERIFY(p.result.ok);
    QCOMPARE(p.result.pageCount, 0);
    QVERIFY(!QFileInfo::exists(p.path));
    QCOMPARE(f.prompter.texts(), QStringList());
}

// Main rows are white and silver in turn, as-needed rows are never shaded, and the
// next print of the run goes on with the colour after the last one.
void TstOrderPrint::shadingGoesOnFromPrintToPrint()
{
    TROVIX_NEED_POPPLER();
    PrintFixture f;
    f.writeOrders({order(u"Eins-Med"_s), order(u"Zwei-Med"_s), order(u"Bedarf-Med"_s, u"C"_s), order(u"Drei-Med"_s, u"E"_s)});
    // The counter is shared by all prints of the process and has moved on with the tests run
    // before. Everything below is therefore counted from this value and not from zero.
    const qint64 before = TPrintArztVerord::rowShading()->count();
    const auto first = f.print();
    QVERIFY(first.result.ok);
    f.writeOrders({order(u"Vier-Med"_s), order(u"Fünf-Med"_s)});
    const auto second = f.print();
    QVERIFY(second.result.ok);
    // Six orders are printed but only five counted, because Bedarf-Med takes no turn.
    QCOMPARE(TPrintArztVerord::rowShading()->count(), before + 5);

    const QColor white(Qt::white), silver(192, 192, 192);
    // An odd count is white, an even one silver. Starting from 0, Eins is white, Zwei silver, Drei
    // white again in spite of the as-needed row between, and the second print continues with Vier
    // silver and Fünf white.
    auto expected = [&](int n) { return (before + n) % 2 ? white : silver; };
    constexpr int dpi = 100;
    struct Sample {
        const decltype(first) *print;
        QString word;
        QColor colour;
    };
    const QList<Sample> samples = {{&first, u"Eins-Med"_s, expected(1)},
                                   {&first, u"Zwei-Med"_s, expected(2)},
                                   {&first, u"Bedarf-Med"_s, white},
                                   {&first, u"Drei-Med"_s, expected(3)},
                                   {&second, u"Vier-Med"_s, expected(4)},
                                   {&second, u"Fünf-Med"_s, expected(5)}};
    for (const Sample &s : samples) {
        const QImage image = pdfPageImage(s.print->path, 1, dpi);
        QVERIFY(!image.isNull());
        // The position of the word gives the height of its row; 0 or less means that it was not
        // found on the page.
        const double y = middleOf(pdfWords(s.print->path), s.word);
        QVERIFY2(y > 0, qPrintable(s.word));
        // The colour that prevails across the row is taken, since single pixels may belong to
        // letters or lines.
        const QColor seen = majorityColour(image, 11, 286, y, dpi);
        QVERIFY2(seen == s.colour, qPrintable(u"%1: %2, not %3"_s.arg(s.word, seen.name(), s.colour.name())));
    }
}

void TstOrderPrint::narcoticCellIsRed()
{
    TROVIX_NEED_POPPLER();
    PrintFixture f;
    OrderSpec narcotic = order(u"Oxycodon-Med"_s);
    narcotic.btm = true;
    OrderSpec asNeeded = order(u"Morphin-Med"_s, u"C"_s);
    asNeeded.btm = true;
    f.writeOrders({narcotic, order(u"Ohne-BTM-Med"_s), asNeeded});
    const auto p = f.print();
    QVERIFY(p.result.ok);
    constexpr int dpi = 150;
    const QImage image = pdfPageImage(p.path, 1, dpi);
    const QList<PdfWord> words = pdfWords(p.path);
    // The cell lies 202 to 211 mm from the left margin of 10 mm.
    for (const auto &[word, red] : {std::pair{u"Oxycodon-Med"_s, true}, {u"Ohne-BTM-Med"_s, false}, {u"Morphin-Med"_s, true}}) {
        // With the margin of 10 mm the cell runs from 212 to 221 mm; half a millimetre is left out
        // on each side to keep its borders out of the sample.
        const QColor seen = majorityColour(image, 212.5, 220.5, middleOf(words, word) - 1.6, dpi);
        // Works both ways: the two narcotics must be red, and the order between them must not be.
        QVERIFY2((seen == QColor(Qt::red)) == red, qPrintable(word + u": "_s + seen.name()));
    }
}

// Remarks as the main program stores them: RTF prints formatted (the italic word in an
// oblique face of the print's font), never its control words; RTF the reader does not
// fully understand, and plain text, print as plain text.
void TstOrderPrint::remarksAsStored_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("italic");

    const QString head = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}"
                         u"\\viewkind4\\uc1\\pard\\f0\\fs16 "_s;
    // The escapes \'fc and \'df are ü and ß in code page 1252. Of two blanks after a control word
    // the first only ends it, so the printed text has one.
    QTest::newRow("RTF") << head + u"Puls \\b vor\\b0  der \\i Gabe\\i0  messen, F\\'fc\\'dfe hoch\\par\r\n}"_s
                         << u"Puls vor der Gabe messen, Füße hoch"_s << true;
    // Because of the picture group the remark falls back to plain text: the words are kept, the
    // italics of "links" and the picture data are not.
    QTest::newRow("RTF with a picture")
        << head + u"Wunde \\i links\\i0  {\\*\\shppict{\\pict\\pngblip 89504e47}}siehe Foto\\par\r\n}"_s
        << u"Wunde links siehe Foto"_s << false;
    QTest::newRow("plain text") << u"Puls vor der Gabe messen"_s << u"Puls vor der Gabe messen"_s << false;
}

void TstOrderPrint::remarksAsStored()
{
    TROVIX_NEED_POPPLER();
    QFETCH(QString, remark);
    QFETCH(QString, printed);
    QFETCH(bool, italic);
    PrintFixture f;
    OrderSpec o = order(u"Metoprolol 47,5 mg"_s);
    o.remark = remark;
    f.writeOrders({o});
    const auto p = f.print();
    QVERIFY2(p.result.ok, qPrintable(p.result.error));
    const QString text = squeezed(p.all());
    QVERIFY2(text.contains(squeezed(u"Bemerkungen: "_s + printed)), qPrintable(p.all()));
    // These pieces come from the RTF head, the font table and the picture; a single one of them on
    // the page means that raw RTF was printed.
    for (const QString &control : {u"rtf1"_s, u"fs16"_s, u"fonttbl"_s, u"MS Sans Serif"_s, u"pngblip"_s, u"\\"_s})
        QVERIFY2(!p.all().contains(control), qPrintable(control + u" printed:\n"_s + p.all()));
    const QStringList fonts = pdfFonts(p.path);
    // Looks at the fonts of the whole document, so the test also relies on nothing else in the
    // print being oblique; otherwise the cases expecting none would fail.
    const bool oblique = std::any_of(fonts.begin(), fonts.end(), [](const QString &row) { return row.contains(u"Oblique"_s); });
    QVERIFY2(oblique == italic, qPrintable(fonts.join(u'\n')));
}

// The print reads the copy the consolidation made: an order appended to the live table
// after the copy was taken is not in it.
void TstOrderPrint::readsTheWorkCopyNotTheLiveTable()
{
    TROVIX_NEED_POPPLER();
    PrintFixture f;
    f.writeOrders({order(u"Erste-Med"_s)});
    printlists::PreparedList list;
    {
        // The constructor takes the copy and prepare() reads it, so the append has to stand
        // between the two. The print object is gone before the PDF is written: the prepared list
        // must hold all it needs itself.
        TPrintArztVerord print(f.context, 1);
        QVERIFY(!print.failed());
        f.append(u"PD_ARZTVER.DB"_s, MedFixture::orderRow(order(u"Spaeter-Med"_s), 99, f.today()));
        list = print.prepare();
    }
    QVERIFY(list.ok);
    const QString path = f.out.filePath(u"copy.pdf"_s);
    QVERIFY(printing::writePdf(list.printout, *list.rows, path).ok);
    const QString all = readPages(path).join(u'\f');
    QVERIFY(all.contains(u"Erste-Med"_s));
    QVERIFY(!all.contains(u"Spaeter-Med"_s));
    QVERIFY(QFileInfo::exists(f.root + u"work/PD_ARZTVER.DB"_s));
    // Shows that the second order did reach the live table; without this its absence from the
    // print would prove nothing.
    QCOMPARE(f.rows(u"PD_ARZTVER.DB"_s).size(), 2);
}

// Prints taken again and again while a second process appends orders with remarks of
// every length to the live table: each print lists whole orders only (every remark is
// the one its order was written with), none from an append that was only half made, no
// order missing before the last one listed, and no fewer orders than the table had
// before and no more than it had after.
void TstOrderPrint::listWhileAnotherProcessAppends()
{
    // Works on the prepared rows and writes no PDF, which makes each round short enough for many
    // to fall into the time of the appends.
    PrintFixture f;
    constexpr int kBefore = 5;
    constexpr int kAppends = 3000;
    QList<OrderSpec> orders;
    for (int i = 0; i < kBefore; ++i)
        orders << order(u"Vorher-%1"_s.arg(i));
    f.writeOrders(orders);
    WorkerProcess worker(QStringLiteral(ORDERWORKER), {f.stationFolder() + u"/PD_ARZTVER.DB"_s, u"1"_s, QString::number(kAppends)});
    // Waits until the worker reports its start, so the first prints are not all taken before it
    // runs.
    QVERIFY(!worker.waitFor({u"started"_s}).isEmpty());
    int last = 0;
    int between = 0;
    int prints = 0;
    // Ends when a print shows all 3005 orders, the 5 from before and the 3000 appended.
    while (last < kBefore + kAppends) {
        // Keeps the loop finite: when the worker stops early, the count never reaches the end and
        // the test fails here.
        QVERIFY2(++prints < 3000, "the appends did not finish");
        const printlists::PreparedList list = prepareCurrentOrders(f.context, 1);
        QVERIFY2(list.ok, qPrintable(f.prompter.texts().join(u'\n') + f.log.join(u'\n')));
        const int count = list.rows->rowCount();
        // The count may stay the same from one print to the next but never fall, because the
        // worker only appends.
        QVERIFY2(count >= kBefore && count <= kBefore + kAppends && count >= last, qPrintable(QString::number(count)));
        QSet<int> seen;
        for (int r = 0; r < count; ++r) {
            // Cuts off the ingredient printed in brackets after the name, so that only the order's
            // own name is left.
            const QString name = list.rows->value(r, u"medication"_s).toString().section(u" ("_s, 0, 0);
            if (!name.startsWith(u"Nachtrag-"_s))
                continue;
            // Skips the nine characters of "Nachtrag-"; the rest is the running number from which
            // the expected remark is made.
            const int seq = name.mid(9).toInt();
            // The prepared remark is HTML, so it is turned back into plain text before being
            // compared with what was written for this number.
            QTextDocument printed;
            printed.setHtml(list.rows->value(r, u"remark"_s).toString());
            QVERIFY2(printed.toPlainText() == orderRemark(seq), qPrintable(name + u": torn remark"_s));
            QVERIFY2(!seen.contains(seq), qPrintable(name + u" twice"_s));
            seen << seq;
        }
        // The numbers seen must run from 0 without a gap. With 0, 1 and 3 the size is 3, and the
        // missing 2 is reported.
        for (int seq = 0; seq < int(seen.size()); ++seq)
            QVERIFY2(seen.contains(seq), qPrintable(orderName(seq) + u" missing"_s));
        // Every row beyond the first five must be an appended order, so a row with a damaged name
        // does not slip through the loop above unnoticed.
        QCOMPARE(int(seen.size()), count - kBefore);
        // Only prints that show some but not all of the appended orders were taken while the
        // worker was writing. Without at least two of them the run says nothing about prints and
        // appends at the same time, and the check at the end fails.
        if (count > kBefore && count < kBefore + kAppends)
            ++between;
        last = count;
    }
    worker.finish();
    qInfo("%d prints, %d of them taken in the middle of the appends", prints, between);
    QVERIFY2(between >= 2, "the prints did not overlap the appends");
    QCOMPARE(f.prompter.texts(), QStringList());
}

// Unlike the process test this one needs a GUI application, for fonts, page images and
// QTextDocument.
QTEST_MAIN(TstOrderPrint)
#include "tst_orderprint.moc"
