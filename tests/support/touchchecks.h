#pragma once

// What every window of the terminal must offer a gloved finger on every screen size,
// checked on widgets as laid out: for widget tests that put windows on the three
// screens of the homes (800 x 600, 1024 x 768, 1280 x 1024) side by side.
#include "fixtures.h"
#include "scriptedprompter.h"
#include "grids/ui/buttongrid.h"
#include "shell/ui/captionfit.h"
#include "shell/ui/frameddialog.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/programpages.h"
#include "shell/ui/touchcontrols.h"
#include "shell/terminalcontext.h"
#include "shell/ui/look.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <functional>

namespace trovix::test {

inline const QList<QSize> &touchScreens()
{
    static const QList<QSize> screens{QSize(800, 600), QSize(1024, 768), QSize(1280, 1024)};
    return screens;
}

inline QScreen *screenOfWidth(int width)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().width() == width)
            return screen;
    return nullptr;
}

// A column "width" with a row for each of the three screens, for a _data() function.
inline void addTouchScreenRows()
{
    QTest::addColumn<int>("width");
    for (const QSize &size : touchScreens())
        QTest::addRow("%dx%d", size.width(), size.height()) << size.width();
}

// Before the QApplication: the offscreen platform with the three screens side by side,
// configured in `configDir` (which must outlive the application).
inline void useTouchScreens(const QTemporaryDir &configDir)
{
    const QString config = configDir.filePath(QStringLiteral("screens.json"));
    QString screens;
    int x = 0;
    for (const QSize &size : touchScreens()) {
        if (!screens.isEmpty())
            screens += QLatin1Char(',');
        screens += QStringLiteral("{\"name\": \"touch%1\", \"x\": %2, \"y\": 0, \"width\": %1, \"height\": %3, "
                                  "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}")
                       .arg(size.width())
                       .arg(x)
                       .arg(size.height());
        x += size.width();
    }
    writeBytes(config, QStringLiteral("{\"screens\": [%1]}").arg(screens).toUtf8());
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
}

// The terminal's main window on the screen `width` wide, filling it as at start-up;
// returns that screen's geometry.
inline QRect showOnScreen(shell::ui::MainWindow *window, int width)
{
    QScreen *screen = screenOfWidth(width);
    const QRect geometry = screen->geometry();
    window->setScreen(screen);
    window->screenCleanUp();
    window->fitToScreen(geometry);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("window not exposed");
    return geometry;
}

// The terminal's window on the screen `width` wide, as the nurse sees it: the parent of
// the dialogs a test puts on that screen.
struct TouchWindow {
    explicit TouchWindow(int width)
    {
        context.settingsFolder = dir.path();
        shell::ui::MainWindow::Hooks hooks;
        window = std::make_unique<shell::ui::MainWindow>(hooks);
        window->setTerminal(&context, &messages);
        shell::ui::applyLook(window.get(), {0, true, false});
        geometry = showOnScreen(window.get(), width);
    }

    QTemporaryDir dir;
    shell::TerminalContext context;
    ScriptedPrompter prompter;
    shell::Messages messages{&prompter, nullptr};
    QRect geometry;
    std::unique_ptr<shell::ui::MainWindow> window;
};

