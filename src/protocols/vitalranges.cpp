/*
 * Decides whether a vital value may enter the protocol frame. For a single entry, acceptVitalValue
 * looks up the field's limits, judgeVitalValue sorts the number into one of three verdicts, and
 * the entry is then taken silently, put to the nurse as a question, or refused with a warning.
 * checkVitalRecord compares the systolic and diastolic value of each arm, which a check of one
 * entry cannot do. The limits are built anew for each lookup, because the sugar rows depend on the
 * client's unit.
 */
#include "protocols/vitalranges.h"

#include "protocols/fieldtext.h"
#include "protocols/protocolframe.h"
#include "protocols/vitalrecord.h"
#include "shell/messages.h"

#include <cmath>

namespace trovix::protocols {

namespace {

constexpr int kMessageMs = 10000;
// mg/dl per mmol/l of glucose (molar mass 180.16 g/mol).
constexpr double kGlucoseMgPerMmol = 18.016;

// The three-argument arg() fills all places in one pass, so a "%1" inside the client's unit text
// would not be replaced again.
QString rangeText(const VitalRange &r, double low, double high)
{
    return QStringLiteral("%1 bis %2 %3").arg(germanNumber(low), germanNumber(high), r.unit);
}

// Nothing means "no finite number". NaN has to be dropped here: it compares false with every
// limit, so judgeVitalValue would call it usual.
std::optional<double> numberOf(const data::Value &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Without a message service the answer is no, so a doubtful value is refused.
bool ask(ProtocolFrame &frame, const QString &text)
{
    shell::Messages *messages = frame.environment().messages;
    // Unanswered, an implausible value is not taken: nobody confirmed it.
    return messages && messages->question(text, shell::ResultNo, kMessageMs) == shell::ResultYes;
}

// Without a message service the warning is dropped; the callers return false either way.
void tell(ProtocolFrame &frame, const QString &text)
{
    if (shell::Messages *messages = frame.environment().messages)
        messages->warning(text, kMessageMs);
}

} // namespace

// Only the start of the trimmed text counts: " MG/dl" is milligrams, while an empty unit is not.
bool isMilligramUnit(const QString &sugarUnit)
{
    return sugarUnit.trimmed().startsWith(QLatin1String("mg"), Qt::CaseInsensitive);
}

// The rows fill VitalRange by position: field, caption, unit, possible limits, usual limits.
// Reordering the struct's members would swap limits without a compile error.
QList<VitalRange> vitalRanges(const QString &sugarUnit)
{
    const bool mg = isMilligramUnit(sugarUnit);
    const double f = mg ? kGlucoseMgPerMmol : 1.0;
    const QString unit = sugarUnit.trimmed().isEmpty() ? QStringLiteral("mmol/l") : sugarUnit.trimmed();
    // Sugar limits are written in mmol/l and rounded to whole mg/dl: the usual 3 to 25 becomes 54
    // to 450 (54.048 and 450.4), the upper limit 60 becomes 1081.
    auto sugar = [&](double v) { return mg ? std::round(v * f) : v; };
    const QString mmHg = QStringLiteral("mmHg");
    // Usual adult ranges: beyond them a value is possible (fever, shock, cachexia, a
    // diabetic crisis) but rare enough that a second look costs less than a wrong trend.
    return {
        {QStringLiteral("TEMP"), QStringLiteral("Temperatur"), QStringLiteral("°C"), 25, 45, 35, 40},
        {QStringLiteral("PULS"), QStringLiteral("Puls"), QStringLiteral("/min"), 20, 300, 40, 140},
        {QStringLiteral("LISYS"), QStringLiteral("Blutdruck links systolisch"), mmHg, 40, 300, 80, 220},
        {QStringLiteral("RESYS"), QStringLiteral("Blutdruck rechts systolisch"), mmHg, 40, 300, 80, 220},
        {QStringLiteral("LIDIAS"), QStringLiteral("Blutdruck links diastolisch"), mmHg, 20, 200, 40, 130},
        {QStringLiteral("REDIAS"), QStringLiteral("Blutdruck rechts diastolisch"), mmHg, 20, 200, 40, 130},
        {QStringLiteral("GEWICHT"), QStringLiteral("Gewicht"), QStringLiteral("kg"), 0.5, 400, 30, 180},
        {QStringLiteral("Groesse"), QStringLiteral("Körpergröße"), QStringLiteral("cm"), 30, 250, 130, 210},
        {QStringLiteral("BZ"), QStringLiteral("Blutzucker"), unit, 0, sugar(60), sugar(3), sugar(25)},
        {QStringLiteral("HZ"), QStringLiteral("Harnzucker"), unit, 0, sugar(60), 0, sugar(30)},
        {QStringLiteral("REIN"), QStringLiteral("Einfuhr"), QStringLiteral("ml"), 0, 20000, 0, 5000},
        {QStringLiteral("RAUS"), QStringLiteral("Ausfuhr"), QStringLiteral("ml"), 0, 20000, 0, 5000},
    };
}

// Ignores case, since the field names themselves mix it ("GEWICHT", "Groesse"). A field without a
// row gives nothing.
std::optional<VitalRange> vitalRangeOf(const QString &field, const QString &sugarUnit)
{
    for (const VitalRange &r : vitalRanges(sugarUnit))
        if (r.field.compare(field, Qt::CaseInsensitive) == 0)
            return r;
    return std::nullopt;
}

// The limits themselves still belong to the range. For TEMP, 40 is usual, 40.5 and 45 are unusual,
// 370 is impossible. The outer limits are tested first, because an impossible value also lies
// outside the usual ones.
RangeVerdict judgeVitalValue(const VitalRange &range, double value)
{
    if (value < range.low || value > range.high)
        return RangeVerdict::Impossible;
    if (value < range.usualLow || value > range.usualHigh)
        return RangeVerdict::Unusual;
    return RangeVerdict::Usual;
}

QString impossibleVitalText(const VitalRange &range, double value)
{
    return QStringLiteral("Der Wert %1 ist für \"%2\" nicht möglich. Erlaubt sind Werte von %3. Der Wert wurde nicht "
                          "übernommen.")
        .arg(germanNumber(value), range.caption, rangeText(range, range.low, range.high));
}

QString unusualVitalText(const VitalRange &range, double value)
{
    return QStringLiteral("Der Wert %1 %2 für \"%3\" liegt außerhalb des üblichen Bereichs von %4. Ist der Wert "
                          "richtig?")
        .arg(germanNumber(value), range.unit, range.caption, rangeText(range, range.usualLow, range.usualHigh));
}

// Each arg() call fills the lowest place left, so the calls must keep the order diastolic,
// systolic, arm.
QString diastolicAboveText(const QString &arm, int systolic, int diastolic)
{
    return QStringLiteral("Der diastolische Wert %1 liegt über dem systolischen Wert %2 (Blutdruck %3). Das ist nicht "
                          "möglich; bitte prüfen Sie die Werte. Der Datensatz wurde nicht gespeichert.")
        .arg(diastolic)
        .arg(systolic)
        .arg(arm);
}

QString diastolicEqualText(const QString &arm, int value)
{
    return QStringLiteral("Der diastolische und der systolische Wert sind beide %1 (Blutdruck %2). Sind die Werte "
                          "richtig?")
        .arg(value)
        .arg(arm);
}

bool acceptVitalValue(ProtocolFrame &frame, const QString &field, const data::Value &value)
{
    const std::optional<VitalRange> range = vitalRangeOf(field, vital::sugarUnit(frame.environment().client));
    // Fields without limits, such as the remark or the time, pass unjudged.
    if (!range)
        return true;
    const std::optional<double> v = numberOf(value);
    if (!v) {
        tell(frame, QStringLiteral("Die Eingabe \"%1\" ist für \"%2\" keine Zahl und wurde nicht übernommen.")
                        .arg(value.toString(), range->caption));
        return false;
    }
    switch (judgeVitalValue(*range, *v)) {
    case RangeVerdict::Impossible:
        tell(frame, impossibleVitalText(*range, *v));
        return false;
    case RangeVerdict::Unusual:
        return ask(frame, unusualVitalText(*range, *v));
    case RangeVerdict::Usual:
        return true;
    }
    return true;
}

bool checkVitalRecord(ProtocolFrame &frame)
{
    const struct {
        const char *sys;
        const char *dias;
        const char *arm;
    } arms[] = {{"LISYS", "LIDIAS", "links"}, {"RESYS", "REDIAS", "rechts"}};
    const QStringList changed = frame.changedFields();
    for (const auto &a : arms) {
        const QString sys = QString::fromLatin1(a.sys);
        const QString dias = QString::fromLatin1(a.dias);
        // A pair the main program stored stays as it is; only what was entered now is judged.
        if (!changed.contains(sys, Qt::CaseInsensitive) && !changed.contains(dias, Qt::CaseInsensitive))
            continue;
        const data::Value s = frame.value(sys);
        const data::Value d = frame.value(dias);
        // A pair with one half empty cannot be compared and does not hold up the record.
        if (data::isNull(s) || data::isNull(d))
            continue;
        // Compared as whole numbers, so 120.4 over 120 counts as equal and leads to the question,
        // not to the refusal.
        const int systolic = int(std::lround(s.toDouble()));
        const int diastolic = int(std::lround(d.toDouble()));
        if (diastolic > systolic) {
            tell(frame, diastolicAboveText(QString::fromLatin1(a.arm), systolic, diastolic));
            return false;
        }
        // Equal values pass only after a Yes; the first arm that fails ends the check, so the
        // other arm is not asked about.
        if (diastolic == systolic && !ask(frame, diastolicEqualText(QString::fromLatin1(a.arm), systolic)))
            return false;
    }
    return true;
}

} // namespace trovix::protocols
