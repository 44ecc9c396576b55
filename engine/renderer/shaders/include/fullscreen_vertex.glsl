// The whole vertex stage of a full-screen pass: one triangle that covers the
// viewport, made from the vertex index (no vertex input). uv is (0, 0) at the
// top-left corner of the viewport and (1, 1) at the bottom-right, so it also reads
// an image of the viewport's size texel for pixel. FULLSCREEN_DEPTH, when defined,
// is the depth written.

#ifndef FULLSCREEN_DEPTH
#define FULLSCREEN_DEPTH 0.0
#endif

layout(location = 0) out vec2 outUv;

void main()
{
    outUv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(outUv * 2.0 - 1.0, FULLSCREEN_DEPTH, 1.0);
}
