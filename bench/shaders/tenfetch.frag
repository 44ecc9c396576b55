#version 460
#extension GL_GOOGLE_include_directive : require

// Ten fetches through the bindless table, entries word 0 to word 0 + 9, read as
// data textures (as a material's textures are): in the fallback build one layer of
// the data class's texture array each.

#include "bindless.glsl"

layout(set = 0, binding = 0) uniform sampler linearSampler;
layout(push_constant) uniform Push { uint words[8]; } pc;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    vec4 sum = vec4(0.0);
    for (uint k = 0u; k < 10u; ++k) {
        sum += sampleBindlessData(pc.words[0] + k, linearSampler, uv * (1.0 + 0.1 * float(k)));
    }
    color = sum * 0.1;
}
