/*
 * Tells the protocol frame how the vital page works and computes the values derived from its
 * entries. description() bundles the table, fields and drop-down items with four functions for the
 * frame to call: takeOver offers starting values for a new record, calculate adds BMI and
 * Ergebnis, and the two checks from vitalranges judge entries and records. bmi and ergebnis read
 * their inputs through the same helper, so text and numeric values are treated alike. The sugar
 * unit chosen here serves both the labels and the limits of the entry checks.
 */
#include "protocols/vitalrecord.h"

#include "protocols/fieldtext.h"
#include "protocols/protocolframe.h"
#include "protocols/vitaldemand.h"
#include "protocols/vitalranges.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

#include <cmath>

namespace trovix::protocols::vital {

namespace {

constexpr int kQuestionMs = 10000;

// Text goes through parseEntry, the same reading masterHeight uses; other types are converted
// directly. Empty, unreadable or non-finite input gives nothing, so callers need no checks of
// their own before calculating.
std::optional<double> number(const data::Value &v)
{
    if (data::isNull(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QString) {
        const ParsedEntry e = parseEntry(data::FieldType::Number, v.toString());
        if (!e.valid || e.blank)
            return std::nullopt;
        return e.value.toDouble();
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// "Neu" on the vital page: the height and weight of the record shown, or the height of
// the master data, go into the new record when the nurse says so.
std::optional<FieldValues> takeOver(ProtocolFrame &frame)
{
    shell::Messages *messages = frame.environment().messages;
    FieldValues values;
    // Starting with No sends a page without a shown record, or without a message service, straight
    // on to the master data's height. A No from the nurse takes the same path.
    int answer = shell::ResultNo;
    if (frame.hasRecord() && messages) {
        shell::Message question{takeOverPreviousText(), shell::MessageKind::Confirmation, shell::ResultNo, kQuestionMs,
                                shell::Buttons(shell::Button::Yes) | shell::Button::No | shell::Button::Cancel};
        answer = messages->show(question);
    }
    // Cancel returns nothing at all, which the caller can tell apart from an empty list, the
    // result when no value is taken over.
    if (answer == shell::ResultCancel)
        return std::nullopt;
    if (answer == shell::ResultYes) {
        for (const char *field : {"Groesse", "GEWICHT"}) {
            const data::Value v = frame.value(QString::fromLatin1(field));
            // Empty fields are left out, so a record with only a height hands over only the
            // height.
            if (!data::isNull(v))
                values.append({QString::fromLatin1(field), v});
        }
        return values;
    }
    const residents::CurrentResident resident =
        frame.environment().resident ? frame.environment().resident() : residents::CurrentResident();
    // The height is read before asking: without a usable one there is no question. Only an
    // explicit Yes takes it over.
    const std::optional<double> height = masterHeight(resident.groesse);
    if (height && messages
        && messages->question(takeOverMasterHeightText(frame.environment().client), shell::ResultNo, kQuestionMs)
               == shell::ResultYes)
        values.append({QStringLiteral("Groesse"), *height});
    return values;
}

// A result whose inputs are missing or out of range is left out of the list; no zero stands in for
// it.
void calculate(const ProtocolFrame &frame, FieldValues &out)
{
    if (const std::optional<double> b = bmi(frame.value(u"GEWICHT"), frame.value(u"Groesse")))
        out.append({QStringLiteral("BMI"), *b});
    if (const std::optional<int> e = ergebnis(frame.value(u"REIN"), frame.value(u"RAUS")))
        out.append({QStringLiteral("Ergebnis"), *e});
}

} // namespace

std::optional<double> bmi(const data::Value &weight, const data::Value &height)
{
    const std::optional<double> w = number(weight);
    const std::optional<double> h = number(height);
    // All four limits are exclusive. Refusing a height of 0 also keeps the division below from
    // dividing by zero.
    if (!w || !h || *w <= 0 || *w >= 250 || *h <= 0 || *h >= 300)
        return std::nullopt;
    // 70 kg at 175 cm: 70 / (1.75 * 1.75) is 22.857, times 10 and rounded is 229, so the result is
    // 22.9.
    const double metres = *h / 100.0;
    return std::round(*w / (metres * metres) * 10.0) / 10.0;
}

std::optional<int> ergebnis(const data::Value &intake, const data::Value &output)
{
    const std::optional<double> in = number(intake);
    const std::optional<double> out = number(output);
    if (!in || !out)
        return std::nullopt;
    // Each side is rounded before subtracting: 1500.4 in and 1200.6 out give 1500 - 1201 = 299,
    // although the exact difference would round to 300. More output than intake gives a negative
    // result.
    return int(std::lround(*in)) - int(std::lround(*out));
}

// acceptVitalValue takes its unit from here too, so the labels and the sugar limits cannot drift
// apart. A unit of blanks counts as none.
QString sugarUnit(const shell::ClientSettings *client)
{
    const QString unit = client ? client->zEinheit.trimmed() : QString();
    return unit.isEmpty() ? QStringLiteral("mmol/l") : unit;
}

QString bloodSugarLabel(const shell::ClientSettings *client)
{
    return QStringLiteral("BZ in ") + sugarUnit(client);
}

QString urineSugarLabel(const shell::ClientSettings *client)
{
    return QStringLiteral("HZ in ") + sugarUnit(client);
}

QString takeOverPreviousText()
{
    return QStringLiteral("Möchten Sie die Werte \"Körpergröße und Gewicht\" der vorherigen Erfassung in die neue "
                          "Erfassung übernehmen?");
}

QString takeOverMasterHeightText(const shell::ClientSettings *client)
{
    return QStringLiteral("Möchten Sie die Körpergröße des ") + clientTerm(client, 5)
           + QStringLiteral(" aus den Stammdaten übernehmen?");
}

// Zero and negative numbers count as no height, so takeOver does not offer them.
std::optional<double> masterHeight(const QString &text)
{
    const ParsedEntry e = parseEntry(data::FieldType::Number, text);
    if (!e.valid || e.blank || e.value.toDouble() <= 0)
        return std::nullopt;
    return e.value.toDouble();
}

ProtocolDescription description()
{
    ProtocolDescription d;
    d.page = shell::Page::VitalMainTAB;
    d.caption = QStringLiteral("Vitalwerte");
    // VitalSigns::programName and programCode hold the same name and code for the first inner
    // page; change them together.
    d.programName = QStringLiteral("Vitalwerte (1)");
    d.programCode = QStringLiteral("0015");
    d.stornoProgram = QStringLiteral("Vitalwerte");
    d.fileName = fileName();
    d.contentName = QStringLiteral("Vitalwerte");
    d.validOnly = true;
    d.indexFields = {QStringLiteral("BNR")};
    d.timeFields = {QStringLiteral("Zeit")};
    // BMI and Ergebnis are not listed, as they come from calculate. The captions of the measured
    // values are repeated in vitalRanges for the messages, so a renamed caption has to change in
    // both places.
    d.fields = {
        {QStringLiteral("Zeit"), QStringLiteral("Uhrzeit")},
        {QStringLiteral("TEMP"), QStringLiteral("Temperatur")},
        {QStringLiteral("TempWo"), QStringLiteral("gemessen")},
        {QStringLiteral("GEWICHT"), QStringLiteral("Gewicht")},
        {QStringLiteral("Groesse"), QStringLiteral("Körpergröße")},
        {QStringLiteral("PULS"), QStringLiteral("Puls")},
        {QStringLiteral("PulsR"), QStringLiteral("Pulsrhythmus")},
        {QStringLiteral("PulsQ"), QStringLiteral("Pulsqualität")},
        {QStringLiteral("BZ"), QStringLiteral("Blutzucker")},
        {QStringLiteral("HZ"), QStringLiteral("Harnzucker")},
        {QStringLiteral("LISYS"), QStringLiteral("Blutdruck links systolisch")},
        {QStringLiteral("LIDIAS"), QStringLiteral("Blutdruck links diastolisch")},
        {QStringLiteral("RESYS"), QStringLiteral("Blutdruck rechts systolisch")},
        {QStringLiteral("REDIAS"), QStringLiteral("Blutdruck rechts diastolisch")},
        {QStringLiteral("REIN"), QStringLiteral("Einfuhr")},
        {QStringLiteral("RAUS"), QStringLiteral("Ausfuhr")},
        {QStringLiteral("BEMERK"), QStringLiteral("Bemerkung")},
    };
    // These drop-downs have no design number: they keep their own items, and no client's
    // selection list meant for another drop-down can replace them.
    d.comboLists = {
        {QStringLiteral("Vital_Gemessen"), 0, {QStringLiteral("axillar"), QStringLiteral("rectal")}},
        {QStringLiteral("Vital_PulsR"), 0, {QStringLiteral("rhythmisch"), QStringLiteral("arhythmisch")}},
        {QStringLiteral("Vital_PulsQ"), 0, {QStringLiteral("hart"), QStringLiteral("weich"), QStringLiteral("flach")}},
    };
    d.energyControls = {QStringLiteral("Vital_RG2"), QStringLiteral("Vital_EnergieLBL"), QStringLiteral("Vital_FluessigLBL"),
                        QStringLiteral("Vital_HintLBL")};
    // acceptValue sees one entry, beforePost the whole record. The arm pairs wait for beforePost
    // because, while one half is being typed, the other may still be empty or old.
    d.calculate = calculate;
    d.prefill = takeOver;
    d.acceptValue = acceptVitalValue;
    d.beforePost = checkVitalRecord;
    return d;
}

} // namespace trovix::protocols::vital
