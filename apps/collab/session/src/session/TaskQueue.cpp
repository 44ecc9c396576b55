#include "session/TaskQueue.h"

#include <utility>

#include <QPointer>

namespace orvane::collab {

void TaskQueue::push(std::function<void()> work)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(work));
        wake = !std::exchange(woken_, true);
    }
    if (wake) {
        // By name: the queued call then holds no data of ours for the other thread to read.
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }
}

void TaskQueue::drain()
{
    // Work may destroy the queue's owner, and the queue with it (a client let go of in
    // one of its own signals): nothing of the queue is touched after that.
    const QPointer<TaskQueue> alive(this);
    while (!alive.isNull()) {
        std::function<void()> work;
        {
            const std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                woken_ = false;
                return;
            }
            work = std::move(queued_.front());
            queued_.pop_front();
        }
        work();
    }
}

} // namespace orvane::collab
