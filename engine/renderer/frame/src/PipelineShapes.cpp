/*
 * Builds PipelineDesc values for recurring kinds of pass: full-screen, shaded, depth-only,
 * shadow-casting and drawn over the scene colour. describePipeline() fills the common fields; the
 * other builders start from it, directly or through depthOnlyPipeline(), and then set what makes
 * their kind different. Fields a builder leaves alone keep the defaults of PipelineDesc. The
 * results are plain data, and no device is involved.
 */
#include <orvane/frame/PipelineShapes.h>

namespace orvane::render {
namespace {

// Casters' depth bias, constant and slope-scaled.
constexpr std::int32_t kShadowDepthBias = 2;
constexpr float kShadowSlopeBias = 2.0f;

} // namespace

PipelineDesc describePipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                              std::uint8_t layout, std::uint8_t cull)
{
    PipelineDesc desc;
    desc.name = name;
    desc.vertexShader = vertexShader;
    desc.fragmentShader = fragmentShader;
    desc.vertexLayout = layout;
    desc.cullMode = cull;
    return desc;
}

// kVertexLayoutNone yields no vertex attributes, so the vertex shader has to make its positions
// without a vertex buffer. With culling off, their winding does not matter.
PipelineDesc fullscreenPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                const char* entry, gpu::Format color, std::uint8_t blend)
{
    PipelineDesc desc = describePipeline(name, vertexShader, fragmentShader, kVertexLayoutNone, kCullNone);
    desc.fragmentEntry = entry;
    desc.blend = blend;
    desc.colorFormats = {color};
    return desc;
}

PipelineDesc shadedPipeline(const char* name, const char* vertexShader, const char* fragmentShader, std::uint8_t layout,
                            std::uint8_t cull, std::uint8_t blend, const PipelineFormats& formats)
{
    PipelineDesc desc = describePipeline(name, vertexShader, fragmentShader, layout, cull);
    desc.depthTest = true;
    // Equality passes, so a surface can be shaded against its own stored depth. depthWrite is left
    // alone here, unlike in depthOnlyPipeline().
    desc.depthCompare = kCompareGreaterOrEqual;
    desc.blend = blend;
    desc.colorFormats = {formats.hdr};
    desc.depthFormat = formats.depth;
    return desc;
}

// Sets no colour format. The comparison is a parameter because depth passes differ in which value
// should win.
PipelineDesc depthOnlyPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                               std::uint8_t layout, std::uint8_t cull, std::uint8_t compare,
                               const PipelineFormats& formats)
{
    PipelineDesc desc = describePipeline(name, vertexShader, fragmentShader, layout, cull);
    desc.depthTest = true;
    desc.depthWrite = true;
    desc.depthCompare = compare;
    desc.depthFormat = formats.depth;
    return desc;
}

// Casters are rasterized from both sides and keep the smaller depth, the reverse of the test in
// shadedPipeline().
PipelineDesc shadowCasterPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                  std::uint8_t layout, const PipelineFormats& formats)
{
    PipelineDesc desc =
        depthOnlyPipeline(name, vertexShader, fragmentShader, layout, kCullNone, kCompareLessOrEqual, formats);
    desc.depthBias = kShadowDepthBias;
    desc.slopeScaledDepthBias = kShadowSlopeBias;
    return desc;
}

// Sets neither a depth test nor a depth format, so it suits a pass that binds the scene colour
// alone.
PipelineDesc overlaidPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                              std::uint8_t layout, std::uint8_t cull, std::uint8_t blend,
                              const PipelineFormats& formats)
{
    PipelineDesc desc = describePipeline(name, vertexShader, fragmentShader, layout, cull);
    desc.blend = blend;
    desc.colorFormats = {formats.hdr};
    return desc;
}

} // namespace orvane::render
