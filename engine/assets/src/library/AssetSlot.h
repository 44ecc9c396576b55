#pragma once

// One cache entry of the asset library and the two ways a load settles it: the
// blocking getter's, on the caller's thread, and the queued load job's.
//
// A slot is always held by a shared pointer, so a running load keeps it alive after
// the cache has dropped it. States only move forward: Idle → Queued (a request has
// queued a job) → Loading (one thread runs the loader) → Done (value or error set).
// A blocking getter that finds a slot Queued runs the load itself instead of waiting
// for the job: on a busy pool (one worker on a two-core machine) the job may sit in
// the queue behind the very job that waits for it. The job then finds the slot taken
// and only waits for it to be Done.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <orvane/assets/AssetRequest.h>
#include <orvane/core/Error.h>
#include <orvane/core/JobSystem.h>
#include <orvane/core/Log.h>

namespace orvane::assets {

template <typename T>
using Loader = std::function<Result<T>()>;

template <typename T>
struct Slot {
    enum class State : std::int32_t { Idle, Queued, Loading, Done };

    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Idle;
    // Stays at its address until the slot is destroyed: handed-out pointers point here.
    std::unique_ptr<T> value;
    Error error;
};

template <typename T>
struct LoadOutcome {
    std::unique_ptr<T> value;
    Error error;
};

// The error of a loader that threw, logged once like any failed load.
template <typename T>
LoadOutcome<T> thrownLoad(const std::string& key, const char* reason) noexcept
{
    // Fits the short-string buffer: needs no memory when none is left.
    LoadOutcome<T> outcome{nullptr, Error{"out of memory"}};
    try {
        outcome.error.message = fmt::format("cannot load '{}': {}", key, reason);
        log::error("Assets", "{}", outcome.error.message);
    } catch (...) {
    }
    return outcome;
}

// Runs a load without letting an exception escape: a throwing loader (out of memory,
// a path that cannot be converted) becomes the entry's error, so no slot stays
// Loading for ever. `load` returns a Result<T>.
template <typename T, typename Load>
LoadOutcome<T> runLoader(Load&& load, const std::string& key) noexcept
{
    try {
        Result<T> result = load();
        if (!result) {
            return {nullptr, std::move(result.error())};
        }
        return {std::make_unique<T>(std::move(*result)), {}};
    } catch (const std::bad_alloc&) {
        return thrownLoad<T>(key, "out of memory");
    } catch (const std::exception& exception) {
        return thrownLoad<T>(key, exception.what());
    } catch (...) {
        return thrownLoad<T>(key, "unknown exception");
    }
}

// Stores the outcome and wakes every waiter. The slot is Loading, owned by the caller.
template <typename T>
void settle(Slot<T>& slot, LoadOutcome<T> outcome) noexcept
{
    {
        const std::lock_guard lock(slot.mutex);
        slot.value = std::move(outcome.value);
        slot.error = std::move(outcome.error);
        slot.state = Slot<T>::State::Done;
    }
    slot.finished.notify_all();
}

// Waits until the slot is Done; the lock is held on return.
template <typename T>
void waitUntilDone(Slot<T>& slot, std::unique_lock<std::mutex>& lock)
{
    slot.finished.wait(lock, [&slot] { return slot.state == Slot<T>::State::Done; });
}

// The blocking load: runs the loader when nobody runs it yet (also when a job for it
// is only queued), otherwise waits for the thread that does. makeLoader is only
// called when this thread loads, so cached keys cost no loader.
template <typename T, typename MakeLoader>
Result<const T*> resolveSlot(Slot<T>& slot, const std::string& key, MakeLoader&& makeLoader)
{
    std::unique_lock lock(slot.mutex);
    if (slot.state == Slot<T>::State::Idle || slot.state == Slot<T>::State::Queued) {
        slot.state = Slot<T>::State::Loading;
        lock.unlock();
        settle(slot, runLoader<T>([&makeLoader] { return makeLoader()(); }, key));
        lock.lock();
    } else {
        waitUntilDone(slot, lock);
    }
    if (slot.value) {
        return slot.value.get();
    }
    return std::unexpected(slot.error);
}

// Counts queued load jobs from before they are queued until their slot is settled.
class PendingLoads {
public:
    void raise()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }

