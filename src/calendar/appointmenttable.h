#pragma once

#include <QString>
#include <QStringList>

namespace trovix::calendar::appointments {

// The client's appointment table, shared with the main program.
inline QString fileName() { return QStringLiteral("GP_Termine.DB"); }
// What the missing-file message calls it.
inline QString contentName() { return QStringLiteral("Terminverwaltung"); }
// The editor's order.
inline QString editorIndexName() { return QStringLiteral("Datum und Zeit"); }
inline QStringList editorIndexFields() { return {QStringLiteral("Datum"), QStringLiteral("Uhrzeit")}; }

inline QString userKind() { return QStringLiteral("U"); }
inline QString residentKind() { return QStringLiteral("B"); }
// BNR of a user appointment: released to the colleagues or not.
constexpr int kReleased = -9999;
constexpr int kNotReleased = 0;

} // namespace trovix::calendar::appointments
