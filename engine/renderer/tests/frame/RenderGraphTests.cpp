// The render graph's structure without a device: what execute returns, how recording
// splits over worker lists, and what a failure leaves. Lists here only log calls.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/RenderGraph.h>
#include <orvane/rhi/VulkanError.h>

#include "RecordingCommandList.h"

namespace orvane::render::test {
namespace {

using ListRef = gpu::RefCountPtr<RecordingCommandList>;
using Range = std::pair<std::size_t, std::size_t>;

// The lists a runtime's factory made, in order.
struct ListFactory {
    // These references keep the lists alive after the graph has let go of its own, so a test can
    // still read the logs.
    std::vector<ListRef> made;

    GraphRuntime runtime(std::uint32_t maxLists)
    {
        GraphRuntime runtime;
        runtime.maxParallelLists = maxLists;
        // The lambda captures this factory by pointer, so the factory must stay in place for as
        // long as the runtime is used.
        runtime.newCommandList = [this] {
            made.push_back(RecordingCommandList::make());
            return gpu::CommandListHandle(made.back().get());
        };
        return runtime;
    }
};

// The ranges each list was given, recorded from any thread.
struct RangeLog {
    // Guards both the map and the count while workers record. Tests read them without the lock,
    // which is fine once execute has returned, since all ranges have finished by then.
    std::mutex mutex;
    std::map<gpu::ICommandList*, std::vector<Range>> byList;
    std::size_t calls = 0;

    void add(gpu::ICommandList* list, std::size_t begin, std::size_t end)
    {
        std::lock_guard lock(mutex);
        byList[list].emplace_back(begin, end);
        ++calls;
    }
};

// The runtime is left at its defaults, with no device, pool or list factory: an empty graph must
// not need them.
TEST(RenderGraph, AGraphWithoutPassesReturnsTheOneListItWasGiven)
{
    RenderGraph graph;
    ListRef given = RecordingCommandList::make();
    GraphRuntime runtime;
    const std::vector<gpu::CommandListHandle> lists = graph.execute(gpu::CommandListHandle(given.get()), runtime);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].get(), given.get());
    EXPECT_TRUE(given->isOpen) << "the caller closes the last list";
}

// Runs one pass per case and compares which list got which range. Cases that end in one serial
// recording and cases that split are told apart by whether ranges is empty.
TEST(RenderGraph, RecordingSplitsOverWorkerListsOnlyWhenItMay)
{
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t grain;
        std::uint32_t maxLists;
        bool optedIn = true;
        bool allowParallel = true;
        bool factory = true;
        // Per worker list in order; a serial recording is one range on the given list.
        std::vector<Range> ranges;
    };
    // The expected ranges fit this arithmetic: the chunks are count / grain rounded up, the lists
    // are the smaller of chunks and maxLists, and each range is count / lists rounded up. 1000 by
    // 64 gives 16 chunks, 8 lists and 125 items each. 9 by 1 gives 9 chunks, 8 lists and 2 items
    // each, so the fifth range is cut to one item and the last three lists get none.
    const std::vector<Case> cases{
        {"1000 by 64 over 8 lists",
         1000,
         64,
         8,
         true,
         true,
         true,
         {{0, 125}, {125, 250}, {250, 375}, {375, 500}, {500, 625}, {625, 750}, {750, 875}, {875, 1000}}},
        {"100 by 64: two chunks, two lists", 100, 64, 8, true, true, true, {{0, 50}, {50, 100}}},
        {"9 by 1 over 8 lists: trailing lists empty",
         9,
         1,
         8,
         true,
         true,
         true,
         {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 9}, {}, {}, {}}},
        {"grain 0 counts as 1", 3, 0, 8, true, true, true, {{0, 1}, {1, 2}, {2, 3}}},
        {"nothing to record", 0, 64, 8, true, true, true, {}},
        {"one chunk records serially", 50, 64, 8, true, true, true, {}},
        {"a pass that did not opt in", 1000, 64, 8, false, true, true, {}},
        {"parallel recording off", 1000, 64, 8, true, false, true, {}},
        {"no list factory", 1000, 64, 8, true, true, false, {}},
        {"at most one list", 1000, 64, 1, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFactory factory;
        GraphRuntime runtime = factory.runtime(c.maxLists);
        runtime.allowParallel = c.allowParallel;
        if (!c.factory) {
            runtime.newCommandList = nullptr;
        }
        RangeLog log;
        // A value that no case expects, so the check below fails if the callback never stored the
        // real count.
        std::uint32_t parallelLists = 99;
        RenderGraph graph;
        graph.addPass(
            "Draws", [&](PassBuilder& pass) { pass.recordInParallel(c.optedIn); },
            [&](PassContext& context) {
                context.recordParallel(
                    c.count, c.grain,
                    [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) { log.add(list, begin, end); });
                parallelLists = context.parallelLists;
                // Recorded after the split, this marker shows which list the context points to by
                // then: the given one after a serial recording, the continuation after a parallel
                // one.
                context.commandList->beginMarker("after");
            });
        ListRef given = RecordingCommandList::make();
        const std::vector<gpu::CommandListHandle> lists = graph.execute(gpu::CommandListHandle(given.get()), runtime);

        const std::size_t workers = c.ranges.size();
        EXPECT_EQ(parallelLists, workers);
        EXPECT_EQ(graph.parallelListCount(), workers);
        if (workers == 0) {
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_TRUE(factory.made.empty());
            // A count of 0 must not call the function at all, not even with an empty range.
            EXPECT_EQ(log.calls, c.count == 0 ? 0u : 1u);
            if (c.count != 0) {
                EXPECT_EQ(log.byList[given.get()], std::vector<Range>{Range(0, c.count)});
            }
            EXPECT_TRUE(given->isOpen);
            EXPECT_EQ(given->calls.back(), "marker after");
            continue;
        }
        // The given list, the workers in order, then the continuation.
        ASSERT_EQ(lists.size(), workers + 2);
        ASSERT_EQ(factory.made.size(), workers + 1);
        EXPECT_EQ(lists[0].get(), given.get());
        EXPECT_FALSE(given->isOpen);
        for (std::size_t j = 0; j < workers; ++j) {
            SCOPED_TRACE(j);
            RecordingCommandList* worker = factory.made[j].get();
            EXPECT_EQ(lists[j + 1].get(), worker);
            EXPECT_FALSE(worker->isOpen) << "closed, empty or not";
            // An empty pair in the table is (0, 0). Equal ends mean that the list was made and
            // closed but its function was not called, so no logged range is expected for it.
            const Range expected = c.ranges[j];
            const std::vector<Range> got = log.byList[worker];
            EXPECT_EQ(got, expected.first == expected.second ? std::vector<Range>{} : std::vector<Range>{expected});
        }
        RecordingCommandList* continuation = factory.made.back().get();
        EXPECT_EQ(lists.back().get(), continuation);
        EXPECT_TRUE(continuation->isOpen);
        EXPECT_EQ(continuation->calls.back(), "marker after") << "recording after the split goes on there";
    }
}

