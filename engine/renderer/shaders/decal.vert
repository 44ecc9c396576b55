#version 460
#extension GL_GOOGLE_include_directive : require

// A decal's box volume: the unit cube (vertex layout 2) placed by the decal's world
// matrix.

#include "frame.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { SurfacePush pc; };

layout(location = 0) in vec3 inPosition;

void main()
{
    gl_Position = frame.viewProjection * (objects[pc.object].world * vec4(inPosition, 1.0));
}
