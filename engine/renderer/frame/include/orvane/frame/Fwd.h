#pragma once

// Names the frame area's main types, and through the lower floors' Fwd.h those of
// the rendering layer and the device layer, so the renderer's headers can mention
// them without including their definitions. Include the type's own header where its
// members are used. Declarations only.

#include <cstdint>

#include <orvane/gpu/Fwd.h>
#include <orvane/rhi/Fwd.h>

namespace orvane::render {

class BinarySemaphore;
class BindlessTable;
class FramebufferCache;
class GpuProfiler;
class PassBuilder;
class PassContext;
class RenderGraph;
class ShaderLibrary;
class TransientImagePool;
struct DrawItem;
struct DynamicBuffer;
struct FrameConstants;
struct FrameResources;
struct Frustum;
struct GpuLight;
struct GpuMesh;
struct GpuObject;
struct GpuTiming;
struct GraphRuntime;
struct BindlessTexture;
struct PipelineDesc;
struct PipelineFormats;
struct PipelineLayouts;
struct PooledImage;
struct RGImage;
struct SceneDrawStats;
struct TransientImageDesc;
enum class LoadOp : std::uint8_t;

} // namespace orvane::render
