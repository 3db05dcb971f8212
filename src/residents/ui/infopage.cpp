/*
 * Builds a scrolling page of captioned list boxes, plus a care panel whose buttons are placed by
 * calculation instead of a layout. The constructor creates the boxes once; AddAllInfosAboutBTR()
 * then clears them and passes one group of lines after another to showList(). Boxes and lists are
 * found again by object name, so those names tie building and filling together. The care buttons
 * arrive separately through setCareListButton(), and each accepted one runs InfoPanel2Resize()
 * again.
 */
#include "residents/ui/infopage.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trovix::residents::ui {

ResidentInfoPage::ResidentInfoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BTRInfoPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InfoScroll"));
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    const QStringList contact{QStringLiteral("Name (Telefon)"), QStringLiteral("Anschrift"), QStringLiteral("Telefon"),
                              QStringLiteral("Funk")};
    // The indexes below rely on the order of ResidentInfo::panels() and on at least seven entries;
    // reordering that list would put the wrong headers on a box.
    const QList<ResidentInfo::Panel> &panels = ResidentInfo::panels();
    layout->addWidget(addPanel(panels[0], contact + QStringList{QStringLiteral("Verhältnis")}));
    layout->addWidget(addPanel(panels[1], {QStringLiteral("Name"), QStringLiteral("Status")}));
    layout->addWidget(addPanel(panels[2], contact + QStringList{QStringLiteral("Betreuungsart, Bestallungs-Nr.")}));
    layout->addWidget(addPanel(panels[3], contact + QStringList{QStringLiteral("Status, Fachrichtung")}));
    layout->addWidget(addPanel(panels[4], contact + QStringList{QStringLiteral("Fachrichtung")}));
    layout->addWidget(addPanel(panels[5], contact));
    layout->addWidget(addPanel(panels[6], {QStringLiteral("Befreiung"), QStringLiteral("Nummer"), QStringLiteral("gültig bis")}));
    layout->addWidget(buildCarePanel(content));
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Hides the boxes until there is data, since addPanel() leaves them unhidden. It has to follow
    // the building, because clear() finds them by name.
    clear();
}

