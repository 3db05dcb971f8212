#include "protocols/ui/micturitionpage.h"

#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolhistorypage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

MicturitionPage::MicturitionPage(Micturition &micturition, ProtocolBinding::Environment environment, QWidget *parent)
    : ProtocolPage(micturition.frame(), std::move(environment), parent), m_micturition(micturition)
{
    setObjectName(QStringLiteral("Mikt_ErfassTAB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    layout->addWidget(buildFields(), 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("DBStatusLabel7"), QStringLiteral("Mikt_FirstBTN1"),
                                                        QStringLiteral("Mikt_PriorBTN1"), QStringLiteral("Mikt_NextBTN1"),
                                                        QStringLiteral("Mikt_LastBTN1")}));
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("Mikt_HistTAB"), QStringLiteral("MiktionGrid"), Micturition::gridColumns(),
        {QStringLiteral("DBStatusLabel8"), QStringLiteral("Mikt_FirstBTN2"), QStringLiteral("Mikt_PriorBTN2"),
         QStringLiteral("Mikt_NextBTN2"), QStringLiteral("Mikt_LastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    connect(&binding(), &ProtocolBinding::refreshed, this, &MicturitionPage::showExtras);
}

QWidget *MicturitionPage::buildFields()
{
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Mikt_Fields"));
    QGridLayout *grid = fieldGrid(fields);
    auto *day = shownValue(QStringLiteral("Mikt_Datum"), fields);
    auto *author = shownValue(QStringLiteral("Mikt_Kuerzel"), fields);
    m_from = entryField(QStringLiteral("Mikt_Von"), fields, 80);
    m_to = entryField(QStringLiteral("Mikt_Bis"), fields, 80);
    auto *drink = entryField(QStringLiteral("Mikt_TM"), fields);
    auto *catheter = entryField(QStringLiteral("Mikt_UM"), fields);
    auto *remark = remarkEditor(QStringLiteral("Mikt_Memo"), fields, 80);
    const bool editGuardOnly = false;
    auto pair = [&](const char *name, const char *field, const char *button) {
        return dropDownPair(binding(), QString::fromLatin1(name), QString::fromLatin1(field), fields,
                            QString::fromLatin1(button), editGuardOnly);
    };
    grid->addWidget(captionLabel(QStringLiteral("Datum"), fields), 0, 0);
    grid->addWidget(day, 0, 1);
    grid->addWidget(captionLabel(QStringLiteral("erfasst von"), fields), 0, 2);
    grid->addWidget(author, 0, 3);
    grid->addWidget(captionLabel(QStringLiteral("von"), fields), 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("bis"), fields), 1, 2);
    grid->addWidget(m_to, 1, 3);
    grid->addWidget(captionLabel(QStringLiteral("Trinkmenge (ml)"), fields), 2, 0);
    grid->addWidget(drink, 2, 1);
    grid->addWidget(captionLabel(QStringLiteral("Urinmenge Katheter (ml)"), fields), 2, 2);
    grid->addWidget(catheter, 2, 3);
    grid->addWidget(captionLabel(QStringLiteral("Urinmenge (verbal)"), fields), 3, 0);
    grid->addWidget(pair("Mikt_UV", "UV", "RzBitBtn5"), 3, 1);
    grid->addWidget(captionLabel(QStringLiteral("Inkontinenzmittel"), fields), 3, 2);
    grid->addWidget(pair("Mikt_Inko", "INKO", "RzBitBtn6"), 3, 3);
    grid->addWidget(captionLabel(QStringLiteral("Toilettengang / Steckbecken"), fields), 4, 0);
    grid->addWidget(pair("Mikt_ToilSteck", "ToilSteck", "RzBitBtn7"), 4, 1);
    grid->addWidget(captionLabel(QStringLiteral("Sonstiges"), fields), 4, 2);
    grid->addWidget(pair("Mikt_Sonstiges", "SONSTIGES", "RzBitBtn8"), 4, 3);
    grid->addWidget(captionLabel(QStringLiteral("Bemerkung"), fields), 5, 0, Qt::AlignTop);
    grid->addWidget(remark, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    binding().addGuardedArea(fields);
    binding().bindLabel(day, QStringLiteral("Datum"));
    binding().bindLabel(author, QStringLiteral("KUERZEL"));
    binding().bindEdit(m_from, QStringLiteral("VON"), Entry::Time);
    binding().bindEdit(m_to, QStringLiteral("BIS"), Entry::Time);
    binding().bindEdit(drink, QStringLiteral("TM"));
    binding().bindEdit(catheter, QStringLiteral("UM"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));
    return fields;
}

bool MicturitionPage::open(int rightLevel)
{
    return binding().open([this, rightLevel] { return m_micturition.MoreBTN2Click(rightLevel); });
}

void MicturitionPage::showExtras()
{
    showReadOnlyLook(m_from, m_micturition.timeLabelsReadOnly());
    showReadOnlyLook(m_to, m_micturition.timeLabelsReadOnly());
}

} // namespace trovix::protocols::ui
