#include <orvane/core/JobSystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Range = std::pair<std::size_t, std::size_t>;

// A guard against hangs only: a correct pool finishes far sooner.
constexpr auto kHangLimit = 30s;

template <typename T>
void expectBrokenPromise(std::future<T>& future)
{
    try {
        future.get();
        ADD_FAILURE() << "the job ran";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
}

TEST(JobSystem, ParallelForCoversTheRangeInExactChunks)
{
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t grain;
        std::vector<Range> expected;
    };
    const Case cases[] = {
        {"empty range", 0, 4, {}},
        {"grain 0 means 1", 10, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}},
        {"short last chunk", 10, 4, {{0, 4}, {4, 8}, {8, 10}}},
        {"exact multiple", 12, 4, {{0, 4}, {4, 8}, {8, 12}}},
        {"grain beyond count", 5, 100, {{0, 5}}},
        {"grain equal to count", 7, 7, {{0, 7}}},
        {"many chunks", 1000, 3, {}},
    };
    JobSystem pool(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Range> expected = c.expected;
        if (expected.empty() && c.count != 0) {
            for (std::size_t begin = 0; begin < c.count; begin += c.grain) {
                expected.emplace_back(begin, std::min(begin + c.grain, c.count));
            }
        }
        std::mutex mutex;
        std::vector<Range> ranges;
        std::vector<std::thread::id> threads;
        pool.parallelFor(c.count, c.grain, [&](std::size_t begin, std::size_t end) {
            std::lock_guard lock(mutex);
            ranges.emplace_back(begin, end);
            threads.push_back(std::this_thread::get_id());
        });
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, expected);
        if (expected.size() == 1) {
            EXPECT_EQ(threads.front(), std::this_thread::get_id()) << "a single chunk runs on the caller";
        }
    }
}

TEST(JobSystem, NestedParallelForCompletesOnOneWorker)
{
    JobSystem pool(1);
    auto outer = pool.submit([&pool] {
        std::atomic<std::size_t> sum = 0;
        pool.parallelFor(8, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                pool.parallelFor(100, 7, [&](std::size_t innerBegin, std::size_t innerEnd) {
                    for (std::size_t j = innerBegin; j < innerEnd; ++j) {
                        sum += i * 100 + j;
                    }
                });
            }
        });
        return sum.load();
    });
    ASSERT_EQ(outer.wait_for(kHangLimit), std::future_status::ready);
    EXPECT_EQ(outer.get(), 800u * 799u / 2u);
}

TEST(JobSystem, ParallelForCallerRunsNoUnrelatedJobWhileWaiting)
{
    JobSystem pool(1);
    const auto caller = std::this_thread::get_id();
    std::latch bothChunksRunning(2);
    std::promise<void> unrelatedStarted;
    std::future<std::thread::id> unrelated;

    pool.parallelFor(2, 1, [&](std::size_t, std::size_t) {
        // Both chunks meet here, so one runs on the caller and one on the only worker.
        bothChunksRunning.arrive_and_wait();
        if (std::this_thread::get_id() == caller) {
            return; // the caller now waits for the worker's chunk
        }
        unrelated = pool.submit([&unrelatedStarted] {
            unrelatedStarted.set_value();
            return std::this_thread::get_id();
        });
        // The worker is busy here, so only the waiting caller could start the job.
        EXPECT_EQ(unrelatedStarted.get_future().wait_for(100ms), std::future_status::timeout);
    });

    ASSERT_EQ(unrelated.wait_for(kHangLimit), std::future_status::ready);
    EXPECT_NE(unrelated.get(), caller);
}

TEST(JobSystem, ParallelForRethrowsOneExceptionAfterAllOtherChunksFinished)
{
    // Four chunks on three workers and the caller: each chunk on its own thread.
    JobSystem pool(3);
    const auto caller = std::this_thread::get_id();
    std::array<std::thread::id, 4> chunkThread{};
    std::latch allChunksRunning(4);
    std::atomic<int> finished = 0;
    int finishedWhenThrown = -1;
    try {
        pool.parallelFor(4, 1, [&](std::size_t chunk, std::size_t) {
            chunkThread[chunk] = std::this_thread::get_id();
            allChunksRunning.arrive_and_wait();
            // The caller's own chunk throws, so a caller that rethrows without waiting
            // is caught; so does the first chunk of a worker, to have two exceptions.
            const std::size_t firstWorkerChunk = chunkThread[0] == caller ? 1 : 0;
            if (chunkThread[chunk] == caller || chunk == firstWorkerChunk) {
                throw std::runtime_error("chunk " + std::to_string(chunk));
            }
            // Slow enough that an early rethrow would be seen.
            std::this_thread::sleep_for(20ms);
            ++finished;
        });
        ADD_FAILURE() << "no exception reached the caller";
    } catch (const std::runtime_error& error) {
        finishedWhenThrown = finished.load();
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("chunk ")) << message;
    }
    EXPECT_EQ(finishedWhenThrown, 2);
}

