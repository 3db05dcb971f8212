/*
 * Shows a resident's contacts and fee exemptions as a column of captioned lists inside a scroll
 * area. The constructor builds the panels through addPanel, which gives each list the panel's name
 * and its surrounding box the same name with "Panel" appended. No pointers are kept: clear, show
 * and list find the widgets again by these names. AddAllInfosAboutBTR empties the page first and
 * then hands each group of lines to show, which also decides whether the box is visible.
 */
#include "residents/ui/infopage.h"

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
    // Headers are matched to panels by position, so the order here has to follow
    // ResidentInfo::panels(), which must hold at least seven entries.
    const QList<ResidentInfo::Panel> &panels = ResidentInfo::panels();
    layout->addWidget(addPanel(panels[0], contact + QStringList{QStringLiteral("Verhältnis")}));
    layout->addWidget(addPanel(panels[1], {QStringLiteral("Name"), QStringLiteral("Status")}));
    layout->addWidget(addPanel(panels[2], contact + QStringList{QStringLiteral("Betreuungsart, Bestallungs-Nr.")}));
    layout->addWidget(addPanel(panels[3], contact + QStringList{QStringLiteral("Status, Fachrichtung")}));
    layout->addWidget(addPanel(panels[4], contact + QStringList{QStringLiteral("Fachrichtung")}));
    layout->addWidget(addPanel(panels[5], contact));
    layout->addWidget(addPanel(panels[6], {QStringLiteral("Befreiung"), QStringLiteral("Nummer"), QStringLiteral("gültig bis")}));
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Hides the boxes just built, so the page stays blank until AddAllInfosAboutBTR fills it.
    clear();
}

QWidget *ResidentInfoPage::addPanel(const ResidentInfo::Panel &panel, const QStringList &headers)
{
    auto *box = new QWidget(this);
    box->setObjectName(panel.name + QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *caption = new QLabel(panel.caption, box);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto *list = new QTreeWidget(box);
    // This name is the key that show and clear search for; a panel renamed in
    // ResidentInfo::panels() must be renamed in AddAllInfosAboutBTR too, or its lines are silently
    // dropped.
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

// Three lines with headers give 16 * 3 + 48 = 96 pixels, without headers 80.
int ResidentInfoPage::listHeight(int lines, bool headers) { return 16 * lines + 48 - (headers ? 0 : 16); }

QTreeWidget *ResidentInfoPage::list(const QString &name) const { return findChild<QTreeWidget *>(name); }

// Hides the first list's box as well, although that one is otherwise kept visible; only a
// following show brings it back.
void ResidentInfoPage::clear()
{
    for (const ResidentInfo::Panel &p : ResidentInfo::panels()) {
        if (QTreeWidget *l = list(p.name))
            l->clear();
        if (QWidget *box = findChild<QWidget *>(p.name + QStringLiteral("Panel")))
            box->setVisible(false);
    }
}

void ResidentInfoPage::show(const QString &name, const QList<InfoLine> &lines, bool always)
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
    // Adds to listHeight what each line needs beyond its 16 pixels. With a font height of 18 a row
    // takes 24, so three lines under headers get 96 + 8 * 3 = 120.
    l->setFixedHeight(listHeight(int(lines.size()), !l->isHeaderHidden()) + (rowHeight - 16) * int(lines.size()));
    box->setVisible(always || !lines.isEmpty());
}

// Only LV1 passes `always`, so a resident without relatives still sees that panel, empty and 48
// pixels high plus nothing for rows.
void ResidentInfoPage::AddAllInfosAboutBTR(const InfoPanels &p)
{
    clear();
    show(QStringLiteral("LV1"), p.relatives, true);
    show(QStringLiteral("LV2a"), p.keyNurses, false);
    show(QStringLiteral("LV2"), p.guardians, false);
    show(QStringLiteral("LV3"), p.doctors, false);
    show(QStringLiteral("LV4"), p.providers, false);
    show(QStringLiteral("LV5"), p.payers, false);
    show(QStringLiteral("LV6"), p.exemptions, false);
}

} // namespace trovix::residents::ui