// Makes one of eight ranges throw while the others are still busy. The exception must come out of
// execute only after they are done, because their function refers to locals of this test.
TEST(RenderGraph, AThrowingRangeLeavesExecuteOnceEveryRangeFinishedWithNoListOpen)
{
    ListFactory factory;
    GraphRuntime runtime = factory.runtime(8);
    std::atomic<int> finished{0};
    RenderGraph graph;
    graph.addPass(
        "Draws", [](PassBuilder& pass) { pass.recordInParallel(true); },
        [&](PassContext& context) {
            context.recordParallel(1000, 64, [&](gpu::ICommandList*, std::size_t begin, std::size_t) {
                // 1000 items over eight lists are 125 each, so range 3 begins at 3 * 125 = 375.
                if (begin == 375) {
                    throw std::runtime_error("range 3");
                }
                // The pause keeps the other ranges running when range 3 throws. If execute did not
                // wait for them, the count below would most likely be short of 7.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++finished;
            });
        });
    graph.addPass(
        "Later", [](PassBuilder&) {}, [](PassContext&) { ADD_FAILURE() << "a pass after the failure ran"; });
    ListRef given = RecordingCommandList::make();
    try {
        graph.execute(gpu::CommandListHandle(given.get()), runtime);
        ADD_FAILURE() << "execute did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "range 3");
    }
    // Eight ranges less the one that threw before it could count.
    EXPECT_EQ(finished.load(), 7);
    ASSERT_EQ(factory.made.size(), 8u) << "no continuation list after a failed split";
    // The list passed to execute is checked together with the eight workers: each must be closed,
    // and none closed a second time.
    factory.made.push_back(given);
    for (const ListRef& list : factory.made) {
        EXPECT_FALSE(list->isOpen);
        EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), "close while closed"), 0);
    }
}

