// Physically based shading shared by the surface shaders: a metallic-roughness
// material lit by the frame's directional lights, the local lights of the pixel's
// light-grid tile and ambient light (the sky environment's irradiance and
// prefiltered specular image when it is ready, else the sky colours), with
// exponential height fog. Also the sky seen in a direction, which the sky pass
// draws and reflections read. Needs frame.glsl, bindless.glsl and color.glsl.

#ifndef ORVANE_LIGHTING_GLSL
#define ORVANE_LIGHTING_GLSL

const float kPi = 3.14159265359;

struct Surface {
    vec3 position;
    vec3 normal;    // unit length, facing the viewer's side for two-sided surfaces
    vec3 toViewer;  // unit length
    vec3 albedo;
    float metallic;
    float roughness;
};

vec3 fresnelSchlick(float cosTheta, vec3 f0)
{
    return f0 + (1.0 - f0) * pow(1.0 - clamp(cosTheta, 0.0, 1.0), 5.0);
}

// Radiance arriving from `toLight` reflected towards the viewer (GGX distribution,
// Smith-Schlick visibility, Lambert diffuse).
vec3 shadeLight(Surface s, vec3 toLight, vec3 radiance)
{
    const float nDotL = dot(s.normal, toLight);
    if (nDotL <= 0.0) {
        return vec3(0.0);
    }
    const vec3 halfway = normalize(toLight + s.toViewer);
    const float nDotV = max(dot(s.normal, s.toViewer), 1e-4);
    const float nDotH = max(dot(s.normal, halfway), 0.0);
    const float a = max(s.roughness * s.roughness, 2e-3);
    const float a2 = a * a;
    const float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
    const float distribution = a2 / (kPi * d * d);
    const float k = (s.roughness + 1.0) * (s.roughness + 1.0) / 8.0;
    const float visibility = 1.0 / ((nDotV * (1.0 - k) + k) * (nDotL * (1.0 - k) + k) * 4.0);
    const vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    const vec3 fresnel = fresnelSchlick(dot(halfway, s.toViewer), f0);
    const vec3 diffuse = (1.0 - fresnel) * (1.0 - s.metallic) * s.albedo / kPi;
    return (diffuse + fresnel * distribution * visibility) * radiance * nDotL;
}

// Point and spot lights: a smooth window to zero at the range over an inverse
// square falloff; spots fade between their outer and inner cones.
vec3 localLightRadiance(GpuLight light, vec3 position, out vec3 toLight)
{
    const vec3 offset = light.positionRange.xyz - position;
    const float distanceSquared = max(dot(offset, offset), 1e-8);
    toLight = offset * inversesqrt(distanceSquared);
    const float range = light.positionRange.w;
    const float ratio = distanceSquared / max(range * range, 1e-8);
    const float window = clamp(1.0 - ratio * ratio, 0.0, 1.0);
    float attenuation = window * window / (distanceSquared + 1.0);
    if (light.directionType.w > 1.5) {
        attenuation *= smoothstep(light.spotShadow.x, light.spotShadow.y, dot(-toLight, light.directionType.xyz));
    }
    return light.colorIntensity.rgb * light.colorIntensity.w * attenuation;
}

// The light-grid tile of a pixel (gl_FragCoord.xy, row 0 at the top): the offset of
// its light list in the grid buffer and its count.
uvec2 lightTile(vec2 pixel)
{
    const uvec4 grid = frame.lightGridSize;
    if (grid.x == 0u || grid.y == 0u || grid.z == 0u) {
        return uvec2(0u);
    }
    const uvec2 tile = min(uvec2(pixel) / grid.z, grid.xy - 1u);
    const uint t = tile.y * grid.x + tile.x;
    return uvec2(lightGrid[2u * t], lightGrid[2u * t + 1u]);
}

// The sky gradient: ground colour below the horizon, horizon to zenith above it.
vec3 skyGradient(vec3 direction)
{
    const float up = clamp(direction.y, -1.0, 1.0);
    if (up < 0.0) {
        return mix(frame.horizonExposure.rgb, frame.ground.rgb, smoothstep(0.0, 0.2, -up));
    }
    return mix(frame.horizonExposure.rgb, frame.zenithAmbient.rgb, smoothstep(0.0, 1.0, up));
}

