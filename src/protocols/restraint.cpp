/*
 * Lets the user pick an approved measure and starts a course entry from it. The approval list is
 * read from its own table, filtered to one resident, and keeps a selected row. The course owns a
 * protocol frame and hands it a prefill hook; when the frame runs the hook, approvals are read,
 * the dialog callback chooses one, and its values are returned as the new record's fields.
 * Refusing or failing at any of these steps returns no values.
 */
#include "protocols/restraint.h"

#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "protocols/signalcolours.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

namespace trovix::protocols {

using data::DatabaseSession;

// Starts from an empty list on each call, so one object can be activated again. A resident without
// approvals is a success with an empty list and no current row; false is kept for a table that
// could not be opened or filtered.
bool SelFixMassnahme::FormActivate(DatabaseSession &session, int resident, const QDateTime &now, QString *message)
{
    m_approvals.clear();
    m_current = -1;
    const QDate today = now.date();
    // Set only after the loop has run, because a refused filter leaves the callback early although
    // the table itself was opened.
    bool read = false;
    const bool opened = session.lookup(
        DatabaseSession::Folder::Station, fileName(),
        [&](data::PxTable &t) {
            if (!t.setFilter(QStringLiteral("BNR=%1 and StornoID=''").arg(resident))) {
                if (message)
                    *message = DatabaseSession::userText(t.lastError());
                return;
            }
            t.setFiltered(true);
            for (bool more = t.first(); more; more = t.next()) {
                Approval a;
                a.datum = services::dateOf(t.value(u"Datum"));
                // An approval that starts later is not offered yet.
                if (!a.datum.isValid() || a.datum > today)
                    continue;
                a.intnr = t.value(u"INTNR");
                a.art = services::textOf(t, u"ART");
                a.zeit = t.value(u"Zeit");
                a.bis = t.value(u"Bis");
                a.grund = t.value(u"Grund");
                a.genehmigtDurch = services::textOf(t, u"Genehmigt_Durch");
                a.genehmigungsArt = services::textOf(t, u"Genehmigungs_Art");
                const services::TimeValue end = services::timeOf(a.bis);
                // With now at 14:00, an approval of today ending 13:30 is grey, while one ending
                // 15:00 or without a readable end is not. One dated yesterday is grey whatever its
                // end. Grey rows stay in the list and can still be selected.
                a.grey = a.datum < today || (end.time.isValid() && end.time < now.time());
                m_approvals.append(a);
            }
            read = true;
        },
        message, QStringLiteral("Genehmigungen selbstschützender Maßnahmen"), DatabaseSession::Access::ReadOnly);
    if (!m_approvals.isEmpty())
        m_current = 0;
    return opened && read;
}

bool SelFixMassnahme::select(qsizetype row)
{
    // A row out of range leaves the selection as it was, which is why stepping back from row 0 or
    // asking for the last row of an empty list does nothing.
    if (row < 0 || row >= m_approvals.size())
        return false;
    m_current = row;
    return true;
}

std::optional<Approval> SelFixMassnahme::BitBtn1Click() const
{
    // The range check also covers the -1 that stands for no selection.
    if (m_current < 0 || m_current >= m_approvals.size() || services::textOf(m_approvals.at(m_current).intnr).isEmpty())
        return std::nullopt;
    return m_approvals.at(m_current);
}

QList<GridColumn> RestraintCourse::gridColumns()
{
    // Columns that give only field and header are visible and shown as text. The hidden last one
    // still gets a cell in each row.
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Zeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("Kuerzel"), QStringLiteral("Kürzel")},
            {QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung des Verlaufs")},
            {QStringLiteral("SignalColor"), QStringLiteral("SF"), true, CellKind::Colour},
            {QStringLiteral("Schicht"), QStringLiteral("Schicht")},
            {QStringLiteral("STORNOID"), QString(), false}};
}

