#include "protocols/ui/nutritionpage.h"

#include "protocols/ui/intakeviews.h"
#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolgridview.h"
#include "protocols/ui/protocolhistorypage.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

constexpr int kPlateSide = 28;

} // namespace

NutritionPage::NutritionPage(Nutrition &nutrition, ProtocolBinding::Environment environment, QWidget *parent)
    : ProtocolPage(nutrition.frame(), std::move(environment), parent), m_nutrition(nutrition)
{
    setObjectName(QStringLiteral("ErnProtSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    auto *content = new QHBoxLayout;
    content->addWidget(buildFields(), 3);
    content->addWidget(buildSums(), 2);
    layout->addLayout(content, 1);
    layout->addWidget(binding().createRecordBar(
        this, {QStringLiteral("ErnProtDBStatuslabel"), QStringLiteral("ErnProtFirstBTN1"), QStringLiteral("ErnProtPriorBTN1"),
               QStringLiteral("ErnProtNextBTN1"), QStringLiteral("ErnProtLastBTN1")}));
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("ErnProtHistorie"), QStringLiteral("ErnGrid"), Nutrition::gridColumns(true),
        {QStringLiteral("ErnProtDBStatuslabel2"), QStringLiteral("ErnProtFirstBTN2"), QStringLiteral("ErnProtPriorBTN2"),
         QStringLiteral("ErnProtNextBTN2"), QStringLiteral("ErnProtLastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    connect(&binding(), &ProtocolBinding::refreshed, this, &NutritionPage::showExtras);
}

QWidget *NutritionPage::buildFields()
{
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Ern_Fields"));
    QGridLayout *grid = fieldGrid(fields);
    auto *day = shownValue(QStringLiteral("Ern_Datum"), fields);
    auto *time = entryField(QStringLiteral("Ern_Uhrzeit"), fields, 80);
    auto *author = shownValue(QStringLiteral("Ern_Kuerzel"), fields);
    auto *kcalMeal = entryField(QStringLiteral("Ern_Energie1"), fields);
    auto *kcalEaten = shownValue(QStringLiteral("Ern_Energie2"), fields);
    auto *remark = remarkEditor(QStringLiteral("DBMemo1"), fields, 90);

    auto *header = new QHBoxLayout;
    header->addWidget(captionLabel(QStringLiteral("Datum"), fields));
    header->addWidget(day, 1);
    header->addWidget(captionLabel(QStringLiteral("Uhrzeit"), fields));
    header->addWidget(time);
    header->addWidget(captionLabel(QStringLiteral("erfasst von"), fields));
    header->addWidget(author, 1);
    grid->addLayout(header, 0, 0, 1, 4);
    grid->addWidget(captionLabel(QStringLiteral("Mahlzeit"), fields), 1, 0);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("DBComboBox1"), QStringLiteral("Mahlzeit"), fields,
                                 QStringLiteral("RzBitBtn1")),
                    1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Kostform"), fields), 1, 2);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Ern_Kostform"), QStringLiteral("Kostform"), fields,
                                 QStringLiteral("RzBitBtn2")),
                    1, 3);

    m_eatenPanel = new QWidget(fields);
    m_eatenPanel->setObjectName(QStringLiteral("Ern_EssenPanel"));
    auto *eaten = new QHBoxLayout(m_eatenPanel);
    eaten->setContentsMargins(0, 0, 0, 0);
    eaten->setSpacing(3);
    const QStringList captions = Nutrition::eatenCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new shell::ui::ProgramButtonWidget(captions.at(i), m_eatenPanel);
        b->setObjectName(QStringLiteral("Essen%1").arg(i + 1));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(shell::ui::kMinTouchTarget + 8);
        QPixmap plate;
        if (plate.loadFromData(Nutrition::eatenPicture(i + 1)))
            b->setIcon(plate);
        b->setIconSize(QSize(kPlateSide, kPlateSide));
        const int button = i + 1;
        connect(b, &QPushButton::clicked, this, [this, button] { Essen1Click(button); });
        eaten->addWidget(b, 1);
        m_eaten.append(b);
    }
    grid->addWidget(captionLabel(QStringLiteral("gegessen"), fields), 2, 0);
    grid->addWidget(m_eatenPanel, 2, 1, 1, 3);

    auto *mealCaption = captionLabel(QStringLiteral("kcal der Mahlzeit"), fields);
    auto *eatenCaption = captionLabel(QStringLiteral("gegessene kcal"), fields);
    m_energyCaptions = {mealCaption, eatenCaption};
    grid->addWidget(mealCaption, 3, 0);
    grid->addWidget(kcalMeal, 3, 1);
    grid->addWidget(eatenCaption, 3, 2);
    grid->addWidget(kcalEaten, 3, 3);
    grid->addWidget(captionLabel(QStringLiteral("Bemerkung"), fields), 4, 0, Qt::AlignTop);
    grid->addWidget(remark, 4, 1, 1, 3);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    binding().addGuardedArea(fields);
    binding().bindLabel(day, QStringLiteral("Datum"));
    binding().bindEdit(time, QStringLiteral("Uhrzeit"), Entry::Time);
    binding().bindLabel(author, QStringLiteral("KUERZEL"));
    binding().bindEdit(kcalMeal, QStringLiteral("kcal_M"));
    binding().bindLabel(kcalEaten, QStringLiteral("kcal_G"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));
    return fields;
}

