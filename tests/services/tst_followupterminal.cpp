// Follow-up records in the running terminal: a positioning service recorded from the
// catalogue writes its positioning record with "Fertig"; a service left unsigned gets
// its record when it is signed on the history page, and only then.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"
#include "services/ui/historypage.h"
#include "services/ui/serviceinfo.h"
#include "services/ui/stornodialogs.h"
#include "shell/ui/daydialog.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QCalendarWidget>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace trovix;
using namespace trovix::test;

namespace {

// Every expected time follows from this instant: a service recorded now begins at 10:00 and,
// lasting 10 minutes, gives a positioning record with BIS 10:10.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
// Must stay below kMorning, because objects in one file are initialised in the order they are
// defined. It comes to 13 December 2026.
const QDate kYesterday = kMorning.date().addDays(-1);
using Row = QHash<QString, data::Value>;

} // namespace

class TestFollowUpTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    // Built in init() and dropped in cleanup(). Building it does not start the terminal: a test
    // calls start() itself, so that it can pass its own settings first.
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }
    // Matches the caption together with the range taken from the object name, so an equal caption
    // in another range is passed over. The first match wins; nullptr means no such button is
    // there.
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    // A button of the history page itself: the bottom bar has an "InfoBTN" too.
    QPushButton *historyButton(const QString &name) const
    {
        // Finds the page first and searches only below it, which keeps the bottom bar's button of
        // the same name out. Gives nullptr if the page or the button is not found.
        auto *page = named<services::ui::ServiceHistoryPage>(QStringLiteral("LstNachHistorie"));
        return page ? page->findChild<QPushButton *>(name) : nullptr;
    }

    // Opens the table afresh on each call, so a later call sees records posted since the last one.
    // A table that cannot be opened gives a warning and an empty list, so callers using first() or
    // last() need at least one record.
    QList<Row> rows(const QString &file) const
    {
        QList<Row> out;
        data::PxTable t;
        if (!t.open(m_t->stationFolder(), file)) {
            qWarning("%s", qPrintable(t.lastError()));
            return out;
        }
        for (bool more = t.first(); more; more = t.next()) {
            // Field names become upper case, so a lookup must be too: what is written as "Anzahl"
            // is read back as "ANZAHL".
            Row r;
            for (int i = 0; i < t.fields().size(); ++i)
                r.insert(t.fields().at(i).name.toUpper(), t.value(i));
            out << r;
        }
        return out;
    }

    // A service record the nurse wrote unsigned yesterday on another terminal: "Lagerung"
    // (its options name the positioning protocol, take its start and end) in the late shift.
    bool writeUnsignedService(int resident)
    {
        data::PxTable t;
        if (!t.open(m_t->stationFolder(), QStringLiteral("PD_PFLNachweis.DB")))
            return false;
        // The chain stops at the first call that fails, so post() is reached only with all fields
        // set. ERLEDVON is left out on purpose: that is what makes the record unsigned, although
        // KUERZEL already names SB. Beginn 15:30 and Dauer 10 lead to the BIS of 15:40 expected
        // later.
        return t.append() && t.setValue(u"BNR", resident) && t.setValue(u"DATUM", kYesterday)
               && t.setValue(u"KUERZEL", QStringLiteral("SB")) && t.setValue(u"Anzahl", 1)
               && t.setValue(u"Lstnr", 3010) && t.setValue(u"LstName", QStringLiteral("Lagerung"))
               && t.setValue(u"Schicht", QStringLiteral("Spätschicht")) && t.setValue(u"SchichtColor", QStringLiteral("clBlue"))
               && t.setValue(u"Beginn", QTime(15, 30)) && t.setValue(u"Dauer", 10) && t.setValue(u"INTLSTNR", 301)
               && t.setValue(u"KBZ", QStringLiteral("Bewohner")) && t.post();
    }

    // The history of `day`, reached from the catalogue page's tab.
    void openHistoryOf(const QDate &day)
    {
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        touch(named(QStringLiteral("LstNachHistorieTabBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachHistorie);
        // The handler must be in place before LstHistDatum is touched, since that touch brings up
        // the dialog the handler has to close. The pointer it returns tells afterwards whether it
        // ran.
        const auto chosen = whenShown<shell::ui::DayDialog>([day](shell::ui::DayDialog *dialog) {
            dialog->calendar()->setSelectedDate(day);
            dialog->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(named(QStringLiteral("LstHistDatum")));
        QVERIFY(*chosen);
    }

private Q_SLOTS:
    // Runs before the first init(), so no terminal is built without the fixed clock.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    // Qt Test calls this after a failed test too, so the next one never meets a terminal left half
    // way.
    void cleanup() { m_t.reset(); }

    void fertigWritesTheServiceAndItsPositioningRecord()
    {
        TerminalFixture::Options options;
        options.settings = "[Interface]\r\nUseAutoTimeEntry=1\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        // The table may already hold records, so only the difference counts.
        const qsizetype positioningBefore = rows(QStringLiteral("PD_Lagerung.DB")).size();

        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        grids::ui::GridButton *resident = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 1));
        QVERIFY(resident);
        // The number is read from the button's tag, so the test does not depend on which resident
        // comes first in the grid.
        const int bnr = resident->tag();
        touch(resident);
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Mobilisation")));
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::Services, QStringLiteral("Lagerung")));
        touch(named(QStringLiteral("FertigBTN")));
        QVERIFY(m_t->eventLog().contains(QLatin1String("|PGM_End(OK): Leistungsnachweis (aus Katalog)")));

        const QList<Row> services = rows(QStringLiteral("PD_PFLNachweis.DB"));
        QCOMPARE(services.size(), 1);
        const Row &service = services.first();
        QCOMPARE(service.value(QStringLiteral("INTLSTNR")).toInt(), 301);
        QCOMPARE(service.value(QStringLiteral("BNR")).toInt(), bnr);
        QCOMPARE(service.value(QStringLiteral("ERLEDVON")).toString(), QStringLiteral("SB"));
        // No time was entered in the steps above; the begin is the clock's 10:00.
        QCOMPARE(service.value(QStringLiteral("BEGINN")).toTime(), QTime(10, 0));
        QCOMPARE(service.value(QStringLiteral("DAUER")).toInt(), 10);

        const QList<Row> positioning = rows(QStringLiteral("PD_Lagerung.DB"));
        QCOMPARE(positioning.size(), positioningBefore + 1);
        const Row &r = positioning.last();
        QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), bnr);
        QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), kMorning.date());
        QCOMPARE(r.value(QStringLiteral("ZEIT")).toTime(), QTime(10, 0));
        QCOMPARE(r.value(QStringLiteral("BIS")).toTime(), QTime(10, 10));
        QCOMPARE(r.value(QStringLiteral("ART")).toString(), QStringLiteral("Lagerungswechsel"));
        QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
        // Compared with the service first and then with the literal, so the two tables must agree
        // and also hold the right shift.
        QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), service.value(QStringLiteral("SCHICHT")).toString());
        QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Frühschicht"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clGreen"));
        QVERIFY(!r.value(QStringLiteral("STORNOID")).isValid());
        QVERIFY(m_t->logOutByKey());
    }

    // Signed on the history page: the follow-up record takes the service's day, time and
    // shift; saving the record's information window and cancelling it write no second one.
    void signingLaterWritesItOnce()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        QVERIFY(writeUnsignedService(4));
        // Counted after the unsigned service is written, so the one extra record found below can
        // only come from what happens on the page.
        const qsizetype positioningBefore = rows(QStringLiteral("PD_Lagerung.DB")).size();

        openHistoryOf(kYesterday);
        auto *grid = named<QTableView>(QStringLiteral("LstNachGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->model()->rowCount(), 1);
        QVERIFY(grid->model()->index(0, 0).data().toString() == kYesterday.toString(QStringLiteral("dd.MM.yyyy")));
        touch(historyButton(QStringLiteral("SetLstWithUserBTN")));
        QCOMPARE(rows(QStringLiteral("PD_PFLNachweis.DB")).first().value(QStringLiteral("ERLEDVON")).toString(),
                 QStringLiteral("SB"));
        QVERIFY(!historyButton(QStringLiteral("SetLstWithUserBTN"))->isEnabled());

        QList<Row> positioning = rows(QStringLiteral("PD_Lagerung.DB"));
        QCOMPARE(positioning.size(), positioningBefore + 1);
        // A copy, not a reference, because the list is filled again further down and this row is
        // compared with the new last one at the end.
        const Row r = positioning.last();
        QCOMPARE(r.value(QStringLiteral("BNR")).toInt(), 4);
        QCOMPARE(r.value(QStringLiteral("DATUM")).toDate(), kYesterday);
        QCOMPARE(r.value(QStringLiteral("ZEIT")).toTime(), QTime(15, 30));
        QCOMPARE(r.value(QStringLiteral("BIS")).toTime(), QTime(15, 40));
        QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
        QCOMPARE(r.value(QStringLiteral("SCHICHT")).toString(), QStringLiteral("Spätschicht"));
        QCOMPARE(r.value(QStringLiteral("SCHICHTCOLOR")).toString(), QStringLiteral("clBlue"));

        // Her own signed record is editable in its information window.
        const auto saved = whenShown<services::ui::TLstgInfoScreen>([](services::ui::TLstgInfoScreen *w) {
            // The count is changed from 1 to 2 so that the saving can be seen in the table;
            // without a change, an unwritten record would look the same.
            auto *count = w->findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"));
            QVERIFY(count && !count->isReadOnly());
            count->setText(QStringLiteral("2"));
            w->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(historyButton(QStringLiteral("InfoBTN")));
        QVERIFY(*saved);
        QCOMPARE(rows(QStringLiteral("PD_PFLNachweis.DB")).first().value(QStringLiteral("ANZAHL")).toInt(), 2);
        QCOMPARE(rows(QStringLiteral("PD_Lagerung.DB")).size(), positioningBefore + 1);

        // The answer has to be queued before StornoBTN is touched, because the question comes up
        // during that touch. The reason window follows and is accepted as it stands.
        m_t->prompter.answers = {shell::ResultYes};
        const auto reason = whenShown<services::ui::TStorno_Form>(
            [](services::ui::TStorno_Form *d) { d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click(); });
        touch(historyButton(QStringLiteral("StornoBTN")));
        QVERIFY(*reason);
        // Cancelling keeps the service record in the table and fills its STORNOID, so first()
        // still finds it.
        QVERIFY(!rows(QStringLiteral("PD_PFLNachweis.DB")).first().value(QStringLiteral("STORNOID")).toString().isEmpty());
        positioning = rows(QStringLiteral("PD_Lagerung.DB"));
        QCOMPARE(positioning.size(), positioningBefore + 1);
        // Compares all fields of the row, so neither the new count nor the cancelling may have
        // altered the follow-up record.
        QCOMPARE(positioning.last(), r);
        QVERIFY(m_t->logOutByKey());
    }
};

// The .moc file included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestFollowUpTerminal)
#include "tst_followupterminal.moc"
