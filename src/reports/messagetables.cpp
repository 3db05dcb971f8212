/*
 * Converts rows of the three message tables into MessageRecord values and back, and builds the
 * filter texts that decide which rows a user sees or has counted. readMessage and messageRecord
 * mirror each other field by field except for INTNR, which appendMessages fills in just before the
 * write where the table does not number by itself. DeliveryKey pairs the outbox and inbox copies
 * of one delivery. The functions keep no state between calls, but appendMessages moves the cursor
 * of the table it is given and changes its filter.
 */
#include "reports/messagetables.h"

#include "data/filter.h"
#include "data/paradox/pxtable.h"


namespace trovix::reports {

using data::Value;

namespace msgtables {

QString outboxFile() { return QStringLiteral("GP_SENDLOG.DB"); }
QString inboxFile() { return QStringLiteral("GP_RECLOG.DB"); }
QString doneLogFile() { return QStringLiteral("GP_ERLEDLOG.DB"); }
QStringList allFiles() { return {outboxFile(), inboxFile(), doneLogFile()}; }


QString dateIndexName() { return QStringLiteral("Datum"); }
QString dateField() { return QStringLiteral("Datum_Zeit"); }

} // namespace msgtables

QString messageTimeText(const QDateTime &at)
{
    return at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

QString messageTimeKey(const QDateTime &at)
{
    return at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

// Only the digits 0 to 9 count, after outer blanks are cut: " 42 " is numeric, while "-5", "4 2"
// and an empty text are not. DeliveryKey relies on this to choose between comparing numbers and
// comparing times.
bool isNumericNumber(const QString &number)
{
    const QString t = number.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

namespace {

QString textOf(const data::Dataset &t, QStringView field)
{
    const Value v = t.value(field);
    return data::isNull(v) ? QString() : v.toString();
}

bool boolOf(const data::Dataset &t, QStringView field)
{
    const Value v = t.value(field);
    return !data::isNull(v) && v.toBool();
}

QDateTime stampOf(const data::Dataset &t, QStringView field)
{
    const Value v = t.value(field);
    if (data::isNull(v))
        return {};
    // A field holding a bare date becomes midnight of that day, so callers can treat both kinds of
    // field alike.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// Adds no brackets of its own. A caller that joins the result with "and" must bracket it, or the
// condition would bind to the last term alone.
QString orTerms(const QString &field, const QStringList &values)
{
    QStringList terms;
    for (const QString &v : values)
        terms << field + u'=' + data::quotedFilterText(v);
    return terms.join(QStringLiteral(" or "));
}

} // namespace

MessageRecord readMessage(const data::Dataset &t, bool withMemo)
{
    MessageRecord m;
    const Value key = t.value(u"INTNR");
    m.intnr = data::isNull(key) ? -1 : key.toInt();
    m.sent = stampOf(t, u"Datum_Zeit");
    m.von = textOf(t, u"VON");
    m.an = textOf(t, u"AN");
    m.betreff = textOf(t, u"BETREFF");
    if (withMemo)
        m.memo = textOf(t, u"MEMOTEXT");
    m.btrStatus = boolOf(t, u"BTRSTATUS");
    m.btrNavo = textOf(t, u"BTRNAVO");
    m.schichtStatus = boolOf(t, u"SCHICHTSTATUS");
    m.schicht = textOf(t, u"SCHICHT");
    m.number = textOf(t, u"SCHICHTCOLOR");
    m.gelesen = boolOf(t, u"GELESEN");
    m.erledigt = boolOf(t, u"ERLEDIGT");
    m.erledDurch = textOf(t, u"ERLEDDURCH");
    m.erledAm = stampOf(t, u"ERLEDAM");
    m.x = textOf(t, u"X");
    return m;
}

data::Record messageRecord(const data::Dataset &t, const MessageRecord &m)
{
    data::Record r(t.fields().size());
    auto set = [&](QStringView field, const Value &v) {
        const int i = t.fieldIndex(field);
        if (i >= 0)
            r[i] = v;
    };
    // Empty texts and invalid times are stored as null. textOf and stampOf turn null back into the
    // same empty values, so a record survives being written and read again.
    auto text = [](const QString &s) { return s.isEmpty() ? Value() : Value(s); };
    auto stamp = [](const QDateTime &d) { return d.isValid() ? Value(d) : Value(); };
    set(u"Datum_Zeit", stamp(m.sent));
    set(u"VON", text(m.von));
    set(u"AN", text(m.an));
    set(u"BETREFF", text(m.betreff));
    set(u"MEMOTEXT", text(m.memo));
    set(u"BTRSTATUS", m.btrStatus);
    set(u"BTRNAVO", text(m.btrNavo));
    set(u"SCHICHTSTATUS", m.schichtStatus);
    set(u"SCHICHT", text(m.schicht));
    set(u"SCHICHTCOLOR", text(m.number));
    set(u"GELESEN", m.gelesen);
    set(u"ERLEDIGT", m.erledigt);
    set(u"ERLEDDURCH", text(m.erledDurch));
    set(u"ERLEDAM", stamp(m.erledAm));
    set(u"X", text(m.x));
    return r;
}

DeliveryKey DeliveryKey::of(const MessageRecord &m)
{
    return {m.von, m.an, m.number.trimmed(), messageTimeKey(m.sent)};
}

// Sender and recipient must be equal character by character. A numeric number then decides alone:
// 4711 matches " 4711 " even if the times differ. Without one, the times must agree to the second,
// so 14:07:09 does not match 14:07:10.
bool DeliveryKey::matches(const MessageRecord &m) const
{
    if (m.von != von || m.an != an)
        return false;
    if (isNumericNumber(number))
        return m.number.trimmed() == number;
    return messageTimeKey(m.sent) == sentKey;
}

ViewFilters ViewFilters::build(const QString &loginName, const QString &shortSign, const QString &shiftName)
{
    QStringList inboxTo;
    if (!shiftName.isEmpty())
        inboxTo << shiftName;
    inboxTo << loginName;
    // Copied before "alle" is added below: a message to everyone appears in a user's done log only
    // if that user sent it or marked it done.
    QStringList doneTo = inboxTo;
    QStringList from = {loginName};
    QStringList doneBy = {loginName};
    if (!shortSign.isEmpty()) {
        inboxTo << shortSign;
        doneTo << shortSign;
        from << shortSign;
        doneBy << shortSign;
    }
    inboxTo << QStringLiteral("alle");
    ViewFilters f;
    f.outbox = QStringLiteral("(") + orTerms(QStringLiteral("VON"), from) + QStringLiteral(") and Erledigt<>'TRUE'");
    f.inbox = QStringLiteral("(") + orTerms(QStringLiteral("AN"), inboxTo) + QStringLiteral(") and Erledigt<>'TRUE'");
    // The terms are all joined by "or", so no brackets are needed, and there is no Erledigt
    // condition here.
    f.doneLog = orTerms(QStringLiteral("VON"), from) + QStringLiteral(" or ") + orTerms(QStringLiteral("AN"), doneTo)
                + QStringLiteral(" or ") + orTerms(QStringLiteral("ErledDurch"), doneBy);
    return f;
}

// The inbox view also takes the short sign, so it can list more rows than this filter counts.
QString countFilter(const QString &loginName, const QString &shiftName)
{
    QStringList to = {loginName};
    if (!shiftName.isEmpty())
        to << shiftName;
    to << QStringLiteral("alle");
    return QStringLiteral("(") + orTerms(QStringLiteral("AN"), to) + QStringLiteral(") and Erledigt<>'TRUE'");
}

bool appendMessages(data::PxTable &table, QList<data::Record> records, QString *error)
{
    if (records.isEmpty())
        return true;
    const int key = table.fieldIndex(u"INTNR");
    const bool drawKeys = key >= 0 && table.fields().at(key).type != data::FieldType::AutoInc;
    for (int attempt = 0;; ++attempt) {
        if (drawKeys) {
            int next = 1;
            // Rows hidden by a filter still occupy their INTNR, so the search for the largest one
            // has to see them.
            table.setFiltered(false);
            for (bool ok = table.first(); ok; ok = table.next()) {
                const Value v = table.value(key);
                if (!data::isNull(v))
                    next = std::max(next, v.toInt() + 1);
            }
            // With a largest INTNR of 7, two records get 8 and 9; an empty table starts at 1. A
            // repeated attempt overwrites the numbers of the one before.
            for (data::Record &r : records)
                r[key] = next++;
        }
        if (table.appendRecords(records))
            return true;
        const QString why = table.lastError();
        // Only a key clash is worth another draw, and it is recognised by the wording of the
        // table's error text. Attempts run from 0 to 5, so the sixth failed write gives up.
        if (!drawKeys || attempt >= 5 || !why.contains(QLatin1String("key violation"))) {
            if (error)
                *error = why;
            return false;
        }
    }
}

} // namespace trovix::reports
