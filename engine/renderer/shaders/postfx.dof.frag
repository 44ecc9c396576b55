#version 460
#extension GL_GOOGLE_include_directive : require

// Depth of field: each pixel's blur circle grows with its distance from the focus
// range around the focus distance, up to the blur of the frame constants (pixels);
// a disc of samples gathers the scene colour, each weighted by its own circle so
// sharp foreground objects do not smear into the blur behind them.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { PostPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const int kSamples = 24;

float circleOfConfusion(vec2 uv)
{
    const ivec2 pixel = clamp(ivec2(uv * frame.screen.xy), ivec2(0), ivec2(frame.screen.xy) - 1);
    const float depth = texelFetch(sampler2D(PASS_IMAGE(1, pc.depthImage), LINEAR_CLAMP_SAMPLER), pixel, 0).r;
    const float distanceToPoint = viewDistanceFromDepth(depth);
    const float focus = frame.depthOfField.x;
    const float range = max(frame.depthOfField.y, 0.01);
    const float defocus = max(abs(distanceToPoint - focus) - range * 0.5, 0.0) / range;
    return clamp(defocus, 0.0, 1.0) * frame.depthOfField.z;
}

vec3 sceneColor(vec2 uv)
{
    return textureLod(sampler2D(PASS_IMAGE(0, pc.colorImage), LINEAR_CLAMP_SAMPLER), uv, 0.0).rgb;
}

void main()
{
    const float radius = circleOfConfusion(inUv);
    vec3 sum = sceneColor(inUv);
    float weights = 1.0;
    if (radius >= 0.5) {
        for (int i = 0; i < kSamples; ++i) {
            // A golden-angle spiral fills the disc evenly.
            const float f = (float(i) + 0.5) / float(kSamples);
            const float angle = float(i) * 2.3999632;
            const vec2 offset = vec2(cos(angle), sin(angle)) * sqrt(f) * radius;
            const vec2 uv = inUv + offset * frame.screen.zw;
            const float sampleRadius = circleOfConfusion(uv);
            const float weight = clamp(sampleRadius - length(offset) + 1.0, 0.0, 1.0);
            sum += sceneColor(uv) * weight;
            weights += weight;
        }
    }
    outColor = vec4(sum / weights, 1.0);
}
