#version 460
#extension GL_GOOGLE_include_directive : require

// The sky behind everything: the environment's sky image, turned and scaled, when
// it is ready; otherwise the gradient from the horizon to the zenith colour (the
// ground colour below the horizon) with the sun's disk and glow.

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "lighting.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const float kSunDiskSharpness = 4000.0;
const float kSunDiskBrightness = 20.0;
const float kSunGlowSharpness = 12.0;
const float kSunGlowBrightness = 0.12;

void main()
{
    // A point on the near plane (depth 1): the far plane of an unbounded projection
    // lies at infinity.
    const vec3 direction = normalize(worldFromDepth(inUv, 1.0) - cameraPosition());
    if (environmentReady()) {
        const vec3 sky = textureLod(sampler2D(ENVIRONMENT_IMAGE(0, frame.environmentTextures.x), LINEAR_CLAMP_SAMPLER),
            environmentUv(direction), 0.0).rgb;
        outColor = vec4(sky * frame.environment.y, 1.0);
        return;
    }
    vec3 color = skyGradient(direction);
    if (frame.sunDirection.w > 0.0) {
        const float toSun = max(dot(direction, normalize(frame.sunDirection.xyz)), 0.0);
        color += frame.sunColor.rgb
            * (pow(toSun, kSunDiskSharpness) * kSunDiskBrightness + pow(toSun, kSunGlowSharpness) * kSunGlowBrightness);
    }
    outColor = vec4(color, 1.0);
}
