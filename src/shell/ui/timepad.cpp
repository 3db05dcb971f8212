/*
 * Lets the user enter a time of day by touch, on a pad of captioned buttons or with two wrapping
 * spin columns, and returns it from a modal call. Both kinds of input end in setTime, which stores
 * the time, updates the display and brings the columns into line. pick() creates the dialog, run()
 * arms the close watcher around exec(), and only an accepted dialog hands its time back.
 */
#include "shell/ui/timepad.h"

#include "common/clock.h"
#include "shell/dialogclosewatcher.h"
#include "shell/timepadlogic.h"
#include "shell/ui/messagedialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace trovix::shell {

namespace {

constexpr int kPadButtonWidth = 64;
constexpr int kPadButtonHeight = 50;

QPushButton *fingerButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(kPadButtonWidth, kPadButtonHeight);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QString stepName(const QString &caption)
{
    // "+ 5 min" -> "Plus5Btn", "- 1 min" -> "Minus1Btn"
    const QString amount = caption.section(QLatin1Char(' '), 1, 1);
    return (caption.startsWith(QLatin1Char('+')) ? QStringLiteral("Plus") : QStringLiteral("Minus")) + amount
        + QStringLiteral("Btn");
}

} // namespace

SpinColumn::SpinColumn(const QString &name, int maximum, QWidget *parent)
    : QWidget(parent), m_maximum(maximum)
{
    setObjectName(name);
    auto *up = fingerButton(QStringLiteral("▲"), name + QStringLiteral("UpBtn"), this);
    auto *down = fingerButton(QStringLiteral("▼"), name + QStringLiteral("DownBtn"), this);
    m_label = new QLabel(this);
    m_label->setObjectName(name + QStringLiteral("Value"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont big = font();
    big.setPointSize(big.pointSize() * 2);
    m_label->setFont(big);
    connect(up, &QPushButton::clicked, this, [this] { stepBy(1); });
    connect(down, &QPushButton::clicked, this, [this] { stepBy(-1); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(up);
    layout->addWidget(m_label);
    layout->addWidget(down);
    // Comes last because setValue writes into m_label; it also gives the label its first text,
    // "00".
    setValue(0);
}

void SpinColumn::setValue(int value)
{
    const int span = m_maximum + 1;
    // In C++ % keeps the sign, hence the second modulo: with maximum 59, -1 becomes -1 + 60 = 59,
    // and 60 becomes 0. Each column wraps on its own, so minutes passing 59 leave the hour alone.
    const int wrapped = ((value % span) + span) % span;
    const bool changed = wrapped != m_value;
    m_value = wrapped;
    m_label->setText(QStringLiteral("%1").arg(m_value, 2, 10, QLatin1Char('0')));
    if (changed)
        Q_EMIT valueChanged(m_value);
}

void SpinColumn::stepBy(int steps) { setValue(m_value + steps); }

TimePad::TimePad(const QTime &start, Variant variant, const QString &settingsFolder, QWidget *parent)
    : ui::FramedDialog(parent), m_variant(variant), m_time(timepad::startTime(start, Clock::instance()))
{
    setObjectName(QStringLiteral("TimePad"));
    setModal(true);
    setWindowTitle(QStringLiteral("Uhrzeit"));
    setFont(touchDialogFont());

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("TimeDisplay"));
    m_display->setAlignment(Qt::AlignCenter);
    QFont big = font();
    big.setPointSize(big.pointSize() * 3);
    m_display->setFont(big);

    auto *layout = new QVBoxLayout(this);
    addTitleLine(layout);
    layout->addWidget(m_display);
    if (variant == Variant::Spinner)
        buildSpinner(layout);
    else
        buildButtons(layout);

    addDoneCancelRow(this, layout);

    // Needs the display and any spin columns to exist, and precedes adjustSize so that the window
    // is measured with its text and then centred at that size.
    setTime(m_time);
    adjustSize();
    centreOnScreen(this);

    m_watcher = new DialogCloseWatcher(settingsFolder, this);
    // A close request counts as a cancel: reject() ends exec() and run() returns a default result.
    connect(m_watcher, &DialogCloseWatcher::closeRequested, this, &QDialog::reject);
}

void TimePad::buildButtons(QVBoxLayout *layout)
{
    auto *hours = new QGridLayout;
    const QStringList hourCaptions = timepad::hourCaptions();
    for (int i = 0; i < hourCaptions.size(); ++i) {
        QPushButton *button = padButton(hourCaptions.at(i), QStringLiteral("HourBtn") + hourCaptions.at(i));
        // Six to a row: index 7 lands in row 1, column 1, both counted from 0.
        hours->addWidget(button, i / 6, i % 6);
    }
    layout->addLayout(hours);

    auto *minutes = new QHBoxLayout;
    for (const QString &caption : timepad::minuteCaptions())
        minutes->addWidget(padButton(caption, QStringLiteral("MinuteBtn") + caption.mid(1)));
    layout->addLayout(minutes);

    auto *steps = new QHBoxLayout;
    for (const QString &caption : timepad::stepCaptions())
        steps->addWidget(padButton(caption, stepName(caption)));
    layout->addLayout(steps);
}

void TimePad::buildSpinner(QVBoxLayout *layout)
{
    m_hours = new SpinColumn(QStringLiteral("HourSpin"), 23, this);
    m_minutes = new SpinColumn(QStringLiteral("MinuteSpin"), 59, this);
    connect(m_hours, &SpinColumn::valueChanged, this, &TimePad::spinnerChanged);
    connect(m_minutes, &SpinColumn::valueChanged, this, &TimePad::spinnerChanged);
    auto *columns = new QHBoxLayout;
    columns->addStretch(1);
    columns->addWidget(m_hours);
    columns->addWidget(m_minutes);
    columns->addStretch(1);
    layout->addLayout(columns);
}

QPushButton *TimePad::padButton(const QString &caption, const QString &name)
{
    QPushButton *button = fingerButton(caption, name, this);
    // The caption doubles as the command that timepad::press applies to the current time.
    connect(button, &QPushButton::clicked, this, [this, caption] { press(caption); });
    return button;
}

void TimePad::spinnerChanged()
{
    if (m_hours && m_minutes)
        setTime(QTime(m_hours->value(), m_minutes->value()));
}

void TimePad::setTime(const QTime &time)
{
    // Seconds are dropped, and an invalid time becomes 00:00.
    m_time = time.isValid() ? QTime(time.hour(), time.minute()) : QTime(0, 0);
    m_display->setText(timepad::text(m_time));
    if (m_hours && m_minutes) {
        // Without the blockers, going from 10:30 to 11:45 would lose the minutes: the hour column
        // would signal first, spinnerChanged would read 11 with the old 30, and the nested setTime
        // would overwrite m_time with 11:30. The columns still update their own labels while
        // blocked.
        const QSignalBlocker blockHours(m_hours);
        const QSignalBlocker blockMinutes(m_minutes);
        m_hours->setValue(m_time.hour());
        m_minutes->setValue(m_time.minute());
    }
}

QString TimePad::displayText() const { return m_display->text(); }

void TimePad::press(const QString &caption) { setTime(timepad::press(m_time, caption)); }

TimePad::Result TimePad::run()
{
    m_watcher->arm();
    // exec() runs an event loop in which the pad can be destroyed, for instance along with its
    // parent; after that no member may be touched.
    const QPointer<TimePad> self(this);
    const int code = exec();
    if (!self)
        return {};
    m_watcher->disarm();
    if (code != QDialog::Accepted)
        return {};
    return {true, m_time};
}

TimePad::Result TimePad::pick(const QTime &start, Variant variant, const QString &settingsFolder, QWidget *parent)
{
    QPointer<TimePad> pad = new TimePad(start, variant, settingsFolder, parent);
    const Result result = pad->run();
    // The pointer is null if the pad was destroyed during run(), and deleting null does nothing.
    delete pad.data();
    return result;
}

} // namespace trovix::shell
