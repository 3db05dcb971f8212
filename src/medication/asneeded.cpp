/*
 * Offers the as-needed orders of a day as buttons and records the ticked ones as given. The orders
 * are copied into a work table, the buttons are made from it, and saving finds each order there
 * again by its INTNR, which is the button's key. Building the buttons must therefore come before
 * saving, and it also keeps the settings whose day, clock time and shift go into the records. Each
 * dose is checked against the order's maxima, posted, and then booked from stock before the next
 * key is handled.
 */
#include "medication/asneeded.h"

#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "medication/orders.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

#include <QHash>
#include <QScopeGuard>

namespace trovix::medication {

using services::flagOf;
using services::intOf;
using services::textOf;

QString AsNeeded::noneText()
{
    return QStringLiteral("Es wurden keine Bedarfsmedikamente entsprechend der Vorgaben gefunden.");
}

QString AsNeeded::notRecordedText(const QStringList &which)
{
    return QStringLiteral("Folgende Bedarfsmedikamente wurden nicht erfasst:\n") + which.join(QLatin1Char('\n'));
}

AsNeeded::AsNeeded(MedEnvironment env) : m_env(std::move(env)), m_stock(m_env) {}

AsNeeded::~AsNeeded()
{
    close();
}

// The work table is closed but its pointer is kept, so saving tests isOpen as well as the pointer.
// The administration table is let go and opened afresh by openGiven.
void AsNeeded::close()
{
    if (m_work)
        m_work->close();
    if (m_given)
        m_given->close();
    m_given.reset();
    m_stock.close();
}

bool AsNeeded::BuildAsNeededList(const QDate &day)
{
    m_work = m_env.session->workTable(kAsNeededWorkName);
    m_work->close();
    if (!tableExists(m_env, kOrders)) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::missingFileText(kOrders.content));
        return false;
    }
    // Maps the resident number to KBZ. An order whose resident is not in this map gets no KBZ
    // below and so never becomes a button.
    QHash<int, QString> kbzOf;
    if (m_env.residents) {
        for (const StationResident &r : m_env.residents())
            kbzOf.insert(r.intnr, r.kbz);
    }
    QStringList problems;
    QString message;
    // Set only once the whole copy loop has run. The callback returns early on a failed filter,
    // open, append or post, and the result of lookup alone would not show that.
    bool filled = false;
    const bool read = m_env.session->lookup(
        data::DatabaseSession::Folder::Station, kOrders.fileName,
        [&](data::PxTable &orders) {
            if (!orders.setFilter(asNeededOrderFilter())) {
                message = orders.lastError();
                return;
            }
            orders.setFiltered(true);
            data::FieldList fields = orders.fields();
            // An orders table of another variant may carry these fields itself: they
            // then take the resident list's values.
            int kbzField = data::indexOfField(fields, u"KBZ");
            // Missing fields are appended at the end, so index i means the same field in the order
            // record and in the work table. With 40 order fields, KBZ gets index 40 and Abwesend
            // 41, and the copy loop fills 0 to 39.
            if (kbzField < 0) {
                fields.append({QStringLiteral("KBZ"), data::FieldType::Alpha, 80});
                kbzField = int(fields.size()) - 1;
            }
            int absentField = data::indexOfField(fields, u"Abwesend");
            if (absentField < 0) {
                fields.append({QStringLiteral("Abwesend"), data::FieldType::Logical, 0});
                absentField = int(fields.size()) - 1;
            }
            m_work->setFields(fields);
            if (!m_work->open())
                return;
            for (bool ok = orders.first(); ok; ok = orders.next()) {
                const OrderWindow window = orderWindow(orders, day);
                const std::optional<int> bnr = intOf(orders.value(u"BNR"));
                // Tested before the window check, so damaged dates are reported even when the
                // order is then left out. Orders of residents outside the list are not reported.
                if (window.damaged && bnr && kbzOf.contains(*bnr))
                    problems << damagedDatesText(kbzOf.value(*bnr), textOf(orders, u"Medikament"));
                if (!window.inside)
                    continue;
                const data::Record values = orders.record();
                if (!m_work->append())
                    return;
                for (int i = 0; i < values.size(); ++i)
                    m_work->setValue(i, values.at(i));
                // Cleared first because the orders table may have brought a KBZ of its own.
                // Without this, an order of a resident outside the list would keep that value and
                // be offered.
                m_work->setValue(kbzField, data::Value());
                if (bnr && kbzOf.contains(*bnr)) {
                    m_work->setValue(kbzField, kbzOf.value(*bnr));
                    m_work->setValue(absentField, !m_env.present(*bnr, day));
                }
                if (!m_work->post())
                    return;
            }
            filled = true;
        },
        &message, kOrders.content, data::DatabaseSession::Access::ReadOnly);
    if (!read || !filled) {
        // The cause may lie with the orders table or with the work table, so both error texts go
        // into the event; the user sees only the general message.
        m_env.event(programName() + QStringLiteral(": ") + message + m_work->lastError());
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::cannotOpenText(kOrders.content), 10000);
        return false;
    }
    m_work->addIndex(QStringLiteral("KB"), {QStringLiteral("KBZ")});
    m_work->addIndex(QStringLiteral("Med"), {QStringLiteral("Medikament")});
    if (!problems.isEmpty() && m_env.messages)
        m_env.messages->info(problems.join(QLatin1Char('\n')), 10000);
    return true;
}

