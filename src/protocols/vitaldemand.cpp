/*
 * Estimates a resident's daily energy and fluid demand from the latest weight, the person's data
 * and a chosen activity. VitalDemand::estimate fills the work table of latest values, has
 * demandRefusal check the input, asks for the activity and only then calls demandFigures. Its
 * outcome holds either figures or a refusal text, which the three public methods turn into a
 * sentence or a bare number. The formulas check nothing themselves and rely on demandRefusal
 * having passed.
 */
#include "protocols/vitaldemand.h"

#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/latestvitals.h"
#include "shell/settings/clientsettings.h"

#include <QDate>

#include <cmath>

namespace trovix::protocols {

namespace {

QString missingPrefix()
{
    return QStringLiteral("Berechnung nicht möglich! Folgender Parameter fehlt: ");
}

std::optional<double> numberOf(const data::Value &v)
{
    // Null, unreadable and non-finite values all count as missing, so the checks can name the sign
    // that is lacking.
    if (data::isNull(v))
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QString wholeNumber(double v)
{
    return QString::number(std::llround(v));
}

} // namespace

QString clientTerm(const shell::ClientSettings *client, int number)
{
    // The default term also steps in when the client has an empty text for the number, not just
    // when there is no client.
    const QString text = client ? client->cap(number) : QString();
    return text.isEmpty() ? shell::ClientSettings::defaultCaps().value(number) : text;
}

QStringList activityNames()
{
    // The order must follow the enumerators of Activity, because activityName uses the value as
    // index and activityFromName turns the position back into a value.
    return {QStringLiteral("immobil"), QStringLiteral("leichte Aktivität"), QStringLiteral("mittlere Aktivität"),
            QStringLiteral("starke Aktivität")};
}

QString activityName(Activity activity)
{
    return activityNames().at(int(activity));
}

std::optional<Activity> activityFromName(const QString &name)
{
    // Apart from outer spaces the name must match exactly, including case.
    const qsizetype at = activityNames().indexOf(name.trimmed());
    return at < 0 ? std::nullopt : std::optional<Activity>(Activity(at));
}

double activityFactor(Activity activity)
{
    switch (activity) {
    case Activity::Immobil: return 1.2;
    case Activity::Leicht: return 1.5;
    case Activity::Mittel: return 1.75;
    case Activity::Stark: return 2.0;
    }
    return 1.2;
}

// An empty result means the demand can be worked out. The checks run in a fixed order and stop at
// the first failure, so only one reason is reported at a time.
QString demandRefusal(const DemandInput &input, const shell::ClientSettings *client)
{
    if (!input.latestOpen)
        return missingPrefix() + QStringLiteral("temporäre DB nicht geöffnet.");
    const QString sex = input.person.sex.trimmed().toUpper();
    // demandFigures treats everything except "M" as a woman, so any other entry has to be stopped
    // here.
    if (sex != QLatin1String("M") && sex != QLatin1String("W"))
        return missingPrefix() + clientTerm(client, 10) + QStringLiteral("-> Geschlecht");
    bool known = false;
    // The age must be a plain whole number; any other text is reported as a missing birth date.
    const int age = input.person.ageText.trimmed().toInt(&known);
    if (!known)
        return missingPrefix() + clientTerm(client, 10) + QStringLiteral("-> Geburtsdatum");
    if (age < 60)
        return QStringLiteral("Der ") + clientTerm(client, 4)
               + QStringLiteral(" ist jünger als 60 Jahre. Die Berechnung funktioniert nur für Senioren ab 60 Jahren!");
    const std::optional<double> weight = numberOf(input.weight);
    if (!weight)
        return missingPrefix() + QStringLiteral("Vitalwerte -> Gewicht");
    // Exactly 20 kg passes, which keeps the term 15 * (weight - 20) of the fluid formula from
    // going negative.
    if (*weight < 20)
        return QStringLiteral("Der ") + clientTerm(client, 4)
               + QStringLiteral(" wiegt weniger als 20 kg. Die Berechnung funktioniert nur für ") + clientTerm(client, 4)
               + QStringLiteral(", die schwerer sind!");
    // The height only has to be present; the formulas do not use it.
    if (!numberOf(input.height))
        return missingPrefix() + QStringLiteral("Vitalwerte -> Körpergröße in cm");
    return {};
}

DemandFigures demandFigures(const QString &sex, double weightKg, Activity activity)
{
    DemandFigures f;
    const bool man = sex.trimmed().toUpper() == QLatin1String("M");
    // A man of 70 kg: (3.437 + 2.46) * 239 = 1409.383, rounded to 1409.38. With light activity the
    // energy is 1409.38 * 1.5 = 2114.07, and the fluid is 1500 + 750 - 0.33 * 2114.07, about
    // 1552.36.
    const double raw = man ? (0.0491 * weightKg + 2.46) * 239 : (0.0377 * weightKg + 2.75) * 239;
    // The basal figure is rounded to two decimals before the factor is applied; energy and fluid
    // stay unrounded until they become text.
    f.basal = std::round(raw * 100.0) / 100.0;
    f.energy = f.basal * activityFactor(activity);
    f.fluid = 1500 + 15 * (weightKg - 20) - 0.33 * f.energy;
    return f;
}

QString energyText(double kcal)
{
    return wholeNumber(kcal) + QStringLiteral(" kcal");
}

QString fluidText(double ml)
{
    return wholeNumber(ml) + QStringLiteral(" ml");
}

QString activityMissingText(const shell::ClientSettings *client)
{
    return QStringLiteral("Bitte zur Berechnung die \"Aktivität\" des ") + clientTerm(client, 5) + QStringLiteral(" auswählen.");
}

DemandInput demandInput(const data::MemTable &latest, const DemandPerson &person)
{
    DemandInput in;
    in.latestOpen = latest.isOpen() && !latest.isEmpty();
    in.person = person;
    in.weight = latestSign(latest, QStringLiteral("Gewicht")).value;
    in.height = latestSign(latest, QStringLiteral("Groesse")).value;
    return in;
}

VitalDemand::Outcome VitalDemand::estimate(const QString &residentNumber, const QString &dateText)
{
    Outcome out;
    if (!m_env.session) {
        out.refusal = missingPrefix() + QStringLiteral("temporäre DB nicht geöffnet.");
        return out;
    }
    bool numeric = false;
    // A resident number that is not a whole number does not end the estimate. The lookup and the
    // person query are skipped, and demandRefusal supplies the message.
    const int intnr = residentNumber.trimmed().toInt(&numeric);
    QDate upTo;
    if (!dateText.trimmed().isEmpty()) {
        // An empty date leaves upTo invalid, which later means no limit. A day that does not
        // exist, such as the 31st of February, is refused at once.
        upTo = QDate::fromString(dateText.trimmed(), QStringLiteral("d.M.yyyy"));
        if (!upTo.isValid()) {
            out.refusal = QStringLiteral("Berechnung nicht möglich! Das Datum \"%1\" ist kein gültiges Datum.")
                              .arg(dateText.trimmed());
            return out;
        }
    }
    const std::shared_ptr<data::MemTable> latest = m_env.session->workTable(latestVitalsTableName());
    // A page of the vital table keeps its own cursor: the estimate reads a table of its own.
    data::MemTable none;
    // Stays false when the number is not numeric, the filter is rejected or the build itself
    // reports failure; the fallback below covers all of these.
    bool read = false;
    if (numeric) {
        m_env.session->lookup(
            data::DatabaseSession::Folder::Station, QStringLiteral("PD_VITAL.DB"),
            [&](data::PxTable &vital) {
                vital.setIndexFields({QStringLiteral("BNR")});
                if (!vital.setFilter(QStringLiteral("BNR=%1 and StornoID=''").arg(intnr)))
                    return;
                vital.setFiltered(true);
                read = upTo.isValid() ? BuildLatestVitalsUpTo(vital, *latest, upTo) : BuildLatestVitals(vital, *latest);
            },
            nullptr, {}, data::DatabaseSession::Access::ReadOnly);
    }
    if (!read)
        BuildLatestVitals(none, *latest);   // no measurements: the checks name what is missing
    const DemandPerson person = m_env.person && numeric ? m_env.person(intnr) : DemandPerson();
    const DemandInput input = demandInput(*latest, person);
    // Checked before the activity is asked for, so that nobody has to choose one for a calculation
    // that cannot be made.
    out.refusal = demandRefusal(input, m_env.client);
    if (!out.refusal.isEmpty())
        return out;
    // A missing callback is treated like a question left unanswered.
    const std::optional<Activity> activity = m_env.askActivity ? m_env.askActivity() : std::nullopt;
    if (!activity) {
        out.refusal = activityMissingText(m_env.client);
        return out;
    }
    // The weight needs no further test, since demandRefusal has already found it to be a finite
    // number of at least 20.
    out.figures = demandFigures(person.sex, input.weight.toDouble(), *activity);
    return out;
}

QString VitalDemand::DemandForDay(const QString &residentNumber, const QString &dateText,
                                  std::optional<DemandFigures> *figures)
{
    const Outcome o = estimate(residentNumber, dateText);
    // Written on failure too, so the caller's variable never keeps figures from an earlier call.
    if (figures)
        *figures = o.figures;
    if (!o.figures)
        return o.refusal;
    // Without a date the sentence reads, for the man above, "Energiebedarf per heute: 2114 kcal;
    // Flüssigkeitsbedarf per heute: 1552 ml".
    const QString day = dateText.trimmed().isEmpty() ? QStringLiteral("heute") : dateText.trimmed();
    return QStringLiteral("Energiebedarf per ") + day + QStringLiteral(": ") + energyText(o.figures->energy)
           + QStringLiteral("; Flüssigkeitsbedarf per ") + day + QStringLiteral(": ") + fluidText(o.figures->fluid);
}

QString VitalDemand::EnergyDemandValue(const QString &residentNumber, const QString &dateText)
{
    const Outcome o = estimate(residentNumber, dateText);
    // "-1" stands for any refusal and the reason is lost; DemandForDay returns it.
    return o.figures ? wholeNumber(o.figures->energy) : QStringLiteral("-1");
}

QString VitalDemand::FluidDemandValue(const QString &residentNumber, const QString &dateText)
{
    // Runs the whole estimate again, including the question for the activity. A caller that wants
    // both values gets them from one DemandForDay call through its figures argument.
    const Outcome o = estimate(residentNumber, dateText);
    return o.figures ? wholeNumber(o.figures->fluid) : QStringLiteral("-1");
}

} // namespace trovix::protocols
