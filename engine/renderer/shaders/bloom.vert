#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of the bloom chain's down- and up-sampling passes.

#include "fullscreen_vertex.glsl"
