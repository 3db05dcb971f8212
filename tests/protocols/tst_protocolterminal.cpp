// The care protocols in the running terminal on the demo tree: a nurse logs in with her
// key, records the positioning service from the catalogue (its options name the
// positioning protocol), finds the positioning record "Fertig" wrote in the history of
// "Bewegungsförderungsprotokoll", then enters a drink on "Trinkprotokoll" through the
// page's own touch keyboard and sees the day sum take it.
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "protocols/ui/protocolgridview.h"
#include "qtwarnings.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/mainwindow.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace trovix;
using namespace trovix::test;

namespace {

// In the early shift, as the demo station's shifts go.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));

} // namespace

class TestProtocolTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    shell::ui::MainWindow *window() const { return m_t->window(); }
    // The widget of that name in view: the protocol pages each have their own bar buttons.
    QWidget *shown(const QString &name) const
    {
        const QList<QWidget *> all = window()->findChildren<QWidget *>(name);
        for (QWidget *w : all)
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void touch(const QString &name)
    {
        QWidget *w = shown(name);
        QVERIFY2(w && w->isEnabled(), qPrintable(name));
        m_t->touch(w);
    }
    QString text(const QString &name) const
    {
        QWidget *w = shown(name);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        return QStringLiteral("<no %1>").arg(name);
    }
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    // Name and first name of a resident, as the selection dialog lists them.
    QStringList residentName(int bnr) const
    {
        data::PxTable t;
        if (!t.open(m_t->tree() + QStringLiteral("/1"), QStringLiteral("GP_BTRSTAMM.DB"))
            || !t.locate(QStringLiteral("INTNR"), bnr))
            return {};
        return {t.value(u"NAME").toString(), t.value(u"Vorname").toString()};
    }
    // The resident chosen in "Auswahl des Betreuten..." when the page asks for one:
    // whether the dialog came, and whether it listed the resident.
    struct Asked {
        std::shared_ptr<bool> shown;
        std::shared_ptr<bool> found;
        bool picked() const { return *shown && *found; }
    };
    Asked pickWhenAsked(const QStringList &name)
    {
        auto found = std::make_shared<bool>(false);
        auto shown = whenShown<residents::ui::TSelBTR>([name, found](residents::ui::TSelBTR *dialog) {
            QTableWidget *grid = dialog->grid();
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 1) && grid->item(row, 2) && grid->item(row, 1)->text() == name.value(0)
                    && grid->item(row, 2)->text() == name.value(1)) {
                    dialog->moveTo(row);
                    *found = true;
                }
            dialog->finish();
        });
        return {shown, found};
    }
    // Touches the field and types `typed` on the keyboard window that opens for it.
    void typeOnKeyboard(const QString &field, const QString &typed)
    {
        const auto done = whenShown<shell::KeyboardWindow>([&](shell::KeyboardWindow *keys) {
            QMetaObject::invokeMethod(keys->inputField(), "clear");
            QTest::keyClicks(keys->inputField(), typed);
            keys->accept();
        });
        touch(field);
        QTRY_VERIFY(*done);
        QTRY_COMPARE(text(field), typed);
    }
    // The resident's uncancelled drinks of the day in the file, in ml.
    int drunkOn(int bnr, const QDate &day) const
    {
        data::PxTable t;
        if (!t.open(m_t->stationFolder(), QStringLiteral("PD_TrinkProt.DB")))
            return -1;
        int sum = 0;
        for (bool more = t.first(); more; more = t.next())
            if (t.value(u"BNR").toInt() == bnr && t.value(u"Datum").toDate() == day
                && t.value(u"STORNOID").toString().trimmed().isEmpty())
                sum += t.value(u"Einfuhr").toInt();
        return sum;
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

    void positioningFromTheCatalogueThenADrink()
    {
        TerminalFixture::Options options;
        options.settings = "[Interface]\r\nUseAutoTimeEntry=1\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey());

        // "Lagerung" for the first resident of the catalogue page.
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN4")));
        grids::ui::GridButton *resident = m_t->named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 1));
        QVERIFY(resident);
        const int bnr = resident->tag();
        const QStringList name = residentName(bnr);
        QVERIFY2(name.size() == 2, "the resident in GP_BTRSTAMM");
        m_t->touch(resident);
        touch(QStringLiteral("LstStepNextBTN"));
        m_t->touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Mobilisation")));
        touch(QStringLiteral("LstStepNextBTN"));
        m_t->touch(gridButton(grids::Range::Services, QStringLiteral("Lagerung")));
        touch(QStringLiteral("FertigBTN"));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);

        // Her positioning in the history of the movement protocol.
        const auto pickedForMovement = pickWhenAsked(name);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN11")));
        // Nobody is current after the catalogue page: the page asks first.
        QVERIFY(pickedForMovement.picked());
        QCOMPARE(window()->currentPage(), shell::Page::UniProtSheet);
        QVERIFY(m_t->eventLog().contains(QStringLiteral("|PGM_Start: Bewegungsförderungsprotokoll")));
        auto *grid = qobject_cast<protocols::ui::ProtocolGridView *>(shown(QStringLiteral("ProtGridAB")));
        QVERIFY(grid);
        QAbstractItemModel *model = grid->model();
        QVERIFY(model->rowCount() > 0);
        const int last = model->rowCount() - 1;
        const QStringList expected = {kMorning.date().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("10:00"),
                                      QStringLiteral("10:10"), QStringLiteral("Lagerungswechsel"), QStringLiteral("SB")};
        for (int column = 0; column < expected.size(); ++column)
            QCOMPARE(model->index(last, column).data().toString(), expected.at(column));
        touch(QStringLiteral("FertigBTN"));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->eventLog().contains(QStringLiteral("|PGM_End(OK): Bewegungsförderungsprotokoll")));

        // A cup of tea of 250 ml on "Trinkprotokoll": the day sum adds it to what the
        // resident drank today before.
        const int before = drunkOn(bnr, kMorning.date());
        QVERIFY(before >= 0);
        const auto pickedForDrinking = pickWhenAsked(name);
        QVERIFY(window()->touchButton(QStringLiteral("PgmBTN8")));
        QVERIFY(pickedForDrinking.picked());
        QCOMPARE(window()->currentPage(), shell::Page::TrinkTabSheet);
        touch(QStringLiteral("NewBTN"));
        auto *drink = qobject_cast<QComboBox *>(shown(QStringLiteral("Trink_Was")));
        QVERIFY(drink);
        const int tea = drink->findText(QStringLiteral("Tee"));
        QVERIFY(tea >= 0);
        Q_EMIT drink->activated(tea);
        typeOnKeyboard(QStringLiteral("Trink_Einfuhr"), QStringLiteral("250"));
        touch(QStringLiteral("Trink_SummeBTN"));
        QCOMPARE(text(QStringLiteral("Trink_SumDayValue1")), QStringLiteral("%1 ml").arg(before + 250));
        QCOMPARE(drunkOn(bnr, kMorning.date()), before + 250);
        {
            data::PxTable t;
            QVERIFY(t.open(m_t->stationFolder(), QStringLiteral("PD_TrinkProt.DB")));
            QVERIFY(t.last());
            QCOMPARE(t.value(u"BNR").toInt(), bnr);
            QCOMPARE(t.value(u"Angebot").toString(), QStringLiteral("Tee"));
            QCOMPARE(t.value(u"Einfuhr").toInt(), 250);
            QCOMPARE(t.value(u"KUERZEL").toString(), QStringLiteral("SB"));
            QCOMPARE(t.value(u"Uhrzeit").toTime(), QTime(10, 0));
        }
        touch(QStringLiteral("FertigBTN"));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(m_t->logOutByKey());
    }

    // With nobody current, each of the universal protocol's buttons asks for the resident;
    // "Abbruch" there leaves the program selection as it was and writes nothing.
    void universalProtocolWithoutAResident_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("movement") << "PgmBTN11";
        QTest::newRow("hygiene") << "MoreBTN1";
        QTest::newRow("stool") << "MoreBTN3";
    }
    void universalProtocolWithoutAResident()
    {
        QFETCH(QString, button);
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        if (button.startsWith(QLatin1String("More")))
            QVERIFY(window()->touchButton(QStringLiteral("PgmBTN20")));
        const auto asked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("AbbruchBtn"))->click();
        });
        window()->touchButton(button);
        QVERIFY(*asked);
        QVERIFY(window()->currentPage() != shell::Page::UniProtSheet);
        QVERIFY(!m_t->eventLog().contains(QStringLiteral("|PGM_Start: ")
                                          + window()->programButton(button)->text()));
        QVERIFY(m_t->logOutByKey());
    }
};

QTEST_MAIN(TestProtocolTerminal)
#include "tst_protocolterminal.moc"
