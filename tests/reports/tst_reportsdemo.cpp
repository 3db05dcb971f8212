// The reports part of the demo tree: two years of reports with signal colours and whole
// courses, rich-text bodies, text blocks and handover notes, read back through the same
// logic the report page uses.

#include "demosession.h"
#include "protocolfixture.h"

#include "common/rtfreader.h"
#include "demotree.h"
#include "reports/coursechoice.h"
#include "reports/reportpage.h"
#include "reports/textblockchoice.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::reports;

namespace {

// Every age limit in these tests counts from this day, and the clock and the demo tree are both
// set to it. 730 days back from here is 10 March 2024.
const QDate kToday(2026, 3, 10);

} // namespace

// One demo tree is opened in initTestCase and shared by all tests. The table tests read raw rows
// with rows() and check them against each other; textBlocks and reportPageOnTheDemo go through the
// report classes instead. A test that wrote to the tree would change what the later ones find.
class TestReportsDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void twoYearsOfReports();
    void numbersAreUniqueAndBelowTheCounter();
    void coursesKeepTheirInvariants();
    void cancelledReportsPointAtTheirCancellation();
    void bodiesAreRichText();
    void textBlocks();
    void handoverNotesOfTheLastDays();
    void otherStationsHaveEmptyTables();
    void reportPageOnTheDemo();

private:
    // Station 1 is the one filled with data; only otherStationsHaveEmptyTables asks for another.
    // The returned rows are looked up by field names in capitals throughout.
    QList<test::TableRow> rows(const QString &fileName, int station = 1)
    {
        return test::tableRows(demo::stationFolder(m_demo.dir.path(), 1, station), fileName);
    }

    // Clock::install gets a pointer to this member, so it has to stay alive until cleanupTestCase
    // takes it out again.
    FixedClock m_clock{QDateTime(kToday, QTime(10, 0))};
    test::DemoSession m_demo;
};

