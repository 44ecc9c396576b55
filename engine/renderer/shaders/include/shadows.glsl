// Shadow lookups of shaded surfaces: the sun through the cascade atlas or the
// virtual shadow map (which of the two the frame constants' shadow mode says), and
// local lights through the local shadow atlas. Each returns the lit fraction, 1
// outside what its shadow image covers. Shadow depth is 0 near the light and 1 far;
// points are pushed off the surface along the normal by about a texel of the image
// they are looked up in, on top of the casters' depth bias. Needs frame.glsl and
// bindless.glsl; the images are passed in as PASS_IMAGE(...).

#ifndef ORVANE_SHADOWS_GLSL
#define ORVANE_SHADOWS_GLSL

const float kNormalOffsetTexels = 1.5;

// Percentage-closer filtering around `uv` in an image of `texel` (1 / size) texels:
// four bilinear comparisons, nine with `wide`.
float filteredShadow(texture2D image, vec2 uv, float depth, float texel, bool wide)
{
    float lit = 0.0;
    if (wide) {
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                lit += compareDepth(image, SHADOW_COMPARE_SAMPLER, uv + vec2(x, y) * 1.5 * texel, depth);
            }
        }
        return lit / 9.0;
    }
    for (int i = 0; i < 4; ++i) {
        const vec2 offset = vec2((i & 1) == 0 ? -0.5 : 0.5, (i & 2) == 0 ? -0.5 : 0.5);
        lit += compareDepth(image, SHADOW_COMPARE_SAMPLER, uv + offset * texel, depth);
    }
    return lit * 0.25;
}

// Cascade i is tile ((i & 1), (i >> 1)) of the square atlas; the first cascade that
// holds the point (with room for the filter) is used, the finest first.
float cascadeShadow(texture2D atlas, vec3 world, vec3 normal, bool wide)
{
    const float texel = frame.shadowMode.z;
    const float margin = 2.0 * texel * (wide ? 3.0 : 1.5); // in the tile's own 0..1
    for (uint i = 0u; i < 4u; ++i) {
        const vec3 offset = normal * frame.cascadeTexelSize[i] * kNormalOffsetTexels;
        const vec4 clip = frame.cascadeViewProjection[i] * vec4(world + offset, 1.0);
        const vec3 ndc = clip.xyz / clip.w;
        const vec2 uv = ndc.xy * 0.5 + 0.5;
        if (all(greaterThan(uv, vec2(margin))) && all(lessThan(uv, vec2(1.0 - margin))) && ndc.z <= 1.0) {
            const vec2 tile = vec2(float(i & 1u), float(i >> 1u));
            return filteredShadow(atlas, (tile + uv) * 0.5, ndc.z, texel, wide);
        }
    }
    return 1.0;
}

