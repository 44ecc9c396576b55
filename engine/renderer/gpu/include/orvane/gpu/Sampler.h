#pragma once

// Samplers: how shaders filter and address textures. A sampler never changes after
// creation. Descriptions are plain data.

#include <cstdint>
#include <string>

#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Texture.h>

namespace orvane::gpu {

enum class SamplerAddressMode : std::uint8_t {
    Clamp, // clamp to the edge texel
    Wrap, // repeat
    Border, // clamp to the border colour
    Mirror, // mirrored repeat
};

enum class SamplerReductionType : std::uint8_t {
    Standard,
    // Depth comparison: a sample is 1 where the reference is at most the stored
    // depth, 0 elsewhere, then filtered (shadow maps).
    Comparison,
};

struct SamplerDesc {
    // Only opaque white, opaque black and transparent black exist as border colours
    // without an extension: alpha below 0.5 gives transparent black, otherwise a red,
    // green and blue mean of at least 0.5 gives opaque white, else opaque black.
    Color borderColor{1.0f};
    float maxAnisotropy = 1.0f; // above 1 turns anisotropic filtering on where supported
    float mipBias = 0.0f;
    bool minFilter = true; // true: linear, false: nearest
    bool magFilter = true;
    bool mipFilter = true;
    SamplerAddressMode addressU = SamplerAddressMode::Clamp;
    SamplerAddressMode addressV = SamplerAddressMode::Clamp;
    SamplerAddressMode addressW = SamplerAddressMode::Clamp;
    SamplerReductionType reductionType = SamplerReductionType::Standard;
    std::string debugName;

    SamplerDesc& setAllFilters(bool linear)
    {
        minFilter = magFilter = mipFilter = linear;
        return *this;
    }
    SamplerDesc& setAllAddressModes(SamplerAddressMode mode)
    {
        addressU = addressV = addressW = mode;
        return *this;
    }
};

class ISampler : public IResource {
public:
    virtual const SamplerDesc& getDesc() const = 0;
};

using SamplerHandle = RefCountPtr<ISampler>;

} // namespace orvane::gpu
