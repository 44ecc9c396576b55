#version 460
#extension GL_GOOGLE_include_directive : require

// Opaque surfaces: the object's metallic-roughness material (base colour,
// metallic-roughness, emissive and normal textures when it has them), lit by the
// directional lights with the sun's shadow, the local lights of the pixel's tile
// with their shadows and ambient light with the occlusion image, then fogged.
// Alpha-masked objects cut out texels below their cut-off; two-sided ones turn
// their normal towards the viewer. Pattern 1 draws a world-space checker and 2
// stripes (the pattern parameter: cells per unit, 1 when 0 or skinned); highlighted
// objects glow at their rims.

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"
#include "lighting.glsl"
#include "shadows.glsl"

layout(push_constant) uniform Push { OpaquePush pc; };

layout(location = 0) in vec3 inWorldPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
layout(location = 3) in vec4 inTangent;
layout(location = 4) flat in uint inObject;

layout(location = 0) out vec4 outColor;

const vec3 kHighlightColor = vec3(1.0, 0.55, 0.1);

float patternShade(GpuObject object, vec3 position)
{
    const int pattern = int(object.params.y + 0.5);
    const float scale = object.params.w < 0.5 && object.params.z > 0.0 ? object.params.z : 1.0;
    const vec3 cell = floor(position * scale);
    if (pattern == 1) {
        return mod(cell.x + cell.y + cell.z, 2.0) < 0.5 ? 1.0 : 0.6;
    }
    if (pattern == 2) {
        return mod(cell.x + cell.z, 2.0) < 0.5 ? 1.0 : 0.6;
    }
    return 1.0;
}

void main()
{
    // Derivatives first: the texture reads below sit in branches that differ
    // between the instances of one draw.
    const vec2 dx = dFdx(inUv);
    const vec2 dy = dFdy(inUv);
    const GpuObject object = objects[inObject];

    vec4 baseColor = vec4(object.baseColorMetallic.rgb, 1.0);
    if (object.textures.x != kNoTexture) {
        baseColor *= sampleBindlessColorGrad(object.textures.x, MATERIAL_SAMPLER, inUv, dx, dy);
    }
    if (object.surface.x > 0.0 && baseColor.a < object.surface.x) {
        discard;
    }
    float metallic = object.baseColorMetallic.w;
    float roughness = object.emissiveRoughness.w;
    if (object.textures.y != kNoTexture) {
        const vec4 metallicRoughness = sampleBindlessDataGrad(object.textures.y, MATERIAL_SAMPLER, inUv, dx, dy);
        roughness *= metallicRoughness.g;
        metallic *= metallicRoughness.b;
    }
    vec3 emissive = object.emissiveRoughness.rgb;
    if (object.textures.z != kNoTexture) {
        emissive *= sampleBindlessColorGrad(object.textures.z, MATERIAL_SAMPLER, inUv, dx, dy).rgb;
    }

    vec3 normal = normalize(inNormal);
    vec3 tangent = inTangent.xyz;
    if (object.surface.y > 0.5 && !gl_FrontFacing) {
        normal = -normal;
        tangent = -tangent;
    }
    if (object.textures.w != kNoTexture && dot(tangent, tangent) > 1e-8) {
        const vec3 t = normalize(tangent - normal * dot(normal, tangent));
        const vec3 b = cross(normal, t) * inTangent.w;
        const vec3 mapped = sampleBindlessDataGrad(object.textures.w, MATERIAL_SAMPLER, inUv, dx, dy).xyz * 2.0 - 1.0;
        normal = normalize(mat3(t, b, normal) * mapped);
    }

    Surface surface;
    surface.position = inWorldPosition;
    surface.normal = normal;
    surface.toViewer = normalize(cameraPosition() - inWorldPosition);
    surface.albedo = baseColor.rgb * patternShade(object, inWorldPosition);
    surface.metallic = clamp(metallic, 0.0, 1.0);
    surface.roughness = clamp(roughness, 0.04, 1.0);

    vec3 color = vec3(0.0);
    const uint directional = min(frame.lightCounts.x, 16u);
    for (uint i = 0u; i < directional; ++i) {
        const GpuLight light = frame.directionalLights[i];
        float lit = 1.0;
        if (i == frame.lightCounts.y && (pc.flags & kOpaqueSunShadows) != 0u) {
            lit = sunShadow(PASS_IMAGE(1, pc.sunShadowImage), PASS_IMAGE(5, pc.pageTableImage), inWorldPosition,
                normal, (pc.flags & kOpaqueShadowOption) != 0u);
        }
        const vec3 radiance = light.colorIntensity.rgb * light.colorIntensity.w * lit;
        color += shadeLight(surface, -normalize(light.directionType.xyz), radiance);
    }

    const uvec2 tile = lightTile(gl_FragCoord.xy);
    const uint lightCount = uint(localLights.length());
    for (uint i = 0u; i < tile.y; ++i) {
        const uint index = lightGrid[tile.x + i];
        if (index >= lightCount) {
            continue;
        }
        const GpuLight light = localLights[index];
        vec3 toLight;
        vec3 radiance = localLightRadiance(light, inWorldPosition, toLight);
        if (radiance != vec3(0.0) && light.spotShadow.z >= 0.0) {
            radiance *= localShadow(PASS_IMAGE(4, pc.localShadowImage), light, inWorldPosition, normal);
        }
        color += shadeLight(surface, toLight, radiance);
    }

    float occlusion = 1.0;
    if ((pc.flags & kOpaqueOcclusion) != 0u) {
        occlusion = textureLod(sampler2D(PASS_IMAGE(2, pc.occlusionImage), LINEAR_CLAMP_SAMPLER),
            gl_FragCoord.xy * frame.screen.zw, 0.0).r;
    }
    color += ambientLight(surface, ENVIRONMENT_IMAGE(1, frame.environmentTextures.y), occlusion);
    color += emissive;
    if (object.params.x > 0.5) {
        const float rim = 1.0 - max(dot(normal, surface.toViewer), 0.0);
        color += kHighlightColor * (0.15 + 0.85 * rim * rim);
    }
    outColor = vec4(applyFog(color, inWorldPosition), 1.0);
}
