/*
 * Checks the page part of the shell against fixed expectations: page and button tables, button
 * geometry, opening and ending a page, unsaved changes, record navigation, help lookup and the
 * restart command. Tests with a "_data" partner run once per row that the partner adds, and read
 * the row's columns with QFETCH under the same names and types. The helpers at the top supply a
 * small in-memory table and read back the event log. Questions to the user go to a scripted
 * prompter, files go to temporary folders and the clock stands still, so a run depends on neither
 * a person nor the time of day.
 */
#include "fixtures.h"
#include "scriptedprompter.h"

#include "common/clock.h"
#include "data/eventlog.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/worklocks.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/terminalcontext.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::shell;
using trovix::test::ScriptedPrompter;

// Test columns are stored as QVariant, so Page must be known to the meta-type system before
// addColumn<Page>() and QFETCH(Page, ...) can be used.
Q_DECLARE_METATYPE(trovix::shell::Page)

namespace {

QDateTime noon() { return QDateTime(QDate(2014, 3, 5), QTime(12, 0)); }

// Reads the whole file and walks back from its end to the newest line that isn't blank. Decoding
// as Latin-1 turns each byte into one character, which matches how the event log is written. A
// file that can't be opened gives "<missing>", and one with blank lines only gives an empty text,
// so the two cases look different in a failed comparison.
QString lastLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    // A file that ends in a line feed yields an empty last piece here, which is why the loop skips
    // blank pieces. trimmed() also takes off a carriage return.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return QString::fromLatin1(it->trimmed());
    return {};
}

// Keeps what follows the last bar: "a|b|PGM_End(OK): Berichte" gives "PGM_End(OK): Berichte". A
// message that held a bar itself would be cut short.
QString eventText(const QString &line) { return line.section(QLatin1Char('|'), -1); }

// Five rows numbered 1..5 in an in-memory table.
std::unique_ptr<data::MemTable> numbers()
{
    data::FieldList fields;
    QString error;
    // A field list that does not parse is only reported, and the table is built all the same. The
    // warning then stands in the test output ahead of the checks that fail because of it.
    if (!data::parseFieldList(QStringLiteral("NR:I,Name:A20"), &fields, &error))
        qWarning("%s", qPrintable(error));
    auto table = std::make_unique<data::MemTable>(fields);
    table->open();
    // Record numbers count from 0 but NR from 1, so record 2 holds NR 3; navigation() builds on
    // that. Posting each row leaves no edit pending, which pendingChanges() needs for its row
    // where no question may appear.
    for (int n = 1; n <= 5; ++n) {
        table->append();
        table->setValue(u"NR", n);
        table->setValue(u"Name", QStringLiteral("Zeile %1").arg(n));
        table->post();
    }
    return table;
}

bool writeFile(const QString &path, const QByteArray &bytes) { return trovix::test::writeBytes(path, bytes); }

} // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared there to run
// at all. init() and cleanup() surround every run, and each data row counts as a run of its own.
class TestPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pageTableIsInPageOrder();
    void pageCaptions_data();
    void pageCaptions();
    void buttonTablesAreComplete();
    void buttonRows_data();
    void buttonRows();
    void pageByRightLevel_data();
    void pageByRightLevel();

    void programColumns_data();
    void programColumns();
    void programButtonsFillSevenRows();
    void moreButtonsEightToAColumn_data();
    void moreButtonsEightToAColumn();
    void utilityPageLayout_data();
    void utilityPageLayout();

    void protocolLinesInTheEventLog_data();
    void protocolLinesInTheEventLog();
    void failedSaveKeepsThePageOpen();
    void failedDiscardKeepsThePageOpen();
    void resetDiscardsWithoutALine();
    void pageEndReleasesItsWorkLocks_data();
    void pageEndReleasesItsWorkLocks();
    void recordingAndHistoryTabs_data();
    void recordingAndHistoryTabs();
    void infoAndResidentFilterOfThePageInView_data();
    void infoAndResidentFilterOfThePageInView();

    void pendingChanges_data();
    void pendingChanges();
    void pendingChangesThatCannotBeSavedStay();

    void navigation_data();
    void navigation();
    void navigationOnAClosedTable();

    void helpFileFoundInAnyCase();
    void helpFailures_data();
    void helpFailures();

    void restartArguments_data();
    void restartArguments();
    void restartNeedsTheRestartProgram();

private:
    // A member rather than a local in init(), because Clock is given a pointer to it that has to
    // stay valid until cleanup().
    FixedClock m_clock{noon()};
};

void TestPages::init() { Clock::install(&m_clock); }

// Takes the pointer to m_clock back after each run, so that Clock is not left holding it when the
// test object is destroyed.
void TestPages::cleanup() { Clock::install(nullptr); }

// --- tables -------------------------------------------------------------------------------

void TestPages::pageTableIsInPageOrder()
{
    const QList<PageInfo> &table = pageTable();
    QCOMPARE(table.size(), kPageCount);
    QSet<QString> names;
    for (int i = 0; i < table.size(); ++i) {
        // Position in the table and pageIndex() must agree, because tests below turn numbers into
        // pages with a cast and pages into numbers with pageIndex(). A page put in the wrong place
        // in the table fails here first.
        QCOMPARE(pageIndex(table.at(i).page), i);
        names.insert(table.at(i).objectName);
    }
    // The set drops duplicates, so it reaches the full count only if no two pages share an object
    // name.
    QCOMPARE(names.size(), kPageCount);
}

void TestPages::pageCaptions_data()
{
    // The index is the numeric value of the enumerator. A page inserted in the middle of the
    // enumeration shifts those after it, and the rows here must move with it.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::newRow("start") << 0 << "PGMSelectSheet" << "Programmauswahl";
    QTest::newRow("options") << 6 << "OptionsPage" << "Optionen";
    QTest::newRow("drinking history") << 15 << "TrinkTabHistorie" << "Trinkprotokoll (Historie)";
    QTest::newRow("utilities") << 17 << "DPPage" << "Dienstprogramme";
    QTest::newRow("more") << 22 << "MorePGMPage" << "weitere Programme";
    QTest::newRow("service history") << 23 << "LstNachHistorie" << "Leistungsnachweis (Historie)";
    QTest::newRow("restraint") << 26 << "FixVerlaufSheet" << "Verlauf selbstschützende Maßnahme";
    QTest::newRow("last") << 28 << "ErnProtHistorie" << "Ernährungsprotokoll (Historie)";
}

void TestPages::pageCaptions()
{
    QFETCH(int, index);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    const PageInfo &info = pageInfo(static_cast<Page>(index));
    QCOMPARE(info.objectName, objectName);
    QCOMPARE(info.caption, caption);
}

