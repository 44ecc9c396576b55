#version 460
#extension GL_GOOGLE_include_directive : require

// One step down the bloom chain: a 13-tap filter of the source at twice this
// image's size. The first step (word 3), reading the full-resolution scene colour,
// weights its five groups by their brightness so that single very bright pixels do
// not flicker into large blooms.

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { BloomDownPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

vec3 tap(vec2 uv)
{
    return textureLod(sampler2D(PASS_IMAGE(0, pc.sourceImage), LINEAR_CLAMP_SAMPLER), uv, 0.0).rgb;
}

float brightnessWeight(vec3 c)
{
    return 1.0 / (1.0 + luminance(c));
}

void main()
{
    const vec2 texel = 1.0 / vec2(textureSize(sampler2D(PASS_IMAGE(0, pc.sourceImage), LINEAR_CLAMP_SAMPLER), 0));
    const vec3 a = tap(inUv + texel * vec2(-2.0, -2.0));
    const vec3 b = tap(inUv + texel * vec2(0.0, -2.0));
    const vec3 c = tap(inUv + texel * vec2(2.0, -2.0));
    const vec3 d = tap(inUv + texel * vec2(-2.0, 0.0));
    const vec3 e = tap(inUv);
    const vec3 f = tap(inUv + texel * vec2(2.0, 0.0));
    const vec3 g = tap(inUv + texel * vec2(-2.0, 2.0));
    const vec3 h = tap(inUv + texel * vec2(0.0, 2.0));
    const vec3 i = tap(inUv + texel * vec2(2.0, 2.0));
    const vec3 j = tap(inUv + texel * vec2(-1.0, -1.0));
    const vec3 k = tap(inUv + texel * vec2(1.0, -1.0));
    const vec3 l = tap(inUv + texel * vec2(-1.0, 1.0));
    const vec3 m = tap(inUv + texel * vec2(1.0, 1.0));

    // Five overlapping boxes: the inner one and the four corner ones.
    const vec3 groups[5] = vec3[5]((j + k + l + m) * 0.25, (a + b + d + e) * 0.25, (b + c + e + f) * 0.25,
        (d + e + g + h) * 0.25, (e + f + h + i) * 0.25);
    const float shares[5] = float[5](0.5, 0.125, 0.125, 0.125, 0.125);
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int n = 0; n < 5; ++n) {
        const float weight = shares[n] * (pc.firstStep != 0u ? brightnessWeight(groups[n]) : 1.0);
        sum += groups[n] * weight;
        weights += weight;
    }
    outColor = vec4(max(sum / weights, vec3(0.0)), 1.0);
}