// Starts the list with the "all" button, which is the only item left if building the work table
// fails. The settings are kept for the later save.
MedButtonList AsNeeded::GenMedBedarfSelectButtons(const AdministrationSettings &settings)
{
    m_settings = settings;
    m_buttons = MedButtonList{grids::Range::MedsToGive, {allButton()}};
    if (!BuildAsNeededList(settings.day))
        return m_buttons;
    data::MemTable &work = *m_work;
    // The order by KBZ keeps a resident's orders together, which the group break below relies on.
    work.setIndexName(QStringLiteral("KB"));
    int previous = -1;
    for (bool ok = work.first(); ok; ok = work.next()) {
        const QString kbz = textOf(work, u"KBZ");
        const QString medikament = textOf(work, u"Medikament");
        const int bnr = intOf(work.value(u"BNR")).value_or(-1);
        if (kbz.isEmpty() || medikament.isEmpty() || !m_env.present(bnr, settings.day))
            continue;
        const QString unit = textOf(work, u"Einheit");
        MedButtonItem item;
        // An order without a readable INTNR gets the key -1, which saving skips.
        item.key = intOf(work.value(u"INTNR")).value_or(-1);
        item.bnr = bnr;
        item.hint = kbz;
        item.label = kbz + QLatin1Char('\n') + medikament + QStringLiteral(" (")
                     + (unit.isEmpty() ? QStringLiteral("?") : unit) + QStringLiteral(")\n")
                     + QStringLiteral("bei Bedarf: ") + textOf(work, u"Morgens");
        item.value = textOf(work, u"Morgens");
        item.narcotic = flagOf(work, u"BTM");
        // The list already holds the "all" button, so the first medication never starts a new
        // group. For the residents 5, 5, 8 the sizes are 1, 2, 3 and only the third medication
        // gets a break.
        item.groupBreak = m_buttons.items.size() > 1 && bnr != previous;
        previous = bnr;
        m_buttons.items.append(item);
    }
    return m_buttons;
}

// A maximum of 0 counts as no maximum, just like a text that is no plain number; otherwise each
// dose would raise the question.
AsNeeded::Limits AsNeeded::limitsOf(const data::Dataset &order)
{
    Limits limits;
    const QString perAdministration = textOf(order, u"Mittags");
    const QString perDay = textOf(order, u"Abends");
    if (isPlainNumber(perAdministration) && DoseToNumber(perAdministration) > 0)
        limits.perAdministration = DoseToNumber(perAdministration);
    if (isPlainNumber(perDay) && DoseToNumber(perDay) > 0)
        limits.perDay = DoseToNumber(perDay);
    return limits;
}