QWidget *NutritionPage::buildSums()
{
    auto *sums = new QWidget(this);
    sums->setObjectName(QStringLiteral("Ern_SummenPanel"));
    auto *column = new QVBoxLayout(sums);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *refresh = pageButton(QStringLiteral("Ern_RefreshBTN"), QStringLiteral("Summen berechnen"), sums);
    connect(refresh, &QPushButton::clicked, this, &NutritionPage::Ern_RefreshBTNClick);
    auto *demand = pageButton(QStringLiteral("Ern_QuestBTN1"), QStringLiteral("Energie- und Flüssigkeitsbedarf"), sums);
    connect(demand, &QPushButton::clicked, this, [this] {
        binding().run([this] {
            m_nutrition.Ern_QuestBTN1Click();
            return true;
        });
    });
    m_sums = new SumsPanelView(QStringLiteral("Ern_Sum"), 2, sums);
    m_recommendation = new QLabel(sums);
    m_recommendation->setObjectName(QStringLiteral("Ern_Empfehlung"));
    m_recommendation->setWordWrap(true);
    column->addWidget(refresh);
    column->addWidget(m_sums);
    column->addWidget(m_recommendation);
    column->addWidget(demand);
    column->addStretch(1);
    binding().addShownArea(sums);
    return sums;
}

bool NutritionPage::open(int rightLevel)
{
    // The energy eaten is a column of the history only while the client counts energy,
    // which is read at every login.
    m_history->grid()->setColumns(Nutrition::gridColumns(m_nutrition.frame().energyVisible()));
    return binding().open([this, rightLevel] { return m_nutrition.PgmBTN5Click(rightLevel); });
}

bool NutritionPage::Essen1Click(int button)
{
    return binding().run([this, button] { return m_nutrition.Essen1Click(button); });
}

void NutritionPage::Ern_RefreshBTNClick()
{
    binding().run([this] {
        m_nutrition.Ern_RefreshBTNClick();
        return true;
    });
}

void NutritionPage::showExtras()
{
    const int pressed = m_nutrition.pressedButton();
    for (int i = 0; i < m_eaten.size(); ++i)
        m_eaten.at(i)->setChecked(i + 1 == pressed);
    m_eatenPanel->setEnabled(m_nutrition.eatenPanelEnabled());
    const bool energy = m_nutrition.frame().energyVisible();
    for (QLabel *caption : std::as_const(m_energyCaptions))
        caption->setVisible(energy);
    m_sums->display(m_nutrition.sums());
    m_recommendation->setText(m_nutrition.recommendation());
}

} // namespace trovix::protocols::ui
