#pragma once

// Vertex input: which attributes a vertex shader reads from which vertex buffer
// slot, in which format, at which offset and stride. Attributes take the shader's
// input locations in list order, `arraySize` consecutive locations each (the first
// attribute is location 0). An input layout never changes after creation; a
// pipeline holds the one it was made with. Descriptions are plain data.

#include <cstdint>
#include <string>
#include <utility>

#include <orvane/gpu/Format.h>
#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

struct VertexAttributeDesc {
    std::string name; // the semantic ("POSITION"), for messages
    Format format = Format::UNKNOWN;
    std::uint32_t arraySize = 1;
    std::uint32_t bufferIndex = 0; // the vertex buffer slot
    std::uint32_t offset = 0; // bytes from the start of the element
    std::uint32_t elementStride = 0; // bytes between elements; one value per buffer slot
    bool isInstanced = false; // advanced per instance; one value per buffer slot

    VertexAttributeDesc& setName(std::string value)
    {
        name = std::move(value);
        return *this;
    }
    VertexAttributeDesc& setFormat(Format value)
    {
        format = value;
        return *this;
    }
    VertexAttributeDesc& setBufferIndex(std::uint32_t value)
    {
        bufferIndex = value;
        return *this;
    }
    VertexAttributeDesc& setOffset(std::uint32_t value)
    {
        offset = value;
        return *this;
    }
    VertexAttributeDesc& setElementStride(std::uint32_t value)
    {
        elementStride = value;
        return *this;
    }
    VertexAttributeDesc& setIsInstanced(bool value)
    {
        isInstanced = value;
        return *this;
    }
    friend bool operator==(const VertexAttributeDesc&, const VertexAttributeDesc&) = default;
};

class IInputLayout : public IResource {
public:
    virtual std::uint32_t getNumAttributes() const = 0;
    // Null for an index past the end.
    virtual const VertexAttributeDesc* getAttributeDesc(std::uint32_t index) const = 0;
};

using InputLayoutHandle = RefCountPtr<IInputLayout>;

} // namespace orvane::gpu
