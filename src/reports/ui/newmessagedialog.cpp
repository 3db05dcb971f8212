/*
 * Lets the user fill in a NewMessage in three steps and send it. The fields start with what the
 * logic already holds. Recipients go to the logic as soon as the recipient dialog hands them over,
 * whereas subject, resident and text stay in the widgets until "Fertig" copies them across and
 * calls finish. The result of finish decides whether the form closes, and run reports that as true
 * or false.
 */
#include "reports/ui/newmessagedialog.h"

#include "reports/newmessage.h"
#include "reports/ui/recipientdialog.h"
#include "shell/ui/fieldkeyboard.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::reports::ui {

namespace {

QLabel *stepHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

// The logic is held by reference and must outlive the form. The base class reads settingsFolder
// before the setup is moved into m_setup, and build comes last because it uses both members.
TNeueNachrichtForm::TNeueNachrichtForm(NewMessage &logic, Setup setup, QWidget *parent)
    : TouchDialog(QStringLiteral("NeueNachrichtForm"), logic.caption(), setup.settingsFolder, parent), m_logic(logic),
      m_setup(std::move(setup))
{
    build();
}

void TNeueNachrichtForm::build()
{
    // Must hold at least three captions: the first goes on the recipients button, the other two
    // head the steps below.
    const QStringList steps = NewMessage::stepCaptions();
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);

    auto *first = new QHBoxLayout;
    m_recipientsButton = shell::ui::fittingButton(QStringLiteral("ZieladresseBTN"), steps.at(0), this);
    m_recipientsButton->setMinimumWidth(220);
    connect(m_recipientsButton, &QPushButton::clicked, this, &TNeueNachrichtForm::ZieladresseBTNClick);
    first->addWidget(m_recipientsButton);
    m_recipients = new QLabel(this);
    m_recipients->setObjectName(QStringLiteral("EmpfaengerLBL"));
    m_recipients->setWordWrap(true);
    first->addWidget(m_recipients, 1);
    layout->addLayout(first);

    layout->addWidget(stepHeading(steps.at(1), this));
    auto *second = new QGridLayout;
    auto *subjectLabel = new QLabel(QStringLiteral("Kurzbeschreibung"), this);
    m_subject = new QLineEdit(m_logic.subject(), this);
    m_subject->setObjectName(QStringLiteral("BetreffEdit"));
    m_subject->setMinimumHeight(shell::ui::kMinTouchTarget);
    subjectLabel->setBuddy(m_subject);
    second->addWidget(subjectLabel, 0, 0);
    second->addWidget(m_subject, 0, 1);
    auto *residentLabel = new QLabel(NewMessage::residentPrompt(), this);
    residentLabel->setWordWrap(true);
    m_resident = new QComboBox(this);
    m_resident->setObjectName(QStringLiteral("BTRCombo"));
    shell::ui::makeTouchComboBox(m_resident);
    // The first entry: the message is about nobody.
    m_resident->addItem(QString());
    m_resident->addItems(m_logic.residentChoices());
    // A resident already set may be missing from the choices. It is then added at the end, because
    // setCurrentText on a combo box that is not editable selects existing entries only. With
    // choices A and B and resident C, the list becomes empty, A, B, C, and index 3 is selected.
    // With no resident set, the empty first entry stays selected.
    if (!m_logic.resident().isEmpty()) {
        if (m_resident->findText(m_logic.resident()) < 0)
            m_resident->addItem(m_logic.resident());
        m_resident->setCurrentText(m_logic.resident());
    }
    residentLabel->setBuddy(m_resident);
    second->addWidget(residentLabel, 1, 0, 1, 2);
    second->addWidget(m_resident, 2, 0, 1, 2);
    second->setColumnStretch(1, 1);
    layout->addLayout(second);

