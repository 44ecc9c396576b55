#version 460
#extension GL_GOOGLE_include_directive : require

// Skinned meshes (vertex layout 3): the mesh vertex blended by up to four joints of
// its object.

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"
#include "mesh_vertex.glsl"

layout(push_constant) uniform Push { OpaquePush pc; };

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
layout(location = 3) in vec4 inTangent;
layout(location = 4) in uvec4 inJoints;
layout(location = 5) in vec4 inWeights;

void main()
{
    const uint object = instanceObject(pc.firstObject);
    emitMeshVertex(object, skinMatrix(objects[object], inJoints, inWeights), inPosition, inNormal, inUv, inTangent);
}
