#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of anti-aliasing.

#include "fullscreen_vertex.glsl"
