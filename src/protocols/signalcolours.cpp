/*
 * Turns the SignalColor number of a protocol record into a screen colour and changes it through a
 * dialog function the caller supplies. Reading goes through storedSignalColour, which the panel
 * colour and the chooser share, so a missing value counts as white for both. A new colour enters
 * the frame through chooseSignalColour alone.
 */
#include "protocols/signalcolours.h"

#include "protocols/protocolframe.h"
#include "services/fieldvalues.h"

namespace trovix::protocols {

const QList<SignalColour> &signalColours()
{
    static const QList<SignalColour> colours = {
        {QStringLiteral("schwarz"), 0},        {QStringLiteral("kastanienbraun"), 128},
        {QStringLiteral("grün"), 32768},       {QStringLiteral("oliv"), 32896},
        {QStringLiteral("marineblau"), 8388608}, {QStringLiteral("violett"), 8388736},
        {QStringLiteral("blaugrün"), 8421376},  {QStringLiteral("grau"), 8421504},
        {QStringLiteral("silber"), 12632256},  {QStringLiteral("rot"), 255},
        {QStringLiteral("hellgrün"), 65280},    {QStringLiteral("gelb"), 65535},
        {QStringLiteral("blau"), 16711680},    {QStringLiteral("pink"), 16711935},
        {QStringLiteral("türkis"), 16776960},   {QStringLiteral("<keine>"), kNoSignalColour},
    };
    return colours;
}

QColor signalQColor(int value)
{
    // The lowest byte is red and the third is blue, the reverse of the usual RRGGBB: 8388608
    // (0x800000, "marineblau") gives red 0, green 0, blue 128.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString ColourChoice::previewCaption() const
{
    return m_chosen == kNoSignalColour ? QStringLiteral("<keine>") : QString();
}

int storedSignalColour(const ProtocolFrame &frame)
{
    return services::intOf(frame.value(u"SignalColor")).value_or(kNoSignalColour);
}

QColor signalPanelColour(const ProtocolFrame &frame)
{
    return signalQColor(storedSignalColour(frame));
}

bool chooseSignalColour(ProtocolFrame &frame, const std::function<int(int current)> &choose)
{
    if (!frame.hasRecord() || !frame.editableField(u"Kurzbeschreibung") || !choose)
        return false;
    const int current = storedSignalColour(frame);
    const int chosen = choose(current);
    // ColourChoice::cancel() returns the current colour, so "Abbruch" ends here and the record
    // stays untouched.
    if (chosen == current)
        return false;
    return frame.setValue(QStringLiteral("SignalColor"), chosen);
}

} // namespace trovix::protocols
