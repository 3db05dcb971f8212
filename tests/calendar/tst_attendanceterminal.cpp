// The attendance page in the running terminal when the month record cannot be written
// (another program holds the table): the codes entered stay, and the page and the
// resident bar keep naming the resident they were entered for.
#include "app/terminal.h"
#include "calendar/ui/attendancepage.h"
#include "calendarfixture.h"
#include "common/clock.h"
#include "fixtures.h"
#include "qtwarnings.h"
#include "residents/residentlist.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace trovix;
using namespace trovix::test;

namespace {
const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
const QString kErna = QStringLiteral("(1001) Müller, Erna geb.: 12.04.1931 - Zimmer: 101");
} // namespace

class TestAttendanceTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    QString barText() const { return m_t->named<QLabel>(QStringLiteral("BTRLabel"))->text(); }
    trovix::calendar::ui::AttendancePage *page() const
    {
        return qobject_cast<trovix::calendar::ui::AttendancePage *>(window()->page(shell::Page::AnwTabSheet));
    }
    QString attendanceFile() const { return m_t->tree() + QStringLiteral("/1/GP_Anwesen.DB"); }

    // "An-/Abwesenheiten festlegen" for Erna Müller, "UR" entered for the 16th and not
    // yet written.
    void enterForErna()
    {
        TerminalFixture::Options options;
        options.lockWaitSeconds = 1;
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        const auto picked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *dialog) {
            for (int row = 0; row < dialog->grid()->rowCount(); ++row)
                if (dialog->grid()->item(row, 0)->text() == QLatin1String("1001"))
                    dialog->moveTo(row);
            dialog->finish();
        });
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN6")));
        QVERIFY(*picked);
        QCOMPARE(window()->currentPage(), shell::Page::AnwTabSheet);
        QCOMPARE(barText(), kErna);
        trovix::calendar::ui::AttendancePage *p = page();
        QVERIFY(p);
        p->setChooser([](const QList<QPair<QString, QString>> &, QWidget *) { return QStringLiteral("UR"); });
        m_t->touch(p->cell(p->sheet().view().cellOfDay(16)));
        m_t->touch(p->enterButton());
        QVERIFY(p->sheet().hasPendingChanges());
        QCOMPARE(p->sheet().code(16), QStringLiteral("UR"));
    }
    // After the table is free again, "Fertig" writes Erna's month with the code.
    void finishWritesTheCode()
    {
        m_t->touch(m_t->named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        bool found = false;
        for (const data::Record &row : readAll(m_t->tree() + QStringLiteral("/1"), QStringLiteral("GP_Anwesen.DB"))) {
            if (row.at(1).toInt() == 1 && row.at(4).toInt() == 12) {
                found = true;
                QCOMPARE(row.at(5 + 15).toString(), QStringLiteral("UR"));
            }
        }
        QVERIFY(found);
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    // The next resident while Erna's codes cannot be written: she stays on the page
    // and in the bar, so that nobody enters a code for one while the bar names another.
    void changeOfResidentKeepsHerInTheBar()
    {
        enterForErna();
        {
            test::calendar::HeldTableLock held(attendanceFile());
            QVERIFY2(held.isHeld(), qPrintable(held.error()));
            m_t->touch(m_t->named(QStringLiteral("BTRNextBTN")));
        }
        QCOMPARE(m_t->prompter.shown.size(), 1);
        QCOMPARE(m_t->prompter.shown.first().kind, shell::MessageKind::Error);
        QCOMPARE(m_t->terminal().residentList().current().intnr, 1);
        QCOMPARE(barText(), kErna);
        QCOMPARE(page()->currentResident().intnr, 1);
        QCOMPARE(page()->sheet().code(16), QStringLiteral("UR"));
        finishWritesTheCode();
    }

    // "Abbruch", "Ja" to saving, and the record cannot be written: the page stays open.
    void cancelKeepsThePage()
    {
        enterForErna();
        m_t->prompter.answers = {shell::ResultYes};
        {
            test::calendar::HeldTableLock held(attendanceFile());
            QVERIFY2(held.isHeld(), qPrintable(held.error()));
            m_t->touch(m_t->named(QStringLiteral("AbbruchBTN")));
        }
        QCOMPARE(m_t->prompter.shown.size(), 2);
        QCOMPARE(m_t->prompter.shown.last().kind, shell::MessageKind::Error);
        QCOMPARE(window()->currentPage(), shell::Page::AnwTabSheet);
        QVERIFY(!m_t->eventLog().contains(QLatin1String("PGM_End(Cancel): An- und Abwesenheiten")));
        QCOMPARE(page()->sheet().code(16), QStringLiteral("UR"));
        finishWritesTheCode();
    }
};

QTEST_MAIN(TestAttendanceTerminal)
#include "tst_attendanceterminal.moc"
