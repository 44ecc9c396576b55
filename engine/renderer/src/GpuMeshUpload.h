#pragma once

// How the mesh cache puts an imported mesh on the GPU, apart from the asset library,
// so that records no importer produces (a skin list of another length) can be tried.

#include <orvane/frame/GpuMesh.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

namespace orvane {
struct ImportedMesh;
} // namespace orvane

namespace orvane::render {

// Vertex, index and (when the skin list matches the vertices) skin buffers named
// after the mesh, placed in the context's heaps, and up to three coarser levels of
// detail for meshes of at least 256 triangles. The mesh must have indices.
ORVANE_RENDERER_API GpuMesh uploadImportedMesh(RenderContext& context, const ImportedMesh& imported);

} // namespace orvane::render
