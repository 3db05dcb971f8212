#pragma once

#include "shell/ui/captionfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QStyle>

namespace trovix::shell::ui {

// Smallest size of anything a gloved finger has to hit, in both directions.
constexpr int kMinTouchTarget = 48;

// A line of text that is drawn whole in its box however narrow the screen: wrapped at
// blanks into further lines, and only when that is not enough in a smaller font
// (fitCaption). text() stays the whole line. The resident bar's name line.
class FittedLabel : public QLabel {
    Q_OBJECT

public:
    explicit FittedLabel(const QString &text, QWidget *parent = nullptr);

    // Whatever room the row leaves it; the text adapts to the width it gets.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    FittedCaption fittedCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Check boxes and radio buttons for fingers: a large indicator, the whole row as the
// touch target, and a caption that wraps, hyphenates and shrinks to stay inside the
// control instead of running off the edge of the page.
namespace touchindicator {
constexpr int kIndicator = 32;
constexpr int kMargin = 6;
constexpr int kGap = 10;

QRect indicatorRect(const QRect &control);
QRect captionRect(const QRect &control);
int heightForWidth(const QString &caption, const QFont &font, int width);
QSize sizeHint(const QString &caption, const QFont &font);
void paint(QAbstractButton *button, QStyle::PrimitiveElement indicator, const FittedCaption &caption);
} // namespace touchindicator

template <class Base, QStyle::PrimitiveElement Indicator>
class TouchIndicatorButton : public Base {
public:
    explicit TouchIndicatorButton(const QString &text, QWidget *parent = nullptr) : Base(text, parent)
    {
        QSizePolicy policy = Base::sizePolicy();
        policy.setHeightForWidth(true);
        Base::setSizePolicy(policy);
    }

    QSize sizeHint() const override { return touchindicator::sizeHint(Base::text(), Base::font()); }
    QSize minimumSizeHint() const override
    {
        return {touchindicator::captionRect(QRect(0, 0, 0, 0)).left() + kMinTouchTarget, kMinTouchTarget};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return touchindicator::heightForWidth(Base::text(), Base::font(), width);
    }
    // The caption as it is drawn at the control's present size.
    FittedCaption fittedCaption() const
    {
        return fitCaption(Base::text(), Base::font(), touchindicator::captionRect(Base::rect()).size());
    }

protected:
    void paintEvent(QPaintEvent *) override { touchindicator::paint(this, Indicator, fittedCaption()); }
    // The caption is part of the target, not only the small box.
    bool hitButton(const QPoint &pos) const override { return Base::rect().contains(pos); }
};

using TouchCheckBox = TouchIndicatorButton<QCheckBox, QStyle::PE_IndicatorCheckBox>;
using TouchRadioButton = TouchIndicatorButton<QRadioButton, QStyle::PE_IndicatorRadioButton>;

// The ◂ and ▸ buttons: the style's arrows are a few pixels wide, too small to see at
// arm's length. This one draws a filled triangle of a good part of the button.
class ArrowButton : public QToolButton {
public:
    // `toTheEnd`: a bar across the triangle's tip, for "first" and "last".
    ArrowButton(Qt::ArrowType direction, QWidget *parent = nullptr, bool toTheEnd = false);
    // Where the triangle is drawn at the present size.
    QRect arrowArea() const;
    bool toTheEnd() const { return m_toTheEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_toTheEnd = false;
};

// Rows of a drop-down list as high as a finger needs; the platform's rows are about
// 22 pixels.
class TouchRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A drop-down for fingers: the box itself and every row of its list at least 48 pixels.
void makeTouchComboBox(QComboBox *combo);

// How a column of a list takes its part of the list's width.
struct ColumnFit {
    int column;
    QString sample;    // a text the column must hold even before it has rows
    int share = 0;     // 0: as wide as its texts; else it shares what is left, by weight
    int fixed = 0;     // a width of its own (a coloured cell, no text)
};
// The columns of `view` share its width: each fitted column as wide as its header and
// its texts, the sharing ones first as much as they need and then the rest by weight
// (less than they need, by that need, when the list is too narrow), so that nothing
// scrolls sideways. Hidden columns take nothing.
void fitColumnsToWidth(QAbstractItemView *view, const QList<ColumnFit> &columns);

} // namespace trovix::shell::ui
