/*
 * Shows and edits intake and output records beside the balance of one chosen day. Record fields
 * are tied to the page's binding, while the balance panel is filled by showBalance() from what the
 * Balance object holds. The fluid target is the one result kept here, in m_fluid: computing the
 * balance or viewing the demand estimate fetches it, and opening the page, taking another day or
 * losing the known balance drops it. Each of these paths ends in showBalance() or relies on the
 * binding's refreshed signal to get there.
 */
#include "protocols/ui/balancepage.h"

#include "protocols/ui/intakeviews.h"
#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolhistorypage.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/touchcontrols.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

namespace {

// Used for showing the day and also for telling whether the field was changed. The comparison is
// by text, so "3.4.2024" differs from "03.04.2024" and goes through setBalanceDate(), which puts
// the day back in this form.
const QString kDayFormat = QStringLiteral("dd.MM.yyyy");

QLabel *balanceValue(const QString &name, QWidget *parent)
{
    QLabel *label = infoValue(name, parent);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(100);
    return label;
}

// No colour means an empty style sheet, which takes away a colour set earlier and lets the label
// fall back to its inherited one.
void paintText(QLabel *label, const std::optional<QColor> &colour)
{
    label->setStyleSheet(colour ? QStringLiteral("color: %1;").arg(colour->name()) : QString());
}

} // namespace

// The page keeps a reference to the Balance object and hands its frame to the base class, so that
// object has to outlive the page.
BalancePage::BalancePage(Balance &balance, ProtocolBinding::Environment environment, std::function<QTime()> lateShiftStart,
                         QWidget *parent)
    : ProtocolPage(balance.frame(), std::move(environment), parent), m_balance(balance),
      m_lateShiftStart(std::move(lateShiftStart))
{
    setObjectName(QStringLiteral("Bilanz_ErfassTAB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    auto *content = new QHBoxLayout;
    content->addWidget(buildFields(), 8);
    content->addWidget(buildBalance(), 5);
    layout->addLayout(content, 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("JvDBStatusLabel1"), QStringLiteral("Bilanz_FirstBTN1"),
                                                        QStringLiteral("Bilanz_PriorBTN1"), QStringLiteral("Bilanz_NextBTN1"),
                                                        QStringLiteral("Bilanz_LastBTN1")}));
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("Bilanz_HistTAB"), QStringLiteral("BilanzGrid"), Balance::gridColumns(),
        {QStringLiteral("JvDBStatusLabel3"), QStringLiteral("Bilanz_FirstBTN2"), QStringLiteral("Bilanz_PriorBTN2"),
         QStringLiteral("Bilanz_NextBTN2"), QStringLiteral("Bilanz_LastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    // Connected after both halves are built, because showExtras() writes to the date field, the
    // labels and the target bar without checking them for null.
    connect(&binding(), &ProtocolBinding::refreshed, this, &BalancePage::showExtras);
}

// Five rows of fields beside the balance of the day: everything on the 800 x 600
// screen between the tabs and the record bar.
QWidget *BalancePage::buildFields()
{
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Bilanz_Fields"));
    QGridLayout *grid = fieldGrid(fields);
    auto *intake = entryField(QStringLiteral("Bilanz_Einfuhr"), fields, 80);
    auto *output = entryField(QStringLiteral("Bilanz_Ausfuhr"), fields, 80);
    auto *intakeRelevant = new shell::ui::TouchCheckBox(QStringLiteral("relevant"), fields);
    intakeRelevant->setObjectName(QStringLiteral("Bilanz_EinfRel"));
    auto *outputRelevant = new shell::ui::TouchCheckBox(QStringLiteral("relevant"), fields);
    outputRelevant->setObjectName(QStringLiteral("Bilanz_AusRel"));

    grid->addWidget(recordHeader(binding(), QStringLiteral("Bilanz_"), QStringLiteral("Datum"), QStringLiteral("ZEIT"), fields),
                    0, 0, 1, 4);
    grid->addWidget(captionLabel(QStringLiteral("Einfuhr in ml"), fields), 1, 0);
    auto *intakeRow = new QHBoxLayout;
    intakeRow->addWidget(intake, 1);
    intakeRow->addWidget(intakeRelevant);
    grid->addLayout(intakeRow, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Art d. Einfuhr"), fields), 1, 2);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Bilanz_EinfArt"), QStringLiteral("Einf_Art"), fields,
                                 QStringLiteral("RzBitBtn9")),
                    1, 3);
    grid->addWidget(captionLabel(QStringLiteral("Einf. v. Flüssigkeiten"), fields), 2, 0);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Bilanz_EinfWas"), QStringLiteral("Einf_Was"), fields,
                                 QStringLiteral("RzBitBtn10")),
                    2, 1);
    grid->addWidget(captionLabel(QStringLiteral("Ausfuhr in ml"), fields), 3, 0);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(output, 1);
    outputRow->addWidget(outputRelevant);
    grid->addLayout(outputRow, 3, 1);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(2);
    const QStringList outputKinds = {QStringLiteral("Urin"), QStringLiteral("Stuhlgang"), QStringLiteral("k.A.")};
    for (int i = 0; i < outputKinds.size(); ++i) {
        auto *kind = new shell::ui::TouchRadioButton(outputKinds.at(i), fields);
        kind->setObjectName(QStringLiteral("Bilanz_AusArt%1").arg(i + 1));
        kinds->addWidget(kind);
        // The caption doubles as the value given to the binding for Aus_Art, so rewording a button
        // also changes the value it stands for.
        binding().bindChoice(kind, QStringLiteral("Aus_Art"), outputKinds.at(i));
    }
    grid->addLayout(kinds, 4, 0, 1, 2);
    grid->addWidget(captionLabel(QStringLiteral("Beschreibung / Konsistenz"), fields), 4, 2);
    grid->addWidget(dropDownPair(binding(), QStringLiteral("Bilanz_AusBeschreibung"), QStringLiteral("Aus_Beschreibung"),
                                 fields, QStringLiteral("RzBitBtn12")),
                    4, 3);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    binding().addGuardedArea(fields);
    binding().bindEdit(intake, QStringLiteral("Einfuhr"));
    binding().bindEdit(output, QStringLiteral("Ausfuhr"));
    binding().bindCheck(intakeRelevant, QStringLiteral("Einf_Bilanz_Rel"));
    binding().bindCheck(outputRelevant, QStringLiteral("Aus_Bilanz_Rel"));
    return fields;
}

