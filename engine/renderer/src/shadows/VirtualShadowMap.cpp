/*
 * Keeps sun shadow pages in a pool of slots across frames and works out which ones each frame must
 * draw. update runs in a fixed order: settle the light axes and depth range, invalidate pages
 * under changed casters, collect the pages the camera needs, give them slots, then write the page
 * table. tracked_ maps a page key to its slot and validity; invalidation clears only the validity,
 * so a page keeps its slot until takeSlot evicts it. Drawn pages wait in pending_, and
 * confirmSubmitted must run before the next update for them to count as cached.
 */
#include "VirtualShadowMap.h"
#include "ShadowSpace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

// Sixteen such pages span 8 units, twice kVsmLevelZeroHalfExtent, so the two values must change
// together.
constexpr float kVsmLevelZeroPageSize = 0.5f; // 8 texels of 1/16 world unit
// A smaller turn of the sun keeps the cached pages.
constexpr float kVsmSunTurnDot = 0.999999f;
// The depth range follows the camera in steps of this many world units.
constexpr float kVsmDepthStep = 32.0f;
constexpr float kVsmMinHalfRange = 64.0f;
constexpr float kVsmDepthMargin = 150.0f;
// Part of the frustum slice's reach that a level must cover.
constexpr float kVsmCoverage = 0.875f;
// Pages are grown by this part of their size before the frustum test.
constexpr float kVsmPageMargin = 0.05f;
constexpr float kVsmMinNear = 0.01f;
constexpr std::uint64_t kVsmHashStep = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kVsmCoordinateMask = 0x3FFFFFFFull;
// Cells beyond this (a camera thousands of kilometres out) are clamped, so the window
// arithmetic and the page keys stay in range.
constexpr double kVsmCellLimit = double(1 << 28);

struct VsmNeededPage {
    std::int32_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    float distance = 0.0f; // from the page centre to the camera, in light space
};

// Floors instead of truncating, so -0.2 with size 0.5 falls in cell -1, not 0. A quotient that is
// not finite gives cell 0, as it has no integer value to cast to.
std::int32_t vsmCell(float coordinate, float size)
{
    const double cell = std::floor(static_cast<double>(coordinate) / size);
    return std::isfinite(cell) ? static_cast<std::int32_t>(std::clamp(cell, -kVsmCellLimit, kVsmCellLimit)) : 0;
}

// The non-negative remainder: page -1 lies in column 15.
std::int32_t vsmWrap(std::int32_t value)
{
    const std::int32_t r = value % kVsmLevelPages;
    return r < 0 ? r + kVsmLevelPages : r;
}

