#include "session/TaskQueue.h"

#include <utility>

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
    for (;;) {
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
