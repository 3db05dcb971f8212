#pragma once

// The terminal's printed lists as buttons see them: a button asks for its list by the
// button's name, the library that owns the list says how it is made, and the document
// page says how a made list is shown. None of the three knows the others, so a page low
// in the layers (the information page) starts lists that belong to subsystems above it.

#include "printing/bands.h"
#include "printing/datasource.h"
#include "printing/documentview.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace trovix::printing {

// A list ready for the document page: `printout` over `rows`, shown under `title` with
// `zoom`. When `ok` is false there is nothing to show and the user has been told why.
struct PreparedList {
    bool ok = false;
    QString title;
    Zoom zoom = zoom::pageWidth();
    Printout printout;
    std::shared_ptr<const DataSource> rows;
};

// Where prepared lists are shown: the document page.
class ListViewer {
public:
    virtual ~ListViewer() = default;
    // Writes `list` as the user's temporary document and shows it; false when nothing
    // is shown (the reason has been told).
    virtual bool show(const PreparedList &list) = 0;
};

// One list button: its object name ("PPrintBtn1"), its caption, the title of its
// document, and whether it can be touched.
struct ListButton {
    QString name;
    QString caption;
    QString title;
    bool enabled = true;
};

class PrintedLists {
public:
    using Make = std::function<PreparedList()>;
    using Buttons = std::function<QList<ListButton>()>;

    // The document page, once it is built; nullptr when it goes.
    void setViewer(ListViewer *viewer) { m_viewer = viewer; }
    ListViewer *viewer() const { return m_viewer; }

    // How the list of `button` is made, by the subsystem it belongs to. It reads what it
    // needs (the current resident, the login) when it is called, and tells the user
    // itself when it cannot make the list.
    void provide(const QString &button, Make make);
    bool provides(const QString &button) const { return m_makers.contains(button); }

    // The buttons with their captions, worked out anew at every call (the client's
    // terms change with each login). A button is enabled only when its list is
    // provided and a viewer is there.
    void setButtons(Buttons buttons) { m_buttons = std::move(buttons); }
    QList<ListButton> buttons() const;

    // The touch of a list button: the list is made and shown. False when nothing was
    // shown: no such list, no viewer, the list told why it is not made or the viewer why
    // it is not shown, or a list is being made already (a second touch while the first
    // one's messages are up does nothing).
    bool open(const QString &button);
    // A list made elsewhere, shown the same way; false as above.
    bool show(const PreparedList &list);
    bool busy() const { return m_busy; }

private:
    ListViewer *m_viewer = nullptr;
    QHash<QString, Make> m_makers;
    Buttons m_buttons;
    bool m_busy = false;
};

} // namespace trovix::printing
