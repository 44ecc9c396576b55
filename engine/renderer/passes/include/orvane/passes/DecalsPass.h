#pragma once

// "Decals": each decal draws the unit cube as its box volume, back faces only, and
// multiplies the scene colour by what its shader projects into the box. Recorded
// as ObjectDrawPass.h describes.

#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/ObjectDrawPass.h>

namespace orvane::render {

// Adds the pass when `objects` is not empty; returns the draws it adds (one per object).
ORVANE_PASSES_API std::uint32_t addDecalsPass(RenderGraph& graph, ObjectDrawPassInputs inputs);

// The "Decals" pipeline.
ORVANE_PASSES_API PipelineDesc decalsPipeline(const PipelineFormats& formats);

} // namespace orvane::render
