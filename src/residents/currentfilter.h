#pragma once

#include "shell/pages.h"

#include <QHash>

#include <functional>

namespace trovix::residents {

// What follows a change of the current resident on the active page: each page that
// shows documentation of one resident registers how it narrows its tables to him.
class CurrentFilter {
public:
    using Handler = std::function<void(int intnr)>;

    void setHandler(shell::Page page, Handler handler) { m_handlers.insert(shell::pageIndex(page), std::move(handler)); }
    bool hasHandler(shell::Page page) const { return m_handlers.contains(shell::pageIndex(page)); }

    // True when the active page had something to narrow.
    bool SetCurrentDBFilter(shell::Page activePage, int intnr) const
    {
        const auto it = m_handlers.constFind(shell::pageIndex(activePage));
        if (it == m_handlers.constEnd() || !*it)
            return false;
        (*it)(intnr);
        return true;
    }

private:
    QHash<int, Handler> m_handlers;
};

} // namespace trovix::residents
