#version 460
#extension GL_GOOGLE_include_directive : require

// Water: light through the water body (shallow to deep colour by the thickness of
// water in front of the scene behind it, clearer water letting more through),
// reflecting the sky by Fresnel and the sun as a highlight, then fogged. Alpha
// blending lays it over the scene.

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"
#include "lighting.glsl"

layout(push_constant) uniform Push { SurfacePush pc; };

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;

layout(location = 0) out vec4 outColor;

void main()
{
    const GpuObject water = objects[pc.object];
    vec3 normal = normalize(inNormal);
    const vec3 eye = cameraPosition();
    const vec3 toViewer = normalize(eye - inWorldPosition);
    if (dot(normal, toViewer) < 0.0) {
        normal = -normal;
    }

    const ivec2 pixel = clamp(ivec2(gl_FragCoord.xy), ivec2(0), ivec2(frame.screen.xy) - 1);
    const float sceneDepth = texelFetch(sampler2D(PASS_IMAGE(1, pc.depthImage), LINEAR_CLAMP_SAMPLER), pixel, 0).r;
    const float surfaceDistance = distance(eye, inWorldPosition);
    const float thickness = sceneDepth <= 0.0
        ? 1e4
        : max(distance(eye, worldFromDepth(gl_FragCoord.xy * frame.screen.zw, sceneDepth)) - surfaceDistance, 0.0);
    const float absorption = mix(1.5, 0.05, clamp(water.params.w, 0.0, 1.0));
    const float transmittance = exp(-thickness * absorption);
    const vec3 body = mix(water.emissiveRoughness.rgb, water.baseColorMetallic.rgb, transmittance);

    const vec3 reflected = reflect(-toViewer, normal);
    vec3 sky = skyGradient(reflected);
    if (environmentReady()) {
        sky = textureLod(sampler2D(ENVIRONMENT_IMAGE(0, frame.environmentTextures.x), LINEAR_CLAMP_SAMPLER),
                  environmentUv(reflected), 0.0).rgb
            * frame.environment.y;
    }
    const float fresnel = fresnelSchlick(dot(normal, toViewer), vec3(0.02)).x;
    vec3 color = mix(body * (frame.zenithAmbient.w + max(frame.sunDirection.y, 0.0)), sky, fresnel);
    if (frame.sunDirection.w > 0.0) {
        const float highlight = pow(max(dot(reflected, normalize(frame.sunDirection.xyz)), 0.0), 400.0);
        color += frame.sunColor.rgb * highlight * 4.0;
    }
    const float alpha = clamp(max(1.0 - transmittance, fresnel), 0.0, 1.0);
    outColor = vec4(applyFog(color, inWorldPosition), alpha);
}
