#pragma once

#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

namespace trovix::grids::ui {
class WorkPlace;
}

namespace trovix::medication::ui {

// The form of step 1 of a medication page, laid into the step's work area: a caption
// and a field a row.
QGridLayout *stepForm(grids::ui::WorkPlace *area);
QLabel *addFieldRow(QGridLayout *form, const QString &caption, QWidget *field);
// Two fields on one row, the second with its caption in front of it: a small screen
// keeps the whole form in view.
void addFieldPairRow(QGridLayout *form, const QString &caption, QWidget *field, const QString &secondCaption,
                     QWidget *second);
// A drop-down for fingers with the button beside it that opens its list.
QComboBox *addChoiceRow(QGridLayout *form, const QString &caption, const QString &comboName,
                        const QString &buttonName);
// The stock hint on the yellow of its marker, hidden until a station with a stock
// shows it.
QLabel *makeHintPanel(const QString &name, const QString &text, QWidget *parent);
// The same under the grid of a step's work area.
QLabel *addHintPanel(grids::ui::WorkPlace *area, const QString &name, const QString &text);

} // namespace trovix::medication::ui