QWidget *BalancePage::buildBalance()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Bilanz_Panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *dayRow = new QHBoxLayout;
    dayRow->setContentsMargins(0, 0, 0, 0);
    dayRow->addWidget(captionLabel(QStringLiteral("Bilanz vom"), panel));
    m_date = entryField(QStringLiteral("Bilanz_BilanzDatum"), panel, 100);
    // Ten characters are exactly the length of a day in the form dd.MM.yyyy.
    m_date->setMaxLength(10);
    m_date->setMinimumHeight(shell::ui::kMinTouchTarget);
    m_date->installEventFilter(this);
    // Qt also emits editingFinished when the field merely loses the focus. Without the comparison,
    // leaving an unchanged field would set the same day again and throw away the fluid target.
    connect(m_date, &QLineEdit::editingFinished, this, [this] {
        if (m_date->text() != m_balance.balanceDate().toString(kDayFormat))
            setBalanceDate(m_date->text());
    });
    dayRow->addWidget(m_date, 1);
    auto *compute = wrappingButton(QStringLiteral("RzBitBtn11"), QStringLiteral("Bilanz berechnen"), panel);
    compute->setMinimumWidth(100);
    connect(compute, &QPushButton::clicked, this, &BalancePage::RzBitBtn11Click);
    dayRow->addWidget(compute, 1);
    column->addLayout(dayRow);

    auto *values = new QGridLayout;
    values->setVerticalSpacing(2);
    m_intake = balanceValue(QStringLiteral("Bilanz_EinfuhrSumme"), panel);
    m_output = balanceValue(QStringLiteral("Bilanz_AusfuhrSumme"), panel);
    m_balanceValue = balanceValue(QStringLiteral("Bilanz_BilanzSumme"), panel);
    m_balanceCaption = captionLabel(QStringLiteral("Bilanz"), panel);
    m_balanceCaption->setObjectName(QStringLiteral("Bilanz_BilanzCaption"));
    values->addWidget(captionLabel(QStringLiteral("Einfuhr"), panel), 0, 0);
    values->addWidget(m_intake, 0, 1);
    values->addWidget(captionLabel(QStringLiteral("Ausfuhr"), panel), 1, 0);
    values->addWidget(m_output, 1, 1);
    values->addWidget(m_balanceCaption, 2, 0);
    values->addWidget(m_balanceValue, 2, 1);
    values->setColumnStretch(1, 1);
    column->addLayout(values);

    m_target = new FluidTargetBar(QStringLiteral("Bilanz_"), panel);
    column->addWidget(m_target);
    auto *quest = pageButton(QStringLiteral("Bilanz_QuestBTN1"), QStringLiteral("Energie- und Flüssigkeitsbedarf"), panel);
    connect(quest, &QPushButton::clicked, this, &BalancePage::Bilanz_QuestBTN1Click);
    column->addWidget(quest);
    column->addStretch(1);
    binding().addShownArea(panel);
    return panel;
}

