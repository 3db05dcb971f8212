#include "nursecall/offthread.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace trovix::nursecall {

struct OffThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    Job job;
    bool quit = false;
    OffThread *owner = nullptr;   // cleared, under the mutex, before the owner goes
};

OffThread::OffThread(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    // Detached: a thread stuck on a share that never answers again must not keep the
    // terminal from ending.
    std::thread(serve, m_shared).detach();
}

OffThread::~OffThread()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->quit = true;
    m_shared->owner = nullptr;
    m_shared->job = nullptr;
    m_shared->wake.notify_all();
}

bool OffThread::run(Job job)
{
    if (m_busy || !job)
        return false;
    m_busy = true;
    std::lock_guard lock(m_shared->mutex);
    m_shared->job = std::move(job);
    m_shared->wake.notify_all();
    return true;
}

void OffThread::serve(std::shared_ptr<Shared> shared)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->quit || shared->job; });
            if (shared->quit)
                return;
            job = std::move(shared->job);
            shared->job = nullptr;
        }
        std::function<void()> answer;
        try {
            answer = job();
        } catch (...) {
            // Nothing to hand back, but the asker must hear that the job has ended.
            answer = nullptr;
        }
        job = nullptr;
        std::lock_guard lock(shared->mutex);
        if (shared->quit)
            return;
        // Posted while the owner cannot go (its destructor takes the mutex first); a
        // posted call to an object that goes before it runs is dropped by Qt.
        OffThread *owner = shared->owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, answer = std::move(answer)] {
                owner->m_busy = false;
                if (answer)
                    answer();
            },
            Qt::QueuedConnection);
    }
}

} // namespace trovix::nursecall
