#pragma once

#include "shell/inputrules.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace trovix::shell {

class DialogCloseWatcher;

// The shade of the cover behind the keyboard window: black at 40 %.
inline QColor keyboardCoverColor() { return QColor(0, 0, 0, 102); }

// Receives "Keyboard Show: " + control name and "Keyboard Hide" for the event log.
using KeyboardLog = std::function<void(const QString &)>;

enum class InputKind { SingleLine, MultiLine, FormattedText };

struct KeyboardRequest {
    QString prompt;             // a single blank: the caption of the control's label
    InputKind kind = InputKind::SingleLine;
    QString startText;
    int maxLength = 0;          // 0: no limit
    bool hidden = false;        // shown as "*"; single-line input only
    bool digitsOnly = false;
    bool commaAllowed = false;  // with digitsOnly
};

struct KeyboardResult {
    bool accepted = false;
    QString text;
};

// The classic keyboard: a block of finger-sized keys shown inside a form, typing into
// whichever control has the focus (or a fixed target).
class EmbeddedKeyboard : public QWidget {
    Q_OBJECT

public:
    // Key codes with a meaning of their own; every other code sends the characters.
    static QString hideCode() { return QStringLiteral("4"); }
    static QString backspaceCode() { return QStringLiteral("1"); }
    static QString deleteCode() { return QStringLiteral("/"); }

    explicit EmbeddedKeyboard(const KeyboardOptions &options, QWidget *parent = nullptr);

    // "Bilder/key_normal_" or "Bilder/key_down_" + set + "_blue.bmp" ("_white.bmp" on
    // tablets) below the program folder; empty when the file does not exist.
    static QString picturePath(const QString &programFolder, bool down, const QString &imageSet,
                               bool tabletMode);

    QString imageSet() const { return m_imageSet; }
    bool usesPictures() const { return !m_normalPicture.isEmpty() && !m_downPicture.isEmpty(); }
    bool isAnimated() const { return m_animated; }
    bool isShifted() const { return m_shifted; }

    void setRules(int maxLength, bool digitsOnly, bool commaAllowed);
    // Null: the keys act on the widget that has the focus.
    void setTarget(QWidget *target);
    QWidget *target() const;
    void setHideKeyVisible(bool visible);
    void setLog(KeyboardLog log) { m_log = std::move(log); }

    // Shows the keyboard inside `form` with its top edge at `top`, centred horizontally.
    void showInside(QWidget *form, int top);
    void hideKeyboard();

    // The action of one key: `code` as above, `chars` the key's characters.
    void press(const QString &code, const QString &chars = {});
    void setShifted(bool shifted);

Q_SIGNALS:
    void keyboardHidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Key {
        QString normal;
        QString shifted;
        QString code;     // empty: a character key
        double units = 1.0;
        QString name;     // object name of the button
        QPushButton *button = nullptr;
    };

    void buildKeys();
    void layoutKeys();
    void updateCaptions();
    void keyClicked(int index);
    void animate(QPushButton *button);
    void sendChar(QWidget *target, QChar ch);
    void sendKey(QWidget *target, int key, const QString &text);
    void recentre();

    QString m_imageSet;
    QString m_normalPicture;
    QString m_downPicture;
    bool m_animated = true;
    bool m_shifted = false;
    bool m_hideKeyVisible = true;
    bool m_open = false;
    int m_top = 0;
    int m_maxLength = 0;
    bool m_digitsOnly = false;
    bool m_commaAllowed = false;
    QString m_buffer;
    QList<QList<Key>> m_rows;
    QPointer<QWidget> m_target;
    KeyboardLog m_log;
    QString m_settingsFolder;
    DialogCloseWatcher *m_watcher = nullptr;
};

// The keyboard window: one input field of the requested kind above the keys, with
// "Fertig" and "Abbruch", at the bottom of the screen.
class KeyboardWindow : public QDialog {
    Q_OBJECT

public:
    KeyboardWindow(const KeyboardRequest &request, const KeyboardOptions &options, QWidget *parent = nullptr);

    QString caption() const;
    QString text() const;
    QWidget *inputField() const { return m_input; }
    EmbeddedKeyboard *keys() const { return m_keys; }

    // Shows the window modally (with the cover first when asked for).
    KeyboardResult run();

    // The whole round trip for an input control: highlight, log, keyboard, write back.
    // Nothing is shown with an external or the classic keyboard (keyboardStyleFor); the
    // result is then not accepted.
    static KeyboardResult edit(QWidget *control, KeyboardRequest request, const KeyboardOptions &options,
                               const KeyboardLog &log = {});
    // The caption of the label that belongs to `control` (its buddy), without the
    // mnemonic marker; empty when it has none.
    static QString labelCaptionFor(const QWidget *control);
    static QString textOf(const QWidget *control, InputKind kind);
    static void setTextOf(QWidget *control, InputKind kind, const QString &text);

    void setVisible(bool visible) override;

private:
    // Sets the window up for `request`: caption, a new input field, the rules.
    void prepare(const KeyboardRequest &request);
    QWidget *createInput();

    KeyboardRequest m_request;
    KeyboardOptions m_options;
    QLabel *m_caption = nullptr;
    QWidget *m_input = nullptr;
    EmbeddedKeyboard *m_keys = nullptr;
    DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell
