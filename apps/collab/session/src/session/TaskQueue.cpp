#include "session/TaskQueue.h"

#include <algorithm>
#include <utility>

#include <QPointer>

namespace orvane::collab {
namespace {

constexpr std::chrono::milliseconds kShortestSlice(5);
constexpr std::chrono::milliseconds kLongestSlice(50);

} // namespace

void TaskQueue::push(std::function<void()> work)
{
    bool first = false;
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(work));
        first = !std::exchange(woken_, true);
    }
    if (first) {
        wake();
    }
}

void TaskQueue::wake()
{
    // By name: the queued call then holds no data of ours for the other thread to read.
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void TaskQueue::drain()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::clamp<Clock::duration>(start - sliceEnded_, kShortestSlice, kLongestSlice);
    // Work may destroy the queue's owner, and the queue with it (a client let go of in
    // one of its own signals): nothing of the queue is touched after that.
    const QPointer<TaskQueue> alive(this);
    while (!alive.isNull()) {
        const Clock::time_point now = Clock::now();
        const bool sliceOver = now >= end;
        std::function<void()> work;
        {
            const std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                woken_ = false;
                sliceEnded_ = now;
                return;
            }
            if (!sliceOver) {
                work = std::move(queued_.front());
                queued_.pop_front();
            }
        }
        if (sliceOver) {
            // The rest after the loop's next turn; woken_ stays set meanwhile.
            sliceEnded_ = now;
            wake();
            return;
        }
        work();
    }
}

} // namespace orvane::collab
