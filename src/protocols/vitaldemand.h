#pragma once

#include "data/value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class MemTable;
} // namespace trovix::data

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::protocols {

// The client's term `Cap<number>` (its default without client settings).
QString clientTerm(const shell::ClientSettings *client, int number);

// The daily energy and fluid demand of a resident aged 60 or more, estimated from the
// latest weight and the activity the nurse chooses. Nothing of it is stored.
enum class Activity { Immobil, Leicht, Mittel, Stark };
QStringList activityNames();                 // "immobil", "leichte Aktivität", ...
QString activityName(Activity activity);
std::optional<Activity> activityFromName(const QString &name);
double activityFactor(Activity activity);    // 1.2, 1.5, 1.75, 2.0

// What the estimate needs of the resident: sex "M"/"W" and age in years as the resident
// list keeps them (`Geschlecht`, `AktAlter`).
struct DemandPerson {
    QString sex;
    QString ageText;
};

struct DemandInput {
    bool latestOpen = false;     // the latest values could be gathered
    DemandPerson person;
    data::Value weight;          // latest weight, kg
    data::Value height;          // latest height, cm
};

struct DemandFigures {
    double basal = 0;            // kcal, two decimals
    double energy = 0;           // kcal
    double fluid = 0;            // ml
};

// The text of the first check the input fails, empty when the estimate can be made.
QString demandRefusal(const DemandInput &input, const shell::ClientSettings *client);
DemandFigures demandFigures(const QString &sex, double weightKg, Activity activity);
QString energyText(double kcal);             // "1691 kcal"
QString fluidText(double ml);                // "1692 ml"
QString activityMissingText(const shell::ClientSettings *client);
// The input from the latest values of a filled `VitalTempTable`.
DemandInput demandInput(const data::MemTable &latest, const DemandPerson &person);

// DemandForDay and its two variants for the intake pages: the resident's measurements up
// to a day (today when the date text is empty), the checks, the activity dialog.
class VitalDemand {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        const shell::ClientSettings *client = nullptr;
        // Sex and age of resident `intnr`, as the resident list has them.
        std::function<DemandPerson(int intnr)> person;
        // "Aktivität des Betreuten eingeben ...": nothing when it was cancelled.
        std::function<std::optional<Activity>()> askActivity;
    };

    explicit VitalDemand(Environment environment) : m_env(std::move(environment)) {}

    // The result text: both figures "per" the day, or why there are none; the figures
    // themselves into `figures` when given (nothing when there are none).
    QString DemandForDay(const QString &residentNumber, const QString &dateText,
                         std::optional<DemandFigures> *figures = nullptr);
    // The energy (kcal) or fluid (ml) demand as a whole number in text; "-1" when it
    // cannot be estimated or the activity was not chosen.
    QString EnergyDemandValue(const QString &residentNumber, const QString &dateText);
    QString FluidDemandValue(const QString &residentNumber, const QString &dateText);

private:
    struct Outcome {
        QString refusal;
        std::optional<DemandFigures> figures;
    };
    Outcome estimate(const QString &residentNumber, const QString &dateText);

    Environment m_env;
};

} // namespace trovix::protocols
