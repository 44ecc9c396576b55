#version 460
#extension GL_GOOGLE_include_directive : require

// Particles (vertex layout 7): camera-facing squares laid out on the CPU in world
// space, the texture coordinate running from -1 to 1 across each.

#include "frame.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outUv;
layout(location = 1) out vec4 outColor;

void main()
{
    outUv = inUv;
    outColor = inColor;
    gl_Position = frame.viewProjection * vec4(inPosition, 1.0);
}
