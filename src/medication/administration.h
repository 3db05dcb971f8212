#pragma once

#include "medication/dosage.h"
#include "medication/medbuttons.h"
#include "medication/medenvironment.h"
#include "medication/medtables.h"
#include "stations/stations.h"

#include "data/value.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <optional>

namespace trovix::data {
class Dataset;
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::medication {

// What step 1 of the administration record holds: the day, the administration time
// (combo text), the clock time as typed and the shift.
struct AdministrationSettings {
    QDate day;
    QString timeName;
    QString clockText;
    QString shift;

    std::optional<int> timeIndex() const { return timeIndexOf(timeName); }
    // The time as the administration record holds it: "nachts" for "zur Nacht".
    QString columnName() const;
    // SCHICHTCOLOR: the first two letters of the column name, upper case.
    QString timeCode() const;
    std::optional<QTime> clock() const { return clockTimeOf(clockText); }
};

// The key of the already-given test: resident, day, medication, dose and time code,
// compared without regard to case.
QString givenKey(int bnr, const QDate &day, const QString &medication, const QString &dose, const QString &code);
// The same of an administration record; empty for an as-needed one, which gives no
// prepared dose.
QString givenKeyOf(const data::Dataset &record);

// The administration record ("Medikamentennachweis"): the prepared and signed
// medications of a day offered for one administration time, one button per resident
// and medication not yet given; one administration record per ticked button; an absent
// resident's preparation cancelled instead.
class MedAdministration {
public:
    explicit MedAdministration(MedEnvironment env);
    ~MedAdministration();
    MedAdministration(const MedAdministration &) = delete;
    MedAdministration &operator=(const MedAdministration &) = delete;

    MedEnvironment &environment() { return m_env; }
    const MedEnvironment &environment() const { return m_env; }

    // --- step 1 -----------------------------------------------------------------------
    struct Preset {
        QString timeName;        // empty before any window has matched
        QString clockText;       // the window's start, else the time now
    };
    // From the station's windows, read again from the station table: a window that
    // covers the time now (both ends in) gives its name and start; a later one wins; one
    // over midnight never matches; with none the last match of this program run stays.
    Preset PresetAdministrationTime();
    // The window that matched last, handed from one opening of the page to the next as
    // the station's current window would be.
    Preset lastMatch() const { return m_kept; }
    void setLastMatch(const Preset &preset) { m_kept = preset; }
    // The shifts of the shift combo: those the station uses, in their order.
    QStringList shiftItems() const;

    // The warning (day before today or a value missing) or the error about the clock
    // time; false when one was shown.
    bool checkSettings(const AdministrationSettings &settings) const;
    static QString invalidSettingsText();
    static QString invalidTimeText(const QString &typed);

    // --- step 1 -> step 2 ---------------------------------------------------------------
    enum class ListResult {
        Listed,                  // buttons exist; the MN lock is given back
        Refused,                 // MN held elsewhere (told); nothing opened
        NothingToGive,           // told; the MN lock stays until the page closes
        NoPreparations,          // PD_MedStell missing (told): an empty step 2
        Failed,                  // a table missing or unreadable (told)
    };
    ListResult openLists(const AdministrationSettings &settings);
    const MedButtonList &buttons() const { return m_buttons; }
    const AdministrationSettings &settings() const { return m_settings; }

    bool FillMedNachWorkTab();
    MedButtonList GenMedNachSelectButtons();
    // The validity test with the already-given test (range "B"), on the current work
    // record of the preparations.
    int WrongDB(const QString &fieldName) const;
    QString GetDosisStringMNach(const QString &dayString) const;
    QString GetBTNDosisString(const QString &dayString) const;

    struct Saved {
        int written = 0;
        int cancelledAbsent = 0;
        QStringList recordedElsewhere;   // given meanwhile on another terminal
        QStringList failed;              // with why
    };
    // One administration record per ticked button, written together under the table's
    // lock after a last look at what other terminals have recorded since the list was
    // built; an absent resident's preparation is cancelled instead.
    Saved SaveMedNach(const QList<int> &keys);

    static QString nothingToGiveText();
    static QString recordedElsewhereText(const QStringList &which);
    static QString failedText(const QStringList &which);
    // The reason of the cancellation of an absent resident's preparation.
    QString absentReason() const { return m_env.residentTerm + QStringLiteral(" ist Abwesend"); }

    // --- beyond: what is still open ---------------------------------------------------------
    struct Pending {
        QString timeName;
        int count = 0;
    };
    // For each administration time, the signed, valid preparations of `day` not yet given.
    QList<Pending> pendingCounts(const QDate &day);
    // The line step 1 shows about them: the times with doses still to give, or that
    // none are left.
    static QString pendingText(const QList<Pending> &counts);
    // A dose of `timeIndex` on `day` whose station window ended more than an hour before
    // `now`.
    bool isOverdue(int timeIndex, const QDate &day, const QDateTime &now) const;

    void close();

private:
    bool openPrepared(bool signedOnly);
    bool openGiven();
    void loadGivenKeys(data::Dataset &given, QSet<QString> *keys) const;
    bool writeAdministrations(const QList<int> &keys, Saved *saved);
    void cancelAbsent(int key, Saved *saved);

    const stations::Station *windows() const { return m_windows ? &*m_windows : m_env.station; }

    MedEnvironment m_env;
    // The station with its windows as last read, and the last window that matched: the
    // preset outlives the page, as the station's current window would.
    std::optional<stations::Station> m_windows;
    Preset m_kept;
    AdministrationSettings m_settings;
    std::shared_ptr<data::PxTable> m_prepared;
    std::shared_ptr<data::PxTable> m_given;
    std::shared_ptr<data::MemTable> m_preparedWork;
    std::shared_ptr<data::MemTable> m_givenWork;
    QSet<QString> m_givenKeys;
    MedButtonList m_buttons;
};

} // namespace trovix::medication
