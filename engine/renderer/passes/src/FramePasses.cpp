/*
 * Holds the table that ties each frame pass to its name and to a test deciding whether it runs.
 * Each test is a plain function of FramePassConditions and keeps no state, so the same conditions
 * give the same answer. The rows run from the shadows through the scene and post-processing to the
 * 2D layers. Where a pass header offers its own run test, the function here forwards to it, so the
 * two cannot disagree.
 */
#include <orvane/passes/FramePasses.h>

#include <array>

#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/passes/SunShaftsPass.h>

namespace orvane::render {
namespace {

bool always(const FramePassConditions&)
{
    // Used by the depth prepass, sky, opaque and tonemap rows, which have no condition to switch
    // them off.
    return true;
}

bool sunCascadesRun(const FramePassConditions& c)
{
    return c.sunCascades;
}

bool virtualShadowsRun(const FramePassConditions& c)
{
    return c.virtualShadows;
}

bool localShadowsRun(const FramePassConditions& c)
{
    return c.localShadowViews > 0;
}

bool occlusionRuns(const FramePassConditions& c)
{
    // One visible draw at 8 × 8 is enough, while 1920 × 7 fails on its height.
    return ssaoRuns(c.ssao, c.visibleDraws, c.width, c.height);
}

bool decalsRun(const FramePassConditions& c)
{
    return c.decals > 0;
}

bool waterRuns(const FramePassConditions& c)
{
    return c.waterSurfaces > 0;
}

bool gridRuns(const FramePassConditions& c)
{
    return c.showGrid;
}

bool particlesRun(const FramePassConditions& c)
{
    return c.particleVertices > 0;
}

bool shaftsRun(const FramePassConditions& c)
{
    // Both values must be above 0: intensity 0.5 with fade 0, as when the sun has left the screen,
    // gives no shafts.
    return sunShaftsRun(c.sunShaftIntensity, c.sunShaftFade);
}

bool blurRuns(const FramePassConditions& c)
{
    return depthOfFieldRuns(c.depthOfFieldBlur);
}

// The chain itself adds nothing when the frame is too small for one level.
bool bloomRuns(const FramePassConditions& c)
{
    // Zero or negative intensity skips the chain even when bloom is switched on.
    return c.bloom && c.bloomIntensity > 0.0f;
}

bool fxaaRuns(const FramePassConditions& c)
{
    return c.fxaa;
}

bool overlayRuns(const FramePassConditions& c)
{
    return c.overlayVertices > 0;
}

bool spritesRun(const FramePassConditions& c)
{
    return c.sprites;
}

bool hudRuns(const FramePassConditions& c)
{
    return c.hud;
}

// Sized by its rows, so adding one touches only its own line.
constexpr auto kFramePassTable = std::to_array<FramePassRow>({
    {FramePass::SunShadow, "SunShadow", sunCascadesRun},
    {FramePass::VirtualShadows, "VirtualShadowPageTable", virtualShadowsRun},
    {FramePass::LocalShadows, "LocalShadows", localShadowsRun},
    {FramePass::DepthPrepass, "DepthPrepass", always},
    {FramePass::AmbientOcclusion, "SSAO", occlusionRuns},
    {FramePass::Sky, "Sky", always},
    {FramePass::Opaque, "Opaque", always},
    {FramePass::Decals, "Decals", decalsRun},
    {FramePass::Water, "Water", waterRuns},
    {FramePass::Grid, "Grid", gridRuns},
    {FramePass::Particles, "Particles", particlesRun},
    {FramePass::SunShafts, "SunShafts", shaftsRun},
    {FramePass::DepthOfField, "DepthOfField", blurRuns},
    {FramePass::Bloom, "Bloom", bloomRuns},
    {FramePass::Tonemap, "Tonemap", always},
    {FramePass::Fxaa, "FXAA", fxaaRuns},
    {FramePass::Overlay, "Overlay", overlayRuns},
    {FramePass::Sprites, "Sprites", spritesRun},
    {FramePass::Hud, "HUD", hudRuns},
});

} // namespace

// The span views a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const FramePassRow> framePassTable()
{
    return kFramePassTable;
}

} // namespace orvane::render
