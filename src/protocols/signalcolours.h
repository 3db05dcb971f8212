#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace trovix::protocols {

// The signal colours of course entries and reports: the sixteen standard colours as
// Windows colour values (0x00BBGGRR), white standing for none.
struct SignalColour {
    QString name;
    int value = 0;
};
// In the order the colour dialog shows them: the left column, then the right.
const QList<SignalColour> &signalColours();
constexpr int kNoSignalColour = 16777215;   // white, "<keine>"
QColor signalQColor(int value);

// The colour dialog "Farbauswahl ..." without its window: the current colour, the one
// tapped, and what it returns.
class ColourChoice {
public:
    explicit ColourChoice(int current) : m_current(current), m_chosen(current) {}
    void tap(int value) { m_chosen = value; }
    int chosen() const { return m_chosen; }
    // "aktuelle / gewählte Farbe:" shows the chosen colour, captioned "<keine>" for white.
    QString previewCaption() const;
    int finish() const { return m_chosen; }   // "Fertig"
    int cancel() const { return m_current; }  // "Abbruch"

private:
    int m_current;
    int m_chosen;
};

} // namespace trovix::protocols
