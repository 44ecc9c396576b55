#version 460
#extension GL_GOOGLE_include_directive : require

// Raw ambient occlusion at half resolution from the scene depth alone: twelve
// points in the hemisphere over the surface (its normal from the neighbouring
// depths), within the radius of word 4 and turned per pixel, each occluded where
// the scene in front of the camera lies nearer than the point by more than the bias
// of word 6; the unoccluded fraction raised to the power of word 5. Sky stays 1.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { OcclusionPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outOcclusion;

const int kSamples = 12;

float sceneDepth(ivec2 texel)
{
    const ivec2 size = ivec2(frame.screen.xy);
    return texelFetch(sampler2D(PASS_IMAGE(0, pc.depthImage), LINEAR_CLAMP_SAMPLER), clamp(texel, ivec2(0), size - 1), 0).r;
}

vec3 positionAt(ivec2 texel)
{
    return worldFromDepth((vec2(texel) + 0.5) * frame.screen.zw, sceneDepth(texel));
}

// Of the two neighbours along an axis, the one on the same surface (the smaller step).
vec3 nearerStep(vec3 center, vec3 before, vec3 after)
{
    const vec3 forward = after - center;
    const vec3 backward = center - before;
    return dot(forward, forward) < dot(backward, backward) ? forward : backward;
}

float interleavedNoise(vec2 pixel)
{
    return fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
}

void main()
{
    const ivec2 texel = ivec2(inUv * frame.screen.xy);
    const float depth = sceneDepth(texel);
    if (depth <= 0.0) {
        outOcclusion = vec4(1.0);
        return;
    }
    const vec3 center = worldFromDepth((vec2(texel) + 0.5) * frame.screen.zw, depth);
    const vec3 dx = nearerStep(center, positionAt(texel - ivec2(1, 0)), positionAt(texel + ivec2(1, 0)));
    const vec3 dy = nearerStep(center, positionAt(texel - ivec2(0, 1)), positionAt(texel + ivec2(0, 1)));
    vec3 normal = normalize(cross(dy, dx));
    if (dot(normal, cameraPosition() - center) < 0.0) {
        normal = -normal;
    }
    const vec3 helper = abs(normal.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    const vec3 tangent = normalize(cross(helper, normal));
    const vec3 bitangent = cross(normal, tangent);

    const float turn = interleavedNoise(gl_FragCoord.xy) * 6.2831853;
    float occluded = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        // A spiral through the hemisphere, denser near the centre.
        const float f = (float(i) + 0.5) / float(kSamples);
        const float angle = turn + float(i) * 2.3999632;
        const float elevation = sqrt(1.0 - f);
        const vec3 direction = tangent * (cos(angle) * sqrt(f)) + bitangent * (sin(angle) * sqrt(f)) + normal * elevation;
        const vec3 point = center + direction * pc.radius * mix(0.2, 1.0, f * f);
        const vec4 clip = frame.viewProjection * vec4(point, 1.0);
        if (clip.w <= 0.0) {
            continue;
        }
        const vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
        const float occluder = sceneDepth(ivec2(uv * frame.screen.xy));
        const float pointDistance = clip.w;
        const float occluderDistance = viewDistanceFromDepth(occluder);
        if (occluderDistance < pointDistance - pc.bias) {
            // Occluders far in front of the point belong to another object.
            occluded += smoothstep(0.0, 1.0, pc.radius / max(abs(pointDistance - occluderDistance), 1e-4));
        }
    }
    const float open = clamp(1.0 - occluded / float(kSamples), 0.0, 1.0);
    outOcclusion = vec4(pow(open, max(pc.power, 0.0)));
}
