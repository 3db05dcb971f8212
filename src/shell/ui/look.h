#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace trovix::shell::ui {

// The terminal look: colour scheme gradients or plain system colours, and scroll bars
// wide enough for a finger. Applied to the main window and to every dialog.
struct Look {
    int colorSchema = 0;      // index into the scheme list of the settings
    bool fullColor = true;    // "Darstellung mit max. Farbanzahl"
    bool tablet = false;
};

QColor schemeColor(int colorSchema);   // the gradient colour of a scheme; 0 is white/grey
QString styleSheet(const Look &look);
void applyLook(QWidget *widget, const Look &look);

// Finger-sized scroll bars and caption buttons, the width the terminal sets while it runs.
constexpr int kTouchMetric = 40;

} // namespace trovix::shell::ui
