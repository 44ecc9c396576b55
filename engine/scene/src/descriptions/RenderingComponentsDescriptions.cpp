// Descriptions of the transform and of the components that draw: mesh renderer,
// light, camera, decal and particle emitter.

#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/SceneComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

ComponentDesc describeTransform()
{
    using C = TransformComponent;
    ComponentDesc desc = R::describe<C>("Transform", "Transform");
    // Every entity has a transform from its creation.
    desc.addable = false;
    desc.removable = false;
    desc.fields = {
        withRange(R::field(&C::position, "position", "Position", FieldKind::Vec3), -1000000.0f, 1000000.0f, 0.1f),
        withRange(R::field(&C::rotation, "rotation", "Rotation", FieldKind::Vec3), -36000.0f, 36000.0f, 1.0f),
        withRange(R::field(&C::scale, "scale", "Scale", FieldKind::Vec3), -10000.0f, 10000.0f, 0.05f),
    };
    return desc;
}

ComponentDesc describeMeshRenderer()
{
    using C = MeshRendererComponent;
    ComponentDesc desc = R::describe<C>("MeshRenderer", "Mesh Renderer");
    desc.fields = {
        withOptions(R::field(&C::mesh, "mesh", "Mesh", FieldKind::Enum), {"Cube", "Sphere", "Plane", "Cylinder"}),
        R::field(&C::meshAsset, "meshAsset", "Mesh Asset", FieldKind::Asset),
        R::field(&C::material, "material", "Material", FieldKind::Asset),
        R::field(&C::baseColor, "baseColor", "Base Color", FieldKind::Color),
        withRange(R::field(&C::metallic, "metallic", "Metallic", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::roughness, "roughness", "Roughness", FieldKind::Float), 0.02f, 1.0f, 0.01f),
        R::field(&C::emissive, "emissive", "Emissive", FieldKind::Color),
        withRange(R::field(&C::emissiveStrength, "emissiveStrength", "Emissive Strength", FieldKind::Float), 0.0f,
                  1000.0f, 0.1f),
        withOptions(R::field(&C::pattern, "pattern", "Pattern", FieldKind::Enum), {"None", "Grid", "Checker"}),
        R::field(&C::baseColorTexture, "baseColorTexture", "Base Color Map", FieldKind::Asset),
        R::field(&C::metallicRoughnessTexture, "metallicRoughnessTexture", "Metal/Rough Map", FieldKind::Asset),
        R::field(&C::normalTexture, "normalTexture", "Normal Map", FieldKind::Asset),
        R::field(&C::emissiveTexture, "emissiveTexture", "Emissive Map", FieldKind::Asset),
        R::field(&C::visible, "visible", "Visible", FieldKind::Bool),
        withRange(R::field(&C::alphaCutoff, "alphaCutoff", "Alpha Cutoff (-1 = model)", FieldKind::Float), -1.0f,
                  1.0f, 0.01f),
        R::field(&C::doubleSided, "doubleSided", "Two-Sided", FieldKind::Bool),
    };
    return desc;
}

