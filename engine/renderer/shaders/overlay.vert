#version 460
#extension GL_GOOGLE_include_directive : require

// Overlay triangles (vertex layout 5): world positions and packed 8-bit colours,
// drawn over the finished picture without depth.

#include "frame.glsl"

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;

layout(location = 0) out vec4 outColor;

void main()
{
    outColor = inColor;
    gl_Position = frame.viewProjection * vec4(inPosition, 1.0);
}
