#version 460
#extension GL_GOOGLE_include_directive : require

// A particle: a soft round spot in the square, its colour linear. Alpha-blended
// particles give their colour and coverage; additive ones (word 3) their colour
// weighted by coverage.

#include "push_constants.glsl"

layout(push_constant) uniform Push { ParticlePush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main()
{
    const float radius = length(inUv);
    const float coverage = inColor.a * (1.0 - smoothstep(0.5, 1.0, radius));
    if (coverage <= 0.0) {
        discard;
    }
    outColor = pc.additive != 0u ? vec4(inColor.rgb * coverage, coverage) : vec4(inColor.rgb, coverage);
}