// Holds only the fixed part of the page's setup. The prefill hook is added by the constructor,
// since it needs an instance.
ProtocolDescription RestraintCourse::description()
{
    ProtocolDescription d;
    d.page = shell::Page::FixVerlaufSheet;
    d.caption = QStringLiteral("Verlauf selbstschützende Maßnahme");
    d.programName = QStringLiteral("Verlauf selbstschützende Maßnahme");
    d.programCode = QStringLiteral("0045");
    d.stornoProgram = QStringLiteral("Verlauf selbstschützende Maßnahme");
    d.fileName = fileName();
    d.contentName = QStringLiteral("Verlauf selbstschützende Maßnahme");
    d.indexFields = {QStringLiteral("BNR")};
    d.richTextFields = {QStringLiteral("Bericht"), QStringLiteral("FixiGrund")};
    d.fields = {{QStringLiteral("Kurzbeschreibung"), QStringLiteral("Kurzbeschreibung des Verlaufs")},
                {QStringLiteral("Bericht"), QStringLiteral("Bericht")},
                {QStringLiteral("SignalColor"), QStringLiteral("Signalfarbe")}};
    return d;
}

FieldValues RestraintCourse::copiedFrom(const Approval &a)
{
    // Empty texts are passed on as null values, as is an invalid date below.
    auto text = [](const QString &t) { return t.isEmpty() ? data::Value() : data::Value(t); };
    return {{QStringLiteral("FixiMassnahme"), text(a.art)},
            {QStringLiteral("FixiDatum"), a.datum.isValid() ? data::Value(a.datum) : data::Value()},
            {QStringLiteral("FixiVon"), a.zeit},
            {QStringLiteral("FixiBis"), a.bis},
            // The reason keeps the main program's rich text byte for byte.
            {QStringLiteral("FixiGrund"), a.grund},
            {QStringLiteral("FixiGenVon"), text(a.genehmigtDurch)},
            {QStringLiteral("FixiGenArt"), text(a.genehmigungsArt)}};
}

// The frame is built from the stored environment, so m_env must stay declared before m_frame. The
// hook captures this; as the frame cannot be copied, the course cannot be copied or moved either,
// and the pointer stays valid for the frame's lifetime.
RestraintCourse::RestraintCourse(Environment environment)
    : m_env(std::move(environment)), m_frame(m_env.frame, [this] {
          ProtocolDescription d = description();
          // The only way an entry comes into being: a record the frame appends only
          // when an approval was chosen.
          d.prefill = [this](ProtocolFrame &f) { return chooseApproval(f); };
          return d;
      }())
{
}

std::optional<FieldValues> RestraintCourse::chooseApproval(ProtocolFrame &frame)
{
    DatabaseSession *session = frame.environment().session;
    if (!session)
        return std::nullopt;
    // Without the approvals' table the dialog closes at once.
    if (!data::PxTable::exists(session->folder(DatabaseSession::Folder::Station), SelFixMassnahme::fileName()))
        return std::nullopt;
    SelFixMassnahme dialog;
    QString message;
    if (!dialog.FormActivate(*session, frame.residentNumber(), Clock::instance().now(), &message)) {
        // Approvals that cannot be read are said so: the nurse must not think there are none.
        if (frame.environment().messages)
            frame.environment().messages->error(
                message.isEmpty() ? DatabaseSession::cannotOpenText(QStringLiteral("Genehmigungen")) : message, 10000);
        return std::nullopt;
    }
    // An unset dialog callback counts as nothing chosen. The choice comes back by value, so it
    // does not depend on the local dialog object.
    const std::optional<Approval> chosen = m_env.chooseApproval ? m_env.chooseApproval(dialog) : std::nullopt;
    if (!chosen)
        return std::nullopt;
    return copiedFrom(*chosen);
}

bool RestraintCourse::FixSignalFarbBTNClick()
{
    return chooseSignalColour(m_frame, m_env.chooseColour);
}

QColor RestraintCourse::signalPanelColour() const
{
    // The namespace is needed here: inside the class the plain name finds this member, which takes
    // no argument.
    return protocols::signalPanelColour(m_frame);
}

} // namespace trovix::protocols