void TestPages::buttonTablesAreComplete()
{
    // A failed QCOMPARE returns from the lambda only, so a fault in one table does not keep the
    // other tables from being checked.
    const auto check = [](const QList<ProgramButton> &table, const QString &prefix, int count) {
        QCOMPARE(table.size(), count);
        for (int i = 0; i < count; ++i) {
            // Button names count from 1 while the list counts from 0: entry 0 of the first table
            // is "PgmBTN1", entry 20 is "PgmBTN21".
            QCOMPARE(table.at(i).name, prefix + QString::number(i + 1));
            // Compares addresses, not contents: findButton() has to return the entry inside the
            // table itself. A lookup in a temporary copy would fail here even with equal values.
            QCOMPARE(findButton(table.at(i).name), &table.at(i));
        }
    };
    check(programButtons(), QStringLiteral("PgmBTN"), 21);
    check(moreButtons(), QStringLiteral("MoreBTN"), 24);
    check(utilityButtons(), QStringLiteral("DPBtn"), 8);
    check(stationButtons(), QStringLiteral("STNChangeBTN"), 16);
    // One number past the end and a name in another case both find nothing, so the lookup is exact
    // and case-sensitive.
    QCOMPARE(findButton(QStringLiteral("PgmBTN22")), nullptr);
    QCOMPARE(findButton(QStringLiteral("pgmbtn1")), nullptr);
}

void TestPages::buttonRows_data()
{
    // Samples from all four button tables. Places captioned "..." open no page, yet some keep a
    // right number, such as 7 for MoreBTN6, so an empty caption does not imply -1 in that column.
    // "Termine" shows the reverse: a button in use can be without a page.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("page");      // -1: opens no page
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("residentFirst");
    QTest::addColumn<QString>("kind");

    QTest::newRow("planned services") << "PgmBTN1" << "Leistungsnachweis (lt. Planung)" << 1 << "0001" << 32 << false << "";
    QTest::newRow("reports") << "PgmBTN2" << "Berichte" << 18 << "0032" << 22 << true << "";
    QTest::newRow("resident info") << "PgmBTN3" << "Informationen zum Betreuten" << 5 << "0018" << -1 << true << "";
    QTest::newRow("attendance") << "PgmBTN6" << "An-/Abwesenheiten festlegen" << 7 << "0020" << 35 << true << "";
    QTest::newRow("appointments") << "PgmBTN9" << "Termine" << -1 << "0024" << -1 << false << "";
    QTest::newRow("movement") << "PgmBTN11" << "Bewegungsförderungsprotokoll" << 12 << "0009" << 52 << true << "A";
    QTest::newRow("messages") << "PgmBTN12" << "Nachrichten" << -1 << "" << -1 << false << "";
    QTest::newRow("utilities") << "PgmBTN15" << "Dienstprogramme" << 17 << "0039" << -1 << false << "";
    QTest::newRow("empty 16") << "PgmBTN16" << "..." << -1 << "" << -1 << false << "";
    QTest::newRow("handover") << "PgmBTN17" << "Info an Schichtübergabe" << 18 << "0034" << 67 << true << "";
    QTest::newRow("help") << "PgmBTN18" << "Hilfe" << -1 << "0000" << -1 << false << "";
    QTest::newRow("more") << "PgmBTN20" << "weitere Erfassungsprogramme" << 22 << "0036" << -1 << false << "";
    QTest::newRow("logout place") << "PgmBTN21" << "..." << -1 << "" << -1 << false << "";
    QTest::newRow("hygiene") << "MoreBTN1" << "Hygieneprotokoll" << 12 << "0013" << 26 << true << "B";
    QTest::newRow("micturition") << "MoreBTN2" << "Miktionsprotokoll" << 20 << "0037" << 29 << true << "";
    QTest::newRow("stool") << "MoreBTN3" << "Stuhlgangprotokoll" << 12 << "0014" << 81 << true << "C";
    QTest::newRow("balance") << "MoreBTN4" << "Ein- und Ausfuhr" << 24 << "0043" << 80 << true << "";
    QTest::newRow("restraint") << "MoreBTN5" << "Verlauf selbstschützende Maßnahme" << 26 << "0045" << 104 << true << "";
    QTest::newRow("more 6") << "MoreBTN6" << "..." << -1 << "" << 7 << false << "";
    QTest::newRow("more 15") << "MoreBTN15" << "..." << -1 << "" << 7 << false << "";
    QTest::newRow("more 16") << "MoreBTN16" << "..." << -1 << "" << 41 << false << "";
    QTest::newRow("more 24") << "MoreBTN24" << "..." << -1 << "" << 81 << false << "";
    QTest::newRow("options") << "DPBtn1" << "Optionen" << 6 << "" << 41 << false << "";
    QTest::newRow("restart") << "DPBtn2" << "Trovix neu starten" << -1 << "" << -1 << false << "";
    QTest::newRow("dp 3") << "DPBtn3" << "..." << -1 << "" << 81 << false << "";
    QTest::newRow("station 16") << "STNChangeBTN16" << "..." << -1 << "" << -1 << false << "";
}

void TestPages::buttonRows()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, page);
    QFETCH(QString, help);
    QFETCH(int, right);
    QFETCH(bool, residentFirst);
    QFETCH(QString, kind);
    const ProgramButton *b = findButton(name);
    QVERIFY(b);
    QCOMPARE(b->caption, caption);
    // The page is optional in the button entry. A missing one is mapped to -1 so that it fits the
    // int column.
    QCOMPARE(b->page ? pageIndex(*b->page) : -1, page);
    QCOMPARE(b->helpTopic, help);
    QCOMPARE(b->right, right);
    QCOMPARE(b->residentFirst, residentFirst);
    QCOMPARE(b->protocolKind, kind);
    // PgmBTN2 and PgmBTN17 both open page 18 and both want a resident first. This flag tells them
    // apart for code that handles the page, so it must be set on PgmBTN17 alone among these rows.
    QCOMPARE(b->handover, name == QLatin1String("PgmBTN17"));
}

void TestPages::pageByRightLevel_data()
{
    // buttonValue is the number the button carries when it is pressed, and level is what
    // pageRightLevel() makes of it. Values 2 and 3 pass unchanged, 7 and 32 become 4, -1 becomes 4
    // and -5 becomes 0. So -1 means full access, while another negative number means none.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<Page>("page");
    QTest::addColumn<int>("level");
    QTest::newRow("view only") << "PgmBTN1" << 2 << Page::LstNachHistorie << 2;
    QTest::newRow("record") << "PgmBTN1" << 3 << Page::LstNachPlanSheet << 3;
    QTest::newRow("empty field keeps right number: full") << "PgmBTN4" << 32 << Page::LstNachKatalogSheet << 4;
    QTest::newRow("value from the table above 4") << "PgmBTN4" << 7 << Page::LstNachKatalogSheet << 4;
    QTest::newRow("negative value from the table") << "PgmBTN4" << -5 << Page::LstNachHistorie << 0;
    QTest::newRow("resident catalogue view only") << "PgmBTN7" << 2 << Page::LstNachHistorie << 2;
    QTest::newRow("no right gives full access") << "PgmBTN15" << -1 << Page::DPPage << 4;
    QTest::newRow("more, no right") << "PgmBTN20" << -1 << Page::MorePGMPage << 4;
    // With level 2 a service record button falls back to the history page. This button has no
    // history page, so its own page opens and the level alone carries the restriction.
    QTest::newRow("no history page to fall back to") << "PgmBTN10" << 2 << Page::MedStellTABSheet << 2;
}

