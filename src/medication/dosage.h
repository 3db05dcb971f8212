#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace trovix::data {
class Dataset;
}

namespace trovix::medication {

// The eight administration times of a doctor's order, in the order every list, label
// and sum walks them.
inline constexpr int kTimeCount = 8;

struct AdministrationTime {
    QString text;           // the combo text: "morgens" .. "zur Nacht", "Z1" .. "Z4"
    QString orderColumn;    // PD_ARZTVER: Morgens .. Nachts, Reserve1 .. Reserve4
    QString preparedColumn; // PD_MedStell: Morgens .. Nachts, Z1 .. Z4
    QString columnName;     // how the administration record holds it: "morgens" .. "nachts", "Z1" ..
    QString tag;            // in the preparation buttons' dose string: "mo" .. "zN", "Z1" ..
    QString code;           // SCHICHTCOLOR of an administration record: "MO" .. "NA", "Z1" ..
};

const std::array<AdministrationTime, kTimeCount> &administrationTimes();
inline const QString kAllText = QStringLiteral("alle");

// The time a combo text or a column name stands for ("zur Nacht" and "nachts" both the
// night), without regard to case; nothing for "alle" and for any other text.
std::optional<int> timeIndexOf(const QString &textOrColumn);
bool isAll(const QString &text);

// The texts of the time combos: preparation with "alle" first, administration without.
QStringList preparationTimeTexts();
QStringList administrationTimeTexts();

// Order groups: the combo texts and the group code each selects ('C' is as-needed
// medication and never prepared).
QStringList groupTexts();
struct GroupChoice {
    bool all = false;       // every group but C
    QString code;           // "A", "E", "G", "I" when not all
};
// Compared upper-cased, as the combo's text is; nothing for an unknown text.
std::optional<GroupChoice> groupOf(const QString &text);

// The filter of a resident's live orders of a group, to the letter: "ALLE" leaves the
// as-needed group out, a single group is joined without a blank after the number.
QString orderFilter(int bnr, const GroupChoice &group);
// Every live as-needed order of the station.
QString asNeededOrderFilter();

// Dose texts per administration time, in the order of administrationTimes().
using Doses = std::array<QString, kTimeCount>;
Doses orderDoses(const data::Dataset &order);
Doses preparedDoses(const data::Dataset &prepared);

// Empty, "-" and "/" count 0; "1/2", "1/3" and "1/4" their fraction; any other text is
// read as a plain decimal number (see isPlainNumber); a text that is none counts 0.
double DoseToNumber(const QString &dose);
double SumDoses(const Doses &doses);
// "alle": any of the eight has a text; one time: that time has a text.
bool HasDoseAtTime(const Doses &doses, const QString &timeText);

// A dose the terminal can count with: digits with at most one decimal separator,
// a comma as the main program writes it or a point as the message about broken doses
// asks for ("0,5", "0.5", "2"); no sign, no exponent, at most kMaxAmount.
bool isPlainNumber(const QString &dose);
// Anything beyond is damaged data: no dose is that large, and a stock that large could
// no longer be reduced by a tablet (a double holds 15 digits).
inline constexpr double kMaxAmount = 1e9;

// The dose codes of the validity test (WrongDB).
enum DoseCode { DoseValid = 0, DoseNotANumber = -1, DoseNone = -2, DoseGiven = -3 };
// Empty or exactly "0" is no dose (this wins); with the strong check a dose that is no
// plain number is invalid.
int doseCode(const QString &dose, bool strongCheck);

// An amount as a nurse reads it: "2", "0,5", "1,25".
QString amountText(double amount);

} // namespace trovix::medication
