/*
 * Checks a cached shadow map for the sun that is split into pages on several levels of detail. An
 * update takes the camera, sun and casters and returns the pages to draw now, the page table for
 * the shader and counts of resident and cached pages. Drawn pages count as valid in later frames
 * once the caller confirms the submission, so update and confirm must alternate in that order. The
 * tests compare the sets of drawn pages across frames to see what caching, invalidation, the draw
 * budget and slot reuse do.
 */
#include "shadows/VirtualShadowMap.h"

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/rotate_vector.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

constexpr float kDistance = 50.0f;
const glm::vec3 kSunDown(0.0f, -1.0f, 0.0f); // light space: x = world x, y = world z

CameraView cameraLooking(const glm::vec3& eye, const glm::vec3& target, float fovDegrees = 60.0f, float aspect = 1.0f)
{
    // A look-at matrix goes from world to camera, so its inverse is the camera's world matrix. The
    // view must not be vertical, because world Y is the up vector.
    const glm::mat4 world = glm::inverse(glm::lookAtRH(eye, target, glm::vec3(0.0f, 1.0f, 0.0f)));
    return makeCameraView(world, fovDegrees, 0.05f, aspect);
}

CameraView defaultCamera()
{
    return cameraLooking({0.0f, 1.0f, 6.0f}, {0.0f, -5.0f, 0.0f});
}

using PageId = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // level, x, y

PageId pageOf(const VsmPageDraw& draw)
{
    // Page coordinates are the page's corner divided by its size. Flooring, unlike a cast, keeps
    // negative pages apart: with a size of 2, a corner at -2 gives page -1 and one at 0 gives page
    // 0.
    const float size = VirtualShadowMap::pageSize(draw.level);
    return {draw.level, static_cast<std::int32_t>(std::floor(draw.min.x / size)),
            static_cast<std::int32_t>(std::floor(draw.min.y / size))};
}

std::set<PageId> pagesOf(const VsmFrame& frame)
{
    std::set<PageId> pages;
    for (const VsmPageDraw& draw : frame.pageDraws) {
        pages.insert(pageOf(draw));
    }
    return pages;
}

struct LightRect {
    glm::vec2 min;
    glm::vec2 max;
};

// The light-space rectangle of a box under the straight-down sun.
LightRect boxFootprint(const glm::vec3& centre, float halfExtent)
{
    return {{centre.x - halfExtent, centre.z - halfExtent}, {centre.x + halfExtent, centre.z + halfExtent}};
}

// Edges are inclusive, so a page that merely shares an edge with the rectangle counts as touched.
// The expected sets below depend on the map using the same rule.
bool pageTouches(const VsmPageDraw& draw, const LightRect& rect)
{
    return draw.min.x <= rect.max.x && draw.max.x >= rect.min.x && draw.min.y <= rect.max.y && draw.max.y >= rect.min.y;
}

VsmCaster boxCaster(std::uint64_t id, const glm::vec3& centre, std::uint64_t hash = 1, bool dynamic = false)
{
    // The half extent of 0.5 must match the value given to `boxFootprint` in the expected
    // rectangles.
    return VsmCaster{id, centre, glm::vec3(0.5f), hash, dynamic};
}

// Draws everything the view needs and confirms it, as a submitted first frame does.
VsmFrame settle(VirtualShadowMap& map, const CameraView& view, const std::vector<VsmCaster>& casters,
                const glm::vec3& sun = kSunDown, float distance = kDistance)
{
    // A budget of 0 means no limit, so the returned frame lists all the pages the view lacks. With
    // a new map that is the full set of resident pages.
    VsmFrame frame = map.update(view, sun, distance, casters, 0);
    map.confirmSubmitted();
    return frame;
}

std::size_t tableEntries(const VsmFrame& frame)
{
    std::size_t entries = 0;
    // A table texel is four floats, and the fourth is 1 when the page can be read, so the loop
    // starts at 3 and steps by 4.
    for (std::size_t i = 3; i < frame.pageTable.size(); i += 4) {
        entries += frame.pageTable[i] == 1.0f ? 1u : 0u;
    }
    return entries;
}

