#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of the editor grid, which finds the ground plane per pixel.

#include "fullscreen_vertex.glsl"
