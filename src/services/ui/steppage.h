#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace trovix::grids::ui {
class WorkPlace;
}

namespace trovix::services::ui {

// The header line of a step page ("Schritt 1 von 3 - ..."), bold and a little larger.
QLabel *stepHeader(const QString &name, QWidget *parent);
// The back and next buttons of a step page: back at the left, next at the right.
QHBoxLayout *stepButtons(QPushButton **back, const QString &backName, QPushButton **next, const QString &nextName,
                         QWidget *parent);

// The frame of the three-step recording pages: a header line, one work area per step
// behind hidden tabs, and the back and next buttons.
class StepPage : public QWidget {
    Q_OBJECT

public:
    struct Names {
        QString stack;          // the page control
        QString back;
        QString next;
        QStringList steps;      // the hidden tabs' captions
        QStringList workAreas;  // one work area per step
    };

    StepPage(const Names &names, QWidget *parent = nullptr);

    int step() const;           // 0-based
    void showStep(int step, const QString &header);
    grids::ui::WorkPlace *workArea(int step) const { return m_areas.value(step); }
    QString header() const;
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QString stepCaption(int step) const { return m_names.steps.value(step); }

Q_SIGNALS:
    void backTouched();
    void nextTouched();

private:
    Names m_names;
    QLabel *m_header = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<grids::ui::WorkPlace *> m_areas;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace trovix::services::ui
