#pragma once

// GPU buffers: vertex, index, constant and structured data, raw views, CPU-visible
// upload and readback buffers, and virtual buffers that get their memory from a
// heap later (see Heap.h). A buffer's description never changes after creation.
// Buffers are created by IDevice and destroyed when their last reference goes; a
// command list that used one keeps it alive until its submission has completed.

#include <cstdint>
#include <string>

#include <orvane/gpu/Format.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/ResourceStates.h>

namespace orvane::gpu {

struct BufferDesc {
    std::uint64_t byteSize = 0;
    std::uint32_t structStride = 0; // element size of a structured buffer; 0 otherwise
    Format format = Format::UNKNOWN; // element format of typed views
    std::string debugName;

    bool canHaveUAVs = false;
    bool canHaveTypedViews = false;
    bool canHaveRawViews = false;
    bool isVertexBuffer = false;
    bool isIndexBuffer = false;
    bool isConstantBuffer = false;
    bool isDrawIndirectArgs = false;
    // Created without memory; bind it with IDevice::bindBufferMemory before use.
    bool isVirtual = false;

    // As for textures: with keepInitialState every command list finds the buffer in
    // initialState and leaves it there.
    ResourceStates initialState = ResourceStates::Common;
    bool keepInitialState = false;

    // Write: host-visible memory the CPU maps to fill. Read: host-visible memory the
    // GPU copies into for the CPU to read. NoAccess: device-local memory.
    CpuAccessMode cpuAccess = CpuAccessMode::NoAccess;
};

class IBuffer : public IResource {
public:
    virtual const BufferDesc& getDesc() const = 0;
};

using BufferHandle = RefCountPtr<IBuffer>;

} // namespace orvane::gpu
