#pragma once

#include "protocols/protocoldescription.h"

#include <QString>

#include <optional>

namespace trovix::shell {
struct ClientSettings;
}

namespace trovix::protocols {

// The vital-signs table PD_Vital and what the vital page adds to the protocol frame.
namespace vital {

inline QString fileName() { return QStringLiteral("PD_Vital.DB"); }

// BMI = weight / (height in m)², one decimal, for 0 < weight < 250 and 0 < height < 300.
std::optional<double> bmi(const data::Value &weight, const data::Value &height);
// Intake minus output, both as whole numbers, when both are filled.
std::optional<int> ergebnis(const data::Value &intake, const data::Value &output);

// The unit the vital page shows beside the BMI.
inline QString bmiUnit() { return QStringLiteral("kg/m²"); }
// "BZ in " / "HZ in " and the client's sugar unit (`Z_Einheit`), mmol/l without one.
QString sugarUnit(const shell::ClientSettings *client);
QString bloodSugarLabel(const shell::ClientSettings *client);
QString urineSugarLabel(const shell::ClientSettings *client);

QString takeOverPreviousText();
// The question about the master data's height, with the client's term `Cap5`.
QString takeOverMasterHeightText(const shell::ClientSettings *client);
// The resident's height from the master data as a number of centimetres; nothing when
// the master data hold none (or nothing that reads as a height).
std::optional<double> masterHeight(const QString &text);

// The vital page as the frame sees it: table, filter, fields, calculations, the
// take-over questions of "Neu" and the checks of the values the nurse enters.
ProtocolDescription description();

} // namespace vital
} // namespace trovix::protocols
