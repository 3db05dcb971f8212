// The medication pages on the three screens of the homes, in the running terminal on
// the demo tree: every step of "Medikamente stellen" and "Medikamentennachweis", the
// as-needed step and both histories, the calendar and the time pad. Every target at
// least 48 px each way, every caption inside its button, the three lines of every
// medication button readable, no grid wider than its page.
#include "app/terminal.h"
#include "common/clock.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "medication/ui/daypicker.h"
#include "medterminal.h"
#include "qtwarnings.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/timepad.h"
#include "terminalfixture.h"
#include "touchchecks.h"
#include "whenshown.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using grids::Range;

namespace {

const QDateTime kMorning(QDate(2025, 3, 10), QTime(7, 30));

// The smallest font a label of a medication button may be drawn in and still be read
// at arm's length; the grid's own font is 10 pt.
constexpr qreal kReadablePointSize = 8.0;

} // namespace

class TestMedicationTouch : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;
    QRect m_screen;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }

    void start(int width)
    {
        QScreen *screen = screenOfWidth(width);
        QVERIFY(screen);
        m_screen = screen->geometry();
        TerminalFixture::Options options;
        options.screen = m_screen;
        QVERIFY(m_t->start(options));
        window()->setScreen(screen);
        QVERIFY(m_t->logInByKey());
    }

    // What every screen of the pages must offer a finger.
    void verifyScreen(const QString &where, int rows = 0)
    {
        // The layouts settle before they are measured.
        QCoreApplication::sendPostedEvents();
        saveScreen(window(), where);
        verifyTouchTargets(window(), where, rows);
        verifyCaptionsFit(window(), where);
    }

    // The medication buttons of `range`: three lines, drawn in a font still readable,
    // inside the work area.
    void verifyMedicationButtons(Range range, const QString &areaName, const QString &where)
    {
        const QList<grids::ui::GridButton *> all = MedTerminal(*m_t).buttons(range);
        QVERIFY2(all.size() > 2, qPrintable(where));
        auto *area = named<grids::ui::WorkPlace>(areaName);
        QVERIFY(area);
        for (grids::ui::GridButton *b : all.mid(1)) {
            QCOMPARE(b->caption().split(u'\n').size(), 3);
            const shell::ui::FittedCaption fit = shell::ui::fitCaption(b->caption(), b->font(), b->captionArea().size());
            QVERIFY2(fit.fits, qPrintable(where + QStringLiteral(": ") + b->caption()));
            QVERIFY2(fit.font.pointSizeF() >= kReadablePointSize,
                     qPrintable(QStringLiteral("%1: %2 pt for %3").arg(where).arg(fit.font.pointSizeF()).arg(b->caption())));
            QVERIFY2(b->geometry().right() < area->viewport()->width(), qPrintable(where + QStringLiteral(": ") + b->caption()));
            // A new resident starts the row under the last one, 20 px further down.
            const grids::ui::GridButton *before = all.at(all.indexOf(b) - 1);
            const QString resident = b->caption().section(u'\n', 0, 0);
            if (!before->isSelectAll() && before->caption().section(u'\n', 0, 0) != resident) {
                QCOMPARE(b->x(), all.first()->x());
                QCOMPARE(b->y() - before->y(), grids::rangeInfo(range).rowStep + 20);
            }
            // The marker bars stay out of the caption.
            for (QWidget *bar : b->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QVERIFY2(!bar->geometry().intersects(b->captionArea()), qPrintable(where + QStringLiteral(": ") + b->caption()));
        }
    }

    // A history with its rows: every column beside the others, no scrolling sideways.
    void verifyHistory(const QString &gridName, const QString &where)
    {
        auto *grid = named<QTableView>(gridName);
        QVERIFY(grid && grid->isVisible());
        QVERIFY2(grid->model()->rowCount() > 0, qPrintable(where));
        verifyScreen(where, 3);
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(), qPrintable(where));
    }

    // A touch on a day field opens the calendar: checked as a dialog, then `day` chosen.
    void pickDayThroughCalendar(const QString &fieldName, const QDate &day, const QString &where)
    {
        bool checked = false;
        const auto ran = whenShown<medication::ui::DayPicker>([&](medication::ui::DayPicker *picker) {
            verifyShownDialog(picker, m_screen, where + QStringLiteral(" calendar"));
            checked = true;
            QPushButton *button = picker->dayButton(day);
            if (!button) {
                picker->showMonth(day);
                button = picker->dayButton(day);
            }
            QVERIFY(button);
            button->click();
        });
        touch(named(fieldName));
        QVERIFY(*ran);
        QVERIFY(checked);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::install(&m_clock);
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    void preparationPages_data()
    {
        QTest::addColumn<int>("width");
        for (const QSize &size : touchScreens())
            QTest::addRow("%d", size.width()) << size.width();
    }
    void preparationPages()
    {
        QFETCH(int, width);
        start(width);
        const QString w = QString::number(width);
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        verifyScreen(QStringLiteral("medstell-step1-") + w);
        // Every time: the longest dose lines.
        MedTerminal(*m_t).choose(QStringLiteral("MedStellGabZeitBox"), QStringLiteral("alle"));
        touch(named(QStringLiteral("MedStellNextBTN")));
        verifyScreen(QStringLiteral("medstell-step2-") + w);
        verifyMedicationButtons(Range::MedsToPrepare, QStringLiteral("MedStellWorkPlace"),
                                QStringLiteral("medstell-step2-") + w);
        QVERIFY(named(QStringLiteral("MedStellHinweisPanel"))->isVisible());
        touch(named(QStringLiteral("GestMedSheetTabBTN")));
        verifyHistory(QStringLiteral("GestMedGrid"), QStringLiteral("gestmed-") + w);
        pickDayThroughCalendar(QStringLiteral("GestMedDatum"), kMorning.date().addDays(-1), QStringLiteral("gestmed-") + w);
        verifyHistory(QStringLiteral("GestMedGrid"), QStringLiteral("gestmed-yesterday-") + w);
        touch(named(QStringLiteral("AbbruchBTN")));
    }

    void administrationPages_data() { preparationPages_data(); }
    void administrationPages()
    {
        QFETCH(int, width);
        start(width);
        const QString w = QString::number(width);
        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        verifyScreen(QStringLiteral("mnach-step1-") + w);
        // The touch time editor on the clock time field.
        bool padChecked = false;
        const auto pad = whenShown<shell::TimePad>([&](shell::TimePad *p) {
            verifyShownDialog(p, m_screen, QStringLiteral("mnach-timepad-") + w);
            padChecked = true;
            p->reject();
        });
        QTest::mouseClick(named(QStringLiteral("MNachTimeEdit")), Qt::LeftButton);
        QVERIFY(*pad);
        QVERIFY(padChecked);
        QCOMPARE(named<QLineEdit>(QStringLiteral("MNachTimeEdit"))->text(), QStringLiteral("06:00"));
        // Yesterday's round was given: its history first.
        touch(named(QStringLiteral("MNachHistorieTabBTN")));
        pickDayThroughCalendar(QStringLiteral("MedNachDatum"), kMorning.date().addDays(-1), QStringLiteral("mnachhist-") + w);
        verifyHistory(QStringLiteral("MedNachGrid"), QStringLiteral("mnachhist-") + w);
        touch(named(QStringLiteral("AbbruchBTN")));

        // Today's preparation made and signed, so that there is something to give.
        touch(window()->programButton(QStringLiteral("PgmBTN10")));
        MedTerminal(*m_t).choose(QStringLiteral("MedStellGabZeitBox"), QStringLiteral("morgens"));
        touch(named(QStringLiteral("MedStellNextBTN")));
        touch(MedTerminal(*m_t).buttons(Range::MedsToPrepare).first());
        touch(named(QStringLiteral("FertigBTN")));

        touch(window()->programButton(QStringLiteral("PgmBTN13")));
        touch(named(QStringLiteral("MNachNextBTN")));
        verifyScreen(QStringLiteral("mnach-step2-") + w);
        verifyMedicationButtons(Range::MedsToGive, QStringLiteral("MNachWorkPlace"), QStringLiteral("mnach-step2-") + w);
        touch(named(QStringLiteral("MNachPrevBtn")));
        touch(named(QStringLiteral("BedarfsMediBTN")));
        verifyScreen(QStringLiteral("bedarf-step2-") + w);
        verifyMedicationButtons(Range::MedsToGive, QStringLiteral("MNachWorkPlace"), QStringLiteral("bedarf-step2-") + w);
        touch(named(QStringLiteral("AbbruchBTN")));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestMedicationTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_medicationtouch.moc"
