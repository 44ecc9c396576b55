#version 460
#extension GL_GOOGLE_include_directive : require

// Alpha-masked shadow casters (vertex layout 1): position, and the texture
// coordinate for the cut-out test.

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"
#include "shadow_vertex.glsl"

layout(push_constant) uniform Push { ShadowPush pc; };

layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUv;

layout(location = 0) out vec2 outUv;
layout(location = 1) flat out uint outObject;

void main()
{
    outObject = instanceObject(pc.firstObject);
    outUv = inUv;
    gl_Position = shadowClipPosition((objects[outObject].world * vec4(inPosition, 1.0)).xyz, pc);
}
