#version 460
#extension GL_GOOGLE_include_directive : require

// 2D vertices of the HUD and the sprites (vertex layout 6), positioned in frame
// pixels from the top-left corner.

#include "frame.glsl"

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outUv;
layout(location = 1) out vec4 outColor;

void main()
{
    outUv = inUv;
    outColor = inColor;
    gl_Position = vec4(inPosition * frame.screen.zw * 2.0 - 1.0, 0.0, 1.0);
}
