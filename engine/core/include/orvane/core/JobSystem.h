#pragma once

// The engine's pool of worker threads. Jobs run in first-in, first-out order;
// submit() hands one callable to a worker and returns a future of its result,
// parallelFor() splits an index range over the workers and the calling thread.
//
// Idle workers spin briefly before they sleep, so calls that follow each other
// closely find them awake. Every member function is thread-safe.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <orvane/core/Export.h>
#include <orvane/core/FunctionRef.h>

namespace orvane {

class ORVANE_CORE_API JobSystem {
public:
    // threadCount 0 picks one worker fewer than the hardware threads, at least one.
    // Throws std::system_error when a worker thread cannot be started.
    explicit JobSystem(std::uint32_t threadCount);
    // Jobs still queued never run: the futures of their submits report a broken promise.
    ~JobSystem();

    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;
    JobSystem(JobSystem&&) = delete;
    JobSystem& operator=(JobSystem&&) = delete;

    // The process-wide pool, started on first use with the default worker count. At
    // exit it waits for running jobs before the logger is destroyed, so jobs may log
    // whichever of the two was used first.
    static JobSystem& global();

    // How many workers a pool asked for threadCount gets on a machine reporting
    // hardwareThreads (0 when unknown).
    static unsigned workerCountFor(std::uint32_t threadCount, unsigned hardwareThreads);

    unsigned workerCount() const { return static_cast<unsigned>(workers_.size()); }

    // Calls fn(begin, end) once for each chunk of grain indices (1 when grain is 0)
    // covering [0, count), on the workers and the calling thread, and returns when all
    // chunks have run. While waiting the caller runs only chunks of this call, never
    // other queued jobs. The first exception thrown by fn is rethrown here once every
    // other chunk has finished. Safe to call from inside a job. Allocates nothing.
    // Workers join once the caller has worked about 10 microseconds, or sooner when
    // its chunks show the loop takes clearly longer: a shorter loop, like any loop
    // started while 64 other calls are in progress, runs on the caller alone. A chunk
    // may wait for another chunk of the same call only when the call has no more
    // chunks than the pool has threads (workers and caller) and the workers are free.
    void parallelFor(std::size_t count, std::size_t grain, FunctionRef<void(std::size_t, std::size_t)> fn);

    // Jobs queued and not yet taken by a worker.
    std::size_t pending() const;

    // Runs f on a worker; the future delivers its result or the exception it threw.
    template <typename F>
    auto submit(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>&>>
    {
        using Result = std::invoke_result_t<std::decay_t<F>&>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(f));
        auto future = task->get_future();
        enqueue([task = std::move(task)] { (*task)(); });
        return future;
    }

private:
    using Job = std::move_only_function<void()>;
    struct Coordination;

    void enqueue(Job job);
    bool runOne();
    void workerLoop(std::stop_token stop);

    mutable std::mutex mutex_;
    // Where idle workers sleep and parallelFor calls are published; see JobSystem.cpp.
    std::unique_ptr<Coordination> coordination_;
    std::deque<Job> queue_;
    std::vector<std::jthread> workers_;
};

} // namespace orvane
