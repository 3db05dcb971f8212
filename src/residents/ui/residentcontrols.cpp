/*
 * Connects the main window's resident bar and side panel to the resident list. A move by button,
 * grid click or dialog first changes the list's current resident and then goes through
 * residentChanged(), which filters the window's data, rewrites the labels, pictures and markers,
 * and refills a visible side list. Before a page opens, pageOpening() has to run ahead of
 * chooseResident(), because it stores the page and the documentation flag that decide the filter
 * and whether to ask. The picture table is opened on first need and kept until reset().
 */
#include "residents/ui/residentcontrols.h"

#include "common/paths.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/terminalsettings.h"
#include "shell/ui/mainwindow.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace trovix::residents::ui {

using data::DatabaseSession;

namespace {
// A gloved finger needs 48 pixels: the folded bar and the rows are that much rather
// than the 40 and 30 of the main program's screens.
constexpr int kFoldedWidth = 48;
// Width of the whole unfolded panel: the 48 pixels of the hot spot are included, which leaves 252
// for the body.
constexpr int kOpenWidth = 300;
constexpr int kSideRowHeight = 48;

QPushButton *sideButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(56, 48);
    // Without focus, a touch on a navigation button does not take the keyboard focus from the
    // field in use.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// The window and the list must be set in the environment: both are used here without a check. The
// side panel is built before updateNavigation(), which looks for its buttons by name.
ResidentControls::ResidentControls(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    shell::ui::MainWindow *w = m_env.window;
    connect(w, &shell::ui::MainWindow::residentPriorRequested, this, &ResidentControls::BTRPrevBTNClick);
    connect(w, &shell::ui::MainWindow::residentNextRequested, this, &ResidentControls::BTRNextBTNClick);
    connect(w, &shell::ui::MainWindow::residentSearchRequested, this, [this] { BTRSearchBTNClick(); });
    connect(w, &shell::ui::MainWindow::residentControlsShown, this, &ResidentControls::SetBTRInterface);
    buildSidePanel();
    updateNavigation();
}

ResidentControls::~ResidentControls() = default;

// Searches all descendants of the window and gives null when the name is not found, so callers
// test the result.
QWidget *ResidentControls::named(const QString &name) const { return m_env.window->findChild<QWidget *>(name); }

void ResidentControls::buildSidePanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("BTRSizePanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideBody = new QWidget(panel);
    auto *body = new QVBoxLayout(m_sideBody);
    m_sideName = new QLabel(m_sideBody);
    m_sideName->setObjectName(QStringLiteral("BTR_Name"));
    m_sideBirth = new QLabel(m_sideBody);
    m_sideBirth->setObjectName(QStringLiteral("BTR_GebDat"));
    m_sideImage = new QLabel(m_sideBody);
    m_sideImage->setObjectName(QStringLiteral("BTRImg1"));
    m_sideImage->setFixedSize(120, 150);
    m_sideImage->setScaledContents(true);
    m_sideGrid = new QTableWidget(m_sideBody);
    m_sideGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    m_sideGrid->setColumnCount(3);
    m_sideGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("Kurzbezeichnung"), QStringLiteral("Abwesend")});
    m_sideGrid->verticalHeader()->hide();
    m_sideGrid->verticalHeader()->setDefaultSectionSize(kSideRowHeight);
    m_sideGrid->setColumnWidth(0, 16);
    m_sideGrid->setColumnWidth(1, 200);
    m_sideGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sideGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_sideGrid, &QTableWidget::cellClicked, this, &ResidentControls::DBAdvGrid1ClickCell);
    auto *moves = new QHBoxLayout;
    QPushButton *first = sideButton(QStringLiteral("|<"), QStringLiteral("BTRFirstBTN2"), m_sideBody);
    QPushButton *prior = sideButton(QStringLiteral("<"), QStringLiteral("BTRPrevBTN2"), m_sideBody);
    QPushButton *next = sideButton(QStringLiteral(">"), QStringLiteral("BTRNextBtn2"), m_sideBody);
    QPushButton *last = sideButton(QStringLiteral(">|"), QStringLiteral("BTRLastBTN2"), m_sideBody);
    for (QPushButton *b : {first, prior, next, last})
        moves->addWidget(b);
    connect(first, &QPushButton::clicked, this, &ResidentControls::BTRFirstBTN2Click);
    connect(prior, &QPushButton::clicked, this, &ResidentControls::BTRPrevBTNClick);
    connect(next, &QPushButton::clicked, this, &ResidentControls::BTRNextBTNClick);
    connect(last, &QPushButton::clicked, this, &ResidentControls::BTRLastBTN2Click);
    body->addWidget(m_sideName);
    body->addWidget(m_sideBirth);
    body->addWidget(m_sideImage);
    body->addWidget(m_sideGrid, 1);
    body->addLayout(moves);
    auto *hotSpot = new QPushButton(QStringLiteral("≡"), panel);
    hotSpot->setObjectName(QStringLiteral("BTRSizePanelHotSpot"));
    hotSpot->setFixedWidth(kFoldedWidth);
    // A push button keeps a fixed height by default; the expanding policy lets the hot spot fill
    // the full height of the panel.
    hotSpot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(hotSpot, &QPushButton::clicked, this, &ResidentControls::BTRSizePanelHotSpotClick);
    row->addWidget(m_sideBody, 1);
    row->addWidget(hotSpot);
    // Body hidden and width 48 is the state that m_folded = true stands for; the three have to
    // agree, as BTRSizePanelHotSpotClick() only flips them.
    m_sideBody->hide();
    panel->setFixedWidth(kFoldedWidth);
    m_side = panel;
    // The panel is created without a parent and handed to the window here. m_side is a QPointer,
    // so it turns null if the panel is destroyed with the window.
    m_env.window->setResidentSidePanel(panel);
    panel->hide();
}