void TestReportsDemo::initTestCase()
{
    Clock::install(&m_clock);
    // The clock goes in first, so whatever asks Clock for the time while the tree opens already
    // gets 10:00 on kToday. An empty string means success; on a failure here QtTest runs none of
    // the test functions.
    const QString error = m_demo.open(kToday);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestReportsDemo::cleanupTestCase()
{
    Clock::install(nullptr);
}

void TestReportsDemo::twoYearsOfReports()
{
    const QList<test::TableRow> reports = rows(reportFileName());
    QVERIFY(reports.size() > 5000);
    // Starts at the latest allowed day and only moves back, so with no older report the exact
    // comparison after the loop fails.
    QDate first = kToday;
    QSet<int> residents;
    QSet<int> colours;
    for (const test::TableRow &r : reports) {
        const QDate day = r.value(QStringLiteral("DATUM")).toDate();
        QVERIFY(day.isValid() && day <= kToday);
        // Reports of today are allowed, so the time of day must rule out the future: 09:59 passes,
        // 10:00 does not.
        if (day == kToday)
            QVERIFY(r.value(QStringLiteral("UHRZEIT")).toTime() < QTime(10, 0));
        first = std::min(first, day);
        residents.insert(r.value(QStringLiteral("BNR")).toInt());
        // A report without a colour has null here. It is skipped so that it does not enter the set
        // as a number.
        if (!data::isNull(r.value(QStringLiteral("SIGNALCOLOR"))))
            colours.insert(r.value(QStringLiteral("SIGNALCOLOR")).toInt());
        QVERIFY(!r.value(QStringLiteral("KUERZEL")).toString().isEmpty());
        QVERIFY(!r.value(QStringLiteral("SCHICHT")).toString().isEmpty());
    }
    // The oldest report lies exactly 730 days back; a tree starting a day later or earlier fails.
    QCOMPARE(first, kToday.addDays(-730));
    QVERIFY(residents.size() >= 10);
    QVERIFY(colours.contains(255));
    QVERIFY(colours.contains(65535));
    QVERIFY(colours.contains(16777215));
}

void TestReportsDemo::numbersAreUniqueAndBelowTheCounter()
{
    QSet<int> numbers;
    int highest = 0;
    for (const test::TableRow &r : rows(reportFileName())) {
        const int n = r.value(QStringLiteral("MASTERID")).toInt();
        // Looked up before it is inserted, so the second report with the same number is the one
        // that fails.
        QVERIFY(!numbers.contains(n));
        numbers.insert(n);
        highest = std::max(highest, n);
    }
    // Stays -1 if the table has no row with RANGE 14, and then the final check fails whatever the
    // highest number is.
    int counter = -1;
    for (const test::TableRow &r : test::tableRows(demo::clientFolder(m_demo.dir.path(), 1), QStringLiteral("GP_AutoWerte.DB")))
        if (r.value(QStringLiteral("RANGE")).toInt() == 14)
            counter = r.value(QStringLiteral("VALUE")).toInt();
    // The terminal's first new report follows the demo's.
    QVERIFY2(highest < counter, qPrintable(QStringLiteral("%1 / %2").arg(highest).arg(counter)));
}

// Works in two passes. The first collects all course starts, so the second can check continuations
// and ends against them whatever order the rows have in the table.
void TestReportsDemo::coursesKeepTheirInvariants()
{
    const QList<test::TableRow> reports = rows(reportFileName());
    // Keyed by BEZUG, which for a start is its own MASTERID as text. Cancelled starts are in here
    // as well.
    QHash<QString, test::TableRow> starts;
    int cancelledStarts = 0, cancelledEnds = 0, continuations = 0;
    for (const test::TableRow &r : reports) {
        const bool b = r.value(QStringLiteral("B")).toBool(), v = r.value(QStringLiteral("V")).toBool(),
                   e = r.value(QStringLiteral("E")).toBool();
        // B, V and E exclude one another: a report in a course has exactly one set, giving a sum
        // of 1, and a report outside any course has 0.
        QVERIFY(int(b) + int(v) + int(e) <= 1);
        const QString bezug = r.value(QStringLiteral("BEZUG")).toString();
        const bool cancelled = !r.value(QStringLiteral("STORNOID")).toString().isEmpty();
        if (b || v || e) {
            QVERIFY(!bezug.isEmpty());
            QVERIFY(!r.value(QStringLiteral("BVE_IMAGE")).toByteArray().isEmpty());
        }
        if (b) {
            // A start refers to itself: number 7001 carries BEZUG "7001". Its continuations and
            // ends carry the same text, which is how the course hangs together.
            QCOMPARE(bezug, r.value(QStringLiteral("MASTERID")).toString());
            starts.insert(bezug, r);
            cancelledStarts += cancelled;
        }
        cancelledEnds += e && cancelled;
        continuations += v;
    }
    QSet<QString> ended;
    for (const test::TableRow &r : reports) {
        const QString bezug = r.value(QStringLiteral("BEZUG")).toString();
        if (r.value(QStringLiteral("V")).toBool() || r.value(QStringLiteral("E")).toBool()) {
            QVERIFY2(starts.contains(bezug), qPrintable(bezug));
            const test::TableRow &start = starts.value(bezug);
            QCOMPARE(r.value(QStringLiteral("BNR")), start.value(QStringLiteral("BNR")));
            // The same day is enough; times of day are not compared.
            QVERIFY(r.value(QStringLiteral("DATUM")).toDate() >= start.value(QStringLiteral("DATUM")).toDate());
            // A cancelled start is found in `starts` too, so it is ruled out separately: nothing
            // may follow on a start that was cancelled.
            QVERIFY(start.value(QStringLiteral("STORNOID")).toString().isEmpty());
        }
        // A cancelled end does not close its course. A course with a start and only a cancelled E
        // therefore still counts as open below.
        if (r.value(QStringLiteral("E")).toBool() && r.value(QStringLiteral("STORNOID")).toString().isEmpty())
            ended.insert(bezug);
    }
    // These counts make sure the demo really contains the special cases; without them the loops
    // above could pass on data that never reaches their checks.
    QVERIFY(cancelledStarts > 0);
    QVERIFY(cancelledEnds > 0);
    QVERIFY(continuations > starts.size());
    int open = 0;
    // Open means the start is not cancelled and no valid end was found. Each such start adds 1.
    for (auto it = starts.cbegin(); it != starts.cend(); ++it)
        open += it.value().value(QStringLiteral("STORNOID")).toString().isEmpty() && !ended.contains(it.key());
    QVERIFY(open > 0);
    QVERIFY(ended.size() > open);
}

void TestReportsDemo::cancelledReportsPointAtTheirCancellation()
{
    // Maps the number of a cancellation to the program it was made in, both as text because
    // STORNOID is compared as text.
    QHash<QString, QString> programs;
    for (const test::TableRow &r : rows(QStringLiteral("PD_StornoInfo.DB")))
        programs.insert(r.value(QStringLiteral("INTNR")).toString(), r.value(QStringLiteral("PGMNAME")).toString());
    int cancelled = 0;
    for (const test::TableRow &r : rows(reportFileName())) {
        const QString mark = r.value(QStringLiteral("STORNOID")).toString();
        if (mark.isEmpty())
            continue;
        ++cancelled;
        // A mark without a matching cancellation gives an empty name from the hash, so it fails
        // here just like one that belongs to another program.
        QCOMPARE(programs.value(mark), QStringLiteral("Berichte"));
    }
    QVERIFY(cancelled > 10);
}

void TestReportsDemo::bodiesAreRichText()
{
    int notUnderstood = 0, bold = 0, italic = 0, underline = 0, coloured = 0, umlauts = 0;
    for (const test::TableRow &r : rows(reportFileName())) {
        const richtext::ReadResult read = richtext::readRichText(r.value(QStringLiteral("BERICHT")).toString());
        QVERIFY(read.isRtf);
        QVERIFY(!read.damaged);
        // Being damaged and not being fully understood are separate results: a body can be read
        // without damage and still hold something the reader does not take over.
        notUnderstood += !read.fullyUnderstood;
        const QString text = read.document.plainText();
        QVERIFY(!text.isEmpty());
        // Counts bodies containing at least one such letter, not the letters; the formats below
        // are counted per run.
        umlauts += text.contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]")));
        for (const richtext::Paragraph &p : read.document.paragraphs)
            for (const richtext::Run &run : p.runs) {
                bold += run.format.bold;
                italic += run.format.italic;
                underline += run.format.underline;
                coloured += run.format.color.has_value();
            }
    }
    // One body with a picture, shown as text.
    QCOMPARE(notUnderstood, 1);
    QVERIFY(bold > 0 && italic > 0 && underline > 0 && coloured > 0);
    QVERIFY(umlauts > 1000);
}

