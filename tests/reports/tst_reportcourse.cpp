// The course marks of a report: a start of its own, a continuation or an end of a course
// chosen among the open ones, removing a mark, viewing a course; which courses are open;
// the invariants every course keeps.

#include "reportfixture.h"

using namespace trovix;
using namespace trovix::reports;
using trovix::test::ReportFixture;

namespace {

using Row = demo::NamedRow;

// The defaults describe an ordinary report of today by SB for resident 7, the resident whose
// courses the tests below expect. Another bnr makes it somebody else's report.
Row report(int id, int daysAgo = 0, const QString &author = QStringLiteral("SB"), int bnr = 7)
{
    return ReportFixture::reportRow(id, daysAgo, author, {}, bnr);
}

// A marked report by MK from five days ago. For a start 'B' the bezug is its own id, for 'V' and
// 'E' the id of the start. A storno text, "2" in these tests, makes it a cancelled report.
Row mark(int id, char m, int bezug, const QString &storno = {}, int bnr = 7)
{
    return ReportFixture::marked(report(id, 5, QStringLiteral("MK"), bnr), m, bezug, storno);
}

// Reads the table again on each call, so it shows what was really written and not what the page
// holds. A number that is not there gives an empty row.
test::TableRow rowOf(ReportFixture &f, int masterId)
{
    for (const test::TableRow &r : f.reportRows())
        if (r.value(QStringLiteral("MASTERID")).toInt() == masterId)
            return r;
    return {};
}

// Every course of the table: at most one mark a report, a Bezug on every marked one, and
// all reports of a course pointing at its start's number.
void checkInvariants(ReportFixture &f)
{
    // Two passes are needed, because a continuation or an end may stand before its start in the
    // table. The first pass collects all starts, the second looks up what the others point at.
    QSet<QString> starts;
    for (const test::TableRow &r : f.reportRows()) {
        // Each flag counts as 0 or 1, so a report with both B and E set gives 2 and fails the
        // check below.
        const int marks = int(r.value(QStringLiteral("B")).toBool()) + int(r.value(QStringLiteral("V")).toBool())
                          + int(r.value(QStringLiteral("E")).toBool());
        QVERIFY(marks <= 1);
        if (marks == 1)
            QVERIFY(!r.value(QStringLiteral("BEZUG")).toString().isEmpty());
        if (r.value(QStringLiteral("B")).toBool()) {
            QCOMPARE(r.value(QStringLiteral("BEZUG")).toString(), r.value(QStringLiteral("MASTERID")).toString());
            starts.insert(r.value(QStringLiteral("MASTERID")).toString());
        }
    }
    for (const test::TableRow &r : f.reportRows())
        if (r.value(QStringLiteral("V")).toBool() || r.value(QStringLiteral("E")).toBool())
            QVERIFY2(starts.contains(r.value(QStringLiteral("BEZUG")).toString()),
                     qPrintable(r.value(QStringLiteral("BEZUG")).toString()));
}

} // namespace

// Every test builds its own ReportFixture. Its dialogs object plays the user: courseRow and
// courseCancelled are set before a click and steer the choice, while offered, prompt, viewed and
// the counters record what the page asked for.
class TestReportCourse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startIsItsOwnCourse();
    void continuationAndEnd_data();
    void continuationAndEnd();
    void openCourses_data();
    void openCourses();
    void choiceCancelledChangesNothing();
    void pendingEditsAreWrittenWithTheMark();
    void removeKeepsBezug_data();
    void removeKeepsBezug();
    void newStartOverwritesBezug();
    void viewListsTheWholeCourse();
    void viewWithoutBezugDoesNothing();
    void startWithoutNumberIsRefused();
    void aWholeCourse();
    void startedCoursesForTheList_data();
    void startedCoursesForTheList();
    void startedCoursesWithoutReportTable();
};

