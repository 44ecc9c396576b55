#pragma once

// Shaders: SPIR-V code of one pipeline stage with its entry point, made by
// IDevice::createShader from the bytes of a compiled shader file. A shader never
// changes after creation and may serve any number of pipelines, which hold it; it
// lives while a pipeline or a handle does. Descriptions are plain data.

#include <cstdint>
#include <string>

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

// Pipeline stages as bits: one stage for a shader, a set of them for what a binding
// layout is visible to; no stage is ShaderType{} (X11 defines None).
enum class ShaderType : std::uint8_t {
    Vertex = 1u << 0,
    Pixel = 1u << 1, // the fragment stage
    Compute = 1u << 2,
    AllGraphics = Vertex | Pixel,
    All = Vertex | Pixel | Compute,
};

constexpr ShaderType operator|(ShaderType a, ShaderType b)
{
    return ShaderType(std::uint8_t(a) | std::uint8_t(b));
}
constexpr ShaderType operator&(ShaderType a, ShaderType b)
{
    return ShaderType(std::uint8_t(a) & std::uint8_t(b));
}

struct ShaderDesc {
    ShaderType shaderType{}; // exactly one stage
    std::string debugName;
    std::string entryName = "main";
};

class IShader : public IResource {
public:
    virtual const ShaderDesc& getDesc() const = 0;
};

using ShaderHandle = RefCountPtr<IShader>;

} // namespace orvane::gpu
