/*
 * Holds a fixed table of sort orders and answers two questions from it: which entry has a given
 * name, and which one a code page gets when none was named. Both answers are pointers into static
 * data, so they stay valid for the whole run and are not to be freed. The default is settled by
 * name for three code pages and by counting the matching entries for the others.
 */
#include "data/paradox/pxsortorder.h"

#include "common/roman8.h"

#include <QStringList>

#include <cstring>

namespace trovix::data::paradox {

namespace {

// The sort orders of Paradox tables, with the numbers Borland writes for them.
constexpr SortOrderInfo kSortOrders[] = {
    {"ascii", 0, 850},        {"intl", 183, 437},       {"intl850", 84, 850},     {"DBWINUS0", 76, 1252},
    {"DBWINWE0", 64, 1252},   {"DBWINES0", 60, 1252},   {"ANSIINTL", 98, 1252},   {"ANSII850", 17, 1252},
    {"ANSINOR4", 78, 1252},   {"ANSISPAN", 93, 1252},   {"ANSISWFN", 105, 1252},  {"anthai", 117, 1252},
    {"BLLT1DA0", 20, 1252},   {"BLLT1DE0", 24, 1252},   {"BLLT1UK0", 47, 1252},   {"BLLT1US0", 55, 1252},
    {"BLLT1ES0", 39, 1252},   {"BLLT1FI0", 30, 1252},   {"BLLT1FR0", 39, 1252},   {"BLLT1CA0", 19, 1252},
    {"BLLT1IS0", 43, 1252},   {"BLLT1IT0", 44, 1252},   {"BLLT1NL0", 41, 1252},   {"BLLT1NO0", 44, 1252},
    {"BLLT1PT0", 51, 1252},   {"BLLT1SV0", 56, 1252},   {"anczech", 220, 1250},   {"anhundc", 225, 1250},
    {"anpolish", 94, 1250},   {"ansislov", 111, 1250},  {"ancyrr", 143, 1251},    {"angreek1", 14, 1253},
    {"ANTURK", 213, 1254},    {"ANHEBREW", 76, 1255},   {"cyrr", 192, 866},       {"czech", 13, 852},
    {"hun852dc", 177, 852},   {"polish", 143, 852},     {"slovene", 252, 852},    {"cskamen", 226, 867},
    {"SPANISH", 22, 437},     {"swedfin", 240, 437},    {"thai", 166, 437},       {"grcp437", 74, 737},
    {"hebrew", 125, 862},     {"iceland", 208, 861},    {"nordan", 130, 865},     {"nordan40", 230, 865},
    {"turk", 198, 857},       {"china", 3, 936},        {"BLROM800", 20, roman8::kCodePage},
};

} // namespace

// Searches by name because the number does not identify an order: 76 belongs to both DBWINUS0 and
// ANHEBREW. Case counts, so "ASCII" finds nothing.
const SortOrderInfo *sortOrderNamed(const QByteArray &id)
{
    for (const SortOrderInfo &s : kSortOrders)
        if (id == s.id)
            return &s;
    return nullptr;
}

// For 437 the returned entry has codePage 850, so a caller must keep its own code page.
const SortOrderInfo *defaultSortOrder(int codePage, QString *why)
{
    // Borland's default for the DOS pages is 'ascii', whatever the page: the samples
    // written under code page 437 carry it as well as those under 850.
    if (codePage == 437 || codePage == 850)
        return sortOrderNamed("ascii");
    if (codePage == 1252)
        return sortOrderNamed("DBWINUS0");
    // The names are gathered for the message, and their count decides: 1251 has one entry and gets
    // it, while 1250 has four and is refused.
    QStringList names;
    const SortOrderInfo *only = nullptr;
    for (const SortOrderInfo &s : kSortOrders) {
        if (s.codePage == codePage) {
            names.append(QString::fromLatin1(s.id));
            only = &s;
        }
    }
    if (names.size() == 1)
        return only;
    // `why` may be null, and is left untouched on success.
    if (why)
        *why = names.isEmpty() ? QStringLiteral("no Paradox sort order is known for code page %1").arg(codePage)
                               : QStringLiteral("code page %1 has several sort orders (%2); name one")
                                     .arg(codePage).arg(names.join(QLatin1String(", ")));
    return nullptr;
}

} // namespace trovix::data::paradox
