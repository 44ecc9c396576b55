/*
 * Tests how a Vulkan device is judged and chosen from plain capability records, with no real
 * device involved. Features and descriptor limits first decide the bindless mode and table sizes;
 * a chain of rules then gives either a reason for rejection or an empty text. Suitable devices are
 * ranked by a score made of a base for the device type plus local memory in MiB. Selection takes
 * the best score, or checks an explicitly requested index, and throws with a full message when
 * nothing fits. Each case starts from a suitable record and changes only what it is about.
 */
#include <orvane/rhi/DeviceCandidate.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::rhi {
namespace {

// The 64-bit literal makes the conversion to bytes 64-bit too, which sizes of 4,096 MiB and more
// need.
constexpr std::uint64_t kMiB = 1ull << 20;

// The smallest set that still passes the feature rule. Without the descriptor indexing flags the
// device ends up in fallback mode.
GpuFeatureSupport requiredFeaturesOnly()
{
    GpuFeatureSupport f;
    f.dynamicRendering = f.synchronization2 = f.timelineSemaphore = f.shaderDemoteToHelperInvocation = true;
    return f;
}

// Adds the six flags that full bindless mode depends on; clearing a single one is enough to lose
// it.
GpuFeatureSupport withDescriptorIndexing()
{
    GpuFeatureSupport f = requiredFeaturesOnly();
    f.descriptorIndexing = f.runtimeDescriptorArray = f.descriptorBindingPartiallyBound = true;
    f.descriptorBindingSampledImageUpdateAfterBind = f.descriptorBindingUpdateUnusedWhilePending = true;
    f.shaderSampledImageArrayNonUniformIndexing = true;
    return f;
}

// Descriptor limits as lavapipe reports them: no descriptor indexing, yet large
// update-after-bind limits.
DescriptorLimits softwareLimits()
{
    DescriptorLimits d;
    d.perStageSampledImages = 128;
    // The limit that decides the fallback image count: 16 of these are held in reserve, leaving
    // 112, which is below both sampled image limits.
    d.perStageResources = 128;
    d.setSampledImages = 256;
    d.perStageSamplers = 32;
    d.setSamplers = 32768;
    // Far above the plain limits on purpose, so a fallback that read these by mistake would report
    // a much larger table.
    d.updateAfterBindPerStageSampledImages = 65536;
    d.updateAfterBindSetSampledImages = 65536;
    d.updateAfterBindPerStageSamplers = 65536;
    d.updateAfterBindSetSamplers = 65536;
    return d;
}

// A suitable Vulkan 1.3 GPU; each case changes what it is about.
GpuCapabilities gpu(VkPhysicalDeviceType type, std::uint64_t memoryMiB,
                    GpuFeatureSupport features = withDescriptorIndexing())
{
    GpuCapabilities caps;
    caps.name = "gpu";
    caps.driverName = "driver";
    caps.apiVersion = VK_MAKE_API_VERSION(0, 1, 3, 230);
    caps.type = type;
    caps.deviceLocalBytes = memoryMiB * kMiB;
    caps.swapchain = true;
    // Family 0 is a valid value. A device without such a family has an empty optional, which the
    // cases produce with reset().
    caps.graphicsComputeFamily = 0;
    caps.features = features;
    caps.descriptorLimits = softwareLimits();
    // Mode and counts are derived once from the features and limits given here. Code that changes
    // `features` afterwards must set the bindless fields again or build a new record, or the two
    // will disagree.
    const BindlessSupport bindless = bindlessSupport(caps.features, caps.descriptorLimits);
    caps.bindlessMode = bindless.mode;
    caps.maxBindlessSampledImages = bindless.sampledImages;
    caps.maxBindlessSamplers = bindless.samplers;
    return caps;
}

// Full mode takes the smaller of the per-stage and per-set update-after-bind limits, while
// fallback takes the plain limits and keeps 16 per-stage resources back.
TEST(DeviceSelectionTest, BindlessModeIsFullOnlyWithEveryDescriptorIndexingFeature)
{
    DescriptorLimits hardware = softwareLimits();
    hardware.perStageSampledImages = hardware.setSampledImages = hardware.perStageResources = 1'000'000;
    // Still above the per-set limit of 65,536 inherited from the software limits, so that one
    // decides the image count in full mode.
    hardware.updateAfterBindPerStageSampledImages = 500'000;
    // Here the per-set limit is the smaller one: 2,048 against 65,536 per stage.
    hardware.updateAfterBindSetSamplers = 2048;
    DescriptorLimits tight = softwareLimits();
    // Below the 128 sampled images, so resources decide: 70 - 16 = 54.
    tight.perStageResources = 70;
    GpuFeatureSupport noNonUniform = withDescriptorIndexing();
    noNonUniform.shaderSampledImageArrayNonUniformIndexing = false;

    struct Case {
        const char* name;
        GpuFeatureSupport features;
        DescriptorLimits limits;
        BindlessSupport expected;
    };
    const Case cases[] = {
        {"software device without descriptor indexing: per-stage resources less the reserve",
         requiredFeaturesOnly(),
         softwareLimits(),
         {BindlessMode::Fallback, 112, 32}},
        {"descriptor indexing: update-after-bind limits",
         withDescriptorIndexing(),
         hardware,
         {BindlessMode::Full, 65536, 2048}},
        {"non-uniform indexing missing", noNonUniform, softwareLimits(), {BindlessMode::Fallback, 112, 32}},
        {"fallback takes the plain limits, however large the update-after-bind ones",
         requiredFeaturesOnly(),
         hardware,
         {BindlessMode::Fallback, 999'984, 32}},
        {"per-stage resources less the reserve", requiredFeaturesOnly(), tight, {BindlessMode::Fallback, 54, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the hardware limits in fallback mode, 1,000,000 - 16 gives 999,984 images, and the
        // plain per-stage limit gives 32 samplers.
        const BindlessSupport actual = bindlessSupport(c.features, c.limits);
        EXPECT_EQ(actual.mode, c.expected.mode);
        EXPECT_EQ(actual.sampledImages, c.expected.sampledImages);
        EXPECT_EQ(actual.samplers, c.expected.samplers);
    }
}

// Rules are tried in a fixed order and only the first failure is reported. An empty reason means
// the device is suitable.
TEST(DeviceSelectionTest, FirstFailingRuleGivesTheReason)
{
    struct Case {
        const char* name;
        // Alters a fresh suitable record in place. The fallback case replaces the whole record, so
        // that its bindless fields are derived again from the reduced features.
        std::function<void(GpuCapabilities&)> change;
        bool requirePresent;
        const char* reason;
    };
    const Case cases[] = {
        {"suitable with descriptor indexing", [](GpuCapabilities&) {}, true, ""},
        {"suitable in fallback mode", [](GpuCapabilities& c) { c = gpu(c.type, 1024, requiredFeaturesOnly()); }, true,
         ""},
        {"old API", [](GpuCapabilities& c) { c.apiVersion = VK_MAKE_API_VERSION(0, 1, 2, 198); }, false,
         "supports Vulkan 1.2.198 (1.3 required)"},
        {"old API before missing queue",
         [](GpuCapabilities& c) {
             // Breaks two rules at once; the version has to be reported and the queue family left
             // unmentioned.
             c.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
             c.graphicsComputeFamily.reset();
         },
         false, "supports Vulkan 1.1.0 (1.3 required)"},
        {"no graphics+compute family", [](GpuCapabilities& c) { c.graphicsComputeFamily.reset(); }, false,
         "no graphics+compute queue family"},
        {"presenting without swapchain", [](GpuCapabilities& c) { c.swapchain = false; }, true,
         "VK_KHR_swapchain not supported"},
        {"swapchain not needed", [](GpuCapabilities& c) { c.swapchain = false; }, false, ""},
        {"demote missing", [](GpuCapabilities& c) { c.features.shaderDemoteToHelperInvocation = false; }, false,
         "missing required feature shaderDemoteToHelperInvocation"},
        {"first missing feature named",
         [](GpuCapabilities& c) {
             // Cleared in the opposite order to the one expected in the message: the rule's own
             // order decides which feature is named.
             c.features.timelineSemaphore = false;
             c.features.synchronization2 = false;
         },
         false, "missing required feature synchronization2"},
        {"too few sampled images for the fallback table",
         [](GpuCapabilities& c) {
             // The derived fields are set by hand to reach a count that the limits above would not
             // give: 12 images, under the required 16.
             c.features = requiredFeaturesOnly();
             c.bindlessMode = BindlessMode::Fallback;
             c.maxBindlessSampledImages = 12;
         },
         false, "no descriptor indexing and only 12 sampled images per shader stage (16 required)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GpuCapabilities caps = gpu(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1024);
        c.change(caps);
        EXPECT_EQ(unsuitableReason(caps, c.requirePresent), c.reason);
    }
}

// Builds the list as selection expects it, with `index` equal to the position in the list. Names
// become gpu0, gpu1 and so on, so that messages can be told apart.
std::vector<DeviceCandidate> candidates(const std::vector<GpuCapabilities>& gpus)
{
    std::vector<DeviceCandidate> list;
    for (std::uint32_t i = 0; i < gpus.size(); ++i) {
        DeviceCandidate candidate;
        candidate.index = i;
        candidate.caps = gpus[i];
        candidate.caps.name = "gpu" + std::to_string(i);
        // Runs last, once capabilities and name are in place. Presenting is not required, so a
        // missing swapchain would not count against a device here.
        evaluateCandidate(candidate, false);
        list.push_back(candidate);
    }
    return list;
}

// A discrete GPU leads an integrated one by 500,000 points, and each MiB adds one. 504,097 against
// 4,096 MiB is a gap of 500,001 and wins; 504,096 only ties, and the earlier device is kept.
// Software trails discrete by 999,000, so its gap of 1,000,025 - 1,024 = 999,001 is just enough.
TEST(DeviceSelectionTest, AutomaticChoiceTakesTheHighestScoreAndTheEarliestOnATie)
{
    constexpr auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    constexpr auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    constexpr auto kSoftware = VK_PHYSICAL_DEVICE_TYPE_CPU;
    // Its memory alone would outscore the other device by far, so it loses only if unsuitable
    // devices are left out before scores are compared.
    GpuCapabilities unsuitableGiant = gpu(kDiscrete, 10'000'000);
    unsuitableGiant.graphicsComputeFamily.reset();

    struct Case {
        const char* name;
        std::vector<GpuCapabilities> gpus;
        std::size_t chosen;
    };
    const Case cases[] = {
        {"discrete over integrated with more memory", {gpu(kIntegrated, 64'000), gpu(kDiscrete, 4'096)}, 1},
        {"integrated with over 500,000 MiB more", {gpu(kIntegrated, 504'097), gpu(kDiscrete, 4'096)}, 0},
        {"integrated with exactly 500,000 MiB more ties, earlier wins",
         {gpu(kDiscrete, 4'096), gpu(kIntegrated, 504'096)},
         0},
        {"two discrete: more memory", {gpu(kDiscrete, 8'192), gpu(kDiscrete, 16'384)}, 1},
        {"two discrete: equal, earlier", {gpu(kDiscrete, 8'192), gpu(kDiscrete, 8'192)}, 0},
        {"software below hardware", {gpu(kSoftware, 2'048), gpu(kDiscrete, 1'024)}, 1},
        {"software with over 999,000 MiB more", {gpu(kDiscrete, 1'024), gpu(kSoftware, 1'000'025)}, 1},
        {"unsuitable never chosen", {unsuitableGiant, gpu(kSoftware, 2'048)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = candidates(c.gpus);
        EXPECT_EQ(selectCandidate(list, std::nullopt), c.chosen);
    }
    // Memory enters the score in MiB, not bytes: 1,000 + 2,048 = 3,048. The zero-memory devices
    // below show the bare base of their type.
    EXPECT_EQ(deviceScore(gpu(kSoftware, 2'048)), 1'000 + 2'048);
    EXPECT_EQ(deviceScore(gpu(VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, 0)), 100'000);
    EXPECT_EQ(deviceScore(gpu(VK_PHYSICAL_DEVICE_TYPE_OTHER, 0)), 1'000);
}

// An explicit index is binding: if that device is out of range or unsuitable, selection throws
// instead of moving on to another.
TEST(DeviceSelectionTest, ExplicitIndexAndNothingSuitableFailWithTheirMessages)
{
    GpuCapabilities old = gpu(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 8'192);
    old.apiVersion = VK_MAKE_API_VERSION(0, 1, 2, 198);
    GpuCapabilities noQueue = gpu(VK_PHYSICAL_DEVICE_TYPE_CPU, 2'048);
    noQueue.graphicsComputeFamily.reset();
    // Device 0 is too old and device 1 is suitable, so a request for 0 that quietly fell back to 1
    // would be noticed.
    const auto mixed = candidates({old, gpu(VK_PHYSICAL_DEVICE_TYPE_CPU, 2'048)});
    // Two devices rejected for different reasons, to check that the final message lists each with
    // its own.
    const auto none = candidates({old, noQueue});

    struct Case {
        const char* name;
        std::vector<DeviceCandidate> list;
        std::optional<std::uint32_t> index;
        const char* message;
    };
    const Case cases[] = {
        {"no devices", {}, std::nullopt, "no Vulkan physical devices found"},
        {"index equal to the count", mixed, 2u, "GPU index 2 requested but only 2 device(s) exist"},
        {"unsuitable index, no fallback to the suitable one", mixed, 0u,
         "requested GPU 0 (gpu0) is unsuitable: supports Vulkan 1.2.198 (1.3 required)"},
        {"nothing suitable", none, std::nullopt,
         "no GPU satisfies Orvane's requirements "
         "(Vulkan 1.3 + dynamic rendering, synchronization2, timeline semaphores):"
         "\n  [0] gpu0 (driver): supports Vulkan 1.2.198 (1.3 required)"
         "\n  [1] gpu1 (driver): no graphics+compute queue family"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Must throw. Returning normally reaches the failure below, and an exception of
            // another type escapes the handler and fails the test.
            selectCandidate(c.list, c.index);
            ADD_FAILURE() << "no exception";
        } catch (const UnsupportedHardwareError& e) {
            // Wrapped in a string so that the texts are compared and not two pointers.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The same list accepts the suitable device when asked for it by index.
    EXPECT_EQ(selectCandidate(mixed, 1u), 1u);
}

} // namespace
} // namespace orvane::rhi
