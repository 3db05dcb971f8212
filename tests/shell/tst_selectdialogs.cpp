// The house's small choices: one line of a list, and where a handover entry goes.
#include "shell/dialogclosewatcher.h"
#include "shell/ui/selectdialogs.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace trovix;
using namespace trovix::test;

// Runs two choice dialogs with no one at the screen and checks what run() hands back. A callback
// is given to whenShown() first and run() is called after it; the callback receives the open
// dialog and selects, accepts or rejects. Each data function feeds its rows to the test of the
// same name. The forms share one temporary settings folder, and the last test sends the close
// signal through that same folder.
class TestSelectDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The settings folder of the dialog close signal.
    QString m_root = m_dir.path() + QLatin1Char('/');

private Q_SLOTS:
    void init() { trovix::test::failOnQtWarnings(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void oneItemChoice_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrollButtons");
        QTest::newRow("eleven") << 11 << false;
        QTest::newRow("twelve") << 12 << true;
    }
    void oneItemChoice()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrollButtons);
        shell::ui::TTouch_SelOneItemForm form(m_root);
        // Items go in backwards, K11 or K12 first, so finding K01 at index 0 shows that the form
        // sorts them.
        for (int i = lines; i >= 1; --i)
            form.addItem(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Kürzel %1").arg(i));
        QCOMPARE(form.scrollButtonsShown(), scrollButtons);
        QCOMPARE(form.windowTitle(), QStringLiteral("Bitte wählen ..."));
        QCOMPARE(form.list()->topLevelItem(0)->text(0), QStringLiteral("K01"));   // sorted
        // Index 2 of the sorted list is K03, which run() must then return.
        whenShown<shell::ui::TTouch_SelOneItemForm>([](shell::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(2)->setSelected(true);
            d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click();
        });
        QCOMPARE(form.run(), QStringLiteral("K03"));
        // Without a choice, or cancelled, nothing.
        form.list()->clearSelection();
        // The same form runs again, so the selection had to be cleared first or K03 could still
        // count.
        whenShown<shell::ui::TTouch_SelOneItemForm>(
            [](shell::ui::TTouch_SelOneItemForm *d) { d->findChild<QPushButton *>(QStringLiteral("FertigBtn"))->click(); });
        QCOMPARE(form.run(), QString());
        // A line is selected before reject(), so the empty result comes from cancelling and not
        // from a missing choice.
        whenShown<shell::ui::TTouch_SelOneItemForm>([](shell::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(0)->setSelected(true);
            d->reject();
        });
        QCOMPARE(form.run(), QString());
    }

    void handoverTarget_data()
    {
        QTest::addColumn<bool>("reportMode");
        QTest::addColumn<int>("result");
        QTest::newRow("report mode") << true << int(shell::ui::TToSelectForm::ShiftInfo);
        QTest::newRow("handover mode") << false << int(shell::ui::TToSelectForm::Reports);
    }
    void handoverTarget()
    {
        QFETCH(bool, reportMode);
        QFETCH(int, result);
        shell::ui::TToSelectForm form(reportMode, m_root);
        QCOMPARE(form.option(1)->isEnabled(), reportMode);
        QCOMPARE(form.option(2)->isEnabled(), !reportMode);
        QCOMPARE(form.option(1)->text(), QStringLiteral("Übergabe an Schichtinfo"));
        QCOMPARE(form.option(2)->text(), QStringLiteral("Übergabe an Berichte"));
        // No option is clicked: accept() alone must yield the enabled choice, so the form has to
        // preselect it.
        whenShown<shell::ui::TToSelectForm>([](shell::ui::TToSelectForm *d) { d->accept(); });
        QCOMPARE(form.run(), result);
        whenShown<shell::ui::TToSelectForm>([](shell::ui::TToSelectForm *d) { d->reject(); });
        QCOMPARE(form.run(), int(shell::ui::TToSelectForm::Cancelled));
    }

    void dialogCloseSignalClosesTheChoice()
    {
        shell::ui::TTouch_SelOneItemForm form(m_root);
        form.addItem(QStringLiteral("AN"), QStringLiteral("anwesend"));
        // The line is selected so that an empty result can only mean closed by the signal, not
        // nothing chosen.
        whenShown<shell::ui::TTouch_SelOneItemForm>([this](shell::ui::TTouch_SelOneItemForm *d) {
            d->list()->topLevelItem(0)->setSelected(true);
            shell::DialogCloseWatcher::fireIn(m_root);
        });
        QCOMPARE(form.run(), QString());
    }
};

// Widgets need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestSelectDialogs)
#include "tst_selectdialogs.moc"
