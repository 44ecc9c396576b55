#version 460
#extension GL_GOOGLE_include_directive : require

// A water surface: the shared water grid (vertex layout 2) placed by the object's
// matrix (world x scale), its height moved by three travelling waves of the
// object's wave height, length and speed.

#include "frame.glsl"
#include "push_constants.glsl"

layout(push_constant) uniform Push { SurfacePush pc; };

layout(location = 0) in vec3 inPosition;

layout(location = 0) out vec3 outWorldPosition;
layout(location = 1) out vec3 outNormal;

const vec2 kWaveDirections[3] = vec2[3](vec2(1.0, 0.0), vec2(0.6, 0.8), vec2(-0.5, 0.87));
const float kWaveScales[3] = float[3](1.0, 0.61, 0.37);

void main()
{
    const GpuObject water = objects[pc.object];
    vec3 world = (water.world * vec4(inPosition, 1.0)).xyz;
    const float height = water.params.x;
    const float wavelength = max(water.params.y, 0.01);
    const float speed = water.params.z;
    const float time = frame.cameraTime.w;
    vec2 slope = vec2(0.0);
    float offset = 0.0;
    for (int i = 0; i < 3; ++i) {
        const float k = 6.2831853 / (wavelength * kWaveScales[i]);
        const float phase = k * dot(kWaveDirections[i], world.xz) + time * speed * k;
        const float amplitude = height * kWaveScales[i] / 3.0;
        offset += amplitude * sin(phase);
        slope += amplitude * k * cos(phase) * kWaveDirections[i];
    }
    world.y += offset;
    outWorldPosition = world;
    outNormal = normalize(vec3(-slope.x, 1.0, -slope.y));
    gl_Position = frame.viewProjection * vec4(world, 1.0);
}
