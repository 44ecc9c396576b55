#version 460
#extension GL_GOOGLE_include_directive : require

// A decal projected down its box's y axis onto the scene: the scene point behind
// each pixel (from the scene depth) is taken into the box's space by the inverse
// world matrix; inside the unit box it is tinted by the decal colour times its
// texture (x and z across the box), with the decal's opacity, fading out towards
// the top and bottom faces. The pipeline multiplies it into the scene colour.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { SurfacePush pc; };

layout(location = 0) out vec4 outColor;

void main()
{
    const ivec2 pixel = clamp(ivec2(gl_FragCoord.xy), ivec2(0), ivec2(frame.screen.xy) - 1);
    const float depth = texelFetch(sampler2D(PASS_IMAGE(1, pc.depthImage), LINEAR_CLAMP_SAMPLER), pixel, 0).r;
    const GpuObject decal = objects[pc.object];
    const vec3 local = (decal.normalMatrix * vec4(worldFromDepth(gl_FragCoord.xy * frame.screen.zw, depth), 1.0)).xyz;
    const vec2 uv = vec2(local.x + 0.5, 0.5 - local.z);
    const vec2 dx = dFdx(uv);
    const vec2 dy = dFdy(uv);
    if (depth <= 0.0 || any(greaterThan(abs(local), vec3(0.5)))) {
        discard;
    }
    vec4 color = vec4(decal.baseColorMetallic.rgb, clamp(decal.baseColorMetallic.w, 0.0, 1.0));
    if (decal.textures.x != kNoTexture) {
        color *= sampleBindlessColorGrad(decal.textures.x, LINEAR_CLAMP_SAMPLER, uv, dx, dy);
    }
    const float fade = 1.0 - smoothstep(0.35, 0.5, abs(local.y));
    outColor = vec4(mix(vec3(1.0), color.rgb, color.a * fade), 1.0);
}