TEST(VirtualShadowMapTest, BudgetDrawsCoarsestPagesFirstAndTheRestInLaterFrames)
{
    VirtualShadowMap map;
    const CameraView view = defaultCamera();
    std::vector<VsmPageDraw> drawn;
    std::vector<VsmFrame> frames;
    // Ten frames of 256 draws are enough to finish the view, and the last frames must then find
    // nothing left to draw.
    for (int f = 0; f < 10; ++f) {
        frames.push_back(map.update(view, kSunDown, kDistance, {}, 256));
        map.confirmSubmitted();
        drawn.insert(drawn.end(), frames.back().pageDraws.begin(), frames.back().pageDraws.end());
    }
    const VsmFrame& first = frames.front();
    ASSERT_GT(first.residentPages, 256u) << "the view must need more pages than one frame's budget";
    EXPECT_EQ(first.pageDraws.size(), 256u);
    // A page is counted as resident as soon as the view needs it, but enters the table only once
    // it is drawn. Until then a shader can tell from the table that it is not there.
    EXPECT_EQ(tableEntries(first), 256u) << "pages still waiting have no page-table entry";
    EXPECT_EQ(first.pageTable.size(), static_cast<std::size_t>(first.levelCount) * kVsmPageTableFloatsPerLevel);
    for (std::size_t i = 0; i < first.pageDraws.size(); ++i) {
        EXPECT_EQ(first.pageDraws[i].slot, i) << "the first frame takes slots from 0 up";
    }
    EXPECT_EQ(frames[1].cachedPages, 256u);
    // The order is checked across frame borders too: the level never rises from one draw to the
    // next, so a coarse shadow is available before finer ones arrive.
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        ASSERT_LE(drawn[i].level, drawn[i - 1].level) << "draw " << i << " came before a coarser page";
    }
    EXPECT_EQ(drawn.size(), first.residentPages) << "every needed page drawn once";
    // A set drops duplicates, so 256 entries prove that no page was drawn twice in the frame.
    EXPECT_EQ(pagesOf(frames.front()).size(), 256u);

    const VsmFrame& still = frames.back();
    EXPECT_TRUE(still.pageDraws.empty()) << "a still scene and camera draw nothing";
    EXPECT_FALSE(still.invalidated);
    EXPECT_EQ(still.cachedPages, still.residentPages);
    // With nothing drawn or moved, the table must stay the same from one frame to the next.
    EXPECT_EQ(still.pageTable, frames[frames.size() - 2].pageTable);
}

TEST(VirtualShadowMapTest, PageTableHoldsEveryDrawnPageAtItsWrappedTexel)
{
    VirtualShadowMap map;
    const VsmFrame frame = settle(map, defaultCamera(), {});
    ASSERT_FALSE(frame.pageDraws.empty());
    EXPECT_EQ(tableEntries(frame), frame.residentPages) << "a page drawn this frame is readable in this frame";
    bool sawMinusOne = false;
    for (const VsmPageDraw& draw : frame.pageDraws) {
        const auto [level, x, y] = pageOf(draw);
        // The remainder in C++ keeps the sign, so 16 is added before a second remainder. For x =
        // -1 this gives -1 + 16 = 15, the last column.
        const std::int32_t column = ((x % 16) + 16) % 16;
        // Each level owns 16 rows of the table, one below the other. Level 2 with y = -1 lands in
        // row 2 x 16 + 15 = 47.
        const std::int32_t row = level * 16 + ((y % 16) + 16) % 16;
        const float* texel = &frame.pageTable[static_cast<std::size_t>(row * 16 + column) * 4];
        // The texel stores the slot and the unwrapped page coordinates. Pages 16 apart share a
        // texel, and the stored coordinates tell which of them it holds.
        EXPECT_EQ(texel[0], static_cast<float>(draw.slot));
        EXPECT_EQ(texel[1], static_cast<float>(x));
        EXPECT_EQ(texel[2], static_cast<float>(y));
        EXPECT_EQ(texel[3], 1.0f);
        // Clip space is 2 wide, so this scale makes one page fill its whole slot.
        EXPECT_FLOAT_EQ(draw.scale, 2.0f / VirtualShadowMap::pageSize(level));
        if (x == -1) {
            sawMinusOne = true;
            EXPECT_EQ(column, 15);
        }
    }
    EXPECT_TRUE(sawMinusOne) << "the camera at x = 0 needs pages on both sides";
}