void TestReportCourse::startIsItsOwnCourse()
{
    ReportFixture f;
    QVERIFY(f.writeReports({report(12000)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.report().courseStartClick());
    // The click writes the record itself. No OKBtnClick() follows, and the table already holds the
    // mark when it is read below.
    QVERIFY(!page.frame().isEditing());
    const test::TableRow r = rowOf(f, 12000);
    QCOMPARE(r.value(QStringLiteral("B")), data::Value(true));
    QCOMPARE(r.value(QStringLiteral("V")), data::Value(false));
    QCOMPARE(r.value(QStringLiteral("E")), data::Value(false));
    QCOMPARE(r.value(QStringLiteral("BEZUG")).toString(), QStringLiteral("12000"));
    QCOMPARE(r.value(QStringLiteral("BVE_IMAGE")).toByteArray(), coursePicture(CourseMark::Start));
    const ReportControls c = page.controls();
    QCOMPARE(c.mark, CourseMark::Start);
    // A marked report takes no second mark, so the three setting buttons are closed. Removing and
    // viewing become possible in their place.
    QVERIFY(!c.courseStart && !c.courseContinue && !c.courseEnd);
    QVERIFY(c.courseRemove && c.courseView);
    QCOMPARE(f.dialogs.courseDialogs, 0);
}

void TestReportCourse::continuationAndEnd_data()
{
    QTest::addColumn<bool>("end");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("Verlauf - weiterer Verlauf")
        << false
        << "Bitte wählen Sie aus der Übersicht den Bericht aus, auf den sich die gerade erfasste Fortsetzung beziehen soll.";
    QTest::newRow("Verlauf - Ende")
        << true << "Bitte wählen Sie aus der Übersicht den Bericht aus, auf den sich das gerade erfasste Ende beziehen soll.";
}

void TestReportCourse::continuationAndEnd()
{
    QFETCH(bool, end);
    QFETCH(QString, prompt);
    ReportFixture f;
    // Two open courses are needed here. courseRow 1 is the second entry, counted from zero, so the
    // Bezug 11005 proves that the chosen course is taken and not simply the first.
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), mark(11005, 'B', 11005), report(12000)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    f.dialogs.courseRow = 1;
    QVERIFY(end ? page.report().courseEndClick() : page.report().courseContinueClick());
    QCOMPARE(f.dialogs.caption, QStringLiteral("Bericht wählen..."));
    QCOMPARE(f.dialogs.prompt, prompt);
    QCOMPARE(f.dialogs.offered, (QStringList{"11000", "11005"}));
    const test::TableRow r = rowOf(f, 12000);
    QCOMPARE(r.value(QStringLiteral("B")), data::Value(false));
    QCOMPARE(r.value(QStringLiteral("V")), data::Value(!end));
    QCOMPARE(r.value(QStringLiteral("E")), data::Value(end));
    QCOMPARE(r.value(QStringLiteral("BEZUG")).toString(), QStringLiteral("11005"));
    QCOMPARE(r.value(QStringLiteral("BVE_IMAGE")).toByteArray(),
             coursePicture(end ? CourseMark::End : CourseMark::Continuation));
    checkInvariants(f);
}

void TestReportCourse::openCourses_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("an open course") << QList<Row>{mark(11000, 'B', 11000)} << QStringList{"11000"};
    QTest::newRow("continuations keep it open")
        << QList<Row>{mark(11000, 'B', 11000), mark(11001, 'V', 11000)} << QStringList{"11000"};
    QTest::newRow("an ended course leaves the list")
        << QList<Row>{mark(11000, 'B', 11000), mark(11010, 'B', 11010), mark(11001, 'E', 11000)}
        << QStringList{"11010"};
    // The end stands before its start, so the list cannot be built by crossing off starts met so
    // far. Ends have to count wherever they stand in the table.
    QTest::newRow("an end before its start in the table")
        << QList<Row>{mark(11001, 'E', 11000), mark(11000, 'B', 11000)} << QStringList{};
    // A cancelled report has no effect on a course: a cancelled end leaves it open, and in the
    // next row a cancelled start opens none.
    QTest::newRow("a cancelled end does not end it")
        << QList<Row>{mark(11000, 'B', 11000), mark(11001, 'E', 11000, QStringLiteral("2"))} << QStringList{"11000"};
    QTest::newRow("a cancelled start is not offered")
        << QList<Row>{mark(11000, 'B', 11000, QStringLiteral("2")), mark(11002, 'B', 11002)} << QStringList{"11002"};
    QTest::newRow("another resident's course")
        << QList<Row>{mark(11000, 'B', 11000, {}, 8), mark(11002, 'B', 11002)} << QStringList{"11002"};
    QTest::newRow("no course") << QList<Row>{report(11000, 3)} << QStringList{};
}

void TestReportCourse::openCourses()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, offered);
    ReportFixture f;
    // An unmarked report of today is added to every case, so the page has a report to set the mark
    // on. Having no mark, it adds nothing to the expected list.
    rows.append(report(12000));
    QVERIFY(f.writeReports(rows));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // Cancelling still records the courses offered but leaves the report unmarked, so the same
    // page can ask for the end's choice right after.
    f.dialogs.courseCancelled = true;
    QVERIFY(!page.report().courseContinueClick());
    QCOMPARE(f.dialogs.courseDialogs, 1);
    QCOMPARE(f.dialogs.offered, offered);
    // The end's choice offers the same.
    QVERIFY(!page.report().courseEndClick());
    QCOMPARE(f.dialogs.offered, offered);
}

