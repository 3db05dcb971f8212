// The register of printed lists: a button's list is made by whoever provides it and
// shown by the viewer, and only then; a second touch while a list is being made does
// nothing; the buttons are enabled only where a list stands behind them.
#include "printing/printedlists.h"

#include <QTest>

#include <functional>

using namespace trovix;
using namespace trovix::printing;
using namespace Qt::StringLiterals;

namespace {

class RecordingViewer : public ListViewer {
public:
    bool show(const PreparedList &list) override
    {
        shown << list.title;
        if (during)
            during();
        return answer;
    }
    QStringList shown;
    bool answer = true;
    std::function<void()> during;
};

PreparedList made(const QString &title, bool ok = true)
{
    PreparedList list;
    list.ok = ok;
    list.title = title;
    list.rows = std::make_shared<RowList>();
    return list;
}

QList<ListButton> nineButtons(const QString &planTerm)
{
    QList<ListButton> out;
    for (int n = 1; n <= 9; ++n)
        out << ListButton{u"PPrintBtn%1"_s.arg(n), n == 2 ? planTerm : u"Liste %1"_s.arg(n), {}, n <= 6};
    return out;
}

} // namespace

class TstPrintedLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openShowsWhatIsMade_data();
    void openShowsWhatIsMade();
    void secondTouchWhileMakingDoesNothing();
    void showOfAListMadeElsewhere();
    void buttonsEnabledWhereAListIsProvided();
};

void TstPrintedLists::openShowsWhatIsMade_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("listOk");
    QTest::addColumn<bool>("viewerShows");
    QTest::addColumn<int>("makes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("result");

    QTest::newRow("made and shown") << true << u"PPrintBtn1"_s << true << true << 1 << QStringList{u"Orders"_s} << true;
    QTest::newRow("the list says why not") << true << u"PPrintBtn1"_s << false << true << 1 << QStringList{} << false;
    QTest::newRow("the viewer says why not") << true << u"PPrintBtn1"_s << true << false << 1 << QStringList{u"Orders"_s}
                                             << false;
    QTest::newRow("no list behind the button") << true << u"PPrintBtn7"_s << true << true << 0 << QStringList{} << false;
    QTest::newRow("no viewer: nothing is made") << false << u"PPrintBtn1"_s << true << true << 0 << QStringList{} << false;
}

void TstPrintedLists::openShowsWhatIsMade()
{
    QFETCH(bool, viewer);
    QFETCH(QString, button);
    QFETCH(bool, listOk);
    QFETCH(bool, viewerShows);
    QFETCH(int, makes);
    QFETCH(QStringList, shown);
    QFETCH(bool, result);

    RecordingViewer view;
    view.answer = viewerShows;
    PrintedLists lists;
    if (viewer)
        lists.setViewer(&view);
    int made1 = 0;
    lists.provide(u"PPrintBtn1"_s, [&] {
        ++made1;
        return made(u"Orders"_s, listOk);
    });
    QCOMPARE(lists.open(button), result);
    QCOMPARE(made1, makes);
    QCOMPARE(view.shown, shown);
    QVERIFY(!lists.busy());
}

// The list's messages run the event loop: a second touch there must not start a second
// list, before or after the first one reached the viewer.
void TstPrintedLists::secondTouchWhileMakingDoesNothing()
{
    RecordingViewer view;
    PrintedLists lists;
    lists.setViewer(&view);
    int makes = 0;
    QList<bool> inner;
    lists.provide(u"PPrintBtn1"_s, [&] {
        ++makes;
        inner << lists.open(u"PPrintBtn2"_s) << lists.open(u"PPrintBtn1"_s);
        return made(u"Orders"_s);
    });
    lists.provide(u"PPrintBtn2"_s, [&] {
        ++makes;
        return made(u"Plan"_s);
    });
    view.during = [&] { inner << lists.show(made(u"Elsewhere"_s)); };
    QVERIFY(lists.open(u"PPrintBtn1"_s));
    QCOMPARE(makes, 1);
    QCOMPARE(inner, (QList<bool>{false, false, false}));
    QCOMPARE(view.shown, QStringList{u"Orders"_s});
    // Afterwards the next touch works again.
    view.during = {};
    QVERIFY(lists.open(u"PPrintBtn2"_s));
    QCOMPARE(view.shown, (QStringList{u"Orders"_s, u"Plan"_s}));
}

void TstPrintedLists::showOfAListMadeElsewhere()
{
    RecordingViewer view;
    PrintedLists lists;
    QVERIFY(!lists.show(made(u"A"_s)));
    lists.setViewer(&view);
    QVERIFY(!lists.show(made(u"Not made"_s, false)));
    QVERIFY(lists.show(made(u"B"_s)));
    QCOMPARE(view.shown, QStringList{u"B"_s});
    lists.setViewer(nullptr);
    QVERIFY(!lists.show(made(u"C"_s)));
    QCOMPARE(view.shown, QStringList{u"B"_s});
}

void TstPrintedLists::buttonsEnabledWhereAListIsProvided()
{
    RecordingViewer view;
    PrintedLists lists;
    QVERIFY(lists.buttons().isEmpty());
    QString term = u"Pflegeplan"_s;
    lists.setButtons([&term] { return nineButtons(term); });
    lists.provide(u"PPrintBtn1"_s, [] { return made(u"Orders"_s); });
    lists.provide(u"PPrintBtn2"_s, [] { return made(u"Plan"_s); });
    lists.provide(u"PPrintBtn7"_s, [] { return made(u"Free"_s); });

    auto enabled = [&lists] {
        QStringList out;
        for (const ListButton &b : lists.buttons())
            if (b.enabled)
                out << b.name;
        return out;
    };
    // Without the document page nothing can be shown.
    QCOMPARE(enabled(), QStringList{});
    lists.setViewer(&view);
    // A free place stays disabled even with a list behind it.
    QCOMPARE(enabled(), (QStringList{u"PPrintBtn1"_s, u"PPrintBtn2"_s}));
    lists.provide(u"PPrintBtn2"_s, {});
    QCOMPARE(enabled(), QStringList{u"PPrintBtn1"_s});
    QVERIFY(!lists.open(u"PPrintBtn2"_s));
    // The captions follow the terms of the login of the moment.
    QCOMPARE(lists.buttons().at(1).caption, u"Pflegeplan"_s);
    term = u"Pflegeplanung"_s;
    QCOMPARE(lists.buttons().at(1).caption, u"Pflegeplanung"_s);
    QCOMPARE(lists.buttons().size(), 9);
}

QTEST_GUILESS_MAIN(TstPrintedLists)
#include "tst_printedlists.moc"