    // Notifies under the lock: a waiter may destroy this object as soon as it sees 0.
    void lower() noexcept
    {
        const std::lock_guard lock(mutex_);
        --count_;
        idle_.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::uint32_t count_ = 0;
};

// One queued load. It settles its slot and lowers the pending count exactly once:
// when it runs, or when it is destroyed without having run (the job system stopped,
// or queueing it failed), so waitIdle never waits for a load that will not come.
template <typename T>
class LoadJob {
public:
    LoadJob(PendingLoads& pending, std::shared_ptr<Slot<T>> slot, std::string key, Loader<T> loader)
        : pending_(&pending),
          slot_(std::move(slot)),
          key_(std::move(key)),
          loader_(std::move(loader))
    {
    }
    LoadJob(LoadJob&& other) noexcept = default; // leaves `other` without a slot: disarmed
    LoadJob& operator=(LoadJob&&) = delete;
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;

    ~LoadJob()
    {
        if (slot_) {
            finish(false);
        }
    }

    void operator()() { finish(true); }

private:
    void finish(bool run) noexcept
    {
        const auto slot = std::move(slot_);
        std::unique_lock lock(slot->mutex);
        if (slot->state == Slot<T>::State::Queued) {
            slot->state = Slot<T>::State::Loading;
            lock.unlock();
            settle(*slot, run ? runLoader<T>(loader_, key_) : thrownLoad<T>(key_, "the job system dropped the load"));
        } else {
            // A blocking getter took the load over; it runs it now.
            waitUntilDone(*slot, lock);
        }
        pending_->lower();
    }

    PendingLoads* pending_;
    std::shared_ptr<Slot<T>> slot_;
    std::string key_;
    Loader<T> loader_;
};

// The request's view of a slot; the slot's lock is held.
template <typename T>
AssetRequest<T> answer(const Slot<T>& slot)
{
    using Status = typename AssetRequest<T>::Status;
    if (slot.state != Slot<T>::State::Done) {
        return {Status::Pending, nullptr};
    }
    return slot.value ? AssetRequest<T>{Status::Ready, slot.value.get()} : AssetRequest<T>{Status::Failed, nullptr};
}

// The non-blocking load: an Idle slot gets one job on `jobs` and answers Pending;
// otherwise the slot's state is the answer. makeLoader is only called for an Idle slot.
template <typename T, typename MakeLoader>
AssetRequest<T> requestSlot(JobSystem& jobs, PendingLoads& pending, const std::shared_ptr<Slot<T>>& slot,
                            std::string key, MakeLoader&& makeLoader)
{
    using State = typename Slot<T>::State;
    {
        const std::lock_guard lock(slot->mutex);
        if (slot->state != State::Idle) {
            return answer(*slot);
        }
    }
    // Made before the slot changes, so a failure here leaves nothing half queued.
    Loader<T> loader = makeLoader();
    {
        const std::lock_guard lock(slot->mutex);
        if (slot->state != State::Idle) {
            return answer(*slot);
        }
        slot->state = State::Queued;
    }
    pending.raise();
    try {
        // The future is dropped: the job reports through its slot.
        jobs.submit(LoadJob<T>(pending, slot, std::move(key), std::move(loader)));
    } catch (...) {
        // The job was dropped on the way and has settled its slot as failed.
        return {AssetRequest<T>::Status::Failed, nullptr};
    }
    // Also when the job has already finished: the first request always waits a frame.
    return {AssetRequest<T>::Status::Pending, nullptr};
}

} // namespace orvane::assets
