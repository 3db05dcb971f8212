#include "protocols/signalcolours.h"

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
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString ColourChoice::previewCaption() const
{
    return m_chosen == kNoSignalColour ? QStringLiteral("<keine>") : QString();
}

} // namespace trovix::protocols
