#version 460
#extension GL_GOOGLE_include_directive : require

// One step up the bloom chain: the smaller image read with a 3x3 tent filter one
// source texel wide (the width from word 4), added onto this level by the
// pipeline's additive blending.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { BloomUpPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

void main()
{
    const ivec2 size = textureSize(sampler2D(PASS_IMAGE(0, pc.sourceImage), LINEAR_CLAMP_SAMPLER), 0);
    const vec2 texel = vec2(pc.sourceTexelWidth > 0.0 ? pc.sourceTexelWidth : 1.0 / float(size.x), 1.0 / float(size.y));
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            const float weight = float((2 - abs(x)) * (2 - abs(y))) / 16.0;
            sum += textureLod(sampler2D(PASS_IMAGE(0, pc.sourceImage), LINEAR_CLAMP_SAMPLER), inUv + vec2(x, y) * texel, 0.0)
                       .rgb
                * weight;
        }
    }
    outColor = vec4(sum, 1.0);
}
