#pragma once

#include "shell/ui/frameddialog.h"

#include <QDate>
#include <QList>
#include <QPushButton>

#include <optional>

class QLabel;

namespace trovix::shell {
class DialogCloseWatcher;
}

namespace trovix::medication::ui {

// The pop-up calendar of a day field for fingers: one month of day buttons, the month
// before and after, and "Heute". A touch on a day chooses it; the dialog closes itself
// on the dialog close signal.
class DayPicker : public shell::ui::FramedDialog {
    Q_OBJECT

public:
    DayPicker(const QDate &start, const QString &settingsFolder, QWidget *parent = nullptr);

    QDate month() const { return m_month; }
    void showMonth(const QDate &anyDay);
    // The button of `day` in the month shown; null for a day of another month.
    QPushButton *dayButton(const QDate &day) const;
    QPushButton *todayButton() const { return m_today; }
    QDate chosen() const { return m_chosen; }

    // The day touched; nothing after "Abbruch" or the close signal.
    std::optional<QDate> run();
    static std::optional<QDate> pick(const QDate &start, const QString &settingsFolder, QWidget *parent);

private:
    void choose(const QDate &day);

    QDate m_month;           // its first day
    QDate m_start;
    QDate m_chosen;
    QLabel *m_monthLabel = nullptr;
    QList<QPushButton *> m_days;   // six weeks of seven days, Monday first
    QPushButton *m_today = nullptr;
    shell::DialogCloseWatcher *m_watcher = nullptr;
};

// A day field: shows its day as "dd.MM.yyyy"; a touch opens the calendar, and a day
// chosen there becomes its day.
class DayField : public QPushButton {
    Q_OBJECT

public:
    DayField(const QString &name, const QString &settingsFolder, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);

Q_SIGNALS:
    void dayChosen(const QDate &day);

private:
    QDate m_date;
    QString m_settingsFolder;
};

} // namespace trovix::medication::ui
