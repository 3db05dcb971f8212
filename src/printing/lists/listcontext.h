#pragma once

// What the printed lists of the information page share: what a list reads, what it
// hands the document page, and the captions of the list buttons.

#include "printing/bands.h"
#include "printing/printedlists.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace trovix::data {
class DatabaseSession;
}
namespace trovix::residents {
class ResidentList;
}
namespace trovix::stations {
class Station;
}
namespace trovix::shell {
class Messages;
struct CareModel;
struct ClientSettings;
} // namespace trovix::shell
namespace trovix::users {
struct CurrentLogin;
}

namespace trovix::printlists {

// The process-wide values a list reads while it is built. Lists take their tables from
// work copies in the session's work folder; the master tables of the client folder are
// looked up where they are.
struct ListContext {
    data::DatabaseSession *session = nullptr;
    shell::Messages *messages = nullptr;
    const users::CurrentLogin *login = nullptr;        // login name, client, station
    const shell::ClientSettings *client = nullptr;     // the client's terms (Cap..)
    const shell::CareModel *careModel = nullptr;       // the care-model items of the care plan
    // The resident line of printouts (ResidentCaption: the resident term, the care level
    // with station switch KZ2).
    residents::ResidentList *residents = nullptr;
    // The display colours of the shifts, for the lines of reports and handover entries.
    const stations::Station *station = nullptr;
    // The engine's own words behind a message, for the event log.
    std::function<void(const QString &line)> log;

    QString cap(int number) const;
    QString loginName() const;
    // "(" + client number + ") " + client name.
    QString clientText() const;
    QString stationName() const;
    // The footer of every printed page: product line, year, date and time, login name.
    QString printFooter() const;
    void warn(const QString &text) const;
    void error(const QString &text, int closeMs = 5000) const;
    void inform(const QString &text, int closeMs = 5000) const;
    void writeLog(const QString &line) const;
};

// What a list hands the document page, and the list buttons (printing/printedlists.h).
using printing::ListButton;
using printing::PreparedList;

// The nine list buttons of the care-information panel, in the order PPrintBtn1 to
// PPrintBtn9, with the captions and document titles the client's terms make.
QList<ListButton> listButtons(const shell::ClientSettings &client);

// The page footer band of every list, `width` millimetres wide: a rule, the print
// footer, `note` (a legend) when given, and "Seite " + the page number at the right.
printing::Band printFooterBand(const QString &footer, double width, const QString &note = {});

// A text of a list's band: `width` wide from `left`, `top` and `height` in millimetres,
// in the lists' font at `points`.
printing::Text textCell(double left, double width, printing::Dyn<QString> text, double top, double height,
                        double points);

// "(BNR=17)": the resident filter of a list of one resident.
QString residentFilter(int intnr);
// A date as the filters and the page headers write it: "12.12.2026".
QString dateText(const QDate &day);
// A date, date-time or date text of a table as a day ("12.12.2026"); empty for blank,
// and a text that is no date as it is.
QString dayText(const QVariant &value);

// The short designation (KBZ) of the residents `intnrs` from GP_BTRSTAMM of the client
// folder. Nothing when the table is missing or cannot be opened: `missing` says which.
struct ResidentNames {
    bool opened = false;
    bool missing = false;
    // What the nurse is told when the table is there but cannot be opened.
    QString message;
    QHash<int, QString> kbz;
};
ResidentNames residentNames(const ListContext &context, const QSet<int> &intnrs);

} // namespace trovix::printlists