TEST(VirtualShadowMapTest, LevelCountFollowsTheShadowDistance)
{
    const CameraView view = defaultCamera();
    const float t = std::tan(view.fovY * 0.5f);
    // The root is the distance to a corner of the square view at depth 1. For 60 degrees it is
    // about 1.29, which makes the coverage about 0.68.
    const float coverage = 0.875f / std::sqrt(2.0f * t * t + 1.0f);
    struct Case {
        float distance;
        std::int32_t levels;
    };
    // Level 0 reaches 4 x 0.68 = 2.7 units and each further level twice as far. A distance just
    // past 2.7 needs two levels and one just past 5.4 needs three. Zero still gives one level, and
    // huge distances stop at 12.
    const Case cases[] = {
        {0.0f, 1},    {4.0f * coverage * 0.99f, 1}, {4.0f * coverage * 1.01f, 2}, {8.0f * coverage * 1.01f, 3},
        {1.0e9f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        VirtualShadowMap map;
        const VsmFrame frame = map.update(view, kSunDown, c.distance, {}, 0);
        EXPECT_EQ(frame.levelCount, c.levels);
        EXPECT_FLOAT_EQ(frame.coverageFactor, coverage);
        EXPECT_EQ(frame.levelZeroHalfExtent, 4.0f);
        EXPECT_EQ(frame.pageTable.size(), static_cast<std::size_t>(c.levels) * kVsmPageTableFloatsPerLevel);
        EXPECT_GT(frame.residentPages, 0u);
    }
}

TEST(VirtualShadowMapTest, SunTurnsAndDepthStepsRedrawEverythingOnlyPastTheirThresholds)
{
    const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, -1.0f, 0.2f));
    // The axis is perpendicular to the sun, so the dot product of the old and new directions is
    // exactly the cosine of the turn.
    const glm::vec3 axis = glm::normalize(glm::cross(sun, glm::vec3(1.0f, 0.0f, 0.0f)));
    const glm::vec3 lift = -sun; // moves the camera along the light, which keeps its light-space footprint
    struct Case {
        const char* name;
        float turn; // radians
        float rise; // world units along the light
        bool redraws;
    };
    // The cosine of 0.0005 is about 0.99999988, above the limit, and that of 0.003 is about
    // 0.9999955, below it. The eye starts about 1.1 units along the light; a rise of 10 takes it
    // to -8.9 and one of 20 to -18.9, and only the second counts as a new depth step.
    const Case cases[] = {
        {"turn with dot above 0.999999", 0.0005f, 0.0f, false},
        {"turn with dot below 0.999999", 0.003f, 0.0f, true},
        {"move within one 32-unit depth step", 0.0f, 10.0f, false},
        {"move across a 32-unit depth step", 0.0f, 20.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualShadowMap map;
        const glm::vec3 eye(0.0f, 0.0f, 6.0f);
        const glm::vec3 target(0.0f, -5.0f, 0.0f);
        const VsmFrame before = settle(map, cameraLooking(eye, target), {}, sun);
        // Eye and target rise together, so the viewing direction stays the same and the depth
        // along the light is what changes.
        const VsmFrame after = map.update(cameraLooking(eye + lift * c.rise, target + lift * c.rise),
                                          glm::rotate(sun, c.turn, axis), kDistance, {}, 0);
        EXPECT_EQ(after.invalidated, c.redraws);
        EXPECT_EQ(after.pageDraws.size(), c.redraws ? after.residentPages : 0u);
        EXPECT_EQ(after.cachedPages, c.redraws ? 0u : before.residentPages);
    }
}

