#version 460

// One triangle over the whole viewport; uv is (0, 0) at the top-left corner. The
// depth is push constant word 7.

layout(push_constant) uniform Push { uint words[8]; } pc;

layout(location = 0) out vec2 uv;

void main()
{
    uv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(uv * 2.0 - 1.0, uintBitsToFloat(pc.words[7]), 1.0);
}
