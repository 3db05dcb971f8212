#pragma once

#include "shell/pages.h"

#include <QString>

namespace trovix::protocols {

// The page host as a protocol frame sees it: which page is open and at what right level,
// the opening line and help topic, and the way back from a history tab. In the terminal
// it is the main window, which shows the tabs it switches; a bare page protocol serves
// where there is no window.
class FramePageHost {
public:
    virtual ~FramePageHost() = default;
    virtual const shell::PageProtocol &protocol() const = 0;
    // Opens `page` with its "PGM_Start: " line when the host has not opened it itself.
    virtual void begin(shell::Page page, int rightLevel, const shell::HelpTopic &help, const QString &caption) = 0;
    virtual void setHelp(const shell::HelpTopic &help) = 0;
    // From the history tab of the open page to its recording tab; false when there was
    // nothing to switch.
    virtual bool backToRecordingTab() = 0;

    bool isOpen(shell::Page page) const { return protocol().isOpen() && protocol().page() == page; }
};

// A page protocol without a window.
class PageProtocolHost : public FramePageHost {
public:
    explicit PageProtocolHost(shell::PageProtocol &protocol) : m_protocol(protocol) {}
    const shell::PageProtocol &protocol() const override { return m_protocol; }
    void begin(shell::Page page, int rightLevel, const shell::HelpTopic &help, const QString &caption) override
    {
        m_protocol.begin(page, rightLevel, help, caption);
    }
    void setHelp(const shell::HelpTopic &help) override { m_protocol.setHelp(help); }
    bool backToRecordingTab() override { return m_protocol.backToRecordingTab(); }

private:
    shell::PageProtocol &m_protocol;
};

} // namespace trovix::protocols
