#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class Dataset;
} // namespace trovix::data

namespace trovix::services {

class ServiceCatalogue;

// A protocol a service's options name (`Strg1`): its kind code and where its record goes.
struct FollowUpKind {
    QString code;          // "AN", "AR", "HY", "LA", "ST", "VE", "FI"
    QString fileName;      // empty for "FI": no record is written
    QString timeField;
    QString endField;      // empty: the protocol has no end time
    QString kindTextField;
};
// The first two characters of `Strg1`, in any case; nothing for another beginning.
std::optional<FollowUpKind> followUpKindOf(const QString &strg1);

// A VCL colour value (0x00BBGGRR, system colours 0xFF0000nn) as the main program names it:
// its standard identifier ("clMaroon"), otherwise "$" and eight lower-case hex digits.
QString ColorToText(quint32 colour);
QString ColorToText(const QColor &colour);

// The switches of a service's options that the follow-up record takes.
struct FollowUpSwitches {
    bool takeStart = false;        // KZ3
    bool takeEnd = false;          // KZ4, only with KZ3
    bool takeName = false;         // KZ5: the service name is the kind text
    QString defaultKindText;       // Strg2
};

// Follow-up records: a signed service whose catalogue options name a protocol writes
// that protocol's record by itself, once, when the service is first signed.
class FollowUpRecords {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        ServiceCatalogue *catalogue = nullptr;         // its copies of catalogue and options
        std::function<QString()> loginName;
        // The station's shift colour rule (ShiftColorOfName).
        std::function<QColor(const QString &shiftName)> shiftColorOfName;
        // The client's event log.
        std::function<void(const QString &text)> writeEvent;
    };

    static QString incompleteDataText()
    {
        return QStringLiteral("Fehler bei autom. Anlegen eines DS aus Leistungsnachweis wg. unvollst. Daten!");
    }

    explicit FollowUpRecords(Environment environment) : m_env(std::move(environment)) {}

    // After a service record was written (`posted` on it). `signerBefore` is the signer
    // the record had before this post: empty for a new record and for one just signed on
    // the history page; the signer itself for later posts of a signed record (its
    // information window, its cancellation mark), which create nothing, so that a
    // service has at most one follow-up record. True when a record was written.
    bool BtrPflegNachTABAfterPost(const data::Dataset &posted, const QString &signerBefore);

    // The kind code of service `service` (catalogue INTNR as text), empty for none; sets
    // switches() for it.
    QString FollowUpKindOfService(const QString &service);
    const FollowUpSwitches &switches() const { return m_switches; }

    // Appends the protocol record of `kind` (texts as BtrPflegNachTABAfterPost gathers
    // them: day "dd.MM.yyyy", start "hh:mm", duration in minutes). The start and end are
    // written as switches() say. False when nothing was written.
    bool CreateFollowUpRecord(const QString &resident, const QString &kind, const QString &day, const QString &start,
                              const QString &duration, const QString &kindText, const QString &shift,
                              const QString &shiftColour);

private:
    void writeEvent(const QString &text) const;

    Environment m_env;
    FollowUpSwitches m_switches;
};

} // namespace trovix::services