QWidget *ResidentInfoPage::addPanel(const ResidentInfo::Panel &panel, const QStringList &headers)
{
    auto *box = new QWidget(this);
    // showList() and clear() look for exactly these names, such as LV1Panel for the box and LV1
    // for the list in it; what they cannot find they skip silently.
    box->setObjectName(panel.name + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *caption = new QLabel(panel.caption, box);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto *list = new QTreeWidget(box);
    list->setObjectName(panel.name);
    list->setRootIsDecorated(false);
    list->setColumnCount(headers.size());
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(caption);
    layout->addWidget(list);
    return box;
}

namespace {
constexpr int kCareButtonHeight = 56;
constexpr int kCareRowGap = 8;
constexpr int kCareButtons = 9;
} // namespace

QWidget *ResidentInfoPage::buildCarePanel(QWidget *parent)
{
    m_carePanel = new QWidget(parent);
    m_carePanel->setObjectName(QStringLiteral("InfoPanel2"));
    auto *layout = new QVBoxLayout(m_carePanel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *caption = new QLabel(QStringLiteral(" Pflege- und Betreuungsdaten"), m_carePanel);
    caption->setObjectName(QStringLiteral("InfoPanel2Caption"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    // The place of the list buttons: laid out by hand, so it keeps the height of the
    // rows that hold buttons.
    m_careButtons = new QWidget(m_carePanel);
    m_careButtons->setObjectName(QStringLiteral("InfoPanel2Buttons"));
    m_careButtons->installEventFilter(this);
    layout->addWidget(m_careButtons);
    // Creates the nine null slots that InfoPanel2Resize() reads by index, so this has to come
    // before the call below.
    m_careListButtons.fill(nullptr, kCareButtons);
    m_carePanel->setVisible(false);
    InfoPanel2Resize();
    return m_carePanel;
}

void ResidentInfoPage::setCareListButton(int number, QWidget *button)
{
    if (number < 1 || number > kCareButtons || !button)
        return;
    // A button already at this place is deleted: the panel owns what it is handed. For an empty
    // slot the delete does nothing.
    delete m_careListButtons[number - 1];
    m_careListButtons[number - 1] = button;
    button->setParent(m_careButtons);
    // setParent() hides a widget, so it has to be shown explicitly.
    button->show();
    InfoPanel2Resize();
}

void ResidentInfoPage::InfoPanel2Resize()
{
    // The highest occupied place decides the number of rows, so gaps before it keep their space.
    // With only place 4 filled, i is 3, rows becomes 2 and the height is 2 * 56 + 8 = 120.
    int rows = 0;
    for (int i = 0; i < kCareButtons; ++i)
        if (m_careListButtons.at(i))
            rows = i / 3 + 1;
    m_careButtons->setFixedHeight(rows == 0 ? 0 : rows * kCareButtonHeight + (rows - 1) * kCareRowGap);
    const QList<QRect> places = careListButtonPlaces(m_careButtons->width(), kCareButtonHeight, kCareRowGap);
    for (int i = 0; i < kCareButtons; ++i)
        if (QWidget *button = m_careListButtons.at(i))
            button->setGeometry(places.at(i));
}

bool ResidentInfoPage::eventFilter(QObject *watched, QEvent *event)
{
    // The button area has no layout, so its resize events make the buttons follow a new width. The
    // height set in response depends only on the buttons present, so a repeated run changes
    // nothing and the cycle ends.
    if (watched == m_careButtons && event->type() == QEvent::Resize)
        InfoPanel2Resize();
    return QWidget::eventFilter(watched, event);
}

int ResidentInfoPage::listHeight(int lines, bool headers) { return 16 * lines + 48 - (headers ? 0 : 16); }

QTreeWidget *ResidentInfoPage::list(const QString &name) const { return findChild<QTreeWidget *>(name); }

void ResidentInfoPage::clear()
{
    // The care panel is not touched here; AddAllInfosAboutBTR() sets its visibility itself.
    for (const ResidentInfo::Panel &p : ResidentInfo::panels()) {
        if (QTreeWidget *l = list(p.name))
            l->clear();
        if (QWidget *box = findChild<QWidget *>(p.name + QStringLiteral("Panel")))
            box->setVisible(false);
    }
}

void ResidentInfoPage::showList(const QString &name, const QList<InfoLine> &lines, bool always)
{
    QTreeWidget *l = list(name);
    QWidget *box = findChild<QWidget *>(name + QStringLiteral("Panel"));
    if (!l || !box)
        return;
    l->clear();
    for (const InfoLine &line : lines)
        l->addTopLevelItem(new QTreeWidgetItem(QStringList{line.caption} + line.subItems));
    // Lines are drawn taller than 16 pixels here; what counts is that every line fits.
    const int rowHeight = std::max(16, l->fontMetrics().height() + 6);
    // Three lines with headers give 3 * 16 + 48 = 96. At a font height of 18 a row takes 24, so 3
    // * 8 = 24 more make 120.
    l->setFixedHeight(listHeight(int(lines.size()), !l->isHeaderHidden()) + (rowHeight - 16) * int(lines.size()));
    box->setVisible(always || !lines.isEmpty());
}

void ResidentInfoPage::AddAllInfosAboutBTR(const InfoPanels &p)
{
    clear();
    showList(QStringLiteral("LV1"), p.relatives, true);
    showList(QStringLiteral("LV2a"), p.keyNurses, false);
    showList(QStringLiteral("LV2"), p.guardians, false);
    showList(QStringLiteral("LV3"), p.doctors, false);
    showList(QStringLiteral("LV4"), p.providers, false);
    showList(QStringLiteral("LV5"), p.payers, false);
    showList(QStringLiteral("LV6"), p.exemptions, false);
    m_carePanel->setVisible(p.careInformation);
}

} // namespace trovix::residents::ui
