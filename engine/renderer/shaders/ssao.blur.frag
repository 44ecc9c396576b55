#version 460
#extension GL_GOOGLE_include_directive : require

// Full-resolution occlusion from the half-resolution raw image: a 4x4 neighbourhood
// of raw texels weighted by how close their depth lies to this pixel's, so the
// occlusion does not bleed across silhouettes.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { OcclusionBlurPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outOcclusion;

const float kDepthSharpness = 8.0;

void main()
{
    const ivec2 screen = ivec2(frame.screen.xy);
    const ivec2 pixel = clamp(ivec2(inUv * frame.screen.xy), ivec2(0), screen - 1);
    const float centerDistance = viewDistanceFromDepth(
        texelFetch(sampler2D(PASS_IMAGE(0, pc.depthImage), LINEAR_CLAMP_SAMPLER), pixel, 0).r);
    const ivec2 rawSize = textureSize(sampler2D(PASS_IMAGE(1, pc.occlusionImage), LINEAR_CLAMP_SAMPLER), 0);
    const ivec2 rawCenter = ivec2(inUv * vec2(rawSize));
    float sum = 0.0;
    float weights = 0.0;
    for (int y = -2; y <= 1; ++y) {
        for (int x = -2; x <= 1; ++x) {
            const ivec2 raw = clamp(rawCenter + ivec2(x, y), ivec2(0), rawSize - 1);
            const ivec2 full = clamp(raw * 2, ivec2(0), screen - 1);
            const float sampleDistance = viewDistanceFromDepth(
                texelFetch(sampler2D(PASS_IMAGE(0, pc.depthImage), LINEAR_CLAMP_SAMPLER), full, 0).r);
            const float weight = 1.0 / (1e-3 + kDepthSharpness * abs(sampleDistance - centerDistance) / centerDistance);
            sum += texelFetch(sampler2D(PASS_IMAGE(1, pc.occlusionImage), LINEAR_CLAMP_SAMPLER), raw, 0).r * weight;
            weights += weight;
        }
    }
    outOcclusion = vec4(weights > 0.0 ? sum / weights : 1.0);
}
