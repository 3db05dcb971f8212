/*
 * Stores a forwarded text as a new note or report and keeps it open for further work. The
 * constructor wraps the table description's prefill, so that a new record gets title and body on
 * top of its defaults. open() then sets the text, opens the table, appends the record and posts
 * it. Moving, editing and closing go through the same frame, on which the report controls are
 * built as well.
 */
#include "reports/forwardwindow.h"

#include "common/rtfwriter.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "shell/messages.h"

namespace trovix::reports {

using data::DatabaseSession;
using protocols::ProtocolFrame;

namespace {

constexpr int kWarningMs = 5000;

// Works on a copy, so the caller's environment keeps its host and callbacks.
protocols::FrameEnvironment windowEnvironment(protocols::FrameEnvironment env)
{
    // The window is no page of the main window: it begins none, marks none as the
    // documentation page and asks for no resident.
    env.host = nullptr;
    env.prepareResident = nullptr;
    env.setDocumentationPage = nullptr;
    env.idleScreenShown = nullptr;
    return env;
}

// The title as the field holds it: a longer one is cut, as the main program's field does.
QString fittedTitle(const ProtocolFrame &frame, const QString &title)
{
    const data::Dataset *t = frame.table();
    const int at = t ? t->fieldIndex(u"Kurzbeschreibung") : -1;
    // Without a table or such a field the title passes uncut.
    if (at < 0)
        return title;
    // Only an Alpha field with a size cuts: at size 30 a title of 42 characters keeps its first
    // 30.
    const data::FieldDef &def = t->fields().at(at);
    return def.type == data::FieldType::Alpha && def.size > 0 ? title.left(def.size) : title;
}

} // namespace

ForwardWindow::ForwardWindow(ReportMode target, protocols::FrameEnvironment environment, ReportDialogs dialogs)
    : m_target(target)
{
    protocols::ProtocolDescription d = descriptionOf(target);
    // The new record takes its defaults (for a report its number), then the title and
    // the body forwarded.
    d.prefill = [this, defaults = d.prefill](ProtocolFrame &frame) -> std::optional<protocols::FieldValues> {
        // `defaults` was copied before d.prefill is replaced, so this call does not come back to
        // the lambda itself.
        std::optional<protocols::FieldValues> values = defaults ? defaults(frame) : protocols::FieldValues();
        // A refusal by the defaults is passed on as it is; without a forwarded text the defaults
        // stand alone.
        if (!values || !m_text)
            return values;
        values->append({QStringLiteral("Kurzbeschreibung"), fittedTitle(frame, m_text->title)});
        values->append({QStringLiteral("Bericht"), richtext::writeRtfText(bodyDocument(m_text->body))});
        return values;
    };
    m_frame = std::make_unique<ProtocolFrame>(windowEnvironment(std::move(environment)), std::move(d));
    // Built on the frame, so after it; the member order also destroys it first.
    m_report = std::make_unique<ReportRecord>(*m_frame, std::move(dialogs), ReportControlsOf::ForwardWindow);
}

ForwardWindow::~ForwardWindow() = default;

QString ForwardWindow::title(ReportMode target)
{
    return target == ReportMode::Handover ? QStringLiteral("Info an Schichtübergabe ...")
                                          : QStringLiteral("Info an Berichte ...");
}

QString ForwardWindow::caption(ReportMode target, const QString &loginName)
{
    return (target == ReportMode::Handover ? QStringLiteral("Info an Schichtübergabe - Benutzer ")
                                           : QStringLiteral("Info an Berichte - Benutzer "))
           + loginName;
}

QString ForwardWindow::caption() const
{
    const protocols::FrameEnvironment &env = m_frame->environment();
    return caption(m_target, env.loginName ? env.loginName() : QString());
}

richtext::Document ForwardWindow::bodyDocument(const QString &body)
{
    // The 20 counts half points, which gives 10 point.
    return richtext::withFont(richtext::Document::fromPlainText(body), QStringLiteral("MS Sans Serif"), 20);
}

bool ForwardWindow::open(const ForwardText &text, int rightLevel)
{
    // Cleared first, so that each early return leaves stored() false.
    m_stored = false;
    // Must be set before NewBTNClick(), because the prefill reads it.
    m_text = text;
    const protocols::FrameEnvironment &env = m_frame->environment();
    DatabaseSession *session = env.session;
    const QString content = m_target == ReportMode::Handover ? handoverContentName() : reportContentName();
    if (!session
        || !data::PxTable::exists(session->folder(DatabaseSession::Folder::Station), descriptionOf(m_target).fileName)) {
        if (env.messages)
            env.messages->warning(DatabaseSession::missingFileText(content), kWarningMs);
        return false;
    }
    if (!m_frame->open(rightLevel) || !m_frame->tableOpen())
        return false;
    if (!m_frame->NewBTNClick())
        return false;
    m_stored = m_frame->post();
    return m_stored;
}

ReportControls ForwardWindow::controls() const
{
    // m_report exists for a handover too, where it serves the body rules; so the target decides
    // here, not the pointer.
    if (m_target == ReportMode::Reports)
        return m_report->controls();
    return noteControls(*m_frame);
}

bool ForwardWindow::FertigClick()
{
    return m_frame->PostPendingAndClose();
}

bool ForwardWindow::AbbruchClick()
{
    return m_frame->CancelBTNClick();
}

QList<protocols::GridRow> ForwardWindow::gridRows(qsizetype from, qsizetype count)
{
    return reportGridRows(*m_frame, gridColumns(), from, count);
}

} // namespace trovix::reports
