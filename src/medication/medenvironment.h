#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class WorkLocks;
} // namespace trovix::data

namespace trovix::stations {
class Station;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::residents {
class ResidentList;
}

namespace trovix::medication {

// A resident of the station's list as the medication lists take him.
struct StationResident {
    int intnr = -1;           // what the tables store in BNR
    QString kbz;
};

// The active residents of the list, in list order (rebuilt, active filter applied).
QList<StationResident> stationResidents(residents::ResidentList &list);

// The progress window of a long build: opened with a title and a maximum, stepped,
// closed. Any of them may be left empty.
struct Progress {
    std::function<void(const QString &title, int maximum)> open;
    std::function<void(int position)> step;
    std::function<void()> close;
};

// What the medication pages work with: the session's tables, the station record (KZ13
// presence check, KZ14 stock, KZ18 cancelling, windows and shifts), the messages, the
// station's work locks (switched by LockNachweise), the login and the settings.
struct MedEnvironment {
    data::DatabaseSession *session = nullptr;
    const stations::Station *station = nullptr;
    shell::Messages *messages = nullptr;
    data::WorkLocks *locks = nullptr;
    QString loginName;
    QString residentTerm = QStringLiteral("Betreuter");          // Cap9
    bool useStrongMedCheck = false;
    bool useContinueQuestion = false;
    std::function<QList<StationResident>()> residents;
    std::function<bool(int intnr, const QDate &day)> isPresent;  // asked only with KZ13
    std::function<void(const QString &text)> writeEvent;         // the event log
    // The reason dialog of a cancellation from a history page.
    std::function<std::optional<QString>()> askStornoReason;
    Progress progress;
    // How long a booking or signature waits for a record that another terminal is
    // writing at that moment.
    int recordWaitMs = 5000;

    bool kz(int number) const;
    bool stockManaged() const { return kz(14); }
    // The presence test: always true without KZ13.
    bool present(int intnr, const QDate &day) const;
    void event(const QString &text) const;
};

} // namespace trovix::medication
