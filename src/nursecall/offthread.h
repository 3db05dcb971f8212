#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace trovix::nursecall {

// Runs one job at a time on a thread of its own and hands its answer back to the
// thread this object lives on. A share that stops answering holds up the job, never
// the asker: nothing here waits for the thread, not even the destructor, which leaves a
// job stuck in the file system to end on its own and drops its answer.
class OffThread : public QObject {
    Q_OBJECT

public:
    // Runs off the asking thread; returns what is to run back on it (may be empty).
    using Job = std::function<std::function<void()>()>;

    explicit OffThread(QObject *parent = nullptr);
    ~OffThread() override;

    // A job is running, or its answer is on its way back.
    bool busy() const { return m_busy; }
    // False, and nothing done, while busy.
    bool run(Job job);

private:
    struct Shared;
    static void serve(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
    bool m_busy = false;
};

} // namespace trovix::nursecall
