/*
 * Lets the user pick a day from a month grid and shows it on a button. DayField opens the dialog
 * through DayPicker::pick(), which waits for the answer, and stores and announces a day only if
 * one was chosen. The 42 day buttons are created once; showMonth() relabels them for m_month, and
 * a touch works out its day from m_month and the button's index. showMonth(), the touch handler
 * and dayButton() all count from the same Monday, so that calculation must stay alike in all
 * three.
 */
#include "medication/ui/daypicker.h"

#include "common/clock.h"
#include "shell/dialogclosewatcher.h"
#include "shell/ui/messagedialog.h"
#include "shell/ui/touchcontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::medication::ui {

namespace {
constexpr int kDayWidth = 60;
constexpr int kDayHeight = 52;

// Monday comes first to match QDate::dayOfWeek(), where Monday is 1; the grid's columns depend on
// this order.
const QStringList &weekdayNames()
{
    static const QStringList names{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                                   QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                                   QStringLiteral("So")};
    return names;
}

QString monthText(const QDate &month)
{
    return QLocale(QLocale::German).standaloneMonthName(month.month()) + QLatin1Char(' ')
           + QString::number(month.year());
}
} // namespace

// An invalid start, as from a field without a date, becomes today, which is then also the day
// underlined as the start.
DayPicker::DayPicker(const QDate &start, const QString &settingsFolder, QWidget *parent)
    : FramedDialog(parent), m_start(start.isValid() ? start : Clock::instance().today())
{
    setObjectName(QStringLiteral("DayPicker"));
    setWindowTitle(QStringLiteral("Datum wählen..."));
    setModal(true);
    setFont(shell::touchDialogFont());
    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);

    auto *nav = new QHBoxLayout;
    auto *prior = new shell::ui::ArrowButton(Qt::LeftArrow, this);
    prior->setObjectName(QStringLiteral("DayPickerPriorBTN"));
    auto *next = new shell::ui::ArrowButton(Qt::RightArrow, this);
    next->setObjectName(QStringLiteral("DayPickerNextBTN"));
    for (auto *b : {prior, next})
        b->setMinimumSize(64, shell::ui::kMinTouchTarget);
    m_monthLabel = new QLabel(this);
    m_monthLabel->setObjectName(QStringLiteral("DayPickerMonth"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    nav->addWidget(prior);
    nav->addWidget(m_monthLabel, 1);
    nav->addWidget(next);
    layout->addLayout(nav);
    connect(prior, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });

    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (int column = 0; column < 7; ++column) {
        auto *name = new QLabel(weekdayNames().at(column), this);
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 0, column);
    }
    // Six weeks cover the longest case: 31 days beginning on a Sunday need 6 + 31 = 37 cells. Row
    // 0 holds the weekday names, so i = 9 goes to row 2, column 2.
    for (int i = 0; i < 42; ++i) {
        auto *day = new QPushButton(this);
        day->setObjectName(QStringLiteral("DayPickerDay%1").arg(i + 1));
        day->setFixedSize(kDayWidth, kDayHeight);
        day->setFocusPolicy(Qt::NoFocus);
        connect(day, &QPushButton::clicked, this, [this, i] {
            // Worked out at the touch, since the month may have changed since the button was made.
            // May 2024 begins on a Wednesday (3), so 1 - 3 = -2 leads to Monday 29 April, and i =
            // 2 is 1 May.
            const QDate first = m_month.addDays(1 - m_month.dayOfWeek());
            choose(first.addDays(i));
        });
        grid->addWidget(day, 1 + i / 7, i % 7);
        m_days << day;
    }
    layout->addLayout(grid);

    auto *row = new QHBoxLayout;
    m_today = new QPushButton(QStringLiteral("Heute"), this);
    m_today->setObjectName(QStringLiteral("DayPickerTodayBTN"));
    auto *cancel = new QPushButton(QStringLiteral("Abbruch"), this);
    cancel->setObjectName(QStringLiteral("AbbruchBtn"));
    for (auto *b : {m_today, cancel}) {
        b->setMinimumSize(140, 56);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    // Index 1 lies between the two buttons, so the stretch pushes them to opposite edges.
    row->insertStretch(1, 1);
    layout->addLayout(row);
    connect(m_today, &QPushButton::clicked, this, [this] { choose(Clock::instance().today()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the label and all the day buttons to exist, and comes before adjustSize() so that the
    // size allows for their texts.
    showMonth(m_start);
    adjustSize();
    shell::centreOnScreen(this);
    m_watcher = new shell::DialogCloseWatcher(settingsFolder, this);
    connect(m_watcher, &shell::DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

void DayPicker::showMonth(const QDate &anyDay)
{
    // Reduced to the first of the month, so the arrows' addMonths() cannot be cut short by a
    // shorter month.
    m_month = QDate(anyDay.year(), anyDay.month(), 1);
    m_monthLabel->setText(monthText(m_month));
    const QDate first = m_month.addDays(1 - m_month.dayOfWeek());
    const QDate today = Clock::instance().today();
    for (int i = 0; i < m_days.size(); ++i) {
        const QDate day = first.addDays(i);
        QPushButton *button = m_days.at(i);
        // Comparing the month without the year is enough, as 42 days cannot reach the same month
        // of another year.
        const bool inMonth = day.month() == m_month.month();
        // Cells of the neighbouring months are blank and disabled, so the grid offers only days of
        // the month shown.
        button->setText(inMonth ? QString::number(day.day()) : QString());
        button->setEnabled(inMonth);
        QFont font = button->font();
        // Both marks are set either way, because the same button may have carried them for the
        // month shown before.
        font.setBold(day == today);
        font.setUnderline(day == m_start);
        button->setFont(font);
    }
}

QPushButton *DayPicker::dayButton(const QDate &day) const
{
    if (!day.isValid() || day.year() != m_month.year() || day.month() != m_month.month())
        return nullptr;
    // The distance from the first cell is the button's index: 10 May 2024 lies 11 days after 29
    // April, so it is button 11, counted from 0.
    const QDate first = m_month.addDays(1 - m_month.dayOfWeek());
    return m_days.value(int(first.daysTo(day)));
}

void DayPicker::choose(const QDate &day)
{
    // Stored before accept(), which ends the exec() in run(), where the day is then read.
    m_chosen = day;
    accept();
}

std::optional<QDate> DayPicker::run()
{
    // The watcher is armed only while the dialog runs; its close request rejects the dialog just
    // as "Abbruch" does.
    m_watcher->arm();
    const int result = exec();
    m_watcher->disarm();
    if (result != QDialog::Accepted || !m_chosen.isValid())
        return std::nullopt;
    return m_chosen;
}

std::optional<QDate> DayPicker::pick(const QDate &start, const QString &settingsFolder, QWidget *parent)
{
    QPointer<DayPicker> picker = new DayPicker(start, settingsFolder, parent);
    const std::optional<QDate> day = picker->run();
    delete picker;
    return day;
}

DayField::DayField(const QString &name, const QString &settingsFolder, QWidget *parent)
    : QPushButton(parent), m_settingsFolder(settingsFolder)
{
    setObjectName(name);
    setMinimumSize(180, 56);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (const std::optional<QDate> day = DayPicker::pick(m_date, m_settingsFolder, this)) {
            // Set before the signal, so that receivers asking the field for its date get the new
            // one. A cancelled dialog changes nothing and emits nothing.
            setDate(*day);
            Q_EMIT dayChosen(*day);
        }
    });
}

// Does not emit dayChosen. An invalid date leaves the button without text, and the next pick then
// starts at today.
void DayField::setDate(const QDate &date)
{
    m_date = date;
    setText(date.toString(QStringLiteral("dd.MM.yyyy")));
}

} // namespace trovix::medication::ui
