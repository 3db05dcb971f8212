/*
 * Lays out the voiding entry page and ties its widgets to fields of the current record through the
 * binding it gets from ProtocolPage. The constructor builds the fields, then the record bar, then
 * a history page that is handed the same binding, so both work on one frame. Typing, drop-down
 * choices and moves between records all run through that binding. The page itself adds only the
 * colour of the two time fields, which it renews each time the binding reports a refresh.
 */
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
    // Names its own New, cancel and forward buttons as well, whereas the bar above gives five
    // names and leaves the rest to the defaults of the names structure.
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("Mikt_HistTAB"), QStringLiteral("MiktionGrid"), Micturition::gridColumns(),
        {QStringLiteral("DBStatusLabel8"), QStringLiteral("Mikt_FirstBTN2"), QStringLiteral("Mikt_PriorBTN2"),
         QStringLiteral("Mikt_NextBTN2"), QStringLiteral("Mikt_LastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    // refresh() emits this signal last, after the guard has run and the bound widgets are filled,
    // so showExtras() paints over a finished page and is not overwritten.
    connect(&binding(), &ProtocolBinding::refreshed, this, &MicturitionPage::showExtras);
}

// Three rows of three fields and the remark: everything on the 800 x 600 screen between
// the tabs and the record bar.
QWidget *MicturitionPage::buildFields()
{
    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Mikt_Fields"));
    QGridLayout *grid = fieldGrid(fields);
    m_from = entryField(QStringLiteral("Mikt_Von"), fields, 76);
    m_to = entryField(QStringLiteral("Mikt_Bis"), fields, 76);
    auto *drink = entryField(QStringLiteral("Mikt_TM"), fields, 70);
    auto *catheter = entryField(QStringLiteral("Mikt_UM"), fields, 70);
    auto *remark = remarkEditor(QStringLiteral("Mikt_Memo"), fields, QWIDGETSIZE_MAX);
    // Goes to dropDownPair() as ownRecordRule. With false, dropDownOpens() leaves out the frame's
    // dropDownsEnabled state: a list opens as soon as the drop-down is enabled, there is a record
    // and the field is editable.
    const bool editGuardOnly = false;
    auto pair = [&](const char *name, const char *field, const char *button) {
        return dropDownPair(binding(), QString::fromLatin1(name), QString::fromLatin1(field), fields,
                            QString::fromLatin1(button), editGuardOnly);
    };
    auto *header = new QHBoxLayout;
    header->addWidget(recordHeader(binding(), QStringLiteral("Mikt_"), QStringLiteral("Datum"), QString(), fields));
    header->addWidget(captionLabel(QStringLiteral("von"), fields));
    header->addWidget(m_from);
    header->addWidget(captionLabel(QStringLiteral("bis"), fields));
    header->addWidget(m_to);
    header->addStretch(1);
    grid->addLayout(header, 0, 0, 1, 6);
    grid->addWidget(captionLabel(QStringLiteral("Trinkmenge (ml)"), fields), 1, 0);
    grid->addWidget(drink, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Urinmenge Katheter (ml)"), fields), 1, 2);
    grid->addWidget(catheter, 1, 3);
    grid->addWidget(captionLabel(QStringLiteral("Urinmenge (verbal)"), fields), 1, 4);
    grid->addWidget(pair("Mikt_UV", "UV", "RzBitBtn5"), 1, 5);
    grid->addWidget(captionLabel(QStringLiteral("Inkontinenzmittel"), fields), 2, 0);
    grid->addWidget(pair("Mikt_Inko", "INKO", "RzBitBtn6"), 2, 1);
    grid->addWidget(captionLabel(QStringLiteral("Toilettengang / Steckbecken"), fields), 2, 2);
    grid->addWidget(pair("Mikt_ToilSteck", "ToilSteck", "RzBitBtn7"), 2, 3);
    grid->addWidget(captionLabel(QStringLiteral("Sonstiges"), fields), 2, 4);
    grid->addWidget(pair("Mikt_Sonstiges", "SONSTIGES", "RzBitBtn8"), 2, 5);
    grid->addWidget(captionLabel(QStringLiteral("Bemerkung"), fields), 3, 0, Qt::AlignTop);
    // Starts in column 1 and spans five columns, 1 to 5, beside its caption in column 0. With no
    // height limit on the editor, the stretch of row 3 lets it take the height left over.
    grid->addWidget(remark, 3, 1, 1, 5);
    grid->setRowStretch(3, 1);
    for (int c : {1, 3, 5})
        grid->setColumnStretch(c, 1);
    // Puts all fields under the edit guard, which refresh() applies from the frame's edit state.
    // The bindings below set the tags the guard reads, so they have to be made before the first
    // refresh.
    binding().addGuardedArea(fields);
    binding().bindEdit(m_from, QStringLiteral("VON"), Entry::Time);
    binding().bindEdit(m_to, QStringLiteral("BIS"), Entry::Time);
    binding().bindEdit(drink, QStringLiteral("TM"));
    binding().bindEdit(catheter, QStringLiteral("UM"));
    binding().bindRichText(remark, QStringLiteral("Bemerkung"));
    return fields;
}

bool MicturitionPage::open(int rightLevel)
{
    // The opener runs inside the binding's open(), which refreshes the page even when the opener
    // returns false; the caller still gets that false.
    return binding().open([this, rightLevel] { return m_micturition.MoreBTN2Click(rightLevel); });
}

void MicturitionPage::showExtras()
{
    // Changes the colour only. Whether a touch opens an entry is decided by the binding, from the
    // frame's editableField().
    showReadOnlyLook(m_from, m_micturition.timeLabelsReadOnly());
    showReadOnlyLook(m_to, m_micturition.timeLabelsReadOnly());
}

} // namespace trovix::protocols::ui
