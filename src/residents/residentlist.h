#pragma once

#include "residents/attendancesource.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace trovix::data {
class DatabaseSession;
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::stations {
class Station;
}

namespace trovix::shell {
class Messages;
struct ClientSettings;
} // namespace trovix::shell

namespace trovix::residents {

// The values of the resident every page works on, copied from one row of the list.
struct CurrentResident {
    int intnr = -1;               // -1: nobody; what documentation tables store in BNR
    int bnr = 0;
    QString name;
    QString kbz;
    QString vorname;
    QString strasse;
    QString plz;
    QString ort;
    QString geschlecht;
    QDate gebDat;
    QString zimmer;
    QString vStatus;
    QString anwWerk;
    QString anwSaSo;
    QString aktStatus;
    QString edat;
    QString adat;
    QString groesse;
    QString aktDiabetes;
    QString aktDekubitus;
    QString aktAlter;

    bool isSet() const { return intnr != -1; }
};

// A resident who gets a button in the resident grid.
struct ResidentButtonItem {
    int intnr = -1;
    QString kbz;
    QString label;
};

// The in-memory resident list of the station (`BTRInfoFile`), its two filters, the
// absence flag, the markers, the current and previous resident and the hooks that run
// whenever the list moves to another resident.
//
// The list is only moved through the functions here (first, prior, next, last,
// moveToResident): each of them runs the before- and after-scroll hooks, which is where
// an absent resident is refused or opened read-only.
class ResidentList {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        const stations::Station *station = nullptr;    // the switches KZ2, KZ13, KZ19, KZ20 and INR
        shell::Messages *messages = nullptr;
        const shell::ClientSettings *client = nullptr; // resident terms Cap7 and Cap9
        AttendanceSource attendance;
        // The right level of the open page: read and set when an absent resident is
        // opened read-only.
        std::function<int()> rightLevel;
        std::function<void(int)> setRightLevel;
    };

    static QString listName() { return QStringLiteral("BTRInfoFile"); }
    static QString careLevelTableName() { return QStringLiteral("MTPStufen"); }
    static QString activeFilter() { return QStringLiteral("AKTIV='True'"); }
    static QString presentFilter() { return QStringLiteral("(AKTIV='True') and (Abwesend <> 'True')"); }
    static QString allActiveFilter() { return QStringLiteral("(AKTIV='True')"); }
    static QString unknownCareLevel() { return QStringLiteral("unbest."); }

    explicit ResidentList(Environment environment);
    ~ResidentList();

    Environment &environment() { return m_env; }

    // --- the list ------------------------------------------------------------------
    bool BuildResidentList();
    void RecomputeAbsence();
    void FilterActiveResidents();
    void FilterAllActiveResidents();
    // Closes the list: logout, station change and the screen clean-up.
    void close();
    bool isOpen() const;
    QString filterState() const { return m_filterState; }
    data::MemTable &table() const { return *m_list; }
    qsizetype count() const;
    bool atFirst() const;
    bool atLast() const;

    // The calendar was read again since the list last looked: the next filter call
    // recomputes the absence flags.
    void markAttendanceChanged() { m_attendanceChanged = true; }
    bool attendanceChangedMark() const { return m_attendanceChanged; }

    // --- current resident ------------------------------------------------------------
    void TakeCurrentResident();
    const CurrentResident &current() const { return m_current; }
    const CurrentResident &previous() const { return m_previous; }
    void forgetCurrent();                      // -1: after logout, or a cancelled page
    // Copies W1..W8 of the resident (INTNR as text) into the current list row.
    void LoadMarkers(const QString &intnr);
    bool marker(int number) const;             // W1..W8 of the current list row

    // --- moving with the hooks ----------------------------------------------------------
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveToResident(int intnr);
    bool moveToRow(qsizetype row);
    void BTRInfoFileBeforeScroll();
    void BTRInfoFileAfterScroll();

    // Set by the recording pages, cleared by the others: only there is an absent
    // resident refused (or opened read-only).
    void setDocumentationPage(bool on) { m_documentationPage = on; }
    bool documentationPage() const { return m_documentationPage; }
    void setSuppressed(bool on) { m_suppress = on; }
    bool suppressed() const { return m_suppress; }
    bool absentIndicator() const { return m_absentIndicator; }
    bool levelLowered() const { return m_levelLowered; }
    // Puts back the level that was lowered for an absent resident.
    void restoreLevel();
    // Lowers the page to view only, remembering the level it had.
    void lowerLevel();
    // The presence rule for today on the current row; records a found absence in the row.
    bool currentRowPresentToday();
    // The refusal text for an absent resident, as the list shows it.
    QString absenceRefusalText(const QString &who) const;
    // The saved resident becomes current again and the list goes back to his row.
    void restoreResident(const CurrentResident &saved);

    // "Fertig" of the selection dialog on the resident `intnr`: his row becomes the
    // current resident unless the absence rule refuses him, in which case `saved` is
    // current again and the dialog stays open. A resident no longer in the filtered
    // list (found absent meanwhile) is refused without a further message.
    enum class Choice { Taken, Refused, NoList };
    Choice takeChosenResident(int intnr, const CurrentResident &saved);

    // A resident-first page in the alternative interface, which has no selection
    // dialog: the resident already chosen, or the first row, becomes current under the
    // absence rule of the after-scroll hook. False when he is refused (the message has
    // been shown) or the list has nobody.
    bool takeCurrentOrFirst();

    // The residents of the resident grid: every listed row with a short designation
    // that is not found absent on the way.
    QList<ResidentButtonItem> residentsForGrid();

    // --- care levels and the resident line of printouts --------------------------------
    void LoadCareLevels(bool reload);
    QString CareLevelAt(const QString &residentNumber, const QString &dateText);
    QString ResidentCaption(const QString &name, const QString &residentNumber, const QString &dateText);

    static QString dateText(const QDate &date);
    // The program buttons of the recording pages: they set the documentation-page flag,
    // every other page clears it.
    static bool isDocumentationButton(const QString &buttonName);
    // Age in whole years as the list keeps it: days / 365.25, truncated; "unbest." without
    // a date of birth.
    static QString ageText(const QDate &birth, const QDate &today);

private:
    bool takeAttendanceChanged();
    bool copySourceRow(const data::PxTable &source, const QDate &today);
    bool setAbsent(bool absent);
    QString cap(int number, const QString &fallback) const;
    bool kz(int number) const;
    QString stationInr() const;
    template <typename Move>
    bool moveWithHooks(Move move);

    Environment m_env;
    std::shared_ptr<data::MemTable> m_list;
    std::shared_ptr<data::MemTable> m_careLevels;
    std::shared_ptr<data::PxTable> m_markers;
    QString m_filterState;
    bool m_firstBuild = true;
    bool m_attendanceChanged = false;
    bool m_suppress = false;
    bool m_documentationPage = false;
    bool m_absentIndicator = false;
    bool m_levelLowered = false;
    int m_savedLevel = 0;
    CurrentResident m_current;
    CurrentResident m_previous;
};

} // namespace trovix::residents
