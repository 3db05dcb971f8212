/*
 * Tests doses against a station's stock and deducts booked ones from it. For the tests, load()
 * copies the stock table into m_snapshot, and StockSufficient() answers from that copy alone.
 * Bookings work on m_table, opened at the first one and read again under lock each time:
 * bookOnce() locks the source record, has deduct() reduce the stock, then marks the source record.
 * Bookings do not change the snapshot, so a test sees them only after another load().
 */
#include "medication/stock.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "medication/dosage.h"
#include "medication/medtables.h"
#include "services/fieldvalues.h"

#include <cmath>

namespace trovix::medication {

using services::dateOf;
using services::flagOf;
using services::intOf;
using services::textOf;
using services::timeOf;

namespace {

// A Bestand that is blank, or text that is no number, reads as NaN: it never suffices.
double stockValue(const data::Value &v)
{
    if (data::isNull(v))
        return std::nan("");
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : std::nan("");
}

} // namespace

MedStock::MedStock(const MedEnvironment &env) : m_env(env) {}

MedStock::~MedStock()
{
    close();
}

void MedStock::close()
{
    if (m_table)
        m_table->close();
    m_table.reset();
    m_snapshot.clear();
    m_loaded = false;
}

// NaN from stockValue() fails the finite test. The limit applies in both directions, so a negative
// stock is still sound: 2 in stock less 3 is booked as -1.
bool MedStock::isSoundStock(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxAmount;
}

bool MedStock::load()
{
    // Emptied before anything can fail, so a failed load leaves no older entries and m_loaded
    // makes each test answer false.
    m_snapshot.clear();
    m_loaded = false;
    if (!tableExists(m_env, kStock))
        return false;
    QString message;
    m_loaded = m_env.session->lookup(
        data::DatabaseSession::Folder::Station, kStock.fileName,
        [this](data::PxTable &stock) {
            for (bool ok = stock.first(); ok; ok = stock.next()) {
                const std::optional<int> bnr = intOf(stock.value(u"BNR"));
                const std::optional<int> med = intOf(stock.value(u"MedID"));
                // Where two records share a resident and medication, the first one read counts;
                // records without a usable number in either field are skipped.
                if (!bnr || !med || m_snapshot.contains(keyOf(*bnr, *med)))
                    continue;
                // A damaged Bestand is stored as NaN, not dropped; isSoundStock() turns it away at
                // the test.
                m_snapshot.insert(keyOf(*bnr, *med), {true, stockValue(stock.value(u"Bestand"))});
            }
        },
        &message, kStock.content, data::DatabaseSession::Access::ReadOnly);
    if (!m_loaded)
        m_env.event(QStringLiteral("Medikamentenbestand: ") + message);
    return m_loaded;
}

bool MedStock::StockSufficient(const QString &bnr, const QString &medId, const QString &day, double amount) const
{
    // The day only has to be given; it plays no part in the lookup.
    if (bnr.trimmed().isEmpty() || medId.trimmed().isEmpty() || day.trimmed().isEmpty() || amount == 0
        || !m_loaded)
        return false;
    const std::optional<int> b = intOf(bnr);
    const std::optional<int> m = intOf(medId);
    if (!b || !m)
        return false;
    const auto it = m_snapshot.constFind(keyOf(*b, *m));
    // Equal is enough: with 10 in stock an amount of 10 passes and 10.5 does not.
    return it != m_snapshot.cend() && isSoundStock(it->bestand) && amount <= it->bestand;
}

// Reuses the open table from one booking to the next. A missing table returns false without a
// message, which is why bookOnce() tests for it beforehand.
bool MedStock::openForBooking(QString *message)
{
    if (m_table && m_table->isOpen())
        return true;
    if (!tableExists(m_env, kStock))
        return false;
    m_table = openTable(m_env, kStock, false);
    if (!m_table && message)
        *message = data::DatabaseSession::cannotOpenText(kStock.content);
    return m_table != nullptr;
}

MedStock::Booking MedStock::bookOnce(data::PxTable &records, const AmountOf &amountOf, QString *message)
{
    if (!m_env.stockManaged())
        return Booking::NotBookable;
    // The amount is read without a lock here, merely to tell whether there was anything to book: a
    // record without one stays NotBookable, and noteBooking() then does not report it.
    if (!tableExists(m_env, kStock))
        return amountOf(records) ? Booking::NoStockTable : Booking::NotBookable;
    if (!openForBooking(message))
        return Booking::Failed;
    // The record first: while this terminal holds it, no other can book it, and what it
    // reads now is what the others wrote.
    if (!records.edit()) {
        if (message)
            *message = data::DatabaseSession::userText(records.lastError());
        return Booking::Failed;
    }
    const bool booked = flagOf(records, u"BestandGebucht");
    const std::optional<int> bnr = intOf(records.value(u"BNR"));
    const std::optional<int> medId = intOf(records.value(u"MedID"));
    const std::optional<double> amount = amountOf(records);
    if (booked) {
        records.cancel();
        return Booking::AlreadyBooked;
    }
    // Checked under the lock: an empty ErledVon means unsigned, a filled STORNOID cancelled. Each
    // way out from here on must cancel or post the record, or its lock would stay held.
    if (textOf(records, u"ErledVon").isEmpty() || !textOf(records, u"STORNOID").isEmpty() || !bnr || !medId
        || !amount) {
        records.cancel();
        return Booking::NotBookable;
    }
    Booking result = Booking::Failed;
    if (!deduct(records, *bnr, *medId, *amount, &result, message)) {
        records.cancel();
        return result;
    }
    // The stock is already posted at this point, so a failure in either call has to be undone
    // below.
    if (records.setValue(u"BestandGebucht", true) && records.post())
        return Booking::Booked;
    // The stock is reduced but the record could not say so: put the amount back, or a
    // later booking would deduct it a second time.
    const QString why = records.lastError();
    records.cancel();
    Booking undo = Booking::Failed;
    QString undoMessage;
    // The negated amount adds back: 10 less 2 was posted as 8, and 8 - (-2) gives 10. Since
    // deduct() reads the stock again, a booking made elsewhere in between is kept: if 8 has become
    // 5, the result is 7.
    const bool restored = deduct(records, *bnr, *medId, -*amount, &undo, &undoMessage);
    m_env.event(QStringLiteral("Medikamentenbestand: Buchung nicht vermerkt (%1), Abzug %2")
                    .arg(why, restored ? QStringLiteral("zurückgenommen") : QStringLiteral("NICHT zurückgenommen")));
    if (message)
        *message = data::DatabaseSession::userText(why)
                   + (restored ? QString()
                               : QStringLiteral(" Der Bestand wurde trotzdem verringert; bitte den Bestand prüfen."));
    return Booking::Failed;
}

// Reduces the stock record of resident and medication by `amount` (a negative amount
// puts it back), stamped with the login and the day and time of `record`.
bool MedStock::deduct(data::Dataset &record, int bnr, int medId, double amount, Booking *result, QString *message)
{
    // Needs a successful openForBooking() beforehand, as m_table is used without a test.
    data::PxTable &stock = *m_table;
    if (!stock.locate({QStringLiteral("BNR"), QStringLiteral("MedID")}, {bnr, medId}, {true, false})) {
        // A failed search with no error text means that the record does not exist; that is
        // reported as NoStockRecord, without a message.
        if (!stock.lastError().isEmpty()) {
            if (message)
                *message = data::DatabaseSession::userText(stock.lastError());
            *result = Booking::Failed;
        } else {
            *result = Booking::NoStockRecord;
        }
        return false;
    }
    if (!stock.edit()) {
        if (message)
            *message = data::DatabaseSession::userText(stock.lastError());
        *result = Booking::Failed;
        return false;
    }
    // Read after edit(), so the calculation starts from the value held under the lock and not from
    // the snapshot.
    const double before = stockValue(stock.value(u"Bestand"));
    const double after = before - amount;
    // Both values are tested, because a sound stock can still leave the permitted range through
    // the amount.
    if (!isSoundStock(before) || !isSoundStock(after)) {
        stock.cancel();
        *result = Booking::DamagedStock;
        if (message)
            *message = QStringLiteral("Der Bestand (%1) ist keine gültige Menge; bitte den Bestand in der "
                                      "Verwaltung prüfen.")
                           .arg(textOf(stock, u"Bestand"));
        return false;
    }
    const QDate day = dateOf(record.value(u"DATUM"));
    const QTime time = timeOf(record.value(u"Zeit")).time;
    // The chain stops at the first failure, so post() runs only when all four fields were set;
    // otherwise the cancel below discards the partial change.
    if (!stock.setValue(u"Kuerzel", m_env.loginName) || !setDayField(stock, u"Datum", day)
        || !setTimeField(stock, u"Zeit", time) || !stock.setValue(u"Bestand", after) || !stock.post()) {
        if (message)
            *message = data::DatabaseSession::userText(stock.lastError());
        stock.cancel();
        *result = Booking::Failed;
        return false;
    }
    *result = Booking::Booked;
    return true;
}

// AlreadyBooked, NotBookable and NoStockRecord are passed over: neither counted nor listed. The
// two pointers are used without a test and must not be null.
void noteBooking(MedStock::Booking booking, const QString &name, const QString &why, int *booked,
                 QStringList *notBooked)
{
    if (booking == MedStock::Booking::Booked)
        ++*booked;
    else if (booking == MedStock::Booking::Failed || booking == MedStock::Booking::DamagedStock)
        *notBooked << name + QStringLiteral(": ") + why;
    else if (booking == MedStock::Booking::NoStockTable)
        *notBooked << name + QStringLiteral(": ") + MedStock::noStockTableText();
}

} // namespace trovix::medication