void ResidentControls::SetBTRInterface(bool visible)
{
    // The setting chooses between two ways of moving: the side panel, or the three buttons in the
    // bar. The bar itself shows in both. Without settings both flags are false, which gives the
    // buttons and no pictures.
    const bool alternative = m_env.settings && m_env.settings->useModernBTRSelInterface;
    const bool pictures = m_env.settings && m_env.settings->showBTRImg;
    QWidget *bar = named(QStringLiteral("BTRPanel"));
    if (bar)
        bar->setVisible(visible);
    for (const char *name : {"BTRPrevBTN", "BTRNextBTN", "BTRSearchBTN"})
        if (QWidget *w = named(QLatin1String(name)))
            w->setVisible(visible && !alternative);
    if (QWidget *top = named(QStringLiteral("BTRTopIMG")))
        top->setVisible(visible && alternative && pictures);
    if (m_side) {
        m_side->setVisible(visible && alternative);
        m_sideImage->setVisible(pictures);
        // The panel and this column depend on the same setting, so the column is hidden whenever
        // the panel shows; absent residents are then told apart by their silver text alone.
        m_sideGrid->setColumnHidden(2, alternative);
    }
    if (visible && alternative)
        refreshSideList();
    // Whenever it comes into view, the bar names the resident who is current now.
    if (visible)
        SetBTRLabel();
    updateNavigation();
}

