#version 460
#extension GL_GOOGLE_include_directive : require

// The half-resolution sun shafts read back over the whole frame; the pipeline's
// additive blending adds them to the scene colour.

#include "frame.glsl"
#include "bindless.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { PostPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

void main()
{
    outColor = vec4(textureLod(sampler2D(PASS_IMAGE(0, pc.colorImage), LINEAR_CLAMP_SAMPLER), inUv, 0.0).rgb, 0.0);
}
