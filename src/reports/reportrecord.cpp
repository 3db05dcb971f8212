/*
 * Carries out the report buttons on one frame. The clicks that change a report ask controls()
 * first and then, apart from the colour, changeable(), because a button's state alone is not
 * relied on. A text block stays pending in the frame, while a course mark is written at once by
 * writeMark. The mark clicks therefore post pending input before they set a mark, and check the
 * record again after a dialog in which a course was chosen.
 */
#include "reports/reportrecord.h"

#include "data/session.h"
#include "protocols/signalcolours.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

namespace trovix::reports {

using protocols::ProtocolFrame;

namespace {

// Without an answer within 5 seconds the question about removing a mark counts as No.
constexpr int kQuestionMs = 5000;
constexpr int kMessageMs = 10000;

} // namespace

// Only a reference to the frame is kept, so the frame must outlive this object.
ReportRecord::ReportRecord(ProtocolFrame &frame, ReportDialogs dialogs, ReportControlsOf of)
    : m_frame(frame), m_dialogs(std::move(dialogs)), m_of(of)
{
}

QString ReportRecord::removeMarkQuestion()
{
    return QStringLiteral("Möchten Sie das Verlaufskennzeichen wirklich entfernen?");
}

QString ReportRecord::notChangeableText()
{
    return QStringLiteral("Dieser Bericht kann hier nicht geändert werden: er wurde von einem anderen Benutzer "
                          "erfasst, ist storniert oder darf von Ihnen nur angesehen werden.");
}

QString ReportRecord::noNumberText()
{
    return QStringLiteral("Dieser Bericht hat keine Berichtsnummer (MasterID) und kann deshalb keinen Verlauf "
                          "beginnen. Bitte erfassen Sie einen neuen Bericht für den Beginn des Verlaufs.");
}

QString ReportRecord::bodyShownAsTextText()
{
    return QStringLiteral("Dieser Bericht enthält Inhalte (zum Beispiel Bilder oder Tabellen), die hier nicht "
                          "bearbeitet werden können. Er wird nur als Text angezeigt und bleibt unverändert "
                          "gespeichert, damit nichts davon verloren geht.");
}

bool ReportRecord::changeable(bool tell) const
{
    // The guard on Kurzbeschreibung stands for the whole record: where that field may not be
    // edited, no mark and no text block goes in either.
    if (m_frame.hasRecord() && m_frame.editableField(u"Kurzbeschreibung"))
        return true;
    // With no record there is nothing to explain, so the refusal stays silent even when tell is
    // set.
    if (tell && m_frame.hasRecord() && m_frame.environment().messages)
        m_frame.environment().messages->info(notChangeableText(), kMessageMs);
    return false;
}

bool ReportRecord::SignalFarbBTNClick()
{
    if (!controls().signalButton)
        return false;
    return protocols::chooseSignalColour(m_frame, m_dialogs.chooseColour);
}

bool ReportRecord::bodyEditable() const
{
    return m_frame.hasRecord() && m_frame.editableField(u"Bericht") && body().fullyUnderstood();
}

bool ReportRecord::setBody(const richtext::Document &edited)
{
    if (!m_frame.hasRecord() || !m_frame.editableField(u"Bericht"))
        return false;
    const richtext::StoredRichText stored = body();
    // This test comes before the one for understood content, so handing back an unchanged body
    // succeeds without a message even when the body could not be edited.
    if (!stored.isModified(edited))
        return true;
    if (!stored.fullyUnderstood()) {
        if (m_frame.environment().messages)
            m_frame.environment().messages->info(bodyShownAsTextText(), kMessageMs);
        return false;
    }
    return m_frame.setRichText(QStringLiteral("Bericht"), edited);
}

bool ReportRecord::textBlockClick()
{
    if (!controls().textBlockButton || !changeable(false) || !m_dialogs.chooseTextBlock)
        return false;
    data::DatabaseSession *session = m_frame.environment().session;
    shell::Messages *messages = m_frame.environment().messages;
    if (!session)
        return false;
    // A block replaces the body: one the reader does not fully understand would lose
    // what it cannot show.
    if (!body().fullyUnderstood()) {
        if (messages)
            messages->info(bodyShownAsTextText(), kMessageMs);
        return false;
    }
    TextBlockChoice dialog;
    QString message;
    // An empty message means that the failure is not shown; the click then just returns false.
    if (!dialog.FormActivate(*session, &message)) {
        if (!message.isEmpty() && messages)
            messages->error(message, kMessageMs);
        return false;
    }
    const std::optional<ChosenTextBlock> chosen = m_dialogs.chooseTextBlock(dialog);
    dialog.close();
    // The record is checked again because it may have stopped being changeable while the dialog
    // was up. A block without a name counts as no choice.
    if (!chosen || chosen->name.isEmpty() || !changeable(false))
        return false;
    // The description goes first, and if it is refused the body is left alone.
    return m_frame.setValue(QStringLiteral("Kurzbeschreibung"), chosen->name)
           && m_frame.setValue(QStringLiteral("Bericht"), chosen->text);
}

// Callers must post pending input before this call, because a refused field leads to a reload that
// drops whatever is still unwritten in the record.
bool ReportRecord::writeMark(CourseMark mark, const std::optional<QString> &bezug)
{
    // Comparing with the mark sets one flag and clears the other two: Continuation gives B false,
    // V true, E false, and None clears all three. The picture is set in the same chain so that it
    // matches the flags. Without bezug the Bezug field is not touched.
    const bool ok = m_frame.setValue(QStringLiteral("B"), mark == CourseMark::Start)
                    && m_frame.setValue(QStringLiteral("V"), mark == CourseMark::Continuation)
                    && m_frame.setValue(QStringLiteral("E"), mark == CourseMark::End)
                    && m_frame.setValue(QStringLiteral("BVE_Image"),
                                        mark == CourseMark::None ? data::Value() : data::Value(coursePicture(mark)))
                    && (!bezug || m_frame.setValue(QStringLiteral("Bezug"), *bezug));
    if (!ok) {
        // Nothing else was pending: only the half-set mark is dropped.
        if (m_frame.isEditing())
            m_frame.reload();
        return false;
    }
    return m_frame.post();
}

bool ReportRecord::courseStartClick()
{
    if (!controls().courseStart || !changeable(true))
        return false;
    // What the nurse typed is written first, so that a refused mark loses nothing of it.
    if (!m_frame.post())
        return false;
    const QString own = services::textOf(m_frame.value(u"MasterID"));
    // Bezug would have nothing to point to without a number. The input has been posted by now, so
    // this refusal loses no text.
    if (own.isEmpty()) {
        if (m_frame.environment().messages)
            m_frame.environment().messages->info(noNumberText(), kMessageMs);
        return false;
    }
    return writeMark(CourseMark::Start, own);
}

bool ReportRecord::markChosenCourse(CourseChoiceKind kind)
{
    const ReportControls c = controls();
    // The kind selects the button whose rule applies; a missing dialog function ends the click
    // before anything is posted.
    if (!(kind == CourseChoiceKind::Continuation ? c.courseContinue : c.courseEnd) || !changeable(true)
        || !m_dialogs.chooseCourse)
        return false;
    if (!m_frame.post())
        return false;
    CourseChoice dialog(kind, m_frame);
    if (!dialog.fillOpenCourses(services::textOf(m_frame.value(u"MasterID"))))
        return false;
    const CourseChoiceResult chosen = m_dialogs.chooseCourse(dialog);
    // The dialog may have been open for a while, so the record must pass the guard once more
    // before the mark is set.
    if (!chosen.chosen() || !changeable(true))
        return false;
    // The course is stored as the decimal text of its number: choosing course 57 puts "57" into
    // Bezug, the same form in which newReportValues fills the MasterID that courseStartClick
    // copies.
    return writeMark(kind == CourseChoiceKind::Continuation ? CourseMark::Continuation : CourseMark::End,
                     QString::number(chosen.masterId));
}

bool ReportRecord::courseRemoveClick()
{
    if (!controls().courseRemove || !changeable(true))
        return false;
    shell::Messages *messages = m_frame.environment().messages;
    // Unanswered, the mark stays: an unattended terminal keeps what is documented.
    if (messages && messages->question(removeMarkQuestion(), shell::ResultNo, kQuestionMs) != shell::ResultYes)
        return false;
    if (!m_frame.post())
        return false;
    // Passing no bezug keeps the link to the course, so courseViewClick can still find it after
    // the mark is gone.
    return writeMark(CourseMark::None, std::nullopt);
}

bool ReportRecord::courseViewClick()
{
    if (!m_frame.hasRecord())
        return false;
    // The link is what counts here, not the marks or the right to edit, so a report that may only
    // be viewed can show its course too.
    const QString bezug = services::textOf(m_frame.value(u"Bezug"));
    if (bezug.isEmpty())
        return false;
    if (!m_frame.post())
        return false;
    CourseChoice dialog(CourseChoiceKind::View, m_frame);
    if (!dialog.fillCourse(bezug))
        return false;
    // The result tells that the course was filled, whether or not a function to show it is set.
    if (m_dialogs.showCourse)
        m_dialogs.showCourse(dialog);
    return true;
}

} // namespace trovix::reports
