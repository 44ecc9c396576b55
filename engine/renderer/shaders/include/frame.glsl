// The frame data every scene pass reads, descriptor set 0 (the frame binding
// layout): slot 0 the constant block, slots 1 to 4 the object records, the skin
// joint matrices, the local lights and the light grid, slot 5 the four samplers.
// The C++ records these mirror are FrameConstants, GpuObject and GpuLight; the byte
// offsets below are theirs (the renderer's tests read them back from the compiled
// shaders). Vectors are four floats, matrices column-major.

#ifndef ORVANE_FRAME_GLSL
#define ORVANE_FRAME_GLSL

struct GpuLight {
    vec4 positionRange;     //  0: world position, range
    vec4 colorIntensity;    // 16: colour, intensity
    vec4 directionType;     // 32: direction the light travels, type (0 directional, 1 point, 2 spot)
    vec4 spotShadow;        // 48: cos(outer angle), cos(inner angle), first shadow view (-1 none), 0
};

struct GpuObject {
    mat4 world;             //   0
    mat4 normalMatrix;      //  64: decals: the inverse of the world matrix
    vec4 baseColorMetallic; // 128: decals: colour, opacity; water: shallow colour
    vec4 emissiveRoughness; // 144: water: deep colour
    vec4 params;            // 160: highlight, pattern, pattern parameter or first joint, skinned;
                            //      water: wave height, wave length, wave speed, clarity
    uvec4 textures;         // 176: base colour, metallic-roughness, emissive, normal (0xFFFFFFFF none)
    vec4 surface;           // 192: alpha cut-off (0 opaque), two-sided
};

layout(set = 0, binding = 0, std140) uniform FrameConstants {
    layout(offset = 0) mat4 view;
    layout(offset = 64) mat4 projection;
    layout(offset = 128) mat4 viewProjection;
    layout(offset = 192) mat4 inverseViewProjection;
    layout(offset = 256) vec4 cameraTime;            // camera position, time in seconds
    layout(offset = 272) vec4 screen;                // width, height, 1 / width, 1 / height
    layout(offset = 288) vec4 zenithAmbient;         // sky zenith colour, ambient intensity
    layout(offset = 304) vec4 horizonExposure;       // sky horizon colour, exposure
    layout(offset = 320) vec4 ground;                // ground colour
    layout(offset = 336) vec4 sunDirection;          // towards the sun, 1; 0 without sun
    layout(offset = 352) vec4 sunColor;              // colour x intensity, 1; 0 without sun
    layout(offset = 368) vec4 grid;                  // shown, spacing, fade distance
    layout(offset = 384) uvec4 lightCounts;          // directional lights, shadowed sun (0xFFFFFFFF none), material sampler
    layout(offset = 400) mat4 cascadeViewProjection[4];
    layout(offset = 656) vec4 shadowMode;            // 0 none, 1 cascades, 2 virtual; compare sampler; 1 / atlas; atlas
    layout(offset = 672) vec4 cascadeTexelSize;      // world size of one texel, per cascade
    layout(offset = 688) vec4 shadowFade;            // fade start, shadow distance
    layout(offset = 704) vec4 fog;                   // density, height falloff, largest amount
    layout(offset = 720) vec4 environment;           // ready, sky intensity, rotation (radians), highest mip
    layout(offset = 736) uvec4 environmentTextures;  // sky, specular, material sampler
    layout(offset = 752) vec4 irradiance[9];         // spherical harmonics of irradiance / pi
    layout(offset = 896) uvec4 lightGridSize;        // tiles across, tiles down, tile size, local lights
    layout(offset = 912) mat4 localShadowViewProjection[16];
    layout(offset = 1936) vec4 localShadows;         // any, 1 / atlas size
    layout(offset = 1952) vec4 grading;              // contrast, saturation, temperature, tint
    layout(offset = 1968) vec4 depthOfField;         // focus distance, focus range, blur, near plane
    layout(offset = 1984) vec4 sunShafts;            // sun screen position, intensity, edge fade
    layout(offset = 2000) mat4 virtualLightRotation; // world to light space
    layout(offset = 2064) vec4 virtualLevels;        // level count, level 0 half extent, coverage, pages per side
    layout(offset = 2080) vec4 virtualDepth;         // depth origin, depth scale, page texels, pool pages per row
    layout(offset = 2096) GpuLight directionalLights[16];
} frame;

layout(set = 0, binding = 1, std430) readonly buffer FrameObjects { GpuObject objects[]; };
layout(set = 0, binding = 2, std430) readonly buffer FrameJoints { mat4 joints[]; };
layout(set = 0, binding = 3, std430) readonly buffer FramePointLights { GpuLight localLights[]; };
layout(set = 0, binding = 4, std430) readonly buffer FrameLightGrid { uint lightGrid[]; };

// 0 linear clamp, 1 shadow compare, 2 material (repeat, anisotropic), 3 linear clamp.
// Shaders pick them by a constant: the sampler words of the push constants only
// ever hold these fixed indices, and without descriptor indexing an array of
// samplers may not be indexed by a run-time value.
layout(set = 0, binding = 5) uniform sampler samplers[4];
#define LINEAR_CLAMP_SAMPLER samplers[0]
#define SHADOW_COMPARE_SAMPLER samplers[1]
#define MATERIAL_SAMPLER samplers[2]

const uint kNoTexture = 0xFFFFFFFFu;

vec3 cameraPosition()
{
    return frame.cameraTime.xyz;
}

// The world position seen at a screen coordinate (0..1, top-left origin) with a
// depth of the reversed scene depth.
vec3 worldFromDepth(vec2 uv, float depth)
{
    vec4 world = frame.inverseViewProjection * vec4(uv * 2.0 - 1.0, depth, 1.0);
    return world.xyz / world.w;
}

// View distance of a reversed, unbounded scene depth: depth = near / distance, the
// near distance being the projection's [3][2].
float viewDistanceFromDepth(float depth)
{
    return frame.projection[3][2] / max(depth, 1e-7);
}

#endif
