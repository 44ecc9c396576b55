// Descriptions of the world components: terrain, water and foliage.

#include <orvane/scene/WorldComponents.h>

#include "BuiltinDescriptions.h"

namespace orvane {

namespace {
using R = ComponentRegistry;
} // namespace

ComponentDesc describeTerrain()
{
    using C = TerrainComponent;
    ComponentDesc desc = R::describe<C>("Terrain", "Terrain");
    // Resolution and seed are Int fields although their bounds are written as floats; whole
    // numbers of this size are exact in a float. For Int the JSON form matters: a resolution of
    // 65.0 has the wrong type and is skipped, leaving the field unchanged, while 1026 has the
    // right type but exceeds 1025 and sets the default.
    desc.fields = {
        withRange(R::field(&C::size, "size", "Size", FieldKind::Float), 1.0f, 100000.0f, 1.0f),
        withRange(R::field(&C::height, "height", "Height", FieldKind::Float), 0.0f, 10000.0f, 0.5f),
        withRange(R::field(&C::resolution, "resolution", "Resolution", FieldKind::Int), 2.0f, 1025.0f, 1.0f),
        R::assetField(&C::heightmap, "heightmap", "Heightmap", AssetKind::Texture),
        withRange(R::field(&C::seed, "seed", "Seed", FieldKind::Int), 0.0f, 1000000.0f, 1.0f),
        withRange(R::field(&C::hillSize, "hillSize", "Hill Size", FieldKind::Float), 1.0f, 100000.0f, 1.0f),
        R::field(&C::grassColor, "grassColor", "Grass Color", FieldKind::Color),
        R::field(&C::rockColor, "rockColor", "Rock Color", FieldKind::Color),
        R::assetField(&C::texture, "texture", "Texture", AssetKind::Texture),
        withRange(R::field(&C::textureTiling, "textureTiling", "Texture Tiling", FieldKind::Float), 0.05f, 1000.0f,
                  0.1f),
    };
    return desc;
}

ComponentDesc describeWater()
{
    using C = WaterComponent;
    ComponentDesc desc = R::describe<C>("Water", "Water");
    // Width, length, clarity and wave length must stay above zero, so a 0 in a document is
    // replaced by their defaults. Wave height, wave speed and buoyancy accept 0.
    desc.fields = {
        withRange(R::field(&C::width, "width", "Width", FieldKind::Float), 0.1f, 100000.0f, 1.0f),
        withRange(R::field(&C::length, "length", "Length", FieldKind::Float), 0.1f, 100000.0f, 1.0f),
        R::field(&C::shallowColor, "shallowColor", "Shallow Color", FieldKind::Color),
        R::field(&C::deepColor, "deepColor", "Deep Color", FieldKind::Color),
        withRange(R::field(&C::clarity, "clarity", "Clarity", FieldKind::Float), 0.05f, 1000.0f, 0.1f),
        withRange(R::field(&C::waveHeight, "waveHeight", "Wave Height", FieldKind::Float), 0.0f, 20.0f, 0.01f),
        withRange(R::field(&C::waveLength, "waveLength", "Wave Length", FieldKind::Float), 0.1f, 1000.0f, 0.1f),
        withRange(R::field(&C::waveSpeed, "waveSpeed", "Wave Speed", FieldKind::Float), 0.0f, 20.0f, 0.05f),
        withRange(R::field(&C::buoyancy, "buoyancy", "Buoyancy", FieldKind::Float), 0.0f, 10.0f, 0.05f),
    };
    return desc;
}

ComponentDesc describeFoliage()
{
    using C = FoliageComponent;
    ComponentDesc desc = R::describe<C>("Foliage", "Foliage");
    // A count of 0 is valid, and 200001 loads as the default count instead of 200000. The two
    // scales share the same bounds but are checked one at a time, so their order is not expressed
    // here. Max slope includes 90, unlike the character controller's, which ends at 89. The mesh
    // labels repeat those of the mesh renderer.
    desc.fields = {
        withOptions(R::field(&C::mesh, "mesh", "Mesh", FieldKind::Enum), {"Cube", "Sphere", "Plane", "Cylinder"}),
        R::assetField(&C::meshAsset, "meshAsset", "Mesh Asset", AssetKind::Mesh),
        R::assetField(&C::material, "material", "Material", AssetKind::Material),
        R::field(&C::color, "color", "Color", FieldKind::Color),
        withRange(R::field(&C::count, "count", "Count", FieldKind::Int), 0.0f, 200000.0f, 1.0f),
        withRange(R::field(&C::radius, "radius", "Radius", FieldKind::Float), 0.1f, 100000.0f, 0.5f),
        withRange(R::field(&C::seed, "seed", "Seed", FieldKind::Int), 0.0f, 1000000.0f, 1.0f),
        withRange(R::field(&C::minScale, "minScale", "Min Scale", FieldKind::Float), 0.01f, 100.0f, 0.05f),
        withRange(R::field(&C::maxScale, "maxScale", "Max Scale", FieldKind::Float), 0.01f, 100.0f, 0.05f),
        R::field(&C::randomRotation, "randomRotation", "Random Rotation", FieldKind::Bool),
        R::field(&C::onTerrain, "onTerrain", "On Terrain", FieldKind::Bool),
        withRange(R::field(&C::maxSlope, "maxSlope", "Max Slope", FieldKind::Float), 0.0f, 90.0f, 1.0f),
    };
    return desc;
}

} // namespace orvane