void TestPages::pageByRightLevel()
{
    QFETCH(QString, name);
    QFETCH(int, buttonValue);
    QFETCH(Page, page);
    QFETCH(int, level);
    // The two steps work in sequence: the value becomes a level, then the level picks the page.
    // For PgmBTN1, value 2 gives level 2 and LstNachHistorie, while value 3 gives level 3 and
    // LstNachPlanSheet.
    const int rightLevel = pageRightLevel(buttonValue);
    QCOMPARE(rightLevel, level);
    const std::optional<Page> opened = pageToOpen(*findButton(name), rightLevel);
    QVERIFY(opened);
    QCOMPARE(*opened, page);
}

// --- layout --------------------------------------------------------------------------------

void TestPages::programColumns_data()
{
    // The widths follow (pageWidth - 136) / 3, rounded down and never below 0. Of the 136 pixels,
    // 96 are the 32 before each column and 40 remain at the right. At 1366 this gives 1230 / 3 =
    // 410, with columns at 32, 32 + 410 + 32 = 474 and 474 + 410 + 32 = 916.
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left1");
    QTest::addColumn<int>("left2");
    QTest::addColumn<int>("left3");
    QTest::newRow("1366") << 1366 << 410 << 32 << 474 << 916;
    QTest::newRow("1280") << 1280 << 381 << 32 << 445 << 858;
    QTest::newRow("1024") << 1024 << 296 << 32 << 360 << 688;
    QTest::newRow("800") << 800 << 221 << 32 << 285 << 538;
    QTest::newRow("integer division") << 801 << 221 << 32 << 285 << 538;
    // 100 - 136 is negative, so the width stops at 0 and only the three gaps of 32 remain: 32, 64
    // and 96.
    QTest::newRow("narrower than the margins") << 100 << 0 << 32 << 64 << 96;
}

void TestPages::programColumns()
{
    QFETCH(int, pageWidth);
    QFETCH(int, width);
    QFETCH(int, left1);
    QFETCH(int, left2);
    QFETCH(int, left3);
    // The qualifier is needed: inside this method the plain name would find the test slot
    // programColumns() instead of the function in the namespace.
    const ButtonColumns c = shell::programColumns(pageWidth);
    QCOMPARE(c.width, width);
    QCOMPARE(c.left[0], left1);
    QCOMPARE(c.left[1], left2);
    QCOMPARE(c.left[2], left3);
    // Buttons 1, 4, ... 19 left; 2, 5, ... 20 middle; 3, 6, ... 21 right.
    const QSize page(pageWidth, 700);
    for (int n = 1; n <= 21; ++n) {
        const QRect r = programButtonRect(n, page);
        // Buttons run across the rows, so the remainder picks the column: button 5 gives (5 - 1) %
        // 3 = 1, the middle one.
        QCOMPARE(r.left(), c.left[(n - 1) % 3]);
        QCOMPARE(r.width(), width);
    }
}

void TestPages::programButtonsFillSevenRows()
{
    const QSize page(1366, 640);
    // Numbers outside 1 to 21 give a null rectangle rather than a position extrapolated beyond the
    // grid.
    QVERIFY(programButtonRect(0, page).isNull());
    QVERIFY(programButtonRect(22, page).isNull());
    // Starting at -1 lets the first row begin at 0 and still count as lower than its predecessor.
    int previousTop = -1;
    for (int row = 0; row < 7; ++row) {
        // row * 3 + 1 is the left button of a row: 1, 4, 7 and so on to 19. The two that follow
        // must share its top edge.
        const QRect first = programButtonRect(row * 3 + 1, page);
        QCOMPARE(programButtonRect(row * 3 + 2, page).top(), first.top());
        QCOMPARE(programButtonRect(row * 3 + 3, page).top(), first.top());
        QVERIFY(first.height() > 0);
        QVERIFY(first.top() > previousTop);
        // row * 3 - 2 is the left button of the row above, for example 1 for row 1 and 4 for row
        // 2. QRect::bottom() is the last pixel line inside the rectangle, so rows may touch but
        // not overlap.
        if (row > 0)
            QVERIFY(first.top() > programButtonRect(row * 3 - 2, page).bottom());
        previousTop = first.top();
    }
    const QRect last = programButtonRect(21, page);
    QVERIFY(last.bottom() < page.height());
    // With a height of 640 the last row has to end between 601 and 639. That fails both a grid
    // that runs off the page and one that leaves the lower part of it unused.
    QVERIFY(last.bottom() > page.height() - 40);
}

void TestPages::moreButtonsEightToAColumn_data()
{
    // These buttons run down the columns, eight to each: (number - 1) / 8 is the column and
    // (number - 1) % 8 the row. Number 16 gives 15 / 8 = 1 and 15 % 8 = 7, the bottom of the
    // middle column. The rows take the first and last button of each column, where an error by one
    // would show.
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("row");
    QTest::newRow("1") << 1 << 32 << 0;
    QTest::newRow("8") << 8 << 32 << 7;
    QTest::newRow("9") << 9 << 474 << 0;
    QTest::newRow("16") << 16 << 474 << 7;
    QTest::newRow("17") << 17 << 916 << 0;
    QTest::newRow("24") << 24 << 916 << 7;
}

void TestPages::moreButtonsEightToAColumn()
{
    QFETCH(int, number);
    QFETCH(int, left);
    QFETCH(int, row);
    const QSize page(1366, 700);
    const QRect r = moreButtonRect(number, page);
    QCOMPARE(r.left(), left);
    QCOMPARE(r.width(), 410);
    // The expected top comes from the button in the same row of the first column, so the test
    // fixes the alignment without fixing a row height in pixels. For numbers 9 to 24 this compares
    // different buttons; 1 and 8 are compared with themselves.
    QCOMPARE(r.top(), moreButtonRect(row + 1, page).top());
    QVERIFY(moreButtonRect(25, page).isNull());
}

