/*
 * Turns a newly signed service into a record of the protocol its catalogue options name.
 * BtrPflegNachTABAfterPost decides whether the post counts, asks FollowUpKindOfService for the
 * kind, gathers the values as texts and passes them to CreateFollowUpRecord, which converts them
 * to the field types of the protocol table and posts one row. The kind lookup also sets
 * m_switches, which the creation reads again, so the lookup has to come first for the same
 * service. Incomplete data and failed writes go to the event log.
 */
#include "services/followup.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "services/catalogue.h"
#include "services/fieldvalues.h"
#include "shell/settings/clientsettings.h"

namespace trovix::services {

using data::DatabaseSession;

namespace {

const QList<QPair<QString, FollowUpKind>> &kindTable()
{
    static const QList<QPair<QString, FollowUpKind>> kinds = {
        {QStringLiteral("AN"), {QStringLiteral("AN"), QStringLiteral("PD_Anfall1.DB"), QStringLiteral("BEGINN"),
                                QStringLiteral("ENDE"), QStringLiteral("AnfallArt")}},
        {QStringLiteral("AR"), {QStringLiteral("AR"), QStringLiteral("PD_JKontrolle.DB"), QStringLiteral("Zeit"),
                                QStringLiteral("Bis"), QStringLiteral("Art")}},
        {QStringLiteral("HY"), {QStringLiteral("HY"), QStringLiteral("PD_Hygiene.DB"), QStringLiteral("Zeit"),
                                QStringLiteral("Bis"), QStringLiteral("Art")}},
        // The one renaming: "BE"wegung writes the positioning protocol, kind "LA".
        {QStringLiteral("BE"), {QStringLiteral("LA"), QStringLiteral("PD_Lagerung.DB"), QStringLiteral("Zeit"),
                                QStringLiteral("Bis"), QStringLiteral("Art")}},
        {QStringLiteral("ST"), {QStringLiteral("ST"), QStringLiteral("PD_Stuhlgang.DB"), QStringLiteral("Uhrzeit"),
                                QString(), QStringLiteral("Beschreibung")}},
        {QStringLiteral("VE"), {QStringLiteral("VE"), QStringLiteral("PD_Intoil.DB"), QStringLiteral("Zeit"),
                                QStringLiteral("Bis"), QStringLiteral("Art")}},
        {QStringLiteral("FI"), {QStringLiteral("FI"), QString(), QString(), QString(), QString()}},
    };
    return kinds;
}

// Searches by the code inside the kind, not by the prefix it is filed under: "LA" finds the row of
// "BE", while "BE" finds nothing.
std::optional<FollowUpKind> kindOfCode(const QString &code)
{
    for (const auto &[prefix, kind] : kindTable())
        if (kind.code == code)
            return kind;
    return std::nullopt;
}

// A text of the service record as the field of the protocol table takes it: the three
// tables only this Part writes keep their times as texts, the universal protocol's as
// times.
std::optional<data::Value> valueFor(const data::FieldDef &field, const QString &text)
{
    // An empty result means that the text does not fit the field's type, and the caller then gives
    // up the whole record. "08:30" becomes a QTime for a Time field and stays a text in a text
    // field.
    switch (field.type) {
    case data::FieldType::Date: {
        const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? std::optional<data::Value>(d) : std::nullopt;
    }
    case data::FieldType::Time: {
        const QTime t = QTime::fromString(text, QStringLiteral("hh:mm"));
        return t.isValid() ? std::optional<data::Value>(t) : std::nullopt;
    }
    case data::FieldType::Short:
    case data::FieldType::Long: {
        bool ok = false;
        const int n = text.toInt(&ok);
        return ok ? std::optional<data::Value>(n) : std::nullopt;
    }
    default:
        return data::Value(text);
    }
}

QString timeText(const QTime &t)
{
    return t.toString(QStringLiteral("hh:mm"));
}

} // namespace

std::optional<FollowUpKind> followUpKindOf(const QString &strg1)
{
    // Blanks in front are dropped before the cut: " be2" gives "BE" and so the kind with code
    // "LA".
    const QString prefix = strg1.trimmed().left(2).toUpper();
    for (const auto &[start, kind] : kindTable())
        if (start == prefix)
            return kind;
    return std::nullopt;
}

QString ColorToText(quint32 colour)
{
    if (const std::optional<QString> name = shell::delphiColorName(colour))
        return *name;
    // Padded with zeros to eight digits, so 0x80ff without a name becomes "$000080ff".
    return QStringLiteral("$%1").arg(colour, 8, 16, QLatin1Char('0'));
}

QString ColorToText(const QColor &colour)
{
    const QColor c = colour.toRgb();
    // Red goes into the lowest byte and blue into the third, the reverse of the usual RGB order:
    // red 255, green 128, blue 0 gives 0x000080ff.
    return ColorToText(quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16);
}

void FollowUpRecords::writeEvent(const QString &text) const
{
    // The callback is optional; calling an empty std::function would throw.
    if (m_env.writeEvent)
        m_env.writeEvent(text);
}

QString FollowUpRecords::FollowUpKindOfService(const QString &service)
{
    // Cleared first, so that a service without a kind does not keep the switches of the one asked
    // before.
    m_switches = FollowUpSwitches();
    bool numeric = false;
    const int key = service.trimmed().toInt(&numeric);
    // The copies are loaded before they are fetched below; false accepts a copy that is already
    // open instead of reading it again.
    if (!numeric || !m_env.catalogue || !m_env.catalogue->LoadCatalogCopy(false)
        || !m_env.catalogue->LoadOptionsCopy(false))
        return {};
    data::MemTable *catalogue = m_env.catalogue->catalogueCopy();
    data::MemTable *options = m_env.catalogue->optionsCopy();
    data::LocateOptions anyCase;
    anyCase.caseInsensitive = true;
    // The service must be in both tables. The search also places options on the row from which the
    // kind and the switches are read next.
    if (!catalogue->locate(QStringLiteral("INTNR"), key, anyCase) || !options->locate(QStringLiteral("LstNr"), key, anyCase))
        return {};
    const std::optional<FollowUpKind> kind = followUpKindOf(textOf(*options, u"Strg1"));
    if (!kind)
        return {};
    m_switches.takeStart = flagOf(*options, u"KZ3");
    m_switches.takeEnd = flagOf(*options, u"KZ4");
    m_switches.takeName = flagOf(*options, u"KZ5");
    m_switches.defaultKindText = textOf(*options, u"Strg2");
    return kind->code;
}

bool FollowUpRecords::BtrPflegNachTABAfterPost(const data::Dataset &posted, const QString &signerBefore)
{
    const QString service = textOf(posted, u"IntLstNr");
    const QString signer = textOf(posted, u"ErledVon");
    // Signed with this post, not before: a record saved again later is no new service.
    if (service.isEmpty() || signer.isEmpty() || !signerBefore.trimmed().isEmpty())
        return false;
    const QString kind = FollowUpKindOfService(service);
    // Most often no fault: a service whose options name no protocol ends here without an entry in
    // the event log.
    if (kind.isEmpty())
        return false;
    // A date that cannot be read leaves dayText empty, which CreateFollowUpRecord reports as
    // incomplete data.
    const QDate day = dateOf(posted.value(u"Datum"));
    const QString dayText = day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    QString start, duration;
    // The duration is gathered only along with a start, because the end time is worked out from
    // it.
    if (m_switches.takeStart) {
        const TimeValue beginn = timeOf(posted.value(u"Beginn"));
        const QTime now = Clock::instance().now().time();
        // A blank or unreadable Beginn is replaced by the present time in whole minutes: 14:07:42
        // gives "14:07".
        start = beginn.time.isValid() ? timeText(beginn.time) : timeText(QTime(now.hour(), now.minute()));
        if (m_switches.takeEnd)
            duration = textOf(posted, u"Dauer");
    }
    // Either source may be blank, and then no record is written: the kind text is one of the
    // required values.
    const QString kindText = m_switches.takeName ? textOf(posted, u"LstName") : m_switches.defaultKindText;
    const QString shift = textOf(posted, u"Schicht");
    const QColor colour = m_env.shiftColorOfName ? m_env.shiftColorOfName(shift) : QColor(Qt::black);
    return CreateFollowUpRecord(textOf(posted, u"BNR"), kind, dayText, start, duration, kindText, shift,
                                ColorToText(colour));
}

bool FollowUpRecords::CreateFollowUpRecord(const QString &resident, const QString &kind, const QString &day,
                                           const QString &start, const QString &duration, const QString &kindText,
                                           const QString &shift, const QString &shiftColour)
{
    // Start, duration and shift may be missing, but these four may not. The attempt is logged
    // rather than dropped silently.
    if (resident.trimmed().isEmpty() || kind.trimmed().isEmpty() || day.trimmed().isEmpty()
        || kindText.trimmed().isEmpty()) {
        writeEvent(incompleteDataText());
        return false;
    }
    const std::optional<FollowUpKind> k = kindOfCode(kind.trimmed().toUpper());
    // Kind "FI" ends here, since it has no file.
    if (!k || k->fileName.isEmpty() || !m_env.session)
        return false;
    // A station without this protocol table gets no record and no event either.
    if (!data::PxTable::exists(m_env.session->folder(DatabaseSession::Folder::Station), k->fileName))
        return false;
    // Field names are paired with texts here; types matter only once the table is open and its
    // field definitions are known.
    QList<QPair<QString, QString>> values = {{QStringLiteral("BNR"), resident.trimmed()},
                                             {QStringLiteral("Kuerzel"), m_env.loginName ? m_env.loginName() : QString()},
                                             {QStringLiteral("Datum"), day.trimmed()}};
    const QTime from = QTime::fromString(start, QStringLiteral("hh:mm"));
    if (m_switches.takeStart && !start.isEmpty())
        values.append({k->timeField, start});
    bool minutesGiven = false;
    const int minutes = duration.trimmed().toInt(&minutesGiven);
    // An end needs both switches, a readable start, a numeric duration and a field to hold it.
    // Start "08:30" with duration "45" gives "09:15"; for "ST", which has no end field, it is left
    // out.
    if (m_switches.takeStart && m_switches.takeEnd && from.isValid() && minutesGiven && !k->endField.isEmpty())
        values.append({k->endField, timeText(from.addSecs(minutes * 60))});
    values.append({k->kindTextField, kindText});
    values.append({QStringLiteral("Schicht"), shift});
    values.append({QStringLiteral("SchichtColor"), shiftColour});

    bool written = false;
    QString error;
    m_env.session->lookup(
        DatabaseSession::Folder::Station, k->fileName,
        [&](data::PxTable &table) {
            if (!table.append()) {
                error = table.lastError();
                return;
            }
            for (const auto &[name, text] : values) {
                const int index = table.fieldIndex(name);
                // A field the table lacks, or a value that is empty, is passed over and does not
                // stop the record.
                if (index < 0 || text.isEmpty())
                    continue;
                const std::optional<data::Value> v = valueFor(table.fields().at(index), text);
                // One value that does not fit cancels the appended row, so no half-filled record
                // is posted. The error names the field and text, or carries the table's own
                // message.
                if (!v || !table.setValue(index, *v)) {
                    error = v ? table.lastError() : QStringLiteral("%1: \"%2\" is no value of its type").arg(name, text);
                    table.cancel();
                    return;
                }
            }
            if (!table.post()) {
                error = table.lastError();
                table.cancel();
                return;
            }
            // Reached only after a successful post, so each early return above leaves written
            // false.
            written = true;
        },
        &error);
    // The service record is saved either way; a protocol record that could not be
    // written is named where the maintainer looks.
    if (!written && !error.isEmpty())
        writeEvent(QStringLiteral("Folgedatensatz %1 nicht angelegt: %2").arg(k->fileName, error));
    return written;
}

} // namespace trovix::services
