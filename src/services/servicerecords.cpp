/*
 * Writes service records to the station's PD_PFLNachweis table. The two save methods take one
 * stamp of date, user and shift, fill a copy of it for each chosen service and hand it to
 * append(). That method runs the sign-off check, writes the record and, on success, calls the
 * afterPost hook; its outcome is tallied in a Saved result. The table must be open before append()
 * is used, and the save methods see to this themselves through open().
 */
#include "services/servicerecords.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "services/catalogue.h"
#include "services/signoff.h"
#include "shell/messages.h"

namespace trovix::services {

using Folder = data::DatabaseSession::Folder;

namespace {

constexpr int kWarningMs = 5000;

data::Value optionalInt(const std::optional<int> &value)
{
    return value ? data::Value(*value) : data::Value();
}

data::Value textValue(const QString &text)
{
    return text.isEmpty() ? data::Value() : data::Value(text);
}

std::optional<int> intOf(const data::Value &value)
{
    // Blank or non-numeric text gives no value, so it is not mistaken for 0.
    bool isNumber = false;
    const int number = value.toString().trimmed().toInt(&isNumber);
    return isNumber ? std::optional<int>(number) : std::nullopt;
}

QString textOf(const data::Dataset &table, QStringView field)
{
    // A column the table lacks reads as an empty text, so callers need no check of their own.
    return table.hasField(field) ? table.value(field).toString().trimmed() : QString();
}

// How a field is named in the refusal: the words of the service information window.
QString fieldLabel(const QString &field)
{
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("LstName"), QStringLiteral("Bezeichnung der Leistung")},
        {QStringLiteral("KUERZEL"), QStringLiteral("Benutzer")},
        {QStringLiteral("Erledvon"), QStringLiteral("abgezeichnet von")},
        {QStringLiteral("KBZ"), QStringLiteral("Kurzbezeichnung des Betreuten")},
        {QStringLiteral("Schicht"), QStringLiteral("Schicht")},
        {QStringLiteral("Verknuepf"), QStringLiteral("Verknüpfung")},
    };
    for (const auto &[name, label] : labels)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return label;
    // A column without an entry is named by its own field name.
    return field;
}

} // namespace

ServiceRecords::ServiceRecords(Environment environment) : m_env(std::move(environment)) {}

ServiceRecords::~ServiceRecords() = default;

bool ServiceRecords::open()
{
    // Repeated calls are cheap and keep the table that is already open, which is why each save
    // method may call this.
    if (isOpen())
        return true;
    data::DatabaseSession::Opened opened = m_env.session->openTable(Folder::Station, fileName());
    if (!opened)
        return false;
    m_table = opened.table;
    // The table's secondary index "IDXDatum" is the main program's; the day order is
    // what it gives the pages.
    m_table->setIndexFields({QStringLiteral("DATUM")});
    return true;
}

bool ServiceRecords::isOpen() const
{
    return m_table && m_table->isOpen();
}

void ServiceRecords::close()
{
    if (m_table)
        m_table->close();
    m_table.reset();
}

ServiceRecord ServiceRecords::stampedRecord() const
{
    // Without a stamper the user and shift stay empty and the clock supplies the time; the empty
    // signer then makes the record an unsigned one.
    const data::RecordStamp stamp = m_env.stamper ? m_env.stamper->current() : data::RecordStamp{};
    const QDateTime now = stamp.now.isValid() ? stamp.now : Clock::instance().now();
    ServiceRecord record;
    record.datum = now.date();
    record.kuerzel = stamp.loginName;
    record.erledVon = stamp.loginName;
    record.schicht = stamp.shiftName;
    record.schichtColor = stamp.shiftColor;
    record.schichtIdx = stamp.shiftIndex;
    if (m_env.useAutoTimeEntry && m_env.useAutoTimeEntry())
        record.beginn = QTime(now.time().hour(), now.time().minute());
    return record;
}

void ServiceRecords::BtrPflegNachTABBeforePost(ServiceRecord &record)
{
    // The check needs a signer, a service key, the catalogue and the rights; when one of them is
    // absent the record is passed on unchanged.
    if (record.erledVon.trimmed().isEmpty() || !record.intLstNr || !m_env.catalogue || !m_env.rights)
        return;
    SignOffCheck check(*m_env.session, *m_env.catalogue, *m_env.rights);
    const QString refusal = check.refusal(*record.intLstNr, record.lstName, record.datum, record.erledVon);
    if (refusal.isEmpty())
        return;
    // Only the signature is withdrawn. The record itself is still written, and append() reports it
    // as Unsigned.
    record.erledVon.clear();
    if (m_env.messages)
        m_env.messages->warning(refusal, kWarningMs);
}