void ResidentControls::refreshSideList()
{
    ResidentList &list = *m_env.list;
    m_sideGrid->setRowCount(0);
    if (!list.isOpen())
        return;
    data::MemTable &t = list.table();
    // The walk moves the cursor of the list's own table, so the record number is kept and put back
    // afterwards. Suppression ends only once the cursor is back, and it returns to its former
    // state rather than to false, because a caller may have suppressed the list already.
    const qsizetype keep = t.recNo();
    const bool was = list.suppressed();
    list.setSuppressed(true);
    int row = 0;
    // The rows have to exist before setItem() can fill them. When first() finds no record the loop
    // does not run.
    m_sideGrid->setRowCount(int(t.recordCount()));
    for (bool more = t.first(); more; more = t.next(), ++row) {
        const bool absent = t.value(u"Abwesend").toBool();
        auto *kbz = new QTableWidgetItem(t.value(u"KBZ").toString());
        auto *flag = new QTableWidgetItem(absent ? QStringLiteral("ja") : QString());
        if (absent) {
            // Silver (0xC0C0C0): lighter than grey, so that the present rows stand out.
            const QColor silver(0xC0, 0xC0, 0xC0);
            kbz->setForeground(silver);
            flag->setForeground(silver);
        }
        m_sideGrid->setItem(row, 0, new QTableWidgetItem);
        m_sideGrid->setItem(row, 1, kbz);
        m_sideGrid->setItem(row, 2, flag);
    }
    t.setRecNo(keep);
    list.setSuppressed(was);
    // Grid row and record number are taken as the same count from 0, here and in
    // DBAdvGrid1ClickCell(). Selecting a row in code does not emit cellClicked, so this does not
    // start another move.
    if (keep >= 0)
        m_sideGrid->selectRow(int(keep));
}

void ResidentControls::DBAdvGrid1ClickCell(int row, int column)
{
    const bool alternative = m_env.settings && m_env.settings->useModernBTRSelInterface;
    // Only the short designation of a data row, and only with the list unfolded.
    if (!alternative || m_folded || column != 1 || row < 0)
        return;
    m_env.list->moveToRow(row);
    m_env.list->TakeCurrentResident();
    residentChanged();
    // The settings pointer needs no check here: without settings, alternative is false and the
    // method has already returned.
    if (m_env.settings->autoCloseBTRSizePanel && !m_folded)
        BTRSizePanelHotSpotClick();
}

void ResidentControls::BTRSizePanelHotSpotClick()
{
    m_folded = !m_folded;
    m_sideBody->setVisible(!m_folded);
    m_side->setFixedWidth(m_folded ? kFoldedWidth : kOpenWidth);
}

// Runs one move and compares intnr before and after. With onlyWhenChanged, a step that ends on the
// same resident, say 17 before and 17 after, leaves the page's filter alone; the buttons are
// updated either way. A closed list makes the whole call do nothing.
template <typename Move>
void ResidentControls::navigate(Move move, bool onlyWhenChanged)
{
    ResidentList &list = *m_env.list;
    if (!list.isOpen())
        return;
    const int before = list.current().intnr;
    move();
    list.TakeCurrentResident();
    if (!onlyWhenChanged || list.current().intnr != before)
        residentChanged();
    updateNavigation();
}

void ResidentControls::BTRFirstBTN2Click()
{
    // First and last pass false, so the page and the bar are refreshed even if the resident was
    // already the current one.
    navigate([this] { m_env.list->first(); }, false);
}
void ResidentControls::BTRPrevBTNClick()
{
    navigate([this] { m_env.list->prior(); }, true);
}
void ResidentControls::BTRNextBTNClick()
{
    navigate([this] { m_env.list->next(); }, true);
}
void ResidentControls::BTRLastBTN2Click()
{
    navigate([this] { m_env.list->last(); }, false);
}

int ResidentControls::BTRSearchBTNClick()
{
    const bool markers = m_env.markersOn && m_env.markersOn();
    int result = TSelBTR::NoList;
    {
        // The inner block destroys the dialog before the bar and the page are updated. The dialog
        // takes the list and the client settings by reference, so both pointers must be set.
        TSelBTR dialog(*m_env.list, *m_env.client, markers, m_env.settingsFolder, m_env.window);
        result = dialog.run();
    }
    if (result == TSelBTR::Chosen) {
        // The hook first, so that the bar shows what it found (view only, absent).
        m_env.list->BTRInfoFileAfterScroll();
        residentChanged();
    }
    updateNavigation();
    return result;
}

