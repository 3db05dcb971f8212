#pragma once

#include "shell/ui/frameddialog.h"

#include <QDialog>
#include <QString>
#include <QTime>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace trovix::shell {

class DialogCloseWatcher;

// One column of the spinner variant: a value between up and down keys that wraps
// at both ends, as a drum would.
class SpinColumn : public QWidget {
    Q_OBJECT

public:
    SpinColumn(const QString &name, int maximum, QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    void stepBy(int steps);

Q_SIGNALS:
    void valueChanged(int value);

private:
    int m_maximum;
    int m_value = 0;
    QLabel *m_label;
};

// Picks a time of day with fingers: hour and minute buttons and steps, or two spinner
// columns; the display shows the time as hh:nn throughout.
class TimePad : public ui::FramedDialog {
    Q_OBJECT

public:
    enum class Variant { Buttons, Spinner };

    struct Result {
        bool accepted = false;
        QTime time;
    };

    // A start time of 0 (or none) starts at the current time of the terminal clock.
    explicit TimePad(const QTime &start, Variant variant = Variant::Buttons, const QString &settingsFolder = {},
                     QWidget *parent = nullptr);

    Variant variant() const { return m_variant; }
    QTime time() const { return m_time; }
    void setTime(const QTime &time);
    QString displayText() const;
    // What the button with `caption` does ("7", ":50", "+ 5 min" ...).
    void press(const QString &caption);

    Result run();
    static Result pick(const QTime &start, Variant variant, const QString &settingsFolder = {},
                       QWidget *parent = nullptr);

private:
    void buildButtons(QVBoxLayout *layout);
    void buildSpinner(QVBoxLayout *layout);
    QPushButton *padButton(const QString &caption, const QString &name);
    void spinnerChanged();

    Variant m_variant;
    QTime m_time;
    QLabel *m_display = nullptr;
    SpinColumn *m_hours = nullptr;
    SpinColumn *m_minutes = nullptr;
    DialogCloseWatcher *m_watcher = nullptr;
};

} // namespace trovix::shell