void TestPages::utilityPageLayout_data()
{
    // The utility buttons take the place of the third column of programColumns(): 916 and 410 at a
    // width of 1366. Station columns are 5 pixels narrower than that, 405, and the second starts
    // at 32 + 405 + 32 = 469. The same sums hold for the other two widths.
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<int>("stationWidth");
    QTest::addColumn<int>("stationRight");
    QTest::addColumn<int>("utilityLeft");
    QTest::addColumn<int>("utilityWidth");
    QTest::newRow("1366") << 1366 << 405 << 469 << 916 << 410;
    QTest::newRow("1024") << 1024 << 291 << 355 << 688 << 296;
    QTest::newRow("800") << 800 << 216 << 280 << 538 << 221;
}

void TestPages::utilityPageLayout()
{
    QFETCH(int, pageWidth);
    QFETCH(int, stationWidth);
    QFETCH(int, stationRight);
    QFETCH(int, utilityLeft);
    QFETCH(int, utilityWidth);
    const QSize page(pageWidth, 700);
    for (int n = 1; n <= 16; ++n) {
        const QRect r = stationButtonRect(n, page);
        QCOMPARE(r.left(), n <= 8 ? 32 : stationRight);
        QCOMPARE(r.width(), stationWidth);
        // Each station button is compared with its neighbour in the other column: 3 with 11, and
        // 11 with 3. Both columns must therefore use the same eight rows.
        QCOMPARE(r.top(), stationButtonRect(n <= 8 ? n + 8 : n - 8, page).top());
    }
    for (int n = 1; n <= 8; ++n) {
        const QRect r = utilityButtonRect(n, page);
        QCOMPARE(r.left(), utilityLeft);
        QCOMPARE(r.width(), utilityWidth);
        // Utility button n stands in the row of station button n, so all three columns line up
        // although they belong to two button tables.
        QCOMPARE(r.top(), stationButtonRect(n, page).top());
    }
    QVERIFY(stationButtonRect(17, page).isNull());
    QVERIFY(utilityButtonRect(9, page).isNull());
}

// --- page protocol --------------------------------------------------------------------------

void TestPages::protocolLinesInTheEventLog_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("finish");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("utilities, Abbruch") << Page::DPPage << false << "PGM_Start: Dienstprogramme"
                                        << "PGM_End(Cancel): Dienstprogramme";
    QTest::newRow("utilities, Fertig") << Page::DPPage << true << "PGM_Start: Dienstprogramme"
                                       << "PGM_End(OK): Dienstprogramme";
    QTest::newRow("vital signs, Fertig") << Page::VitalMainTAB << true << "PGM_Start: Vitalwerte"
                                         << "PGM_End(OK): Vitalwerte";
    // The umlaut is a single byte in the file. It matches only because lastLine() decodes Latin-1;
    // read as UTF-8 the text would differ.
    QTest::newRow("umlaut, Abbruch") << Page::ErnProtSheet << false << "PGM_Start: Ernährungsprotokoll"
                                     << "PGM_End(Cancel): Ernährungsprotokoll";
}

void TestPages::protocolLinesInTheEventLog()
{
    QFETCH(Page, page);
    QFETCH(bool, finish);
    QFETCH(QString, start);
    QFETCH(QString, end);

    // Declared before the log, so it is destroyed after it: the log is gone by the time the folder
    // is removed.
    QTemporaryDir dir;
    data::EventLog log;
    data::EventLog::Identity id;
    id.folder = dir.path();
    id.versionText = QStringLiteral("3.4.1.17");
    id.client = QStringLiteral("101");
    id.station = QStringLiteral("3");
    id.loginName = QStringLiteral("SchwA");
    id.terminalId = QStringLiteral("00004711");
    log.setIdentity(id);

    int saved = 0;
    int discarded = 0;
    // The protocol knows nothing of the event log and only calls this function with the text. The
    // lambda holds a reference, so the log has to outlive the protocol, which the order of
    // declaration ensures.
    PageProtocol protocol([&log](const QString &text) { log.write(text); });
    protocol.setHandlers(page, {[&saved] { ++saved; return true; }, [&discarded] { ++discarded; }});
    // The help title is left empty on purpose. begin() then fills in the caption of the page,
    // while the topic is kept as given.
    protocol.begin(page, 3, HelpTopic{QString(), QStringLiteral("0039")});
    QVERIFY(protocol.isOpen());
    QCOMPARE(protocol.rightLevel(), 3);
    QCOMPARE(protocol.help().title, pageInfo(page).caption);
    QCOMPARE(protocol.help().topic, QStringLiteral("0039"));
    // The file is written one byte per character: read it back the same way.
    QCOMPARE(eventText(lastLine(log.currentFile())), start);

    // lastLine() sees the newest line only, so the start line had to be checked before the page
    // ends. Each way of ending must call its own handler once and the other one not at all, which
    // the two counters show.
    if (finish)
        QVERIFY(protocol.finish());
    else
        protocol.cancel();
    QCOMPARE(eventText(lastLine(log.currentFile())), end);
    QCOMPARE(saved, finish ? 1 : 0);
    QCOMPARE(discarded, finish ? 0 : 1);
    QVERIFY(!protocol.isOpen());
    QVERIFY(lastLine(log.currentFile()).contains(QStringLiteral("|SchwA|")));
}

void TestPages::failedSaveKeepsThePageOpen()
{
    QStringList lines;
    // The save handler reads this through a reference, so the same open page can first refuse and
    // later accept "Fertig" without new handlers being set.
    bool canSave = false;
    PageProtocol protocol([&lines](const QString &text) { lines.append(text); });
    protocol.setHandlers(Page::BerichtTabSheet, {[&canSave] { return canSave; }, {}});
    protocol.begin(Page::BerichtTabSheet, 4, {});
    // When the save handler returns false, finish() returns false too, the page stays open and no
    // end line is written. The log must not report an OK for work that was not saved.
    QVERIFY(!protocol.finish());
    QVERIFY(protocol.isOpen());
    QCOMPARE(lines, QStringList{QStringLiteral("PGM_Start: Berichte")});
    canSave = true;
    QVERIFY(protocol.finish());
    QCOMPARE(lines.last(), QStringLiteral("PGM_End(OK): Berichte"));
    // Nothing is open any more: a second "Fertig" writes nothing.
    QVERIFY(!protocol.finish());
    protocol.cancel();
    QCOMPARE(lines.size(), 2);
}

