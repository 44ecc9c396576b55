/*
 * Holds the renderer's pipeline descriptions as data: scenePipelines() returns a fixed array built
 * for the formats it is given, and outputPipelines() returns the tonemap, FXAA, overlay and HUD
 * descriptions. Local helpers make the entries, starting from describe() and adding the settings
 * of one kind of pass. The helpers and constants are private to this code, so a change to the
 * builders in PipelineShapes.cpp does not reach the table. Larger depth wins in the pre-pass and
 * in shading, while shadow casters keep the smaller depth.
 */
#include <orvane/frame/PipelineTable.h>

#include <string>

namespace orvane::render {
namespace {

using gpu::Format;

// Compare codes of PipelineDesc.
constexpr std::uint8_t kCompareLessOrEqual = 4;
// These numbers must agree with gpu::ComparisonFunc, because renderState() casts the code straight
// to it.
constexpr std::uint8_t kCompareGreater = 5;
constexpr std::uint8_t kCompareGreaterOrEqual = 7;
constexpr std::uint8_t kCompareAlways = 8;
// Cull codes.
constexpr std::uint8_t kCullBack = 0;
constexpr std::uint8_t kCullFront = 1;
// cullMode() turns any code other than 0 and 1 into no culling, so 2 has no case of its own there.
constexpr std::uint8_t kCullNone = 2;
// Casters' depth bias, constant and slope-scaled.
constexpr std::int32_t kShadowDepthBias = 2;
constexpr float kShadowSlopeBias = 2.0f;

// Leaves shader entry points, blending, depth settings and formats at the defaults of
// PipelineDesc; callers set what they need on the result.
PipelineDesc describe(const char* name, const char* vertexShader, const char* fragmentShader, std::uint8_t layout,
    std::uint8_t cull)
{
    PipelineDesc desc;
    desc.name = name;
    desc.vertexShader = vertexShader;
    desc.fragmentShader = fragmentShader;
    desc.vertexLayout = layout;
    desc.cullMode = cull;
    return desc;
}

// A full-screen pass into one colour target, without depth.
PipelineDesc fullscreen(const char* name, const char* vertexShader, const char* fragmentShader, const char* entry,
    Format color, std::uint8_t blend = kBlendOpaque)
{
    PipelineDesc desc = describe(name, vertexShader, fragmentShader, kVertexLayoutNone, kCullNone);
    desc.fragmentEntry = entry;
    desc.blend = blend;
    desc.colorFormats = {color};
    return desc;
}

// Shades into the scene colour, tested against the pre-pass depth without writing it.
PipelineDesc shaded(const char* name, const char* vertexShader, const char* fragmentShader, std::uint8_t layout,
    std::uint8_t cull, std::uint8_t blend, const PipelineFormats& formats)
{
    PipelineDesc desc = describe(name, vertexShader, fragmentShader, layout, cull);
    desc.depthTest = true;
    // Equality has to pass because the pre-pass may have stored this very surface: 0.6 against a
    // stored 0.6 is shaded, while 0.4 is rejected as hidden. A strict Greater would throw away the
    // surfaces the pre-pass drew.
    desc.depthCompare = kCompareGreaterOrEqual;
    desc.blend = blend;
    desc.colorFormats = {formats.hdr};
    desc.depthFormat = formats.depth;
    return desc;
}

// Writes depth only (a fragment shader only to cut out masked texels).
PipelineDesc depthOnly(const char* name, const char* vertexShader, const char* fragmentShader, std::uint8_t layout,
    std::uint8_t cull, std::uint8_t compare, const PipelineFormats& formats)
{
    PipelineDesc desc = describe(name, vertexShader, fragmentShader, layout, cull);
    desc.depthTest = true;
    desc.depthWrite = true;
    // The table uses three comparisons here: Greater keeps the largest depth for the pre-pass,
    // LessOrEqual the smallest for casters, and Always replaces whatever is stored, which is how
    // the virtual shadow clear works.
    desc.depthCompare = compare;
    desc.depthFormat = formats.depth;
    return desc;
}

// Takes no cull code, so both faces of a caster are rasterized. The positive biases raise the
// written depth, and since the smaller depth wins here, they push casters back and keep a lit
// surface from shadowing itself.
PipelineDesc shadowCaster(const char* name, const char* vertexShader, const char* fragmentShader,
    std::uint8_t layout, const PipelineFormats& formats)
{
    PipelineDesc desc = depthOnly(name, vertexShader, fragmentShader, layout, kCullNone, kCompareLessOrEqual, formats);
    desc.depthBias = kShadowDepthBias;
    desc.slopeScaledDepthBias = kShadowSlopeBias;
    return desc;
}

// Draws over the scene colour without depth.
PipelineDesc overlaid(const char* name, const char* vertexShader, const char* fragmentShader, std::uint8_t layout,
    std::uint8_t cull, std::uint8_t blend, const PipelineFormats& formats)
{
    PipelineDesc desc = describe(name, vertexShader, fragmentShader, layout, cull);
    desc.blend = blend;
    desc.colorFormats = {formats.hdr};
    return desc;
}

} // namespace

// Variants of a surface have to agree between pre-pass and shading: two-sided meshes use kCullNone
// in both, otherwise back faces would be shaded with no depth of their own. Masked entries name a
// fragment shader and the full mesh layout, while the plain mesh pre-pass needs positions alone.
// Decals cull front faces, so their back faces are what gets drawn.
std::array<PipelineDesc, kScenePipelineCount> scenePipelines(const PipelineFormats& formats)
{
    const Format hdr = formats.hdr;
    const Format occlusion = formats.occlusion;
    // Entries are positional, so inserting one shifts the index of those after it. Change
    // kScenePipelineCount together with the list: std::array rejects too many initializers but
    // silently value-initializes the places left without one.
    return {
        fullscreen("Sky", "sky.vert", "sky.frag", "PSMain", hdr),
        shaded("OpaquePBR", "mesh.vert", "mesh.frag", kVertexLayoutMesh, kCullBack, kBlendOpaque, formats),
        shaded("OpaquePBRTwoSided", "mesh.vert", "mesh.frag", kVertexLayoutMesh, kCullNone, kBlendOpaque, formats),
        shaded("OpaquePBRSkinned", "mesh.skinned.vert", "mesh.frag", kVertexLayoutSkinned, kCullBack, kBlendOpaque,
            formats),
        shaded("EditorGrid", "grid.vert", "grid.frag", kVertexLayoutNone, kCullNone, kBlendAlpha, formats),
        shaded("ParticlesAlpha", "particle.vert", "particle.frag", kVertexLayoutParticle, kCullNone, kBlendAlpha,
            formats),
        shaded("ParticlesAdditive", "particle.vert", "particle.frag", kVertexLayoutParticle, kCullNone,
            kBlendAdditive, formats),
        shadowCaster("SunShadow", "shadow.vert", "", kVertexLayoutMesh, formats),
        shadowCaster("SunShadowSkinned", "shadow.skinned.vert", "", kVertexLayoutSkinnedDepth, formats),
        shadowCaster("SunShadowMasked", "shadow.masked.vert", "shadow.masked.frag", kVertexLayoutMesh, formats),
        depthOnly("VirtualShadowClear", "vsm.clear.vert", "", kVertexLayoutNone, kCullNone, kCompareAlways, formats),
        depthOnly("DepthPrepass", "depth.vert", "", kVertexLayoutPosition, kCullBack, kCompareGreater, formats),
        depthOnly("DepthPrepassSkinned", "depth.skinned.vert", "", kVertexLayoutSkinnedDepth, kCullBack,
            kCompareGreater, formats),
        depthOnly("DepthPrepassTwoSided", "depth.vert", "", kVertexLayoutPosition, kCullNone, kCompareGreater,
            formats),
        depthOnly("DepthPrepassMaskedTwoSided", "depth.masked.vert", "depth.masked.frag", kVertexLayoutMesh,
            kCullNone, kCompareGreater, formats),
        depthOnly("DepthPrepassMasked", "depth.masked.vert", "depth.masked.frag", kVertexLayoutMesh, kCullBack,
            kCompareGreater, formats),
        fullscreen("SSAO", "ssao.vert", "ssao.frag", "PSOcclusion", occlusion),
        fullscreen("SSAOBlur", "ssao.vert", "ssao.blur.frag", "PSBlur", occlusion),
        fullscreen("BloomDownsample", "bloom.vert", "bloom.down.frag", "PSDownsample", hdr),
        fullscreen("BloomUpsample", "bloom.vert", "bloom.up.frag", "PSUpsample", hdr, kBlendAdditive),
        overlaid("Decals", "decal.vert", "decal.frag", kVertexLayoutPosition, kCullFront, kBlendMultiply, formats),
        overlaid("Water", "water.vert", "water.frag", kVertexLayoutPosition, kCullNone, kBlendAlpha, formats),
        fullscreen("DepthOfField", "postfx.vert", "postfx.dof.frag", "PSDepthOfField", hdr),
        fullscreen("SunShafts", "postfx.vert", "postfx.shafts.frag", "PSShafts", hdr),
        fullscreen("SunShaftsAdd", "postfx.vert", "postfx.shaftsadd.frag", "PSShaftsAdd", hdr, kBlendAdditive),
    };
}

// Takes no formats and sets none, unlike the scene table. framebufferInfo() copies the formats a
// description holds, so the target's colour format has to be filled in on the result before a
// pipeline is made for it.
OutputPipelines outputPipelines()
{
    OutputPipelines pipelines;
    pipelines.tonemap = describe("Tonemap", "tonemap.vert", "tonemap.frag", kVertexLayoutNone, kCullNone);
    pipelines.fxaa = describe("FXAA", "fxaa.vert", "fxaa.frag", kVertexLayoutNone, kCullNone);
    pipelines.overlay = describe("Overlay", "overlay.vert", "overlay.frag", kVertexLayoutColoredLine, kCullNone);
    // The overlay and the HUD go over an existing picture: a fragment with alpha 0.25 weighs its
    // own colour by 0.25 and the target's by 0.75. Tonemap and FXAA keep the default blend.
    pipelines.overlay.blend = kBlendAlpha;
    pipelines.screen2D = describe("HUD", "hud.vert", "hud.frag", kVertexLayoutScreen2D, kCullNone);
    pipelines.screen2D.blend = kBlendAlpha;
    return pipelines;
}

} // namespace orvane::render
