#pragma once

#include "medication/medenvironment.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace trovix::data {
class Dataset;
class PxTable;
} // namespace trovix::data

namespace trovix::medication {

// The stock of a station that keeps one (KZ14): PD_MedBestand, one record per resident
// and medication. The preparation list tests whether a day's dose is in stock; a
// signed preparation and a given as-needed dose are deducted from it, each exactly
// once, however many terminals book the same stock at the same moment.
class MedStock {
public:
    explicit MedStock(const MedEnvironment &env);
    ~MedStock();

    // --- the stock test ------------------------------------------------------------
    // Reads the stock once, for the many tests of one build; false (and every test
    // failing) when the table is missing or cannot be read.
    bool load();
    bool isLoaded() const { return m_loaded; }
    // StockSufficient: false unless resident, medication and day are given and the
    // amount is not 0; true when the stock record exists and holds at least the amount.
    // A stock value that is damaged (not a number, beyond kMaxAmount) never suffices.
    bool StockSufficient(const QString &bnr, const QString &medId, const QString &day, double amount) const;
    static bool isSoundStock(double value);
    static QString noStockTableText()
    {
        return QStringLiteral("Die Datei Medikamentenbestand (PD_MedBestand) wurde nicht gefunden; der Bestand wurde "
                              "nicht gebucht.");
    }

    // --- booking --------------------------------------------------------------------
    enum class Booking {
        Booked,
        AlreadyBooked,     // another terminal (or an earlier save) booked the record
        NotBookable,       // unsigned, cancelled, without resident or medication, no amount
        NoStockRecord,
        NoStockTable,
        DamagedStock,      // the stock record's value is not one to compute with
        Failed,            // the tables could not be written; nothing changed
    };
    // The amount a record is to deduct, read from the record as it is under its lock;
    // nothing when it is not to be booked.
    using AmountOf = std::function<std::optional<double>(const data::Dataset &record)>;

    // Books the current record of `records` once: the record is locked and read again,
    // BestandGebucht re-checked, then the stock record is locked and read again, reduced
    // by the amount and stamped with the login and the record's day and time, and only
    // then is the record marked booked. Should the mark fail, the deduction is put back.
    // Only with stock management; `what` names the record in messages.
    Booking bookOnce(data::PxTable &records, const AmountOf &amountOf, QString *message = nullptr);

    void close();

private:
    struct Found {
        bool present = false;
        double bestand = 0;
    };
    static qint64 keyOf(int bnr, int medId) { return (qint64(bnr) << 32) | quint32(medId); }
    bool openForBooking(QString *message);
    bool deduct(data::Dataset &record, int bnr, int medId, double amount, Booking *result, QString *message);

    MedEnvironment m_env;
    QHash<qint64, Found> m_snapshot;
    bool m_loaded = false;
    std::shared_ptr<data::PxTable> m_table;
};

// Counts a booking of the record `name`, and keeps for the nurse a stock that could
// not be booked (damaged, no stock table, or the tables could not be written) with why.
void noteBooking(MedStock::Booking booking, const QString &name, const QString &why, int *booked,
                 QStringList *notBooked);

} // namespace trovix::medication