// With TROVIX_SCREENSHOTS set to a folder, the widget as drawn goes there as `name`.png,
// for looking at the layouts by eye.
inline void saveScreen(QWidget *widget, const QString &name)
{
    const QByteArray folder = qgetenv("TROVIX_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

// The screen `screen` as a nurse sees it: every visible window of ours on it, the main
// window first, the keyboard window last, each where it stands (no window manager adds
// anything). For looking at with saveImage(), and for checks across windows.
inline QImage composeScreen(const QRect &screen)
{
    QImage image(screen.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->geometry().intersects(screen))
            windows << w;
    std::stable_sort(windows.begin(), windows.end(), [](QWidget *a, QWidget *b) {
        const auto rank = [](QWidget *w) {
            if (w->inherits("QMainWindow"))
                return 0;
            return w->objectName() == QLatin1String("KeyboardWindow") ? 2 : 1;
        };
        return rank(a) < rank(b);
    });
    QPainter painter(&image);
    for (QWidget *w : windows)
        painter.drawPixmap(w->geometry().topLeft() - screen.topLeft(), w->grab());
    return image;
}

// With TROVIX_SCREENSHOTS set, `image` goes there as `name`.png.
inline void saveImage(const QImage &image, const QString &name)
{
    const QByteArray folder = qgetenv("TROVIX_SCREENSHOTS");
    if (!folder.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
}

// What of `top` (a page, a window) lies outside `screen`, or under a sibling: a widget
// that a nurse cannot see or touch whole. The insides of composite controls (item
// views, drop-downs, spin boxes, the calendar) are theirs and not looked into; what a
// scroll area holds may reach beyond the screen, the scroll area itself not.
inline QStringList layoutFaults(QWidget *top, const QRect &screen)
{
    QStringList faults;
    const auto nameOf = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    const auto composite = [](const QWidget *w) {
        return w->inherits("QAbstractItemView") || w->inherits("QComboBox") || w->inherits("QAbstractSpinBox")
               || w->inherits("QCalendarWidget") || w->inherits("QLineEdit") || w->inherits("QTextEdit")
               || w->inherits("QPlainTextEdit") || w->inherits("QAbstractButton")
               || w->inherits("trovix::grids::ui::GridButton");
    };
    std::function<void(QWidget *, bool)> walk = [&](QWidget *parent, bool scrolled) {
        QList<QWidget *> shown;
        for (QObject *child : parent->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (!w || w->isWindow() || !w->isVisibleTo(top) || w->size().isEmpty()
                || w->objectName() == QLatin1String("KeyboardCover"))
                continue;
            shown << w;
        }
        for (int i = 0; i < shown.size(); ++i) {
            QWidget *w = shown.at(i);
            const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (!scrolled && !screen.contains(global))
                faults << QStringLiteral("%1 outside the screen (%2,%3 %4x%5)")
                              .arg(nameOf(w))
                              .arg(global.x())
                              .arg(global.y())
                              .arg(global.width())
                              .arg(global.height());
            for (int j = i + 1; j < shown.size(); ++j)
                if (w->geometry().intersects(shown.at(j)->geometry()))
                    faults << QStringLiteral("%1 and %2 overlap").arg(nameOf(w), nameOf(shown.at(j)));
        }
        for (QWidget *w : shown) {
            if (composite(w))
                continue;
            const bool inside = scrolled || w->objectName() == QLatin1String("qt_scrollarea_viewport");
            walk(w, inside);
        }
    };
    walk(top, false);
    return faults;
}

// Lightest and darkest grey of an area: text shows as a spread between the two.
inline QPair<int, int> grayRange(const QImage &image, const QRect &area)
{
    int light = 0;
    int dark = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            light = std::max(light, g);
            dark = std::min(dark, g);
        }
    }
    return {dark, light};
}

// What a window without a window manager must show by itself: its edge all round and
// its title in a line at the top.
inline void verifyFrameAndTitle(shell::ui::FramedDialog *dialog)
{
    QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QLabel *title = dialog->titleLine();
    QVERIFY(title && title->isVisible());
    QCOMPARE(title->text(), dialog->windowTitle());
    const QImage image = dialog->grab().toImage();
    const QColor frame = image.pixelColor(1, image.height() / 2);
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() / 2), frame);
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 2), frame);
    QCOMPARE(image.pixelColor(image.width() / 2, 1), frame);
    QVERIFY2(qGray(frame.rgb()) < 120, "the frame stands out from the window's face");
    const QRect line = title->geometry();
    QVERIFY(line.top() <= shell::ui::FramedDialog::kFrameWidth && line.height() >= 30);
    QCOMPARE(line.width(), dialog->width() - 2 * shell::ui::FramedDialog::kFrameWidth);
    // The title's text is drawn: light letters on the dark line.
    const QPair<int, int> range = grayRange(image, line);
    QVERIFY2(range.second - range.first > 120, qPrintable(dialog->windowTitle()));
}

