#pragma once

// What the built-in component descriptions share: each descriptions file, named
// after the header of the records it describes, defines one describe function per
// component; BuiltinRegistry.cpp puts them in order. Private to the scene library.

#include <string>
#include <utility>
#include <vector>

#include <orvane/scene/ComponentRegistry.h>

namespace orvane {

// Replaces the field's option names (for Enum fields, in value order).
inline FieldDesc withOptions(FieldDesc field, std::vector<std::string> options)
{
    field.options = std::move(options);
    return field;
}

// SceneComponentsDescriptions.cpp
ComponentDesc describeTransform();
// RenderingComponentsDescriptions.cpp
ComponentDesc describeMeshRenderer();
ComponentDesc describeLight();
ComponentDesc describeDecal();
// CameraComponentDescriptions.cpp
ComponentDesc describeCamera();
// ParticleComponentsDescriptions.cpp
ComponentDesc describeParticleEmitter();
// PhysicsComponentsDescriptions.cpp
ComponentDesc describeRigidBody();
ComponentDesc describeCollider();
ComponentDesc describeCharacterController();
ComponentDesc describeJoint();
ComponentDesc describeRagdoll();
ComponentDesc describeVehicle();
// WorldComponentsDescriptions.cpp
ComponentDesc describeTerrain();
ComponentDesc describeWater();
ComponentDesc describeFoliage();
// AnimationComponentsDescriptions.cpp
ComponentDesc describeAnimator();
ComponentDesc describeSkin();
ComponentDesc describeModelNode();
ComponentDesc describeTimeline();
// AudioComponentsDescriptions.cpp
ComponentDesc describeAudioSource();
// BehaviourComponentsDescriptions.cpp
ComponentDesc describeScript();
ComponentDesc describeNavAgent();
ComponentDesc describeOscillator();
ComponentDesc describeRotator();

} // namespace orvane
