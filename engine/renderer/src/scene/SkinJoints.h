#pragma once

// The joint matrices of one skinned mesh renderer, in the space of the mesh entity:
// for joint j of the skin, inverse(world of the mesh entity) x world of the entity
// that stands for the joint's model node x the joint's inverse bind matrix. Joint
// nodes are found among the entities below the model root (the first ancestor of the
// mesh entity without a ModelNodeComponent); a joint whose node has no entity gets
// the identity. World matrices are computed from the local transforms.

#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/renderer/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
class AssetLibrary;
struct MeshRendererComponent;
} // namespace orvane

namespace orvane::render {

// Appends one matrix per joint and returns true; appends one identity matrix and
// returns false without an asset library, without a SkinComponent naming a skin, when
// the mesh renderer's meshAsset does not resolve to a loaded model or the model has no
// such skin.
ORVANE_RENDERER_API bool appendSkinJoints(const Scene& scene, Entity entity, const MeshRendererComponent& meshRenderer,
                                          AssetLibrary* assets, std::vector<glm::mat4>& joints);

} // namespace orvane::render