// Everything under `top` a finger can touch, as laid out now: buttons of every kind,
// drop-downs with the rows of their lists, input fields, and the rows of item views
// (`rows` of them, from the first).
inline void verifyTouchTargets(QWidget *top, const QString &where, int rows = 0)
{
    QStringList small;
    int seen = 0;
    auto measure = [&](const QString &name, const QSize &size) {
        ++seen;
        if (size.width() < shell::ui::kMinTouchTarget || size.height() < shell::ui::kMinTouchTarget)
            small << QStringLiteral("%1 %2x%3").arg(name).arg(size.width()).arg(size.height());
    };
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(top) || w->window() != top)
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                        : w->objectName();
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<grids::ui::GridButton *>(w)) {
            // The line edit inside an editable drop-down is the drop-down's.
            if (qobject_cast<QComboBox *>(w->parentWidget()))
                continue;
            // The corner button of a table view and the scroll arrows are no targets.
            if (qobject_cast<QAbstractItemView *>(w->parentWidget()))
                continue;
            measure(name, w->size());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            measure(name, combo->size());
            if (combo->count() == 0)
                continue;
            combo->showPopup();
            QAbstractItemView *list = combo->view();
            for (int row = 0; row < combo->count(); ++row)
                measure(name + QStringLiteral(" row %1").arg(row), list->visualRect(list->model()->index(row, 0)).size());
            combo->hidePopup();
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() && rows > 0
                   && !qobject_cast<QHeaderView *>(view) && !qobject_cast<QComboBox *>(view->parentWidget())) {
            // A table row is touched anywhere between its grid lines.
            auto *table = qobject_cast<QTableView *>(view);
            for (int row = 0; row < std::min(rows, view->model()->rowCount()); ++row) {
                const int height = table ? table->rowHeight(row) : view->visualRect(view->model()->index(row, 0)).height();
                measure(name + QStringLiteral(" row %1").arg(row), QSize(view->viewport()->width(), height));
            }
        }
    }
    QVERIFY2(seen > 0, qPrintable(where));
    QVERIFY2(small.isEmpty(), qPrintable(where + QStringLiteral(": ") + small.join(QStringLiteral(", "))));
}

// Every caption of a button inside the button: grid buttons by their own caption area,
// wrapping tab buttons by their fitted caption, plain buttons by the width and lines of
// their text.
inline void verifyCaptionsFit(QWidget *top, const QString &where)
{
    QStringList over;
    for (auto *button : top->findChildren<grids::ui::GridButton *>()) {
        if (button->isVisibleTo(top)
            && !shell::ui::fitCaption(button->caption(), button->font(), button->captionArea().size()).fits)
            over << button->caption();
    }
    for (auto *button : top->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(top) || button->text().isEmpty() || button->window() != top)
            continue;
        // A wrapping tab button fits its caption itself: judge the caption it chose.
        if (auto *wrapping = qobject_cast<shell::ui::ProgramButtonWidget *>(button)) {
            if (!wrapping->fittedCaption().fits)
                over << wrapping->objectName();
            continue;
        }
        const QFontMetrics fm(button->font());
        const QStringList lines = button->text().split(u'\n');
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        // The look draws a frame of 3 px and keeps the caption off it.
        if (widest > button->width() - 8 || int(lines.size()) * fm.height() > button->height() - 4)
            over << QStringLiteral("%1 \"%2\" %3x%4").arg(button->objectName(), button->text()).arg(button->width())
                        .arg(button->height());
    }
    QVERIFY2(over.isEmpty(), qPrintable(where + QStringLiteral(": ") + over.join(QStringLiteral(", "))));
}

// A dialog of its own as it is on the screen now: inside the screen, framed, titled,
// large enough to touch. For a dialog that runs its own loop, from inside it.
inline void verifyShownDialog(shell::ui::FramedDialog *dialog, const QRect &screen, const QString &where)
{
    QVERIFY2(screen.contains(dialog->frameGeometry()),
             qPrintable(QStringLiteral("%1: %2x%3 at %4,%5 is not on the screen")
                            .arg(where)
                            .arg(dialog->width())
                            .arg(dialog->height())
                            .arg(dialog->x() - screen.x())
                            .arg(dialog->y() - screen.y())));
    verifyFrameAndTitle(dialog);
    verifyTouchTargets(dialog, where);
    verifyCaptionsFit(dialog, where);
}

// The same for a dialog the test shows and hides itself.
inline void verifyDialog(shell::ui::FramedDialog *dialog, const QRect &screen, const QString &where)
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyShownDialog(dialog, screen, where);
    dialog->hide();
}

} // namespace trovix::test
