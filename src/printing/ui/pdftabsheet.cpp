#include "printing/ui/pdftabsheet.h"

#include "shell/messages.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace trovix::printing::ui {

namespace {

// Two lines of a bar caption at the buttons' font, with the caption's padding.
constexpr int kBarButtonHeight = 64;
constexpr int kBarButtonMinimumWidth = 64;
// Wide enough for a caption on one line at 1280 pixels.
constexpr int kBarButtonMaximumWidth = 150;
constexpr int kGroupGap = 24;
constexpr int kScrollPanelWidth = 56;
// Grey round the page, as much as the fitted zooms leave on each side.
constexpr int kPageMargin = 6;

struct BarButton {
    const char *name;
    QString caption;
};

DocumentFault faultOf(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return DocumentFault::Missing;
    case QPdfDocument::Error::InvalidFileFormat:
        return DocumentFault::Damaged;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return DocumentFault::Protected;
    default:
        return DocumentFault::Unreadable;
    }
}

} // namespace

PDFTabSheet::PDFTabSheet(Environment environment, QWidget *parent) : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("PDFTabSheet"));
    // Nothing on this page offers a menu: there is nothing to copy, save or print.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_titleLine = new QLabel(this);
    m_titleLine->setObjectName(QStringLiteral("PDF_TopPanel1"));
    m_titleLine->setAlignment(Qt::AlignCenter);
    m_titleLine->setWordWrap(true);
    m_titleLine->setMargin(4);
    m_titleLine->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont titleFont = m_titleLine->font();
    titleFont.setBold(true);
    titleFont.setPointSize(std::max(titleFont.pointSize(), 12));
    m_titleLine->setFont(titleFont);

    buildView();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_titleLine);
    layout->addWidget(buildButtonBar());
    auto *viewRow = new QHBoxLayout;
    viewRow->setSpacing(4);
    viewRow->addWidget(m_view, 1);
    viewRow->addWidget(buildScrollPanel());
    layout->addLayout(viewRow, 1);

    clearView();
}

PDFTabSheet::~PDFTabSheet() = default;

void PDFTabSheet::buildView()
{
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("WPViewPDF1"));
    m_view->setDocument(m_document);
    // One page at a time: the title line then always names the page that is seen, and
    // the paging buttons land on the top of a page.
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setDocumentMargins(QMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin));
    // Spacing lies between pages; with one page it would only make a whole page scroll.
    m_view->setPageSpacing(0);
    // The page's own scroll panel stands at the right edge; a horizontal bar comes only
    // with a zoom wider than the view, so that a fitted page never changes the room it
    // was fitted into.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read-only: no menu, no keyboard route in, nothing dropped on it opens.
    m_view->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : {static_cast<QWidget *>(m_view), m_view->viewport()}) {
        w->setContextMenuPolicy(Qt::NoContextMenu);
        w->setAcceptDrops(false);
    }
    m_view->viewport()->installEventFilter(this);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &PDFTabSheet::updateTitle);
}

QAbstractButton *PDFTabSheet::addButton(QAbstractButton *button, const QString &name, std::function<void()> action)
{
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    m_buttons.append(button);
    return button;
}

