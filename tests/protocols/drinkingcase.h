/*
 * Builds a table layout, a page description and sample rows that fit together, and reads an amount
 * back from the stored table. The rows are matched to the layout by column name, and the
 * description refers to the same columns and file name, so a renamed column or file has to be
 * changed in all of them. The functions keep no state; whoever uses them creates the table and
 * stores the rows.
 */
#pragma once

// The drinking protocol as a stand-in for any protocol page of the frame: its table, a
// description as a page fills it in, and records of two residents.
#include "protocolfixture.h"

#include "protocols/protocoldescription.h"

namespace trovix::test::drinkingcase {

inline demo::TableDef drinkingTable()
{
    return {QStringLiteral("PD_TrinkProt.DB"),
            QStringLiteral("INTNR:+,BNR:I,Datum:D,Uhrzeit:T,KUERZEL:A40,SCHICHT:A40,SCHICHTCOLOR:A30,Angebot:A40,"
                           "Einfuhr:I,MTM:I,HTM:I,Bemerkung:M20,STORNOID:A12"),
            1};
}

// The page can be chosen, so the same table and fields can be tried on another page of the frame.
inline protocols::ProtocolDescription drinking(shell::Page page = shell::Page::TrinkTabSheet)
{
    protocols::ProtocolDescription d;
    d.page = page;
    d.caption = QStringLiteral("Trinkprotokoll");
    d.programName = QStringLiteral("Trinkprotokoll");
    d.programCode = QStringLiteral("0011");
    d.stornoProgram = QStringLiteral("Trinkprotokoll");
    d.fileName = QStringLiteral("PD_TrinkProt.DB");
    d.contentName = QStringLiteral("Trinkprotokoll");
    d.timeFields = {QStringLiteral("Uhrzeit")};
    d.fields = {{QStringLiteral("Angebot"), QStringLiteral("Angebot")},
                {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr")},
                {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit")},
                {QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung"), 9}};
    d.comboLists = {{QStringLiteral("Trink_Was"), 77, {QStringLiteral("Tee"), QStringLiteral("Kaffee")}},
                    {QStringLiteral("Trink_Fest"), 0, {QStringLiteral("Saft")}}};
    return d;
}

// An empty author or mark leaves its column out of the row altogether. INTNR is never given, as
// the table numbers its records itself.
inline demo::NamedRow drink(int bnr, const QDate &day, const QString &author, int amount, const QString &mark = {},
                            const QTime &time = QTime(8, 0))
{
    demo::NamedRow row{{QStringLiteral("BNR"), bnr},         {QStringLiteral("Datum"), day},
                       {QStringLiteral("Uhrzeit"), time},    {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")},
                       {QStringLiteral("Einfuhr"), amount},  {QStringLiteral("Angebot"), QStringLiteral("Tee")}};
    if (!author.isEmpty())
        row.append({QStringLiteral("KUERZEL"), author});
    if (!mark.isEmpty())
        row.append({QStringLiteral("STORNOID"), mark});
    return row;
}

// Three records of resident 7 (the last one the nurse's own of today) and two of resident 8.
inline QList<demo::NamedRow> twoResidents(const QDate &today)
{
    // The residents alternate, so a filter that fails shows at once: resident 7 owns the first,
    // third and fifth row, with 100, 150 and 200.
    return {drink(7, today.addDays(-2), QStringLiteral("MK"), 100), drink(8, today.addDays(-1), QStringLiteral("MK"), 800),
            drink(7, today.addDays(-1), QStringLiteral("SB"), 150), drink(8, today, QStringLiteral("AH"), 900),
            drink(7, today, QStringLiteral("SB"), 200)};
}

// Returns -1 when no record has that number, which keeps it apart from an amount of 0. The rows
// are looked up with column names in capitals, unlike the spelling in the layout.
inline int einfuhrOf(ProtocolFixture &f, int intnr)
{
    for (const auto &row : f.rows(QStringLiteral("PD_TrinkProt.DB")))
        if (row.value(QStringLiteral("INTNR")).toInt() == intnr)
            return row.value(QStringLiteral("EINFUHR")).toInt();
    return -1;
}

} // namespace trovix::test::drinkingcase
