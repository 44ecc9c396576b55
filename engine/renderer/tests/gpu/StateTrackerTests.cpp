#include "StateTracker.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::gpu {
namespace {

using S = ResourceStates;

std::string name(ResourceStates state)
{
    switch (state) {
    case S::Unknown:
        return "Unknown";
    case S::Common:
        return "Common";
    case S::VertexBuffer:
        return "VertexBuffer";
    case S::ShaderResource:
        return "ShaderResource";
    case S::UnorderedAccess:
        return "UnorderedAccess";
    case S::RenderTarget:
        return "RenderTarget";
    case S::CopyDest:
        return "CopyDest";
    case S::CopySource:
        return "CopySource";
    case S::Present:
        return "Present";
    default:
        return std::to_string(std::uint32_t(state));
    }
}

// "all Before>After" for a whole-texture barrier, "m<mip>s<slice> Before>After"
// for one subresource, "buffer Before>After" for a buffer; sorted.
std::vector<std::string> barriers(const StateTracker& tracker)
{
    std::vector<std::string> out;
    for (const TextureBarrier& b : tracker.textureBarriers()) {
        const std::string where
            = b.entireTexture ? "all" : "m" + std::to_string(b.mipLevel) + "s" + std::to_string(b.arraySlice);
        out.push_back(where + " " + name(b.before) + ">" + name(b.after));
    }
    for (const BufferBarrier& b : tracker.bufferBarriers()) {
        out.push_back("buffer " + name(b.before) + ">" + name(b.after));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TextureDesc threeMips(ResourceStates initial)
{
    TextureDesc desc;
    desc.width = desc.height = 4;
    desc.mipLevels = 3;
    desc.format = Format::RGBA8_UNORM;
    desc.initialState = initial;
    desc.keepInitialState = true;
    return desc;
}

TEST(StateTracker, TextureRequirementsBecomeMergedBarriers)
{
    const TextureSubresourceSet mip0(0, 1, 0, 1);
    const TextureSubresourceSet mip1(1, 1, 0, 1);
    struct Step {
        TextureSubresourceSet set;
        ResourceStates state;
    };
    struct Case {
        const char* name;
        ResourceStates initial;
        std::vector<Step> steps;
        std::vector<std::string> expected;
        ResourceStates mip1After;
    };
    const std::vector<Case> cases{
        {"whole texture", S::ShaderResource, {{AllSubresources, S::CopyDest}}, {"all ShaderResource>CopyDest"},
            S::CopyDest},
        {"same state needs nothing", S::ShaderResource, {{AllSubresources, S::ShaderResource}}, {}, S::ShaderResource},
        {"one mip", S::ShaderResource, {{mip1, S::CopyDest}}, {"m1s0 ShaderResource>CopyDest"}, S::CopyDest},
        {"there and back before a commit", S::ShaderResource, {{mip1, S::CopyDest}, {mip1, S::ShaderResource}}, {},
            S::ShaderResource},
        {"a later barrier keeps the earlier before", S::RenderTarget,
            {{AllSubresources, S::CopyDest}, {AllSubresources, S::CopySource}}, {"all RenderTarget>CopySource"},
            S::CopySource},
        {"a whole-texture barrier split by a mip barrier", S::ShaderResource,
            {{AllSubresources, S::CopyDest}, {mip0, S::CopySource}},
            {"m0s0 ShaderResource>CopySource", "m1s0 ShaderResource>CopyDest", "m2s0 ShaderResource>CopyDest"},
            S::CopyDest},
        {"mips rejoined by a whole-texture requirement", S::ShaderResource,
            {{mip1, S::CopyDest}, {AllSubresources, S::CopySource}},
            {"m0s0 ShaderResource>CopySource", "m1s0 ShaderResource>CopySource", "m2s0 ShaderResource>CopySource"},
            S::CopySource},
        {"unordered access after unordered access", S::UnorderedAccess, {{AllSubresources, S::UnorderedAccess}},
            {"all UnorderedAccess>UnorderedAccess"}, S::UnorderedAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureDesc desc = threeMips(c.initial);
        TextureStateExtension texture(desc, 0, false);
        StateTracker tracker([](const std::string& text) { ADD_FAILURE() << text; });
        for (const Step& step : c.steps) {
            tracker.requireTexture(texture, step.set, step.state);
        }
        EXPECT_EQ(barriers(tracker), c.expected);
        EXPECT_EQ(tracker.textureState(texture, 0, 1), c.mip1After);
    }
}

TEST(StateTracker, CloseReturnsKeptResourcesToTheirInitialStates)
{
    const TextureDesc desc = threeMips(S::ShaderResource);
    TextureStateExtension texture(desc, 0, false);
    const std::string bufferName = "Vertices";
    BufferStateExtension buffer{S::VertexBuffer, true, &bufferName, 0};
    StateTracker tracker([](const std::string& text) { ADD_FAILURE() << text; });
    tracker.requireTexture(texture, TextureSubresourceSet(1, 1, 0, 1), S::CopyDest);
    tracker.requireBuffer(buffer, S::CopyDest);
    tracker.requireBuffer(buffer, S::CopyDest);
    EXPECT_EQ(
        barriers(tracker), (std::vector<std::string>{"buffer VertexBuffer>CopyDest", "m1s0 ShaderResource>CopyDest"}));
    tracker.clearBarriers(); // as a commit does

    tracker.restoreInitialStates();
    EXPECT_EQ(
        barriers(tracker), (std::vector<std::string>{"buffer CopyDest>VertexBuffer", "m1s0 CopyDest>ShaderResource"}));
    EXPECT_EQ(tracker.textureState(texture, 0, 1), S::ShaderResource);
}

TEST(StateTracker, ResourcesWithoutKeptStatesAreReportedUnlessDeclared)
{
    TextureDesc desc = threeMips(S::ShaderResource);
    desc.keepInitialState = false;
    desc.debugName = "Loose";
    TextureStateExtension texture(desc, 0, false);
    std::vector<std::string> reports;
    StateTracker tracker([&](const std::string& text) { reports.push_back(text); });
    tracker.requireTexture(texture, AllSubresources, S::CopyDest);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("'Loose'"), std::string::npos);
    EXPECT_EQ(barriers(tracker), std::vector<std::string>{"all Unknown>CopyDest"});

    StateTracker declared([&](const std::string& text) { reports.push_back(text); });
    declared.beginTrackingTexture(texture, AllSubresources, S::RenderTarget);
    declared.requireTexture(texture, AllSubresources, S::CopySource);
    EXPECT_EQ(barriers(declared), std::vector<std::string>{"all RenderTarget>CopySource"});
    declared.restoreInitialStates();
    EXPECT_EQ(reports.size(), 1u);
}

TEST(StateTracker, NativeImagesStartUndefinedOnlyInTheFirstListThatIsKept)
{
    TextureDesc desc;
    desc.format = Format::BGRA8_UNORM;
    desc.initialState = S::Present;
    desc.keepInitialState = true;
    TextureStateExtension swapchainImage(desc, 0, true);
    const auto firstBarrier = [&](StateTracker& tracker) {
        tracker.requireTexture(swapchainImage, AllSubresources, S::RenderTarget);
        return barriers(tracker);
    };
    const auto report = [](const std::string& text) { ADD_FAILURE() << text; };

    StateTracker dropped(report);
    EXPECT_EQ(firstBarrier(dropped), std::vector<std::string>{"all Unknown>RenderTarget"});
    dropped.releaseFirstUseClaims(); // that recording was thrown away

    StateTracker first(report);
    EXPECT_EQ(firstBarrier(first), std::vector<std::string>{"all Unknown>RenderTarget"});
    first.reset(); // submitted
    StateTracker second(report);
    EXPECT_EQ(firstBarrier(second), std::vector<std::string>{"all Present>RenderTarget"});
}

} // namespace
} // namespace orvane::gpu