QWidget *PDFTabSheet::buildButtonBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PDF_TopPanel2"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    // Blanks that must not break a caption between a number and its sign.
    const QString percent = QStringLiteral("\u00A0%");
    const QList<std::pair<BarButton, std::function<void()>>> zoomButtons{
        {{"Zoom100", QStringLiteral("100") + percent}, [this] { setZoom(zoom::hundredPercent()); }},
        {{"Zoom10Plus", QStringLiteral("+10") + percent}, [this] { setZoom(zoom::in(m_zoom, viewGeometry())); }},
        {{"Zoom10Minus", QStringLiteral("\u221210") + percent}, [this] { setZoom(zoom::out(m_zoom, viewGeometry())); }},
        {{"ZoomVBreite", QStringLiteral("Seitenbreite")}, [this] { setZoom(zoom::pageWidth()); }},
        {{"ZoomGSeite", QStringLiteral("Ganze Seite")}, [this] { setZoom(zoom::wholePage()); }},
    };
    const QList<std::pair<BarButton, std::function<void()>>> pagingButtons{
        {{"PDFFirst", QStringLiteral("Erste Seite")}, [this] { goToPage(paging::first(pageCount())); }},
        {{"PDFPrior", QStringLiteral("Vorige Seite")}, [this] { goToPage(paging::prior(currentPage(), pageCount())); }},
        {{"PDFNext", QStringLiteral("Nächste Seite")}, [this] { goToPage(paging::next(currentPage(), pageCount())); }},
        {{"PDFLast", QStringLiteral("Letzte Seite")}, [this] { goToPage(paging::last(pageCount())); }},
    };
    auto add = [this, bar, row](const BarButton &b, std::function<void()> action) {
        auto *button = new shell::ui::ProgramButtonWidget(b.caption, bar);
        // All of a width, so that on a narrow screen no caption is squeezed more than
        // the others.
        button->setMinimumSize(kBarButtonMinimumWidth, kBarButtonHeight);
        button->setMaximumWidth(kBarButtonMaximumWidth);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(addButton(button, QString::fromLatin1(b.name), std::move(action)), 1);
    };
    for (const auto &[b, action] : zoomButtons)
        add(b, action);
    row->addSpacing(kGroupGap);
    row->addStretch(0);
    for (const auto &[b, action] : pagingButtons)
        add(b, action);
    return bar;
}

QWidget *PDFTabSheet::buildScrollPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PDFScrollPanel"));
    panel->setFixedWidth(kScrollPanelWidth);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QScrollBar *own = m_view->verticalScrollBar();
    auto *up = new shell::ui::ArrowButton(Qt::UpArrow, panel);
    auto *down = new shell::ui::ArrowButton(Qt::DownArrow, panel);
    for (auto *b : {up, down})
        b->setFixedSize(kScrollPanelWidth, kScrollPanelWidth);
    addButton(up, QStringLiteral("PDFLineUp"), [own] { own->setValue(scroll::lineUp(own->value())); });
    addButton(down, QStringLiteral("PDFLineDown"), [own] { own->setValue(scroll::lineDown(own->value(), own->maximum())); });

    // The view's own bar, which it keeps hidden, as a finger-wide bar between the two
    // line buttons.
    m_scrollBar = new QScrollBar(Qt::Vertical, panel);
    m_scrollBar->setObjectName(QStringLiteral("PDFScrollBar"));
    m_scrollBar->setFixedWidth(kScrollPanelWidth);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    connect(own, &QScrollBar::rangeChanged, m_scrollBar, [this, own](int minimum, int maximum) {
        m_scrollBar->setRange(minimum, maximum);
        m_scrollBar->setPageStep(own->pageStep());
    });
    connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

    column->addWidget(up);
    column->addWidget(m_scrollBar, 1);
    column->addWidget(down);
    return panel;
}