void TestReportCourse::choiceCancelledChangesNothing()
{
    ReportFixture f;
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), report(12000)}));
    // The whole row is kept, not just the marks. After a cancelled choice even OKBtnClick() must
    // leave every field as it was.
    const test::TableRow before = rowOf(f, 12000);
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    f.dialogs.courseCancelled = true;
    QVERIFY(!page.report().courseEndClick());
    QVERIFY(!page.frame().isEditing());
    QVERIFY(page.OKBtnClick());
    QCOMPARE(rowOf(f, 12000), before);
}

void TestReportCourse::pendingEditsAreWrittenWithTheMark()
{
    ReportFixture f;
    QVERIFY(f.writeReports({mark(11000, 'B', 11000)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.frame().setText(QStringLiteral("Kurzbeschreibung"), QStringLiteral("Verlauf nach Sturz")));
    // The new report has not been saved at this point. Setting the mark has to write the typed
    // text along with it, in one record.
    QVERIFY(page.report().courseContinueClick());
    // 23768 is the number the first new report gets in these tests. aWholeCourse() counts on from
    // it up to 23771.
    const test::TableRow r = rowOf(f, 23768);
    QCOMPARE(r.value(QStringLiteral("KURZBESCHREIBUNG")).toString(), QStringLiteral("Verlauf nach Sturz"));
    QCOMPARE(r.value(QStringLiteral("V")), data::Value(true));
    QCOMPARE(r.value(QStringLiteral("BEZUG")).toString(), QStringLiteral("11000"));
}

void TestReportCourse::removeKeepsBezug_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Ja") << QList<int>{shell::ResultYes} << true;
    QTest::newRow("Nein") << QList<int>{shell::ResultNo} << false;
    // With no answer given the question counts as "Nein", in line with the default result checked
    // below, so a mark is never lost without a clear "Ja".
    QTest::newRow("nobody answers") << QList<int>{} << false;
}

void TestReportCourse::removeKeepsBezug()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, removed);
    ReportFixture f;
    Row own = ReportFixture::marked(report(12000), 'V', 11000);
    // The picture is put in by hand so that there is something to clear. Otherwise the check for
    // an empty BVE_IMAGE after "Ja" would prove nothing.
    own.append({QStringLiteral("BVE_Image"), coursePicture(CourseMark::Continuation)});
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), own}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    f.prompter.answers = answers;
    QCOMPARE(page.report().courseRemoveClick(), removed);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.at(0).text, QStringLiteral("Möchten Sie das Verlaufskennzeichen wirklich entfernen?"));
    QCOMPARE(f.prompter.shown.at(0).kind, shell::MessageKind::Confirmation);
    QCOMPARE(f.prompter.shown.at(0).defaultResult, int(shell::ResultNo));
    const test::TableRow r = rowOf(f, 12000);
    QCOMPARE(r.value(QStringLiteral("V")), data::Value(!removed));
    QCOMPARE(data::isNull(r.value(QStringLiteral("BVE_IMAGE"))), removed);
    QCOMPARE(r.value(QStringLiteral("BEZUG")).toString(), QStringLiteral("11000"));
    const ReportControls c = page.controls();
    // The buttons follow the mark and not the Bezug. After removal the Bezug still reads 11000,
    // yet viewing is closed and a new start is allowed again.
    QCOMPARE(c.courseView, !removed);
    QCOMPARE(c.courseRemove, !removed);
    QCOMPARE(c.courseStart, removed);
}

void TestReportCourse::newStartOverwritesBezug()
{
    ReportFixture f;
    // Report 12000 has a Bezug but no mark, which is the state removeKeepsBezug() leaves behind. A
    // new start has to replace the old number with its own, or the report would be a start inside
    // another course.
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), ReportFixture::with(report(12000), QStringLiteral("Bezug"), QStringLiteral("11000"))}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(page.report().courseStartClick());
    QCOMPARE(rowOf(f, 12000).value(QStringLiteral("BEZUG")).toString(), QStringLiteral("12000"));
    checkInvariants(f);
}

