#pragma once

// The sun's virtual shadow map on the CPU: which pages of a clipmap around the camera
// the view needs, which slot of the persistent 4096 x 4096 page pool holds each, which
// of them must be drawn (again) this frame, and the page table the shaders read.
//
// Levels are windows of 16 x 16 square pages centred on the camera, each level's
// pages twice the size of the level below (level 0 pages are 0.5 world units wide).
// A drawn page stays cached until a caster over it changes, the sun turns, the depth
// range moves by a 32-unit step, or its slot is taken by a page needed more.
//
// Pages become valid only once the frame that draws them has been submitted: `update`
// hands this frame's page draws out as pending, `confirmSubmitted` marks them valid,
// and `discardPending` (the frame was not submitted) leaves them to be drawn again by
// the next frame. An update that finds pending pages neither confirmed nor discarded
// treats them as discarded.
//
// Not thread-safe: one owner (the scene renderer) calls it on the frame-building thread.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/renderer/Export.h>

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

inline constexpr std::uint32_t kVsmPoolSize = 4096; // texels per side of the pool
inline constexpr std::uint32_t kVsmPageTexels = 128; // texels per side of a page
inline constexpr std::uint32_t kVsmPoolPagesPerRow = kVsmPoolSize / kVsmPageTexels;
inline constexpr std::uint32_t kVsmSlotCount = kVsmPoolPagesPerRow * kVsmPoolPagesPerRow;
inline constexpr std::int32_t kVsmLevelPages = 16; // pages per side of one level's window
static_assert(std::has_single_bit(static_cast<std::uint32_t>(kVsmLevelPages)) &&
                  std::has_single_bit(kVsmPoolPagesPerRow),
              "the shaders take page and slot numbers apart with masks and shifts");
inline constexpr std::int32_t kVsmMaxLevels = 12;
inline constexpr float kVsmLevelZeroHalfExtent = 4.0f;
// Page table texture: one 16 x 16 block of RGBA32F texels per level, levels stacked.
inline constexpr std::uint32_t kVsmPageTableWidth = kVsmLevelPages;
inline constexpr std::uint32_t kVsmPageTableHeight = kVsmLevelPages * kVsmMaxLevels;
inline constexpr std::size_t kVsmPageTableFloatsPerLevel = kVsmLevelPages * kVsmLevelPages * 4;

// One shadow-caster item of the frame.
struct VsmCaster {
    std::uint64_t id = 0; // the caster (entity); items of one caster share it
    glm::vec3 centre{0.0f}; // world bounds
    glm::vec3 halfExtents{0.0f};
    std::uint64_t stateHash = 0;
    bool dynamic = false; // skinned: its pages are drawn again every frame
};

// One page to draw this frame into pool slot `slot`.
struct VsmPageDraw {
    std::uint32_t slot = 0;
    std::int32_t level = 0;
    glm::vec2 centre{0.0f}; // in light space
    float scale = 0.0f; // 2 / page size
    glm::vec2 min{0.0f}; // the page's square in light space
    glm::vec2 max{0.0f};
};

// What one update hands to the frame.
struct VsmFrame {
    // Rows right, up and the sun direction: world to light space.
    glm::mat4 lightRotation{1.0f};
    float depthOrigin = 0.0f; // light-space depth z maps to (z - depthOrigin) * depthScale
    float depthScale = 1.0f;
    std::int32_t levelCount = 0;
    float levelZeroHalfExtent = 0.0f;
    float coverageFactor = 0.0f;
    std::vector<VsmPageDraw> pageDraws; // pending until the frame is confirmed submitted
    // levelCount x 256 texels of (slot, x, y, 1) for a page the shaders may read, else 0
    std::vector<float> pageTable;
    std::uint32_t residentPages = 0; // needed pages holding a slot
    std::uint32_t cachedPages = 0; // among them, those drawn by an earlier frame
    bool invalidated = false; // the whole cache was invalidated this frame
};

class ORVANE_RENDERER_API VirtualShadowMap {
public:
    VirtualShadowMap() = default;

    // `distance` is the shadow distance; `budget` the most pages drawn this frame
    // (0: no limit). Coarse levels and, within a level, pages near the camera come first.
    VsmFrame update(const CameraView& view, const glm::vec3& sunDirection, float distance,
                    std::span<const VsmCaster> casters, unsigned budget);

    // The frame of the last update was submitted: its page draws become valid.
    void confirmSubmitted();
    // The frame of the last update was not submitted: its pages stay to be drawn.
    void discardPending();

    // Every tracked page must be drawn again when next needed.
    void invalidateAll();

    static float pageSize(int level);
    static std::uint64_t pageKey(int level, int x, int y);
    static unsigned poolSize() { return kVsmPoolSize; }

private:
    struct Tracked {
        std::uint32_t slot = 0;
        std::int32_t level = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool valid = false;
        std::uint64_t lastUsed = 0; // frame number
        std::uint64_t drawnInFrame = 0; // the frame that last drew it, confirmed or not
    };
    struct Resident {
        std::uint64_t hash = 0;
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        bool dynamic = false;
    };
    using CasterFootprints = std::unordered_map<std::uint64_t, Resident>;
    // Inclusive page coordinates; empty when x1 < x0.
    struct PageBox {
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = -1;
        std::int32_t y1 = -1;
    };
    using PageBoxes = std::array<PageBox, kVsmMaxLevels>;

    // Per level, the box around the tracked pages.
    PageBoxes trackedPageBoxes() const;
    void invalidateRect(glm::vec2 min, glm::vec2 max, const PageBoxes& trackedBoxes);
    void invalidateCasterChanges(std::span<const VsmCaster> casters);
    bool takeSlot(std::uint32_t& slot, std::vector<std::uint64_t>& evictable, std::size_t& nextEvictable,
                  bool& evictableCollected);

    std::unordered_map<std::uint64_t, Tracked> tracked_;
    std::vector<std::uint32_t> freeSlots_;
    CasterFootprints casters_;
    std::vector<std::uint64_t> pending_; // keys of the pages drawn by the last update
    glm::vec3 direction_{0.0f};
    glm::vec3 right_{1.0f, 0.0f, 0.0f};
    glm::vec3 up_{0.0f, 1.0f, 0.0f};
    float depthOrigin_ = 0.0f;
    float halfRange_ = 0.0f;
    std::uint64_t frame_ = 0;
    bool initialised_ = false;
};

} // namespace orvane::render
