// Where a caster's vertex lands in the shadow view a shadow draw renders: a sun
// cascade (mode 0) or a local light's view (mode 1) by their view-projection in the
// frame constants, or a virtual shadow page (mode 2), whose square in light space
// the push constants give and whose depth follows the frame's virtual depth range.
// Shadow depth is 0 near the light and 1 far. Needs frame.glsl and the ShadowPush
// of push_constants.glsl.

#ifndef ORVANE_SHADOW_VERTEX_GLSL
#define ORVANE_SHADOW_VERTEX_GLSL

vec4 shadowClipPosition(vec3 world, ShadowPush push)
{
    if (push.mode == 0u) {
        return frame.cascadeViewProjection[min(push.viewIndex, 3u)] * vec4(world, 1.0);
    }
    if (push.mode == 1u) {
        return frame.localShadowViewProjection[min(push.viewIndex, 15u)] * vec4(world, 1.0);
    }
    const vec3 light = (frame.virtualLightRotation * vec4(world, 1.0)).xyz;
    const vec2 page = (light.xy - vec2(push.pageCenterX, push.pageCenterY)) * push.pageScale;
    return vec4(page, (light.z - frame.virtualDepth.x) * frame.virtualDepth.y, 1.0);
}

#endif
