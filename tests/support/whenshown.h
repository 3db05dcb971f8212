#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace trovix::test {

// Runs `action` on the first visible window of type T as soon as one is up: the code
// under test runs its own modal loop, so the test has to act from inside it. Polling
// stops after `timeoutMs`, so that a window that never comes cannot hang the test.
// The flag tells afterwards whether the action ran.
template <typename T>
std::shared_ptr<bool> whenShown(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto ran = std::make_shared<bool>(false);
    auto *poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, started, timeoutMs, ran] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *wanted = qobject_cast<T *>(window); wanted && wanted->isVisible()) {
                poll->stop();
                poll->deleteLater();
                *ran = true;
                action(wanted);
                return;
            }
        }
        if (started->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(5);
    return ran;
}

} // namespace trovix::test
