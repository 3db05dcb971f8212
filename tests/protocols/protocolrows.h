/*
 * Builds rows of field names and values for the protocol tables without touching any file; a test
 * passes them on to a table writer such as ProtocolFixture::write(). Fields a test seldom cares
 * about get fixed values, such as the author "SB", and a cancellation mark is added only when one
 * is given.
 */
#pragma once

// Records of the protocol tables as a page or the main program stores them, for the
// logic and the page tests alike.
#include "demotree.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace trovix::test::protocolrows {

// The stamper of the fixture and the shift colours of the page tests use the same spellings, so a
// change here has to be made there too.
inline const QString kEarly = QStringLiteral("Frühschicht");
inline const QString kLate = QStringLiteral("Spätschicht");

// A positioning ("A"), hygiene ("B") or stool ("C") record.
inline demo::NamedRow measure(const char *table, int bnr, const QDate &day, const QTime &at, const QString &what,
                       const QString &author = QStringLiteral("SB"), const QString &mark = {})
{
    // Table "C" names its fields differently from the others, for instance "Uhrzeit" and
    // "Beschreibung" where they have "Zeit" and "Art". Any other table name takes the second
    // spelling.
    const bool stool = QLatin1String(table) == QLatin1String("C");
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},
                       {stool ? QStringLiteral("Datum") : QStringLiteral("DATUM"), day},
                       {stool ? QStringLiteral("Uhrzeit") : QStringLiteral("Zeit"), at},
                       {stool ? QStringLiteral("Beschreibung") : QStringLiteral("Art"), what},
                       {stool ? QStringLiteral("Kuerzel") : QStringLiteral("KUERZEL"), author},
                       {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")}};
    // The end lies 20 minutes after the start, so 08:00 gives 08:20. QTime wraps at midnight:
    // 23:50 gives 00:10 while the date stays the same.
    if (!stool)
        row.append({QStringLiteral("BIS"), at.addSecs(20 * 60)});
    // Without a mark the field is left out of the row, not filled with an empty text.
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    return row;
}

// A meal, a drink and a balance record of resident `bnr`.
inline demo::NamedRow meal(int bnr, const QDate &day, const QString &shift, const data::Value &kcalM, const data::Value &kcalG,
                    const QString &mark = {})
{
    // The energy figures are passed as data::Value and not as numbers, so a test can also hand in
    // an empty one. The time is 08:00 for every meal; records of one day differ by shift or order.
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},       {QStringLiteral("Datum"), day},
                       {QStringLiteral("Uhrzeit"), QTime(8, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                       {QStringLiteral("SCHICHT"), shift}, {QStringLiteral("Mahlzeit"), QStringLiteral("Frühstück")},
                       {QStringLiteral("kcal_M"), kcalM},  {QStringLiteral("kcal_G"), kcalG}};
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    return row;
}

inline demo::NamedRow drink(int bnr, const QDate &day, const QString &shift, int ml, const QString &mark = {},
                     const data::Value &mtm = {}, const data::Value &htm = {})
{
    // "MTM" and "HTM" are part of the row even when their defaults are empty, so the table written
    // with it needs both columns.
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},       {QStringLiteral("Datum"), day},
                       {QStringLiteral("Uhrzeit"), QTime(8, 0)}, {QStringLiteral("KUERZEL"), QStringLiteral("SB")},
                       {QStringLiteral("SCHICHT"), shift}, {QStringLiteral("Einfuhr"), ml},
                       {QStringLiteral("MTM"), mtm},       {QStringLiteral("HTM"), htm}};
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    return row;
}

inline demo::NamedRow balanceRow(int bnr, const QDate &day, const data::Value &in, bool inRel, const data::Value &out,
                          bool outRel, const QString &mark = {})
{
    // Intake and output each carry a flag of their own, so a record can count for one side and not
    // for the other. The shift is the early one throughout.
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},         {QStringLiteral("Datum"), day},
                       {QStringLiteral("ZEIT"), QTime(10, 0)}, {QStringLiteral("Kuerzel"), QStringLiteral("SB")},
                       {QStringLiteral("SCHICHT"), kEarly},  {QStringLiteral("Einfuhr"), in},
                       {QStringLiteral("Einf_Bilanz_Rel"), inRel}, {QStringLiteral("Ausfuhr"), out},
                       {QStringLiteral("Aus_Bilanz_Rel"), outRel}};
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    return row;
}

} // namespace trovix::test::protocolrows
