/*
 * Checks event queries, timer queries and sampler creation against a real device. The query tests
 * submit a buffer upload large enough to be measurable and follow the query through being unset,
 * pending, finished and reset. An event query is set after its submission, while a timer query is
 * recorded into the list around the work. The sampler test only creates samplers, and relies on
 * the fixture's teardown to fail on errors reported meanwhile.
 */
#include <vector>

#include <gtest/gtest.h>

#include "GpuDeviceTest.h"

namespace orvane::gpu::test {
namespace {

using QueryTest = GpuDeviceTest;

TEST_F(QueryTest, EventQueryIsReachedOnceItsSubmissionCompletes)
{
    EventQueryHandle query = gpu->createEventQuery();
    EXPECT_TRUE(gpu->pollEventQuery(query)) << "a query never set counts as reached";

    BufferHandle buffer = makeBuffer(1 << 20, "Work");
    const std::vector<std::byte> data = pattern(1 << 20, 30);
    CommandListHandle list = openList();
    list->writeBuffer(buffer, data.data(), data.size());
    list->close();
    gpu->executeCommandList(list);
    // The query stands for what has been submitted to the queue so far, so it has to be set after
    // the execute call.
    gpu->setEventQuery(query, CommandQueue::Graphics);
    gpu->waitEventQuery(query);
    EXPECT_TRUE(gpu->pollEventQuery(query));
    // After the reset the query counts as never set, which polls as reached, as at the start of
    // the test.
    gpu->resetEventQuery(query);
    EXPECT_TRUE(gpu->pollEventQuery(query));
}

TEST_F(QueryTest, TimerQueryMeasuresWorkInSecondsAndIsReusedAfterReset)
{
    ASSERT_TRUE(device->caps().timestamps) << "lavapipe offers timestamps";
    TimerQueryHandle timer = gpu->createTimerQuery();
    ASSERT_TRUE(timer);
    EXPECT_FALSE(gpu->pollTimerQuery(timer));
    EXPECT_EQ(gpu->getTimerQueryTime(timer), 0.0f) << "never ended";

    BufferHandle buffer = makeBuffer(16 << 20, "Timed");
    const std::vector<std::byte> data = pattern(16 << 20, 31);
    // The second round uses the same timer again, which works only if the reset at the end of the
    // first made it usable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CommandListHandle list = openList();
        list->beginTimerQuery(timer);
        list->writeBuffer(buffer, data.data(), data.size());
        list->endTimerQuery(timer);
        list->close();
        gpu->executeCommandList(list);
        // Nothing has waited for the submission yet, so this call must wait for the result itself;
        // the poll that follows then succeeds at once.
        const float seconds = gpu->getTimerQueryTime(timer);
        EXPECT_TRUE(gpu->pollTimerQuery(timer));
        EXPECT_GT(seconds, 0.0f);
        // The upper bound catches a wrong unit: one millisecond of work left in nanoseconds would
        // read 1000000.
        EXPECT_LT(seconds, 10.0f);
        EXPECT_EQ(gpu->getTimerQueryTime(timer), seconds) << "the result is kept until the reset";
        gpu->resetTimerQuery(timer);
        EXPECT_FALSE(gpu->pollTimerQuery(timer));
    }
}

TEST_F(QueryTest, TimerQueriesRunOutAtTheirLimitAndComeBackWhenReleased)
{
    // The third field limits this device to two timer queries. It reports to the fixture's
    // recorder as well.
    DeviceRef small = createDevice({device.get(), &messages, 2});
    TimerQueryHandle a = small->createTimerQuery();
    TimerQueryHandle b = small->createTimerQuery();
    EXPECT_TRUE(a && b);
    EXPECT_EQ(small->createTimerQuery(), nullptr);
    // Running out is reported as one error, which is taken here so that TearDown does not fail on
    // it.
    EXPECT_EQ(messages.takeErrors().size(), 1u);
    a.reset();
    EXPECT_TRUE(small->createTimerQuery());
}

using SamplerTest = GpuDeviceTest;

TEST_F(SamplerTest, TheRenderersSamplersAreCreated)
{
    struct Case {
        const char* name;
        SamplerDesc desc;
    };
    SamplerDesc linearClamp;
    linearClamp.setAllFilters(true).setAllAddressModes(SamplerAddressMode::Clamp);
    SamplerDesc shadowCompare;
    shadowCompare.setAllAddressModes(SamplerAddressMode::Border).mipFilter = false;
    shadowCompare.reductionType = SamplerReductionType::Comparison;
    SamplerDesc material;
    material.setAllAddressModes(SamplerAddressMode::Wrap).maxAnisotropy = 16.0f; // clamped to the GPU's limit
    SamplerDesc pointMirror;
    pointMirror.setAllFilters(false).setAllAddressModes(SamplerAddressMode::Mirror);
    pointMirror.borderColor = Color(0.0f);
    pointMirror.mipBias = -1.5f;
    for (const Case& c : {Case{"linear clamp", linearClamp}, Case{"shadow compare", shadowCompare},
                          Case{"material", material}, Case{"point mirror", pointMirror}}) {
        SCOPED_TRACE(c.name);
        SamplerDesc desc = c.desc;
        // The case is const, so the name is set on a copy.
        desc.debugName = c.name;
        SamplerHandle sampler = gpu->createSampler(desc);
        EXPECT_TRUE(sampler);
    }
}

} // namespace
} // namespace orvane::gpu::test
