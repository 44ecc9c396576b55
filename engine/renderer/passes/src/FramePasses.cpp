#include <orvane/passes/FramePasses.h>

#include <array>

#include <orvane/passes/SsaoPass.h>

namespace orvane::render {
namespace {

bool always(const FramePassConditions&)
{
    return true;
}

bool occlusionRuns(const FramePassConditions& c)
{
    return ssaoRuns(c.ssao, c.visibleDraws, c.width, c.height);
}

// The chain itself adds nothing when the frame is too small for one level.
bool bloomRuns(const FramePassConditions& c)
{
    return c.bloom && c.bloomIntensity > 0.0f;
}

bool fxaaRuns(const FramePassConditions& c)
{
    return c.fxaa;
}

constexpr std::array<FramePassRow, 7> kFramePassTable{{
    {FramePass::DepthPrepass, "DepthPrepass", always},
    {FramePass::AmbientOcclusion, "SSAO", occlusionRuns},
    {FramePass::Sky, "Sky", always},
    {FramePass::Opaque, "Opaque", always},
    {FramePass::Bloom, "Bloom", bloomRuns},
    {FramePass::Tonemap, "Tonemap", always},
    {FramePass::Fxaa, "FXAA", fxaaRuns},
}};

} // namespace

std::span<const FramePassRow> framePassTable()
{
    return kFramePassTable;
}

} // namespace orvane::render