TEST(VirtualShadowMapTest, CameraMovesDrawOnlyPagesNewToTheView)
{
    VirtualShadowMap map;
    const VsmFrame before = settle(map, defaultCamera(), {});
    const std::set<PageId> resident = pagesOf(before);
    // Moving the camera 3.3 units sideways keeps its depth under the vertical sun, so the cache
    // stays valid. The two views overlap, which is why some pages must be reused.
    const VsmFrame after =
        map.update(cameraLooking({3.3f, 1.0f, 6.0f}, {3.3f, -5.0f, 0.0f}), kSunDown, kDistance, {}, 0);
    EXPECT_FALSE(after.invalidated);
    ASSERT_FALSE(after.pageDraws.empty());
    EXPECT_GT(after.cachedPages, 0u);
    for (const VsmPageDraw& draw : after.pageDraws) {
        EXPECT_FALSE(resident.contains(pageOf(draw)));
    }
}

TEST(VirtualShadowMapTest, CasterChangesRedrawThePagesUnderTheirOldAndNewFootprints)
{
    const glm::vec3 left(-2.0f, 0.0f, 0.0f);
    const glm::vec3 right(3.0f, 0.0f, 0.0f);
    // This caster never changes, so its pages must not be redrawn unless another caster's
    // rectangle touches them. It shows that a change stays local.
    const VsmCaster bystander = boxCaster(99, {0.0f, 0.0f, -6.0f});
    struct Case {
        const char* name;
        std::vector<VsmCaster> before;
        std::vector<VsmCaster> after;
        std::vector<LightRect> redrawn;
    };
    // A moved caster needs both rectangles: the old pages still contain its shadow and the new
    // ones lack it. When two items share an id, the redrawn area includes the gap between them,
    // even though one item's hash changed.
    const std::vector<Case> cases = {
        {"unchanged", {boxCaster(1, left)}, {boxCaster(1, left)}, {}},
        {"moved", {boxCaster(1, left)}, {boxCaster(1, right)}, {boxFootprint(left, 0.5f), boxFootprint(right, 0.5f)}},
        {"removed", {boxCaster(1, left)}, {}, {boxFootprint(left, 0.5f)}},
        {"added", {}, {boxCaster(1, right)}, {boxFootprint(right, 0.5f)}},
        // Large enough that its pages are found by walking every tracked page.
        {"large caster removed",
         {VsmCaster{1, glm::vec3(0.0f), glm::vec3(30.0f), 1, false}},
         {},
         {boxFootprint(glm::vec3(0.0f), 30.0f)}},
        {"changed in place", {boxCaster(1, left, 1)}, {boxCaster(1, left, 2)}, {boxFootprint(left, 0.5f)}},
        {"skinned", {boxCaster(1, left, 1, true)}, {boxCaster(1, left, 1, true)}, {boxFootprint(left, 0.5f)}},
        // Two items of one caster: one footprint spanning both, one hash over both.
        {"one caster of two items",
         {boxCaster(1, {-3.0f, 0.0f, 0.0f}), boxCaster(1, {3.0f, 0.0f, 0.0f})},
         {boxCaster(1, {-3.0f, 0.0f, 0.0f}), boxCaster(1, {3.0f, 0.0f, 0.0f}, 2)},
         {LightRect{{-3.5f, -0.5f}, {3.5f, 0.5f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualShadowMap map;
        std::vector<VsmCaster> before = c.before;
        std::vector<VsmCaster> after = c.after;
        before.push_back(bystander);
        after.push_back(bystander);
        // The first frame draws all resident pages, so its draw list also serves as the list of
        // page rectangles from which the expected set is picked.
        const VsmFrame first = settle(map, defaultCamera(), before);
        settle(map, defaultCamera(), before); // skinned casters draw again in every frame
        const VsmFrame frame = map.update(defaultCamera(), kSunDown, kDistance, after, 0);
        std::set<PageId> expected;
        for (const VsmPageDraw& draw : first.pageDraws) {
            for (const LightRect& rect : c.redrawn) {
                if (pageTouches(draw, rect)) {
                    expected.insert(pageOf(draw));
                }
            }
        }
        // Without this check a rectangle outside the view would give an empty expected set, and
        // the test would pass without proving anything.
        EXPECT_EQ(c.redrawn.empty(), expected.empty()) << "the footprints lie in view";
        EXPECT_EQ(pagesOf(frame), expected);
        EXPECT_FALSE(frame.invalidated);
    }
}

TEST(VirtualShadowMapTest, PagesAreValidOnlyOnceTheirFrameIsSubmitted)
{
    // The unreported case makes neither call. The next update must then treat the pending pages as
    // not drawn, just as after a discard.
    enum class Outcome { Submitted, Failed, Unreported };
    struct Case {
        const char* name;
        Outcome outcome;
        bool redrawn;
    };
    const Case cases[] = {
        {"submitted", Outcome::Submitted, false},
        {"recording or submission threw", Outcome::Failed, true},
        {"outcome never reported", Outcome::Unreported, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualShadowMap map;
        const std::vector<VsmCaster> casters = {boxCaster(1, {0.0f, 0.0f, 0.0f})};
        const VsmFrame first = map.update(defaultCamera(), kSunDown, kDistance, casters, 0);
        ASSERT_FALSE(first.pageDraws.empty());
        if (c.outcome == Outcome::Submitted) {
            map.confirmSubmitted();
        } else if (c.outcome == Outcome::Failed) {
            map.discardPending();
        }
        const VsmFrame next = map.update(defaultCamera(), kSunDown, kDistance, casters, 0);
        EXPECT_EQ(next.residentPages, first.residentPages);
        if (c.redrawn) {
            EXPECT_EQ(pagesOf(next), pagesOf(first));
            EXPECT_EQ(next.cachedPages, 0u);
        } else {
            EXPECT_TRUE(next.pageDraws.empty());
            EXPECT_EQ(next.cachedPages, next.residentPages);
        }
        // Whatever happened to the first frame, one confirmed update is enough to make the cache
        // valid again.
        map.confirmSubmitted();
        EXPECT_TRUE(map.update(defaultCamera(), kSunDown, kDistance, casters, 0).pageDraws.empty());
    }
}

TEST(VirtualShadowMapTest, FullPoolReusesTheLeastRecentlyUsedSlots)
{
    // Three places far apart, each needing its own pages; the first two fit the pool
    // together, the third only by taking slots.
    const auto viewAt = [](float x) { return cameraLooking({x, 1.0f, 6.0f}, {x, -5.0f, 0.0f}); };
    const float places[] = {0.0f, 10000.0f, 20000.0f};
    constexpr float kFar = 200.0f;
    VirtualShadowMap map;
    const VsmFrame a = settle(map, viewAt(places[0]), {}, kSunDown, kFar);
    const VsmFrame b = settle(map, viewAt(places[1]), {}, kSunDown, kFar);
    // These two limits give the test its meaning: if the first two places overflowed the pool, or
    // all three fitted, the draws below would say nothing about which slots are reused.
    ASSERT_LE(a.residentPages + b.residentPages, kVsmSlotCount);
    const VsmFrame c = settle(map, viewAt(places[2]), {}, kSunDown, kFar);
    ASSERT_GT(a.residentPages + b.residentPages + c.residentPages, kVsmSlotCount);
    // Nothing is cached at a place this far away, so each page it needs has to be drawn, some of
    // them into slots taken from the first place.
    EXPECT_EQ(c.residentPages, c.pageDraws.size());
    std::set<std::uint32_t> slots;
    for (const VsmPageDraw& draw : c.pageDraws) {
        slots.insert(draw.slot);
    }
    EXPECT_EQ(slots.size(), c.pageDraws.size()) << "no slot holds two pages";

    // Confirming is not needed here because nothing was drawn. This update does mark the second
    // place's pages as used again.
    const VsmFrame backToB = map.update(viewAt(places[1]), kSunDown, kFar, {}, 0);
    EXPECT_TRUE(backToB.pageDraws.empty()) << "the second place was used more recently than the first";
    EXPECT_EQ(backToB.cachedPages, b.residentPages);
    const VsmFrame backToA = map.update(viewAt(places[0]), kSunDown, kFar, {}, 0);
    // The number of pages lost equals the overflow. If each place needed 100 pages and the pool
    // had 250 slots, the third would use the 50 free slots and take 50 from the first, which then
    // redraws 300 - 250 = 50.
    EXPECT_EQ(backToA.pageDraws.size(), a.residentPages + b.residentPages + c.residentPages - kVsmSlotCount);
}

} // namespace
} // namespace orvane::render
