/*
 * Builds the restraint page: the course entry on the left, the approval it rests on at the right,
 * and a separate history page. Most fields are bound to the frame through the binding. The signal
 * colour and the approval's reason are not; showExtras() fills them from the course whenever the
 * binding signals a refresh. Opening the page and choosing a colour go through the binding to the
 * course, which holds the logic.
 */
#include "protocols/ui/restraintpage.h"

#include "protocols/ui/pagecontrols.h"
#include "protocols/ui/protocolhistorypage.h"
#include "shell/ui/richtextconvert.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace trovix::protocols::ui {

// The page keeps only a reference to the course, and its base works on the course's frame, so the
// course must outlive the page.
RestraintPage::RestraintPage(RestraintCourse &course, ProtocolBinding::Environment environment, QWidget *parent)
    : ProtocolPage(course.frame(), std::move(environment), parent), m_course(course)
{
    setObjectName(QStringLiteral("FixVerlaufSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    auto *content = new QHBoxLayout;
    // Shares the width 3 to 2, so the entry fields get 60 percent of it.
    content->addWidget(buildCourse(), 3);
    content->addWidget(buildApproval(), 2);
    layout->addLayout(content, 1);
    layout->addWidget(binding().createRecordBar(this, {QStringLiteral("JvDBStatusLabel2"), QStringLiteral("FixFirstBTN1"),
                                                        QStringLiteral("FixPriorBTN1"), QStringLiteral("FixNextBTN1"),
                                                        QStringLiteral("FixLastBTN1")}));
    // Made without a parent, because the window takes it as a page of its own through history().
    // It works on the same binding, so both record bars move the same frame.
    m_history = new ProtocolHistoryPage(
        binding(), QStringLiteral("FixVerlaufSheetHistorie"), QStringLiteral("FixHistGrid"), RestraintCourse::gridColumns(),
        {QStringLiteral("JvDBStatusLabel4"), QStringLiteral("FixFirstBTN2"), QStringLiteral("FixPriorBTN2"),
         QStringLiteral("FixNextBTN2"), QStringLiteral("FixLastBTN2"), QStringLiteral("NewBTN2"),
         QStringLiteral("StornoBTN2"), QStringLiteral("MailBTN2")});
    // Connected last, when the widgets that showExtras() writes to have been created.
    connect(&binding(), &ProtocolBinding::refreshed, this, &RestraintPage::showExtras);
}

// Creates the fields, lays them out and binds them at the end. The returned widget is not yet in
// the page's layout; the constructor adds it.
QWidget *RestraintPage::buildCourse()
{
    auto *course = new QWidget(this);
    course->setObjectName(QStringLiteral("FixVerlaufPanel"));
    QGridLayout *grid = fieldGrid(course);
    auto *time = shownValue(QStringLiteral("Fix_Zeit"), course);
    auto *shortText = entryField(QStringLiteral("FixKBZEdit"), course);
    auto *report = remarkEditor(QStringLiteral("FixBerichtMemo"), course, QWIDGETSIZE_MAX);
    auto *header = new QHBoxLayout;
    header->addWidget(recordHeader(binding(), QStringLiteral("Fix_"), QStringLiteral("Datum"), QString(), course), 1);
    header->addWidget(captionLabel(QStringLiteral("Uhrzeit"), course));
    header->addWidget(time);
    grid->addLayout(header, 0, 0, 1, 2);
    grid->addWidget(captionLabel(QStringLiteral("Kurzbeschreibung"), course), 1, 0);
    grid->addWidget(shortText, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("Verlauf"), course), 2, 0, Qt::AlignTop);
    grid->addWidget(report, 2, 1);

    auto *signal = new QHBoxLayout;
    m_signalLabel = captionLabel(QStringLiteral("Signalfarbe"), course);
    m_signalLabel->setObjectName(QStringLiteral("FixSignalLabel"));
    // A label without text that serves as a colour sample; without the minimum size it would have
    // almost nothing to show.
    m_signalPanel = new QLabel(course);
    m_signalPanel->setObjectName(QStringLiteral("FixSignalPanel"));
    m_signalPanel->setFrameShape(QFrame::Box);
    m_signalPanel->setMinimumSize(80, 40);
    m_signalButton = pageButton(QStringLiteral("FixSignalFarbBTN"), QStringLiteral("Farbe wählen"), course);
    connect(m_signalButton, &QPushButton::clicked, this, &RestraintPage::FixSignalFarbBTNClick);
    signal->addWidget(m_signalPanel);
    signal->addWidget(m_signalButton);
    signal->addStretch(1);
    grid->addWidget(m_signalLabel, 3, 0);
    grid->addLayout(signal, 3, 1);
    // Only the report's row grows with the page; the short text and the signal row keep their
    // height.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    binding().addGuardedArea(course);
    binding().bindLabel(time, QStringLiteral("Zeit"));
    binding().bindEdit(shortText, QStringLiteral("Kurzbeschreibung"), Entry::Text);
    binding().bindRichText(report, QStringLiteral("Bericht"));
    return course;
}

QWidget *RestraintPage::buildApproval()
{
    auto *approval = new QFrame(this);
    approval->setObjectName(QStringLiteral("FixGenehmigungPanel"));
    approval->setFrameShape(QFrame::StyledPanel);
    QGridLayout *grid = fieldGrid(approval);
    grid->setContentsMargins(6, 4, 6, 4);
    auto *title = captionLabel(QStringLiteral("Genehmigung"), approval);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    // Caption, object name and frame field of each value; a further value needs only another entry
    // here.
    const struct {
        const char *caption;
        const char *name;
        const char *field;
    } shown[] = {{"Maßnahme", "FixMassnahme", "FixiMassnahme"}, {"vom", "FixDatum", "FixiDatum"},
                 {"Dauer von", "FixVon", "FixiVon"},          {"Dauer bis", "FixBis", "FixiBis"},
                 {"genehmigt durch", "FixGenVon", "FixiGenVon"}, {"Art", "FixGenArt", "FixiGenArt"}};
    // Row 0 holds the title. The six values take rows 1 to 6, so `row` is 7 after the loop and
    // places the reason below them.
    int row = 1;
    for (const auto &s : shown) {
        QLabel *value = infoValue(QString::fromLatin1(s.name), approval);
        // The captions are read as UTF-8 because of the ß in "Maßnahme"; names and field names are
        // plain ASCII, for which Latin-1 is enough.
        grid->addWidget(captionLabel(QString::fromUtf8(s.caption), approval), row, 0);
        grid->addWidget(value, row, 1);
        binding().bindLabel(value, QString::fromLatin1(s.field));
        ++row;
    }
    // The approval's reason, as the main program keeps it, only to read.
    m_reason = new QTextEdit(approval);
    m_reason->setObjectName(QStringLiteral("FixGrund"));
    m_reason->setReadOnly(true);
    m_reason->setMinimumHeight(40);
    grid->addWidget(captionLabel(QStringLiteral("Grund"), approval), row, 0, Qt::AlignTop);
    grid->addWidget(m_reason, row, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    binding().addShownArea(approval);
    return approval;
}

// Replaces the plain opening of the base class: the course's own opener runs inside the binding's
// open(). On false the window cancels the page.
bool RestraintPage::open(int rightLevel)
{
    return binding().open([this, rightLevel] { return m_course.MoreBTN5Click(rightLevel); });
}

// Goes through the binding's run() and not straight to the course, as a touch on a grid row does.
// The button's signal ignores the result.
bool RestraintPage::FixSignalFarbBTNClick()
{
    return binding().run([this] { return m_course.FixSignalFarbBTNClick(); });
}

void RestraintPage::showExtras()
{
    const QColor colour = m_course.signalPanelColour();
    // name() gives the colour as #rrggbb, so pure red becomes "background: #ff0000".
    m_signalPanel->setStyleSheet(QStringLiteral("QLabel { background: %1; }").arg(colour.name()));
    // Button and label are asked for separately, since the course may enable one without the
    // other.
    m_signalButton->setEnabled(m_course.signalButtonEnabled());
    m_signalLabel->setEnabled(m_course.signalLabelEnabled());
    // Replaces the whole text at each refresh, so the reason belongs to the record now shown.
    shell::ui::setRichText(m_reason->document(), m_course.frame().richText(u"FixiGrund").document());
}

} // namespace trovix::protocols::ui
