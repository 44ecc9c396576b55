#version 460
#extension GL_GOOGLE_include_directive : require

// Overlay colours are display colours: they reach the screen as given, decoded to
// linear for a target that encodes sRGB itself, written as they are otherwise
// (word 3).

#include "color.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { OverlayPush pc; };

layout(location = 0) in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main()
{
    outColor = vec4(pc.encodeOutput != 0u ? inColor.rgb : srgbToLinear(inColor.rgb), inColor.a);
}
