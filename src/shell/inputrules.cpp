/*
 * Holds the rules for typing at the terminal as free functions without changing state: which
 * keyboard is used, which characters a digits field takes, what the caption reads, and how large
 * the keyboard is and where it sits. The widths in embeddedKeyboardSize also drive
 * imageSetFitting, so changing a size there can change which picture set is chosen.
 */
#include "shell/inputrules.h"

#include <QList>

namespace trovix::shell {

KeyboardStyle keyboardStyleFor(const KeyboardOptions &options)
{
    if (options.useExternalKeyboard)
        return KeyboardStyle::None;
    return options.useOldKeyboard ? KeyboardStyle::Embedded : KeyboardStyle::Window;
}

bool acceptsDigitInput(char32_t code, bool commaAllowed)
{
    if (code < 32 || code > 255)
        return true;
    if (code >= U'0' && code <= U'9')
        return true;
    return commaAllowed && code == U',';
}

QString filterDigitInput(const QString &text, bool commaAllowed)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        if (acceptsDigitInput(code, commaAllowed))
            kept.append(QString::fromUcs4(&code, 1));
    }
    return kept;
}

QString keyboardCaption(const QString &prompt)
{
    if (promptWantsLabel(prompt))
        return QStringLiteral("Eingabe");
    QString cleaned = prompt;
    cleaned.remove(QLatin1Char(':'));
    cleaned.remove(QLatin1Char('-'));
    return QStringLiteral("Eingabe -> ") + cleaned;
}

QSize embeddedKeyboardSize(const QString &imageSet)
{
    if (imageSet == QLatin1String("42"))
        return {720, 240};
    if (imageSet == QLatin1String("62"))
        return {920, 280};
    return {820, 260};
}

QString imageSetFitting(const QString &preferred, int maxWidth)
{
    static const QString sets[] = {QStringLiteral("62"), QStringLiteral("52"), QStringLiteral("42")};
    const int preferredWidth = embeddedKeyboardSize(preferred).width();
    // Goes from wide to narrow: "52" with maxWidth 800 skips "62" (920 > 820) and "52" (820 > 800)
    // and gives "42". If even 720 is too wide, "42" is still returned.
    for (const QString &set : sets) {
        const int width = embeddedKeyboardSize(set).width();
        if (width <= preferredWidth && width <= maxWidth)
            return set;
    }
    return sets[2];
}

QRect bottomCentredRect(const QRect &screen, const QSize &size)
{
    const int left = screen.left() + (screen.width() - size.width()) / 2;
    // Top plus height is used because QRect::bottom() is one less than that.
    const int top = screen.top() + screen.height() - size.height();
    return {QPoint(left, top), size};
}

} // namespace trovix::shell
