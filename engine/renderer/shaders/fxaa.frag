#version 460
#extension GL_GOOGLE_include_directive : require

// Fast approximate anti-aliasing of the tone-mapped, sRGB-encoded "LDR" image:
// where the local contrast is high enough, find the edge's direction and its ends
// (up to twelve steps each way), and read the image shifted across the edge by how
// far the pixel lies from the edge's middle, or by the sub-pixel aliasing estimate
// when that is larger. When the output encodes sRGB itself (word 2), the result is
// decoded back to linear first.

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { AntiAliasingPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const float kEdgeThresholdMin = 0.0312;
const float kEdgeThresholdMax = 0.125;
const float kSubpixelQuality = 0.75;
const int kSearchSteps = 12;
const float kStepSizes[kSearchSteps] = float[kSearchSteps](1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);

vec3 ldrAt(vec2 uv)
{
    return textureLod(sampler2D(PASS_IMAGE(0, pc.ldrImage), LINEAR_CLAMP_SAMPLER), uv, 0.0).rgb;
}

float lumaAt(vec2 uv)
{
    return dot(ldrAt(uv), vec3(0.299, 0.587, 0.114));
}

vec3 antiAliased(vec2 uv, vec2 texel)
{
    const vec3 center = ldrAt(uv);
    const float lumaCenter = dot(center, vec3(0.299, 0.587, 0.114));
    const float lumaDown = lumaAt(uv + vec2(0.0, 1.0) * texel);
    const float lumaUp = lumaAt(uv + vec2(0.0, -1.0) * texel);
    const float lumaLeft = lumaAt(uv + vec2(-1.0, 0.0) * texel);
    const float lumaRight = lumaAt(uv + vec2(1.0, 0.0) * texel);
    const float lumaMin = min(lumaCenter, min(min(lumaDown, lumaUp), min(lumaLeft, lumaRight)));
    const float lumaMax = max(lumaCenter, max(max(lumaDown, lumaUp), max(lumaLeft, lumaRight)));
    const float range = lumaMax - lumaMin;
    if (range < max(kEdgeThresholdMin, lumaMax * kEdgeThresholdMax)) {
        return center;
    }

    const float lumaDownLeft = lumaAt(uv + vec2(-1.0, 1.0) * texel);
    const float lumaUpRight = lumaAt(uv + vec2(1.0, -1.0) * texel);
    const float lumaUpLeft = lumaAt(uv + vec2(-1.0, -1.0) * texel);
    const float lumaDownRight = lumaAt(uv + vec2(1.0, 1.0) * texel);
    const float lumaDownUp = lumaDown + lumaUp;
    const float lumaLeftRight = lumaLeft + lumaRight;
    const float lumaLeftCorners = lumaDownLeft + lumaUpLeft;
    const float lumaDownCorners = lumaDownLeft + lumaDownRight;
    const float lumaRightCorners = lumaDownRight + lumaUpRight;
    const float lumaUpCorners = lumaUpRight + lumaUpLeft;
    const float edgeHorizontal = abs(-2.0 * lumaLeft + lumaLeftCorners) + abs(-2.0 * lumaCenter + lumaDownUp) * 2.0
        + abs(-2.0 * lumaRight + lumaRightCorners);
    const float edgeVertical = abs(-2.0 * lumaUp + lumaUpCorners) + abs(-2.0 * lumaCenter + lumaLeftRight) * 2.0
        + abs(-2.0 * lumaDown + lumaDownCorners);
    const bool horizontal = edgeHorizontal >= edgeVertical;

    // Which side of the pixel the edge lies on.
    const float luma1 = horizontal ? lumaUp : lumaLeft;
    const float luma2 = horizontal ? lumaDown : lumaRight;
    const float gradient1 = luma1 - lumaCenter;
    const float gradient2 = luma2 - lumaCenter;
    const bool side1Steeper = abs(gradient1) >= abs(gradient2);
    const float gradientScaled = 0.25 * max(abs(gradient1), abs(gradient2));
    float stepLength = horizontal ? texel.y : texel.x;
    float lumaLocalAverage;
    if (side1Steeper) {
        stepLength = -stepLength;
        lumaLocalAverage = 0.5 * (luma1 + lumaCenter);
    } else {
        lumaLocalAverage = 0.5 * (luma2 + lumaCenter);
    }
    vec2 edgeUv = uv;
    if (horizontal) {
        edgeUv.y += stepLength * 0.5;
    } else {
        edgeUv.x += stepLength * 0.5;
    }

    // Walk along the edge both ways until its contrast ends.
    const vec2 along = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    vec2 uv1 = edgeUv - along;
    vec2 uv2 = edgeUv + along;
    float lumaEnd1 = lumaAt(uv1) - lumaLocalAverage;
    float lumaEnd2 = lumaAt(uv2) - lumaLocalAverage;
    bool reached1 = abs(lumaEnd1) >= gradientScaled;
    bool reached2 = abs(lumaEnd2) >= gradientScaled;
    for (int i = 1; i < kSearchSteps && !(reached1 && reached2); ++i) {
        if (!reached1) {
            uv1 -= along * kStepSizes[i];
            lumaEnd1 = lumaAt(uv1) - lumaLocalAverage;
            reached1 = abs(lumaEnd1) >= gradientScaled;
        }
        if (!reached2) {
            uv2 += along * kStepSizes[i];
            lumaEnd2 = lumaAt(uv2) - lumaLocalAverage;
            reached2 = abs(lumaEnd2) >= gradientScaled;
        }
    }
    const float distance1 = horizontal ? uv.x - uv1.x : uv.y - uv1.y;
    const float distance2 = horizontal ? uv2.x - uv.x : uv2.y - uv.y;
    const bool nearer1 = distance1 < distance2;
    const float nearest = min(distance1, distance2);
    const float edgeLength = distance1 + distance2;
    const bool centerBelowAverage = lumaCenter < lumaLocalAverage;
    const bool correctVariation = ((nearer1 ? lumaEnd1 : lumaEnd2) < 0.0) != centerBelowAverage;
    float offset = correctVariation ? -nearest / edgeLength + 0.5 : 0.0;

    // Sub-pixel aliasing: the pixel against the average of its neighbourhood.
    const float lumaAverage = (1.0 / 12.0) * (2.0 * (lumaDownUp + lumaLeftRight) + lumaLeftCorners + lumaRightCorners);
    const float subpixel = clamp(abs(lumaAverage - lumaCenter) / range, 0.0, 1.0);
    const float subpixelSmooth = (-2.0 * subpixel + 3.0) * subpixel * subpixel;
    offset = max(offset, subpixelSmooth * subpixelSmooth * kSubpixelQuality);

    vec2 finalUv = uv;
    if (horizontal) {
        finalUv.y += offset * stepLength;
    } else {
        finalUv.x += offset * stepLength;
    }
    return ldrAt(finalUv);
}

void main()
{
    const vec2 texel = 1.0 / vec2(textureSize(sampler2D(PASS_IMAGE(0, pc.ldrImage), LINEAR_CLAMP_SAMPLER), 0));
    vec3 color = antiAliased(inUv, texel);
    if (pc.srgbOutput != 0u) {
        color = srgbToLinear(color);
    }
    outColor = vec4(color, 1.0);
}