TEST(RenderGraph, AThrowingPassLeavesTheGivenListClosed)
{
    RenderGraph graph;
    graph.addPass(
        "Fails", [](PassBuilder&) {}, [](PassContext&) { throw std::runtime_error("pass failed"); });
    ListRef given = RecordingCommandList::make();
    GraphRuntime runtime;
    EXPECT_THROW(graph.execute(gpu::CommandListHandle(given.get()), runtime), std::runtime_error);
    EXPECT_FALSE(given->isOpen);
    // The whole log is compared, so a second close would fail the test as well as a missing one.
    EXPECT_EQ(given->calls, std::vector<std::string>{"close"});

    RenderGraph empty;
    // An empty callback is accepted when the pass is added and fails only when execute calls it.
    // The list must be closed on that path too.
    empty.addPass(
        "No execute", [](PassBuilder&) {}, nullptr);
    ListRef second = RecordingCommandList::make();
    EXPECT_THROW(empty.execute(gpu::CommandListHandle(second.get()), runtime), std::bad_function_call);
    EXPECT_FALSE(second->isOpen);
    // Setup is called inside addPass, so an empty one throws there, before any execute.
    EXPECT_THROW(empty.addPass("No setup", std::function<void(PassBuilder&)>(), [](PassContext&) {}),
                 std::bad_function_call);
}

// Tries a default handle and one just past the last image. The error must come out of addPass, as
// the setup callback declares its uses there, and must name the pass.
TEST(RenderGraph, ImageHandlesOutsideTheGraphAreRefused)
{
    RenderGraph graph;
    const RGImage image = graph.createImage("Scene", {gpu::Format::RGBA16_FLOAT, 4, 4});
    EXPECT_TRUE(image.valid());
    EXPECT_FALSE(RGImage{}.valid());
    // Scene is the only image, so its index plus one is the first index that refers to nothing.
    for (const RGImage bad : {RGImage{}, RGImage{image.index + 1}}) {
        SCOPED_TRACE(bad.index);
        try {
            graph.addRasterPass(
                "Broken", [&](PassBuilder& pass) { pass.sample(bad); }, [](PassContext&) {});
            ADD_FAILURE() << "an invalid handle was taken";
        } catch (const rhi::VulkanError& error) {
            EXPECT_STREQ(error.what(), "render graph: pass 'Broken' uses an invalid image handle");
            EXPECT_EQ(error.result, VK_ERROR_UNKNOWN);
        }
    }
    // Only the valid use was recorded.
    graph.addPass(
        "Fine", [&](PassBuilder& pass) { pass.copyTo(image); }, [](PassContext&) {});
    ASSERT_EQ(graph.passes().back().accesses.size(), 1u);
    EXPECT_EQ(graph.passes().back().accesses[0].loadOp, LoadOp::DontCare);
    // Whether the refused pass stays in the list is left open. If it does, it must hold no use.
    for (const RenderGraph::Pass& pass : graph.passes()) {
        if (pass.name == "Broken") {
            EXPECT_TRUE(pass.accesses.empty());
        }
    }
}

// A frame's uses lie side by side in one array that grows as passes declare theirs:
// every pass must still see its own after the array has moved, and a use can only be
// declared by the pass in setup.
TEST(RenderGraph, EachPassKeepsItsOwnUsesAndDeclaresThemOnlyInItsSetup)
{
    RenderGraph graph;
    std::vector<RGImage> images;
    // 40 images make 39 passes with two uses each, 78 in all, enough for the shared array to grow
    // several times while passes already refer to it.
    for (int i = 0; i < 40; ++i) {
        images.push_back(graph.createImage("Image", {gpu::Format::RGBA16_FLOAT, 4, 4}));
    }
    for (std::size_t i = 1; i < images.size(); ++i) {
        graph.addRasterPass(
            "Pass",
            [&](PassBuilder& pass) {
                pass.sample(images[i - 1]);
                pass.writeColor(images[i], LoadOp::Clear, {});
            },
            [](PassContext&) {});
    }
    // The loop above started at 1, so pass 0 samples image 0 and writes image 1, and in general
    // pass i samples image i and writes image i + 1.
    for (std::size_t i = 0; i < graph.passes().size(); ++i) {
        SCOPED_TRACE(i);
        const std::span<const RenderGraph::Access> uses = graph.passes()[i].accesses;
        ASSERT_EQ(uses.size(), 2u);
        EXPECT_EQ(uses[0].image, images[i].index);
        EXPECT_EQ(uses[0].kind, RenderGraph::AccessKind::Sampled);
        EXPECT_EQ(uses[1].image, images[i + 1].index);
        EXPECT_EQ(uses[1].kind, RenderGraph::AccessKind::ColorWrite);
    }
    graph.reset();

    std::optional<PassBuilder> kept;
    const RGImage image = graph.createImage("Scene", {gpu::Format::RGBA16_FLOAT, 4, 4});
    // Adding a pass during another's setup would mix the uses of both in the shared array, so it
    // is refused. The use declared before the throw stays with the outer pass, which is why that
    // pass is still listed with one access.
    EXPECT_THROW(graph.addPass(
                     "Outer",
                     [&](PassBuilder& pass) {
                         pass.sample(image);
                         graph.addPass(
                             "Inner", [](PassBuilder&) {}, [](PassContext&) {});
                     },
                     [](PassContext&) {}),
                 std::logic_error);
    graph.addPass(
        "Keeps its builder", [&](PassBuilder& pass) { kept.emplace(pass); }, [](PassContext&) {});
    EXPECT_THROW(kept->copyTo(image), std::logic_error);
    ASSERT_EQ(graph.passes().size(), 2u) << "the inner pass was not added";
    EXPECT_EQ(graph.passes()[0].accesses.size(), 1u);
    EXPECT_TRUE(graph.passes()[1].accesses.empty());
}

