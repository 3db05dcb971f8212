// Care levels over time and the resident line of printouts.
#include "residents/residentlist.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"

namespace trovix::residents {

using data::DatabaseSession;

// Copies the care level table into memory once; later calls use the copy unless a reload is asked
// for. If folder or table is missing the copy stays closed, which CareLevelAt answers with the
// unknown level, and the next call tries again.
void ResidentList::LoadCareLevels(bool reload)
{
    if (reload)
        m_careLevels->close();
    if (m_careLevels->isOpen())
        return;
    const QString file = QStringLiteral("GP_PSTUFEN.DB");
    const QString folder = m_env.session->folder(DatabaseSession::Folder::Client);
    if (folder.isEmpty() || !data::PxTable::exists(folder, file))
        return;
    DatabaseSession::Opened source = m_env.session->openTable(DatabaseSession::Folder::Client, file);
    if (!source)
        return;
    // Same field definitions as the source, every row copied field by field.
    m_careLevels->setFields(source.table->fields());
    // A copy that broke off is closed, so that it is not taken for the complete table later.
    if (!m_careLevels->loadFrom(*source.table))
        m_careLevels->close();
    source.table->close();
}

QString ResidentList::CareLevelAt(const QString &residentNumber, const QString &dateText)
{
    QString level = unknownCareLevel();
    LoadCareLevels(false);
    if (!m_careLevels->isOpen())
        return level;
    // An empty date text means today. The filter includes both ends, so a level counts on its
    // first and on its last day.
    const QString day = dateText.trimmed().isEmpty() ? ResidentList::dateText(Clock::instance().today()) : dateText.trimmed();
    bool numeric = false;
    const int number = residentNumber.trimmed().toInt(&numeric);
    // A date text that is no date cannot be compared: no level, rather than a wrong one.
    if (!numeric || !QDate::fromString(day, QStringLiteral("dd.MM.yyyy")).isValid())
        return level;
    if (!m_careLevels->setFilter(QStringLiteral("VON<='%1' AND BIS>='%1'").arg(day)))
        return level;
    m_careLevels->setFiltered(true);
    if (m_careLevels->locate(QStringLiteral("BNR"), number)) {
        const QString found = m_careLevels->value(u"PSTUFE").toString();
        if (!found.isEmpty())
            level = found;
    }
    // The copy stays open between calls, so the filter must be off again before it is used for
    // another date.
    m_careLevels->setFiltered(false);
    return level;
}

QString ResidentList::ResidentCaption(const QString &name, const QString &residentNumber, const QString &dateText)
{
    QString caption = name;
    // Without a number, a date or a known level the line carries the name alone. Otherwise level 2
    // on 01.05.2020 adds " - Pflegestufe per 01.05.2020 : 2".
    if (!residentNumber.isEmpty() && !dateText.isEmpty() && kz(2)) {
        const QString level = CareLevelAt(residentNumber, dateText);
        if (level != unknownCareLevel())
            caption = name + QStringLiteral(" - Pflegestufe per ") + dateText + QStringLiteral(" : ") + level;
    }
    return cap(9, QStringLiteral("Betreuter")) + QStringLiteral(": ") + caption;
}

} // namespace trovix::residents
