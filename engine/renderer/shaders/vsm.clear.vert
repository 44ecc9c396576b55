#version 460
#extension GL_GOOGLE_include_directive : require

// Resets one virtual shadow page to the far depth: a full-screen triangle at depth
// 1, clipped to the page's square by the viewport, drawn with compare "always".

#define FULLSCREEN_DEPTH 1.0
#include "fullscreen_vertex.glsl"
