#version 460

// The texture in set 0, slot 0, sampled with the sampler in slot 1.

layout(set = 0, binding = 0) uniform texture2D image;
layout(set = 0, binding = 1) uniform sampler imageSampler;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    color = texture(sampler2D(image, imageSampler), uv);
}