void TestPages::failedDiscardKeepsThePageOpen()
{
    QStringList lines;
    bool canLeave = false;
    int asked = 0;
    PageProtocol protocol([&lines](const QString &text) { lines.append(text); });
    PageProtocol::Handlers handlers;
    // Unlike the plain discard handler, this one returns whether the page may be left. On false,
    // cancel() fails, writes no line and keeps the page open.
    handlers.discardOrKeep = [&] { ++asked; return canLeave; };
    protocol.setHandlers(Page::AnwTabSheet, handlers);
    protocol.begin(Page::AnwTabSheet, 4, {});
    QVERIFY(!protocol.cancel());
    QVERIFY(protocol.isOpen());
    QCOMPARE(lines, QStringList{QStringLiteral("PGM_Start: An- und Abwesenheiten")});
    canLeave = true;
    QVERIFY(protocol.cancel());
    QVERIFY(!protocol.isOpen());
    QCOMPARE(lines.last(), QStringLiteral("PGM_End(Cancel): An- und Abwesenheiten"));
    // At logout the owner gives its work up without keeping the page.
    canLeave = false;
    protocol.begin(Page::AnwTabSheet, 4, {});
    protocol.reset();
    QVERIFY(!protocol.isOpen());
    // Two calls come from cancel() and the third from reset(). So reset() runs the handler as
    // well, but closes the page even though the answer is false.
    QCOMPARE(asked, 3);
}

void TestPages::resetDiscardsWithoutALine()
{
    QStringList lines;
    int discarded = 0;
    PageProtocol protocol([&lines](const QString &text) { lines.append(text); });
    protocol.setHandlers(Page::TrinkTabSheet, {{}, [&discarded] { ++discarded; }});
    // A title given here is used for the help only. The start line in the log still carries the
    // caption of the page, "Trinkprotokoll".
    protocol.begin(Page::TrinkTabSheet, 3, {QStringLiteral("Trinken"), QStringLiteral("0011")});
    QCOMPARE(protocol.help().title, QStringLiteral("Trinken"));
    // Discards the work and closes the page but writes no end line, so the log holds just the
    // start line afterwards. The help is cleared with it, so it no longer points to a page that
    // has gone.
    protocol.reset();
    QCOMPARE(discarded, 1);
    QCOMPARE(lines, QStringList{QStringLiteral("PGM_Start: Trinkprotokoll")});
    QVERIFY(!protocol.isOpen());
    QVERIFY(!protocol.help().isSet());
    // With no page open a second reset() does nothing; the discard handler must not run twice for
    // the same work.
    protocol.reset();
    QCOMPARE(discarded, 1);
}

// Whatever lock the terminal holds when its page ends is the page's: "Fertig",
// "Abbruch" and a logout give it back; a "Fertig" that could not save keeps it.
void TestPages::pageEndReleasesItsWorkLocks_data()
{
    QTest::addColumn<QString>("end");
    // What the save handler returns. It matters for the "finish" rows only, since cancel and reset
    // do not save.
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("released");
    QTest::newRow("Fertig") << "finish" << true << true;
    QTest::newRow("Fertig, not saved") << "finish" << false << false;
    QTest::newRow("Abbruch") << "cancel" << true << true;
    QTest::newRow("logout") << "reset" << true << true;
}

void TestPages::pageEndReleasesItsWorkLocks()
{
    QFETCH(QString, end);
    QFETCH(bool, saves);
    QFETCH(bool, released);
    QTemporaryDir station;
    data::WorkLocks locks;
    locks.setStationFolder(station.path());
    locks.setTerminalId(QStringLiteral("00004711"));
    locks.setLoginName(QStringLiteral("SB"));
    PageProtocol protocol;
    // The protocol is handed the lock object but is not told which lock the page takes. It has to
    // find out at the end of the page what is held there.
    protocol.setWorkLocks(&locks);
    protocol.setHandlers(Page::LstNachPlanSheet, {[saves] { return saves; }, {}});
    protocol.begin(Page::LstNachPlanSheet, 4, {});
    // Taken after begin(), as work on an open page would do. An empty text means that the lock was
    // obtained; the file checked next is its visible sign in the station folder.
    QCOMPARE(locks.acquire(data::WorkLocks::Kind::PT), QString());
    const QString file = QDir(station.path()).filePath(data::WorkLocks::fileName(data::WorkLocks::Kind::PT));
    QVERIFY(QFile::exists(file));

    if (end == u"finish")
        QCOMPARE(protocol.finish(), saves);
    else if (end == u"cancel")
        protocol.cancel();
    else
        protocol.reset();
    // The file and the state in memory have to change together. If only one of them were cleared,
    // the folder and this terminal would disagree about who holds the lock.
    QCOMPARE(!QFile::exists(file), released);
    QCOMPARE(!locks.isHeld(data::WorkLocks::Kind::PT), released);
}

void TestPages::infoAndResidentFilterOfThePageInView_data()
{
    // An empty "filtered" or "explained" means that no handler may run and that the call returns
    // false. The information page has a filter but no info handler, and the last page has no
    // handlers at all.
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("filtered");
    QTest::addColumn<QString>("explained");
    QTest::newRow("information page") << Page::BTRInfoPage << false << true << "info 7" << "";
    QTest::newRow("vital signs") << Page::VitalMainTAB << false << true << "vital 7" << "storno";
    QTest::newRow("vital signs, button off") << Page::VitalMainTAB << false << false << "vital 7" << "";
    QTest::newRow("vital signs, idle screen") << Page::VitalMainTAB << true << true << "vital 7" << "";
    QTest::newRow("page not built yet") << Page::Mikt_ErfassTAB << false << true << "" << "";
}

// "Info" and the filter that follows the current resident go to the page in view,
// whether or not it was opened by a button (a history tab is in view without being the
// open page).
void TestPages::infoAndResidentFilterOfThePageInView()
{
    QFETCH(Page, page);
    QFETCH(bool, idle);
    QFETCH(bool, enabled);
    QFETCH(QString, filtered);
    QFETCH(QString, explained);
    QString done;
    QString info;
    PageProtocol protocol;
    PageProtocol::Handlers information;
    information.residentFilter = [&](int n) { done = QStringLiteral("info %1").arg(n); };
    protocol.setHandlers(Page::BTRInfoPage, information);
    PageProtocol::Handlers vital;
    vital.residentFilter = [&](int n) { done = QStringLiteral("vital %1").arg(n); };
    vital.info = [&] { info = QStringLiteral("storno"); };
    protocol.setHandlers(Page::VitalMainTAB, vital);
    // begin() is not called in this test, so the page passed in alone decides which handler runs.
    // For VitalMainTAB and resident 7 the text is "vital 7" and the call returns true, whatever
    // the idle and enabled columns say.
    QCOMPARE(protocol.SetCurrentDBFilter(page, 7), !filtered.isEmpty());
    QCOMPARE(done, filtered);
    // The info handler runs only with the button enabled and the screen not idle; the return value
    // tells whether it ran.
    QCOMPARE(protocol.InfoBTNClick(page, idle, enabled), !explained.isEmpty());
    QCOMPARE(info, explained);
}