QAbstractButton *PDFTabSheet::button(const QString &name) const
{
    for (QAbstractButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void PDFTabSheet::setUser(const QString &loginName) { m_user = loginName; }

QString PDFTabSheet::temporaryDocument() const { return temporaryDocumentPath(m_env.workFolder, m_user); }

bool PDFTabSheet::renderAndShow(const Printout &printout, const DataSource &rows, const QString &title, const Zoom &fit)
{
    // The viewer lets go of the earlier document before it is replaced.
    clearView();
    const QString path = temporaryDocument();
    const RenderedDocument rendered = renderDocument(printout, rows, path);
    if (!rendered.ok) {
        tell(rendered.message, rendered.detail);
        return false;
    }
    if (rendered.pageCount == 0) {
        present(title, fit);
        return true;
    }
    return showDocument(path, title, fit);
}

bool PDFTabSheet::showDocument(const QString &path, const QString &title, const Zoom &fit)
{
    clearView();
    const QPdfDocument::Error error = m_document->load(path);
    if (error != QPdfDocument::Error::None) {
        m_document->close();
        tell(documentFaultMessage(faultOf(error), path),
             QStringLiteral("cannot show %1: QPdfDocument error %2").arg(path).arg(int(error)));
        return false;
    }
    present(title, fit);
    return true;
}

void PDFTabSheet::leave()
{
    clearView();
    Q_EMIT left();
}

void PDFTabSheet::logout()
{
    clearView();
    if (!m_user.isEmpty() && !removeTemporaryDocument(temporaryDocument()) && m_env.log)
        m_env.log(QStringLiteral("cannot remove the temporary document %1 at logout").arg(temporaryDocument()));
    m_user.clear();
}

int PDFTabSheet::pageCount() const { return m_document->pageCount(); }

int PDFTabSheet::currentPage() const
{
    return pageCount() > 0 ? std::clamp(m_view->pageNavigator()->currentPage(), 0, pageCount() - 1) + 1 : 0;
}

ViewGeometry PDFTabSheet::viewGeometry() const
{
    ViewGeometry geometry;
    if (const int page = currentPage(); page > 0)
        geometry.pagePoints = m_document->pagePointSize(page - 1);
    geometry.viewportPixels = QSizeF(m_view->viewport()->size());
    // The view sizes its pages by the primary screen's resolution, whichever screen
    // it is on.
    geometry.dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    geometry.margin = m_view->documentMargins().left();
    return geometry;
}

void PDFTabSheet::clearView()
{
    m_showing = false;
    m_title.clear();
    m_document->close();
    for (QAbstractButton *b : m_buttons)
        b->setEnabled(false);
    updateTitle();
}

void PDFTabSheet::present(const QString &title, const Zoom &fit)
{
    m_title = title;
    m_showing = true;
    m_zoom = fit;
    const bool pages = pageCount() > 0;
    for (QAbstractButton *b : m_buttons)
        b->setEnabled(pages);
    if (pages)
        goToPage(1);
    updateTitle();
    Q_EMIT opened();
}

void PDFTabSheet::setZoom(const Zoom &zoom)
{
    m_zoom = zoom;
    applyZoom();
}

void PDFTabSheet::applyZoom()
{
    if (pageCount() <= 0)
        return;
    QScrollBar *down = m_view->verticalScrollBar();
    QScrollBar *across = m_view->horizontalScrollBar();
    // The same part of the page stays in sight: the scroll positions go along as
    // shares of the way.
    const double downShare = down->maximum() > 0 ? double(down->value()) / down->maximum() : 0.0;
    const double acrossShare = across->maximum() > 0 ? double(across->value()) / across->maximum() : 0.5;
    m_view->setHorizontalScrollBarPolicy(m_zoom.mode == ZoomMode::Custom ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    m_view->setZoomFactor(zoom::effectiveFactor(m_zoom, viewGeometry()));
    down->setValue(qRound(downShare * down->maximum()));
    across->setValue(qRound(acrossShare * across->maximum()));
}

void PDFTabSheet::goToPage(int page)
{
    if (page <= 0)
        return;
    m_view->pageNavigator()->jump(page - 1, {}, 0);
    // Pages of another size are fitted anew; every page is entered at its top, also the
    // one already shown.
    if (m_zoom.mode != ZoomMode::Custom)
        applyZoom();
    m_view->verticalScrollBar()->setValue(0);
    updateTitle();
}

void PDFTabSheet::updateTitle()
{
    m_titleLine->setText(m_showing ? documentTitleLine(m_title, currentPage(), pageCount()) : QString());
}

void PDFTabSheet::tell(const shell::Message &message, const QString &detail)
{
    if (m_env.log && !detail.isEmpty())
        m_env.log(detail);
    if (m_env.messages)
        m_env.messages->show(message);
}

bool PDFTabSheet::eventFilter(QObject *watched, QEvent *event)
{
    // A fitted page follows the room it is given: the page appears, the screen changes.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && m_showing
        && m_zoom.mode != ZoomMode::Custom)
        applyZoom();
    return QWidget::eventFilter(watched, event);
}

} // namespace trovix::printing::ui
