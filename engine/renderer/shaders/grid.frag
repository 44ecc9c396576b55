#version 460
#extension GL_GOOGLE_include_directive : require

// The editor grid on the ground plane (y = 0): each pixel's view ray meets the
// plane, the grid writes that point's depth (tested against the scene's), and draws
// anti-aliased lines every grid spacing, brighter every tenth line, the x axis red
// and the z axis blue, fading out towards the grid distance.

#include "frame.glsl"

layout(location = 0) in vec2 inUv;
layout(location = 0) out vec4 outColor;

const vec3 kLineColor = vec3(0.55);
const vec3 kMajorLineColor = vec3(0.8);
const vec3 kAxisXColor = vec3(0.9, 0.2, 0.2);
const vec3 kAxisZColor = vec3(0.2, 0.35, 0.95);
const float kLineAlpha = 0.45;

// Coverage of lines at whole values of `coordinate`, about one pixel wide.
float lines(vec2 coordinate, vec2 width)
{
    const vec2 distanceToLine = abs(fract(coordinate - 0.5) - 0.5) / max(width, vec2(1e-6));
    return 1.0 - min(min(distanceToLine.x, distanceToLine.y), 1.0);
}

void main()
{
    const vec3 eye = cameraPosition();
    const vec3 direction = normalize(worldFromDepth(inUv, 1.0) - eye);
    const float t = abs(direction.y) > 1e-6 ? -eye.y / direction.y : -1.0;
    const vec3 hit = eye + direction * max(t, 0.0);
    const float spacing = max(frame.grid.y, 1e-3);
    const vec2 cell = hit.xz / spacing;
    const vec2 width = fwidth(cell);
    const vec2 axisWidth = fwidth(hit.xz);
    if (frame.grid.x < 0.5 || t <= 0.0) {
        discard;
    }
    const vec4 clip = frame.viewProjection * vec4(hit, 1.0);
    gl_FragDepth = clamp(clip.z / clip.w, 0.0, 1.0);

    const float minor = lines(cell, width);
    const float major = lines(cell / 10.0, width / 10.0);
    vec3 color = mix(kLineColor, kMajorLineColor, major);
    float coverage = max(minor, major);
    const vec2 axis = 1.0 - min(abs(hit.xz) / max(axisWidth * 1.5, vec2(1e-6)), 1.0);
    if (axis.y > 0.0) {
        color = mix(color, kAxisXColor, axis.y); // on the x axis: z = 0
        coverage = max(coverage, axis.y);
    }
    if (axis.x > 0.0) {
        color = mix(color, kAxisZColor, axis.x);
        coverage = max(coverage, axis.x);
    }
    const float fadeDistance = max(frame.grid.z, spacing);
    const float fade = 1.0 - smoothstep(0.5 * fadeDistance, fadeDistance, distance(hit.xz, eye.xz));
    // Lines seen edge-on shimmer: thin them out at grazing angles.
    const float grazing = smoothstep(0.0, 0.15, abs(direction.y));
    outColor = vec4(color, coverage * kLineAlpha * fade * grazing);
}
