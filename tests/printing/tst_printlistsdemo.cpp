// The lists of the information page on the demo tree, as a nurse on station 1 takes
// them: Klein's doctor's orders over three pages, Schulz's medications without master
// data, and Müller's care plans of the same latest date.
#include "demotree.h"
#include "listterminal.h"

#include "common/clock.h"
#include "medication/orderprint.h"
#include "printing/lists/careplanlist.h"

#include <QTest>

using namespace trovix;
using namespace trovix::test;
using namespace Qt::StringLiterals;

namespace {

// The fixed clock and the demo tree both use this day, so the dates in the tree and the printed
// "10.03.2025 (09:30)" stay in step. Change it and the literal dates in the checks have to follow.
const QDate kDay(2025, 3, 10);

} // namespace

// One tree is built for the whole class, and each test opens its own terminal on it. No test here
// writes to the tree's tables, so their order does not matter.
class TstPrintListsDemo : public QObject {
    Q_OBJECT

    FixedClock m_clock{QDateTime(kDay, QTime(9, 30))};
    QTemporaryDir m_dir;

    QString root() const { return m_dir.path() + u"/Kurvanto"_s; }

private Q_SLOTS:
    void initTestCase()
    {
        // The clock keeps a pointer to a member, so it is taken out again in cleanupTestCase,
        // before the test object and its clock go.
        Clock::install(&m_clock);
        demo::DemoTreeOptions options;
        options.today = kDay;
        QString error;
        QVERIFY2(demo::buildDemoTree(root(), options, &error), qPrintable(error));
    }
    void cleanupTestCase() { Clock::install(nullptr); }

    void ordersOfKleinRunOverThreePages()
    {
        TROVIX_NEED_POPPLER();
        ListTerminal terminal(root());
        const auto w = terminal.write(medication::prepareCurrentOrders(terminal.context, 18));
        QVERIFY(w.list.ok);
        QVERIFY2(w.result.ok, qPrintable(w.result.error));
        QCOMPARE(w.result.pageCount, 3);
        const QString line = u"Verordnung für: Betreuter: Klein, Herbert - Pflegestufe per 29.01.2025 : Pflegegrad 3"_s;
        // Blanks are collapsed on both sides for the resident line, since text read back from a
        // PDF can carry other spacing than the string that was printed. The footer is compared as
        // it stands.
        for (const QString &page : w.pages) {
            QVERIFY2(page.simplified().contains(line.simplified()), qPrintable(page));
            QVERIFY(page.contains(u"ZRB Trovix Pflegedokumentation (c) 2025 | am/von: 10.03.2025 (09:30) / SB"_s));
        }
        const QString all = w.all();
        for (const char *caption : {"Medikation (allg.)", "Bedarfsmedikation", "Injektionen", "Tropfen", "sonstige"})
            QVERIFY2(all.contains(QString::fromUtf8(caption)), caption);
        QVERIFY(all.contains(u"wöch. alle 1 Wochen (Mo)"_s));
        QVERIFY(all.contains(u"Zwischengaben:"_s));
        QVERIFY(all.contains(u"Indikationsgrund"_s));
        // The open bracket matters: the ointment's name may stand on the page, but not with a
        // bracketed addition after it, as "Furosemid 40 mg (Furosemid)" has in the next test.
        QVERIFY(!all.contains(u"Zinksalbe ("_s));
        // His RTF remarks print as text, formatted, not as the editor's control words.
        const QString text = squeezed(all);
        QVERIFY2(text.contains(squeezed(u"Nur montags! Handschuhe beim Stellen tragen"_s)), qPrintable(all));
        QVERIFY(text.contains(squeezed(u"Nicht zusammen mit eiweißreichen Mahlzeiten"_s)));
        QVERIFY2(!all.contains(u"rtf1"_s) && !all.contains(u"\\"_s), qPrintable(all));
        // Extracted text does not tell slanted from upright letters. An oblique face among the
        // PDF's fonts is the sign that the italics of a remark reached the print.
        const QStringList fonts = pdfFonts(w.path);
        QVERIFY2(std::any_of(fonts.begin(), fonts.end(), [](const QString &f) { return f.contains(u"Oblique"_s); }),
                 qPrintable(fonts.join(u'\n')));
        QVERIFY(terminal.prompter.texts().isEmpty());
    }

    void medicationsWithoutMasterData()
    {
        TROVIX_NEED_POPPLER();
        ListTerminal terminal(root());
        const auto w = terminal.write(medication::prepareCurrentOrders(terminal.context, 6));
        QVERIFY(w.result.ok);
        const QString all = w.all();
        // Two checks in one: the name has to be printed, and without a bracket behind it. Testing
        // only for the missing bracket would also pass if the order were left out altogether.
        QVERIFY2(all.contains(u"Melperon 25 mg"_s) && !all.contains(u"Melperon 25 mg ("_s), qPrintable(all));
        QVERIFY(all.contains(u"Fencheltee"_s) && !all.contains(u"Fencheltee ("_s));
        QVERIFY(all.contains(u"Furosemid 40 mg (Furosemid)"_s));
        // Not started yet, still printed: the order is live; the one without a start too.
        QVERIFY(all.contains(u"tägl. alle 2 Tage"_s));
    }

    void carePlansOfTheSameLatestDate()
    {
        TROVIX_NEED_POPPLER();
        ListTerminal terminal(root());
        const auto w = terminal.write(printlists::prepareCarePlanTable(terminal.context, 1));
        QVERIFY(w.list.ok);
        QVERIFY(w.result.ok);
        const QString all = w.all();
        // 24.02.2025 lies 14 days before the fixed day. Both plans of that date have to appear,
        // hence exactly two "erfasst am:" below; a list that took just one latest plan would give
        // one.
        QVERIFY2(all.contains(u"24.02.2025-24.02.2025"_s), qPrintable(all));
        QCOMPARE(int(all.count(u"erfasst am:"_s)), 2);
        QVERIFY(all.contains(u"Trinkt zu wenig"_s));
        QVERIFY(all.contains(u"Rollator"_s));
        // The cancelled plan of three days ago and the old one are not listed.
        QVERIFY(!all.contains(u"Schläft schlecht ein"_s));
        // 200 days before 10.03.2025 is 22.08.2024, the date of the old plan.
        QVERIFY(!all.contains(kDay.addDays(-200).toString(u"dd.MM.yyyy"_s)));
        QVERIFY(all.contains(u"1. Kommunizieren"_s) && all.contains(u"13. Mit existentiellen Erfahrungen"_s));
    }
};

QTEST_MAIN(TstPrintListsDemo)
#include "tst_printlistsdemo.moc"
