#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of the sky pass.

#include "fullscreen_vertex.glsl"