// Fills a graph with a raster pass that opted in to parallel recording, resets it without
// executing, and then builds an unlike frame in the same slots. Each property checked afterwards
// differs from the old pass or image, so a value left over would show.
TEST(RenderGraph, AResetGraphKeepsNothingOfTheFrameBefore)
{
    RenderGraph graph;
    // The count of owners tells whether the callback still exists: the pass holds a second
    // reference through its capture, and 1 means that only this local is left.
    auto held = std::make_shared<int>(0);
    const RGImage first = graph.createImage("First", {gpu::Format::RGBA16_FLOAT, 4, 4});
    const RGImage second = graph.createImage("Second", {gpu::Format::RGBA16_FLOAT, 4, 4});
    graph.addRasterPass(
        "Parallel draws",
        [&](PassBuilder& pass) {
            pass.sample(first);
            pass.writeColor(second, LoadOp::Clear, {});
            pass.recordInParallel(true);
        },
        [held](PassContext&) { ADD_FAILURE() << "a pass of the frame before ran"; });
    graph.reset();
    EXPECT_TRUE(graph.passes().empty());
    EXPECT_TRUE(graph.resources().empty());
    EXPECT_EQ(held.use_count(), 1) << "the callback and what it captured went with the reset";
    // Uses at() for its bounds check. Index 0 was valid before the reset and must be out of range
    // now.
    EXPECT_THROW(static_cast<void>(graph.resources().at(first.index)), std::out_of_range);

    // The next frame reuses the slots: nothing of the old pass may show through.
    const RGImage target = graph.importImage("Target", {});
    // The old handle has index 1, while the new frame has one image, at index 0, so it is refused.
    // A second import before this pass would make that index valid again.
    EXPECT_THROW(graph.addPass(
                     "Stale", [&](PassBuilder& pass) { pass.copyFrom(second); }, [](PassContext&) {}),
                 rhi::VulkanError);
    graph.reset();
    // Indices start over after a reset, so the first image gets an equal handle again.
    ASSERT_EQ(graph.importImage("Target", {}), target);
    RangeLog log;
    graph.addPass(
        "Serial draws", [&](PassBuilder& pass) { pass.copyTo(target); },
        [&](PassContext& context) {
            // The same numbers as in the eight-list case: with a factory at hand, this would split
            // if the old pass's opt-in had survived the reset.
            context.recordParallel(1000, 64, [&](gpu::ICommandList* list, std::size_t begin, std::size_t end) {
                log.add(list, begin, end);
            });
        });
    ASSERT_EQ(graph.passes().size(), 1u);
    const RenderGraph::Pass& pass = graph.passes()[0];
    EXPECT_EQ(pass.name, "Serial draws");
    EXPECT_FALSE(pass.raster);
    EXPECT_FALSE(pass.parallel);
    ASSERT_EQ(pass.accesses.size(), 1u);
    EXPECT_EQ(pass.accesses[0].kind, RenderGraph::AccessKind::CopyDest);
    ASSERT_EQ(graph.resources().size(), 1u);
    EXPECT_EQ(graph.resources()[0].name, "Target");
    EXPECT_TRUE(graph.resources()[0].imported);
    // The import names no texture to take a format from, and the old image in this slot was
    // RGBA16_FLOAT, so UNKNOWN shows that the slot was cleared.
    EXPECT_EQ(graph.resources()[0].format, gpu::Format::UNKNOWN);

    ListFactory factory;
    GraphRuntime runtime = factory.runtime(8);
    ListRef given = RecordingCommandList::make();
    const std::vector<gpu::CommandListHandle> lists = graph.execute(gpu::CommandListHandle(given.get()), runtime);
    EXPECT_EQ(lists.size(), 1u) << "the pass did not opt in, so it records serially";
    EXPECT_TRUE(factory.made.empty());
    EXPECT_EQ(log.byList[given.get()], (std::vector<Range>{{0, 1000}}));
    EXPECT_EQ(log.calls, 1u);
}

} // namespace
} // namespace orvane::render::test
