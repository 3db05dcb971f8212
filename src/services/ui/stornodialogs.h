#pragma once

#include "services/storno.h"
#include "shell/inputrules.h"
#include "shell/ui/frameddialog.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::services::ui {

// "Grund der Stornierung...": asks for the reason of a cancellation.
class TStorno_Form : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    // `imageSize` is the terminal's image size setting ("42", "52", "62").
    TStorno_Form(const QString &settingsFolder, const QString &imageSize, const shell::KeyboardOptions &keyboard,
                 QWidget *parent = nullptr);

    static QString presetReason() { return QStringLiteral("Fehleingabe"); }
    static QSize sizeFor(const QString &imageSize);

    QLineEdit *reasonEdit() const { return m_edit; }
    QPushButton *keyboardButton() const { return m_keyboardButton; }
    // The reason, or nothing after "Abbruch", an emptied field or the dialog close signal.
    std::optional<QString> run();

private:
    void openKeyboard();

    QLineEdit *m_edit = nullptr;
    QPushButton *m_keyboardButton = nullptr;
    shell::KeyboardOptions m_keyboard;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

// "Informationen zur Stornierung...": the entry a cancelled record points at.
class TStorno_InfoForm : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    TStorno_InfoForm(const Storno::Info &info, QWidget *parent = nullptr);
};

} // namespace trovix::services::ui
