/*
 * Checks which rows of the frame pass table run for given conditions, and in what order. A helper
 * asks each row's predicate and keeps the names in table order, so one comparison covers both
 * selection and sequence. Each scenario copies a base in which the listed passes all run and then
 * changes a few fields.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/passes/FramePasses.h>

namespace orvane::render {
namespace {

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
    FramePassConditions all;
    all.visibleDraws = 1;
    all.width = 64;
    all.height = 64;
    all.bloomIntensity = 0.5f;
    EXPECT_EQ(passesFor(all),
        (std::vector<std::string>{"DepthPrepass", "SSAO", "Sky", "Opaque", "Bloom", "Tonemap", "FXAA"}));

    FramePassConditions emptyScene = all;
    emptyScene.visibleDraws = 0;
    EXPECT_EQ(passesFor(emptyScene),
        (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Bloom", "Tonemap", "FXAA"}));

    // A width of 7 is enough to drop SSAO although the height is 100: both sides must be large
    // enough.
    FramePassConditions narrow = all;
    narrow.width = 7;
    narrow.height = 100;
    narrow.bloomIntensity = 0.0f;
    narrow.fxaa = false;
    EXPECT_EQ(passesFor(narrow), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Tonemap"}));

    FramePassConditions switchedOff = all;
    switchedOff.ssao = false;
    switchedOff.bloom = false;
    EXPECT_EQ(passesFor(switchedOff), (std::vector<std::string>{"DepthPrepass", "Sky", "Opaque", "Tonemap", "FXAA"}));
}

} // namespace
} // namespace orvane::render
