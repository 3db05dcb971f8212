/*
 * Collects what the info screen shows about one resident: relatives, nurses, guardians, doctors,
 * providers, payers and exemptions. AddAllInfosAboutBTR fills one list per panel, mostly through
 * AddUniInfos, which reads the resident's rows from a table and turns each into a caption with
 * sub-items. The terminal settings decide beforehand whether a panel is filled at all. Contact
 * details come from the separate address table by number. A missing folder, table or row leads to
 * an empty list or a placeholder, not to an error.
 */
#include "residents/residentinfo.h"

#include <algorithm>

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "residents/residentlist.h"
#include "shell/settings/terminalsettings.h"

namespace trovix::residents {

using data::DatabaseSession;
using data::PxTable;
using data::Value;

namespace {

// Gives trimmed text, with dates in the list's own date format. A missing field and an invalid
// value both give an empty text, so callers need not know which columns a table has.
QString textOf(const data::Dataset &table, const QString &field)
{
    if (!table.hasField(field))
        return {};
    const Value v = table.value(field);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return ResidentList::dateText(v.toDate());
    return v.toString().trimmed();
}

// Accepts a date, a date with time or a text such as "01.03.2020". Anything else gives an invalid
// date, which the caller has to test for.
QDate dateOf(const data::Dataset &table, const QString &field)
{
    if (!table.hasField(field))
        return {};
    const Value v = table.value(field);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
}

bool isEmptyValue(const data::Dataset &table, const QString &field)
{
    return !table.hasField(field) || textOf(table, field).isEmpty();
}

// Insurers and cost bearers count while today lies in their validity; a row without a
// start date always counts, and its end is then not looked at.
bool validToday(const data::Dataset &row, const QString &kind)
{
    const QString from = kind == QLatin1String("E") ? QStringLiteral("KKVON") : QStringLiteral("KstpfVON");
    const QString to = kind == QLatin1String("E") ? QStringLiteral("KKBIS") : QStringLiteral("KstpfBIS");
    if (isEmptyValue(row, from))
        return true;
    const QDate today = Clock::instance().today();
    // Both ends are inclusive: a row from 01.03. to 31.03. counts on 31.03. and no longer on
    // 01.04. A start or end that is filled in but cannot be read as a date excludes the row.
    const QDate start = dateOf(row, from);
    if (!start.isValid() || today < start)
        return false;
    if (isEmptyValue(row, to))
        return true;
    const QDate end = dateOf(row, to);
    return end.isValid() && today <= end;
}

QString nameField(const QString &kind)
{
    if (kind == QLatin1String("E"))
        return QStringLiteral("KKNAME");
    if (kind == QLatin1String("F"))
        return QStringLiteral("KstpfName");
    return QStringLiteral("BetreuerKBZ");
}

} // namespace

// The panels in display order. AddAllInfosAboutBTR picks entries by position, so a new or moved
// entry means adjusting the indexes there. Nurses and guardians share option 2 and are switched
// together.
const QList<ResidentInfo::Panel> &ResidentInfo::panels()
{
    static const QList<Panel> list{
        {QStringLiteral(" Angehörige und Bezugspersonen"), QStringLiteral("LV1"), QStringLiteral("A"),
         QStringLiteral("GP_BTRAngeh.DB"), 1},
        {QStringLiteral(" Bezugspflegekräfte"), QStringLiteral("LV2a"), QStringLiteral("BZ"),
         QStringLiteral("GP_BTRPflegePers.DB"), 2},
        {QStringLiteral(" Betreuer"), QStringLiteral("LV2"), QStringLiteral("B"), QStringLiteral("GP_BTRBetreu.DB"), 2},
        {QStringLiteral(" Ärzte"), QStringLiteral("LV3"), QStringLiteral("C"), QStringLiteral("GP_BTRArzt.DB"), 3},
        {QStringLiteral(" Dienstleister"), QStringLiteral("LV4"), QStringLiteral("D"), QStringLiteral("GP_BTRDienst.DB"), 4},
        {QStringLiteral(" Kostenpflichtige (Krankenkassen, Sozialhilfeträger etc.)"), QStringLiteral("LV5"),
         QStringLiteral("E"), QStringLiteral("GP_BTRKK.DB"), 5},
        {QStringLiteral(" Zuzahlungsbefreiungen"), QStringLiteral("LV6"), QString(), QStringLiteral("GP_BTRStamm.DB"), 6},
    };
    return list;
}

ResidentInfo::ResidentInfo(DatabaseSession &session, const shell::TerminalSettings &settings)
    : m_session(session), m_settings(settings)
{
}

// The main switch overrules the single options, and an unlisted number is refused.
bool ResidentInfo::optionAllows(int option) const
{
    if (!m_settings.isMain)
        return false;
    switch (option) {
    case 1: return true;   // the relatives have no box of their own
    case 2: return m_settings.is2;
    case 3: return m_settings.is3;
    case 4: return m_settings.is4;
    case 5: return m_settings.is5;
    case 6: return m_settings.is6;
    }
    return false;
}

// Nothing is returned for a value that is no number or an address that is not found. The callback
// writes into found, which is why it is declared outside the look-up.
std::optional<Address> ResidentInfo::GetAdressData(const QVariant &number)
{
    bool numeric = false;
    const int intnr = number.toInt(&numeric);
    if (!number.isValid() || !numeric)
        return std::nullopt;
    std::optional<Address> found;
    m_session.lookup(DatabaseSession::Folder::Client, QStringLiteral("GP_Adress.DB"), [&](PxTable &table) {
        if (!table.locate(QStringLiteral("INTNR"), intnr))
            return;
        found = Address{textOf(table, QStringLiteral("Strasse")), textOf(table, QStringLiteral("PLZ")),
                        textOf(table, QStringLiteral("Ort")), textOf(table, QStringLiteral("Telefon")),
                        textOf(table, QStringLiteral("Funk"))};
    });
    return found;
}

// Appends one line per usable row of the resident and returns whether any was added. The first
// pass walks the table and keeps the address numbers; the second fetches the addresses and
// completes the lines.
bool ResidentInfo::AddUniInfos(const QString &kind, const QString &tableFile, bool clearList, bool dateTest,
                               QList<InfoLine> &list, int option, int intnr)
{
    // Clearing comes before the checks, so a panel that is switched off or has no table ends up
    // empty and keeps nothing of the previous resident.
    if (clearList)
        list.clear();
    if (!optionAllows(option))
        return false;
    const QString folder = m_session.folder(DatabaseSession::Folder::Client);
    if (folder.isEmpty() || !PxTable::exists(folder, tableFile))
        return false;
    DatabaseSession::Opened opened = m_session.openTable(DatabaseSession::Folder::Client, tableFile);
    if (!opened)
        return false;
    PxTable &table = *opened.table;
    bool added = false;
    if (table.setFilter(QStringLiteral("BNR=%1").arg(intnr))) {
        table.setFiltered(true);
        QList<std::pair<QVariant, InfoLine>> rows;
        for (bool more = table.first(); more; more = table.next()) {
            // The validity test applies to payers alone, since the date fields it reads are
            // theirs.
            if (dateTest && (kind == QLatin1String("E") || kind == QLatin1String("F")) && !validToday(table, kind))
                continue;
            const QString name = textOf(table, nameField(kind));
            if (name.isEmpty())
                continue;
            InfoLine line;
            if (kind == QLatin1String("BZ")) {
                line.caption = name;
                line.subItems << QStringLiteral("Status: ") + textOf(table, QStringLiteral("Status"));
            } else {
                line.caption = name + QStringLiteral(" (") + textOf(table, QStringLiteral("Telefon")) + QLatin1Char(')');
            }
            QStringList extra;
            if (kind == QLatin1String("A"))
                extra << textOf(table, QStringLiteral("Verhaeltnis"));
            else if (kind == QLatin1String("B"))
                extra << textOf(table, QStringLiteral("Betreuungsart")) + QStringLiteral(", ")
                             + textOf(table, QStringLiteral("BestallungsNr"));
            else if (kind == QLatin1String("C"))
                extra << textOf(table, QStringLiteral("Status")) + QStringLiteral(", ")
                             + textOf(table, QStringLiteral("Fachrichtung"));
            else if (kind == QLatin1String("D"))
                extra << textOf(table, QStringLiteral("Fachrichtung"));
            line.subItems << extra;
            // The address number is read now, while the table stands on this row. Nurses get an
            // empty one, as no address is looked up for them.
            rows.append({kind == QLatin1String("BZ") ? QVariant() : table.value(u"BetreuerNr"), line});
        }
        table.setFiltered(false);
        // The addresses after the walk: each look-up opens the address book on its own.
        for (auto &[number, line] : rows) {
            if (kind != QLatin1String("BZ")) {
                QStringList address;
                // The placeholder has three entries like a real address, so the kind's own
                // details, added behind it, stay in the same column either way.
                if (const std::optional<Address> a = GetAdressData(number))
                    address << a->strasse + QStringLiteral(", ") + a->plz + QLatin1Char(' ') + a->ort << a->telefon
                            << a->funk;
                else
                    address << QStringLiteral("-") << QString() << QString();
                line.subItems = address + line.subItems;
            }
            list.append(line);
            added = true;
        }
    }
    table.close();
    return added;
}

// Exemptions are columns of the resident's master record, not rows of a table, so this walks a
// fixed list of flags. It lists those that are set, with number and end date.
bool ResidentInfo::AddGebBefrei(QList<InfoLine> &list, int intnr)
{
    list.clear();
    if (!optionAllows(6))
        return false;
    static const struct {
        const char *flag;
        const char *number;
        const char *until;
        const char *caption;
    } kinds[] = {
        {"RezeptFrei", "RezNr", "RezBis", "Rezept vollständig"},
        {"ArzneiFrei", "ArzneiNr", "ArzneiFreiBis", "Arznei-/Verbandsmittel"},
        {"HeilFrei", "HeilNr", "HeilFreiBis", "Heilmittel"},
        {"RundFrei", "RundNr", "RundBis", "Rundfunk-/Fehrnsehgebühr"},
        {"FahrFrei", "FahrNr", "FahrBis", "Fahrtkosten"},
    };
    bool added = false;
    m_session.lookup(DatabaseSession::Folder::Client, QStringLiteral("GP_BTRStamm.DB"), [&](PxTable &table) {
        if (!table.locate(QStringLiteral("INTNR"), intnr))
            return;
        for (const auto &k : kinds) {
            const QString flag = QString::fromUtf8(k.flag);
            // An older table without the column is treated like a flag that is not set.
            if (!table.hasField(flag) || !table.value(flag).toBool())
                continue;
            list.append({QString::fromUtf8(k.caption),
                         {textOf(table, QString::fromUtf8(k.number)), textOf(table, QString::fromUtf8(k.until))}});
            added = true;
        }
    });
    return added;
}

InfoPanels ResidentInfo::AddAllInfosAboutBTR(int intnr)
{
    InfoPanels p;
    const QList<Panel> &all = panels();
    AddUniInfos(all[0].kind, all[0].tableFile, true, false, p.relatives, all[0].option, intnr);
    AddUniInfos(all[1].kind, all[1].tableFile, true, false, p.keyNurses, all[1].option, intnr);
    AddUniInfos(all[2].kind, all[2].tableFile, true, false, p.guardians, all[2].option, intnr);
    AddUniInfos(all[3].kind, all[3].tableFile, true, false, p.doctors, all[3].option, intnr);
    AddUniInfos(all[4].kind, all[4].tableFile, true, false, p.providers, all[4].option, intnr);
    // Two tables feed the payers' list: the first call clears it and the second, with clearing
    // off, appends. Their order matters, because swapped calls would lose the rows of the first.
    // Both drop rows that are not valid today.
    AddUniInfos(QStringLiteral("E"), QStringLiteral("GP_BTRKK.DB"), true, true, p.payers, 5, intnr);
    AddUniInfos(QStringLiteral("F"), QStringLiteral("GP_BTRKost.DB"), false, true, p.payers, 5, intnr);
    AddGebBefrei(p.exemptions, intnr);
    p.careInformation = m_settings.ipMain;
    return p;
}

// Places nine buttons in three rows of three, centred in the width. For width 800 a column is 800
// / 3 - 40 = 226 wide, the block is 3 * 226 + 2 * 15 = 708, and the left edge is (800 - 708) / 2 =
// 46, so columns start at 46, 287 and 528.
QList<QRect> careListButtonPlaces(int width, int buttonHeight, int rowGap)
{
    constexpr int kColumns = 3;
    constexpr int kButtons = 9;
    constexpr int kColumnGap = 15;
    // On a very narrow area, below 123, the subtraction would reach zero or less; the lower bound
    // keeps the width from turning negative.
    const int column = std::max(0, width / kColumns - 40);
    const int left = std::max(0, (width - kColumns * column - (kColumns - 1) * kColumnGap) / 2);
    QList<QRect> places;
    for (int i = 0; i < kButtons; ++i)
        places << QRect(left + (i % kColumns) * (column + kColumnGap), (i / kColumns) * (buttonHeight + rowGap), column,
                        buttonHeight);
    return places;
}

} // namespace trovix::residents