// Sums over the records the table's filter lets through, so the day filter from openGiven must be
// active. It moves the cursor of the table and so has to run before the new record is appended.
double AsNeeded::givenToday(data::PxTable &given, int orderIntnr, int bnr) const
{
    double sum = 0;
    for (bool ok = given.first(); ok; ok = given.next()) {
        if (flagOf(given, u"BeiBedarf") && textOf(given, u"STORNOID").isEmpty()
            && intOf(given.value(u"INTVERORDNR")) == orderIntnr && intOf(given.value(u"BNR")) == bnr)
            sum += DoseToNumber(textOf(given, u"Dosis"));
    }
    return sum;
}

// Reaching a maximum is allowed, passing it is not. With a daily maximum of 4 and a dose of 1, 3
// already given makes 4 and asks nothing, while 4 already given makes 5 and asks. Both maxima can
// be passed at once, and the question then names both.
QString AsNeeded::limitQuestion(const QString &kbz, const QString &medication, const QString &unit, double dose,
                                double given, const Limits &limits)
{
    // The unit carries its own leading blank, so an order without a unit leaves no gap after the
    // figures.
    const QString u = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    QStringList parts;
    if (limits.perAdministration && dose > *limits.perAdministration)
        parts << QStringLiteral("Die Gabe von ") + amountText(dose) + u
                     + QStringLiteral(" ist mehr als die verordnete Höchstmenge pro Gabe (")
                     + amountText(*limits.perAdministration) + u + QStringLiteral(").");
    if (limits.perDay && given + dose > *limits.perDay)
        parts << QStringLiteral("Heute wurden bereits ") + amountText(given) + u
                     + QStringLiteral(" gegeben; mit dieser Gabe wären es ") + amountText(given + dose) + u
                     + QStringLiteral(", verordnet sind höchstens ") + amountText(*limits.perDay) + u
                     + QStringLiteral(" am Tag.");
    if (parts.isEmpty())
        return {};
    return recordName(kbz, medication) + QStringLiteral(":\n") + parts.join(QLatin1Char('\n'))
           + QStringLiteral("\nMöchten Sie die Gabe trotzdem erfassen?");
}

// An open table is reused, but the filter is set on each call because the day may have changed
// since the last save.
bool AsNeeded::openGiven()
{
    if (!m_given || !m_given->isOpen())
        m_given = openTable(m_env, kGiven);
    if (!m_given)
        return false;
    // The day's records: the one just posted stays in view for its booking, and the
    // maxima count from them.
    if (!m_given->setFilter(dayFilter(m_settings.day)))
        return false;
    m_given->setFiltered(true);
    return true;
}

MedStock::Booking AsNeeded::BookAsNeededStock(data::PxTable &given, QString *message)
{
    // The callback gives the amount to deduct. It returns nothing for a record not flagged as
    // given as needed or with a dose that is no plain number.
    return m_stock.bookOnce(
        given,
        [](const data::Dataset &r) -> std::optional<double> {
            const QString dose = textOf(r, u"Dosis");
            if (!flagOf(r, u"BeiBedarf") || !isPlainNumber(dose))
                return std::nullopt;
            return DoseToNumber(dose);
        },
        message);
}

