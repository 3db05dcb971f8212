/*
 * Composes the title and body under which a page's record is forwarded. Each text function reads
 * fields of the current record, builds its part of the body and passes it to titled(), which puts
 * the source header in front or returns nothing when there is no record. The titles begin with
 * fixed words, so they are never empty, even if the field appended to them is. Only drinkingText()
 * acts on its page, having the day's sums worked out first.
 */
#include "reports/forwardtexts.h"

#include "protocols/drinking.h"
#include "protocols/fieldtext.h"
#include "protocols/protocolframe.h"
#include "protocols/vitalrecord.h"
#include "services/fieldvalues.h"

namespace trovix::reports {

using protocols::ProtocolFrame;

namespace {

const QString kLf = QStringLiteral("\n");

// A field as the page shows it (its plain text for a rich-text memo).
QString shown(const ProtocolFrame &frame, QStringView field)
{
    return frame.text(field);
}

// Tests the stored value, whereas shown() gives the page's text; the label of an optional field
// depends on this test.
bool filled(const ProtocolFrame &frame, QStringView field)
{
    return !services::textOf(frame.value(field)).isEmpty();
}

// A time as the main program's field gives it as text: a time field with seconds, a
// time kept as text as it is.
QString timeText(const ProtocolFrame &frame, QStringView field)
{
    // Only a real time value is formatted, 8:05 becoming 08:05:00; anything else goes through
    // displayText().
    const data::Value v = frame.value(field);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    return protocols::displayText(v);
}

// A time cut to hours and minutes ("hh:nn"), also of a time kept as text.
QString shortTime(const ProtocolFrame &frame, QStringView field)
{
    const services::TimeValue t = services::timeOf(frame.value(field));
    // Where timeOf() finds no valid time, the first five characters of the shown text are used:
    // "abends spät" would give "abend".
    return t.time.isValid() ? t.time.toString(QStringLiteral("hh:mm")) : shown(frame, field).left(5);
}

std::optional<ForwardText> titled(const ProtocolFrame &frame, const QString &title, const QString &afterHeader)
{
    // The callers have already read their fields by now, so this test discards a body made without
    // a record. MailBTNClick() reports the missing text as NothingToForward.
    if (!frame.hasRecord())
        return std::nullopt;
    return ForwardText{title, forwardHeader(frame) + afterHeader};
}

} // namespace

QString forwardHeader(const ProtocolFrame &source)
{
    // Names the date and the KUERZEL of the source record, parted by a slash, and ends with a line
    // break so that the body starts on its own line.
    return QStringLiteral("Erfassung (Quelle) vom/von: ") + shown(source, u"DATUM") + QLatin1Char('/')
           + shown(source, u"KUERZEL") + forwardLineBreak();
}

std::optional<ForwardText> nutritionText(const ProtocolFrame &frame)
{
    QString body = QStringLiteral("gegessen: ") + shown(frame, u"Gegessen");
    const QString remark = shown(frame, u"Bemerkung");
    // The remark gets its heading only when it has text, while "gegessen: " stands even with an
    // empty field.
    if (!remark.isEmpty())
        body += forwardLineBreak() + QStringLiteral("Bemerkungen:") + kLf + remark;
    return titled(frame, QStringLiteral("Ernährungsprotokoll: ") + shown(frame, u"Mahlzeit"), body);
}

std::optional<ForwardText> universalText(protocols::UniKind kind, const ProtocolFrame &frame)
{
    using protocols::UniKind;
    // Kind C reads other fields than A and B (Uhrzeit instead of Zeit, Bemerkungen instead of
    // Bemerkung) and prints all its labels, also for empty fields.
    if (kind == UniKind::C) {
        const QString body = QStringLiteral("Uhrzeit: ") + shortTime(frame, u"Uhrzeit") + QStringLiteral(" Beschreibung: ")
                             + shown(frame, u"Beschreibung") + QStringLiteral(" Auffälligkeiten: ")
                             + shown(frame, u"Bemerkungen");
        return titled(frame, QStringLiteral("Erfassung Stuhlgang"), body);
    }
    // Kinds A and B share their fields and differ only in the label before Art and in the title.
    QString body = QStringLiteral("von ") + shortTime(frame, u"Zeit") + QStringLiteral(" bis ") + shortTime(frame, u"BIS")
                   + (kind == UniKind::A ? QStringLiteral(" Schema: ") : QStringLiteral(" Maßnahme: "))
                   + shown(frame, u"Art");
    if (filled(frame, u"Bemerkung"))
        body += QStringLiteral(" Bemerkung: ") + shown(frame, u"Bemerkung");
    return titled(frame, kind == UniKind::A ? QStringLiteral("Bewegungsförderungsprotokoll") : QStringLiteral("Hygiene"),
                  body);
}

std::optional<ForwardText> drinkingText(protocols::Drinking &drinking)
{
    const ProtocolFrame &frame = drinking.frame();
    // Checked before the sums are asked for, so an entry without drink or amount leaves the page's
    // sums as they are. titled() would test for the record too late for that.
    if (!frame.hasRecord() || !filled(frame, u"Angebot") || !filled(frame, u"Einfuhr"))
        return std::nullopt;
    // Brings the sums up to date; dayValues read without this call could belong to an earlier
    // state of the page.
    drinking.Trink_SummeBTNClick(false);
    const QStringList day = drinking.sums().dayValues;
    // The first day value is the current amount; with no values a "?" stands in its place, as
    // first() must not be called on an empty list.
    QString body = QStringLiteral("Tagesmindesttrinkmenge: ") + shown(frame, u"MTM")
                   + QStringLiteral(" ml, Tageshöchsttrinkmenge: ") + shown(frame, u"HTM") + QStringLiteral(" ml")
                   + forwardLineBreak() + QStringLiteral("aktuell: ") + (day.isEmpty() ? QStringLiteral("?") : day.first());
    const QString remark = shown(frame, u"Bemerkung");
    if (!remark.isEmpty())
        body += forwardLineBreak() + QStringLiteral("Bemerkungen: ") + kLf + remark;
    return titled(frame, QStringLiteral("Trinkprotokoll"), body);
}

std::optional<ForwardText> reportText(const ProtocolFrame &frame)
{
    return titled(frame, QStringLiteral("Bericht: ") + shown(frame, u"Kurzbeschreibung"), shown(frame, u"Bericht"));
}

// Differs from reportText() only in the title's first word, as both kinds of note use the same
// fields.
std::optional<ForwardText> handoverText(const ProtocolFrame &frame)
{
    return titled(frame, QStringLiteral("Info: ") + shown(frame, u"Kurzbeschreibung"), shown(frame, u"Bericht"));
}

std::optional<ForwardText> micturitionText(const ProtocolFrame &frame)
{
    // With no remark the body is empty and the forwarded text consists of the header alone.
    const QString body = filled(frame, u"Bemerkung") ? QStringLiteral(" Bemerkung: ") + shown(frame, u"Bemerkung") : QString();
    return titled(frame, QStringLiteral("Miktionsprotokoll"), body);
}

std::optional<ForwardText> balanceText(const ProtocolFrame &frame)
{
    QString body = shown(frame, u"Datum") + QLatin1Char('/') + timeText(frame, u"ZEIT");
    // The order of this table is the order in the text. Each label brings its own separator, so a
    // skipped field leaves no gap: with Einfuhr 200 and the rest empty, " - Einfuhr:200 ml" is
    // added after date and time.
    const struct {
        const char16_t *field;
        const char16_t *label;
        const char16_t *unit;
    } parts[] = {{u"Einfuhr", u" - Einfuhr:", u" ml"},
                 {u"Einf_Art", u" - Art der Einfuhr:", u""},
                 {u"Einf_Was", u" - Einfuhr von Flüssigkeit:", u""},
                 {u"Ausfuhr", u" - Ausfuhr:", u" ml"},
                 {u"Aus_Art", u" - Art der Ausfuhr:", u""},
                 {u"Aus_Beschreibung", u" - Beschreibung/Konsistenz:", u""}};
    for (const auto &p : parts)
        if (filled(frame, p.field))
            body += QString::fromUtf16(p.label) + shown(frame, p.field) + QString::fromUtf16(p.unit);
    return titled(frame, QStringLiteral("Ein- und Ausfuhr"), body);
}

std::optional<ForwardText> restraintText(const ProtocolFrame &frame)
{
    QString body = shown(frame, u"Datum") + QLatin1Char('/') + timeText(frame, u"Zeit");
    if (filled(frame, u"Kurzbeschreibung"))
        body += QStringLiteral(" - Kurzbeschreibung des Verlaufs:") + shown(frame, u"Kurzbeschreibung");
    return titled(frame, QStringLiteral("Verlauf selbstsch. Maßnahme"), body);
}

// Collects one line for each value that is present, in a fixed order, and joins them under a
// common heading at the end.
std::optional<ForwardText> vitalText(const ProtocolFrame &frame, const shell::ClientSettings *client)
{
    QStringList lines;
    auto has = [&](QStringView f) { return filled(frame, f); };
    auto v = [&](QStringView f) { return shown(frame, f); };
    // The place of measurement is nested in this line, so TempWo without a temperature does not
    // appear.
    if (has(u"TEMP"))
        lines << QStringLiteral("Temperatur: ") + v(u"TEMP") + QStringLiteral(" Grad")
                     + (has(u"TempWo") ? QStringLiteral(" (") + v(u"TempWo") + QStringLiteral(" gemessen)") : QString());
    if (has(u"GEWICHT"))
        lines << QStringLiteral("Gewicht: ") + v(u"GEWICHT") + QStringLiteral(" kg");
    if (has(u"Groesse"))
        lines << QStringLiteral("Größe: ") + v(u"Groesse") + QStringLiteral(" cm");
    if (has(u"BMI"))
        lines << QStringLiteral("Body Mass Index (BMI): ") + v(u"BMI") + QLatin1Char(' ') + protocols::vital::bmiUnit();
    if (has(u"PULS")) {
        QString pulse = QStringLiteral("Pulsfrequenz: ") + v(u"PULS");
        // Rhythm and quality are added only as a pair; with one of them missing the line gives the
        // rate alone.
        if (has(u"PulsR") && has(u"PulsQ"))
            pulse += QStringLiteral(" Pulsrhythmus: ") + v(u"PulsR") + QStringLiteral(" Pulsqualität: ") + v(u"PulsQ");
        lines << pulse;
    }
    // Blood and urine sugar share this unit, which depends on the client's settings.
    const QString sugar = protocols::vital::sugarUnit(client);
    if (has(u"BZ"))
        lines << QStringLiteral("Blutzucker: ") + v(u"BZ") + QLatin1Char(' ') + sugar;
    if (has(u"HZ"))
        lines << QStringLiteral("Harnzucker: ") + v(u"HZ") + QLatin1Char(' ') + sugar;
    // A blood pressure needs both values, so 120 without its second number is left out; the right
    // arm below follows the same rule.
    if (has(u"LISYS") && has(u"LIDIAS"))
        lines << QStringLiteral("Blutdruck (Arm links gemessen): ") + v(u"LISYS") + QLatin1Char('/') + v(u"LIDIAS");
    if (has(u"RESYS") && has(u"REDIAS"))
        lines << QStringLiteral("Blutdruck (Arm rechts gemessen): ") + v(u"RESYS") + QLatin1Char('/') + v(u"REDIAS");
    if (has(u"REIN"))
        lines << QStringLiteral("Einfuhr: ") + v(u"REIN") + QStringLiteral(" ml");
    if (has(u"RAUS"))
        lines << QStringLiteral("Ausfuhr: ") + v(u"RAUS") + QStringLiteral(" ml");
    // A balance shown as exactly "0" is dropped like an empty one.
    if (has(u"Ergebnis") && v(u"Ergebnis") != QLatin1String("0"))
        lines << QStringLiteral("Bilanz: ") + v(u"Ergebnis") + QStringLiteral(" ml");
    // The heading stands even when no value is filled, so a record without measurements still
    // yields a text.
    QString body = QStringLiteral("aktuelle Vitalwerte: ") + kLf;
    for (const QString &line : std::as_const(lines))
        body += line + kLf;
    return titled(frame, QStringLiteral("Vitalwerte"), body);
}

} // namespace trovix::reports
