// How shaders reach textures: through the bindless texture table (descriptor set 1)
// by the 32-bit indices found in the push constants and in the object and frame
// data. Every shader is compiled once per bindless mode:
//
// - full (ORVANE_BINDLESS_FULL): one unsized array of textures indexed with
//   nonuniformEXT, so an index may differ between the invocations of one draw.
// - fallback (no descriptor indexing, where an array of images may only be indexed
//   by constants): the table is one texture array per class, sRGB colour, linear
//   data and HDR, each layer a registered texture resized to the class's size with
//   its mip chain; an index is class * 2048 + layer, and the layer is a coordinate,
//   so it too may differ per instance or per pixel. Images a pass owns (render
//   targets, shadow maps, environment maps, atlases) are not in the table: the pass
//   binds them in its own set 2, each at the element of the push-constant word that
//   carries its index in the full mode (elements 8 and 9: the environment's sky and
//   specular images). PASS_IMAGE and ENVIRONMENT_IMAGE name them in both modes.
//
// Sampling by role (sampleBindlessColor, sampleBindlessData) reads one class
// directly, and an index of another class reads transparent black there;
// sampleBindless, for textures whose role is unknown, picks the class by the index
// (transparent black for an index of no class). The functions with implicit
// derivatives exist in fragment shaders only; sampleBindless takes them before it
// chooses a class, since inside a non-uniform branch they would be undefined.
// Callers that sample inside such a branch (an object's optional textures) take
// the derivatives first themselves and call the ...Grad forms.

#ifndef ORVANE_BINDLESS_GLSL
#define ORVANE_BINDLESS_GLSL

#ifdef ORVANE_BINDLESS_FULL

#extension GL_EXT_nonuniform_qualifier : require

layout(set = 1, binding = 1) uniform texture2D bindlessTextures[];

#define PASS_IMAGE(word, index) bindlessTextures[nonuniformEXT(index)]
#define ENVIRONMENT_IMAGE(element, index) bindlessTextures[nonuniformEXT(index)]

vec4 sampleBindlessGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    return textureGrad(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv, dx, dy);
}

vec4 sampleBindlessLod(uint index, sampler s, vec2 uv, float lod)
{
    return textureLod(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv, lod);
}

vec4 sampleBindlessColorGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    return sampleBindlessGrad(index, s, uv, dx, dy);
}

vec4 sampleBindlessDataGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    return sampleBindlessGrad(index, s, uv, dx, dy);
}

#ifdef ORVANE_FRAGMENT_SHADER
vec4 sampleBindless(uint index, sampler s, vec2 uv)
{
    return texture(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv);
}

vec4 sampleBindlessColor(uint index, sampler s, vec2 uv)
{
    return sampleBindless(index, s, uv);
}

vec4 sampleBindlessData(uint index, sampler s, vec2 uv)
{
    return sampleBindless(index, s, uv);
}
#endif

#else

const uint kBindlessClassColor = 0u; // SRGBA8
const uint kBindlessClassData = 1u;  // RGBA8
const uint kBindlessClassHdr = 2u;   // RGBA16F
const uint kBindlessLayerBits = 11u; // 2048 layers per class

layout(set = 1, binding = 1) uniform texture2DArray bindlessClasses[3];
layout(set = 2, binding = 0) uniform texture2D passImages[10];

#define PASS_IMAGE(word, index) passImages[word]
#define ENVIRONMENT_IMAGE(element, index) passImages[8 + (element)]

uint bindlessClass(uint index)
{
    return index >> kBindlessLayerBits;
}

float bindlessLayer(uint index)
{
    return float(index & ((1u << kBindlessLayerBits) - 1u));
}

vec4 sampleBindlessGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    const vec3 at = vec3(uv, bindlessLayer(index));
    switch (bindlessClass(index)) {
    case kBindlessClassColor:
        return textureGrad(sampler2DArray(bindlessClasses[0], s), at, dx, dy);
    case kBindlessClassData:
        return textureGrad(sampler2DArray(bindlessClasses[1], s), at, dx, dy);
    case kBindlessClassHdr:
        return textureGrad(sampler2DArray(bindlessClasses[2], s), at, dx, dy);
    default:
        return vec4(0.0);
    }
}

vec4 sampleBindlessLod(uint index, sampler s, vec2 uv, float lod)
{
    const vec3 at = vec3(uv, bindlessLayer(index));
    switch (bindlessClass(index)) {
    case kBindlessClassColor:
        return textureLod(sampler2DArray(bindlessClasses[0], s), at, lod);
    case kBindlessClassData:
        return textureLod(sampler2DArray(bindlessClasses[1], s), at, lod);
    case kBindlessClassHdr:
        return textureLod(sampler2DArray(bindlessClasses[2], s), at, lod);
    default:
        return vec4(0.0);
    }
}

// One texel of a class known in advance: a single read, no branch (a software
// rasteriser runs both sides of a branch for every pixel). An index of another
// class reads transparent black.
vec4 sampleBindlessColorGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    const vec4 texel = textureGrad(sampler2DArray(bindlessClasses[0], s), vec3(uv, bindlessLayer(index)), dx, dy);
    return bindlessClass(index) == kBindlessClassColor ? texel : vec4(0.0);
}

vec4 sampleBindlessDataGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    const vec4 texel = textureGrad(sampler2DArray(bindlessClasses[1], s), vec3(uv, bindlessLayer(index)), dx, dy);
    return bindlessClass(index) == kBindlessClassData ? texel : vec4(0.0);
}

#ifdef ORVANE_FRAGMENT_SHADER
vec4 sampleBindless(uint index, sampler s, vec2 uv)
{
    return sampleBindlessGrad(index, s, uv, dFdx(uv), dFdy(uv));
}

vec4 sampleBindlessColor(uint index, sampler s, vec2 uv)
{
    const vec4 texel = texture(sampler2DArray(bindlessClasses[0], s), vec3(uv, bindlessLayer(index)));
    return bindlessClass(index) == kBindlessClassColor ? texel : vec4(0.0);
}

vec4 sampleBindlessData(uint index, sampler s, vec2 uv)
{
    const vec4 texel = texture(sampler2DArray(bindlessClasses[1], s), vec3(uv, bindlessLayer(index)));
    return bindlessClass(index) == kBindlessClassData ? texel : vec4(0.0);
}
#endif

#endif

// 1 where `depth` is at most the depth stored in a depth image (0 near the light,
// 1 far), through a comparison sampler with linear filtering: the fraction of the
// four nearest texels that pass.
float compareDepth(texture2D image, sampler compareSampler, vec2 uv, float depth)
{
    return texture(sampler2DShadow(image, compareSampler), vec3(uv, depth));
}

#endif
