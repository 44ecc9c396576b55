#pragma once

// The overlay shapes the editor viewport draws around entities: the primary
// selection's light (direction arrow, range rings, spot cone) and collider outline,
// and a collaborator's marker (a box around their selection, a camera glyph where
// they look from). Each appends to the builder's geometry; a light or collider of a
// type outside the known ones draws nothing. Pure functions of their arguments.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/assets/Aabb.h>
#include <orvane/render/OverlayBuilder.h>

namespace orvane {
struct ColliderComponent;
struct LightComponent;
} // namespace orvane

namespace orvane::editor {

// The line thickness of a selection shape whose centre lies `distance` from the camera.
float selectionThickness(float distance);

void drawLightShape(render::OverlayBuilder& builder, const LightComponent& light, const glm::mat4& world,
                    const glm::vec3& cameraPosition);
void drawColliderShape(render::OverlayBuilder& builder, const ColliderComponent& collider, const glm::mat4& world,
                       const glm::vec3& cameraPosition);
// A wire box around `bounds` (in the entity's own space) grown by 0.02 on each side.
void drawMarkerSelection(render::OverlayBuilder& builder, const Aabb& bounds, const glm::mat4& world,
                         const glm::vec4& color, const glm::vec3& cameraPosition);
// The camera glyph of a collaborator at `position` looking along `forward`.
void drawMarkerCamera(render::OverlayBuilder& builder, const glm::vec3& position, const glm::vec3& forward,
                      const glm::vec4& color, const glm::vec3& cameraPosition);

} // namespace orvane::editor