void TestReportCourse::viewListsTheWholeCourse()
{
    ReportFixture f;
    // Besides course 11000 the table holds a second course, 10990 with its end 10991, a cancelled
    // continuation 11002, and report 11004 with the same Bezug but of resident 8. The second
    // course and the other resident's report must stay out of the view.
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), mark(10990, 'B', 10990), mark(11001, 'V', 11000),
                            mark(11002, 'V', 11000, QStringLiteral("2")), mark(10991, 'E', 10990),
                            mark(11003, 'E', 11000), mark(11004, 'V', 11000, {}, 8)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(2));   // viewing needs no more than the view right
    QVERIFY(page.MoveTable(QStringLiteral("FIRST")));
    QVERIFY(page.MoveTable(QStringLiteral("NEXT")));
    // The first record and two steps on lead to 11001, the third row as written above. The view is
    // thus opened from a continuation and has to find the start through its Bezug.
    QVERIFY(page.MoveTable(QStringLiteral("NEXT")));
    QCOMPARE(page.frame().value(u"MasterID").toInt(), 11001);
    QVERIFY(page.controls().courseView);
    QVERIFY(page.report().courseViewClick());
    QCOMPARE(f.dialogs.views, 1);
    QCOMPARE(f.dialogs.caption, QStringLiteral("Verlauf ansehen..."));
    QCOMPARE(f.dialogs.prompt,
             QStringLiteral("In der unten stehenden Übersicht finden Sie den Verlauf des gewählten Vorgangs."));
    // Unlike the choice of open courses, the view keeps cancelled reports. They are marked with an
    // asterisk, as 11002 is here.
    QCOMPARE(f.dialogs.viewed, (QStringList{"11000", "11001", "11002*", "11003"}));
    // The view's "Fertig" chooses nothing.
    CourseChoice view(CourseChoiceKind::View, page.frame());
    QVERIFY(view.fillCourse(QStringLiteral("11000")));
    QVERIFY(!view.finish().chosen());
    // The course list is a table of the report's fields but its key.
    QCOMPARE(view.list().fields().size(), page.frame().table()->fields().size() - 1);
    QVERIFY(!view.list().hasField(u"INTNR"));
    const QList<protocols::GridRow> rows = view.rows();
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows.at(2).cancelled);
    QCOMPARE(rows.at(0).cells.at(4).text, QStringLiteral("Bericht Nummer 11000 für Frau Schäfer. Wichtig"));
}

