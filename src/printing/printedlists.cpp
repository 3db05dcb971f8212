#include "printing/printedlists.h"

namespace trovix::printing {

namespace {

// Clears the flag however the list ends, a message loop or an exception included.
class BusyFlag {
public:
    explicit BusyFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

void PrintedLists::provide(const QString &button, Make make)
{
    if (make)
        m_makers.insert(button, std::move(make));
    else
        m_makers.remove(button);
}

QList<ListButton> PrintedLists::buttons() const
{
    QList<ListButton> out = m_buttons ? m_buttons() : QList<ListButton>();
    for (ListButton &button : out)
        button.enabled = button.enabled && m_viewer && provides(button.name);
    return out;
}

bool PrintedLists::open(const QString &button)
{
    const auto make = m_makers.constFind(button);
    if (m_busy || !m_viewer || make == m_makers.constEnd())
        return false;
    // A copy: a list's messages run the event loop, and whatever runs there must not
    // pull the function from under its own call.
    const Make made = *make;
    BusyFlag busy(m_busy);
    const PreparedList list = made();
    return list.ok && m_viewer && m_viewer->show(list);
}

bool PrintedLists::show(const PreparedList &list)
{
    if (m_busy || !m_viewer || !list.ok)
        return false;
    BusyFlag busy(m_busy);
    return m_viewer->show(list);
}

} // namespace trovix::printing
