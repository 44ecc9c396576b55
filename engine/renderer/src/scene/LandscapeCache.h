#pragma once

// Terrain and foliage draw data kept across frames: per terrain or foliage entity
// the surface settings it is drawn with and, for foliage, the instance matrices and
// the content key they were built from. Entries are found by entity, scene and kind,
// stamped with the frame they were last used in, and dropped once unused for
// kLandscapeEntryFrames frames. Entries and their members keep their addresses while
// they exist. Main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/renderer/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>
#include <orvane/scene/RenderingComponents.h>

namespace orvane::render {

inline constexpr std::uint64_t kLandscapeEntryFrames = 300;

struct LandscapeEntry {
    std::uint64_t contentKey = 0; // of the content the foliage instances were built from
    MeshRendererComponent meshRenderer; // the settings the landscape is drawn with
    std::vector<glm::mat4> instances; // foliage instance world matrices
    std::uint64_t lastUsedFrame = 0;
};

enum class LandscapeKind : std::uint64_t {
    Terrain = 1,
    Foliage = 2,
};

class ORVANE_RENDERER_API LandscapeCache {
public:
    // entity x 4 XOR (scene address x 0x9e3779b97f4a7c15) XOR kind.
    static std::uint64_t key(Entity entity, const Scene& scene, LandscapeKind kind);

    // The entry of the key, made default when missing, stamped with `frame`.
    LandscapeEntry& use(std::uint64_t key, std::uint64_t frame);
    // Drops every entry whose last use + kLandscapeEntryFrames is below `frame`.
    void prune(std::uint64_t frame);

    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::uint64_t, LandscapeEntry> entries_;
};

} // namespace orvane::render
