#pragma once

#include "protocols/framepagehost.h"
#include "shell/ui/mainwindow.h"

namespace trovix::protocols::ui {

// The main window as the page host of the protocol frames: its tab row is switched
// together with the protocol, so that the nurse sees the page the frame went back to.
class WindowPageHost : public FramePageHost {
public:
    explicit WindowPageHost(shell::ui::MainWindow &window) : m_window(window) {}

    const shell::PageProtocol &protocol() const override { return m_window.protocol(); }
    // The window opens its pages itself, from their buttons, and writes the opening line
    // before the page's opener runs: there is nothing left to begin.
    void begin(shell::Page, int, const shell::HelpTopic &help, const QString &) override { m_window.setHelp(help); }
    void setHelp(const shell::HelpTopic &help) override { m_window.setHelp(help); }
    bool backToRecordingTab() override { return m_window.backToRecordingTab(); }

private:
    shell::ui::MainWindow &m_window;
};

} // namespace trovix::protocols::ui