ComponentDesc describeLight()
{
    using C = LightComponent;
    ComponentDesc desc = R::describe<C>("Light", "Light");
    desc.fields = {
        withOptions(R::field(&C::type, "type", "Type", FieldKind::Enum), {"Directional", "Point", "Spot"}),
        R::field(&C::color, "color", "Color", FieldKind::Color),
        withRange(R::field(&C::intensity, "intensity", "Intensity", FieldKind::Float), 0.0f, 100000.0f, 0.1f),
        withRange(R::field(&C::range, "range", "Range", FieldKind::Float), 0.01f, 10000.0f, 0.1f),
        withRange(R::field(&C::spotAngle, "spotAngle", "Spot Angle", FieldKind::Float), 1.0f, 89.0f, 0.5f),
        withRange(R::field(&C::spotSoftness, "spotSoftness", "Spot Softness", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        R::field(&C::castShadows, "castShadows", "Cast Shadows", FieldKind::Bool),
    };
    return desc;
}

ComponentDesc describeCamera()
{
    using C = CameraComponent;
    ComponentDesc desc = R::describe<C>("Camera", "Camera");
    desc.fields = {
        withRange(R::field(&C::fov, "fov", "Field of View", FieldKind::Float), 5.0f, 170.0f, 0.5f),
        withRange(R::field(&C::near, "near", "Near Plane", FieldKind::Float), 0.001f, 100.0f, 0.01f),
        R::field(&C::primary, "primary", "Primary", FieldKind::Bool),
    };
    return desc;
}

ComponentDesc describeDecal()
{
    using C = DecalComponent;
    ComponentDesc desc = R::describe<C>("Decal", "Decal");
    desc.fields = {
        R::field(&C::decalTexture, "decalTexture", "Texture", FieldKind::Asset),
        R::field(&C::color, "color", "Color", FieldKind::Color),
        withRange(R::field(&C::opacity, "opacity", "Opacity", FieldKind::Float), 0.0f, 1.0f, 0.01f),
    };
    return desc;
}

ComponentDesc describeParticleEmitter()
{
    using C = ParticleEmitterComponent;
    ComponentDesc desc = R::describe<C>("ParticleEmitter", "Particle Emitter");
    desc.fields = {
        R::field(&C::playing, "playing", "Playing", FieldKind::Bool),
        withRange(R::field(&C::rate, "rate", "Rate (/s)", FieldKind::Float), 0.0f, 100000.0f, 1.0f),
        withRange(R::field(&C::burst, "burst", "Burst", FieldKind::Int), 0.0f, 100000.0f, 1.0f),
        withRange(R::field(&C::maxParticles, "maxParticles", "Max Particles", FieldKind::Int), 1.0f, 100000.0f, 10.0f),
        withRange(R::field(&C::lifetime, "lifetime", "Lifetime (s)", FieldKind::Float), 0.01f, 120.0f, 0.05f),
        withRange(R::field(&C::lifetimeVariation, "lifetimeVariation", "Lifetime Variation", FieldKind::Float), 0.0f,
                  1.0f, 0.01f),
        withRange(R::field(&C::speed, "speed", "Speed", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withRange(R::field(&C::speedVariation, "speedVariation", "Speed Variation", FieldKind::Float), 0.0f, 1.0f,
                  0.01f),
        withRange(R::field(&C::spread, "spread", "Spread", FieldKind::Float), 0.0f, 180.0f, 0.5f),
        withOptions(R::field(&C::shape, "shape", "Shape", FieldKind::Enum), {"Point", "Sphere", "Box"}),
        withRange(R::field(&C::shapeSize, "shapeSize", "Shape Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        withRange(R::field(&C::gravity, "gravity", "Gravity", FieldKind::Float), -10.0f, 10.0f, 0.01f),
        withRange(R::field(&C::drag, "drag", "Drag", FieldKind::Float), 0.0f, 100.0f, 0.01f),
        withRange(R::field(&C::startSize, "startSize", "Start Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        withRange(R::field(&C::endSize, "endSize", "End Size", FieldKind::Float), 0.0f, 1000.0f, 0.01f),
        R::field(&C::startColor, "startColor", "Start Color", FieldKind::Color),
        R::field(&C::endColor, "endColor", "End Color", FieldKind::Color),
        withRange(R::field(&C::startAlpha, "startAlpha", "Start Alpha", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::endAlpha, "endAlpha", "End Alpha", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::intensity, "intensity", "Intensity", FieldKind::Float), 0.0f, 1000.0f, 0.05f),
        withOptions(R::field(&C::blend, "blend", "Blend", FieldKind::Enum), {"Alpha", "Additive"}),
        R::field(&C::worldSpace, "worldSpace", "World Space", FieldKind::Bool),
    };
    return desc;
}

} // namespace orvane
