// The road of a typical event in the running terminal: the demo nurse's key on a
// reader behind a pseudo-terminal logs her in, she records two services for two
// residents on the catalogue page through its widgets, and takes the key off again.
#include "app/terminal.h"
#include "common/clock.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace trovix;
using namespace trovix::test;

namespace {

// The frozen time of the whole run; the year is looked for again in the dates of the written
// records.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(7, 35));

} // namespace

// Walks through one long scenario in a single slot, since each step needs the state the one before
// has left: logged in, page open, buttons chosen. The first failed check ends the slot, and
// cleanupTestCase still stops the terminal.
class TestCatalogueTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Declared after the clock and so destroyed before it.
    TerminalFixture m_t;

    shell::ui::MainWindow *window() const { return m_t.window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t.named<T>(name);
    }
    QString eventLog() const { return m_t.eventLog(); }
    void touch(QWidget *widget) { m_t.touch(widget); }
    // The button of `range` with that caption.
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        // The range is read from the object name, because the same caption may stand in more than
        // one grid. Gives the first match, or null when no button fits.
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    QList<QJsonObject> records() const
    {
        // Dumps the table with the separate tool, so the test sees what is really in the file and
        // not what the terminal holds in memory. The tool prints one JSON object per line.
        QByteArray out, err;
        const QString table = QDir(m_t.stationFolder()).filePath(QStringLiteral("PD_PFLNachweis.DB"));
        if (runTool(tableToolPath(), {QStringLiteral("dump"), table}, &out, &err) != 0)
            qWarning("%s", err.constData());
        QList<QJsonObject> rows;
        // Splitting at the line ends leaves an empty piece after the last one, which must not
        // become a row.
        for (const QByteArray &line : out.split('\n'))
            if (!line.trimmed().isEmpty())
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }

private Q_SLOTS:
    // Before the slot starts the terminal, so that log-in and records run on the frozen time from
    // the beginning.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase()
    {
        // The terminal must be down before the clock is taken away, as it may ask for the time
        // while it runs.
        m_t.stop();
        Clock::install(nullptr);
    }
    void init() { failOnQtWarnings(); }

    void roadOfATypicalEvent()
    {
        QVERIFY(m_t.start());
        QVERIFY(m_t.terminal().keyReader().isOpen());

        // 1-2: her key on the reader logs her in.
        QVERIFY(m_t.logInByKey());
        // The bar before the word ties the match to the start of a field in the log line.
        QVERIFY(eventLog().contains(QLatin1String("|angemeldet")));
        // Kept as the expected value for the records below. It must not be empty, or records
        // without a shift would pass the comparison.
        const QString shift = m_t.terminal().station().currentShiftName();
        QVERIFY(!shift.isEmpty());

        // 3: the catalogue page.
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachKatalogSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_Start: Leistungsnachweis (aus Katalog)")));
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));

        // 4: two residents, a group, two services.
        auto *first = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 1));
        auto *second = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 2));
        // Both are used without a further check from here on, so a missing button has to end the
        // test now.
        QVERIFY(first && second);
        touch(first);
        touch(second);
        // Numbers and short names are taken from the buttons, so the test does not depend on which
        // residents the demo data puts first. They are copied while the first step is still open.
        const QSet<int> residents{first->tag(), second->tag()};
        const QSet<QString> kbz{first->hint(), second->hint()};
        touch(named(QStringLiteral("LstStepNextBTN")));
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 2 von 3 - Auswahl der Leistungsgruppe(n)"));
        touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Grundpflege")));
        touch(named(QStringLiteral("LstStepNextBTN")));
        // The third step is the last one, so there is nothing to go on to.
        QVERIFY(!named(QStringLiteral("LstStepNextBTN"))->isEnabled());
        touch(gridButton(grids::Range::Services, QStringLiteral("Duschen")));
        touch(gridButton(grids::Range::Services, QStringLiteral("Teilwaschung")));
        // Choosing alone must not write; the records come only with "Fertig".
        QVERIFY(records().isEmpty());

        // 5: "Fertig" writes four signed records and ends the page.
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_End(OK): Leistungsnachweis (aus Katalog)")));
        const QList<QJsonObject> rows = records();
        // Two residents times two services.
        QCOMPARE(rows.size(), 4);
        // The expected minutes for each service; a name that is not listed gives 0.
        QMap<QString, int> minutes{{QStringLiteral("Duschen"), 30}, {QStringLiteral("Teilwaschung"), 12}};
        // Collects resident and service of each row. Four different pairs in four rows show that
        // no combination was written twice and none left out.
        QSet<QPair<int, QString>> pairs;
        for (const QJsonObject &r : rows) {
            QVERIFY(residents.contains(r.value(QStringLiteral("BNR")).toInt()));
            QVERIFY(kbz.contains(r.value(QStringLiteral("KBZ")).toString()));
            pairs.insert({r.value(QStringLiteral("BNR")).toInt(), r.value(QStringLiteral("LstName")).toString()});
            // Writer and signer are both the nurse who logged in, so the records count as signed
            // at once.
            QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
            QCOMPARE(r.value(QStringLiteral("Erledvon")).toString(), QStringLiteral("SB"));
            QCOMPARE(r.value(QStringLiteral("Schicht")).toString(), shift);
            QCOMPARE(r.value(QStringLiteral("Anzahl")).toInt(), 1);
            QCOMPARE(r.value(QStringLiteral("Dauer")).toInt(), minutes.value(r.value(QStringLiteral("LstName")).toString()));
            // Looks only for the year, so the way the tool prints a date does not matter; the
            // message shows the text it found.
            QVERIFY2(r.value(QStringLiteral("DATUM")).toString().contains(QLatin1String("2026")),
                     qPrintable(r.value(QStringLiteral("DATUM")).toString()));
            // True only for a JSON null: the column has to be in the dump and be blank. A missing
            // key would be undefined and fail.
            QVERIFY(r.value(QStringLiteral("Beginn")).isNull());
        }
        QCOMPARE(pairs.size(), 4);

        // 6: the key comes off.
        QVERIFY(m_t.logOutByKey());
        QVERIFY(eventLog().contains(QLatin1String("|abgemeldet")));
        // Nothing in the whole run may have asked the user a question.
        QVERIFY(m_t.prompter.shown.isEmpty());
        // Counted after the log-out, so a second start of the page anywhere in the run would show.
        QCOMPARE(eventLog().count(QLatin1String("PGM_Start: Leistungsnachweis (aus Katalog)")), 1);
    }
};

// Needs the full application object, because the test works with real widgets.
QTEST_MAIN(TestCatalogueTerminal)
#include "tst_catalogueterminal.moc"
