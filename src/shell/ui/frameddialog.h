#pragma once

#include <QDialog>

class QBoxLayout;
class QLabel;

namespace trovix::shell::ui {

// A window of ours closes: without a window manager nothing would give the keyboard
// focus back (it falls to the root window, and a real keyboard or Alt+F9 do nothing
// until the next touch). It goes to the dialog still open on top, else to the window
// `closing` was opened from, else to the main window. Every dialog base calls it when
// it hides.
void returnFocusFrom(QWidget *closing);

// A dialog of the terminal that draws its own frame and title line. A kiosk runs
// without a window manager, so nothing else would show the window's edge or its title,
// and what a title says ("Anmeldung...(2)", the help topic) would never be seen. The
// title line follows setWindowTitle().
class FramedDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kFrameWidth = 3;
    static constexpr int kTitleHeight = 40;

    explicit FramedDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QLabel *titleLine() const { return m_titleLine; }

protected:
    // Puts the title line on top of the dialog's own layout and leaves room for the
    // frame around it; called by the dialog right after it made its layout.
    void addTitleLine(QBoxLayout *layout);

    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeTitleLine();

    QLabel *m_titleLine = nullptr;
};

} // namespace trovix::shell::ui
