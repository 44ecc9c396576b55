#version 460

// The colour in push constant words 0 to 3.

layout(push_constant) uniform Push { uint words[8]; } pc;

layout(location = 0) out vec4 color;

void main()
{
    color = uintBitsToFloat(uvec4(pc.words[0], pc.words[1], pc.words[2], pc.words[3]));
}
