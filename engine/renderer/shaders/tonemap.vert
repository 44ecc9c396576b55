#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of tone mapping.

#include "fullscreen_vertex.glsl"
