#version 460
#extension GL_GOOGLE_include_directive : require

// Opaque meshes (vertex layout 1), instanced: each instance is one object.

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"
#include "mesh_vertex.glsl"

layout(push_constant) uniform Push { OpaquePush pc; };

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
layout(location = 3) in vec4 inTangent;

void main()
{
    emitMeshVertex(instanceObject(pc.firstObject), mat4(1.0), inPosition, inNormal, inUv, inTangent);
}
