#pragma once

// "Water": each water surface draws the shared water grid over the scene colour,
// alpha-blended. Recorded
// as ObjectDrawPass.h describes.

#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/ObjectDrawPass.h>

namespace orvane::render {

// Adds the pass when `objects` is not empty; returns the draws it adds (one per object).
ORVANE_PASSES_API std::uint32_t addWaterPass(RenderGraph& graph, ObjectDrawPassInputs inputs);

// The "Water" pipeline.
ORVANE_PASSES_API PipelineDesc waterPipeline(const PipelineFormats& formats);

} // namespace orvane::render
