// What the callbacks of each kind of band see: which row, which page, the page
// count for late texts, where groups start. Lists build their texts and conditions
// on this, so it is checked as a table of what one printout's callbacks were told.

#include "testprintout.h"

#include "printing/pdfoutput.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix::printing;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

// A band of no height whose condition writes down what it was shown.
Band logging(const QString &what, QStringList *log)
{
    // The log pointer is captured by value, so the list it points to must outlive the printing of
    // every printout that holds this band.
    Band band;
    band.name = what;
    band.printIf = [what, log](const Scope &s) {
        // Rows are numbered from 0. With an empty source, index() gives -1, as emptySource
        // expects.
        log->append(u"%1 page=%2 row=%3 start=%4"_s.arg(what).arg(s.page).arg(s.row.index()).arg(s.groupStart));
        return true;
    };
    return band;
}

// 60 rows of 10 mm, 25 to a page: rows 0-24, 25-49 and 50-59. Outer group A for
// rows 0-39 and B after; inner group by tens.
QStringList runLoggingPrintout()
{
    // The list is static so that the printout is written once and shared by the data rows of
    // seen(). It also lets the lambdas below use it without a capture.
    static QStringList log;
    if (!log.isEmpty())
        return log;
    Printout printout = framedPrintout();
    printout.titleBands.push_back(logging(u"title"_s, &log));
    printout.pageHeader.push_back(logging(u"header"_s, &log));
    printout.pageFooter.push_back(logging(u"footer"_s, &log));
    Band late;
    Text number;
    number.late = true;
    // The text is late because only then does the scope carry the page count. It returns an empty
    // string, since only the log entry matters.
    number.text = [](const Scope &s) {
        log.append(u"late page=%1 count=%2 row=%3"_s.arg(s.page).arg(s.pageCount).arg(s.row.index()));
        return QString();
    };
    late.elements.push_back(number);
    printout.pageFooter.push_back(late);
    Group outer;
    outer.key = key(u"outer"_s);
    outer.repeatOnNewPage = true;
    outer.header.push_back(logging(u"outer header"_s, &log));
    outer.continuation.push_back(logging(u"continuation"_s, &log));
    outer.footer.push_back(logging(u"outer footer"_s, &log));
    Group inner;
    // The inner group has no header band, so its starts show only in the groupStart values logged
    // by the detail rows.
    inner.key = key(u"inner"_s);
    inner.footer.push_back(logging(u"inner footer"_s, &log));
    // The order sets the numbers that groupStart reports: 0 for outer, 1 for inner. The groups are
    // copied here, so their bands have to be added before this line.
    printout.groups = {outer, inner};
    Band row = textBand(u"row"_s, 10, field(u"id"_s));
    row.printIf = [](const Scope &s) {
        log.append(u"detail row=%1 start=%2"_s.arg(s.row.index()).arg(s.groupStart));
        return true;
    };
    printout.detail.push_back(row);
    printout.summary.push_back(logging(u"summary"_s, &log));
    // Row 10 changes only the inner key (9 / 10 = 0, 10 / 10 = 1). Row 40 changes both keys, and
    // its start is then the outermost group, 0.
    const RowList rows = numberedRows(60, [](int i, QVariantHash &r) {
        r[u"outer"_s] = i < 40 ? u"A"_s : u"B"_s;
        r[u"inner"_s] = i / 10;
    });
    QTemporaryDir dir;
    const PdfResult result = writePdf(printout, rows, dir.filePath(u"list.pdf"_s));
    // On failure the log is replaced by the reason. Each entry that seen() expects is then
    // missing, and its failure message prints that reason.
    if (!result.ok || result.pageCount != 3)
        log = QStringList{u"the printout did not come out as three pages: "_s + result.error};
    return log;
}

} // namespace

class BandScopes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seen_data();
    void seen();
    void emptySource();
};

void BandScopes::seen_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("expected");
    // An entry is the beginning of a log line, not necessarily the whole line. Passing false for
    // expected turns the case round: no line may begin that way.
    auto row = [](const char *name, const QString &entry, bool expected = true) {
        QTest::newRow(name) << entry << expected;
    };
    row("title: page 1, first row", u"title page=1 row=0 start=-1"_s);
    row("header of page 1: first row", u"header page=1 row=0 start=-1"_s);
    row("header of page 2: its first row", u"header page=2 row=25 start=-1"_s);
    row("header of page 3: its first row", u"header page=3 row=50 start=-1"_s);
    row("footer of page 2: the page's first row", u"footer page=2 row=25 start=-1"_s);
    row("late text knows the count", u"late page=2 count=3 row=25"_s);
    row("late text on the last page", u"late page=3 count=3 row=50"_s);
    row("continuation on page 2 in group A", u"continuation page=2 row=25 start=-1"_s);
    row("continuation on page 3 in group B", u"continuation page=3 row=50 start=-1"_s);
    // The row is left out on purpose, so a continuation on page 1 is caught whichever row it was
    // shown.
    row("no continuation on page 1", u"continuation page=1"_s, false);
    row("first row starts the outer group", u"detail row=0 start=0"_s);
    row("inner group starts", u"detail row=10 start=1"_s);
    row("row that continues its groups", u"detail row=11 start=-1"_s);
    row("outer change restarts the inner group too", u"detail row=40 start=0"_s);
    row("outer header with the group's first row", u"outer header page=2 row=40 start=-1"_s);
    row("inner footer with the group's last row", u"inner footer page=1 row=9 start=-1"_s);
    // Row 40 ends group A, yet the footer is shown row 39, the last row that belongs to the group.
    row("outer footer with the group's last row", u"outer footer page=2 row=39 start=-1"_s);
    row("last outer footer", u"outer footer page=3 row=59 start=-1"_s);
    row("summary with the last row", u"summary page=3 row=59 start=-1"_s);
}

void BandScopes::seen()
{
    QFETCH(QString, entry);
    QFETCH(bool, expected);
    const QStringList log = runLoggingPrintout();
    const bool found = std::any_of(log.begin(), log.end(), [&](const QString &line) { return line.startsWith(entry); });
    // The whole log is added to the message, so a wrong page or row can be read off without
    // running the test again.
    QVERIFY2(found == expected, qPrintable((expected ? u"missing: "_s : u"unexpected: "_s) + entry + u"\n"_s
                                           + log.join(u'\n')));
}

void BandScopes::emptySource()
{
    QStringList log;
    Printout printout = framedPrintout();
    printout.pageHeader.push_back(logging(u"header"_s, &log));
    printout.summary.push_back(logging(u"summary"_s, &log));
    QTemporaryDir dir;
    const RowList none;
    const PdfResult result = writePdf(printout, none, dir.filePath(u"list.pdf"_s));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pageCount, 1);
    // The full lists are compared, so this also fixes the order and that each condition is asked
    // once. Without a row the index is -1, and one page is still written.
    QCOMPARE(log, (QStringList{u"header page=1 row=-1 start=-1"_s, u"summary page=1 row=-1 start=-1"_s}));
}

QTEST_MAIN(BandScopes)
#include "tst_bandscopes.moc"