bool BalancePage::open(int rightLevel)
{
    // Dropped before the records are opened, so that a refresh on the way cannot show the target
    // of an earlier visit.
    m_fluid.reset();
    return binding().open([this, rightLevel] { return m_balance.MoreBTN4Click(rightLevel); });
}

bool BalancePage::setBalanceDate(const QString &text)
{
    // The fluid target belongs to one balance day. A day that is taken therefore clears it until
    // the next computation, while a refused one leaves both the day and its target in force.
    const bool taken = m_balance.setBalanceDate(text);
    if (taken)
        m_fluid.reset();
    // A refused day shows the day in force again, also while the field has the focus.
    m_date->setText(m_balance.balanceDate().toString(kDayFormat));
    showBalance();
    return taken;
}

// Works in a fixed order: first the typed day, then the balance, then the fluid target of that
// day. A day that is refused stops the method with false before anything is computed, and
// setBalanceDate() has by then restored the old day in the field.
bool BalancePage::RzBitBtn11Click()
{
    // A day still being typed counts.
    if (m_date->text() != m_balance.balanceDate().toString(kDayFormat) && !setBalanceDate(m_date->text()))
        return false;
    const bool done = binding().run([this] { return m_balance.RzBitBtn11Click(); });
    // Fetched whatever the run returned; showBalance() passes it to the bar only while the balance
    // is known. Without a late shift function the target is asked for with an invalid QTime.
    m_fluid = m_balance.fluidTarget(m_lateShiftStart ? m_lateShiftStart() : QTime());
    showBalance();
    return done;
}

// Runs the estimate through the binding and always reports success to it, as the call has no
// result to pass on. The target is fetched again only with a known balance; otherwise m_fluid
// keeps its value and showBalance() leaves the bar empty.
void BalancePage::Bilanz_QuestBTN1Click()
{
    binding().run([this] {
        m_balance.Bilanz_QuestBTN1Click();
        return true;
    });
    // The demand the nurse had worked out belongs in the bar of its day.
    if (m_balance.display().known)
        m_fluid = m_balance.fluidTarget(m_lateShiftStart ? m_lateShiftStart() : QTime());
    showBalance();
}

bool BalancePage::eventFilter(QObject *watched, QEvent *event)
{
    // The zero timer opens the keyboard only once control is back in the event loop, after the
    // press has been dealt with. Opening it here would hold up the filter until the keyboard
    // closed. The event itself is passed on, so the field still receives the click.
    if (watched == m_date && event->type() == QEvent::MouseButtonPress)
        QTimer::singleShot(0, this, &BalancePage::typeBalanceDate);
    return ProtocolPage::eventFilter(watched, event);
}

// Lets the on-screen keyboard edit the date field. Only an accepted text reaches setBalanceDate(),
// which validates it and redraws the balance.
void BalancePage::typeBalanceDate()
{
    const ProtocolBinding::Environment &env = binding().environment();
    shell::KeyboardRequest request;
    request.prompt = QStringLiteral("Bilanz vom");
    request.maxLength = 10;
    // With no keyboard function in the environment, default options are used.
    const shell::KeyboardOptions options = env.keyboard ? env.keyboard() : shell::KeyboardOptions();
    if (shell::KeyboardWindow::edit(m_date, request, options, env.keyboardLog).accepted)
        setBalanceDate(m_date->text());
}

void BalancePage::showExtras()
{
    // Another resident's day is no balance of this one.
    if (!m_balance.display().known)
        m_fluid.reset();
    showBalance();
}

void BalancePage::showBalance()
{
    const BalanceDisplay &d = m_balance.display();
    // A refresh must not overwrite a day that is still being typed, so the field is left alone
    // while it has the focus.
    if (!m_date->hasFocus())
        m_date->setText(m_balance.balanceDate().toString(kDayFormat));
    m_intake->setText(d.intakeText);
    m_output->setText(d.outputText);
    m_balanceValue->setText(d.balanceText);
    paintText(m_intake, d.valuesColor);
    paintText(m_output, d.valuesColor);
    // A colour for all values takes precedence over the balance's own colour. The caption below
    // does not follow that rule: it takes the balance colour when the balance is known and none
    // otherwise.
    const std::optional<QColor> balanceColour = d.valuesColor ? d.valuesColor : std::optional<QColor>(d.balanceColor);
    paintText(m_balanceValue, balanceColour);
    paintText(m_balanceCaption, d.known ? std::optional<QColor>(d.balanceColor) : std::nullopt);
    // Passing no target hides the bar, so a demand never stands beside an unknown balance.
    m_target->display(d.known ? m_fluid : std::nullopt);
}

} // namespace trovix::protocols::ui
