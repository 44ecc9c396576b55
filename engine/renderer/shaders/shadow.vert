#version 460
#extension GL_GOOGLE_include_directive : require

// Shadow casters (vertex layout 1, position only read): sun cascades, local views
// and virtual pages.

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"
#include "shadow_vertex.glsl"

layout(push_constant) uniform Push { ShadowPush pc; };

layout(location = 0) in vec3 inPosition;

void main()
{
    const GpuObject object = objects[instanceObject(pc.firstObject)];
    gl_Position = shadowClipPosition((object.world * vec4(inPosition, 1.0)).xyz, pc);
}
