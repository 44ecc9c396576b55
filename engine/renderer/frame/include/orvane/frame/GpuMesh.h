#pragma once

// One drawable mesh on the GPU, as the mesh cache holds it and the passes draw it:
// the asset library's 48-byte vertices, 32-bit indices, its bounds, the 24-byte skin
// records of a skinned mesh, and coarser levels of detail that share the base
// mesh's vertex and skin buffers (each with its own indices, the base bounds and no
// levels of its own). Moved, never copied.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <orvane/assets/Aabb.h>
#include <orvane/gpu/Buffer.h>

namespace orvane::render {

struct GpuMesh {
    gpu::BufferHandle vertexBuffer;
    gpu::BufferHandle indexBuffer;
    std::uint32_t indexCount = 0;
    Aabb bounds;
    gpu::BufferHandle skinBuffer; // null for an unskinned mesh
    std::vector<GpuMesh> lods; // finest first

    GpuMesh() = default;
    GpuMesh(GpuMesh&&) noexcept = default;
    GpuMesh& operator=(GpuMesh&&) noexcept = default;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // The mesh itself for index < 1 or without levels; past the last level the
    // coarsest one.
    const GpuMesh& level(int index) const
    {
        if (index < 1 || lods.empty()) {
            return *this;
        }
        return lods[std::min(static_cast<std::size_t>(index), lods.size()) - 1];
    }

    bool skinned() const { return static_cast<bool>(skinBuffer); }
};

} // namespace orvane::render
