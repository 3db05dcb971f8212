/*
 * Shows an appointment overview in a rich-text page and builds it in small steps, so that the
 * window stays responsive. A refresh starts the logic and a repeating timer; each tick runs one
 * step and moves the progress bar, and the last one stops the timer and puts the finished document
 * on the page. The buttons in m_buttons are disabled while a build runs, so a tap cannot open an
 * editor or start a second refresh meanwhile. Both appointment editors end in the same refresh.
 * The logic is held by reference and must outlive the window.
 */
#include "calendar/ui/overviewwindow.h"

#include "calendar/appointmentoverview.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QPushButton>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace trovix::calendar::ui {

namespace {

QPushButton *formButton(const QString &name, const QString &caption, QWidget *parent)
{
    return shell::ui::fittingButton(name, caption, parent, QSize(120, 60));
}

} // namespace

TTKModul::TTKModul(AppointmentOverview &logic, Setup setup, QWidget *parent)
    : TouchDialog(QStringLiteral("TKModul"), logic.caption(), setup.settingsFolder, parent), m_logic(logic),
      m_setup(std::move(setup))
{
    build();
    // An interval of 0 fires once per turn of the event loop, after waiting input has had its
    // chance; a plain loop around step() would freeze the window until the last step.
    m_stepper.setInterval(0);
    connect(&m_stepper, &QTimer::timeout, this, &TTKModul::step);
}

void TTKModul::build()
{
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);

    auto *top = new QHBoxLayout;
    QPushButton *refresh = formButton(QStringLiteral("AktualisierenBTN"), QStringLiteral("Aktualisieren"), this);
    QPushButton *own = formButton(QStringLiteral("EigeneTermineBTN"), QStringLiteral("Eigene Termine"), this);
    own->setToolTip(m_logic.ownAppointmentsHint());
    QPushButton *residents = formButton(QStringLiteral("TermineBTRBTN"), m_logic.residentAppointmentsCaption(), this);
    connect(refresh, &QPushButton::clicked, this, &TTKModul::AktualisierenBTNClick);
    connect(own, &QPushButton::clicked, this, &TTKModul::EigeneTermineBTNClick);
    connect(residents, &QPushButton::clicked, this, &TTKModul::TermineBTRBTNClick);
    for (QPushButton *b : {refresh, own, residents}) {
        top->addWidget(b, 1);
        m_buttons << b;
    }
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *pageColumn = new QVBoxLayout;
    m_page = new QTextBrowser(this);
    m_page->setObjectName(QStringLiteral("TerminRichEdit"));
    m_page->setReadOnly(true);
    // A tapped link must not make the browser navigate, which would replace the overview with
    // whatever the link names.
    m_page->setOpenLinks(false);
    pageColumn->addWidget(m_page, 1);
    m_wait = new QLabel(AppointmentOverview::waitText(), this);
    m_wait->setObjectName(QStringLiteral("WaitLBL"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("TerminProgress"));
    m_progress->setRange(0, AppointmentOverview::kSteps);
    m_progress->setMinimumHeight(32);
    pageColumn->addWidget(m_wait);
    pageColumn->addWidget(m_progress);
    middle->addLayout(pageColumn, 1);

    // Scrolling by finger: a line or a page at a time.
    auto *scroll = new QVBoxLayout;
    auto *lineUp = new shell::ui::ArrowButton(Qt::UpArrow, this);
    lineUp->setObjectName(QStringLiteral("LineUpBTN"));
    QPushButton *pageUp = formButton(QStringLiteral("PageUpBTN"), QStringLiteral("Seite hoch"), this);
    QPushButton *pageDown = formButton(QStringLiteral("PageDownBTN"), QStringLiteral("Seite runter"), this);
    auto *lineDown = new shell::ui::ArrowButton(Qt::DownArrow, this);
    lineDown->setObjectName(QStringLiteral("LineDownBTN"));
    for (QWidget *w : {static_cast<QWidget *>(lineUp), static_cast<QWidget *>(pageUp),
                       static_cast<QWidget *>(pageDown), static_cast<QWidget *>(lineDown)}) {
        w->setMinimumSize(110, 60);
        scroll->addWidget(w);
    }
    scroll->addStretch(1);
    connect(lineUp, &QToolButton::clicked, this, [this] { scrollLines(-3); });
    connect(lineDown, &QToolButton::clicked, this, [this] { scrollLines(3); });
    connect(pageUp, &QPushButton::clicked, this, [this] { scrollPages(-1); });
    connect(pageDown, &QPushButton::clicked, this, [this] { scrollPages(1); });
    middle->addLayout(scroll);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    QPushButton *help = formButton(QStringLiteral("HilfeBTN"), QStringLiteral("Hilfe"), this);
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_setup.showHelp)
            m_setup.showHelp();
    });
    bottom->addWidget(help);
    bottom->addStretch(1);
    QPushButton *done = formButton(QStringLiteral("FertigBTN"), QStringLiteral("Fertig"), this);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    // Help joins the buttons that are disabled during a build. "Fertig" and the four scroll
    // buttons stay out of the list, so the window can be closed halfway.
    m_buttons << help;

    sizeToScreen({1100, 820}, 5);
}

QPushButton *TTKModul::button(const QString &name) const
{
    // Searches the child widgets by object name; the result is null when no push button bears it,
    // as with "LineUpBTN", which is a tool button.
    return findChild<QPushButton *>(name);
}

void TTKModul::setButtonsEnabled(bool enabled)
{
    for (QWidget *b : m_buttons)
        b->setEnabled(enabled);
}

void TTKModul::AktualisierenBTNClick()
{
    m_page->clear();
    // The logic is started before the timer, because the first tick already calls its step().
    m_logic.start(m_setup.options);
    m_progress->setValue(0);
    m_progress->show();
    m_wait->show();
    setButtonsEnabled(false);
    m_stepper.start();
}

void TTKModul::step()
{
    const bool more = m_logic.step();
    m_progress->setValue(m_logic.stepsDone());
    if (more)
        return;
    // The timer repeats, so without this stop it would go on stepping a finished overview in each
    // turn of the event loop.
    m_stepper.stop();
    m_page->setHtml(m_logic.document().toHtml());
    m_progress->hide();
    m_wait->hide();
    setButtonsEnabled(true);
}

void TTKModul::EigeneTermineBTNClick()
{
    if (m_setup.editAppointments)
        m_setup.editAppointments(AppointmentEditor::Kind::User);
    // The page is rebuilt even if no editor was supplied or nothing was changed in it.
    AktualisierenBTNClick();
}

void TTKModul::TermineBTRBTNClick()
{
    if (m_setup.editAppointments)
        m_setup.editAppointments(AppointmentEditor::Kind::Resident);
    AktualisierenBTNClick();
}

void TTKModul::scrollLines(int lines)
{
    QScrollBar *bar = m_page->verticalScrollBar();
    bar->setValue(bar->value() + lines * bar->singleStep());
}

void TTKModul::scrollPages(int pages)
{
    QScrollBar *bar = m_page->verticalScrollBar();
    bar->setValue(bar->value() + pages * bar->pageStep());
}

void TTKModul::run()
{
    // This only arms the timer; the steps run later, as the event loop turns while the dialog is
    // open.
    AktualisierenBTNClick();
    runModal();
    // A window closed halfway through a build leaves the timer active; stopping it keeps the logic
    // from being stepped after run() has returned.
    m_stepper.stop();
}

} // namespace trovix::calendar::ui
