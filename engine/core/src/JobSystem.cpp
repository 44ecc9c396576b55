#include <orvane/core/JobSystem.h>

#include <algorithm>
#include <atomic>
#include <exception>

#include <orvane/core/Logger.h>

namespace orvane {
namespace {

// What the caller of parallelFor and its assisting jobs share. It is held by
// shared pointers because an assisting job may start only after the caller has
// returned; such a job finds no chunk left and touches nothing but this record.
struct ParallelForState {
    ParallelForState(std::size_t count, std::size_t chunkSize, std::size_t chunkCount,
                     FunctionRef<void(std::size_t, std::size_t)> fn)
        : count(count), chunkSize(chunkSize), chunkCount(chunkCount), fn(fn)
    {
    }

    const std::size_t count;
    const std::size_t chunkSize;
    const std::size_t chunkCount;
    // Refers to the caller's callable: only called for a claimed chunk, and the
    // caller does not return before every claimed chunk has finished.
    const FunctionRef<void(std::size_t, std::size_t)> fn;

    std::atomic<std::size_t> nextChunk{0};

    std::mutex errorMutex;
    std::exception_ptr firstError;

    std::mutex doneMutex;
    std::condition_variable allDone;
    std::size_t finishedChunks = 0;

    // Claims chunks in increasing order until none is left. Each thread reports its
    // finished chunks once, so a chunk costs one atomic increment.
    void runChunks()
    {
        std::size_t finished = 0;
        for (std::size_t chunk = nextChunk.fetch_add(1, std::memory_order_relaxed); chunk < chunkCount;
             chunk = nextChunk.fetch_add(1, std::memory_order_relaxed)) {
            const std::size_t begin = chunk * chunkSize;
            const std::size_t end = begin + std::min(chunkSize, count - begin);
            try {
                fn(begin, end);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!firstError) {
                    firstError = std::current_exception();
                }
            }
            ++finished;
        }
        if (finished == 0) {
            return;
        }
        bool last = false;
        {
            std::lock_guard lock(doneMutex);
            finishedChunks += finished;
            last = finishedChunks == chunkCount;
        }
        if (last) {
            allDone.notify_all();
        }
    }

    void waitForAllChunks()
    {
        std::unique_lock lock(doneMutex);
        allDone.wait(lock, [this] { return finishedChunks == chunkCount; });
    }
};

} // namespace

unsigned JobSystem::workerCountFor(std::uint32_t threadCount, unsigned hardwareThreads)
{
    if (threadCount != 0) {
        return threadCount;
    }
    return hardwareThreads > 2 ? hardwareThreads - 1 : 1;
}

JobSystem::JobSystem(std::uint32_t threadCount)
{
    const unsigned count = workerCountFor(threadCount, std::thread::hardware_concurrency());
    workers_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        workers_.emplace_back([this](std::stop_token stop) { workerLoop(std::move(stop)); });
    }
}

JobSystem::~JobSystem()
{
    // Stop everyone first so no worker starts another job while the others are joined.
    for (std::jthread& worker : workers_) {
        worker.request_stop();
    }
    wakeUp_.notify_all();
    for (std::jthread& worker : workers_) {
        worker.join();
    }
    // The queue is destroyed with the members: its jobs never run.
}

JobSystem& JobSystem::global()
{
    // Statics are destroyed in the reverse order of their construction, and the
    // pool's destructor waits for running jobs, which may log. Making the logger
    // first keeps it alive until the workers are joined, whichever of the two the
    // program used first.
    Logger::instance();
    static JobSystem pool(0);
    return pool;
}

std::size_t JobSystem::pending() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void JobSystem::enqueue(Job job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wakeUp_.notify_one();
}

bool JobSystem::runOne()
{
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return false;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
    }
    job();
    return true;
}

void JobSystem::workerLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            // The wait also reports a non-empty queue after a stop request: check both.
            if (!wakeUp_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) {
                continue;
            }
        }
        // Another worker may have taken the job in between; runOne then finds none.
        runOne();
    }
}

void JobSystem::parallelFor(std::size_t count, std::size_t grain, FunctionRef<void(std::size_t, std::size_t)> fn)
{
    if (count == 0) {
        return;
    }
    const std::size_t chunkSize = grain == 0 ? 1 : grain;
    const std::size_t chunkCount = count / chunkSize + (count % chunkSize != 0 ? 1 : 0);
    if (chunkCount == 1) {
        fn(0, count);
        return;
    }

    auto state = std::make_shared<ParallelForState>(count, chunkSize, chunkCount, fn);
    const std::size_t helpers = std::min<std::size_t>(chunkCount - 1, workers_.size());
    for (std::size_t i = 0; i < helpers; ++i) {
        enqueue([state] { state->runChunks(); });
    }

    // The caller never waits for helpers that have not started: once its own loop
    // ends every chunk is claimed, and it waits only for chunks still running.
    state->runChunks();
    state->waitForAllChunks();

    if (state->firstError) {
        std::rethrow_exception(state->firstError);
    }
}

} // namespace orvane
