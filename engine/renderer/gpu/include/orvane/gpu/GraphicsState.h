#pragma once

// What a draw uses: the pipeline, the framebuffer, the viewport and scissor, the
// binding sets and descriptor tables (set i is bindings[i]) and the vertex and index
// buffers; and the counts of a draw. ICommandList::setGraphicsState binds a state;
// draws use the state last set.
//
// Coordinates: clip space has +Y down and depth 0 to 1, as the engine's cameras
// project (their projections flip Y); the viewport maps clip (-1, -1) to its
// (minX, minY) corner, the top-left one of the framebuffer. Counter-clockwise means
// as seen on the screen. Plain data; the pointers are not references.

#include <cstdint>
#include <vector>

#include <orvane/gpu/BindingSet.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/Pipeline.h>

namespace orvane::gpu {

struct Viewport {
    float minX = 0.0f;
    float maxX = 0.0f;
    float minY = 0.0f;
    float maxY = 0.0f;
    float minZ = 0.0f;
    float maxZ = 1.0f;

    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct Rect {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;

    bool empty() const { return maxX <= minX || maxY <= minY; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One viewport and one scissor rectangle. A viewport without area covers the whole
// framebuffer; a scissor without area is the viewport's area (rounded outwards).
struct ViewportState {
    Viewport viewport;
    Rect scissor;
    friend bool operator==(const ViewportState&, const ViewportState&) = default;
};

struct VertexBufferBinding {
    IBuffer* buffer = nullptr;
    std::uint32_t slot = 0;
    std::uint64_t offset = 0;
    friend bool operator==(const VertexBufferBinding&, const VertexBufferBinding&) = default;
};

// Indices are R16_UINT or R32_UINT.
struct IndexBufferBinding {
    IBuffer* buffer = nullptr;
    Format format = Format::R32_UINT;
    std::uint64_t offset = 0;
    friend bool operator==(const IndexBufferBinding&, const IndexBufferBinding&) = default;
};

struct GraphicsState {
    IGraphicsPipeline* pipeline = nullptr;
    IFramebuffer* framebuffer = nullptr;
    ViewportState viewport;
    std::vector<IBindingSet*> bindings;
    std::vector<VertexBufferBinding> vertexBuffers;
    IndexBufferBinding indexBuffer; // no buffer: only non-indexed draws

    GraphicsState& setPipeline(IGraphicsPipeline* value)
    {
        pipeline = value;
        return *this;
    }
    GraphicsState& setFramebuffer(IFramebuffer* value)
    {
        framebuffer = value;
        return *this;
    }
    GraphicsState& setViewport(const ViewportState& value)
    {
        viewport = value;
        return *this;
    }
    GraphicsState& addBindingSet(IBindingSet* set)
    {
        bindings.push_back(set);
        return *this;
    }
    GraphicsState& addVertexBuffer(const VertexBufferBinding& binding)
    {
        vertexBuffers.push_back(binding);
        return *this;
    }
    GraphicsState& setIndexBuffer(const IndexBufferBinding& binding)
    {
        indexBuffer = binding;
        return *this;
    }
    friend bool operator==(const GraphicsState&, const GraphicsState&) = default;
};

// draw: vertexCount vertices from startVertexLocation. drawIndexed: vertexCount
// indices from startIndexLocation, startVertexLocation added to each index.
struct DrawArguments {
    std::uint32_t vertexCount = 0;
    std::uint32_t instanceCount = 1;
    std::uint32_t startIndexLocation = 0;
    std::uint32_t startVertexLocation = 0;
    std::uint32_t startInstanceLocation = 0;

    DrawArguments& setVertexCount(std::uint32_t value)
    {
        vertexCount = value;
        return *this;
    }
    DrawArguments& setInstanceCount(std::uint32_t value)
    {
        instanceCount = value;
        return *this;
    }
};

} // namespace orvane::gpu
