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

private:
    QWidget *addPanel(const ResidentInfo::Panel &panel, const QStringList &headers);
    void show(const QString &name, const QList<InfoLine> &lines, bool always);
};

} // namespace trovix::residents::ui
