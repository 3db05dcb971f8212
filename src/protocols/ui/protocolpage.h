#pragma once

#include "protocols/ui/protocolbinding.h"
#include "shell/ui/mainwindow.h"

#include <QWidget>

#include <functional>

namespace trovix::protocols::ui {

// A protocol page of the main window: the frame's widget side (binding) and what the
// window asks of the page. A page builds its fields on the binding; one whose logic does
// more than the frame at opening or closing overrides those steps.
class ProtocolPage : public QWidget {
    Q_OBJECT

public:
    ProtocolPage(ProtocolFrame &frame, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    ProtocolBinding &binding() const { return *m_binding; }

    // The opener; false when the page is not to open.
    virtual bool open(int rightLevel) { return m_binding->open(rightLevel); }
    // "Fertig": false keeps the page open.
    virtual bool finish() { return m_binding->finish(); }
    // "Abbruch", and logout.
    virtual void cancel() { m_binding->cancel(); }
    virtual void InfoBTNClick() { m_binding->InfoBTNClick(); }
    // The current resident changed while the page is shown.
    virtual void residentChanged() { m_binding->residentChanged(); }

private:
    ProtocolBinding *m_binding = nullptr;
};

// How the window reaches a protocol page: "Fertig", "Abbruch", "Info", the resident
// filter, and the opener after the window began the page (`opening` first: what the
// page reads of the login). A page that cannot open ends as by "Abbruch".
shell::ui::PageSetup protocolPageSetup(ProtocolPage *page, shell::ui::MainWindow &window,
                                       std::function<void()> opening = {});
// The same for the page's history tab, which the page opens itself: "Fertig",
// "Abbruch", "Info" and the resident filter act there as on the entry page.
shell::ui::PageSetup protocolHistorySetup(ProtocolPage *page);

} // namespace trovix::protocols::ui