QString ServiceRecords::textTooLongText(const QString &fieldLabel, int length, int limit, const QString &serviceName)
{
    return QStringLiteral("Die Leistung >%1< wurde nicht gespeichert: der Text im Feld \"%2\" ist mit %3 Zeichen "
                          "zu lang (höchstens %4 Zeichen).")
        .arg(serviceName, fieldLabel)
        .arg(length)
        .arg(limit);
}

QString ServiceRecords::notSavedText(const QString &serviceName)
{
    return QStringLiteral("Die Leistung >%1< konnte nicht gespeichert werden. Bitte versuchen Sie es noch einmal.")
        .arg(serviceName);
}

bool ServiceRecords::write(const ServiceRecord &r, QString *message)
{
    data::PxTable &t = *m_table;
    // An unset member becomes an invalid value, which both loops below skip, so its field stays
    // blank in the new row. A negative resident number counts as unset.
    const QList<QPair<QString, data::Value>> values = {
        {QStringLiteral("BNR"), r.bnr >= 0 ? data::Value(r.bnr) : data::Value()},
        {QStringLiteral("DATUM"), r.datum.isValid() ? data::Value(r.datum) : data::Value()},
        {QStringLiteral("KUERZEL"), textValue(r.kuerzel)},
        {QStringLiteral("Anzahl"), optionalInt(r.anzahl)},
        {QStringLiteral("Lstnr"), optionalInt(r.lstnr)},
        {QStringLiteral("LstName"), textValue(r.lstName)},
        {QStringLiteral("Schicht"), textValue(r.schicht)},
        {QStringLiteral("SchichtColor"), textValue(r.schichtColor)},
        {QStringLiteral("Verknuepf"), textValue(r.verknuepf)},
        {QStringLiteral("Beginn"), r.beginn ? data::Value(*r.beginn) : data::Value()},
        {QStringLiteral("Dauer"), optionalInt(r.dauer)},
        {QStringLiteral("Erledvon"), textValue(r.erledVon)},
        {QStringLiteral("INTLSTNR"), optionalInt(r.intLstNr)},
        {QStringLiteral("SchichtIDX"), textValue(r.schichtIdx)},
        {QStringLiteral("KBZ"), textValue(r.kbz)},
        {QStringLiteral("Individual"), textValue(r.individual)},
        {QStringLiteral("Grad"), optionalInt(r.grad)},
    };
    // A text that does not fit is refused before anything is written: cut short it
    // would say something else than the nurse chose.
    for (const auto &[name, value] : values) {
        const int index = t.fieldIndex(name);
        if (index < 0 || !value.isValid())
            continue;
        const data::FieldDef &def = t.fields().at(index);
        // Only text columns have a length to keep. With a size of 20, a text of 20 characters
        // passes and one of 21 refuses the whole record.
        if (def.type == data::FieldType::Alpha && value.toString().size() > def.size) {
            *message = textTooLongText(fieldLabel(name), int(value.toString().size()), def.size, r.lstName);
            return false;
        }
    }
    // From here on a row is under construction, so each later failure has to cancel it before
    // returning; otherwise the table would stay in the middle of an append.
    if (!t.append()) {
        *message = notSavedText(r.lstName);
        return false;
    }
    for (const auto &[name, value] : values) {
        if (!t.hasField(name) || !value.isValid())
            continue;
        // The length check does not rule out every refusal by the table, so each value is tested
        // here as well.
        if (!t.setValue(name, value)) {
            t.cancel();
            *message = notSavedText(r.lstName);
            return false;
        }
    }
    if (!t.post()) {
        t.cancel();
        *message = notSavedText(r.lstName);
        return false;
    }
    return true;
}

ServiceRecords::Appended ServiceRecords::append(ServiceRecord record)
{
    if (!isOpen())
        return Appended::NotWritten;
    // Works on this method's own copy: a signer cleared here does not reach the caller's record,
    // and the return value below is taken from the checked copy.
    BtrPflegNachTABBeforePost(record);
    QString message;
    if (!write(record, &message)) {
        if (m_env.messages)
            m_env.messages->error(message, kWarningMs);
        return Appended::NotWritten;
    }
    // Runs only after a successful write. The empty text says that a new record had no signer
    // before.
    recordPosted(*m_table, QString());
    return record.erledVon.isEmpty() ? Appended::Unsigned : Appended::Signed;
}

void ServiceRecords::recordPosted(const data::Dataset &posted, const QString &signerBefore) const
{
    // The hook is optional. ServiceHistory::sign() comes through here as well, so records signed
    // later get the same follow-up as new ones.
    if (m_env.afterPost)
        m_env.afterPost(posted, signerBefore);
}

