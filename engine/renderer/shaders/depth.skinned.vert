#version 460
#extension GL_GOOGLE_include_directive : require

// The depth pre-pass of skinned meshes (vertex layout 4).

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"

layout(push_constant) uniform Push { DepthPush pc; };

layout(location = 0) in vec3 inPosition;
layout(location = 4) in uvec4 inJoints;
layout(location = 5) in vec4 inWeights;

void main()
{
    const GpuObject object = objects[instanceObject(pc.firstObject)];
    const vec4 skinned = skinMatrix(object, inJoints, inWeights) * vec4(inPosition, 1.0);
    gl_Position = frame.viewProjection * (object.world * skinned);
}
