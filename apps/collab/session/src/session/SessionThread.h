#pragma once

// A thread with an event loop of its own that a live session's sockets live on, so
// that a window thread busy drawing for seconds delays no handshake, ping or
// message. Objects for it are made and destroyed through call(), which runs the
// work on this thread and waits for it: the thread never waits on its owner, so the
// wait is short and cannot deadlock. Destruction ends the loop and joins the thread;
// the owner destroys what it made here first.

#include <functional>
#include <memory>

#include <orvane/collab/Export.h>

class QObject;
class QThread;

namespace orvane::collab {

class ORVANE_COLLAB_API SessionThread {
public:
    explicit SessionThread(const char* name);
    ~SessionThread();
    SessionThread(const SessionThread&) = delete;
    SessionThread& operator=(const SessionThread&) = delete;

    // Runs `work` on this thread and returns once it ran.
    void call(const std::function<void()>& work);
    // Runs `work` on this thread later; returns at once. Work still queued when the
    // thread ends is dropped.
    void post(std::function<void()> work);

private:
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> context_; // lives on the thread: the target of call and post
};

} // namespace orvane::collab
