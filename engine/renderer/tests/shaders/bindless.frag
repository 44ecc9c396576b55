#version 460
#extension GL_GOOGLE_include_directive : require

// Pixel column x (0 to 3) shows bindless entry push constant word x at the mip
// level of word 4 (a float): the index differs between the invocations of one draw.

#include "bindless.glsl"

layout(set = 0, binding = 5) uniform sampler samplers[4];
layout(push_constant) uniform Push { uint words[8]; } pc;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    const uint column = min(uint(gl_FragCoord.x), 3u);
    color = sampleBindlessLod(pc.words[column], samplers[0], uv, uintBitsToFloat(pc.words[4]));
}
