/*
 * Formats one text from the loader version and the GPU candidates: a loader line, then an entry
 * for each candidate in the order given. Every piece is appended to the same string through one
 * back inserter, so an empty list leaves just the loader line.
 */
#include "DeviceReport.h"

#include <iterator>

#include <fmt/format.h>

#include "PipelineCacheFile.h"

#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

std::string deviceReport(std::uint32_t loaderVersion, std::span<const rhi::DeviceCandidate> candidates,
                         const std::filesystem::path& cacheDir)
{
    std::string text = fmt::format("Vulkan loader: {}\n", rhi::versionString(loaderVersion));
    auto out = std::back_inserter(text);
    for (const rhi::DeviceCandidate& candidate : candidates) {
        const rhi::GpuCapabilities& caps = candidate.caps;
        // The shift by 20 turns bytes into whole MiB and rounds down: 8589934592 bytes print as
        // 8192.
        fmt::format_to(out, "[{}] {}\n    type: {}  driver: {} {}\n    Vulkan: {}  VRAM: {} MiB\n", candidate.index,
                       caps.name, caps.typeName(), caps.driverName, caps.driverInfo,
                       rhi::versionString(caps.apiVersion), caps.deviceLocalBytes >> 20);
        // Ray tracing needs both the pipeline and the acceleration structure support to read yes;
        // ray query is shown on its own.
        fmt::format_to(out, "    timestamps: {}  ray tracing: {}  ray query: {}  mesh shaders: {}\n",
                       yesNo(caps.timestamps), yesNo(caps.rayTracingPipeline && caps.accelerationStructure),
                       yesNo(caps.rayQuery), yesNo(caps.meshShader));
        fmt::format_to(out, "    status: {}\n", candidate.suitable ? "SUITABLE" : "unsuitable - " + candidate.reason);
        if (candidate.suitable) {
            fmt::format_to(out, "    pipeline cache: {}\n", pipelineCacheFile(cacheDir, caps).string());
        }
    }
    return text;
}

} // namespace orvane::render