void ResidentControls::residentChanged()
{
    // The window's data is filtered by intnr, not by the bnr shown in the name line.
    m_env.window->SetCurrentDBFilter(m_env.list->current().intnr);
    SetBTRLabel();
    // A hidden panel need not be refilled, since SetBTRInterface() does that when it shows the
    // panel again.
    if (m_side && m_side->isVisible())
        refreshSideList();
    updateNavigation();
}

void ResidentControls::pageOpening(const shell::ProgramButton &button)
{
    // A button without a page counts as the selection page, so chooseResident() then applies the
    // filter for active residents.
    m_openingPage = button.page.value_or(shell::Page::PGMSelectSheet);
    m_env.list->setDocumentationPage(ResidentList::isDocumentationButton(button.name));
}

bool ResidentControls::chooseResident()
{
    ResidentList &list = *m_env.list;
    // The list stays suppressed while it is rebuilt and filtered, and is released before the
    // dialog or takeCurrentOrFirst() works with it.
    list.setSuppressed(true);
    list.BuildResidentList();
    // The attendance page shows absent residents too: that is where they are entered.
    if (m_openingPage == shell::Page::AnwTabSheet)
        list.FilterAllActiveResidents();
    else
        list.FilterActiveResidents();
    list.setSuppressed(false);
    // A recording page always asks first (the dialog applies the absence rule to whoever
    // is picked); the information and attendance pages only when nobody is current.
    if ((list.documentationPage() || !list.current().isSet()) && !m_env.settings->useModernBTRSelInterface)
        return BTRSearchBTNClick() == TSelBTR::Chosen;
    // The resident already chosen, or the first one, under the absence rule the dialog
    // would apply.
    return list.takeCurrentOrFirst();
}

void ResidentControls::updateNavigation()
{
    ResidentList &list = *m_env.list;
    const bool open = list.isOpen();
    // Both sets of buttons are switched whether they are visible or not, so they are right when
    // the interface changes. If the list is at its first and last record at once, all six are off.
    // The search button is left out and stays usable with a closed list.
    const bool first = list.atFirst();
    const bool last = list.atLast();
    auto enable = [this](const char *name, bool on) {
        if (QWidget *w = named(QLatin1String(name)))
            w->setEnabled(on);
    };
    enable("BTRFirstBTN2", open && !first);
    enable("BTRPrevBTN2", open && !first);
    enable("BTRPrevBTN", open && !first);
    enable("BTRNextBTN", open && !last);
    enable("BTRNextBtn2", open && !last);
    enable("BTRLastBTN2", open && !last);
}

void ResidentControls::SetBTRLabel()
{
    const CurrentResident &c = m_env.list->current();
    QString line;
    QString name;
    QString birth;
    // With bnr 12, kbz "AB" and room 4 the bar reads "(12) AB geb.: ", the date and " - Zimmer:
    // 4", while the side panel splits this into "(12) AB" and the rest without "geb.: ". Without a
    // valid birth date that part drops out. With no current resident all three texts stay empty
    // and so clear the old ones.
    if (c.isSet()) {
        const QString head = QStringLiteral("(") + QString::number(c.bnr) + QStringLiteral(") ") + c.kbz;
        if (c.gebDat.isValid()) {
            line = head + QStringLiteral(" geb.: ") + ResidentList::dateText(c.gebDat) + QStringLiteral(" - Zimmer: ")
                   + c.zimmer;
            birth = ResidentList::dateText(c.gebDat) + QStringLiteral(" - Zimmer: ") + c.zimmer;
        } else {
            line = head + QStringLiteral(" - Zimmer: ") + c.zimmer;
            birth = QStringLiteral("Zimmer: ") + c.zimmer;
        }
        name = head;
    }
    m_env.window->setResidentName(line);
    // Why a recording page only shows him (KZ20): he is away today. A refused move
    // leaves the mark of the one refused, not of the resident shown.
    m_env.window->setResidentAbsent(c.isSet() && m_env.list->absentIndicator() && m_env.list->levelLowered());
    m_sideName->setText(name);
    m_sideBirth->setText(birth);
    LoadBTRImage(m_sideImage);
    LoadBTRImage(m_env.window->findChild<QLabel *>(QStringLiteral("BTRTopIMG")));
    SetBTRSignale();
}

