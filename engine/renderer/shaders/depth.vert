#version 460
#extension GL_GOOGLE_include_directive : require

// The depth pre-pass (vertex layout 2: the position of the mesh vertex).

#include "frame.glsl"
#include "push_constants.glsl"
#include "objects.glsl"

layout(push_constant) uniform Push { DepthPush pc; };

layout(location = 0) in vec3 inPosition;

void main()
{
    const GpuObject object = objects[instanceObject(pc.firstObject)];
    gl_Position = frame.viewProjection * (object.world * vec4(inPosition, 1.0));
}