void TestPages::recordingAndHistoryTabs_data()
{
    // Level 2 leaves only the history tab, while 3 and 4 show recording and history together. A
    // history page opened by itself brings its recording tab along when exactly one recording page
    // is paired with it. A page without a pair has no tabs, and is then its own active tab.
    QTest::addColumn<Page>("page");
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<Page>>("tabs");
    QTest::addColumn<Page>("shown");
    QTest::newRow("reports") << Page::BerichtTabSheet << 3 << QList<Page>{Page::BerichtTabSheet, Page::BerichtTabHistorie}
                             << Page::BerichtTabSheet;
    QTest::newRow("reports, view only") << Page::BerichtTabSheet << 2 << QList<Page>{Page::BerichtTabHistorie}
                                        << Page::BerichtTabHistorie;
    QTest::newRow("drinking") << Page::TrinkTabSheet << 4 << QList<Page>{Page::TrinkTabSheet, Page::TrinkTabHistorie}
                              << Page::TrinkTabSheet;
    QTest::newRow("micturition") << Page::Mikt_ErfassTAB << 3 << QList<Page>{Page::Mikt_ErfassTAB, Page::Mikt_HistTAB}
                                 << Page::Mikt_ErfassTAB;
    QTest::newRow("balance") << Page::Bilanz_ErfassTAB << 3 << QList<Page>{Page::Bilanz_ErfassTAB, Page::Bilanz_HistTAB}
                             << Page::Bilanz_ErfassTAB;
    QTest::newRow("restraint") << Page::FixVerlaufSheet << 3
                               << QList<Page>{Page::FixVerlaufSheet, Page::FixVerlaufSheetHistorie}
                               << Page::FixVerlaufSheet;
    QTest::newRow("nutrition") << Page::ErnProtSheet << 3 << QList<Page>{Page::ErnProtSheet, Page::ErnProtHistorie}
                               << Page::ErnProtSheet;
    QTest::newRow("service record from the catalogue")
        << Page::LstNachKatalogSheet << 3 << QList<Page>{Page::LstNachKatalogSheet, Page::LstNachHistorie}
        << Page::LstNachKatalogSheet;
    QTest::newRow("service record from the resident's catalogue")
        << Page::LstNachBTRKatalogSheet << 4 << QList<Page>{Page::LstNachBTRKatalogSheet, Page::LstNachHistorie}
        << Page::LstNachBTRKatalogSheet;
    QTest::newRow("service record history alone") << Page::LstNachHistorie << 2 << QList<Page>{Page::LstNachHistorie}
                                                  << Page::LstNachHistorie;
    // The history of three recording pages belongs to none of them when it is opened by
    // itself: no way "back" to a recording page the user did not choose.
    QTest::newRow("service record history alone, full rights")
        << Page::LstNachHistorie << 4 << QList<Page>{Page::LstNachHistorie} << Page::LstNachHistorie;
    QTest::newRow("reports history by itself") << Page::BerichtTabHistorie << 3
                                               << QList<Page>{Page::BerichtTabSheet, Page::BerichtTabHistorie}
                                               << Page::BerichtTabHistorie;
    QTest::newRow("drinking history by itself") << Page::TrinkTabHistorie << 3
                                                << QList<Page>{Page::TrinkTabSheet, Page::TrinkTabHistorie}
                                                << Page::TrinkTabHistorie;
    QTest::newRow("no tabs on the options") << Page::OptionsPage << 4 << QList<Page>{} << Page::OptionsPage;
    QTest::newRow("no tabs where no pair was given") << Page::MNachSheet << 4 << QList<Page>{} << Page::MNachSheet;
}

// Opening shows the tabs of the page; "back to the recording tab" goes from the
// history to the recording tab only where both are shown.
void TestPages::recordingAndHistoryTabs()
{
    QFETCH(Page, page);
    QFETCH(int, level);
    QFETCH(QList<Page>, tabs);
    QFETCH(Page, shown);
    PageProtocol protocol;
    // The pairs as the installers of the recording pages give them; the medication
    // administration record gives none here.
    for (const TabPair &pair : QList<TabPair>{{Page::LstNachPlanSheet, Page::LstNachHistorie},
                                              {Page::LstNachKatalogSheet, Page::LstNachHistorie},
                                              {Page::LstNachBTRKatalogSheet, Page::LstNachHistorie},
                                              {Page::ErnProtSheet, Page::ErnProtHistorie},
                                              {Page::TrinkTabSheet, Page::TrinkTabHistorie},
                                              {Page::BerichtTabSheet, Page::BerichtTabHistorie},
                                              {Page::Mikt_ErfassTAB, Page::Mikt_HistTAB},
                                              {Page::Bilanz_ErfassTAB, Page::Bilanz_HistTAB},
                                              {Page::FixVerlaufSheet, Page::FixVerlaufSheetHistorie}})
        protocol.addTabPair(pair);
    protocol.addTabPair({Page::TrinkTabSheet, Page::TrinkTabHistorie});   // given twice, kept once
    protocol.begin(page, level, {});
    QCOMPARE(protocol.tabs(), tabs);
    QCOMPARE(protocol.activeTab(), shown);
    // Opened on its history tab, the page goes back to its recording tab; opened on the
    // recording tab, there is nothing to go back to.
    const bool onHistory = tabs.size() == 2 && shown == tabs.last();
    // Rows for the service record history list a single tab and expect false here, although a
    // history is in view: there is no recording tab beside it to go to.
    QCOMPARE(protocol.backToRecordingTab(), onHistory);
    if (onHistory)
        QCOMPARE(protocol.activeTab(), tabs.first());
    // Whatever tab the page opened on, the user can switch to the history and return. With fewer
    // than two tabs there is nothing to switch between.
    if (tabs.size() == 2) {
        QVERIFY(protocol.setActiveTab(tabs.last()));
        QCOMPARE(protocol.activeTab(), tabs.last());
        QVERIFY(protocol.backToRecordingTab());
        QCOMPARE(protocol.activeTab(), tabs.first());
    }
    // The vital signs page is in none of the tab lists above, so it must be refused for every row,
    // including those without tabs.
    QVERIFY(!protocol.setActiveTab(Page::VitalMainTAB));
    protocol.cancel();
    // The tab that was in view a moment ago is refused as well, because tabs belong to the open
    // page and cancel() has closed it.
    QVERIFY(!protocol.setActiveTab(shown));
}

// --- pending changes ---------------------------------------------------------------------------

