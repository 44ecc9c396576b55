#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of ambient occlusion and its blur.

#include "fullscreen_vertex.glsl"
