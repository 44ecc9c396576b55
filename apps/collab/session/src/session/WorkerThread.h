#pragma once

// A thread of its own for work that would hold an event loop too long, such as
// hashing or copying a whole scene: post() queues the work and returns at once, and
// the thread runs what is queued one at a time, in order, without holding the lock.
// What the work hands back goes to its owner's thread through that thread's
// TaskQueue. Work lets no exception escape. Destruction drops the work that has not
// started and waits for the work in hand. post() from any thread; the destructor from
// the owner's.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class ORVANE_COLLAB_API WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void post(std::function<void()> work);
    std::thread::id id() const { return thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queued_;
    bool stopping_ = false;
    std::thread thread_; // last, so that it starts once everything else exists
};

} // namespace orvane::collab
