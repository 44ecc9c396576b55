#pragma once

// Places an imported model in a scene as ordinary entities: one root for the model
// (scaled by the model's unit scale), one entity per model node in the node tree,
// mesh renderers that name the model's meshes and textures by asset keys, skins,
// model-node indices and, for a model with animations, an animator on the root.
// The scene never holds the geometry; the keys find it again in the asset library.
//
// Node rotations become the engine's Y-X-Z Euler angles (EulerAngles.h); a zero
// quaternion counts as the identity. Indices that point outside the model (a node's
// parent, mesh or material) are skipped rather than followed. When the scene cannot
// hold every entity, the ones made are destroyed again and the result is null (the
// scene logs the error). No locking: the scene's owning thread calls it.

#include <string_view>

#include <orvane/assets/Fwd.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

// The root entity, named rootName, under parent (null: the scene's top level).
// modelKey is the asset library's key of the model; mesh and texture keys start with it.
ORVANE_SCENE_API Entity instantiateModel(Scene& scene, const ImportedModel& model, std::string_view modelKey,
                                         std::string_view rootName, Entity parent);

} // namespace orvane
