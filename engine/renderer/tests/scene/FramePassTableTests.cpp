/*
 * Checks which rows of framePassTable() run for hand-filled FramePassConditions, and in what
 * order, without rendering anything. The tests copy a set of conditions, change a few fields and
 * compare the resulting list of pass names with the expected one. Because whole lists are
 * compared, an extra, missing or misplaced pass fails just as a wrong condition does. A new row in
 * the table therefore has to be added to the expected lists wherever its condition holds.
 */
#include "scene/FramePassTable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::render {
namespace {

// Walks the table in its own order and keeps the names of the rows whose condition holds, so the
// result shows both the selection and the order of the passes.
std::vector<std::string> passesFor(const FramePassConditions& conditions)
{
    std::vector<std::string> names;
    for (const FramePassRow& row : framePassTable()) {
        if (row.runs(conditions)) {
            names.emplace_back(row.name);
        }
    }
    return names;
}

TEST(FramePassTable, ListsThePassesInFrameOrderUnderTheirConditions)
{
    // The baseline that the cases below copy. Fields not set here keep their defaults, and with
    // those defaults SSAO, Bloom and FXAA still run.
    FramePassConditions all;
    all.visibleDraws = 1;
    all.width = 64;
    all.height = 64;
    all.particleVertices = 6;
    all.bloomIntensity = 0.5f;
    all.overlayVertices = 3;
    all.sprites = true;
    EXPECT_EQ(passesFor(all), (std::vector<std::string>{"DepthPrepass", "SSAO", "Sky", "Opaque", "Particles", "Bloom",
                                                        "Tonemap", "FXAA", "Overlay", "Sprites"}));

    FramePassConditions shadowed = all;
    shadowed.sunCascades = true;
    shadowed.localShadowViews = 1;
    std::vector<std::string> shadowPassesFirst{"SunShadow", "LocalShadows"};
    // Shadow passes are expected strictly in front of the unchanged baseline list, so it is
    // computed once and appended to both shadow variants.
    const std::vector<std::string> unshadowed = passesFor(all);
    shadowPassesFirst.insert(shadowPassesFirst.end(), unshadowed.begin(), unshadowed.end());
    EXPECT_EQ(passesFor(shadowed), shadowPassesFirst);

    FramePassConditions virtualShadows = shadowed;
    // localShadowViews is still 1 from the copy, so just the sun's pass changes: the page table
    // pass takes the place of SunShadow, ahead of LocalShadows.
    virtualShadows.sunCascades = false;
    virtualShadows.virtualShadows = true;
    std::vector<std::string> virtualPassesFirst{"VirtualShadowPageTable", "LocalShadows"};
    virtualPassesFirst.insert(virtualPassesFirst.end(), unshadowed.begin(), unshadowed.end());
    EXPECT_EQ(passesFor(virtualShadows), virtualPassesFirst);

    FramePassConditions emptyScene = all;
    // Without visible draws SSAO drops out, but DepthPrepass and Opaque are still expected.
    emptyScene.visibleDraws = 0;
    emptyScene.particleVertices = 0;
    EXPECT_EQ(passesFor(emptyScene), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Bloom", "Tonemap",
                                                               "FXAA", "Overlay", "Sprites"}));

    FramePassConditions narrow = all;
    // SSAO disappears here although visibleDraws is still 1 and ssao has not been switched off.
    narrow.width = 7;
    narrow.height = 100;
    narrow.particleVertices = 0;
    narrow.bloomIntensity = 0.0f;
    narrow.fxaa = false;
    narrow.overlayVertices = 0;
    narrow.sprites = false;
    EXPECT_EQ(passesFor(narrow), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Tonemap"}));

    FramePassConditions switchedOff = all;
    // The intensity is still 0.5 and there is still a visible draw, so the two flags alone must
    // stop these passes.
    switchedOff.ssao = false;
    switchedOff.bloom = false;
    EXPECT_EQ(passesFor(switchedOff), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Particles", "Tonemap",
                                                                "FXAA", "Overlay", "Sprites"}));

    // The HUD comes last, after the overlay and the sprites.
    FramePassConditions withHud = all;
    withHud.hud = true;
    std::vector<std::string> hudLast = passesFor(all);
    hudLast.push_back("HUD");
    EXPECT_EQ(passesFor(withHud), hudLast);
}

TEST(FramePassTable, SunShaftsAndDepthOfFieldRunBetweenTheOpaquePassAndBloom)
{
    FramePassConditions base;
    base.width = 64;
    base.height = 64;
    base.bloomIntensity = 0.5f;
    base.fxaa = false;
    struct Case {
        const char* name;
        float intensity, fade, blur;
        std::vector<std::string> middle;
    };
    // Shafts need both an intensity and a fade above zero, so either one at 0 drops the pass. The
    // blur limit is exclusive: 0.5 adds nothing, 0.51 adds DepthOfField.
    const std::vector<Case> cases{
        {"neither", 0.0f, 0.0f, 0.0f, {}},
        {"shafts with the sun in view", 0.8f, 1.0f, 0.0f, {"SunShafts"}},
        {"shafts faded out", 0.8f, 0.0f, 0.0f, {}},
        {"no shaft intensity", 0.0f, 1.0f, 0.0f, {}},
        {"blur of half a pixel", 0.0f, 0.0f, 0.5f, {}},
        {"blur just above half a pixel", 0.0f, 0.0f, 0.51f, {"DepthOfField"}},
        {"both", 0.3f, 0.5f, 32.0f, {"SunShafts", "DepthOfField"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePassConditions conditions = base;
        conditions.sunShaftIntensity = c.intensity;
        conditions.sunShaftFade = c.fade;
        conditions.depthOfFieldBlur = c.blur;
        std::vector<std::string> expected{"DepthPrepass", "Sky", "Opaque"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.insert(expected.end(), {"Bloom", "Tonemap"});
        EXPECT_EQ(passesFor(conditions), expected);
    }
}

TEST(FramePassTable, RunsTheOverlayLastWhenItHasVertices)
{
    FramePassConditions conditions;
    conditions.width = 64;
    conditions.height = 64;
    // FXAA is on by default and has to be switched off to keep it out of the lists. Bloom needs no
    // such line, as the default conditions do not run it.
    conditions.fxaa = false;
    EXPECT_EQ(passesFor(conditions), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Tonemap"}));
    conditions.overlayVertices = 3;
    EXPECT_EQ(passesFor(conditions), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Tonemap", "Overlay"}));
}

} // namespace
} // namespace orvane::render
