// The built-in component table and the registry made from it. A new component:
// its record in the header of its area, its describe function in the descriptions
// file named after that header (declared in BuiltinDescriptions.h), its row here,
// and its menu group in the category table of ComponentRegistry.cpp.

#include <orvane/scene/ComponentRegistry.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {

using Describe = ComponentDesc (*)();

// The order of the inspector's sections and of the add-component menu.
constexpr Describe kBuiltinComponents[] = {
    describeTransform,
    describeMeshRenderer,
    describeLight,
    describeCamera,
    describeRigidBody,
    describeCollider,
    describeAnimator,
    describeSkin,
    describeModelNode,
    describeAudioSource,
    describeCharacterController,
    describeScript,
    describeJoint,
    describeRagdoll,
    describeVehicle,
    describeNavAgent,
    describeDecal,
    describeTerrain,
    describeWater,
    describeFoliage,
    describeTimeline,
    describeParticleEmitter,
    describeOscillator,
    describeRotator,
};

ComponentRegistry buildBuiltinRegistry()
{
    ComponentRegistry registry;
    for (const Describe describe : kBuiltinComponents) {
        registry.add(describe());
    }
    return registry;
}

} // namespace

const ComponentRegistry& ComponentRegistry::builtin()
{
    // Never destroyed: jobs may still read the table while the process exits.
    static const ComponentRegistry* const registry = new ComponentRegistry(buildBuiltinRegistry());
    return *registry;
}

} // namespace orvane