// Handles the keys one after the other, so a declined or failed order does not stop the ones after
// it. Nothing is recorded if the clock time is invalid or the work table is not open.
AsNeeded::Saved AsNeeded::SaveBedarfsMedNach(const QList<int> &keys)
{
    Saved saved;
    if (keys.isEmpty() || !m_work || !m_work->isOpen())
        return saved;
    const std::optional<QTime> clock = m_settings.clock();
    if (!clock) {
        if (m_env.messages)
            m_env.messages->error(MedAdministration::invalidTimeText(m_settings.clockText));
        return saved;
    }
    if (!openGiven())
        return saved;
    // Closes the stock on each way out of the loop. The administration table stays open until
    // close is called.
    const auto closing = qScopeGuard([this] { m_stock.close(); });
    for (int key : keys) {
        if (key == -1 || !m_work->locate(QStringLiteral("INTNR"), key))
            continue;
        // Refers to the record locate has just found, so the work table must not be moved until
        // this key is finished.
        const data::MemTable &o = *m_work;
        const int bnr = intOf(o.value(u"BNR")).value_or(-1);
        const QString kbz = textOf(o, u"KBZ");
        const QString medikament = textOf(o, u"Medikament");
        const QString dose = textOf(o, u"Morgens");
        const QString name = recordName(kbz, medikament) + QStringLiteral(" (") + dose + QLatin1Char(')');
        const QString question = limitQuestion(kbz, medikament, textOf(o, u"Einheit"), DoseToNumber(dose),
                                               givenToday(*m_given, key, bnr), limitsOf(o));
        // Without a message service nobody can confirm the dose, so an order over its maximum
        // counts as declined.
        if (!question.isEmpty()
            && (!m_env.messages || m_env.messages->question(question, shell::ResultNo, 10000) != shell::ResultYes)) {
            saved.declined << name;
            continue;
        }
        bool badMedId = false;
        const std::optional<int> medId = medIdOf(o, &badMedId);
        data::RecordStamp stamp;
        // The record carries the chosen administration day with the typed clock time, not the
        // moment of saving.
        stamp.now = QDateTime(m_settings.day, *clock);
        stamp.residentNumber = bnr;
        stamp.loginName = m_env.loginName;
        stamp.shiftName = m_settings.shift;
        stamp.shiftColor = m_settings.timeCode();
        data::PxTable &g = *m_given;
        // The chain stops at the first step that fails, and post comes last, so a partly filled
        // record is not posted. MedID and Einheit are left unset when the order has none, without
        // making the chain fail.
        const bool written = g.append() && data::stampNewRecord(g, stamp) && g.setValue(u"KBZ", kbz)
                             && g.setValue(u"INTVERORDNR", key)
                             && (!medId || g.setValue(u"MedID", *medId)) && g.setValue(u"MEDIKAMENT", medikament)
                             && g.setValue(u"BTM", flagOf(o, u"BTM"))
                             && (textOf(o, u"Einheit").isEmpty() || g.setValue(u"Einheit", textOf(o, u"Einheit")))
                             && g.setValue(u"Dosis", dose) && g.setValue(u"BeiBedarf", true)
                             && g.setValue(u"ERLEDVON", m_env.loginName) && g.post();
        if (!written) {
            saved.failed << name + QStringLiteral(": ") + data::DatabaseSession::userText(g.lastError());
            // Drops the unposted record, so that the next key can append its own. The error text
            // is taken before this.
            g.cancel();
            continue;
        }
        ++saved.written;
        if (badMedId)
            saved.notBooked << name + QStringLiteral(": ") + badMedIdText(kbz, medikament, textOf(o, u"MedID"));
        QString why;
        // Booking works on the current record of g, so nothing may move that table between the
        // post and this call. A booking that fails is listed, but the administration record stays.
        noteBooking(BookAsNeededStock(g, &why), name, why, &saved.booked, &saved.notBooked);
    }
    // The results are gathered and told after the loop, so only the questions about maxima
    // interrupt the saving.
    if (m_env.messages) {
        if (!saved.declined.isEmpty())
            m_env.messages->info(notRecordedText(saved.declined), 10000);
        if (!saved.failed.isEmpty())
            m_env.messages->error(notRecordedText(saved.failed), 10000);
        if (!saved.notBooked.isEmpty())
            m_env.messages->error(QStringLiteral("Der Bestand folgender Medikamente konnte nicht gebucht werden:\n")
                                      + saved.notBooked.join(QLatin1Char('\n')),
                                  10000);
    }
    return saved;
}

} // namespace trovix::medication