void TestReportsDemo::textBlocks()
{
    TextBlockChoice dialog;
    QVERIFY(dialog.FormActivate(m_demo.session));
    QVERIFY(dialog.categories().size() >= 4);
    QCOMPARE(dialog.categories().first().name, QStringLiteral("alle"));
    int empty = 0;
    // Entry 0 is "alle", which is no category of its own, so the count of empty categories starts
    // at 1.
    for (qsizetype i = 1; i < dialog.categories().size(); ++i) {
        QVERIFY(dialog.selectCategory(i));
        empty += dialog.blocks().isEmpty();
    }
    QCOMPARE(empty, 1);
    // Back to "alle", where a block of a missing category would show with an empty category name.
    // The demo must not have one.
    QVERIFY(dialog.selectCategory(0));
    QVERIFY(dialog.blocks().size() >= 5);
    for (const TextBlock &b : dialog.blocks())
        QVERIFY(!b.category.isEmpty());
}

void TestReportsDemo::handoverNotesOfTheLastDays()
{
    const QList<test::TableRow> notes = rows(handoverFileName());
    QVERIFY(notes.size() >= 10);
    QSet<QDate> days;
    for (const test::TableRow &r : notes) {
        const QDate day = r.value(QStringLiteral("DATUM")).toDate();
        // Five days are possible, 6 to 10 March 2026, and at least four of them must have a note.
        QVERIFY(day >= kToday.addDays(-4) && day <= kToday);
        days.insert(day);
        QVERIFY(richtext::readRichText(r.value(QStringLiteral("BERICHT")).toString()).fullyUnderstood);
    }
    QVERIFY(days.contains(kToday));
    QVERIFY(days.size() >= 4);
}

void TestReportsDemo::otherStationsHaveEmptyTables()
{
    for (const QString &file : {reportFileName(), handoverFileName(), textBlockFileName()}) {
        // Existence is checked first, so that the emptiness below is that of a table which is
        // really there.
        QVERIFY(data::PxTable::exists(demo::stationFolder(m_demo.dir.path(), 1, 2), file));
        QVERIFY(rows(file, 2).isEmpty());
    }
}

void TestReportsDemo::reportPageOnTheDemo()
{
    test::ScriptedPrompter prompter;
    shell::Messages messages(&prompter, nullptr);
    // The environment holds pointers to the session and to `messages`. They are declared before
    // the page and so outlive it.
    protocols::FrameEnvironment env;
    env.session = &m_demo.session;
    env.messages = &messages;
    env.resident = [] {
        residents::CurrentResident r;
        r.intnr = 1;
        return r;
    };
    env.loginName = [] { return QStringLiteral("SB"); };
    int courses = 0;
    ReportDialogs dialogs;
    dialogs.chooseCourse = [&](CourseChoice &dialog) {
        courses = int(dialog.count());
        return CourseChoice::cancel();
    };
    ReportPage page(env, dialogs);
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.frame().table()->recordCount() > 500);
    // A marked report of the resident lists its whole course.
    bool viewed = false;
    // Set through the page, which is already built by now. `viewed` turns true at the first course
    // of two or more reports.
    page.report().dialogs().showCourse = [&](CourseChoice &dialog) {
        viewed = dialog.count() >= 2;
    };
    // Walks from the resident's last report backwards and opens the course wherever the button is
    // enabled. It stops once a long enough course was seen or MoveTable finds no earlier record.
    for (bool more = page.MoveTable(QStringLiteral("LAST")); more && !viewed; more = page.MoveTable(QStringLiteral("PRIOR")))
        if (page.controls().courseView)
            QVERIFY(page.report().courseViewClick());
    QVERIFY(viewed);
    // None of the steps above may have put a message to the user.
    QVERIFY(prompter.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportsDemo)
#include "tst_reportsdemo.moc"
