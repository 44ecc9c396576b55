#pragma once

// Compiled shaders loaded from a folder on first use and kept for the library's
// life. A shader is asked for by file name (without ".spv") and entry point; the
// stage follows from the name (".frag" the pixel stage, ".comp" compute, anything
// else the vertex stage), and the shader is cached under "name|entry", so one file
// asked for with two entry points is loaded twice.
//
// The folder holds one subfolder per bindless mode, "full" and "fallback", with the
// same file names (the build compiles every shader for both); the library reads the
// one of its device's mode.
//
// Failures throw rhi::VulkanError with VK_ERROR_INITIALIZATION_FAILED: "shader not
// found: " and the full path for a file that cannot be opened, "could not create
// shader " and the key when the device refuses the code. The cache is left as it
// was, so a later call tries again. Thread-safe: one lock serialises every call,
// loads included, so a shader missing from the cache is loaded once.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>

namespace orvane::render {

class ORVANE_FRAME_API ShaderLibrary {
public:
    // `device` is not owned and must outlive the library.
    ShaderLibrary(gpu::IDevice* device, std::filesystem::path folder);
    ~ShaderLibrary();

    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // The cached shader, loaded first when absent. The pointer stays valid while the
    // library lives; keep a handle to hold it longer.
    gpu::IShader* get(std::string_view name, const char* entry);

    // Where the files are read from: the folder's subfolder of the device's mode.
    const std::filesystem::path& folder() const { return folder_; }

    // "full" or "fallback": the subfolder of a mode's shaders.
    static std::string_view modeFolder(rhi::BindlessMode mode);
    // The stage a shader of this name is created for.
    static gpu::ShaderType stageOf(std::string_view name);

private:
    gpu::IDevice* device_;
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::unordered_map<std::string, gpu::ShaderHandle> cache_;
};

} // namespace orvane::render
