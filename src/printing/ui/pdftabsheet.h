#pragma once

#include "printing/documentview.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPdfDocument;
class QPdfView;
class QScrollBar;

namespace trovix::shell {
class Messages;
}

namespace trovix::printing {
class DataSource;
struct Printout;
} // namespace trovix::printing

namespace trovix::printing::ui {

// The document page: a written list shown read-only, page by page, with the title
// line above it, the zoom and paging buttons in a bar below that and the line buttons
// on the right. Nothing on it saves, copies, fills in or changes the document, and it
// opens only the documents it is given.
class PDFTabSheet : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        shell::Messages *messages = nullptr;   // why a document is not shown
        QString workFolder;                    // where the users' temporary documents go
        // The technical reason behind a message, for whoever looks after the terminal.
        std::function<void(const QString &)> log;
    };

    explicit PDFTabSheet(Environment environment, QWidget *parent = nullptr);
    ~PDFTabSheet() override;

    // The user whose temporary document the page writes: set at login.
    void setUser(const QString &loginName);
    QString user() const { return m_user; }
    // Work folder + login name + "554732134453.PDF".
    QString temporaryDocument() const;

    // Writes the list as the user's temporary document (after removing the earlier
    // one) and shows it at page 1 with `fit`; a list without pages shows an empty page
    // that says so. False, with the reason told, when nothing could be shown.
    bool renderAndShow(const Printout &printout, const DataSource &rows, const QString &title, const Zoom &fit);
    // Shows a document already written; a missing or damaged file is told and the
    // page stays empty.
    bool showDocument(const QString &path, const QString &title, const Zoom &fit);

    // "Fertig" and "Abbruch" of the page frame alike: the viewer is emptied and the
    // page host is asked to go back. The document stays in the work folder.
    void leave();
    // Logout: the viewer is emptied and the user's temporary document removed, so that
    // no resident's list is left behind for the next user of the terminal.
    void logout();

    bool isShowing() const { return m_showing; }
    QString title() const { return m_title; }
    int pageCount() const;
    // 1 for the first page; 0 when there is no page.
    int currentPage() const;
    Zoom zoom() const { return m_zoom; }
    // What the fitted zooms are worked out from at this moment.
    ViewGeometry viewGeometry() const;

    QLabel *titleLine() const { return m_titleLine; }
    QPdfView *view() const { return m_view; }
    QPdfDocument *document() const { return m_document; }
    QScrollBar *scrollBar() const { return m_scrollBar; }
    // Zoom100, Zoom10Plus, Zoom10Minus, ZoomVBreite, ZoomGSeite, PDFFirst, PDFPrior,
    // PDFNext, PDFLast, PDFLineUp, PDFLineDown.
    QAbstractButton *button(const QString &name) const;
    QList<QAbstractButton *> buttons() const { return m_buttons; }

Q_SIGNALS:
    // A document is ready to be seen: the page host makes this page the active one.
    void opened();
    // The page host goes back to the page the list was started from.
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildButtonBar();
    QWidget *buildScrollPanel();
    void buildView();
    QAbstractButton *addButton(QAbstractButton *button, const QString &name, std::function<void()> action);

    void clearView();
    void present(const QString &title, const Zoom &fit);
    void setZoom(const Zoom &zoom);
    void applyZoom();
    void goToPage(int page);
    void updateTitle();
    void tell(const shell::Message &message, const QString &detail);

    Environment m_env;
    QString m_user;
    QString m_title;
    bool m_showing = false;
    Zoom m_zoom;

    QLabel *m_titleLine = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    QList<QAbstractButton *> m_buttons;
};

} // namespace trovix::printing::ui
