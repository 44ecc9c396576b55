#version 460
#extension GL_GOOGLE_include_directive : require

// Sun shafts at half resolution: a march from each pixel towards the sun's screen
// position that gathers the scene colour where the sky shows (scene depth 0),
// decaying with every step, scaled by the shaft intensity and the sun's edge fade.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { PostPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const int kSteps = 32;
const float kDecay = 0.95;
const float kDensity = 0.9;

void main()
{
    const vec2 sun = frame.sunShafts.xy;
    const vec2 step = (sun - inUv) * (kDensity / float(kSteps));
    const ivec2 screen = ivec2(frame.screen.xy);
    vec2 uv = inUv;
    float weight = 1.0;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < kSteps; ++i) {
        uv += step;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
            break;
        }
        const ivec2 pixel = clamp(ivec2(uv * frame.screen.xy), ivec2(0), screen - 1);
        const float depth = texelFetch(sampler2D(PASS_IMAGE(1, pc.depthImage), LINEAR_CLAMP_SAMPLER), pixel, 0).r;
        if (depth <= 0.0) {
            sum += textureLod(sampler2D(PASS_IMAGE(0, pc.colorImage), LINEAR_CLAMP_SAMPLER), uv, 0.0).rgb * weight;
        }
        weight *= kDecay;
    }
    outColor = vec4(sum / float(kSteps) * frame.sunShafts.z * frame.sunShafts.w, 1.0);
}
