/*
 * Builds the meal entry page and keeps it in step with the Nutrition logic. Plain fields are bound
 * to the record and need no code here; the eaten buttons, the sums and the recommendation are not
 * bound, so showExtras() fetches them from the logic after each refresh. Every button sends its
 * action through the binding's run(), which first hands over typed text, then acts, then
 * refreshes, and that refresh comes back to showExtras(). The history page shares the binding, and
 * its columns are set again at each open.
 */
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
    layout->addWidget(buildFields(), 1);
    layout->addWidget(binding().createRecordBar(
        this, {QStringLiteral("ErnProtDBStatuslabel"), QStringLiteral("ErnProtFirstBTN1"), QStringLiteral("ErnProtPriorBTN1"),
               QStringLiteral("ErnProtNextBTN1"), QStringLiteral("ErnProtLastBTN1")}));
    // Starts with the energy column included; open() replaces the columns according to the
    // client's setting before any record is shown through it.
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("ErnProtHistorie"), QStringLiteral("ErnGrid"), Nutrition::gridColumns(true),
        {QStringLiteral("ErnProtDBStatuslabel2"), QStringLiteral("ErnProtFirstBTN2"), QStringLiteral("ErnProtPriorBTN2"),
         QStringLiteral("ErnProtNextBTN2"), QStringLiteral("ErnProtLastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    // Connected after buildFields() has made the panel, buttons, sums and recommendation, because
    // showExtras() uses those pointers without checking them.
    connect(&binding(), &ProtocolBinding::refreshed, this, &NutritionPage::showExtras);
}

// The meal above, the five eaten buttons across the page, the energy and the remark
// below, the sums at the right: everything on the 800 x 600 screen between the tabs and
// the record bar.
QWidget *NutritionPage::buildFields()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);

    auto *meal = new QWidget(page);
    meal->setObjectName(QStringLiteral("Ern_Fields"));
    QGridLayout *top = fieldGrid(meal);
    top->addWidget(recordHeader(binding(), QStringLiteral("Ern_"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"), meal),
                   0, 0, 1, 4);
    top->addWidget(captionLabel(QStringLiteral("Mahlzeit"), meal), 1, 0);
    top->addWidget(dropDownPair(binding(), QStringLiteral("DBComboBox1"), QStringLiteral("Mahlzeit"), meal,
                                QStringLiteral("RzBitBtn1")),
                   1, 1);
    top->addWidget(captionLabel(QStringLiteral("Kostform"), meal), 1, 2);
    top->addWidget(dropDownPair(binding(), QStringLiteral("Ern_Kostform"), QStringLiteral("Kostform"), meal,
                                QStringLiteral("RzBitBtn2")),
                   1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    // Belongs to neither the guarded nor the shown areas registered below, so the binding does not
    // enable or disable it; showExtras() does that from eatenPanelEnabled().
    m_eatenPanel = new QWidget(page);
    m_eatenPanel->setObjectName(QStringLiteral("Ern_EssenPanel"));
    auto *eaten = new QHBoxLayout(m_eatenPanel);
    eaten->setContentsMargins(0, 0, 0, 0);
    eaten->setSpacing(3);
    const QStringList captions = Nutrition::eatenCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new shell::ui::ProgramButtonWidget(captions.at(i), m_eatenPanel);
        b->setObjectName(QStringLiteral("Essen%1").arg(i + 1));
        // A click toggles the button by itself before the logic has agreed. The refresh at the end
        // of run() sets the checked state again from pressedButton(), also when the action was
        // refused.
        b->setCheckable(true);
        // Without focus the button leaves a field being typed in undisturbed; run() hands that
        // field's text over before the click takes effect.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(shell::ui::kMinTouchTarget + 6);
        // Five buttons of one width, whatever their captions.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A picture that cannot be loaded leaves the button with its caption alone.
        QPixmap plate;
        if (plate.loadFromData(Nutrition::eatenPicture(i + 1)))
            b->setIcon(plate);
        b->setIconSize(QSize(kPlateSide, kPlateSide));
        // The logic counts the buttons from 1 while the list counts from 0: list place 0 is object
        // Essen1 and sends 1. The copy gives each lambda its own number.
        const int button = i + 1;
        connect(b, &QPushButton::clicked, this, [this, button] { Essen1Click(button); });
        eaten->addWidget(b, 1);
        m_eaten.append(b);
    }

    auto *energy = new QWidget(page);
    energy->setObjectName(QStringLiteral("Ern_Energie"));
    QGridLayout *bottom = fieldGrid(energy);
    auto *kcalMeal = entryField(QStringLiteral("Ern_Energie1"), energy, 80);
    auto *kcalEaten = shownValue(QStringLiteral("Ern_Energie2"), energy);
    auto *remark = remarkEditor(QStringLiteral("DBMemo1"), energy, QWIDGETSIZE_MAX);
    auto *mealCaption = captionLabel(QStringLiteral("kcal der Mahlzeit"), energy);
    auto *eatenCaption = captionLabel(QStringLiteral("gegessene kcal"), energy);
    // The captions have no object name, so the binding cannot find them among the energy controls,
    // which it looks up by name. They are kept here for showExtras() to hide along with the
    // values.
    m_energyCaptions = {mealCaption, eatenCaption};
    bottom->addWidget(mealCaption, 0, 0);
    bottom->addWidget(kcalMeal, 0, 1);
    bottom->addWidget(eatenCaption, 1, 0);
    bottom->addWidget(kcalEaten, 1, 1);
    bottom->addWidget(captionLabel(QStringLiteral("Bemerkung"), energy), 0, 2, Qt::AlignTop);
    // Spans both rows, so the remark stands beside the two energy values, and column 3 takes the
    // spare width.
    bottom->addWidget(remark, 0, 3, 2, 1);
    bottom->setColumnStretch(3, 1);

    auto *buttons = new QWidget(page);
    buttons->setObjectName(QStringLiteral("Ern_SummenKnoepfe"));
    auto *buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setSpacing(2);
    auto *refresh = pageButton(QStringLiteral("Ern_RefreshBTN"), QStringLiteral("Summen berechnen"), buttons);
    connect(refresh, &QPushButton::clicked, this, &NutritionPage::Ern_RefreshBTNClick);
    auto *demand = pageButton(QStringLiteral("Ern_QuestBTN1"), QStringLiteral("Energie- und Flüssigkeitsbedarf"), buttons);
    // Runs through the binding although the call yields no result: what was typed is handed over
    // first, and a refused entry keeps the click from going through. The fixed true only tells
    // run() that the action was carried out.
    connect(demand, &QPushButton::clicked, this, [this] {
        binding().run([this] {
            m_nutrition.Ern_QuestBTN1Click();
            return true;
        });
    });
    buttonColumn->addWidget(refresh);
    buttonColumn->addWidget(demand);

    auto *sums = new QWidget(page);
    sums->setObjectName(QStringLiteral("Ern_SummenPanel"));
    auto *sumColumn = new QVBoxLayout(sums);
    sumColumn->setContentsMargins(0, 0, 0, 0);
    sumColumn->setSpacing(2);
    m_sums = new SumsPanelView(QStringLiteral("Ern_Sum"), 2, sums);
    m_recommendation = new QLabel(sums);
    m_recommendation->setObjectName(QStringLiteral("Ern_Empfehlung"));
    m_recommendation->setWordWrap(true);
    sumColumn->addWidget(m_sums);
    sumColumn->addWidget(m_recommendation);
    sumColumn->addStretch(1);

    grid->addWidget(meal, 0, 0);
    grid->addWidget(buttons, 0, 1);
    grid->addWidget(m_eatenPanel, 1, 0, 1, 2);
    grid->addWidget(energy, 2, 0);
    grid->addWidget(sums, 2, 1);
    grid->setRowStretch(2, 1);
    // The entry side and the side with buttons and sums share the width 3 to 2; of 800 pixels that
    // is roughly 480 and 320, apart from spacing and minimum widths.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    binding().addGuardedArea(meal);
    binding().addGuardedArea(energy);
    // The buttons and sums hold no entries. As shown areas they are searched for energy controls,
    // but refresh() does not put the edit guard on them.
    binding().addShownArea(buttons);
    binding().addShownArea(sums);
    binding().bindEdit(kcalMeal, QStringLiteral("kcal_M"));
    binding().bindLabel(kcalEaten, QStringLiteral("kcal_G"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));
    return page;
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
    // False comes either from a pending entry that was refused, in which case the logic is not
    // called, or from the logic itself.
    return binding().run([this, button] { return m_nutrition.Essen1Click(button); });
}

void NutritionPage::Ern_RefreshBTNClick()
{
    // The sums are worked out after pending text has been handed over, so they can take in a value
    // just typed; the refresh that follows displays them.
    binding().run([this] {
        m_nutrition.Ern_RefreshBTNClick();
        return true;
    });
}

void NutritionPage::showExtras()
{
    const int pressed = m_nutrition.pressedButton();
    // The pressed number counts from 1: with 3 only list place 2 is checked, and a number that
    // matches no button, such as 0, clears them all. setChecked() does not emit clicked, so this
    // cannot lead back into Essen1Click().
    for (int i = 0; i < m_eaten.size(); ++i)
        m_eaten.at(i)->setChecked(i + 1 == pressed);
    m_eatenPanel->setEnabled(m_nutrition.eatenPanelEnabled());
    const bool energy = m_nutrition.frame().energyVisible();
    for (QLabel *caption : std::as_const(m_energyCaptions))
        caption->setVisible(energy);
    // Fetched again at each refresh, so after a move to another record the panel does not keep the
    // figures of the one before.
    m_sums->display(m_nutrition.sums());
    m_recommendation->setText(m_nutrition.recommendation());
}

} // namespace trovix::protocols::ui