void TestReportCourse::viewWithoutBezugDoesNothing()
{
    ReportFixture f;
    QVERIFY(f.writeReports({mark(11000, 'B', 11000), report(12000)}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    const ReportControls c = page.controls();
    QVERIFY(!c.courseView);
    QVERIFY(!c.courseRemove);
    QVERIFY(!page.report().courseViewClick());
    QCOMPARE(f.dialogs.views, 0);
}

void TestReportCourse::startWithoutNumberIsRefused()
{
    ReportFixture f;
    Row old = report(12000);
    // This relies on reportRow() putting the MasterID last. If a field is ever appended after it,
    // the wrong one is dropped and the test no longer covers a report without a number.
    old.removeLast();   // a report of the main program from before the numbers: no MasterID
    QVERIFY(f.writeReports({old}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    QVERIFY(!page.report().courseStartClick());
    QCOMPARE(f.prompter.texts().last(), ReportRecord::noNumberText());
    // rowOf() finds rows by their number, which this report lacks, so the only row of the table is
    // taken directly.
    const test::TableRow r = f.reportRows().first();
    QCOMPARE(r.value(QStringLiteral("B")), data::Value(false));
    QVERIFY(data::isNull(r.value(QStringLiteral("BEZUG"))));
}

void TestReportCourse::aWholeCourse()
{
    ReportFixture f;
    QVERIFY(f.writeReports({}));
    ReportPage page(f.environment(), f.dialogs.make());
    QVERIFY(page.PgmBTN2Click(3));
    // Start, two continuations, an end: four reports, one course.
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.report().courseStartClick());
    // A continuation leaves the course open, so each pass must offer the start 23768 and nothing
    // else. The continuation just written must not appear as a course of its own.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(page.NewBTNClick());
        QVERIFY(page.report().courseContinueClick());
        QCOMPARE(f.dialogs.offered, QStringList{"23768"});
    }
    QVERIFY(page.NewBTNClick());
    QVERIFY(page.report().courseEndClick());
    checkInvariants(f);
    // The course has its end by now. It can still be viewed from the report that ended it, with
    // all four numbers in order.
    QVERIFY(page.report().courseViewClick());
    QCOMPARE(f.dialogs.viewed, (QStringList{"23768", "23769", "23770", "23771"}));
    // Ended, the course is no longer offered.
    QVERIFY(page.NewBTNClick());
    f.dialogs.courseCancelled = true;
    QVERIFY(!page.report().courseContinueClick());
    // The recorded list held 23768 after the previous click, so an empty one shows that it was
    // filled anew and that the end has taken effect.
    QVERIFY(f.dialogs.offered.isEmpty());
    QVERIFY(page.OKBtnClick());
}

// The tests drive the page without widgets, so a QCoreApplication is enough. The macro may stand
// ahead of the remaining functions because the class above already declares them.
QTEST_GUILESS_MAIN(TestReportCourse)

void TestReportCourse::startedCoursesForTheList_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("an open course") << QList<Row>{mark(11000, 'B', 11000)} << QStringList{"11000"};
    // Here the list differs from openCourses(): an end does not remove its course, since a
    // finished course can be chosen for the overview just as well.
    QTest::newRow("an ended course is still offered")
        << QList<Row>{mark(11000, 'B', 11000), mark(11001, 'E', 11000), mark(11010, 'B', 11010)}
        << QStringList{"11000", "11010"};
    QTest::newRow("continuations and ends are no courses of their own")
        << QList<Row>{mark(11001, 'V', 11000), mark(11002, 'E', 11000)} << QStringList{};
    QTest::newRow("a cancelled start is not offered")
        << QList<Row>{mark(11000, 'B', 11000, QStringLiteral("2")), mark(11002, 'B', 11002)} << QStringList{"11002"};
    QTest::newRow("another resident's course")
        << QList<Row>{mark(11000, 'B', 11000, {}, 8), mark(11002, 'B', 11002)} << QStringList{"11002"};
    // 900 days back: the list has no age limit that would hide an old course.
    QTest::newRow("a start of long ago") << QList<Row>{ReportFixture::marked(report(11000, 900), 'B', 11000)}
                                         << QStringList{"11000"};
    // Nothing could be listed by it: the list of an empty Bezug would be every report
    // outside a course.
    QTest::newRow("a start without Bezug")
        << QList<Row>{ReportFixture::with(report(11000), QStringLiteral("B"), true)} << QStringList{};
    QTest::newRow("no course") << QList<Row>{report(11000, 3)} << QStringList{};
}

// The list of "Berichte nach Verlaufsauswahl" is read with the report page closed, as
// the information page asks for it: every uncancelled start of the resident.
void TestReportCourse::startedCoursesForTheList()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, offered);
    ReportFixture f;
    rows.append(report(12000));
    QVERIFY(f.writeReports(rows));
    ReportPage page(f.environment(), f.dialogs.make());
    CourseChoice choice(CourseChoiceKind::Print, page.frame());
    QString message;
    // The resident is passed in by number, because the page has not been opened and has no current
    // report to take it from. 7 is the default of report() and mark().
    QVERIFY(choice.fillStartedCourses(f.session, 7, &message));
    QVERIFY(message.isEmpty());
    QStringList listed;
    // first() is false for an empty list, so the body is skipped and listed stays empty, which the
    // cases without a course expect.
    for (bool more = choice.list().first(); more; more = choice.list().next())
        listed << choice.list().value(u"MasterID").toString();
    QCOMPARE(listed, offered);
    QCOMPARE(choice.rows().size(), offered.size());
    QCOMPARE(CourseChoice::caption(CourseChoiceKind::Print), QStringLiteral("Bericht wählen..."));
    QCOMPARE(CourseChoice::prompt(CourseChoiceKind::Print),
             QStringLiteral("Bitte wählen Sie aus der Übersicht das Ereignis aus, für das Sie eine Übersicht erhalten "
                            "möchten."));
    // "Fertig" gives the first start's course; the last one when moved there.
    const CourseChoiceResult first = choice.finish();
    if (offered.isEmpty()) {
        QVERIFY(!first.chosen());
        // first() and last() may not be called on an empty list, so the cases without a course end
        // here.
        return;
    }
    QCOMPARE(first.bezug, offered.first());
    QCOMPARE(first.masterId, offered.first().toInt());
    choice.LastBTNClick();
    QCOMPARE(choice.finish().bezug, offered.last());
    QVERIFY(!CourseChoice::cancel().chosen());
}

void TestReportCourse::startedCoursesWithoutReportTable()
{
    ReportFixture f;
    // writeReports() is not called, so there is no report table. The choice has to return false
    // with a message for the user, and finishing it afterwards must choose nothing.
    ReportPage page(f.environment(), f.dialogs.make());
    CourseChoice choice(CourseChoiceKind::Print, page.frame());
    QString message;
    QVERIFY(!choice.fillStartedCourses(f.session, 7, &message));
    QCOMPARE(message, QStringLiteral("Die Datei Berichte wurde nicht gefunden. Abbruch!"));
    QVERIFY(!choice.finish().chosen());
}

#include "tst_reportcourse.moc"
