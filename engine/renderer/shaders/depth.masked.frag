#version 460
#extension GL_GOOGLE_include_directive : require

// The depth pre-pass of alpha-masked meshes: cut-out texels leave the depth alone.

#include "frame.glsl"
#include "bindless.glsl"
#include "alpha_test.glsl"

void main()
{
    discardCutOut();
}
