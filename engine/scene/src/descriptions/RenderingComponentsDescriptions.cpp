// Descriptions of the components that draw: mesh renderer, light and decal.

#include <orvane/scene/RenderingComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

ComponentDesc describeMeshRenderer()
{
    using C = MeshRendererComponent;
    ComponentDesc desc = R::describe<C>("MeshRenderer", "Mesh Renderer");
    // The mesh choice and the mesh asset are separate fields, and both are stored; nothing here
    // decides between them. Asset fields are read as JSON strings, like text. The alpha cutoff
    // range reaches down to -1 because that value has a meaning of its own, as the label says:
    // with a lower bound of 0, a saved -1 would be out of range and turn into the default.
    // Roughness starts at 0.02, so a saved 0 also becomes the default.
    desc.fields = {
        withOptions(R::field(&C::mesh, "mesh", "Mesh", FieldKind::Enum), {"Cube", "Sphere", "Plane", "Cylinder"}),
        R::assetField(&C::meshAsset, "meshAsset", "Mesh Asset", AssetKind::Mesh),
        R::assetField(&C::material, "material", "Material", AssetKind::Material),
        R::field(&C::baseColor, "baseColor", "Base Color", FieldKind::Color),
        withRange(R::field(&C::metallic, "metallic", "Metallic", FieldKind::Float), 0.0f, 1.0f, 0.01f),
        withRange(R::field(&C::roughness, "roughness", "Roughness", FieldKind::Float), 0.02f, 1.0f, 0.01f),
        R::field(&C::emissive, "emissive", "Emissive", FieldKind::Color),
        withRange(R::field(&C::emissiveStrength, "emissiveStrength", "Emissive Strength", FieldKind::Float), 0.0f,
                  1000.0f, 0.1f),
        withOptions(R::field(&C::pattern, "pattern", "Pattern", FieldKind::Enum), {"None", "Grid", "Checker"}),
        R::assetField(&C::baseColorTexture, "baseColorTexture", "Base Color Map", AssetKind::Texture),
        R::assetField(&C::metallicRoughnessTexture, "metallicRoughnessTexture", "Metal/Rough Map", AssetKind::Texture),
        R::assetField(&C::normalTexture, "normalTexture", "Normal Map", AssetKind::Texture),
        R::assetField(&C::emissiveTexture, "emissiveTexture", "Emissive Map", AssetKind::Texture),
        R::field(&C::visible, "visible", "Visible", FieldKind::Bool),
        withRange(R::field(&C::alphaCutoff, "alphaCutoff", "Alpha Cutoff (-1 = model)", FieldKind::Float), -1.0f, 1.0f,
                  0.01f),
        R::field(&C::doubleSided, "doubleSided", "Two-Sided", FieldKind::Bool),
    };
    return desc;
}

ComponentDesc describeLight()
{
    using C = LightComponent;
    ComponentDesc desc = R::describe<C>("Light", "Light");
    // The spot fields are described for every light type, so their values stay in the document
    // when the type is Directional or Point. Color has no range here; intensity is a separate
    // number from 0 to 100000. The spot angle must lie from 1 to 89, and a saved 90 loads as the
    // default.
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

ComponentDesc describeDecal()
{
    using C = DecalComponent;
    ComponentDesc desc = R::describe<C>("Decal", "Decal");
    // Only opacity is bounded. A saved 1.5 is replaced by the default opacity with a warning, not
    // cut to 1.
    desc.fields = {
        R::assetField(&C::decalTexture, "decalTexture", "Texture", AssetKind::Texture),
        R::field(&C::color, "color", "Color", FieldKind::Color),
        withRange(R::field(&C::opacity, "opacity", "Opacity", FieldKind::Float), 0.0f, 1.0f, 0.01f),
    };
    return desc;
}

} // namespace orvane