// Twice the signed area of the triangle o, a, b: positive for a left turn, 0 for collinear or
// repeated points. (0, 0), (1, 0), (1, 1) gives 1.
float vsmTurn(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise, collinear points dropped (monotone chain); fewer
// than three points come back as they are.
std::vector<glm::vec2> vsmConvexHull(std::vector<glm::vec2> points)
{
    if (points.size() < 3) {
        return points;
    }
    std::sort(points.begin(), points.end(),
              [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<glm::vec2> hull(2 * points.size());
    std::size_t k = 0;
    for (const glm::vec2& p : points) {
        while (k >= 2 && vsmTurn(hull[k - 2], hull[k - 1], p) <= 0.0f) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back may not pop points of the finished lower chain, which ends at the rightmost
    // point.
    const std::size_t lower = k + 1;
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        while (k >= lower && vsmTurn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The upper chain ends on the first point again, so that repeat is cut.
    hull.resize(k - 1);
    return hull;
}

// Whether the square [lo, hi] overlaps the hull: its bounding box first, then no
// hull edge may have the whole square on its outer side.
bool vsmSquareMeetsHull(const glm::vec2& lo, const glm::vec2& hi, const std::vector<glm::vec2>& hull,
                        const glm::vec2& hullMin, const glm::vec2& hullMax)
{
    if (hi.x < hullMin.x || lo.x > hullMax.x || hi.y < hullMin.y || lo.y > hullMax.y) {
        return false;
    }
    const std::array<glm::vec2, 4> corners{lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)};
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const glm::vec2& a = hull[i];
        const glm::vec2& b = hull[(i + 1) % hull.size()];
        // This is vsmTurn(a, b, c) with its sign flipped: positive means right of the edge, which
        // is outside a counter-clockwise hull. A corner on the edge gives 0, so a square that only
        // touches still counts.
        const bool outside = std::all_of(corners.begin(), corners.end(), [&](const glm::vec2& c) {
            return (c.y - a.y) * (a.x - b.x) + (c.x - a.x) * (b.y - a.y) > 0.0f;
        });
        if (outside) {
            return false;
        }
    }
    return true;
}

// A zero or non-finite direction becomes straight down, so the light axes built from it stay
// finite.
glm::vec3 vsmSunDirection(const glm::vec3& sunDirection)
{
    const float length = glm::length(sunDirection);
    return std::isfinite(length) && length > 0.0f ? sunDirection / length : glm::vec3(0.0f, -1.0f, 0.0f);
}

} // namespace

float VirtualShadowMap::pageSize(int level)
{
    return std::ldexp(kVsmLevelZeroPageSize, level);
}

std::uint64_t VirtualShadowMap::pageKey(int level, int x, int y)
{
    const auto levelBits = static_cast<std::uint64_t>(static_cast<std::int64_t>(level));
    const std::uint64_t xBits = static_cast<std::uint32_t>(x) & kVsmCoordinateMask;
    const std::uint64_t yBits = static_cast<std::uint32_t>(y) & kVsmCoordinateMask;
    // The level starts at bit 60, x takes bits 30 to 59 and y bits 0 to 29. Clamped cells fit in
    // 30 bits even when negative: -1 becomes 0x3FFFFFFF and stays distinct.
    return ((levelBits << 30 | xBits) << 30) | yBits;
}

VsmFrame VirtualShadowMap::update(const CameraView& view, const glm::vec3& sunDirection, float distance,
                                  std::span<const VsmCaster> casters, unsigned budget)
{
    ++frame_;
    pending_.clear(); // a frame neither confirmed nor discarded was not submitted
    VsmFrame result;

    // True only on the first update: afterwards each slot is either free or held by a tracked
    // page.
    if (freeSlots_.empty() && tracked_.empty()) {
        // Taken from the back: slot 0 first.
        for (std::uint32_t s = kVsmSlotCount; s-- > 0;) {
            freeSlots_.push_back(s);
        }
    }

    const glm::vec3 d = vsmSunDirection(sunDirection);
    // The comparison is with the direction last adopted, not last frame's, so the small turns of a
    // slow sun add up until they pass the threshold.
    if (!initialised_ || glm::dot(d, direction_) < kVsmSunTurnDot) {
        direction_ = d;
        right_ = glm::normalize(glm::cross(shadowViewUp(d), d));
        up_ = glm::cross(d, right_);
        invalidateAll();
        // These footprints were measured along the old axes and cannot be compared with new ones.
        casters_.clear();
        result.invalidated = true;
    }

    const glm::mat4 camera = glm::inverse(view.view);
    const glm::vec3 position(camera[3]);
    const float halfRange = std::max(kVsmMinHalfRange, 2.0f * distance) + kVsmDepthMargin;
    // The range is centred on the camera's light depth rounded to 32 units. Depth 100 and distance
    // 100 give a half range of 350 and an origin of 96 - 350 = -254.
    const float origin = std::round(glm::dot(direction_, position) / kVsmDepthStep) * kVsmDepthStep - halfRange;
    // Cached depths were written with the old origin and scale, so a change of either makes them
    // all unusable.
    if (!initialised_ || origin != depthOrigin_ || halfRange != halfRange_) {
        depthOrigin_ = origin;
        halfRange_ = halfRange;
        invalidateAll();
        result.invalidated = true;
    }
    initialised_ = true;

    result.lightRotation = glm::transpose(
        glm::mat4(glm::vec4(right_, 0.0f), glm::vec4(up_, 0.0f), glm::vec4(direction_, 0.0f), glm::vec4(0, 0, 0, 1)));
    result.depthOrigin = depthOrigin_;
    result.depthScale = 1.0f / (2.0f * halfRange_);

    const float t = std::tan(view.fovY * 0.5f);
    const float a = view.aspect;
    // The root is the length of a frustum corner ray per unit of view distance. The window is
    // aligned to the camera's cell, so it is sure to reach only 7 of its 8 pages on the upper
    // side, which is the 0.875. A 90 degree field of view with aspect 1 gives 0.875 / 1.732 =
    // 0.505.
    result.coverageFactor = kVsmCoverage / std::sqrt((a * a + 1.0f) * t * t + 1.0f);
    result.levelZeroHalfExtent = kVsmLevelZeroHalfExtent;
    result.levelCount = 1;
    // With a factor of 0.505 and distance 100, level 0 reaches 2.02 units and seven levels are
    // used, as 2.02 * 64 = 129 is the first reach past 100.
    while (result.levelCount < kVsmMaxLevels &&
           distance > std::ldexp(kVsmLevelZeroHalfExtent * result.coverageFactor, result.levelCount - 1)) {
        ++result.levelCount;
    }

    // Needs the settled axes for the footprints, and must precede the choice of draws so that
    // pages under changed casters are redrawn in this frame.
    invalidateCasterChanges(casters);

    // The pages the view needs, level by level.
    const glm::vec2 cameraLight(glm::dot(right_, position), glm::dot(up_, position));
    std::vector<VsmNeededPage> needed;
    std::vector<glm::vec2> corners;
    for (std::int32_t level = 0; level < result.levelCount; ++level) {
        const float size = pageSize(level);
        const float reach = std::ldexp(kVsmLevelZeroHalfExtent * result.coverageFactor, level);
        const float near = std::max(view.nearPlane, kVsmMinNear);
        // The slice of each level starts at the near plane, so coarse levels also cover the ground
        // of the finer ones. The lower bound keeps the slice from collapsing when the distance is
        // tiny.
        const float far = std::max(2.0f * view.nearPlane, std::min(distance, reach));
        corners.clear();
        for (const glm::vec3& p : viewSliceCorners(view, camera, near, far)) {
            corners.emplace_back(glm::dot(right_, p), glm::dot(up_, p));
        }
        const std::vector<glm::vec2> hull = vsmConvexHull(corners);
        glm::vec2 hullMin(std::numeric_limits<float>::max());
        glm::vec2 hullMax(std::numeric_limits<float>::lowest());
        for (const glm::vec2& p : hull) {
            hullMin = glm::min(hullMin, p);
            hullMax = glm::max(hullMax, p);
        }
        const std::int32_t cellX = vsmCell(cameraLight.x, size);
        const std::int32_t cellY = vsmCell(cameraLight.y, size);
        const float margin = kVsmPageMargin * size;
        for (std::int32_t y = cellY - kVsmLevelPages / 2; y < cellY + kVsmLevelPages / 2; ++y) {
            for (std::int32_t x = cellX - kVsmLevelPages / 2; x < cellX + kVsmLevelPages / 2; ++x) {
                const glm::vec2 lo(static_cast<float>(x) * size, static_cast<float>(y) * size);
                if (vsmSquareMeetsHull(lo - margin, lo + size + margin, hull, hullMin, hullMax)) {
                    needed.push_back({level, x, y, glm::length(lo + 0.5f * size - cameraLight)});
                }
            }
        }
    }
    // When slots or budget run short, fine levels lose pages first, and within a level the
    // farthest ones.
    std::stable_sort(needed.begin(), needed.end(), [](const VsmNeededPage& p, const VsmNeededPage& q) {
        return p.level != q.level ? p.level > q.level : p.distance < q.distance;
    });
    // All marks must be set before the first slot is taken; otherwise takeSlot could evict a page
    // that comes later in this list.
    for (const VsmNeededPage& page : needed) {
        if (const auto it = tracked_.find(pageKey(page.level, page.x, page.y)); it != tracked_.end()) {
            it->second.lastUsed = frame_;
        }
    }

    // Slots and draws, most needed first.
    std::vector<std::uint64_t> evictable;
    std::size_t nextEvictable = 0;
    bool evictableCollected = false;
    for (const VsmNeededPage& page : needed) {
        const std::uint64_t key = pageKey(page.level, page.x, page.y);
        auto it = tracked_.find(key);
        if (it == tracked_.end()) {
            std::uint32_t slot = 0;
            if (!takeSlot(slot, evictable, nextEvictable, evictableCollected)) {
                continue; // no slot left: no page-table entry this frame
            }
            // takeSlot has already dropped the old owner, so the slot must be recorded here or it
            // would be lost. A drawnInFrame of 0 means never drawn, as frame_ is at least 1 by
            // now.
            it = tracked_.emplace(key, Tracked{slot, page.level, page.x, page.y, false, frame_, 0}).first;
        }
        Tracked& tracked = it->second;
        ++result.residentPages;
        // An invalid page beyond the budget keeps its slot but gets no draw and no page-table
        // entry; it competes again in the next update that needs it.
        if (tracked.valid) {
            ++result.cachedPages;
        } else if (budget == 0 || result.pageDraws.size() < budget) {
            const float size = pageSize(page.level);
            const glm::vec2 min(static_cast<float>(page.x) * size, static_cast<float>(page.y) * size);
            // Level 0 page (-1, 2) has min (-0.5, 1), centre (-0.25, 1.25) and scale 4, which
            // stretches the page to -1..1 around its centre.
            result.pageDraws.push_back(
                VsmPageDraw{tracked.slot, page.level, min + 0.5f * size, 2.0f / size, min, min + size});
            tracked.drawnInFrame = frame_;
            pending_.push_back(key);
        }
    }

    // The page table: this frame draws its pages before anything samples them, so
    // they are readable already in this frame.
    result.pageTable.assign(static_cast<std::size_t>(result.levelCount) * kVsmPageTableFloatsPerLevel, 0.0f);
    for (std::int32_t level = 0; level < result.levelCount; ++level) {
        const float size = pageSize(level);
        const std::int32_t cellX = vsmCell(cameraLight.x, size);
        const std::int32_t cellY = vsmCell(cameraLight.y, size);
        // Covers the whole window instead of the needed list, so cached pages outside the frustum
        // stay readable.
        for (std::int32_t y = cellY - kVsmLevelPages / 2; y < cellY + kVsmLevelPages / 2; ++y) {
            for (std::int32_t x = cellX - kVsmLevelPages / 2; x < cellX + kVsmLevelPages / 2; ++x) {
                const auto it = tracked_.find(pageKey(level, x, y));
                if (it == tracked_.end() || !(it->second.valid || it->second.drawnInFrame == frame_)) {
                    continue;
                }
                // Wrapping keeps a page at the same texel while the window moves, and 16
                // consecutive pages cannot collide. Level 2, page (-1, 3) goes to row 35, column
                // 15, texel 575.
                const std::size_t texel =
                    static_cast<std::size_t>(level * kVsmLevelPages + vsmWrap(y)) * kVsmLevelPages + vsmWrap(x);
                float* out = result.pageTable.data() + texel * 4;
                // The page coordinates go along with the slot because a wrapped position repeats
                // every 16 pages.
                out[0] = static_cast<float>(it->second.slot);
                out[1] = static_cast<float>(x);
                out[2] = static_cast<float>(y);
                out[3] = 1.0f;
            }
        }
    }
    return result;
}

void VirtualShadowMap::confirmSubmitted()
{
    for (const std::uint64_t key : pending_) {
        if (const auto it = tracked_.find(key); it != tracked_.end()) {
            it->second.valid = true;
        }
    }
    pending_.clear();
}

void VirtualShadowMap::discardPending()
{
    // The pages keep their slots but stay invalid; once the next update raises frame_,
    // drawnInFrame no longer admits them to the page table.
    pending_.clear();
}

void VirtualShadowMap::invalidateAll()
{
    for (auto& [key, page] : tracked_) {
        page.valid = false;
    }
    // Without this, a later confirmSubmitted would mark pages valid that were drawn before the
    // invalidation.
    pending_.clear();
}

// Hands out a free slot or evicts a page this frame does not need, and returns false when neither
// exists. The last three parameters are state shared by the calls of one update: the candidates
// are collected at the first shortage, then used up in order.
bool VirtualShadowMap::takeSlot(std::uint32_t& slot, std::vector<std::uint64_t>& evictable, std::size_t& nextEvictable,
                                bool& evictableCollected)
{
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        return true;
    }
    if (!evictableCollected) {
        // Pages this frame does not need, least recently used first.
        evictableCollected = true;
        for (const auto& [key, page] : tracked_) {
            if (page.lastUsed < frame_) {
                evictable.push_back(key);
            }
        }
        std::sort(evictable.begin(), evictable.end(), [this](std::uint64_t p, std::uint64_t q) {
            const std::uint64_t usedP = tracked_.at(p).lastUsed;
            const std::uint64_t usedQ = tracked_.at(q).lastUsed;
            // Equal ages are ordered by key, because the map's iteration order is unspecified.
            return usedP != usedQ ? usedP < usedQ : p < q;
        });
    }
    while (nextEvictable < evictable.size()) {
        const auto it = tracked_.find(evictable[nextEvictable++]);
        if (it != tracked_.end()) {
            slot = it->second.slot;
            tracked_.erase(it);
            return true;
        }
    }
    return false;
}

void VirtualShadowMap::invalidateCasterChanges(std::span<const VsmCaster> casters)
{
    CasterFootprints next(16);
    next.max_load_factor(1.0f);
    next.reserve(casters.size());
    for (const VsmCaster& caster : casters) {
        const glm::vec4 rect = lightSpaceFootprint(right_, up_, caster.centre, caster.halfExtents);
        const glm::vec2 min(rect.x, rect.y);
        const glm::vec2 max(rect.z, rect.w);
        const auto [it, inserted] = next.try_emplace(caster.id);
        Resident& footprint = it->second;
        if (inserted) {
            footprint.min = min;
            footprint.max = max;
        } else {
            footprint.min = glm::min(footprint.min, min);
            footprint.max = glm::max(footprint.max, max);
        }
        // The mix depends on order: the same items arriving in another sequence give another hash,
        // which counts as a change.
        footprint.hash ^= caster.stateHash + kVsmHashStep + (footprint.hash << 6) + (footprint.hash >> 2);
        footprint.dynamic = footprint.dynamic || caster.dynamic;
    }
    if (tracked_.empty()) {
        casters_ = std::move(next);
        return;
    }
    const PageBoxes boxes = trackedPageBoxes();
    for (const auto& [id, footprint] : next) {
        const auto previous = casters_.find(id);
        if (previous == casters_.end()) {
            invalidateRect(footprint.min, footprint.max, boxes);
            continue;
        }
        const Resident& old = previous->second;
        if (old.hash == footprint.hash && !footprint.dynamic && old.min == footprint.min && old.max == footprint.max) {
            continue;
        }
        // The old area must lose the shadow and the new one gain it, so both are invalidated.
        invalidateRect(old.min, old.max, boxes);
        invalidateRect(footprint.min, footprint.max, boxes);
    }
    for (const auto& [id, old] : casters_) {
        if (!next.contains(id)) {
            invalidateRect(old.min, old.max, boxes);
        }
    }
    // Replaced last, since both loops compare against the previous footprints.
    casters_ = std::move(next);
}

VirtualShadowMap::PageBoxes VirtualShadowMap::trackedPageBoxes() const
{
    PageBoxes boxes{};
    for (const auto& [key, page] : tracked_) {
        PageBox& box = boxes[static_cast<std::size_t>(page.level)];
        // A box that is still empty takes the first page as it is; merging with the defaults would
        // wrongly pull in page 0.
        if (box.x1 < box.x0) {
            box = {page.x, page.y, page.x, page.y};
        } else {
            box = {std::min(box.x0, page.x), std::min(box.y0, page.y), std::max(box.x1, page.x),
                   std::max(box.y1, page.y)};
        }
    }
    return boxes;
}

void VirtualShadowMap::invalidateRect(glm::vec2 min, glm::vec2 max, const PageBoxes& trackedBoxes)
{
    // Per level, the pages the rectangle touches where pages are tracked at all. A
    // small rectangle looks them up; a large one walks the tracked pages instead,
    // whichever visits fewer.
    PageBoxes ranges{};
    double lookups = 0.0;
    for (std::size_t level = 0; level < ranges.size(); ++level) {
        const PageBox& box = trackedBoxes[level];
        const double size = pageSize(static_cast<int>(level));
        // Touching counts: with size 0.5, a rectangle from 2.0 to 2.2 covers pages ceil(4) - 1 = 3
        // to floor(4.4) = 4, and page 3 ends exactly at 2.0. Clamping to the tracked box happens
        // in double, so a far-off rectangle cannot overflow the integer casts below.
        const double x0 = std::max(std::ceil(min.x / size) - 1.0, static_cast<double>(box.x0));
        const double x1 = std::min(std::floor(max.x / size), static_cast<double>(box.x1));
        const double y0 = std::max(std::ceil(min.y / size) - 1.0, static_cast<double>(box.y0));
        const double y1 = std::min(std::floor(max.y / size), static_cast<double>(box.y1));
        if (!(x0 <= x1 && y0 <= y1)) { // also when not a number
            continue;
        }
        ranges[level] = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                         static_cast<std::int32_t>(y1)};
        lookups += (x1 - x0 + 1.0) * (y1 - y0 + 1.0);
    }
    // A rectangle touching 40 page positions while 30 pages are tracked walks the 30. Both paths
    // use the same inclusive edges.
    if (lookups >= static_cast<double>(tracked_.size())) {
        for (auto& [key, page] : tracked_) {
            const float size = pageSize(page.level);
            if (page.valid && static_cast<float>(page.x) * size <= max.x &&
                static_cast<float>(page.x + 1) * size >= min.x && static_cast<float>(page.y) * size <= max.y &&
                static_cast<float>(page.y + 1) * size >= min.y) {
                page.valid = false;
            }
        }
        return;
    }
    for (std::size_t level = 0; level < ranges.size(); ++level) {
        const PageBox& r = ranges[level];
        for (std::int32_t y = r.y0; y <= r.y1; ++y) {
            for (std::int32_t x = r.x0; x <= r.x1; ++x) {
                // The tracked box can have gaps, so a missing key is normal here.
                if (const auto it = tracked_.find(pageKey(static_cast<int>(level), x, y)); it != tracked_.end()) {
                    it->second.valid = false;
                }
            }
        }
    }
}

} // namespace orvane::render
