#version 460

// Instanced quads: each instance reads its object record (rectangle and colour) from
// the structured buffer in set 0, slot 1, starting at push constant word 0, and is
// tinted by the constant buffer in slot 0.

struct Object {
    vec4 rect; // offset in xy, scale in zw
    vec4 color;
};

layout(set = 0, binding = 0) uniform Frame { vec4 tint; } frame;
layout(set = 0, binding = 1) readonly buffer Objects { Object objects[]; };
layout(push_constant) uniform Push { uint words[8]; } pc;

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 color;

layout(location = 0) out vec4 outColor;

void main()
{
    Object object = objects[pc.words[0] + gl_InstanceIndex];
    gl_Position = vec4(position * object.rect.zw + object.rect.xy, 0.0, 1.0);
    outColor = object.color * color * frame.tint;
}
