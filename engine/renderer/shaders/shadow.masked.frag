#version 460
#extension GL_GOOGLE_include_directive : require

// Alpha-masked shadow casters: cut-out texels cast no shadow.

#include "frame.glsl"
#include "bindless.glsl"
#include "alpha_test.glsl"

void main()
{
    discardCutOut();
}
