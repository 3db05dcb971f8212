/*
 * Shows and edits drinking records, with the day and shift sums, a recommendation and the fluid
 * target beside them. The input fields are tied to the binding, whereas the sums side is read-only
 * and filled in one place, showExtras(), which runs on the binding's refreshed signal. The buttons
 * pass their work to the Drinking object through the binding and set no label themselves. Nothing
 * computed is stored in the page, so each refresh asks the Drinking object anew.
 */
#include "protocols/ui/drinkingpage.h"

#include "protocols/ui/intakeviews.h"
#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolhistorypage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

// The page keeps a reference to the Drinking object and gives its frame to the base class, so that
// object has to outlive the page. The late shift function may be empty; showExtras() checks for
// that.
DrinkingPage::DrinkingPage(Drinking &drinking, ProtocolBinding::Environment environment,
                           std::function<QTime()> lateShiftStart, QWidget *parent)
    : ProtocolPage(drinking.frame(), std::move(environment), parent), m_drinking(drinking),
      m_lateShiftStart(std::move(lateShiftStart))
{
    setObjectName(QStringLiteral("TrinkTabSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    layout->addWidget(buildFields(), 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("DBStatusLabel5"), QStringLiteral("Trink_FirstBTN1"),
                                                        QStringLiteral("Trink_PriorBTN1"), QStringLiteral("Trink_NextBTN1"),
                                                        QStringLiteral("Trink_LastBTN1")}));
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("TrinkTabHistorie"), QStringLiteral("Trink_Grid"), Drinking::gridColumns(),
        {QStringLiteral("DBStatusLabel6"), QStringLiteral("Trink_FirstBTN2"), QStringLiteral("Trink_PriorBTN2"),
         QStringLiteral("Trink_NextBTN2"), QStringLiteral("Trink_LastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    // Connected after buildFields() has run, because showExtras() uses the sums view, the
    // recommendation label and the target bar without checking them for null.
    connect(&binding(), &ProtocolBinding::refreshed, this, &DrinkingPage::showExtras);
}

// Three rows of fields with the page's buttons at their ends, then the remark beside the
// sums and the fluid bar: everything on the 800 x 600 screen between the tabs and the
// record bar.
QWidget *DrinkingPage::buildFields()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto *fields = new QWidget(page);
    fields->setObjectName(QStringLiteral("Trink_Fields"));
    auto *rows = fieldGrid(fields);
    auto *amount = entryField(QStringLiteral("Trink_Einfuhr"), fields);
    auto *minimum = entryField(QStringLiteral("Trink_Mindest"), fields);
    auto *maximum = entryField(QStringLiteral("Trink_Hoechst"), fields);
    // QWIDGETSIZE_MAX is Qt's value for no size limit. Together with the stretch on row 3 below,
    // it lets the remark take the height the other rows leave over.
    auto *remark = remarkEditor(QStringLiteral("Trink_Memo"), fields, QWIDGETSIZE_MAX);
    rows->addWidget(recordHeader(binding(), QStringLiteral("Trink_"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), fields),
                    0, 0, 1, 4);
    rows->addWidget(captionLabel(QStringLiteral("Angebot (was)"), fields), 1, 0);
    rows->addWidget(dropDownPair(binding(), QStringLiteral("Trink_Was"), QStringLiteral("Angebot"), fields), 1, 1);
    rows->addWidget(captionLabel(QStringLiteral("Einfuhr (ml)"), fields), 1, 2);
    rows->addWidget(amount, 1, 3);
    rows->addWidget(captionLabel(QStringLiteral("Mindestmenge ml/Tag"), fields), 2, 0);
    rows->addWidget(minimum, 2, 1);
    rows->addWidget(captionLabel(QStringLiteral("Höchstmenge ml/Tag"), fields), 2, 2);
    rows->addWidget(maximum, 2, 3);
    rows->addWidget(captionLabel(QStringLiteral("Bemerkung"), fields), 3, 0, Qt::AlignTop);
    rows->addWidget(remark, 3, 1, 1, 3);
    rows->setRowStretch(3, 1);
    rows->setColumnStretch(1, 1);
    rows->setColumnStretch(3, 1);
    binding().addGuardedArea(fields);
    binding().bindEdit(amount, QStringLiteral("Einfuhr"));
    // The column names differ from the widget names here: the daily minimum is kept in MTM and the
    // daily maximum in HTM.
    binding().bindEdit(minimum, QStringLiteral("MTM"));
    binding().bindEdit(maximum, QStringLiteral("HTM"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));

    auto *sums = new QWidget(page);
    sums->setObjectName(QStringLiteral("Trink_SummenPanel"));
    auto *column = new QVBoxLayout(sums);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_recommendation = new QLabel(sums);
    m_recommendation->setObjectName(QStringLiteral("Trink_Empfehlung"));
    m_recommendation->setWordWrap(true);
    auto *sum = wrappingButton(QStringLiteral("Trink_SummeBTN"), QStringLiteral("Summe berechnen"), sums);
    connect(sum, &QPushButton::clicked, this, &DrinkingPage::Trink_SummeBTNClick);
    auto *demand = wrappingButton(QStringLiteral("Trink_QuestBTN1"), QStringLiteral("Energie- und Flüssigkeitsbedarf"), sums);
    // The estimate has no result to pass on, so the binding is always told that the action
    // succeeded.
    connect(demand, &QPushButton::clicked, this, [this] {
        binding().run([this] {
            m_drinking.Trink_QuestBTN1Click();
            return true;
        });
    });
    // One summed field gives one shift row and one day row. The prefix goes into the object names,
    // for example "Trink_SumShiftValue1" and "Trink_SumDayValue1".
    m_sums = new SumsPanelView(QStringLiteral("Trink_Sum"), 1, sums);
    m_target = new FluidTargetBar(QStringLiteral("Trink_"), sums);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(sum, 1);
    buttons->addWidget(demand, 1);
    column->addLayout(buttons);
    column->addWidget(m_sums);
    column->addWidget(m_target);
    column->addWidget(m_recommendation);
    column->addStretch(1);
    binding().addShownArea(sums);

    grid->addWidget(fields, 0, 0);
    grid->addWidget(sums, 0, 1);
    // The fields get three parts of the spare width and the sums two.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    return page;
}

bool DrinkingPage::open(int rightLevel)
{
    return binding().open([this, rightLevel] { return m_drinking.PgmBTN8Click(rightLevel); });
}

// Only sets off the calculation, with the same fixed success for the binding as the demand button.
// The labels get their new texts in showExtras().
void DrinkingPage::Trink_SummeBTNClick()
{
    binding().run([this] {
        m_drinking.Trink_SummeBTNClick(true);
        return true;
    });
}

// Redraws the whole sums side from the Drinking object. An empty late shift function leads to an
// invalid QTime, and the target bar hides itself when the result holds neither a demand nor a
// minimum.
void DrinkingPage::showExtras()
{
    m_sums->display(m_drinking.sums());
    m_recommendation->setText(m_drinking.recommendation());
    m_target->display(m_drinking.fluidTarget(m_lateShiftStart ? m_lateShiftStart() : QTime()));
}

} // namespace trovix::protocols::ui
