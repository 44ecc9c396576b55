#version 460
#extension GL_GOOGLE_include_directive : require

// HDR to the output: the current colour plus the bloom (strength x weight), times
// the exposure, colour-graded (contrast about middle grey, saturation, white
// balance by temperature and tint), through the ACES-like curve, darkened towards
// the corners by the vignette, and sRGB-encoded here when the target does not do it
// itself (flag bit 0; with FXAA the target is a float image, so always then).

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { TonemapPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const float kMiddleGrey = 0.18;

vec3 grade(vec3 c)
{
    const vec4 g = frame.grading;
    if (g.x != 1.0) {
        c = kMiddleGrey * pow(max(c, vec3(0.0)) / kMiddleGrey, vec3(g.x));
    }
    c = mix(vec3(luminance(c)), c, g.y);
    // Warm or cool by temperature; green or magenta by tint.
    c *= vec3(1.0 + 0.2 * g.z + 0.1 * g.w, 1.0 - 0.2 * g.w, 1.0 - 0.2 * g.z + 0.1 * g.w);
    return max(c, vec3(0.0));
}

void main()
{
    vec3 hdr = textureLod(sampler2D(PASS_IMAGE(0, pc.colorImage), LINEAR_CLAMP_SAMPLER), inUv, 0.0).rgb;
    if ((pc.flags & kTonemapBloom) != 0u) {
        hdr += textureLod(sampler2D(PASS_IMAGE(2, pc.bloomImage), LINEAR_CLAMP_SAMPLER), inUv, 0.0).rgb
            * pc.bloomStrength * pc.bloomWeight;
    }
    vec3 ldr = acesFilm(grade(hdr * max(pc.exposure, 0.0)));
    const vec2 fromCenter = (inUv - 0.5) * 2.0;
    ldr *= 1.0 - clamp(pc.vignette, 0.0, 1.0) * smoothstep(0.4, 1.6, dot(fromCenter, fromCenter));
    if ((pc.flags & kTonemapEncodeOutput) != 0u) {
        ldr = linearToSrgb(ldr);
    }
    outColor = vec4(ldr, 1.0);
}
