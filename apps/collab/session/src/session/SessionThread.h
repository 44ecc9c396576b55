#pragma once

// A thread with an event loop of its own that a live session's sockets live on, so
// that a window thread busy drawing for seconds delays no handshake, ping or
// message. Objects for it are made and destroyed through call(), which runs the
// work on this thread and waits for it: the thread never waits on its owner, so the
// wait is short and cannot deadlock. Destruction ends the loop and joins the thread;
// the owner destroys what it made here first. Every hand-over, and the thread's end,
// goes through locks ThreadSanitizer sees (Qt's own it cannot see).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class TaskQueue;

class ORVANE_COLLAB_API SessionThread {
public:
    explicit SessionThread(const char* name);
    ~SessionThread();
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Runs `work` on this thread and returns once it ran.
    void call(const std::function<void()>& work);
    // Runs `work` on this thread later, after what was posted before; returns at once.
    void post(std::function<void()> work);

private:
    class Thread;

    std::unique_ptr<Thread> thread_;
    std::unique_ptr<TaskQueue> tasks_; // lives on the thread
};

} // namespace orvane::collab
