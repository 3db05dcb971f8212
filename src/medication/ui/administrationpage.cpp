/*
 * Lays out the two-step administration page and passes touches on to the attached
 * AdministrationPage, whose answers it displays. attach() supplies that logic and fills step 1;
 * without it the next, back and as-needed touches do nothing. Both ways forward send settings() to
 * the logic and hand the answer to showNext(). The step on display is taken from the logic's
 * stepView(), while the step-2 buttons sit in the shared grids under Range::MedsToGive and are
 * freed whenever the page goes back, finishes or is cancelled.
 */
#include "medication/ui/administrationpage.h"

#include "grids/ui/buttongrid.h"
#include "medication/administrationpage.h"
#include "medication/ui/daypicker.h"
#include "medication/ui/medbuttongrid.h"
#include "medication/ui/stepfields.h"
#include "shell/ui/timepad.h"
#include "shell/ui/touchcontrols.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace trovix::medication::ui {

using grids::Range;

namespace {

// The clock time field: typed on a keyboard where there is one, and set with the touch
// time editor at a touch.
class ClockField : public QLineEdit {
public:
    ClockField(std::function<void()> touched, QWidget *parent) : QLineEdit(parent), m_touched(std::move(touched))
    {
        setObjectName(QStringLiteral("MNachTimeEdit"));
        // Each 9 takes a digit and open places show as underscores. text() leaves the open places
        // out but keeps the colon, which settings() has to allow for.
        setInputMask(QStringLiteral("99:99;_"));
        setMinimumSize(120, 56);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base class handles the press first, because the callback opens an editor that
        // returns only once it has been answered.
        QLineEdit::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && m_touched)
            m_touched();
    }

private:
    std::function<void()> m_touched;
};

} // namespace

MNachPage::MNachPage(grids::ui::ButtonGrids &grids, const QString &settingsFolder, QWidget *parent)
    : StepPage({QStringLiteral("MNachPageControl"), QStringLiteral("MNachPrevBtn"), QStringLiteral("MNachNextBTN"),
                {QStringLiteral("1. Vorgaben"), QStringLiteral("2. Auswahl der Medikamente ...")},
                {QStringLiteral("MNachVorgaben"), QStringLiteral("MNachWorkPlace")}},
               parent),
      m_grids(grids), m_settingsFolder(settingsFolder)
{
    setObjectName(QStringLiteral("MNachSheet"));
    QWidget *content = workArea(0)->content();
    QGridLayout *form = stepForm(workArea(0));
    m_day = new DayField(QStringLiteral("MNachDateEdit"), settingsFolder, content);
    m_clock = new ClockField([this] { MNachTimeEditMouseDown(); }, content);
    addFieldPairRow(form, QStringLiteral("Datum"), m_day, QStringLiteral("Uhrzeit"), m_clock);
    m_time = addChoiceRow(form, QStringLiteral("Gabezeit"), QStringLiteral("MNachGabe"), QStringLiteral("MNachGabeDownBTN"));
    m_shift = addChoiceRow(form, QStringLiteral("Schicht"), QStringLiteral("MNachSchichtBox"),
                           QStringLiteral("MNachSchichtBoxDownBtn"));
    m_pending = new QLabel(content);
    m_pending->setObjectName(QStringLiteral("MNachOffenLabel"));
    m_pending->setWordWrap(true);
    // rowCount() is the first row after those in use, so the label, and after it the button, land
    // below the choice rows across all four columns.
    form->addWidget(m_pending, form->rowCount(), 0, 1, 4);
    m_asNeeded = new QPushButton(AdministrationPage::asNeededButton(), content);
    m_asNeeded->setObjectName(QStringLiteral("BedarfsMediBTN"));
    m_asNeeded->setMinimumSize(360, 56);
    m_asNeeded->setFocusPolicy(Qt::NoFocus);
    form->addWidget(m_asNeeded, form->rowCount(), 0, 1, 4, Qt::AlignLeft);
    connect(m_asNeeded, &QPushButton::clicked, this, &MNachPage::BedarfsMediBTNClick);
    // Emitted only for a day picked by touch; a day set through setDate() needs its own
    // showPending() call, as in attach().
    connect(m_day, &DayField::dayChosen, this, [this] { showPending(); });
    connect(this, &StepPage::nextTouched, this, &MNachPage::MNachNextBTNClick);
    connect(this, &StepPage::backTouched, this, &MNachPage::MNachPrevBtnClick);
}

void MNachPage::attach(AdministrationPage *logic, const AdministrationPage::Opening *opening)
{
    m_logic = logic;
    // Done before the null test, so detaching the logic also frees buttons left from step 2.
    clearButtons();
    if (!m_logic || !opening)
        return;
    m_day->setDate(opening->day);
    m_time->clear();
    m_time->addItems(opening->timeItems);
    // A name that is not in the list gives index -1, which leaves the box without a selection; the
    // shift below works the same way.
    m_time->setCurrentIndex(int(opening->timeItems.indexOf(opening->timeName)));
    m_clock->setText(opening->clockText);
    m_shift->clear();
    m_shift->addItems(opening->shiftItems);
    m_shift->setCurrentIndex(int(opening->shiftItems.indexOf(opening->shift)));
    if (opening->entryVisible)
        showPending();
    showCurrentStep();
}

