#pragma once

#include "grids/gridranges.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>

namespace trovix::grids::ui {

// The vertically scrolling area of a step page that a grid is built into. Buttons
// are placed at fixed positions inside content(); the content grows with them.
class WorkPlace : public QScrollArea {
    Q_OBJECT

public:
    explicit WorkPlace(const QString &name, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    // Makes room down to `bottom` so that the scroll bar reaches every button.
    void extendTo(int bottom);

private:
    QWidget *m_content = nullptr;
};

// One touch button of a grid: a panel that is up or down, with the item's key (tag),
// its key text (hint) and, on planned services and medications, two codes.
class GridButton : public QWidget {
    Q_OBJECT

public:
    GridButton(const QString &name, QWidget *parent);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    int shiftCode() const { return m_shiftCode; }
    int dateCode() const { return m_dateCode; }
    void setCodes(int shiftCode, int dateCode);
    bool isDown() const { return m_down; }
    QColor color() const { return m_color; }
    void setState(bool down, const QColor &color);

    // Button 0 of every range is "alle"; an item whose key is no number also carries
    // tag −1 and must not act as one.
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    bool isSelectAll() const { return m_number == 0; }
    bool isSpecialSelectAll() const { return m_number > 0 && m_tag == -2; }

    // Where the caption is drawn: inside the frame, clear of a resident picture and of
    // the medication marker bars.
    QRect captionArea() const;

Q_SIGNALS:
    void clicked(GridButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    QString m_hint;
    int m_tag = -1;
    int m_number = -1;
    int m_shiftCode = 0;
    int m_dateCode = 0;
    bool m_down = false;
    bool m_pressed = false;
    QColor m_color = colors::normalUp;
};

// The grid engine: every grid of the terminal is built, toggled, read back and freed
// here. One engine serves the whole window, since the layout state and the set-all
// meaning are shared by all grids.
class ButtonGrids : public QObject {
    Q_OBJECT

public:
    struct Options {
        int screenWidth = 1024;
        QString settingsFolder;         // the dialog close signal of the progress windows
        bool progressWindows = true;
        bool residentPictures = false;  // the picture option of the resident selection
        // The picture of the resident a button is being made for.
        std::function<QPixmap()> residentPicture;
    };

    explicit ButtonGrids(Options options, QObject *parent = nullptr);

    GridLayout &layout() { return m_layout; }
    const GridLayout &layout() const { return m_layout; }
    void setScreenWidth(int width) { m_layout.setScreenWidth(width); }
    void setResidentPictures(bool on, std::function<QPixmap()> picture = {});

    // The values the next AddOneButton takes for planned-service and medication
    // buttons; a builder sets them just before each call.
    void setNextCodes(int shiftCode, int dateCode, bool hasInfoText = false);

    // Creates one button at the current column and top. Null unless the work area, the
    // key text, the hint and a known range code are given. `slot` is not used for
    // layout.
    GridButton *AddOneButton(WorkPlace *workArea, const QString &key, QWidget *slot,
                             const QString &rangeCode, const QString &hint, const QString &label);

    void MultiPanelUpDown(GridButton *button);
    void MultiMultiPanelUpDown(GridButton *button);
    void MultiMultiSpecialPanelUpDown(GridButton *button);

    // The switches in the order residents, service groups, services, shifts, planned
    // services, medications to prepare, medications to give.
    void FreeWorkPlaces(bool residents, bool serviceGroups, bool services, bool shifts,
                        bool plannedServices, bool medsToPrepare, bool medsToGive);
    void freeRange(Range range);

    bool OneBTRIsSelected() const { return oneIsSelected(Range::Residents); }
    bool OneLstGrpIsSelected() const { return oneIsSelected(Range::ServiceGroups); }
    bool OneLstIsSelected() const { return oneIsSelected(Range::Services); }
    bool OneShiftIsSelected() const { return oneIsSelected(Range::Shifts); }
    bool OneLstNachPlanIsSelected() const { return oneIsSelected(Range::PlannedServices); }
    bool OneStellMedIsSelected() const { return oneIsSelected(Range::MedsToPrepare); }
    bool OneNachMedIsSelected() const { return oneIsSelected(Range::MedsToGive); }
    bool oneIsSelected(Range range) const;

    int counter(Range range) const { return m_buttons[index(range)].size(); }
    GridButton *button(Range range, int number) const;
    // The item buttons (1 .. counter − 1) that carry the selected colour, in order.
    QList<GridButton *> selectedButtons(Range range) const;

    // Builder protocol: free the range and start it with its "alle" button; add the
    // items; break between groups; finish reports whether there is more than "alle".
    void beginGrid(Range range, WorkPlace *workArea);
    GridButton *addItem(Range range, WorkPlace *workArea, const QString &key, const QString &hint,
                        const QString &label);
    void groupBreak();
    // The button just added is hidden and its place goes to the next one: a special
    // select-all that has nothing to select leaves no gap in the grid.
    void hideInPlace(GridButton *button);
    bool finishGrid(Range range) const { return counter(range) > 1; }

    // The "Info" button of the main window, coupled to the planned-service buttons.
    void setInfoButton(QWidget *info);
    GridButton *infoTarget() const { return m_infoTarget; }

    // Planned services dated before this day are overdue; today unless a builder says
    // otherwise.
    void setOverdueReference(const QDate &day) { m_overdueReference = day; }
    QDate overdueReference() const;
    bool someOverdue() const { return m_someOverdue; }
    void clearOverdueMark() { m_someOverdue = false; }

    // The first work area of the services-by-plan page: freeing the residents also
    // clears whatever was left there.
    void setPlanWorkPlace1(WorkPlace *area) { m_planWorkPlace1 = area; }

    bool setAllMeaning() const { return m_setAll; }

Q_SIGNALS:
    void toggled(GridButton *button);

private:
    static int index(Range range) { return static_cast<int>(range); }
    QColor upColor(const GridButton *button, Range range);
    bool isOverdue(const GridButton *button) const;
    // Runs MultiPanelUpDown on the chosen items 1 .. counter − 1 of the range, with the
    // set-all meaning on or off, under the hourglass and a progress window.
    void toggleItems(Range range, GridButton *origin, bool setAll,
                     const std::function<bool(const GridButton *)> &chosen);
    void setInfoTarget(GridButton *target);
    void addMedicationMarkers(GridButton *button, Range range, int number);
    void addResidentPicture(GridButton *button, int number);

    Options m_options;
    GridLayout m_layout;
    std::array<QVector<QPointer<GridButton>>, kRangeCount> m_buttons;
    std::array<QPointer<WorkPlace>, kRangeCount> m_areas;
    QPointer<WorkPlace> m_planWorkPlace1;
    QPointer<QWidget> m_info;
    QPointer<GridButton> m_infoTarget;
    QDate m_overdueReference;
    bool m_someOverdue = false;
    bool m_setAll = false;
    int m_nextShiftCode = 0;
    int m_nextDateCode = 0;
    bool m_nextHasInfo = false;
};

} // namespace trovix::grids::ui
