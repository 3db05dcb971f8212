#pragma once

#include "shell/ui/progresswindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace trovix::test {

// The titles of the waiting windows shown while it watches: they open and close within
// one touch, so they are caught as they are shown.
class WaitingWindows : public QObject {
public:
    WaitingWindows() { qApp->installEventFilter(this); }
    ~WaitingWindows() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<shell::ProgressWindow *>(watched))
                titles << window->windowTitle();
        return false;
    }
};

} // namespace trovix::test
