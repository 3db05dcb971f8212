#pragma once

#include "shell/pages.h"
#include "shell/ui/captionfit.h"

#include <QPushButton>

#include <optional>
#include <QWidget>

#include <functional>

namespace trovix::shell::ui {

// A large touch button whose caption always fits: the long program names do not fit
// one line on an 800-pixel screen, so they wrap, hyphenate and shrink as needed.
class ProgramButtonWidget : public QPushButton {
    Q_OBJECT

public:
    explicit ProgramButtonWidget(const QString &caption, QWidget *parent = nullptr);

    // Where the caption goes at the present size, and how it is laid out there. A
    // picture (the mailbox of "Nachrichten") stands left of the caption, never under it.
    QRect captionArea() const;
    QRect iconArea() const;
    FittedCaption fittedCaption() const;
    // The caption as it would be laid out in its own font, the page's font aside.
    FittedCaption ownFit() const;
    // The font the page gives all its captions; none: each fits in its own.
    void setCaptionFont(const std::optional<QFont> &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QFont> m_captionFont;
};

// A page of program buttons with fixed places: each button's rectangle follows from
// the page size, so the page lays its buttons out again whenever its size changes
// while it is shown.
class ButtonPage : public QWidget {
    Q_OBJECT

public:
    QPushButton *button(const QString &name) const;
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    // Places every button for the current size.
    void layOutButtons();

Q_SIGNALS:
    void buttonTouched(const QString &name);

protected:
    using Placement = std::function<QRect(int number, const QSize &page)>;

    ButtonPage(const QString &objectName, QWidget *parent);
    // Adds the buttons of a table, numbered from 1 in table order.
    void addButtons(const QList<ProgramButton> &table, Placement place);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Entry {
        QPushButton *button;
        int number;
        Placement place;
    };
    QList<Entry> m_entries;
    QList<QPushButton *> m_buttons;
};

// "Programmauswahl": PgmBTN1..21 in three columns.
class ProgramSelectionPage : public ButtonPage {
    Q_OBJECT

public:
    explicit ProgramSelectionPage(QWidget *parent = nullptr);
};

// "weitere Erfassungsprogramme": MoreBTN1..24, eight to a column.
class MoreProgramsPage : public ButtonPage {
    Q_OBJECT

public:
    explicit MoreProgramsPage(QWidget *parent = nullptr);
};

// "Dienstprogramme": station buttons in two columns, utility buttons on the right.
class UtilityPage : public ButtonPage {
    Q_OBJECT

public:
    explicit UtilityPage(QWidget *parent = nullptr);
};

} // namespace trovix::shell::ui
