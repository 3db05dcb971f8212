#include "residents/residentlist.h"

#include "common/clock.h"
#include "data/memtable.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "stations/stations.h"
#include "shell/messages.h"
#include "shell/settings/clientsettings.h"

namespace trovix::residents {

using data::DatabaseSession;
using data::Value;

namespace {

constexpr int kRefusalMs = 5000;

QString sourceFile() { return QStringLiteral("GP_BTRSTAMM.DB"); }
QString markerFile() { return QStringLiteral("PD_Kennzeichen.DB"); }

// The sizes given here are the limits that fitted() cuts to. EDAT and ADAT with A10 hold a date
// such as 31.12.2024 exactly.
data::FieldList listFields()
{
    data::FieldList fields;
    QString error;
    data::parseFieldList(
        QStringLiteral("INTNR:I,BNR:I,Name:A40,Vorname:A40,KBZ:A40,Strasse:A40,PLZ:A5,Ort:A40,Geschlecht:A1,"
                       "GebDat:D,Zimmer:A25,V_Status:A10,ANW_Werk:A4,ANW_SaSo:A4,AKTIV:L,AktStatus:A10,"
                       "AktDekubitus:A10,AktAlter:A10,AktDiabetes:A10,W1:L,W2:L,W3:L,W4:L,W5:L,W6:L,W7:L,W8:L,"
                       "EDAT:A10,ADAT:A10,Abwesend:L,Groesse:A8"),
        &fields, &error);
    return fields;
}

// A text cut to its field: the master data may hold more than the list keeps.
Value fitted(const data::Dataset &table, const QString &field, const QString &text)
{
    // An unknown field or one of size 0 leaves the text whole. For PLZ, declared as A5, only the
    // first five characters are kept.
    const int index = table.fieldIndex(field);
    const int size = index >= 0 ? table.fields().at(index).size : 0;
    return size > 0 ? Value(text.left(size)) : Value(text);
}

QString textOf(const data::Dataset &table, const QString &field)
{
    const Value v = table.value(field);
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return ResidentList::dateText(v.toDate());
    return v.toString();
}

QDate dateOf(const Value &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The session must be usable at this point, as both work tables are fetched from it once and used
// for the life of the object.
ResidentList::ResidentList(Environment environment) : m_env(std::move(environment))
{
    m_list = m_env.session->workTable(listName());
    m_careLevels = m_env.session->workTable(careLevelTableName());
}

ResidentList::~ResidentList() = default;

QString ResidentList::dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Full years by the mean length of a year, with the fraction cut off. From 01.01.2000 to
// 01.01.2024 there are 8766 days, and 8766 / 365.25 gives 24. An unknown birth date gives the same
// text as an unknown care level.
QString ResidentList::ageText(const QDate &birth, const QDate &today)
{
    if (!birth.isValid())
        return unknownCareLevel();
    return QString::number(static_cast<qint64>(static_cast<double>(birth.daysTo(today)) / 365.25));
}

// Missing client settings and an empty caption both lead to the fallback, so the texts built from
// it never have a gap.
QString ResidentList::cap(int number, const QString &fallback) const
{
    const QString text = m_env.client ? m_env.client->cap(number) : QString();
    return text.isEmpty() ? fallback : text;
}

// Without a station every switch counts as off.
bool ResidentList::kz(int number) const { return m_env.station && m_env.station->kz(number); }

QString ResidentList::stationInr() const { return m_env.station ? m_env.station->inr() : QString(); }

bool ResidentList::isOpen() const { return m_list->isOpen(); }

qsizetype ResidentList::count() const { return isOpen() ? m_list->recordCount() : 0; }

// Row numbers start at 0. A closed list is both at its first and at its last row, so there is
// nowhere left to move.
bool ResidentList::atFirst() const { return !isOpen() || m_list->recNo() <= 0; }

bool ResidentList::atLast() const { return !isOpen() || m_list->recNo() >= m_list->recordCount() - 1; }

// Closing also drops the filter state, so that a list built later gets its filter set again. The
// marker table is let go as well and opened anew when needed.
void ResidentList::close()
{
    m_list->close();
    m_filterState.clear();
    if (m_markers)
        m_markers->close();
    m_markers.reset();
}

// --- building -----------------------------------------------------------------------------

bool ResidentList::BuildResidentList()
{
    if (m_firstBuild) {
        m_list->close();
        m_list->setFields(listFields());
    }
    if (m_list->isOpen())
        return true;
    if (m_list->fields().isEmpty())
        m_list->setFields(listFields());
    if (!m_list->open())
        return false;
    m_filterState.clear();

    const QDate today = Clock::instance().today();
    // A station whose number is no number has no residents of its own; those of all
    // stations still belong to it.
    bool numeric = false;
    const int inr = stationInr().trimmed().toInt(&numeric);
    const QString filter = numeric ? QStringLiteral("(STATION=%1 or STATION=0) and AKTIV").arg(inr)
                                   : QStringLiteral("STATION=0 and AKTIV");
    DatabaseSession::Opened source = m_env.session->openTable(DatabaseSession::Folder::Client, sourceFile());
    // Without the master table every page would show an empty list without saying why.
    if (!source && m_env.messages)
        m_env.messages->error(source.message);
    if (source) {
        const bool filtered = source.table->setFilter(filter);
        if (filtered) {
            source.table->setFiltered(true);
            for (bool more = source.table->first(); more; more = source.table->next())
                copySourceRow(*source.table, today);
        }
        // A table that stops part way (cut short, a broken block) would pass for one
        // with fewer residents, or with none.
        const QString engineError = source.table->lastError();
        if (!filtered || !engineError.isEmpty()) {
            m_list->clear();
            if (m_env.messages)
                m_env.messages->error(m_env.session->unreadableText(sourceFile(), engineError));
        }
        source.table->setFiltered(false);
        source.table->setFilter(QString());
        source.table->close();
    }

    data::IndexOptions byName;
    byName.caseInsensitive = true;
    byName.nameOrder = true;
    m_list->addIndex(QStringLiteral("Kurzbezeichnung"), {QStringLiteral("KBZ")}, byName);
    m_list->setIndexName(QStringLiteral("Kurzbezeichnung"));
    m_list->first();
    m_firstBuild = false;
    if (m_markers)
        m_markers->close();
    m_markers.reset();
    return true;
}

// Writes one resident as a new row: master data first, then the attendance of today and of the
// current month. Returns false when the row could not be added or posted.
bool ResidentList::copySourceRow(const data::PxTable &s, const QDate &today)
{
    data::MemTable &l = *m_list;
    if (!l.append())
        return false;
    const int intnr = s.value(u"INTNR").toInt();
    const bool active = s.value(u"AKTIV").toBool();
    const Value birth = s.value(u"GEBDAT");
    const QDate birthDate = birth.isValid() ? dateOf(birth) : QDate();
    l.setValue(u"INTNR", intnr);
    // A missing BNR stays empty instead of turning into 0, which would look like a number.
    l.setValue(u"BNR", s.value(u"BNR").isValid() ? Value(s.value(u"BNR").toInt()) : Value());
    const struct {
        const char *to;
        const char *from;
    } texts[] = {{"Name", "NAME"},     {"Vorname", "Vorname"}, {"KBZ", "KBZ"},
                 {"Strasse", "Strasse"}, {"PLZ", "PLZ"},       {"Ort", "Ort"},
                 {"Geschlecht", "GESCHLECHT"}, {"Zimmer", "ZIMMER"}};
    for (const auto &t : texts) {
        const QString from = QLatin1String(t.from);
        if (s.hasField(from) && s.value(from).isValid())
            l.setValue(QString::fromLatin1(t.to), fitted(l, QString::fromLatin1(t.to), textOf(s, from)));
    }
    if (birthDate.isValid())
        l.setValue(u"GebDat", birthDate);
    // Both parts are joined before the cut to ten characters: parts of 6 and 5 characters make 12
    // with the blank, and the last two are lost.
    const QString status = textOf(s, QStringLiteral("VersStatus2")) + QLatin1Char(' ') + textOf(s, QStringLiteral("VersStatus"));
    l.setValue(u"V_Status", fitted(l, QStringLiteral("V_Status"), status));
    const QPair<QString, QString> codes = m_env.attendance.codes(intnr, today.year(), today.month());
    l.setValue(u"ANW_Werk", fitted(l, QStringLiteral("ANW_Werk"), codes.first));
    l.setValue(u"ANW_SaSo", fitted(l, QStringLiteral("ANW_SaSo"), codes.second));
    l.setValue(u"AKTIV", active);
    l.setValue(u"AktStatus", active ? QStringLiteral("aktiv") : QStringLiteral("passiv"));
    l.setValue(u"AktAlter", ageText(birthDate, today));
    // Set to false first, since LoadMarkers may end early without touching them.
    for (int w = 1; w <= 8; ++w)
        l.setValue(QStringLiteral("W%1").arg(w), false);
    l.setValue(u"EDAT", fitted(l, QStringLiteral("EDAT"), m_env.attendance.entry(intnr)));
    l.setValue(u"ADAT", fitted(l, QStringLiteral("ADAT"), m_env.attendance.exit(intnr)));
    l.setValue(u"Abwesend", !m_env.attendance.present(intnr, today));
    // A row that cannot be posted is cancelled, so that no half-filled record stays in edit mode.
    if (!l.post()) {
        l.cancel();
        return false;
    }
    // Must follow the post, because LoadMarkers opens the row the list stands on for editing once
    // more.
    if (kz(19))
        LoadMarkers(QString::number(intnr));
    return true;
}

// Copies the marks W1 to W8 of a resident into the row the list stands on; the caller must have
// placed the cursor there. The marker table is opened on the first call and stays open, so that a
// build does not open it again for each resident.
void ResidentList::LoadMarkers(const QString &intnr)
{
    if (intnr.trimmed().isEmpty())
        return;
    const QString folder = m_env.session->folder(DatabaseSession::Folder::Station);
    if (folder.isEmpty() || !data::PxTable::exists(folder, markerFile()))
        return;
    if (!m_markers || !m_markers->isOpen()) {
        DatabaseSession::Opened opened = m_env.session->openTable(DatabaseSession::Folder::Station, markerFile());
        if (!opened)
            return;
        m_markers = opened.table;
    }
    bool numeric = false;
    const int number = intnr.trimmed().toInt(&numeric);
    // A resident without a marker row keeps the marks the list already holds.
    if (!numeric || !m_markers->locate(QStringLiteral("BNR"), number, {.caseInsensitive = true}))
        return;
    if (!m_list->isOpen() || m_list->recNo() < 0)
        return;
    if (!m_list->edit())
        return;
    for (int w = 1; w <= 8; ++w) {
        const QString field = QStringLiteral("W%1").arg(w);
        // A mark column the table does not have counts as not set.
        m_list->setValue(field, m_markers->hasField(field) && m_markers->value(field).toBool());
    }
    if (!m_list->post())
        m_list->cancel();
}

// Numbers outside 1 to 8 give false, as does a list without a current row.
bool ResidentList::marker(int number) const
{
    if (!isOpen() || m_list->recNo() < 0 || number < 1 || number > 8)
        return false;
    return m_list->value(QStringLiteral("W%1").arg(number)).toBool();
}

// Tests every resident against the calendar for today and corrects the absence flag. The filter
// has to go first, or residents it hides would keep an old flag. It is not put back here; the
// filter methods call this before they set theirs.
void ResidentList::RecomputeAbsence()
{
    if (!isOpen())
        return;
    m_suppress = true;
    // The place is kept by resident number, because a row number means another resident once the
    // filter is gone.
    const QVariant keep = m_list->value(u"INTNR");
    m_list->setFiltered(false);
    m_list->setFilter(QString());
    // Without a filter the list is unfiltered whatever the state said; the next filter
    // call has to put one back.
    m_filterState.clear();
    const QDate today = Clock::instance().today();
    for (bool more = m_list->first(); more; more = m_list->next()) {
        const bool absent = !m_env.attendance.present(m_list->value(u"INTNR").toInt(), today);
        if (m_list->value(u"Abwesend").toBool() != absent && m_list->edit()) {
            m_list->setValue(u"Abwesend", absent);
            if (!m_list->post())
                m_list->cancel();
        }
    }
    // If the former resident is no longer found or there was none, the cursor goes to the first
    // row.
    if (!keep.isValid() || !m_list->locate(QStringLiteral("INTNR"), keep))
        m_list->first();
    m_suppress = false;
}

// Asking takes the mark away, so a second call without a new change returns false. The calendar
// and m_attendanceChanged can each raise it.
bool ResidentList::takeAttendanceChanged()
{
    if (m_env.attendance.takeChanged && m_env.attendance.takeChanged())
        m_attendanceChanged = true;
    const bool changed = m_attendanceChanged;
    m_attendanceChanged = false;
    return changed;
}

void ResidentList::FilterActiveResidents()
{
    // With this filter already in force the call ends here, and the calendar is not asked for
    // changes either.
    if (m_filterState == QLatin1String("AKT"))
        return;
    // Must come before the filter is set, since RecomputeAbsence removes the filter and clears the
    // state.
    if (takeAttendanceChanged())
        RecomputeAbsence();
    // Switch 13 turns the absence check on, and switch 20 lets absent residents be chosen with a
    // lowered right level. The narrower filter applies only with 13 on and 20 off, the same case
    // in which the scroll hook refuses an absent resident.
    m_list->setFilter(kz(13) && !kz(20) ? presentFilter() : activeFilter());
    m_list->setFiltered(true);
    m_filterState = QStringLiteral("AKT");
}

void ResidentList::FilterAllActiveResidents()
{
    if (m_filterState == QLatin1String("ALL"))
        return;
    if (takeAttendanceChanged())
        RecomputeAbsence();
    m_list->setFilter(allActiveFilter());
    m_list->setFiltered(true);
    m_filterState = QStringLiteral("ALL");
}

// --- current resident ---------------------------------------------------------------------

void ResidentList::TakeCurrentResident()
{
    // Without a row the former current resident is kept, not cleared.
    if (!isOpen() || m_list->recNo() < 0)
        return;
    const data::MemTable &l = *m_list;
    CurrentResident c;
    c.intnr = l.value(u"INTNR").toInt();
    c.bnr = l.value(u"BNR").toInt();
    c.name = l.value(u"Name").toString();
    c.kbz = l.value(u"KBZ").toString();
    c.vorname = l.value(u"Vorname").toString();
    c.strasse = l.value(u"Strasse").toString();
    c.plz = l.value(u"PLZ").toString();
    c.ort = l.value(u"Ort").toString();
    c.geschlecht = l.value(u"Geschlecht").toString();
    c.gebDat = l.value(u"GebDat").toDate();
    c.zimmer = l.value(u"Zimmer").toString();
    c.vStatus = l.value(u"V_Status").toString();
    c.anwWerk = l.value(u"ANW_Werk").toString();
    c.anwSaSo = l.value(u"ANW_SaSo").toString();
    c.aktStatus = l.value(u"AktStatus").toString();
    c.edat = l.value(u"EDAT").toString();
    c.adat = l.value(u"ADAT").toString();
    c.groesse = l.value(u"Groesse").toString();
    // The three values are taken only for active residents; for all others a dash stands in their
    // place.
    if (c.aktStatus.toUpper() == QLatin1String("AKTIV")) {
        c.aktDiabetes = l.value(u"AktDiabetes").toString();
        c.aktDekubitus = l.value(u"AktDekubitus").toString();
        c.aktAlter = l.value(u"AktAlter").toString();
    } else {
        c.aktDiabetes = c.aktDekubitus = c.aktAlter = QStringLiteral("-");
    }
    m_current = c;
}

// Clears both the current and the remembered resident, so that no later refusal can lead back to
// one of them. A lowered right level is given back as well.
void ResidentList::forgetCurrent()
{
    m_current = CurrentResident();
    m_previous = CurrentResident();
    restoreLevel();
    m_absentIndicator = false;
}

// --- moving ---------------------------------------------------------------------------------

template <typename Move>
bool ResidentList::moveWithHooks(Move move)
{
    // Wraps a cursor move in the two scroll hooks. True says that the cursor left its row, not
    // that the new resident was accepted: the second hook may already have gone back to the former
    // one.
    if (!isOpen())
        return false;
    const qsizetype before = m_list->recNo();
    BTRInfoFileBeforeScroll();
    move();
    if (m_list->recNo() == before || m_list->recNo() < 0)
        return false;
    BTRInfoFileAfterScroll();
    return true;
}

bool ResidentList::first() { return moveWithHooks([this] { m_list->first(); }); }
bool ResidentList::last() { return moveWithHooks([this] { m_list->last(); }); }
bool ResidentList::prior()
{
    // At the edge the cursor is not moved at all, so the row number stays the same and the caller
    // gets false.
    return moveWithHooks([this] {
        if (m_list->recNo() > 0)
            m_list->prior();
    });
}
bool ResidentList::next()
{
    return moveWithHooks([this] {
        if (m_list->recNo() < m_list->recordCount() - 1)
            m_list->next();
    });
}
bool ResidentList::moveToResident(int intnr)
{
    return moveWithHooks([this, intnr] { m_list->locate(QStringLiteral("INTNR"), intnr); });
}
bool ResidentList::moveToRow(qsizetype row)
{
    return moveWithHooks([this, row] { m_list->setRecNo(row); });
}

// An intnr of -1 stands for no current resident. In that case the one remembered earlier stays, so
// a refusal can still return to him.
void ResidentList::BTRInfoFileBeforeScroll()
{
    if (m_suppress || m_current.intnr == -1)
        return;
    m_previous = m_current;
}

// Works once per lowering; further calls do nothing, so it can be called at every turn without
// overwriting a level set since.
void ResidentList::restoreLevel()
{
    if (!m_levelLowered)
        return;
    m_levelLowered = false;
    if (m_env.setRightLevel)
        m_env.setRightLevel(m_savedLevel);
}

// The level is saved only on the first call. With level 5 in force, 5 is saved and 2 is set; a
// second call that saved again would store 2 and lose the 5.
void ResidentList::lowerLevel()
{
    if (m_levelLowered)
        return;
    m_savedLevel = m_env.rightLevel ? m_env.rightLevel() : 0;
    m_levelLowered = true;
    if (m_env.setRightLevel)
        m_env.setRightLevel(2);
}

// True means that the row now holds the wanted flag, also when it held it before and nothing was
// written.
bool ResidentList::setAbsent(bool absent)
{
    if (m_list->value(u"Abwesend").toBool() == absent)
        return true;
    if (!m_list->edit())
        return false;
    m_list->setValue(u"Abwesend", absent);
    if (m_list->post())
        return true;
    m_list->cancel();
    return false;
}

// Asks the calendar and not the flag in the list, which may be older. An absence found this way is
// written into the row.
bool ResidentList::currentRowPresentToday()
{
    const bool present = m_env.attendance.present(m_list->value(u"INTNR").toInt(), Clock::instance().today());
    if (!present)
        setAbsent(true);
    return present;
}

QString ResidentList::absenceRefusalText(const QString &who) const
{
    return QStringLiteral("Für den ") + cap(7, QStringLiteral("Betreuten")) + QStringLiteral(" (") + who
           + QStringLiteral(") kann aufgrund seiner ABWESENHEIT für den ") + dateText(Clock::instance().today())
           + QStringLiteral(" keine Erfassung durchgeführt werden.");
}

// Makes the saved resident current again and moves the cursor to him. The hooks are silenced
// meanwhile, and m_suppress gets its former value back because takeChosenResident calls this with
// it already set.
void ResidentList::restoreResident(const CurrentResident &saved)
{
    m_current = saved;
    if (saved.intnr == -1 || !isOpen())
        return;
    const bool was = m_suppress;
    m_suppress = true;
    m_list->locate(QStringLiteral("INTNR"), saved.intnr);
    m_suppress = was;
}

// Decides what an absent resident means after a move. Off the documentation pages or with switch
// 13 off nothing is checked. Otherwise a present resident is accepted, and an absent one is either
// accepted with right level 2 (switch 20) or refused by going back to m_previous with a message.
void ResidentList::BTRInfoFileAfterScroll()
{
    // Cleared before the early returns, so that the mark of the former row never carries over.
    m_absentIndicator = false;
    if (m_suppress || !isOpen() || m_list->recNo() < 0)
        return;
    // The lowering belonged to the resident just left; if the new one is absent too, it is set
    // again below.
    restoreLevel();
    if (!m_documentationPage || !kz(13))
        return;
    // Taken before the absence is recorded: the row may then leave the filtered view.
    const QString who = m_list->value(u"Name").toString() + QStringLiteral(", ") + m_list->value(u"Vorname").toString();
    if (currentRowPresentToday()) {
        restoreLevel();
        return;
    }
    m_absentIndicator = true;
    if (kz(20)) {
        lowerLevel();
        return;
    }
    restoreResident(m_previous);
    if (m_env.messages)
        m_env.messages->info(absenceRefusalText(who), kRefusalMs);
}

bool ResidentList::isDocumentationButton(const QString &buttonName)
{
    static const QStringList names{
        QStringLiteral("PgmBTN1"),  QStringLiteral("PgmBTN2"),  QStringLiteral("PgmBTN4"),  QStringLiteral("PgmBTN5"),
        QStringLiteral("PgmBTN7"),  QStringLiteral("PgmBTN8"),  QStringLiteral("PgmBTN11"), QStringLiteral("PgmBTN14"),
        QStringLiteral("PgmBTN17"), QStringLiteral("MoreBTN1"), QStringLiteral("MoreBTN2"), QStringLiteral("MoreBTN3"),
        QStringLiteral("MoreBTN4"), QStringLiteral("MoreBTN5")};
    return names.contains(buttonName);
}

// Takes a resident picked by number under the same absence rules as a scroll, but goes back to
// `saved` from the caller instead of m_previous. The hooks stay silent, so the check is done here.
ResidentList::Choice ResidentList::takeChosenResident(int intnr, const CurrentResident &saved)
{
    if (!isOpen())
        return Choice::NoList;
    const bool was = m_suppress;
    m_suppress = true;
    const bool found = m_list->locate(QStringLiteral("INTNR"), intnr);
    if (found)
        TakeCurrentResident();
    m_suppress = was;
    // The number is not in the filtered list. The current resident is unchanged, since he is taken
    // over only on a hit.
    if (!found)
        return Choice::Refused;
    if (!m_documentationPage || !kz(13))
        return Choice::Taken;
    // Read before the absence check, which may write the row and so move it out of the filter.
    const QString kbz = m_list->value(u"KBZ").toString();
    if (currentRowPresentToday()) {
        restoreLevel();
        return Choice::Taken;
    }
    if (kz(20)) {
        lowerLevel();
        return Choice::Taken;
    }
    if (m_env.messages)
        m_env.messages->info(QStringLiteral("Für den Betreuten (") + kbz
                                 + QStringLiteral(") kann aufgrund seiner ABWESENHEIT für den ")
                                 + dateText(Clock::instance().today())
                                 + QStringLiteral(" keine Erfassung durchgeführt werden."),
                             kRefusalMs);
    m_suppress = true;
    restoreResident(saved);
    m_suppress = was;
    return Choice::Refused;
}

bool ResidentList::takeCurrentOrFirst()
{
    if (!isOpen())
        return false;
    BTRInfoFileBeforeScroll();
    const bool was = m_suppress;
    m_suppress = true;
    if (!m_current.isSet() || !m_list->locate(QStringLiteral("INTNR"), m_current.intnr))
        m_list->first();
    m_suppress = was;
    if (m_list->recNo() < 0)
        return false;
    TakeCurrentResident();
    // As after a move: present, opened read-only (KZ20), or refused with the message.
    BTRInfoFileAfterScroll();
    return m_current.isSet() && !(m_absentIndicator && !m_levelLowered);
}

QList<ResidentButtonItem> ResidentList::residentsForGrid()
{
    QList<ResidentButtonItem> items;
    m_suppress = true;
    BuildResidentList();
    FilterActiveResidents();
    if (isOpen()) {
        // The rows as they stand before the walk: a resident found absent on the way
        // leaves the present-only view and the hook may move the list back, so a place
        // in the view does not lead to the next resident.
        QList<int> rows;
        for (bool more = m_list->first(); more; more = m_list->next())
            rows << m_list->value(u"INTNR").toInt();
        for (int row : std::as_const(rows)) {
            m_suppress = true;
            if (!m_list->locate(QStringLiteral("INTNR"), row))
                continue;
            const QString kbz = m_list->value(u"KBZ").toString();
            if (kbz.trimmed().isEmpty())
                continue;
            const int intnr = m_list->value(u"INTNR").toInt();
            const QDate birth = m_list->value(u"GebDat").toDate();
            TakeCurrentResident();
            m_suppress = false;
            BTRInfoFileAfterScroll();
            const bool absent = m_absentIndicator;
            if (!absent) {
                const QString label = birth.isValid() ? kbz + QStringLiteral("\ngeb.: ") + dateText(birth) : kbz;
                items.append({intnr, kbz, label});
            }
        }
        m_suppress = true;
        m_list->first();
        TakeCurrentResident();
        m_suppress = false;
        BTRInfoFileAfterScroll();
    }
    m_suppress = false;
    return items;
}

} // namespace trovix::residents
