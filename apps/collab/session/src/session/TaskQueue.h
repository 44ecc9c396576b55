#pragma once

// Work handed to the thread a TaskQueue lives on, from any thread: push() queues it
// under a lock and wakes the queue's thread, which runs what is queued in order. The
// lock, not Qt's event queue, orders what the pusher wrote before the work runs, so
// ThreadSanitizer (which cannot see Qt's own locks) sees the hand-over too: the work
// is handed over as a std::function and the queued wake-up carries no data.
//
// The queue's thread runs the work in slices and goes back to its event loop between
// them, so painting, input and timers get through however fast work comes in. A slice
// lasts as long as the loop spent on everything else since the last one, at least
// 5 ms and at most 50 ms: a loop with nothing else to do leaves the queue nearly all
// of the thread, one busy drawing frames still about half. A single work longer than
// its slice is not cut short.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API TaskQueue : public QObject {
    Q_OBJECT

public:
    TaskQueue() = default;

    void push(std::function<void()> work);

private:
    Q_INVOKABLE void drain();
    void wake();

    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
    bool woken_ = false; // a drain is on its way
    // When the last slice ended; on the queue's thread only.
    std::chrono::steady_clock::time_point sliceEnded_;
};

} // namespace orvane::collab
