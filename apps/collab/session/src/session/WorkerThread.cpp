/*
 * Hands closures from any thread to one worker through a deque guarded by a mutex, with a
 * condition variable to wake the worker.
 */
#include "session/WorkerThread.h"

#include <utility>

namespace orvane::collab {

WorkerThread::WorkerThread() : thread_([this] { run(); }) {}

WorkerThread::~WorkerThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WorkerThread::post(std::function<void()> work)
{
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void WorkerThread::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            // Tested ahead of the queue, so a stop wins over waiting work and the join waits for
            // one item at most.
            if (stopping_) {
                return;
            }
            work = std::move(queued_.front());
            queued_.pop_front();
        }
        work();
    }
}

} // namespace orvane::collab