    auto *thirdRow = new QHBoxLayout;
    thirdRow->addWidget(stepHeading(steps.at(2), this), 1);
    m_quote = shell::ui::fittingButton(QStringLiteral("OriginaltextBTN"), QStringLiteral("Originaltext einfügen"), this);
    m_quote->setMinimumWidth(200);
    // Without a text to quote the button would have nothing to insert, so it is hidden.
    m_quote->setVisible(!m_logic.quotation().isEmpty());
    connect(m_quote, &QPushButton::clicked, this, &TNeueNachrichtForm::OriginaltextBTNClick);
    thirdRow->addWidget(m_quote);
    layout->addLayout(thirdRow);
    m_text = new QPlainTextEdit(m_logic.text(), this);
    m_text->setObjectName(QStringLiteral("NachrichtMemo"));
    // Never seen: it only gives the text field a buddy label, as the visible heading is not tied
    // to it.
    auto *textLabel = new QLabel(steps.at(2), this);
    textLabel->setBuddy(m_text);
    textLabel->hide();
    layout->addWidget(m_text, 1);

    auto *buttons = new QHBoxLayout;
    auto *help = shell::ui::fittingButton(QStringLiteral("HilfeBtn"), QStringLiteral("Hilfe"), this);
    connect(help, &QPushButton::clicked, this, &TNeueNachrichtForm::HilfeBtnClick);
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto *done = shell::ui::fittingButton(QStringLiteral("FertigBtn"), QStringLiteral("Fertig"), this);
    auto *cancel = shell::ui::fittingButton(QStringLiteral("AbbruchBtn"), QStringLiteral("Abbruch"), this);
    connect(done, &QPushButton::clicked, this, &TNeueNachrichtForm::FertigBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    auto *keyboard = new shell::ui::FieldKeyboard(this, m_setup.keyboard, m_setup.keyboardLog);
    shell::KeyboardRequest subject;
    subject.prompt = QStringLiteral(" ");
    keyboard->attach(m_subject, subject);
    // The text is requested as multi-line input, while the subject keeps the default kind of the
    // request.
    shell::KeyboardRequest text;
    text.prompt = steps.at(2);
    text.kind = shell::InputKind::MultiLine;
    keyboard->attach(m_text, text);

    // Recipients the logic already has are shown from the start, not only after the first visit to
    // the recipient dialog.
    showRecipients();
    sizeToScreen({900, 700});
}

void TNeueNachrichtForm::showRecipients()
{
    m_recipients->setText(m_logic.recipientsLabel());
}

void TNeueNachrichtForm::ZieladresseBTNClick()
{
    // The recipient dialog works on its own logic object, declared before the dialog so that it
    // outlives it. The callback passes that object to takeRecipients and returns the answer to the
    // dialog. The label is read again from m_logic afterwards however the dialog ended, so it
    // shows the recipients the message really has.
    RecipientDialog logic = m_logic.recipientDialog();
    TSelMsgUsers dialog(logic, [this, &logic] { return m_logic.takeRecipients(logic); }, m_setup.settingsFolder,
                        this);
    dialog.run();
    showRecipients();
}

void TNeueNachrichtForm::OriginaltextBTNClick()
{
    // Moving to the end also drops a selection, which the insertion would otherwise replace. What
    // was typed stays in front of the quotation, and a second press adds the quotation again.
    m_text->moveCursor(QTextCursor::End);
    m_text->insertPlainText(m_logic.quotation());
}

void TNeueNachrichtForm::HilfeBtnClick()
{
    // Help is optional; an empty std::function must not be called.
    if (m_setup.showHelp)
        m_setup.showHelp(QStringLiteral("Neue Nachricht erstellen"), NewMessage::helpTopic());
}

void TNeueNachrichtForm::FertigBtnClick()
{
    // The only place where these three fields reach the logic, so "Abbruch" leaves its subject,
    // resident and text as they were. All three must be set before finish, which works on the
    // logic and not on the widgets. The empty first entry of the combo box arrives as an empty
    // resident.
    m_logic.setSubject(m_subject->text());
    m_logic.setResident(m_resident->currentText());
    m_logic.setText(m_text->toPlainText());
    // Not sent: the editor stays open with everything typed, and the message says why.
    if (m_logic.finish() != NewMessage::Finish::NotSent)
        accept();
}

bool TNeueNachrichtForm::run()
{
    return runModal() == QDialog::Accepted;
}

} // namespace trovix::reports::ui
