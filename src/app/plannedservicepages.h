/*
 * Owns what the planned-services page and the service history page work with, and installs both in
 * the main window. The caller fills an Environment, constructs the object and calls install();
 * from then on the window drives it through handlers that capture this object, so it has to stay
 * in place as long as they can run.
 */
#pragma once

#include "services/ui/serviceinfo.h"

#include <QString>

#include <functional>
#include <memory>

namespace trovix::calendar {
class Presence;
}
namespace trovix::data {
class DatabaseSession;
class RecordStamper;
class WorkLocks;
} // namespace trovix::data
namespace trovix::grids::ui {
class ButtonGrids;
}
namespace trovix::residents {
class ResidentList;
}
namespace trovix::shell {
class Messages;
struct ClientSettings;
struct TerminalContext;
struct TerminalSettings;
namespace ui {
class MainWindow;
}
class ProgressWindow;
} // namespace trovix::shell
namespace trovix::stations {
class Station;
}
namespace trovix::users {
class Rights;
struct CurrentLogin;
} // namespace trovix::users

namespace trovix::services {
class PlanTransfer;
class PlanWorkList;
class ServiceCatalogue;
class ServiceHistory;
class ServiceRecords;
class Storno;
namespace ui {
class PlanPage;
class ServiceHistoryPage;
} // namespace ui
} // namespace trovix::services

namespace trovix::app {

// The planned-services page and the service history page of the terminal: what they
// work with, and their installation in the main window.
class PlannedServicePages {
public:
    // The pointers are borrowed and nothing here deletes them. install() and its callbacks follow
    // them, so they must be set before install() and stay valid afterwards.
    struct Environment {
        shell::ui::MainWindow *window = nullptr;
        data::DatabaseSession *session = nullptr;
        const stations::Station *station = nullptr;
        shell::Messages *messages = nullptr;
        data::WorkLocks *locks = nullptr;
        grids::ui::ButtonGrids *grids = nullptr;
        residents::ResidentList *residents = nullptr;
        calendar::Presence *presence = nullptr;
        const users::Rights *rights = nullptr;
        const users::CurrentLogin *login = nullptr;
        const data::RecordStamper *stamper = nullptr;
        const shell::TerminalContext *context = nullptr;
        const shell::TerminalSettings *settings = nullptr;
        const shell::ClientSettings *client = nullptr;
        std::function<void(const QString &)> writeEvent;
        std::function<services::ui::TLstgInfoScreen::Setup()> infoSetup;   // the service information window
    };

    explicit PlannedServicePages(Environment environment);
    // Defined in the source file, where the types held by unique_ptr are complete; here they are
    // only declared.
    ~PlannedServicePages();

    void install();

    // Null until install() has made the pages.
    services::ui::PlanPage *planPage() const { return m_planPage; }
    services::ui::ServiceHistoryPage *historyPage() const { return m_historyPage; }

private:
    void openPlan(int rightLevel);
    void openHistory();
    int catalogueLevel() const;

    Environment m_env;
    // Members are destroyed from the last to the first, so the records go before the catalogue
    // they point to. Keep this order when adding one.
    std::unique_ptr<services::ServiceCatalogue> m_catalogue;
    std::unique_ptr<services::ServiceRecords> m_records;
    std::unique_ptr<services::PlanTransfer> m_transfer;
    std::unique_ptr<services::PlanWorkList> m_workList;
    std::unique_ptr<services::ServiceHistory> m_history;
    std::unique_ptr<services::Storno> m_storno;
    services::ui::PlanPage *m_planPage = nullptr;
    services::ui::ServiceHistoryPage *m_historyPage = nullptr;
    // Set only while the transfer shows its waiting window, otherwise null.
    shell::ProgressWindow *m_progress = nullptr;
};

} // namespace trovix::app
