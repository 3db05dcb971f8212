#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace trovix::shell {

// How text is typed at this terminal, from the keyboard settings of the terminal's
// settings file (already read: an external keyboard switches the others off).
struct KeyboardOptions {
    bool useExternalKeyboard = false;
    bool useOldKeyboard = false;
    bool useAnimatedKeyboard = true;
    bool useTransKeyboard = true;
    bool tabletMode = false;
    QString programFolder;                    // key pictures live in its "Bilder" folder
    QString imageSet = QStringLiteral("52");  // picture set: "42", "52" or "62"
    QString settingsFolder;                   // dialog close signal

    bool operator==(const KeyboardOptions &) const = default;
};

enum class KeyboardStyle {
    None,      // the user types on a real keyboard
    Embedded,  // the classic keyboard inside the form
    Window,    // the keyboard window with its own input field
};

KeyboardStyle keyboardStyleFor(const KeyboardOptions &options);

// Whether a typed character may enter a digits-only field. Only the Latin-1 range of
// printable characters is policed: control characters (backspace, return) must keep
// working, and characters above 255 are left alone as the original did.
bool acceptsDigitInput(char32_t code, bool commaAllowed);
// The characters of `text` that acceptsDigitInput lets through, in order.
QString filterDigitInput(const QString &text, bool commaAllowed);

// The caption line of the keyboard window for a prompt.
QString keyboardCaption(const QString &prompt);
// A prompt of a single blank asks for the caption of the control's label.
inline bool promptWantsLabel(const QString &prompt) { return prompt == QLatin1String(" "); }

// Size of the embedded keyboard for a picture set; unknown sets get the middle size.
QSize embeddedKeyboardSize(const QString &imageSet);
// The largest picture set not wider than `maxWidth`, starting from `preferred`.
QString imageSetFitting(const QString &preferred, int maxWidth);
// Where a window of `size` sits: bottom edge of the screen, centred horizontally.
QRect bottomCentredRect(const QRect &screen, const QSize &size);

} // namespace trovix::shell
