#include <utility>

#include "BuiltinDescriptions.h"

namespace orvane {

FieldDesc withOptions(FieldDesc field, std::vector<std::string> options)
{
    field.options = std::move(options);
    return field;
}

ComponentRegistry buildBuiltinRegistry()
{
    // This order is the order of the inspector's sections and of the
    // add-component menu.
    ComponentRegistry registry;
    registry.add(describeTransform());
    registry.add(describeMeshRenderer());
    registry.add(describeLight());
    registry.add(describeCamera());
    registry.add(describeRigidBody());
    registry.add(describeCollider());
    registry.add(describeAnimator());
    registry.add(describeSkin());
    registry.add(describeModelNode());
    registry.add(describeAudioSource());
    registry.add(describeCharacterController());
    registry.add(describeScript());
    registry.add(describeJoint());
    registry.add(describeRagdoll());
    registry.add(describeVehicle());
    registry.add(describeNavAgent());
    registry.add(describeDecal());
    registry.add(describeTerrain());
    registry.add(describeWater());
    registry.add(describeFoliage());
    registry.add(describeTimeline());
    registry.add(describeParticleEmitter());
    registry.add(describeOscillator());
    registry.add(describeRotator());
    return registry;
}

} // namespace orvane
