#include <orvane/frame/ShaderLibrary.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <orvane/gpu/Device.h>
#include <orvane/gpu/Shader.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {

ShaderLibrary::ShaderLibrary(gpu::IDevice* device, std::filesystem::path folder)
    : device_(device),
      folder_(std::move(folder) / modeFolder(device->getNativeDevice().caps().bindlessMode))
{
}

ShaderLibrary::~ShaderLibrary() = default;

std::string_view ShaderLibrary::modeFolder(rhi::BindlessMode mode)
{
    return mode == rhi::BindlessMode::Full ? "full" : "fallback";
}

gpu::ShaderType ShaderLibrary::stageOf(std::string_view name)
{
    if (name.size() >= 5 && name.ends_with(".frag")) {
        return gpu::ShaderType::Pixel;
    }
    if (name.size() >= 5 && name.ends_with(".comp")) {
        return gpu::ShaderType::Compute;
    }
    return gpu::ShaderType::Vertex;
}

gpu::IShader* ShaderLibrary::get(std::string_view name, const char* entry)
{
    std::string key = std::string(name) + "|" + entry;
    std::lock_guard lock(mutex_);
    if (const auto cached = cache_.find(key); cached != cache_.end()) {
        return cached->second;
    }
    const std::filesystem::path path = folder_ / std::filesystem::path(std::string(name) + ".spv");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw rhi::VulkanError("shader not found: " + path.string(), VK_ERROR_INITIALIZATION_FAILED);
    }
    const std::vector<char> code{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    gpu::ShaderDesc desc;
    desc.shaderType = stageOf(name);
    desc.debugName = key;
    desc.entryName = entry;
    gpu::ShaderHandle shader = device_->createShader(desc, code.data(), code.size());
    if (!shader) {
        throw rhi::VulkanError("could not create shader " + key, VK_ERROR_INITIALIZATION_FAILED);
    }
    return cache_.emplace(std::move(key), std::move(shader)).first->second;
}

} // namespace orvane::render
