#version 460
#extension GL_GOOGLE_include_directive : require

// HUD rectangles and text, and sprites. A vertex with texture coordinate (-1, -1)
// is a plain colour; otherwise the atlas (word 0) is read: the sprites' colour
// atlas multiplies the colour (flag bit 1), the HUD font's coverage atlas scales its
// alpha. Colours are display colours, handled as the overlay's (flag bit 0).

#include "frame.glsl"
#include "bindless.glsl"
#include "color.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { ScreenPush pc; };

layout(location = 0) in vec2 inUv;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 outColor;

void main()
{
    vec4 color = inColor;
    if (inUv.x >= 0.0 || inUv.y >= 0.0) {
        const vec4 texel = textureLod(sampler2D(PASS_IMAGE(0, pc.atlasImage), LINEAR_CLAMP_SAMPLER), inUv, 0.0);
        if ((pc.flags & kScreenColorAtlas) != 0u) {
            color *= texel;
        } else {
            color.a *= texel.r;
        }
    }
    outColor = vec4((pc.flags & kScreenEncodeOutput) != 0u ? color.rgb : srgbToLinear(color.rgb), color.a);
}