// More callers at once than the pool publishes calls for: the rest run alone. Every
// call covers exactly its own range, also while slots pass from call to call.
TEST(JobSystem, ConcurrentCallersEachCoverTheirOwnRange)
{
    constexpr std::size_t kCallers = 70;
    constexpr std::size_t kRounds = 20;
    constexpr std::size_t kCount = 100;
    JobSystem pool(3);
    std::latch allInside(kCallers);
    std::vector<std::vector<int>> hits(kCallers, std::vector<int>(kCount, 0));
    {
        std::vector<std::jthread> threads;
        for (std::size_t caller = 0; caller < kCallers; ++caller) {
            threads.emplace_back([&, caller] {
                for (std::size_t round = 0; round < kRounds; ++round) {
                    pool.parallelFor(kCount, 7, [&](std::size_t begin, std::size_t end) {
                        if (round == 0 && begin == 0) {
                            allInside.arrive_and_wait();
                        }
                        for (std::size_t i = begin; i < end; ++i) {
                            ++hits[caller][i];
                        }
                    });
                }
            });
        }
    }
    for (std::size_t caller = 0; caller < kCallers; ++caller) {
        SCOPED_TRACE(caller);
        EXPECT_EQ(std::count(hits[caller].begin(), hits[caller].end(), static_cast<int>(kRounds)),
                  static_cast<std::ptrdiff_t>(kCount));
    }
}

TEST(JobSystem, SubmitDeliversValueOrException)
{
    JobSystem pool(2);
    auto value = pool.submit([owned = std::make_unique<int>(42)] { return *owned; });
    // The worker destroys a job after delivering its result. Holding the job back for
    // a while makes the worker let go of it, and of its stored exception, after the
    // caller has caught that exception: the caught copy must stay valid regardless.
    struct SlowToDestroy {
        ~SlowToDestroy() { std::this_thread::sleep_for(20ms); }
    };
    auto failure =
        pool.submit([slow = std::make_shared<SlowToDestroy>()]() -> int { throw std::runtime_error("job failed"); });
    std::atomic<bool> ran = false;
    auto nothing = pool.submit([&ran] { ran = true; });

    EXPECT_EQ(value.get(), 42);
    try {
        failure.get();
        ADD_FAILURE() << "the job's exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "job failed");
    }
    nothing.get();
    EXPECT_TRUE(ran);
}

TEST(JobSystem, PendingCountsQueuedJobsUntilTaken)
{
    JobSystem pool(1);
    std::promise<void> started;
    std::promise<void> release;
    auto blocker = pool.submit([&started, gate = release.get_future()] {
        started.set_value();
        gate.wait();
    });
    started.get_future().wait();
    EXPECT_EQ(pool.pending(), 0u) << "a running job is no longer pending";

    auto first = pool.submit([] {});
    auto second = pool.submit([] {});
    EXPECT_EQ(pool.pending(), 2u);

    release.set_value();
    first.get();
    second.get();
    blocker.get();
    EXPECT_EQ(pool.pending(), 0u);
}

TEST(JobSystem, DestroyedPoolBreaksPromisesOfQueuedJobs)
{
    auto pool = std::make_unique<JobSystem>(1);
    std::promise<void> started;
    std::latch destroying(1);
    auto blocker = pool->submit([&started, &destroying] {
        started.set_value();
        destroying.wait();
        // The pool cannot signal its stop request, so give the destructor a head start;
        // a late one lets the queued jobs run and the test fails rather than hangs.
        std::this_thread::sleep_for(200ms);
    });
    started.get_future().wait();
    std::atomic<bool> queuedRan = false;
    auto queued = pool->submit([&queuedRan] { queuedRan = true; });
    auto queuedValue = pool->submit([] { return 7; });

    destroying.count_down();
    pool.reset();

    blocker.get();
    expectBrokenPromise(queued);
    expectBrokenPromise(queuedValue);
    EXPECT_FALSE(queuedRan);
}

TEST(JobSystem, WorkerCount)
{
    struct Case {
        std::uint32_t requested;
        unsigned hardware;
        unsigned expected;
    };
    const Case cases[] = {
        {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {0, 8, 7}, {3, 1, 3}, {3, 64, 3}, {1, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "requested " << c.requested << ", hardware " << c.hardware);
        EXPECT_EQ(JobSystem::workerCountFor(c.requested, c.hardware), c.expected);
    }

    // An explicit count is honoured: three jobs that wait for each other all finish.
    JobSystem pool(3);
    EXPECT_EQ(pool.workerCount(), 3u);
    std::latch allRunning(3);
    std::vector<std::future<std::thread::id>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(pool.submit([&allRunning] {
            allRunning.arrive_and_wait();
            return std::this_thread::get_id();
        }));
    }
    std::vector<std::thread::id> threads;
    for (auto& job : jobs) {
        ASSERT_EQ(job.wait_for(kHangLimit), std::future_status::ready);
        threads.push_back(job.get());
    }
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end());
}

} // namespace
} // namespace orvane
