#pragma once

// The triangles a navigation mesh is built from: every terrain's grid and every
// static, non-trigger collider of a scene, in world space. Collider triangles face
// away from the collider's centre whatever order their corners came in, so a box
// whose transform mirrors it still has an upward-facing top.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/vec3.hpp>

namespace orvane {

class Scene;

struct NavGeometry {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices; // three per triangle

    std::size_t triangleCount() const { return indices.size() / 3; }
};

NavGeometry collectNavGeometry(const Scene& scene, const std::filesystem::path& projectRoot);

} // namespace orvane
