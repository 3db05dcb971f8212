#pragma once

#include <QLabel>
#include <QTimer>

namespace trovix::nursecall::ui {

// "Ruf Zimmer " and the room in very large red letters that blink: lit for a second,
// dark for a second. The blink colour is the letters' own red, so the dark second
// leaves them out: red on red would not blink at all. Taps go through it to the idle
// screen beneath, which starts a login.
class CallLabel : public QLabel {
    Q_OBJECT

public:
    CallLabel(const QString &room, int screenWidth, QWidget *parent);

    bool isLit() const { return m_lit; }
    bool isBlinking() const { return m_blink.isActive(); }
    const QTimer &blinkTimer() const { return m_blink; }
    // The colour the letters have now: red while lit, transparent while dark.
    QColor textColour() const;

    // In the middle of `area`, as wide as the text wants but never wider than the
    // area: a longer text wraps onto a second line.
    void placeIn(const QSize &area);

private:
    void toggle();

    QTimer m_blink;
    bool m_lit = true;
};

} // namespace trovix::nursecall::ui