// The finest clipmap level whose window holds the point and whose page is resident
// and rendered, read through the page table: texel (x mod 16, level * 16 + y mod
// 16) holds (slot, x, y, 1). Pages per side and pool pages per row are powers of
// two. The search compares depth once, after it ends: a software rasteriser runs
// every pass of a loop through all of its body.
float virtualShadow(texture2D pool, texture2D pageTable, vec3 world, vec3 normal)
{
    const float pageTexels = frame.virtualDepth.z;
    const int pagesPerSide = int(frame.virtualLevels.w);
    const uint poolPagesPerRow = uint(frame.virtualDepth.w);
    const vec2 cameraLight = (frame.virtualLightRotation * vec4(cameraPosition(), 1.0)).xy;
    const int levels = int(frame.virtualLevels.x);
    // Levels whose window lies more than two pages from the point on a side cannot
    // hold it (the normal offset moves the point by a fraction of a texel). Pages
    // double with each level, so those are at least the levels below
    // log2(distance / (half a window and 2 pages at level 0)), where the search starts.
    const vec2 fromCamera = abs((frame.virtualLightRotation * vec4(world, 1.0)).xy - cameraLight);
    const float reach = max(fromCamera.x, fromCamera.y) / ((float(pagesPerSide / 2) + 2.0) * 0.5);
    const int firstLevel = reach > 1.0 ? int(min(floor(log2(reach)), float(levels))) : 0;
    bool found = false;
    vec2 poolTexel = vec2(0.0);
    float depth = 0.0;
    for (int level = firstLevel; level < levels && !found; ++level) {
        const float size = 0.5 * exp2(float(level));
        const vec3 offset = normal * (size / pageTexels) * kNormalOffsetTexels;
        const vec3 light = (frame.virtualLightRotation * vec4(world + offset, 1.0)).xyz;
        const ivec2 page = ivec2(floor(light.xy / size));
        const ivec2 cell = ivec2(floor(cameraLight / size));
        if (any(lessThan(page, cell - pagesPerSide / 2)) || any(greaterThan(page, cell + pagesPerSide / 2 - 1))) {
            continue;
        }
        const ivec2 entryTexel =
            ivec2(page.x & (pagesPerSide - 1), level * pagesPerSide + (page.y & (pagesPerSide - 1)));
        const vec4 entry = texelFetch(sampler2D(pageTable, LINEAR_CLAMP_SAMPLER), entryTexel, 0);
        if (entry.w < 0.5 || int(entry.y) != page.x || int(entry.z) != page.y) {
            continue;
        }
        const uint slot = uint(entry.x);
        const vec2 inPage = clamp((light.xy / size - vec2(page)) * pageTexels, vec2(1.0), vec2(pageTexels - 1.0));
        poolTexel = vec2(slot & (poolPagesPerRow - 1u), slot >> findLSB(poolPagesPerRow)) * pageTexels + inPage;
        depth = (light.z - frame.virtualDepth.x) * frame.virtualDepth.y;
        found = true;
    }
    return found ? compareDepth(pool, SHADOW_COMPARE_SAMPLER, poolTexel * frame.shadowMode.z, depth) : 1.0;
}

// The sun's lit fraction by the frame's shadow mode, faded out towards the shadow
// distance.
float sunShadow(texture2D sunImage, texture2D pageTable, vec3 world, vec3 normal, bool wide)
{
    float lit = 1.0;
    if (frame.shadowMode.x > 1.5) {
        lit = virtualShadow(sunImage, pageTable, world, normal);
    } else if (frame.shadowMode.x > 0.5) {
        lit = cascadeShadow(sunImage, world, normal, wide);
    }
    const float fade = smoothstep(frame.shadowFade.x, frame.shadowFade.y, distance(world, cameraPosition()));
    return mix(lit, 1.0, fade);
}

// A point light picks the cube face its direction from the light falls on (faces
// +x, -x, +y, -y, +z, -z after its first view); a spot light has one view. Views
// lie in the atlas four to a row.
float localShadow(texture2D atlas, GpuLight light, vec3 world, vec3 normal)
{
    if (light.spotShadow.z < 0.0 || frame.localShadows.x < 0.5) {
        return 1.0;
    }
    uint view = uint(light.spotShadow.z);
    const vec3 fromLight = world - light.positionRange.xyz;
    if (light.directionType.w < 1.5) {
        const vec3 a = abs(fromLight);
        if (a.x >= a.y && a.x >= a.z) {
            view += fromLight.x >= 0.0 ? 0u : 1u;
        } else if (a.y >= a.z) {
            view += fromLight.y >= 0.0 ? 2u : 3u;
        } else {
            view += fromLight.z >= 0.0 ? 4u : 5u;
        }
    }
    if (view > 15u) {
        return 1.0;
    }
    const float tileTexel = 4.0 * frame.localShadows.y;
    // A texel of a view at this distance: the views are 90 degrees wide or less.
    const float worldTexel = 2.0 * length(fromLight) * tileTexel;
    const vec4 clip = frame.localShadowViewProjection[view] * vec4(world + normal * worldTexel, 1.0);
    if (clip.w <= 0.0) {
        return 1.0;
    }
    const vec3 ndc = clip.xyz / clip.w;
    const vec2 uv = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) {
        return 1.0;
    }
    const vec2 tile = vec2(float(view & 3u), float(view >> 2u));
    const vec2 atlasUv = (tile + clamp(uv, vec2(tileTexel), vec2(1.0 - tileTexel))) * 0.25;
    return filteredShadow(atlas, atlasUv, ndc.z, frame.localShadows.y, false);
}

#endif
