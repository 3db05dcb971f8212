#pragma once

#include "protocols/signalcolours.h"
#include "shell/ui/frameddialog.h"

#include <QList>

class QLabel;
class QPushButton;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::protocols::ui {

// "Farbauswahl ..." (TSelColor_Form): the sixteen signal colours in two columns, the
// preview "aktuelle / gewählte Farbe:" ("<keine>" for white), "Fertig" and "Abbruch".
// Takes the current colour and gives back the chosen one; closes itself at logout
// through the dialog close signal, keeping the current colour.
class TSelColor_Form : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Farbauswahl ..."); }

    TSelColor_Form(int current, const QString &settingsFolder, QWidget *parent = nullptr);

    // ColorBTN1..16, in the order of signalColours().
    const QList<QPushButton *> &colourButtons() const { return m_buttons; }
    QLabel *preview() const { return m_preview; }
    int chosen() const { return m_choice.chosen(); }
    // The colour to store: the chosen one after "Fertig", the current one otherwise.
    int run();

private:
    void showPreview();

    ColourChoice m_choice;
    QList<QPushButton *> m_buttons;
    QLabel *m_preview = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::protocols::ui
