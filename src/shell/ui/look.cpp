#include "shell/ui/look.h"

#include <QWidget>

namespace trovix::shell::ui {

QColor schemeColor(int colorSchema)
{
    // One gradient colour per scheme, in the order of the scheme names of the settings.
    static const QColor colors[] = {
        QColor(0xE8, 0xE8, 0xE8),  // Standard (weiß/grau)
        QColor(0xB8, 0xC8, 0xE0),  // Grau/Blau
        QColor(0xC6, 0xDE, 0xF7),  // helles Blau
        QColor(0x6A, 0x8C, 0xC0),  // dunkles Blau
        QColor(0xCC, 0xEB, 0xC4),  // helles Grün
        QColor(0x9C, 0xD0, 0x8C),  // mittleres Grün
        QColor(0x5E, 0x9A, 0x52),  // dunkles Grün
        QColor(0xB5, 0xB8, 0x7A),  // Olivgrün
        QColor(0xFF, 0xDD, 0xB3),  // helles Orange
        QColor(0xFF, 0xB0, 0x5C),  // Orange
        QColor(0xE8, 0xC5, 0x5A),  // Gold
        QColor(0xFF, 0xF6, 0xB8),  // helles Gelb
        QColor(0xC0, 0xC4, 0xC8),  // Metall
        QColor(0xF5, 0xEE, 0xD8),  // Creme
        QColor(0xB0, 0x8A, 0x68),  // Braun
        QColor(0xD8, 0xD0, 0xE8),  // the last entry
    };
    const int n = int(sizeof colors / sizeof colors[0]);
    return colors[colorSchema >= 0 && colorSchema < n ? colorSchema : 0];
}

QString styleSheet(const Look &look)
{
    const QString scroll = QStringLiteral(
        "QScrollBar:vertical { width: %1px; } QScrollBar:horizontal { height: %1px; }")
                               .arg(kTouchMetric);
    if (!look.fullColor)
        return scroll + QStringLiteral(" QPushButton { background: palette(button); }");
    const QColor c = schemeColor(look.colorSchema);
    const QString light = c.lighter(115).name();
    const QString dark = c.darker(112).name();
    return scroll
           + QStringLiteral(" QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                            " border: 1px solid %3; border-radius: 4px; padding: 4px; }"
                            " QPushButton:pressed { background: %3; }"
                            // Disabled: the scheme's colour leaves the face and the caption
                            // turns grey, on dark schemes as on light ones.
                            " QPushButton:disabled { background: #EEEEEE; color: #8A8A8A; border: 1px solid #C4C4C4; }"
                            " QStatusBar, QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }")
                 .arg(light, dark, c.darker(150).name());
}

void applyLook(QWidget *widget, const Look &look)
{
    if (widget)
        widget->setStyleSheet(styleSheet(look));
}

} // namespace trovix::shell::ui