void TestPages::pendingChanges_data()
{
    // Both tables start with five rows and "Zeile 1" in the first. A saved edit therefore shows as
    // "geändert" and a saved append as six rows, while discarding brings back the starting values.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("touchFirst");
    QTest::addColumn<bool>("appendSecond");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("secondRows");

    // With no scripted answer the question ends with its default result, which is Yes. Work left
    // behind by a user who walks away is saved, not lost.
    QTest::newRow("unanswered saves") << QList<int>{} << true << true << int(PendingChanges::Saved)
                                      << "geändert" << 6;
    QTest::newRow("Ja saves") << QList<int>{ResultYes} << true << false << int(PendingChanges::Saved) << "geändert"
                              << 5;
    QTest::newRow("Nein discards") << QList<int>{ResultNo} << true << true << int(PendingChanges::Discarded)
                                   << "Zeile 1" << 5;
    // A question closed from outside yields Cancel, which is treated like "Nein": only Yes leads
    // to saving.
    QTest::newRow("closed by logout discards") << QList<int>{ResultCancel} << false << true
                                               << int(PendingChanges::Discarded) << "Zeile 1" << 5;
    // The scripted "Nein" is never used. With nothing pending no question appears, and the outcome
    // is None rather than Discarded.
    QTest::newRow("untouched asks nothing") << QList<int>{ResultNo} << false << false << int(PendingChanges::None)
                                            << "Zeile 1" << 5;
}

void TestPages::pendingChanges()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, touchFirst);
    QFETCH(bool, appendSecond);
    QFETCH(int, outcome);
    QFETCH(QString, firstName);
    QFETCH(int, secondRows);

    ScriptedPrompter prompter;
    prompter.answers = answers;
    Messages messages(&prompter, {});
    auto first = numbers();
    auto second = numbers();
    QVERIFY(first->first());
    // The edit is left unposted on purpose, since an unposted row is what counts as a pending
    // change. The append below does the same with a new row in the second table.
    if (touchFirst) {
        QVERIFY(first->edit());
        QVERIFY(first->setValue(u"Name", QStringLiteral("geändert")));
    }
    if (appendSecond) {
        QVERIFY(second->append());
        QVERIFY(second->setValue(u"NR", 6));
    }
    QList<data::Dataset *> closed;
    // The list may contain null entries, which are skipped. The last argument is called for the
    // tables once their changes are settled, and also when there was nothing to settle.
    const PendingChanges result = resolvePendingChanges(messages, {first.get(), nullptr, second.get()}, nullptr,
                                                        [&closed](data::Dataset &t) { closed.append(&t); });
    QCOMPARE(int(result), outcome);
    const bool asked = touchFirst || appendSecond;
    // One question covers all tables together: the first row has changes in both and still shows a
    // single message.
    QCOMPARE(prompter.shown.size(), asked ? 1 : 0);
    if (asked) {
        const Message &m = prompter.shown.first();
        // The trailing blanks are part of the text and are compared too.
        QCOMPARE(m.text, QStringLiteral("Änderungen speichern?          "));
        QCOMPARE(m.kind, MessageKind::Confirmation);
        QCOMPARE(m.closeMs, 5000);
        QCOMPARE(m.defaultResult, int(ResultYes));
        QCOMPARE(m.buttons, Buttons(Button::Yes) | Button::No);
    }
    // Whatever the outcome, neither table may be left in the middle of an edit or an append.
    QCOMPARE(first->state(), data::Dataset::State::Browse);
    QCOMPARE(second->state(), data::Dataset::State::Browse);
    // Saving or discarding may have moved the cursor, so the row is looked up again before its
    // name is read.
    QVERIFY(first->locate(QStringLiteral("NR"), 1));
    QCOMPARE(first->value(u"Name").toString(), firstName);
    QCOMPARE(int(second->recordCount()), secondRows);
    // Both tables arrive in the order of the list, without the null entry between them. This holds
    // for the untouched row as well.
    QCOMPARE(closed, (QList<data::Dataset *>{first.get(), second.get()}));
}

void TestPages::pendingChangesThatCannotBeSavedStay()
{
    QTemporaryDir dir;
    QVERIFY(trovix::test::makeTable(dir.path(), QStringLiteral("KEYED.DB"), QStringLiteral("NR:I,Name:A20"),
                                    {{1, QStringLiteral("eins")}, {2, QStringLiteral("zwei")}}, 1));
    data::PxTable table;
    QVERIFY(table.open(dir.path(), QStringLiteral("KEYED.DB")));
    QVERIFY(table.append());
    // The file already has a row with NR 2, so this one is a duplicate key. It can be typed in,
    // but it fails when it is posted.
    QVERIFY(table.setValue(u"NR", 2));
    QVERIFY(table.setValue(u"Name", QStringLiteral("doppelt")));

    ScriptedPrompter prompter;
    // No answer is scripted, so the default Yes applies and the post is really attempted.
    Messages messages(&prompter, {});
    QString error;
    int closed = 0;
    const PendingChanges result =
        resolvePendingChanges(messages, {&table}, &error, [&closed](data::Dataset &) { ++closed; });
    QCOMPARE(result, PendingChanges::SaveFailed);
    QVERIFY2(error.contains(QStringLiteral("key")), qPrintable(error));
    // What was typed is still there to be corrected, and the table stays open for it.
    QCOMPARE(table.state(), data::Dataset::State::Insert);
    QCOMPARE(table.value(u"Name").toString(), QStringLiteral("doppelt"));
    QCOMPARE(closed, 0);
    // The row that was refused has to be given up before the file is read back. Finding two rows
    // then shows that the failed attempt wrote nothing.
    table.cancel();
    QCOMPARE(trovix::test::readAll(dir.path(), QStringLiteral("KEYED.DB")).size(), 2);
}

// --- navigation ------------------------------------------------------------------------------------

void TestPages::navigation_data()
{
    // navigation() starts on NR 3, so moving back gives 2, moving on gives 4, and a command that
    // is not known leaves 3. Case does not matter, but blanks are not trimmed: " NEXT" is unknown.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("nr");
    QTest::newRow("FIRST") << "FIRST" << true << 1;
    QTest::newRow("first") << "first" << true << 1;
    QTest::newRow("Prior") << "Prior" << true << 2;
    QTest::newRow("PRIOR") << "PRIOR" << true << 2;
    QTest::newRow("next") << "next" << true << 4;
    QTest::newRow("NeXt") << "NeXt" << true << 4;
    QTest::newRow("LaSt") << "LaSt" << true << 5;
    QTest::newRow("unknown") << "ZURUECK" << false << 3;
    QTest::newRow("with a blank") << " NEXT" << false << 3;
    QTest::newRow("empty") << "" << false << 3;
}

void TestPages::navigation()
{
    QFETCH(QString, command);
    QFETCH(bool, moved);
    QFETCH(int, nr);
    auto table = numbers();
    // Record numbers count from 0, so this is the row with NR 3, in the middle, where a step in
    // either direction is possible.
    QVERIFY(table->setRecNo(2));
    QCOMPARE(navigateRecord(*table, command), moved);
    QCOMPARE(table->value(u"NR").toInt(), nr);
}