void ResidentControls::SetBTRSignale()
{
    const bool on = m_env.markersOn && m_env.markersOn();
    for (int n = 1; n <= 8; ++n) {
        QWidget *bar = named(QStringLiteral("Sig%1").arg(n));
        if (!bar)
            continue;
        if (!on) {
            bar->hide();
            continue;
        }
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, m_env.client ? m_env.client->signalColor(n) : QColor(Qt::red));
        bar->setPalette(palette);
        if (m_env.list->isOpen()) {
            // A set marker runs from y 50 with height 20, an unset one from y 60 with height 10.
            // Both end at 70, so the bars share a lower edge and a set one stands twice as high.
            // With a closed list the former geometry stays.
            const bool set = m_env.list->marker(n);
            bar->setGeometry(bar->x(), set ? 50 : 60, 10, set ? 20 : 10);
        }
        bar->show();
    }
}

// Gives a null pixmap when the picture file is not found, so the label is then left without an
// image.
QPixmap ResidentControls::placeholder() const
{
    const QString path = findPathNoCase(m_env.programFolder, QStringLiteral("Bilder/People.JPG"));
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void ResidentControls::LoadBTRImage(QLabel *image)
{
    if (!image || !m_env.settings || !m_env.settings->showBTRImg)
        return;
    const QString folder = m_env.session->folder(DatabaseSession::Folder::Client);
    if (folder.isEmpty() || !data::PxTable::exists(folder, QStringLiteral("GP_BTRImg.DB"))) {
        image->setPixmap(placeholder());
        return;
    }
    // Opened once and reused for the residents that follow; a table that has been closed in the
    // meantime is opened again through the session.
    if (!m_images || !m_images->isOpen()) {
        DatabaseSession::Opened opened = m_env.session->openTable(DatabaseSession::Folder::Client, QStringLiteral("GP_BTRImg.DB"));
        if (!opened) {
            image->setPixmap(placeholder());
            return;
        }
        m_images = opened.table;
    }
    QPixmap picture;
    // The BNR column is compared with intnr, the key residentChanged() also hands to the window.
    // The filter is switched off again below, so the shared table is left unfiltered.
    if (m_images->setFilter(QStringLiteral("BNR=%1").arg(m_env.list->current().intnr))) {
        m_images->setFiltered(true);
        if (m_images->first()) {
            const QByteArray bytes = m_images->value(u"Img1").toByteArray();
            // What is no JPEG shows the placeholder rather than a broken picture.
            if (!bytes.isEmpty())
                picture.loadFromData(bytes, "JPG");
        }
        m_images->setFiltered(false);
    }
    // A refused filter, no matching record, empty bytes and failed decoding all leave picture null
    // and so end in the placeholder.
    image->setPixmap(picture.isNull() ? placeholder() : picture.scaled(image->size(), Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
}

void ResidentControls::reset()
{
    // The table is held by a shared pointer, so it is closed explicitly instead of relying on this
    // being the last reference. The next LoadBTRImage() opens it anew.
    if (m_images)
        m_images->close();
    m_images.reset();
    m_env.window->setResidentName(QString());
    m_env.window->setResidentAbsent(false);
    m_sideName->clear();
    m_sideBirth->clear();
    m_sideGrid->setRowCount(0);
    // Reads the list as it is now, so the buttons are sure to go off only if the list has been
    // closed before reset().
    updateNavigation();
}

} // namespace trovix::residents::ui
