#pragma once

#include "shell/pages.h"

#include <QHash>

#include <functional>

namespace trovix::residents {

// The "Info" button of the bottom bar: what it explains depends on the active page
// (the planned service chosen last, the service record, the cancellation of the current
// record). Each page registers its own explanation when it is built.
class InfoButton {
public:
    using Handler = std::function<void()>;

    void setHandler(shell::Page page, Handler handler) { m_handlers.insert(shell::pageIndex(page), std::move(handler)); }

    // True when the active page explained something. Nothing happens while the idle
    // screen is up or when the button was not enabled for a record.
    bool InfoBTNClick(shell::Page activePage, bool idleScreen, bool enabled) const
    {
        if (idleScreen || !enabled)
            return false;
        const auto it = m_handlers.constFind(shell::pageIndex(activePage));
        if (it == m_handlers.constEnd() || !*it)
            return false;
        (*it)();
        return true;
    }

private:
    QHash<int, Handler> m_handlers;
};

} // namespace trovix::residents
