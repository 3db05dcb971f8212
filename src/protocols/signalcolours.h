#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::protocols {

class ProtocolFrame;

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
    static QString caption() { return QStringLiteral("Farbauswahl ..."); }
    static QString previewLabel() { return QStringLiteral("aktuelle / gewählte Farbe:"); }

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

// The signal colour of a frame's record (SignalColor), for every page that carries one:
// the stored value, white (none) when the field is empty or there is no record.
int storedSignalColour(const ProtocolFrame &frame);
QColor signalPanelColour(const ProtocolFrame &frame);
// The signal-colour button: only while the short description is editable, the colour
// dialog (`choose`: the colour it returns for the current one) opens over the record's
// colour; a colour other than that goes into the record, not yet written. True when the
// record took a new colour.
bool chooseSignalColour(ProtocolFrame &frame, const std::function<int(int current)> &choose);

} // namespace trovix::protocols
