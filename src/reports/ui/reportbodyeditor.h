#pragma once

#include "common/richtext.h"
#include "shell/ui/keyboard.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QTextEdit;

namespace trovix::reports::ui {

// The body of a report or note in a rich-text editor: bold, italic, underline and a
// colour for the selection or what is typed next, a text block inserted at the cursor.
// A touch opens the keyboard the settings ask for. What the editor shows is compared
// with what it was given, so a body only looked at never counts as changed.
class ReportBodyEditor : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        std::function<shell::KeyboardOptions()> keyboard;
        shell::KeyboardLog keyboardLog;
        // The colour for characters: the colour dialog over the current one (Windows value).
        std::function<int(int current)> chooseColour;
        // The buttons above the text; false: the page must place toolbar() in its layout,
        // which then owns it.
        bool toolbarAbove = true;
    };

    ReportBodyEditor(const QString &name, Environment environment, QWidget *parent = nullptr);

    QTextEdit *editor() const { return m_edit; }
    QWidget *toolbar() const { return m_tools; }
    QPushButton *boldButton() const { return m_bold; }
    QPushButton *italicButton() const { return m_italic; }
    QPushButton *underlineButton() const { return m_underline; }
    QPushButton *colourButton() const { return m_colour; }

    // Shows `document`; the nurse may change it only when `editable`.
    void show(const richtext::Document &document, bool editable);
    richtext::Document document() const;
    bool isModified() const { return document() != m_shown; }
    // The text block at the cursor, over the selection; the editor must be editable.
    void insertBlock(const richtext::Document &block);

Q_SIGNALS:
    // The nurse's change is done (the keyboard closed, the editor lost the focus).
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle(QPushButton *button);
    void chooseColour();
    void showFormat();
    void openKeyboard();

    Environment m_env;
    QTextEdit *m_edit = nullptr;
    QWidget *m_tools = nullptr;
    QPushButton *m_bold = nullptr;
    QPushButton *m_italic = nullptr;
    QPushButton *m_underline = nullptr;
    QPushButton *m_colour = nullptr;
    richtext::Document m_shown;
};

} // namespace trovix::reports::ui