void TestPages::navigationOnAClosedTable()
{
    // This table was never opened. The command itself is valid, so false can only come from the
    // state of the table.
    data::MemTable table;
    QVERIFY(!navigateRecord(table, QStringLiteral("FIRST")));
    auto last = numbers();
    QVERIFY(last->last());
    // Moving past the end reports false and leaves the cursor on the last row instead of on no row
    // at all.
    QVERIFY(!navigateRecord(*last, QStringLiteral("NEXT")));
    QCOMPARE(last->value(u"NR").toInt(), 5);
}

// --- help --------------------------------------------------------------------------------------------

void TestPages::helpFileFoundInAnyCase()
{
    QTemporaryDir dir;
    // Folder and extension are written here in another case than in helpFailures(), which uses
    // Hilfe/Trovix and .htm. On a case-sensitive file system the lookup has to match the names
    // itself.
    const QString file = dir.filePath(QStringLiteral("HILFE/trovix/0039.HTM"));
    QVERIFY(writeFile(file, "<html><body>Dienstprogramme</body></html>"));
    // Canonical paths are compared because the returned path may spell the same file differently.
    // The file exists, so the expected side is not empty, and a failed lookup can't pass by two
    // empty texts being equal.
    QCOMPARE(QFileInfo(helpFilePath(dir.path(), QStringLiteral("0039"))).canonicalFilePath(),
             QFileInfo(file).canonicalFilePath());
    ScriptedPrompter prompter;
    Messages messages(&prompter, {});
    QVERIFY(!findHelpOrTell(dir.path(), {QStringLiteral("Dienstprogramme"), QStringLiteral("0039")}, messages)
                 .isEmpty());
    // A page that is found is returned without any message; only a failure speaks to the user.
    QVERIFY(prompter.shown.isEmpty());
}

void TestPages::helpFailures_data()
{
    // Without a topic the message names neither title nor index, even though a title is given. In
    // the other rows the title is empty, so the caption of the page opened in helpFailures()
    // appears in the text.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("text");
    QTest::newRow("no topic") << "Vitalwerte" << ""
                              << "Hilfethema nicht definiert. Hilfe kann nicht angezeigt werden.";
    QTest::newRow("0001 missing")
        << "" << "0001"
        << "Hilfethema (Leistungsnachweis (lt. Planung)) Index #0001 nicht gefunden! Hilfe kann nicht angezeigt werden.";
    QTest::newRow("a folder, not a file")
        << "" << "0002"
        << "Hilfethema (Leistungsnachweis (lt. Planung)) Index #0002 nicht gefunden! Hilfe kann nicht angezeigt werden.";
    QTest::newRow("not four digits") << "" << "../0039"
                                     << "Hilfethema (Leistungsnachweis (lt. Planung)) Index #../0039 nicht "
                                        "gefunden! Hilfe kann nicht angezeigt werden.";
}

void TestPages::helpFailures()
{
    QFETCH(QString, title);
    QFETCH(QString, topic);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // A page of another topic, a folder named like a topic page, and a page outside
    // the help folder that a crafted topic would reach.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Hilfe/Trovix/0039.htm")), "<html></html>"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Hilfe/Trovix/0002.htm")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Hilfe/0039.htm")), "<html></html>"));

    QStringList log;
    ScriptedPrompter prompter;
    Messages messages(&prompter, [&log](const QString &line) { log.append(line); });
    PageProtocol protocol;
    // The help goes through a real page so that begin() puts the caption in place of an empty
    // title, as it does when a user opens the page.
    protocol.begin(Page::LstNachPlanSheet, 3, {title, topic});
    QVERIFY(findHelpOrTell(dir.path(), protocol.help(), messages).isEmpty());
    QCOMPARE(prompter.texts(), QStringList{text});
    QCOMPARE(prompter.shown.first().kind, MessageKind::Information);
    QCOMPARE(prompter.shown.first().closeMs, 10000);
    // The message is shown and also passed to the log function, there with the prefix "MSDLG: ".
    QCOMPARE(log.first(), QStringLiteral("MSDLG: ") + text);
}

// --- restart -------------------------------------------------------------------------------------------

void TestPages::restartArguments_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("quitButton");
    QTest::addColumn<QString>("testKey");
    // Client and station follow "/MasterKey" in this order, and at most one more argument comes
    // last. Tablet mode decides that one first and the test key counts only without it, as the
    // last row shows.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("tablet") << true << false << ""
                            << QStringList{"/MasterKey", "101", "3", "/TabletLogin"};
    QTest::newRow("tablet with quit button") << true << true << ""
                                             << QStringList{"/MasterKey", "101", "3", "/TabletLoginA"};
    QTest::newRow("test key") << false << false << "0123456789AB"
                              << QStringList{"/MasterKey", "101", "3", "0123456789AB"};
    QTest::newRow("key reader") << false << false << "" << QStringList{"/MasterKey", "101", "3"};
    QTest::newRow("tablet wins over a test key") << true << false << "0123456789AB"
                                                 << QStringList{"/MasterKey", "101", "3", "/TabletLogin"};
}

void TestPages::restartArguments()
{
    QFETCH(bool, tablet);
    QFETCH(bool, quitButton);
    QFETCH(QString, testKey);
    QFETCH(QStringList, arguments);
    TerminalContext context;
    context.clientParameter = QStringLiteral("101");
    context.stationParameter = QStringLiteral("3");
    context.tabletMode = tablet;
    context.tabletQuitButton = quitButton;
    context.testKey = testKey;
    // Qualified for the same reason as in programColumns(): the test slot has the same name and
    // would be found first.
    QCOMPARE(shell::restartArguments(context), arguments);
}

void TestPages::restartNeedsTheRestartProgram()
{
    QTemporaryDir dir;
    TerminalContext context;
    // The folder ends in a slash here, so the program name can follow it directly.
    context.programFolder = dir.path() + QLatin1Char('/');
    // Parameters with blanks stay one argument each: nothing is ever split or run
    // through a shell.
    context.clientParameter = QStringLiteral("101 & del");
    context.stationParameter = QStringLiteral("3");
    // Without the restart program in the folder there is no command at all, so a caller can tell
    // this before it ends the running program.
    QVERIFY(!restartCommand(context));

    // Two bytes are enough, because the command is only put together here and nothing is started.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("txrestart.exe")), "MZ"));
    const std::optional<RestartCommand> command = restartCommand(context);
    QVERIFY(command);
    QCOMPARE(QFileInfo(command->program).fileName(), QStringLiteral("txrestart.exe"));
    // Tablet mode and test key were not set in the context, so no fourth argument follows the
    // station.
    QCOMPARE(command->arguments, (QStringList{"/MasterKey", "101 & del", "3"}));
}

// Creates a main() with a QCoreApplication, so no display is needed; QRect and QSize belong to Qt
// Core. The include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPages)
#include "tst_pages.moc"
