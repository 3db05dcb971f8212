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

DrinkingPage::DrinkingPage(Drinking &drinking, ProtocolBinding::Environment environment,
                           std::function<QTime()> lateShiftStart, QWidget *parent)
    : ProtocolPage(drinking.frame(), std::move(environment), parent), m_drinking(drinking),
      m_lateShiftStart(std::move(lateShiftStart))
{
    setObjectName(QStringLiteral("TrinkTabSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    auto *content = new QHBoxLayout;
    content->addWidget(buildFields(), 3);
    content->addWidget(buildSums(), 2);
    layout->addLayout(content, 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("DBStatusLabel5"), QStringLiteral("Trink_FirstBTN1"),
                                                        QStringLiteral("Trink_PriorBTN1"), QStringLiteral("Trink_NextBTN1"),
                                                        QStringLiteral("Trink_LastBTN1")}));
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("TrinkTabHistorie"), QStringLiteral("Trink_Grid"), Drinking::gridColumns(),
        {QStringLiteral("DBStatusLabel6"), QStringLiteral("Trink_FirstBTN2"), QStringLiteral("Trink_PriorBTN2"),
         QStringLiteral("Trink_NextBTN2"), QStringLiteral("Trink_LastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    connect(&binding(), &ProtocolBinding::refreshed, this, &DrinkingPage::showExtras);
}

QWidget *DrinkingPage::buildFields()
{
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Trink_Fields"));
    QGridLayout *grid = fieldGrid(fields);
    auto *day = shownValue(QStringLiteral("Trink_Datum"), fields);
    auto *time = entryField(QStringLiteral("Trink_Uhrzeit"), fields, 80);
    auto *author = shownValue(QStringLiteral("Trink_Kuerzel"), fields);
    auto *amount = entryField(QStringLiteral("Trink_Einfuhr"), fields);
    auto *minimum = entryField(QStringLiteral("Trink_Mindest"), fields);
    auto *maximum = entryField(QStringLiteral("Trink_Hoechst"), fields);
    auto *remark = remarkEditor(QStringLiteral("Trink_Memo"), fields, 110);
    grid->addWidget(captionLabel(QStringLiteral("Datum"), fields), 0, 0);
    grid->addWidget(day, 0, 1);
    grid->addWidget(captionLabel(QStringLiteral("Uhrzeit"), fields), 0, 2);
    grid->addWidget(time, 0, 3);
    grid->addWidget(captionLabel(QStringLiteral("erfasst von"), fields), 1, 0);
    grid->addWidget(author, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Einfuhr (ml)"), fields), 1, 2);
    grid->addWidget(amount, 1, 3);
    grid->addWidget(captionLabel(QStringLiteral("Angebot (was)"), fields), 2, 0);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Trink_Was"), QStringLiteral("Angebot"), fields), 2, 1, 1, 3);
    grid->addWidget(captionLabel(QStringLiteral("Mindestmenge ml/Tag"), fields), 3, 0);
    grid->addWidget(minimum, 3, 1);
    grid->addWidget(captionLabel(QStringLiteral("Höchstmenge ml/Tag"), fields), 3, 2);
    grid->addWidget(maximum, 3, 3);
    grid->addWidget(captionLabel(QStringLiteral("Bemerkung"), fields), 4, 0, Qt::AlignTop);
    grid->addWidget(remark, 4, 1, 1, 3);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    binding().addGuardedArea(fields);
    binding().bindLabel(day, QStringLiteral("Datum"));
    binding().bindEdit(time, QStringLiteral("Uhrzeit"), Entry::Time);
    binding().bindLabel(author, QStringLiteral("KUERZEL"));
    binding().bindEdit(amount, QStringLiteral("Einfuhr"));
    binding().bindEdit(minimum, QStringLiteral("MTM"));
    binding().bindEdit(maximum, QStringLiteral("HTM"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));
    return fields;
}

QWidget *DrinkingPage::buildSums()
{
    auto *sums = new QWidget(this);
    sums->setObjectName(QStringLiteral("Trink_SummenPanel"));
    auto *column = new QVBoxLayout(sums);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *sum = pageButton(QStringLiteral("Trink_SummeBTN"), QStringLiteral("Summe berechnen"), sums);
    connect(sum, &QPushButton::clicked, this, &DrinkingPage::Trink_SummeBTNClick);
    auto *demand = pageButton(QStringLiteral("Trink_QuestBTN1"), QStringLiteral("Energie- und Flüssigkeitsbedarf"), sums);
    connect(demand, &QPushButton::clicked, this, [this] {
        binding().run([this] {
            m_drinking.Trink_QuestBTN1Click();
            return true;
        });
    });
    m_sums = new SumsPanelView(QStringLiteral("Trink_Sum"), 1, sums);
    m_recommendation = new QLabel(sums);
    m_recommendation->setObjectName(QStringLiteral("Trink_Empfehlung"));
    m_recommendation->setWordWrap(true);
    m_target = new FluidTargetBar(QStringLiteral("Trink_"), sums);
    column->addWidget(sum);
    column->addWidget(m_sums);
    column->addWidget(m_target);
    column->addWidget(m_recommendation);
    column->addWidget(demand);
    column->addStretch(1);
    binding().addShownArea(sums);
    return sums;
}

bool DrinkingPage::open(int rightLevel)
{
    return binding().open([this, rightLevel] { return m_drinking.PgmBTN8Click(rightLevel); });
}

void DrinkingPage::Trink_SummeBTNClick()
{
    binding().run([this] {
        m_drinking.Trink_SummeBTNClick(true);
        return true;
    });
}

void DrinkingPage::showExtras()
{
    m_sums->display(m_drinking.sums());
    m_recommendation->setText(m_drinking.recommendation());
    m_target->display(m_drinking.fluidTarget(m_lateShiftStart ? m_lateShiftStart() : QTime()));
}

} // namespace trovix::protocols::ui
