// The bindless texture table: descriptor set 1, binding 1, one array of sampled
// textures that shaders index with the 32-bit indices found in the push constants
// and in the object and frame data. Every shader is compiled once per bindless mode:
//
// - full (ORVANE_BINDLESS_FULL): an unsized array indexed with nonuniformEXT, so an
//   index may differ between the invocations of one draw;
// - fallback: an array of the fallback capacity, which without descriptor indexing
//   may only be indexed with constants, read through a switch over every index
//   (bindless_fallback.glsl, generated from the capacity); an index outside the
//   array reads transparent black.
//
// sampleBindlessGrad and sampleBindlessLod work in every stage; sampleBindless takes
// the derivatives of uv itself and exists in fragment shaders only. In the fallback
// mode it takes them before the switch: inside it, a non-uniform index would leave
// neighbouring invocations in other cases and the derivatives undefined.

#ifndef ORVANE_BINDLESS_GLSL
#define ORVANE_BINDLESS_GLSL

#ifdef ORVANE_BINDLESS_FULL

#extension GL_EXT_nonuniform_qualifier : require

layout(set = 1, binding = 1) uniform texture2D bindlessTextures[];

vec4 sampleBindlessGrad(uint index, sampler s, vec2 uv, vec2 dx, vec2 dy)
{
    return textureGrad(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv, dx, dy);
}

vec4 sampleBindlessLod(uint index, sampler s, vec2 uv, float lod)
{
    return textureLod(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv, lod);
}

#ifdef ORVANE_FRAGMENT_SHADER
vec4 sampleBindless(uint index, sampler s, vec2 uv)
{
    return texture(sampler2D(bindlessTextures[nonuniformEXT(index)], s), uv);
}
#endif

#else

#include "bindless_fallback.glsl"

#ifdef ORVANE_FRAGMENT_SHADER
vec4 sampleBindless(uint index, sampler s, vec2 uv)
{
    return sampleBindlessGrad(index, s, uv, dFdx(uv), dFdy(uv));
}
#endif

#endif

#endif
