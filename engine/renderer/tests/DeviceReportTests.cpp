/*
 * Compares the text of deviceReport() with one exact string for two made-up GPUs, and again for an
 * empty list. candidate() fills in the common fields, then the test sets the flags, ids and status
 * in which the devices differ. The two are opposites, so each yes/no field is seen in both states.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceReport.h"

namespace orvane::render {
namespace {

rhi::DeviceCandidate candidate(std::uint32_t index, const char* name, VkPhysicalDeviceType type, const char* driver,
                               std::uint32_t apiVersion, std::uint64_t deviceLocalBytes)
{
    rhi::DeviceCandidate made;
    made.index = index;
    made.caps.name = name;
    made.caps.type = type;
    made.caps.driverName = driver;
    made.caps.driverInfo = "24.0";
    made.caps.apiVersion = apiVersion;
    made.caps.deviceLocalBytes = deviceLocalBytes;
    return made;
}

TEST(DeviceReport, ListsEveryGpuWithItsFeaturesAndWhyItCannotBeUsed)
{
    // Half a MiB over 8 GiB.
    rhi::DeviceCandidate discrete = candidate(0, "Big GPU", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, "vendor",
                                              VK_MAKE_API_VERSION(0, 1, 3, 280), (8ull << 30) + (1ull << 19));
    discrete.caps.timestamps = true;
    discrete.caps.rayTracingPipeline = true; // without acceleration structures: no ray tracing
    discrete.caps.rayQuery = true;
    discrete.suitable = true;
    discrete.caps.vendorId = 0x10de;
    discrete.caps.deviceId = 0x2684;

    rhi::DeviceCandidate old = candidate(1, "Old GPU", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, "legacy",
                                         VK_MAKE_API_VERSION(0, 1, 2, 0), 512ull << 20);
    // Both flags together give "ray tracing: yes"; the first device has only one of them and must
    // report no.
    old.caps.rayTracingPipeline = old.caps.accelerationStructure = true;
    old.caps.meshShader = true;
    // This text has to appear after "unsuitable - " in the status line.
    old.reason = "supports Vulkan 1.2.0 (1.3 required)";

    const std::vector<rhi::DeviceCandidate> candidates{discrete, old};
    // The first device's 8192.5 MiB must print as 8192. Its two ids return in hexadecimal as the
    // cache file name 10de-2684.bin under the given directory, while the unsuitable device gets no
    // cache line at all.
    EXPECT_EQ(deviceReport(VK_MAKE_API_VERSION(0, 1, 3, 239), candidates, "/cache"),
              "Vulkan loader: 1.3.239\n"
              "[0] Big GPU\n"
              "    type: discrete GPU  driver: vendor 24.0\n"
              "    Vulkan: 1.3.280  VRAM: 8192 MiB\n"
              "    timestamps: yes  ray tracing: no  ray query: yes  mesh shaders: no\n"
              "    status: SUITABLE\n"
              "    pipeline cache: /cache/pipelines/10de-2684.bin\n"
              "[1] Old GPU\n"
              "    type: integrated GPU  driver: legacy 24.0\n"
              "    Vulkan: 1.2.0  VRAM: 512 MiB\n"
              "    timestamps: no  ray tracing: yes  ray query: no  mesh shaders: yes\n"
              "    status: unsuitable - supports Vulkan 1.2.0 (1.3 required)\n");
    // Without devices only the loader line remains.
    EXPECT_EQ(deviceReport(VK_MAKE_API_VERSION(0, 1, 3, 239), {}, "/cache"), "Vulkan loader: 1.3.239\n");
}

} // namespace
} // namespace orvane::render
