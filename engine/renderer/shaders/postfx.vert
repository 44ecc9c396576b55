#version 460
#extension GL_GOOGLE_include_directive : require

// The full-screen triangle of sun shafts and depth of field.

#include "fullscreen_vertex.glsl"
