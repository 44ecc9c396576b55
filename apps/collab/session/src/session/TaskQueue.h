#pragma once

// Work handed to the thread a TaskQueue lives on, from any thread: push() queues it
// under a lock and wakes the queue's thread, which runs what is queued in order. The
// lock, not Qt's event queue, orders what the pusher wrote before the work runs, so
// ThreadSanitizer (which cannot see Qt's own locks) sees the hand-over too: the work
// is handed over as a std::function and the queued wake-up carries no data.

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

    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
    bool woken_ = false; // a drain is on its way
};

} // namespace orvane::collab
