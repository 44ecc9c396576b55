/*
 * Queues work for the window's thread and counts how many messages and bytes wait, so that the
 * sender can pause when full() and resume when room_ is called. The counts and the bound are
 * shared between threads under one mutex.
 */
#include "client/WindowInbox.h"

#include <utility>

#include "session/TaskQueue.h"

namespace orvane::collab {

WindowInbox::WindowInbox(Backlog bound, std::function<void()> room)
    : queue_(std::make_unique<TaskQueue>()),
      room_(std::move(room)),
      bound_(bound)
{
}

WindowInbox::~WindowInbox() = default;

void WindowInbox::push(std::function<void()> work)
{
    // The charge is used up by one push; later work counts 0 bytes until it is set again.
    const qint64 bytes = std::exchange(charge_, 0);
    {
        // Counted before queueing, so settle() cannot subtract first.
        const std::lock_guard lock(mutex_);
        waiting_.bytes += bytes;
        ++waiting_.messages;
    }
    queue_->push([this, bytes, work = std::move(work)] {
        settle(bytes);
        work();
    });
}

bool WindowInbox::full() const
{
    const std::lock_guard lock(mutex_);
    return over(waiting_);
}

WindowInbox::Backlog WindowInbox::waiting() const
{
    const std::lock_guard lock(mutex_);
    return waiting_;
}

void WindowInbox::setBound(Backlog bound)
{
    const std::lock_guard lock(mutex_);
    bound_ = bound;
}

void WindowInbox::settle(qint64 bytes)
{
    bool room = false;
    {
        const std::lock_guard lock(mutex_);
        // Only the crossing calls room_: with a bound of 100 messages, going from 50 to 49,
        // provided bytes are under half too.
        const bool wasAtHalf = !underHalf(waiting_);
        waiting_.bytes -= bytes;
        --waiting_.messages;
        room = wasAtHalf && underHalf(waiting_);
    }
    // Called after the lock is released, so room_ may use this inbox itself.
    if (room) {
        room_();
    }
}

bool WindowInbox::over(const Backlog& backlog) const
{
    return backlog.bytes >= bound_.bytes || backlog.messages >= bound_.messages;
}

bool WindowInbox::underHalf(const Backlog& backlog) const
{
    return backlog.bytes < bound_.bytes / 2 && backlog.messages < bound_.messages / 2;
}

} // namespace orvane::collab