AdministrationSettings MNachPage::settings() const
{
    // The mask keeps its colon in an empty field: that is a time not given, not a
    // time given wrong.
    QString clock = m_clock->text();
    // An untouched field reads ":" and becomes empty. A half-filled one such as "08:" is passed on
    // unchanged for the logic to judge.
    if (QString(clock).remove(QLatin1Char(':')).trimmed().isEmpty())
        clock.clear();
    return {m_day->date(), m_time->currentText(), clock, m_shift->currentText()};
}

void MNachPage::showPending()
{
    if (!m_logic)
        return;
    m_pending->setText(MedAdministration::pendingText(m_logic->pendingCounts(m_day->date())));
}

void MNachPage::showCurrentStep()
{
    const StepView view = m_logic ? m_logic->stepView() : StepView{};
    // The view counts steps from 1 and showStep() from 0, so step 2 is shown as index 1.
    showStep(view.step - 1, view.caption);
    backButton()->setEnabled(view.backEnabled);
    nextButton()->setEnabled(view.nextEnabled);
}

void MNachPage::clearButtons()
{
    m_grids.freeRange(Range::MedsToGive);
}

void MNachPage::showNext(const NextStep &next)
{
    // With any other outcome the page stays as it is, entries included.
    if (next.outcome != NextStep::Outcome::Selection)
        return;
    // Step 2 can come without medications; buttons from an earlier selection must then not remain.
    if (next.buttons.items.isEmpty())
        clearButtons();
    else
        showMedButtons(m_grids, workArea(1), next.buttons);
    showCurrentStep();
}

void MNachPage::MNachNextBTNClick()
{
    if (!m_logic || step() != 0)
        return;
    // Qt stacks override cursors, so each set needs exactly one restore, made before the result is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const NextStep next = m_logic->next(settings());
    QApplication::restoreOverrideCursor();
    showNext(next);
}

void MNachPage::BedarfsMediBTNClick()
{
    if (!m_logic || step() != 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const NextStep next = m_logic->asNeeded(settings());
    QApplication::restoreOverrideCursor();
    // Asked after the call, so the title changes only if the logic really is in as-needed mode.
    if (m_logic->asNeededMode())
        Q_EMIT programChanged(m_logic->programName(), m_logic->currentProgramCode());
    showNext(next);
}

void MNachPage::MNachPrevBtnClick()
{
    if (!m_logic || step() == 0)
        return;
    // Noted before back(), as the mode may be over afterwards; the name and code sent below are
    // those that apply after it.
    const bool wasAsNeeded = m_logic->asNeededMode();
    m_logic->back();
    clearButtons();
    if (wasAsNeeded)
        Q_EMIT programChanged(m_logic->programName(), m_logic->currentProgramCode());
    showPending();
    showCurrentStep();
}

void MNachPage::MNachTimeEditMouseDown()
{
    // An empty or incomplete field gives an invalid QTime, which goes to the editor as its start.
    // If the editor is not accepted, the text stays unchanged.
    const QTime start = QTime::fromString(m_clock->text(), QStringLiteral("hh:mm"));
    const shell::TimePad::Result picked = shell::TimePad::pick(start, shell::TimePad::Variant::Buttons,
                                                               m_settingsFolder, this);
    if (picked.accepted)
        m_clock->setText(picked.time.toString(QStringLiteral("hh:mm")));
}

bool MNachPage::finish()
{
    if (!m_logic)
        return true;
    const bool wasAsNeeded = m_logic->asNeededMode();
    // The keys must be collected before clearButtons() frees the buttons. Finishing from step 1
    // passes an empty list.
    const QList<int> keys = step() == 1 ? downKeys(m_grids, Range::MedsToGive) : QList<int>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AfterSave after = m_logic->finish(keys);
    QApplication::restoreOverrideCursor();
    clearButtons();
    if (wasAsNeeded)
        Q_EMIT programChanged(m_logic->programName(), m_logic->currentProgramCode());
    // The logic has gone back to step 1, so the pending counts are fetched again to take in what
    // was just saved; false keeps the page open.
    if (after == AfterSave::BackToStep1) {
        showPending();
        showCurrentStep();
        return false;
    }
    return true;
}

void MNachPage::cancel()
{
    if (m_logic) {
        const bool wasAsNeeded = m_logic->asNeededMode();
        m_logic->abandon();
        if (wasAsNeeded)
            Q_EMIT programChanged(m_logic->programName(), m_logic->currentProgramCode());
    }
    // Outside the test, so the buttons are freed even when no logic is attached.
    clearButtons();
}

} // namespace trovix::medication::ui