namespace {

void count(ServiceRecords::Saved &saved, ServiceRecords::Appended outcome)
{
    // An unsigned record counts as written too: three signed, one unsigned and one refused give
    // written 4, unsignedCount 1 and refused 1.
    switch (outcome) {
    case ServiceRecords::Appended::Signed:
        ++saved.written;
        break;
    case ServiceRecords::Appended::Unsigned:
        ++saved.written;
        ++saved.unsignedCount;
        break;
    case ServiceRecords::Appended::NotWritten:
        ++saved.refused;
        break;
    }
}

} // namespace

ServiceRecords::Saved ServiceRecords::SaveLstByCatalog(const QList<ResidentChoice> &residents,
                                                       const QList<int> &serviceKeys)
{
    Saved saved;
    if (residents.isEmpty() || serviceKeys.isEmpty() || !m_env.catalogue)
        return saved;
    // When the table or the catalogue copy is not available the result is all zeros, refused
    // included, because no record was attempted.
    if (!open() || !m_env.catalogue->LoadCatalogCopy(false))
        return saved;
    data::MemTable &catalogue = *m_env.catalogue->catalogueCopy();
    // Taken once for the whole batch, so its records share the same date, signer and start time
    // even if saving runs past a minute or midnight.
    const ServiceRecord stamp = stampedRecord();
    const QString today = ServiceCatalogue::dateText(stamp.datum);
    // Two residents and three services give up to six records; a key not found in the catalogue
    // adds to none of the counters.
    for (const ResidentChoice &resident : residents) {
        for (int key : serviceKeys) {
            if (!catalogue.locate(QStringLiteral("INTNR"), key))
                continue;
            ServiceRecord record = stamp;
            record.bnr = resident.intnr;
            record.kbz = resident.kbz;
            record.anzahl = 1;
            record.lstnr = intOf(catalogue.value(u"LSTNR"));
            // The catalogue's KBZ is the name of the service, unlike record.kbz, which is the
            // resident's short name.
            record.lstName = textOf(catalogue, u"KBZ");
            record.verknuepf = textOf(catalogue, u"VerKnuepf");
            // The duration arrives as text, and an answer that is not a number leaves it unset.
            record.dauer = intOf(m_env.catalogue->GetMaxDauer(QString::number(key), today));
            record.intLstNr = key;
            count(saved, append(record));
        }
    }
    return saved;
}

ServiceRecords::Saved ServiceRecords::SaveLstByBTRKatalog(data::Dataset &rows, const QList<int> &keys)
{
    Saved saved;
    if (keys.isEmpty() || !rows.isOpen() || !open())
        return saved;
    const ServiceRecord stamp = stampedRecord();
    const QString today = ServiceCatalogue::dateText(stamp.datum);
    for (int key : keys) {
        if (!rows.locate(QStringLiteral("INTNR"), key))
            continue;
        // Date, signer and start time come from the stamp. The shift fields are overwritten below
        // with those of the row, so a service assigned to the night keeps that shift when it is
        // saved in the morning.
        ServiceRecord record = stamp;
        record.bnr = intOf(rows.value(u"BNR")).value_or(-1);
        record.anzahl = intOf(rows.value(u"Anzahl"));
        record.lstnr = intOf(rows.value(u"LSTNR"));
        record.lstName = textOf(rows, u"LSTNAME");
        record.schicht = textOf(rows, u"SCHICHT");
        record.schichtColor = textOf(rows, u"SCHICHTCOLOR");
        record.schichtIdx = textOf(rows, u"SCHICHTIDX");
        record.verknuepf = textOf(rows, u"VERKNUEPF");
        // Taken as it stands, without the trimming textOf() does, so the spacing of the remark is
        // kept.
        record.individual = rows.hasField(u"Individual") ? rows.value(u"Individual").toString() : QString();
        record.grad = intOf(rows.value(u"Grad"));
        record.intLstNr = intOf(rows.value(u"INTLeistNr"));
        const std::optional<int> planned = intOf(rows.value(u"DAUER"));
        // The duration set in the row comes first, and a 0 there counts as set. Only when it has
        // no number is the catalogue's maximum for the day asked, which needs both a catalogue and
        // a service key.
        record.dauer = planned ? planned
                               : intOf(m_env.catalogue && record.intLstNr
                                           ? m_env.catalogue->GetMaxDauer(QString::number(*record.intLstNr), today)
                                           : QString());
        // BKBZ is the column ResidentCatalogue::load() adds to the work table, not one of the
        // station file.
        record.kbz = textOf(rows, u"BKBZ");
        const Appended outcome = append(record);
        count(saved, outcome);
        // The row is located again so that the removal hits this key wherever the cursor stands
        // after append(). An unsigned record also removes its row, while a refused one leaves it
        // in the list to be chosen again.
        if (outcome != Appended::NotWritten && rows.locate(QStringLiteral("INTNR"), key))
            rows.remove();
    }
    return saved;
}

} // namespace trovix::services
