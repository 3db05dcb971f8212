#pragma once

#include "residents/residentinfo.h"

#include <QWidget>

class QTreeWidget;

namespace trovix::residents::ui {

// "Informationen zum Betreuten": seven lists of the resident's contacts and fee
// exemptions. The first list is always shown, the others only with lines in them.
class ResidentInfoPage : public QWidget {
    Q_OBJECT

public:
    explicit ResidentInfoPage(QWidget *parent = nullptr);

    void AddAllInfosAboutBTR(const InfoPanels &panels);
    void clear();
    QTreeWidget *list(const QString &name) const;
    // 16 pixels a line and 48 more, less 16 without column headers.
    static int listHeight(int lines, bool headers);

    // The care-information panel (InfoPanel2), shown by its option. Its nine list
    // buttons (PPrintBtn1 to PPrintBtn9) are the printing work's: it hands each one in
    // with its place number, 1 to 9, and the panel lays them out (InfoPanel2Resize).
    QWidget *careInformationPanel() const { return m_carePanel; }
    void setCareListButton(int number, QWidget *button);
    void InfoPanel2Resize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *addPanel(const ResidentInfo::Panel &panel, const QStringList &headers);
    void showList(const QString &name, const QList<InfoLine> &lines, bool always);
    QWidget *buildCarePanel(QWidget *parent);

    QWidget *m_carePanel = nullptr;
    QWidget *m_careButtons = nullptr;
    QList<QWidget *> m_careListButtons;   // by place, null where none was handed in
};

} // namespace trovix::residents::ui
