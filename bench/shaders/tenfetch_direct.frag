#version 460

// The peer of tenfetch.frag: the same ten fetches from ten textures bound directly
// in set 1 and read with constant indices.

layout(set = 0, binding = 0) uniform sampler linearSampler;
layout(set = 1, binding = 1) uniform texture2D textures[10];

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    // Written out: constant indices need no dynamic-indexing feature.
#define FETCH(k) texture(sampler2D(textures[k], linearSampler), uv * (1.0 + 0.1 * float(k)))
    vec4 sum = FETCH(0) + FETCH(1) + FETCH(2) + FETCH(3) + FETCH(4) + FETCH(5) + FETCH(6) + FETCH(7) + FETCH(8)
        + FETCH(9);
    color = sum * 0.1;
}
