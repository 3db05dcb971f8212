#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class Dataset;
class PxTable;
class RecordStamper;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
}

namespace trovix::users {
class Rights;
}

namespace trovix::services {

class ServiceCatalogue;

// One service record (Leistungsnachweis) as it is to be written. Fields left unset
// stay blank in the table.
struct ServiceRecord {
    int bnr = -1;
    QDate datum;
    QString kuerzel;
    std::optional<QTime> beginn;
    std::optional<int> anzahl;
    std::optional<int> lstnr;
    QString lstName;
    QString schicht;
    QString schichtColor;
    QString schichtIdx;
    QString verknuepf;
    std::optional<int> dauer;
    QString erledVon;            // empty: not signed
    std::optional<int> intLstNr;
    QString kbz;                 // the resident's short name
    QString individual;
    std::optional<int> grad;
};

// A resident button of the catalogue page: its key (resident INTNR) and hint (KBZ).
struct ResidentChoice {
    int intnr = -1;
    QString kbz;
};

// The service record table PD_PFLNachweis of the station folder and the three ways
// the pages write to it. Every record goes through append(): the sign-off checks run
// first, then the record is written whole through the engine's locked append, or, when
// a value does not fit its field, not at all and the user is told why.
class ServiceRecords {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        ServiceCatalogue *catalogue = nullptr;
        const users::Rights *rights = nullptr;           // qualification ranks
        shell::Messages *messages = nullptr;
        // The moment of saving, the login name and the current shift.
        const data::RecordStamper *stamper = nullptr;
        std::function<bool()> useAutoTimeEntry;          // terminal setting "UseAutoTimeEntry"
        // After a record was written (follow-up records of signed services), with the
        // signer it had before this post: empty for a new record and for one signed now.
        std::function<void(const data::Dataset &written, const QString &signerBefore)> afterPost;
    };

    enum class Appended { Signed, Unsigned, NotWritten };

    struct Saved {
        int written = 0;
        int unsignedCount = 0;   // written without signature after a refused sign-off
        int refused = 0;         // not written: a value did not fit, or the table refused
    };

    static QString fileName() { return QStringLiteral("PD_PFLNachweis.DB"); }

    explicit ServiceRecords(Environment environment);
    ~ServiceRecords();

    // Opens the table when it is not open; false, without a message, when the file is
    // not there or cannot be opened.
    bool open();
    bool isOpen() const;
    void close();
    data::PxTable *table() const { return m_table.get(); }

    // A record of the moment: today, the login name as author and signer, the current
    // shift, and the current time as start when "UseAutoTimeEntry" is on.
    ServiceRecord stampedRecord() const;

    // Sign-off checks (BtrPflegNachTABBeforePost): a refused record loses its signer and
    // the warning is shown.
    void BtrPflegNachTABBeforePost(ServiceRecord &record);
    // Checks, then writes. The table must be open (see open()).
    Appended append(ServiceRecord record);
    // A record of this table written elsewhere (signed on the history page): what
    // follows a written record runs for it too.
    void recordPosted(const data::Dataset &posted, const QString &signerBefore) const;

    // One record per chosen resident and chosen service (catalogue INTNR), residents
    // outer, both in the order given; services not in the catalogue are skipped.
    Saved SaveLstByCatalog(const QList<ResidentChoice> &residents, const QList<int> &serviceKeys);
    // One record per chosen row (INTNR) of the resident catalogue work table, which is
    // deleted from it once written.
    Saved SaveLstByBTRKatalog(data::Dataset &residentCatalogue, const QList<int> &keys);

    // The refusal of a text longer than its field; nothing is cut.
    static QString textTooLongText(const QString &fieldLabel, int length, int limit, const QString &serviceName);
    static QString notSavedText(const QString &serviceName);

private:
    bool write(const ServiceRecord &record, QString *message);

    Environment m_env;
    std::shared_ptr<data::PxTable> m_table;
};

} // namespace trovix::services
