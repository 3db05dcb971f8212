#pragma once

#include "residents/residentlist.h"
#include "shell/pages.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
struct ClientSettings;
struct TerminalSettings;
namespace ui {
class MainWindow;
}
} // namespace trovix::shell

namespace trovix::residents::ui {

// The resident controls of the main window: the bar at the top (name line, markers,
// picture, previous/next/search) and the fold-out side list, kept in step with the
// current resident of the list.
class ResidentControls : public QObject {
    Q_OBJECT

public:
    struct Environment {
        shell::ui::MainWindow *window = nullptr;
        ResidentList *list = nullptr;
        data::DatabaseSession *session = nullptr;
        const shell::TerminalSettings *settings = nullptr;
        const shell::ClientSettings *client = nullptr;
        std::function<bool()> markersOn;        // station switch KZ19
        QString programFolder;
        QString settingsFolder;
    };

    explicit ResidentControls(Environment environment, QObject *parent = nullptr);
    ~ResidentControls() override;

    void SetBTRLabel();
    void SetBTRSignale();
    void LoadBTRImage(QLabel *image);
    void SetBTRInterface(bool visible);
    // The enabling rule of the six navigation buttons.
    void updateNavigation();
    // After the current resident changed: the page follows him, the bar shows him.
    void residentChanged();

    // A program button that opens a page was touched: its recording pages refuse an
    // absent resident, the other pages do not.
    void pageOpening(const shell::ProgramButton &button);
    // The resident before a page that needs one: the list of the station is built and
    // filtered for the page, then the selection dialog asks (a recording page always,
    // the others when nobody is current yet, never with the modern selection). False
    // when the page is not to open.
    bool chooseResident();

    void BTRFirstBTN2Click();
    void BTRPrevBTNClick();
    void BTRNextBTNClick();
    void BTRLastBTN2Click();
    // Opens the selection dialog; its result (1 chosen, 2 cancelled, -1 no list).
    int BTRSearchBTNClick();
    void DBAdvGrid1ClickCell(int row, int column);
    void BTRSizePanelHotSpotClick();
    bool sidePanelFolded() const { return m_folded; }
    // Fills the side list from the resident list.
    void refreshSideList();

    // Logout and station change: the picture table is closed with the session.
    void reset();
    QPixmap placeholder() const;

private:
    void buildSidePanel();
    template <typename Move>
    void navigate(Move move, bool onlyWhenChanged);
    QWidget *named(const QString &name) const;

    Environment m_env;
    shell::Page m_openingPage = shell::Page::PGMSelectSheet;
    QPointer<QWidget> m_side;
    QTableWidget *m_sideGrid = nullptr;
    QWidget *m_sideBody = nullptr;
    QLabel *m_sideName = nullptr;
    QLabel *m_sideBirth = nullptr;
    QLabel *m_sideImage = nullptr;
    bool m_folded = true;
    std::shared_ptr<data::PxTable> m_images;
};

} // namespace trovix::residents::ui
