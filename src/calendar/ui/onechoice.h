#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QTreeWidget;

namespace trovix::calendar::ui {

// Picks one line of a two-column list (code, name) and returns its code; empty when
// nothing was chosen.
using OneItemChooser = std::function<QString(const QList<QPair<QString, QString>> &lines, QWidget *parent)>;

// The page's own small "Bitte wählen ..." choice: a list of code and name for a finger,
// "OK" and "Abbruch". It closes itself with the dialog close signal at logout.
class OneChoiceDialog : public QDialog {
    Q_OBJECT

public:
    OneChoiceDialog(const QList<QPair<QString, QString>> &lines, const QString &settingsFolder,
                    QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    // The code of the selected line; empty without a selection.
    QString chosen() const;

    static QString title() { return QStringLiteral("Bitte wählen ..."); }
    static OneItemChooser chooser(const QString &settingsFolder);

private:
    QTreeWidget *m_list = nullptr;
};

} // namespace trovix::calendar::ui
