#pragma once

// The descriptions of the built-in components, one function per component, made
// by the description sources of each area and put in order by
// buildBuiltinRegistry. Private to the scene library.

#include <string>
#include <vector>

#include <orvane/scene/ComponentRegistry.h>

namespace orvane {

// The registry behind ComponentRegistry::builtin(); nothing else calls it.
ComponentRegistry buildBuiltinRegistry();

// Replaces the field's option names (for Enum fields, in value order).
FieldDesc withOptions(FieldDesc field, std::vector<std::string> options);

ComponentDesc describeTransform();
ComponentDesc describeMeshRenderer();
ComponentDesc describeLight();
ComponentDesc describeCamera();
ComponentDesc describeDecal();
ComponentDesc describeParticleEmitter();

ComponentDesc describeRigidBody();
ComponentDesc describeCollider();
ComponentDesc describeCharacterController();
ComponentDesc describeJoint();
ComponentDesc describeRagdoll();
ComponentDesc describeVehicle();

ComponentDesc describeTerrain();
ComponentDesc describeWater();
ComponentDesc describeFoliage();

ComponentDesc describeAnimator();
ComponentDesc describeSkin();
ComponentDesc describeModelNode();
ComponentDesc describeTimeline();

ComponentDesc describeAudioSource();

ComponentDesc describeScript();
ComponentDesc describeNavAgent();
ComponentDesc describeOscillator();
ComponentDesc describeRotator();

} // namespace orvane