// Equirectangular coordinates of a direction, turned by the sky rotation about the
// vertical axis: u = atan2(x, -z) / 2pi + 0.5, v = acos(y) / pi.
vec2 environmentUv(vec3 direction)
{
    const float c = cos(frame.environment.z);
    const float s = sin(frame.environment.z);
    const vec3 d = vec3(c * direction.x + s * direction.z, direction.y, -s * direction.x + c * direction.z);
    return vec2(atan(d.x, -d.z) / (2.0 * kPi) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / kPi);
}

bool environmentReady()
{
    return frame.environment.x > 0.5;
}

// Irradiance / pi from the environment's spherical harmonics.
vec3 environmentIrradiance(vec3 n)
{
    const vec3 c[9] = vec3[9](frame.irradiance[0].xyz, frame.irradiance[1].xyz, frame.irradiance[2].xyz,
        frame.irradiance[3].xyz, frame.irradiance[4].xyz, frame.irradiance[5].xyz, frame.irradiance[6].xyz,
        frame.irradiance[7].xyz, frame.irradiance[8].xyz);
    const vec3 result = c[0] * 0.282095 + c[1] * 0.488603 * n.y + c[2] * 0.488603 * n.z + c[3] * 0.488603 * n.x
        + c[4] * 1.092548 * n.x * n.y + c[5] * 1.092548 * n.y * n.z + c[6] * 0.315392 * (3.0 * n.z * n.z - 1.0)
        + c[7] * 1.092548 * n.x * n.z + c[8] * 0.546274 * (n.x * n.x - n.y * n.y);
    return max(result, vec3(0.0));
}

// Ambient light: diffuse irradiance and specular reflection, the environment's when
// it is ready, the sky gradient's otherwise, scaled by the ambient intensity.
// `specularImage` is the environment's prefiltered image (ENVIRONMENT_IMAGE(1, ...)).
vec3 ambientLight(Surface s, texture2D specularImage, float occlusion)
{
    const float nDotV = max(dot(s.normal, s.toViewer), 1e-4);
    const vec3 f0 = mix(vec3(0.04), s.albedo, s.metallic);
    // An analytic fit of the pre-integrated specular response.
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    const vec4 r = s.roughness * c0 + c1;
    const float a004 = min(r.x * r.x, exp2(-9.28 * nDotV)) * r.x + r.y;
    const vec3 specularWeight = f0 * (-1.04 * a004 + r.z) + a004 * r.w;
    const vec3 reflected = reflect(-s.toViewer, s.normal);

    vec3 irradiance;
    vec3 specular;
    if (environmentReady()) {
        const float intensity = frame.environment.y;
        irradiance = environmentIrradiance(s.normal) * intensity;
        const float lod = s.roughness * frame.environment.w;
        specular = textureLod(sampler2D(specularImage, LINEAR_CLAMP_SAMPLER), environmentUv(reflected), lod).rgb
            * intensity;
    } else {
        irradiance = mix(frame.ground.rgb, mix(frame.horizonExposure.rgb, frame.zenithAmbient.rgb, 0.5),
            s.normal.y * 0.5 + 0.5);
        specular = mix(skyGradient(reflected), irradiance, s.roughness);
    }
    const vec3 diffuse = irradiance * s.albedo * (1.0 - s.metallic);
    return (diffuse + specular * specularWeight) * occlusion * frame.zenithAmbient.w;
}

// Exponential height fog towards the horizon colour, at most fog.z.
vec3 applyFog(vec3 color, vec3 position)
{
    const float density = frame.fog.x;
    if (density <= 0.0) {
        return color;
    }
    const vec3 eye = cameraPosition();
    const float distanceToPoint = distance(position, eye);
    const float falloff = frame.fog.y;
    const float rise = position.y - eye.y;
    // Density integrated along the ray through density * exp(-falloff * height).
    float integral = exp(-falloff * eye.y);
    if (abs(rise) > 1e-3) {
        integral *= (1.0 - exp(-falloff * rise)) / (falloff * rise);
    }
    const float amount = min(1.0 - exp(-density * distanceToPoint * integral), frame.fog.z);
    return mix(color, frame.horizonExposure.rgb, amount);
}

#endif
