// The load machinery under the asset library's caches, with loaders that throw:
// the real loaders only throw when memory runs out, which a test cannot arrange.

#include <chrono>
#include <latch>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/assets/Image.h>
#include <orvane/core/JobSystem.h>
#include <orvane/test/LogCapture.h>

#include "library/AssetSlot.h"

namespace orvane::assets {
namespace {

using Request = AssetRequest<ImageData>;

// Each case resolves the same slot twice. The first call runs the loader and turns its exception
// into an error result; the second must get the same message from the settled slot, so calls stays
// at 1 and the log holds exactly one error line.
TEST(AssetSlot, ThrowingLoaderBecomesTheErrorOfEveryCaller)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*thrower)();
        const char* message;
    };
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "cannot load 'key': out of memory"},
        {"exception", [] { throw std::runtime_error("disk on fire"); }, "cannot load 'key': disk on fire"},
        {"other", [] { throw 42; }, "cannot load 'key': unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::LogCapture log;
        Slot<ImageData> slot;
        int calls = 0;
        const auto makeLoader = [&] {
            return Loader<ImageData>([&]() -> Result<ImageData> {
                ++calls;
                c.thrower();
                // Not reached, as every thrower in the table throws.
                return ImageData{};
            });
        };
        const auto first = resolveSlot(slot, "key", makeLoader);
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error().message, c.message);
        EXPECT_EQ(slot.state, Slot<ImageData>::State::Done);

        const auto second = resolveSlot(slot, "key", makeLoader);
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().message, c.message);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.message});
    }
}

TEST(AssetSlot, ThrowingJobSettlesItsSlotAndLowersThePendingCount)
{
    const test::LogCapture log;
    JobSystem jobs(1);
    PendingLoads pending;
    const auto slot = std::make_shared<Slot<ImageData>>();
    const auto makeLoader = [] { return Loader<ImageData>([]() -> Result<ImageData> { throw std::bad_alloc(); }); };

    EXPECT_EQ(requestSlot(jobs, pending, slot, "key", makeLoader).status, Request::Status::Pending);
    // Without this wait the second request could still find the load running and answer Pending.
    // The wait itself is part of the test: it would hang if the exception skipped the lowering of
    // the count.
    pending.waitIdle();
    EXPECT_EQ(requestSlot(jobs, pending, slot, "key", makeLoader).status, Request::Status::Failed);
    EXPECT_EQ(slot->error.message, "cannot load 'key': out of memory");
    EXPECT_EQ(jobs.pending(), 0u);
}

TEST(AssetSlot, JobsOfAStoppedPoolStillSettleTheirSlots)
{
    const test::LogCapture log;
    auto jobs = std::make_unique<JobSystem>(1);
    std::latch started(1);
    std::latch gate(1);
    jobs->submit([&] {
        started.count_down();
        gate.wait();
    });
    // Once the only worker is inside the held job, the load requested below has to stay queued.
    started.wait();

    PendingLoads pending;
    const auto slot = std::make_shared<Slot<ImageData>>();
    // The loader gives an error too, so the slot ends without a value whether or not the loader
    // runs.
    const auto makeLoader = [] { return Loader<ImageData>([]() -> Result<ImageData> { return makeError("loaded"); }); };
    EXPECT_EQ(requestSlot(*jobs, pending, slot, "key", makeLoader).status, Request::Status::Pending);

    // The pool is stopped while the load waits in its queue; the queue is dropped.
    std::thread stopper([&] { jobs.reset(); });
    // Gives reset() time to begin stopping the pool while the worker is held; with the gate opened
    // sooner, the worker could take the load as in a normal run.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.count_down();
    stopper.join();

    // The pool is gone by now, so this returns only if the dropped job has lowered the count as
    // well.
    pending.waitIdle();
    EXPECT_EQ(slot->state, Slot<ImageData>::State::Done);
    EXPECT_FALSE(slot->value);
}

} // namespace
} // namespace orvane::assets
