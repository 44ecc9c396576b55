// The cut-out of alpha-masked surfaces in the shadow and depth passes, the same
// test mesh.frag makes: the base colour texture's alpha against the object's alpha
// cut-off. Needs frame.glsl and bindless.glsl.

#ifndef ORVANE_ALPHA_TEST_GLSL
#define ORVANE_ALPHA_TEST_GLSL

layout(location = 0) in vec2 inUv;
layout(location = 1) flat in uint inObject;

void discardCutOut()
{
    const vec2 dx = dFdx(inUv);
    const vec2 dy = dFdy(inUv);
    const GpuObject object = objects[inObject];
    if (object.surface.x <= 0.0 || object.textures.x == kNoTexture) {
        return;
    }
    if (sampleBindlessColorGrad(object.textures.x, MATERIAL_SAMPLER, inUv, dx, dy).a < object.surface.x) {
        discard;
    }
}

#endif
