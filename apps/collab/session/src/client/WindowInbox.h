#pragma once

// What a session client's network thread hands the window's thread, with a bound on
// what may wait there. A window that serves no events for a while (a long import, a
// modal loop, a slow CPU renderer) would otherwise make the client keep all that the
// host sends meanwhile: the connection asks full() after each message it handled and,
// once full, reads nothing more, so the host's own limit on a slow reader applies.
//
// push() runs on the connection's thread and queues work for the thread the inbox
// lives on, which runs it in order. Each push is one message; a message carries the
// bytes charged while the connection handled what it came from (the frame or datagram
// as it came over the wire), so a frame that makes several hand-overs counts its bytes
// once. full() holds while either count is at its bound. Once what waits falls under
// half of both bounds from half or more, `room` is called on the window's thread,
// before the work that crossed runs: a connection that stopped goes on from there.
//
// Thread-safety: push() and Charge on the connection's thread only; full(), waiting()
// and setBound() on any thread. Work may destroy the inbox's owner, and the inbox
// with it: nothing of the inbox is touched once a work has started.

#include <functional>
#include <memory>
#include <mutex>

#include <QtGlobal>

#include <orvane/collab/Export.h>

namespace orvane::collab {

class TaskQueue;

class ORVANE_COLLAB_API WindowInbox {
public:
    struct Backlog {
        qint64 bytes = 0;
        qint64 messages = 0;
    };
    // The bound of a window's backlog: 8 MiB as the messages came over the wire, or
    // 4,096 messages, whichever comes first. A single larger message (a snapshot of a
    // big scene) still passes while the backlog is under the bound.
    static constexpr Backlog kBound{8LL * 1024 * 1024, 4096};

    // On the window's thread, which is where the work runs.
    WindowInbox(Backlog bound, std::function<void()> room);
    ~WindowInbox();
    WindowInbox(const WindowInbox&) = delete;
    WindowInbox& operator=(const WindowInbox&) = delete;

    void push(std::function<void()> work);
    bool full() const;
    Backlog waiting() const;
    void setBound(Backlog bound);

    // Charges the bytes of what the connection handles during the scope to the first
    // message it hands over meanwhile.
    class Charge {
    public:
        Charge(WindowInbox& inbox, qint64 bytes) : inbox_(inbox) { inbox_.charge_ = bytes; }
        ~Charge() { inbox_.charge_ = 0; }
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;

    private:
        WindowInbox& inbox_;
    };

private:
    void settle(qint64 bytes);
    bool over(const Backlog& backlog) const;
    bool underHalf(const Backlog& backlog) const;

    std::unique_ptr<TaskQueue> queue_;
    std::function<void()> room_;
    mutable std::mutex mutex_;
    Backlog bound_;
    Backlog waiting_;
    qint64 charge_ = 0; // on the connection's thread
};

} // namespace orvane::collab
