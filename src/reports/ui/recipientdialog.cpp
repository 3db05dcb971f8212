/*
 * Shows a recipient choice and writes the answers straight into the logic object it was given.
 * Building fills the widgets from that object once; after that a radio click goes through choose()
 * and a tick through setTicked(), so there is nothing left to collect at the end. Closing with
 * "Fertig" depends on the finish callback, which is asked before the dialog accepts.
 */
#include "reports/ui/recipientdialog.h"

#include "reports/recipients.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QCheckBox>

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::reports::ui {

namespace {
constexpr int kRowHeight = 52;
}

TSelMsgUsers::TSelMsgUsers(RecipientDialog &logic, std::function<bool()> finish, const QString &settingsFolder,
                           QWidget *parent)
    : TouchDialog(QStringLiteral("SelMsgUsers"), logic.caption(), settingsFolder, parent), m_logic(logic),
      m_finish(std::move(finish))
{
    build();
}

void TSelMsgUsers::build()
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    // The choice group: all, chosen users, the shifts the station runs.
    auto *choices = new QGridLayout;
    m_choices = new QButtonGroup(this);
    const QStringList items = m_logic.choiceItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new shell::ui::TouchRadioButton(items.at(i), this);
        radio->setObjectName(QStringLiteral("EmpfaengerRB%1").arg(i));
        m_choices->addButton(radio, i);
        // Two columns, filled row by row: item 3 lands in row 1, column 1. The button id stays i,
        // the index choose() passes to the logic.
        choices->addWidget(radio, i / 2, i % 2);
    }
    layout->addLayout(choices);
    connect(m_choices, &QButtonGroup::idClicked, this, &TSelMsgUsers::choose);

    // Padded display entries line up only in a font of fixed pitch.
    m_users = new QListWidget(this);
    m_users->setObjectName(QStringLiteral("UserCheckList"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(font().pointSize());
    fixed.setBold(true);
    m_users->setFont(fixed);
    m_users->setSelectionMode(QAbstractItemView::NoSelection);
    m_users->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A finger-sized tick box per user, the whole row its target.
    const QList<RecipientCandidate> &candidates = m_logic.candidates();
    for (int i = 0; i < candidates.size(); ++i) {
        auto *item = new QListWidgetItem(m_users);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, kRowHeight));
        auto *box = new shell::ui::TouchCheckBox(candidates.at(i).display);
        box->setObjectName(QStringLiteral("UserCHB%1").arg(i));
        box->setFont(fixed);
        box->setChecked(m_logic.isTicked(i));
        // Connected after setChecked above, so showing the stored tick is not written back as a
        // change. The captured i ties the box to its candidate, so the candidates must keep their
        // order while the dialog lives.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { m_logic.setTicked(i, on); });
        m_users->setItemWidget(item, box);
    }
    layout->addWidget(m_users, 1);
    shell::addDoneCancelRow(this, layout);
    // "Fertig" hands the choice over first; the dialog may stay open.
    if (auto *done = findChild<QPushButton *>(QStringLiteral("FertigBtn"))) {
        // Cuts whatever the row wired from this button to the dialog; otherwise that would still
        // answer the click beside FertigBtnClick.
        done->disconnect(this);
        connect(done, &QPushButton::clicked, this, &TSelMsgUsers::FertigBtnClick);
    }
    m_choices->button(m_logic.choice())->setChecked(true);
    // setChecked does not emit idClicked, so the list's enabled state has to be set by this call.
    choose(m_logic.choice());

    sizeToScreen({760, 640});
}

void TSelMsgUsers::choose(int index)
{
    m_logic.choose(index);
    if (QAbstractButton *radio = m_choices->button(index))
        radio->setChecked(true);
    m_users->setEnabled(m_logic.checkListEnabled());
}

// Works through the box itself, so its toggled signal stores the tick. A row outside the list has
// no box, and a disabled list disables its boxes; both leave the ticks alone.
void TSelMsgUsers::toggle(int row)
{
    if (auto *box = qobject_cast<QCheckBox *>(m_users->itemWidget(m_users->item(row))); box && box->isEnabled())
        box->toggle();
}

// Without a callback the dialog simply accepts.
void TSelMsgUsers::FertigBtnClick()
{
    if (!m_finish || m_finish())
        accept();
}

bool TSelMsgUsers::run()
{
    return runModal() == QDialog::Accepted;
}

} // namespace trovix::reports::ui
