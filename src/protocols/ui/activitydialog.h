#pragma once

#include "protocols/vitaldemand.h"
#include "shell/ui/frameddialog.h"

#include <QList>

#include <optional>

class QAbstractButton;
class QPushButton;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::protocols::ui {

// "Aktivität des Betreuten eingeben ...": the activity the demand estimate of the intake
// pages needs, one of four. Closes itself at logout through the dialog close signal.
class ActivityDialog : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Aktivität des Betreuten eingeben ..."); }

    explicit ActivityDialog(const QString &settingsFolder, QWidget *parent = nullptr);

    // The choice buttons, "immobil" first (ActivityBTN1..4).
    const QList<QAbstractButton *> &choices() const { return m_choices; }
    // The activity chosen with "Fertig"; nothing after "Abbruch", without a choice, or
    // when the dialog was closed at logout.
    std::optional<Activity> run();

private:
    QList<QAbstractButton *> m_choices;
    QPushButton *m_done = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::protocols::ui
