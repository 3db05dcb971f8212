#include "shell/ui/daydialog.h"

#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLocale>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace trovix::shell::ui {

namespace {
constexpr int kDayCell = 52;
constexpr int kNavigation = 56;
} // namespace

void makeTouchCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setGridVisible(true);
    calendar->setFont(touchDialogFont());
    // The arrows and the month and year of the navigation line: the calendar's own
    // are a dozen pixels.
    for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth", "qt_calendar_monthbutton"}) {
        if (auto *button = calendar->findChild<QToolButton *>(QLatin1String(name))) {
            button->setMinimumSize(kMinTouchTarget, kMinTouchTarget);
            button->setIconSize(QSize(32, 32));
        }
    }
    if (auto *year = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit")))
        year->setMinimumHeight(kMinTouchTarget);
    if (auto *navigation = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
        navigation->setMinimumHeight(kNavigation);
    if (auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))) {
        days->horizontalHeader()->setMinimumSectionSize(kDayCell);
        days->verticalHeader()->setMinimumSectionSize(kDayCell);
    }
    // Six weeks of seven days, every one finger-sized, below the day names (a row of
    // the same height in the calendar's own view).
    calendar->setMinimumSize(7 * kDayCell, kNavigation + 7 * kDayCell + 8);
}

DayDialog::DayDialog(const QDate &shown, const QString &settingsFolder, QWidget *parent) : FramedDialog(parent)
{
    setObjectName(QStringLiteral("DayDialog"));
    setWindowTitle(QStringLiteral("Datum auswählen ..."));
    setModal(true);
    setFont(touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("LstCalendar"));
    makeTouchCalendar(m_calendar);
    if (shown.isValid())
        m_calendar->setSelectedDate(shown);
    layout->addWidget(m_calendar, 1);
    addDoneCancelRow(this, layout);
    adjustSize();
    centreOnScreen(this);

    m_watcher = new DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

std::optional<QDate> DayDialog::run()
{
    m_watcher->arm();
    const int code = exec();
    m_watcher->disarm();
    if (code != QDialog::Accepted)
        return std::nullopt;
    return m_calendar->selectedDate();
}

} // namespace trovix::shell::ui
