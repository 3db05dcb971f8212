// The service history in the running terminal, reached the way a nurse gets there: by
// its tab from a recording page. She sees today's records, cancels her own (one or
// several at once), changes her own record in its information window, and the list
// follows the resident bar.
#include "app/terminal.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "qtwarnings.h"
#include "residents/residentlist.h"
#include "residents/ui/selbtrdialog.h"
#include "services/ui/historypage.h"
#include "services/ui/serviceinfo.h"
#include "services/ui/stornodialogs.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace trovix;
using namespace trovix::test;

namespace {
const QDateTime kMorning(QDate(2026, 12, 14), QTime(7, 35));
} // namespace

class TestHistoryTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return m_t->named<T>(name);
    }
    void touch(QWidget *widget) { m_t->touch(widget); }
    services::ui::ServiceHistoryPage *history() const
    {
        return qobject_cast<services::ui::ServiceHistoryPage *>(window()->page(shell::Page::LstNachHistorie));
    }
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    QList<data::Record> records() const { return readAll(m_t->stationFolder(), QStringLiteral("PD_PFLNachweis.DB")); }
    QList<data::Record> cancellations() const
    {
        return readAll(m_t->stationFolder(), QStringLiteral("PD_StornoInfo.DB"));
    }
    // A finger on row `row` of the history's list.
    void touchRow(int row)
    {
        QTableView *grid = history()->grid();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The nurse SB records "Duschen" for the first three residents of the catalogue
    // page, then opens the page again and goes to the history by its tab.
    void recordAndGoToTheHistory(const QByteArray &interface = {})
    {
        TerminalFixture::Options options;
        options.settings = "[Interface]\r\n" + interface;
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        for (int n = 1; n <= 3; ++n)
            touch(named(grids::buttonName(grids::Range::Residents, n)));
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Grundpflege")));
        touch(named(QStringLiteral("LstStepNextBTN")));
        touch(gridButton(grids::Range::Services, QStringLiteral("Duschen")));
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(records().size(), 3);
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachKatalogSheet);
        touch(named(QStringLiteral("LstNachHistorieTabBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachHistorie);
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

    void todayIsShown()
    {
        recordAndGoToTheHistory();
        QCOMPARE(history()->dayField()->text(), QStringLiteral("14.12.2026"));
        QCOMPARE(history()->grid()->model()->rowCount(), 3);
        QVERIFY(history()->cancelButton()->isEnabled());
    }

    // Her own records, one selected or two: the question, the reason, one entry each.
    void cancelsHerOwnRecords_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("question");
        QTest::newRow("one row") << 1 << "Möchten Sie den ausgewählten Datensatz wirklich stornieren?";
        QTest::newRow("two rows") << 2 << "Möchten Sie die ausgewählten Datensätze wirklich stornieren?";
    }
    void cancelsHerOwnRecords()
    {
        QFETCH(int, rows);
        QFETCH(QString, question);
        recordAndGoToTheHistory();
        touchRow(0);
        // With several allowed, a touch adds a row to the one selected.
        if (rows > 1)
            touch(history()->multiSelect());
        for (int row = 1; row < rows; ++row)
            touchRow(row);
        QCOMPARE(history()->grid()->selectionModel()->selectedRows().size(), rows);
        // The demo tree comes with cancellations of its own: count the new entries.
        const qsizetype before = cancellations().size();
        m_t->prompter.answers = {shell::ResultYes};
        const auto reason = whenShown<services::ui::TStorno_Form>(
            [](services::ui::TStorno_Form *form) { form->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click(); });
        touch(history()->cancelButton());
        QVERIFY(*reason);
        QCOMPARE(m_t->prompter.texts(), QStringList{question});
        const QList<data::Record> entries = cancellations().mid(before);
        QCOMPARE(entries.size(), rows);
        int cancelled = 0;
        for (const data::Record &r : records())
            cancelled += r.at(21).toString().isEmpty() ? 0 : 1;   // STORNOID
        QCOMPARE(cancelled, rows);
        for (const data::Record &e : entries) {
            QCOMPARE(e.at(2).toString(), QStringLiteral("Leistungsnachweis"));
            QCOMPARE(e.at(3).toString(), QStringLiteral("SB"));
            QCOMPARE(e.at(4).toString(), QStringLiteral("Fehleingabe"));
        }
    }

    // "Info" on her own record: her window, with her name in the title, which she can
    // change with the keyboard and the drop-down.
    void changesHerOwnRecord()
    {
        recordAndGoToTheHistory();
        touchRow(0);
        QString title;
        QString caption;
        bool keyboard = false;
        bool degreeOffered = false;
        const auto ran = whenShown<services::ui::TLstgInfoScreen>([&](services::ui::TLstgInfoScreen *w) {
            title = w->windowTitle();
            caption = w->findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text();
            auto *count = w->findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"));
            const auto typed = whenShown<shell::KeyboardWindow>([&keyboard](shell::KeyboardWindow *keys) {
                keyboard = true;
                shell::KeyboardWindow::setTextOf(keys->inputField(), shell::InputKind::SingleLine, QStringLiteral("2"));
                keys->accept();
            });
            QTest::mouseClick(count, Qt::LeftButton, {}, count->rect().center());
            QTRY_VERIFY(*typed);
            QTRY_COMPARE(count->text(), QStringLiteral("2"));
            auto *degree = w->findChild<QComboBox *>(QStringLiteral("GradCombo"));
            degreeOffered = degree->isEnabled();
            degree->setCurrentIndex(3);
            w->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        touch(history()->infoButton());
        QVERIFY(*ran);
        QCOMPARE(title, QStringLiteral("Informationen Leistung - Benutzer SB"));
        const QString kbz = history()->model()->row(0).kbz;
        QCOMPARE(caption, QStringLiteral("Eingaben zu einer erbrachten Leistung von ") + kbz);
        QVERIFY(keyboard);
        QVERIFY(degreeOffered);
        bool changed = false;
        for (const data::Record &r : records()) {
            if (r.at(18).toString() == kbz) {   // KBZ
                QCOMPARE(r.at(4).toInt(), 2);     // Anzahl
                QCOMPARE(r.at(20).toInt(), 3);    // Grad
                changed = true;
            }
        }
        QVERIFY(changed);
    }

    // The alternative interface's side list unfolds beside the history: the columns
    // share the narrower list, and the wider one again when it folds.
    void sidePanelRefitsTheColumns()
    {
        recordAndGoToTheHistory("UseModernBTRSelInterface=1\r\n");
        QTableView *grid = history()->grid();
        const auto fitted = [grid] { return grid->horizontalHeader()->length() <= grid->viewport()->width(); };
        const int wide = grid->columnWidth(services::ui::HistoryModel::LstName);
        QVERIFY(fitted());
        touch(named(QStringLiteral("BTRSizePanelHotSpot")));
        QTRY_VERIFY(grid->columnWidth(services::ui::HistoryModel::LstName) < wide);
        QVERIFY(fitted());
        touch(named(QStringLiteral("BTRSizePanelHotSpot")));
        QTRY_COMPARE(grid->columnWidth(services::ui::HistoryModel::LstName), wide);
        QVERIFY(fitted());
    }

    // A record of today that nobody signed yet (entered in the main program): she
    // signs it on the history reached by its tab, with her login name.
    void signsWithHerName()
    {
        recordAndGoToTheHistory();
        touch(named(QStringLiteral("AbbruchBTN")));
        {
            data::PxTable table;
            QVERIFY(table.open(m_t->stationFolder(), QStringLiteral("PD_PFLNachweis.DB")));
            QVERIFY(table.append());
            QVERIFY(table.setValue(u"BNR", 1));
            QVERIFY(table.setValue(u"DATUM", kMorning.date()));
            QVERIFY(table.setValue(u"KBZ", QStringLiteral("Müller, Erna")));
            QVERIFY(table.setValue(u"LstName", QStringLiteral("Ganzwaschung")));
            QVERIFY(table.setValue(u"Anzahl", 1));
            QVERIFY(table.post());
        }
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        touch(named(QStringLiteral("LstNachHistorieTabBTN")));
        int row = -1;
        for (int r = 0; r < history()->grid()->model()->rowCount(); ++r)
            if (history()->model()->row(r).kbz == QStringLiteral("Müller, Erna"))
                row = r;
        QVERIFY(row >= 0);
        touchRow(row);
        touch(history()->signButton());
        bool signedByHer = false;
        for (const data::Record &r : records())
            if (r.at(18).toString() == QStringLiteral("Müller, Erna"))   // KBZ
                signedByHer = r.at(12).toString() == QLatin1String("SB");   // Erledvon
        QVERIFY(signedByHer);
    }

    // A change of resident narrows the list to his records of the day.
    void followsTheResidentBar()
    {
        recordAndGoToTheHistory();
        QCOMPARE(history()->grid()->model()->rowCount(), 3);
        const QString second = history()->model()->row(1).kbz;
        const auto picked = whenShown<residents::ui::TSelBTR>([second](residents::ui::TSelBTR *dialog) {
            for (int row = 0; row < dialog->grid()->rowCount(); ++row)
                if (dialog->grid()->item(row, 1)->text() + QStringLiteral(", ") + dialog->grid()->item(row, 2)->text()
                    == second)
                    dialog->moveTo(row);
            dialog->finish();
        });
        touch(named(QStringLiteral("BTRSearchBTN")));
        QVERIFY(*picked);
        QCOMPARE(history()->grid()->model()->rowCount(), 1);
        QCOMPARE(history()->model()->row(0).kbz, second);
    }
};

QTEST_MAIN(TestHistoryTerminal)
#include "tst_historyterminal.moc"
