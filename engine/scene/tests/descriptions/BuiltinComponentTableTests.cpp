// The built-in component descriptions against a table written from the
// component tables: order, keys, display names, categories, flags, and per field
// the key, label, kind, range, step, option names and the default that a newly
// added component reads.

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Registry.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FieldValueText.h"

namespace orvane::builtin_table_tests {
namespace {

// Limits and step of one field, filled by position as {min, max, step}. All three are floats for
// every kind, so integer fields write theirs as floats too: the terrain resolution is {2.0f,
// 1025.0f, 1.0f}. The largest whole limits in the table, such as 10000000, lie below 2^24 and are
// therefore held exactly.
struct Range {
    float min;
    float max;
    float step;
};

// Expected description of one field, in the order in which the table's braces list it. The key and
// the label have the same type, so swapping them still compiles and shows up only as a failed
// comparison. The string pointers refer to literals, which live as long as the program.
struct FieldRow {
    const char* key;
    const char* label;
    // Needed beside the default value because several kinds share a value type: Enum and Int both
    // hold an int32, Vec3 and Color both hold a glm::vec3, and Text and Asset both hold a string.
    // A field described with the wrong one of such a pair would still read the right default.
    FieldKind kind;
    Range range;
    // Filled for Enum fields and left empty for the other kinds. The position of a name is its
    // stored number, so the order is part of what is tested.
    std::vector<std::string> options;
    // What the field must read right after its component is added. It has to be built with the
    // helper that matches the field's stored type, since a value of another type compares unequal
    // even when the number is the same.
    FieldValue defaultValue;
};

// Expected description of one component, with its fields in the order the registry must list them.
// The nested rows are owned by value, so a ComponentRow needs nothing else to stay alive apart
// from the string literals.
struct ComponentRow {
    const char* key;
    const char* displayName;
    const char* category;
    // The two flags sit side by side and are both bool, so a swap compiles. Transform is the one
    // row with both false; the other rows have both true, which means no row has flags that differ
    // and would expose such a swap.
    bool addable;
    bool removable;
    std::vector<FieldRow> fields;
};

// What a field without a range of its own keeps.
constexpr Range kNoRange{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(), 0.1f};

// Shorthand for the table's default column. Naming the alternative with in_place_type keeps
// overload rules and conversions from choosing it, so the stored type is exactly the one written
// here.
FieldValue B(bool value)
{
    return FieldValue(std::in_place_type<bool>, value);
}
// For whole-number fields such as the skin index, whose default is -1. I(1) and F(1.0f) are
// different values in a comparison, because the stored type is compared before the number.
FieldValue I(std::int32_t value)
{
    return FieldValue(std::in_place_type<std::int32_t>, value);
}
FieldValue E(std::int32_t value)
{
    return FieldValue(std::in_place_type<std::int32_t>, value);
}
// Defaults are compared exactly, so pass float literals with the f suffix, spelled as the
// component's own default. A number computed another way could differ in its last bit and fail.
FieldValue F(float value)
{
    return FieldValue(std::in_place_type<float>, value);
}
// Serves both Vec3 and Color fields. The three numbers go straight to the glm::vec3 constructor,
// so a colour is given as three floats, for instance 0.8 each for the mesh renderer's base colour.
FieldValue V(float x, float y, float z)
{
    return FieldValue(std::in_place_type<glm::vec3>, x, y, z);
}
// Serves both Text and Asset fields. The explicit alternative matters most here: a character
// pointer converts to bool by a built-in conversion but to std::string only through a constructor,
// so leaving the choice to overload resolution could store a bool.
FieldValue S(const char* value)
{
    return FieldValue(std::in_place_type<std::string>, value);
}

// The whole expected table. Rows are matched with the registry by index, so a new component or
// field goes at the same position here as in the descriptions, and the total at the end of the
// test changes with it. A row reads key, display name, category, addable, removable, fields. For
// example, the camera's fov field is labelled Field of View, is a Float from 5 to 170 with step
// 0.5, has no options and defaults to 60.
const std::vector<ComponentRow>& expectedComponents()
{
    // Built on the first call and kept until the program ends, which is why a reference can be
    // returned. It also means that the helper functions run when a test asks for the table and not
    // during static initialisation.
    static const std::vector<ComponentRow> rows = {
        {"Transform",
         "Transform",
         "Core",
         false,
         false,
         {
             {"position", "Position", FieldKind::Vec3, {-1000000.0f, 1000000.0f, 0.1f}, {}, V(0.0f, 0.0f, 0.0f)},
             {"rotation", "Rotation", FieldKind::Vec3, {-36000.0f, 36000.0f, 1.0f}, {}, V(0.0f, 0.0f, 0.0f)},
             {"scale", "Scale", FieldKind::Vec3, {-10000.0f, 10000.0f, 0.05f}, {}, V(1.0f, 1.0f, 1.0f)},
         }},
        {"MeshRenderer",
         "Mesh Renderer",
         "Rendering",
         true,
         true,
         {
             {"mesh", "Mesh", FieldKind::Enum, kNoRange, {"Cube", "Sphere", "Plane", "Cylinder"}, E(0)},
             {"meshAsset", "Mesh Asset", FieldKind::Asset, kNoRange, {}, S("")},
             {"material", "Material", FieldKind::Asset, kNoRange, {}, S("")},
             {"baseColor", "Base Color", FieldKind::Color, kNoRange, {}, V(0.8f, 0.8f, 0.8f)},
             {"metallic", "Metallic", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.0f)},
             {"roughness", "Roughness", FieldKind::Float, {0.02f, 1.0f, 0.01f}, {}, F(0.5f)},
             {"emissive", "Emissive", FieldKind::Color, kNoRange, {}, V(0.0f, 0.0f, 0.0f)},
             {"emissiveStrength", "Emissive Strength", FieldKind::Float, {0.0f, 1000.0f, 0.1f}, {}, F(0.0f)},
             {"pattern", "Pattern", FieldKind::Enum, kNoRange, {"None", "Grid", "Checker"}, E(0)},
             {"baseColorTexture", "Base Color Map", FieldKind::Asset, kNoRange, {}, S("")},
             {"metallicRoughnessTexture", "Metal/Rough Map", FieldKind::Asset, kNoRange, {}, S("")},
             {"normalTexture", "Normal Map", FieldKind::Asset, kNoRange, {}, S("")},
             {"emissiveTexture", "Emissive Map", FieldKind::Asset, kNoRange, {}, S("")},
             {"visible", "Visible", FieldKind::Bool, kNoRange, {}, B(true)},
             {"alphaCutoff", "Alpha Cutoff (-1 = model)", FieldKind::Float, {-1.0f, 1.0f, 0.01f}, {}, F(-1.0f)},
             {"doubleSided", "Two-Sided", FieldKind::Bool, kNoRange, {}, B(false)},
         }},
        {"Light",
         "Light",
         "Rendering",
         true,
         true,
         {
             {"type", "Type", FieldKind::Enum, kNoRange, {"Directional", "Point", "Spot"}, E(0)},
             {"color", "Color", FieldKind::Color, kNoRange, {}, V(1.0f, 1.0f, 1.0f)},
             {"intensity", "Intensity", FieldKind::Float, {0.0f, 100000.0f, 0.1f}, {}, F(3.0f)},
             {"range", "Range", FieldKind::Float, {0.01f, 10000.0f, 0.1f}, {}, F(10.0f)},
             {"spotAngle", "Spot Angle", FieldKind::Float, {1.0f, 89.0f, 0.5f}, {}, F(35.0f)},
             {"spotSoftness", "Spot Softness", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.25f)},
             {"castShadows", "Cast Shadows", FieldKind::Bool, kNoRange, {}, B(false)},
         }},
        {"Camera",
         "Camera",
         "Core",
         true,
         true,
         {
             {"fov", "Field of View", FieldKind::Float, {5.0f, 170.0f, 0.5f}, {}, F(60.0f)},
             {"near", "Near Plane", FieldKind::Float, {0.001f, 100.0f, 0.01f}, {}, F(0.05f)},
             {"primary", "Primary", FieldKind::Bool, kNoRange, {}, B(true)},
         }},
        {"RigidBody",
         "Rigid Body",
         "Physics",
         true,
         true,
         {
             {"motion", "Motion", FieldKind::Enum, kNoRange, {"Static", "Kinematic", "Dynamic"}, E(2)},
             {"mass", "Mass (kg)", FieldKind::Float, {0.001f, 1000000.0f, 0.1f}, {}, F(1.0f)},
             {"friction", "Friction", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.5f)},
             {"restitution", "Bounciness", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.1f)},
             {"linearDamping", "Linear Damping", FieldKind::Float, {0.0f, 10.0f, 0.01f}, {}, F(0.05f)},
             {"angularDamping", "Angular Damping", FieldKind::Float, {0.0f, 10.0f, 0.01f}, {}, F(0.05f)},
             {"gravityFactor", "Gravity Factor", FieldKind::Float, {-10.0f, 10.0f, 0.05f}, {}, F(1.0f)},
         }},
        {"Collider",
         "Collider",
         "Physics",
         true,
         true,
         {
             {"shape", "Shape", FieldKind::Enum, kNoRange, {"Box", "Sphere", "Capsule"}, E(0)},
             {"size", "Box Size", FieldKind::Vec3, {0.001f, 100000.0f, 0.05f}, {}, V(1.0f, 1.0f, 1.0f)},
             {"radius", "Radius", FieldKind::Float, {0.001f, 100000.0f, 0.01f}, {}, F(0.5f)},
             {"height", "Height", FieldKind::Float, {0.0f, 100000.0f, 0.05f}, {}, F(1.0f)},
             {"offset", "Offset", FieldKind::Vec3, kNoRange, {}, V(0.0f, 0.0f, 0.0f)},
             {"isTrigger", "Is Trigger", FieldKind::Bool, kNoRange, {}, B(false)},
         }},
        {"Animator",
         "Animator",
         "Animation",
         true,
         true,
         {
             {"model", "Model", FieldKind::Text, kNoRange, {}, S("")},
             {"clip", "Clip", FieldKind::Text, kNoRange, {}, S("")},
             {"speed", "Speed", FieldKind::Float, {-10.0f, 10.0f, 0.05f}, {}, F(1.0f)},
             {"loop", "Loop", FieldKind::Bool, kNoRange, {}, B(true)},
             {"playOnStart", "Play on Start", FieldKind::Bool, kNoRange, {}, B(true)},
             {"controller", "Controller (.oanim)", FieldKind::Asset, kNoRange, {}, S("")},
         }},
        {"Skin",
         "Skin",
         "Animation",
         true,
         true,
         {
             {"skin", "Skin Index", FieldKind::Int, {-1.0f, 1000000.0f, 1.0f}, {}, I(-1)},
         }},
        {"ModelNode",
         "Model Node",
         "Animation",
         true,
         true,
         {
             {"node", "Node Index", FieldKind::Int, {-1.0f, 1000000.0f, 1.0f}, {}, I(-1)},
         }},
        {"AudioSource",
         "Audio Source",
         "Audio",
         true,
         true,
         {
             {"audioClip", "Clip", FieldKind::Asset, kNoRange, {}, S("")},
             {"volume", "Volume", FieldKind::Float, {0.0f, 4.0f, 0.01f}, {}, F(1.0f)},
             {"pitch", "Pitch", FieldKind::Float, {0.05f, 4.0f, 0.01f}, {}, F(1.0f)},
             {"loop", "Loop", FieldKind::Bool, kNoRange, {}, B(false)},
             {"playOnStart", "Play on Start", FieldKind::Bool, kNoRange, {}, B(true)},
             {"spatial", "3D", FieldKind::Bool, kNoRange, {}, B(true)},
             {"minDistance", "Min Distance", FieldKind::Float, {0.01f, 1000.0f, 0.1f}, {}, F(1.0f)},
             {"maxDistance", "Max Distance", FieldKind::Float, {0.1f, 10000.0f, 0.5f}, {}, F(50.0f)},
             {"bus", "Bus", FieldKind::Enum, kNoRange, {"Music", "SFX", "UI", "Voice", "Ambience"}, E(1)},
         }},
        {"CharacterController",
         "Character Controller",
         "Physics",
         true,
         true,
         {
             {"height", "Height", FieldKind::Float, {0.2f, 20.0f, 0.05f}, {}, F(1.8f)},
             {"radius", "Radius", FieldKind::Float, {0.05f, 5.0f, 0.01f}, {}, F(0.3f)},
             {"maxSlope", "Max Slope (deg)", FieldKind::Float, {0.0f, 89.0f, 1.0f}, {}, F(50.0f)},
             {"stepHeight", "Step Height", FieldKind::Float, {0.0f, 2.0f, 0.01f}, {}, F(0.35f)},
             {"gravityFactor", "Gravity Factor", FieldKind::Float, {-10.0f, 10.0f, 0.05f}, {}, F(1.0f)},
         }},
        {"Script",
         "Script",
         "Scripting",
         true,
         true,
         {
             {"behaviour", "Behaviour", FieldKind::Text, kNoRange, {}, S("")},
             {"parameters", "Parameters", FieldKind::Text, kNoRange, {}, S("")},
         }},
        {"Joint",
         "Joint",
         "Physics",
         true,
         true,
         {
             {"type", "Type", FieldKind::Enum, kNoRange, {"Fixed", "Hinge", "Ball", "Slider", "Distance"}, E(1)},
             {"connectedTo", "Connected To", FieldKind::Text, kNoRange, {}, S("")},
             {"anchor", "Anchor", FieldKind::Vec3, kNoRange, {}, V(0.0f, 0.0f, 0.0f)},
             {"axis", "Axis", FieldKind::Vec3, kNoRange, {}, V(0.0f, 1.0f, 0.0f)},
             {"limits", "Limits", FieldKind::Bool, kNoRange, {}, B(false)},
             {"minLimit", "Min Limit", FieldKind::Float, {-180.0f, 180.0f, 0.5f}, {}, F(-45.0f)},
             {"maxLimit", "Max Limit", FieldKind::Float, {-180.0f, 180.0f, 0.5f}, {}, F(45.0f)},
             {"minDistance", "Min Distance", FieldKind::Float, {0.0f, 1000.0f, 0.05f}, {}, F(0.0f)},
             {"maxDistance", "Max Distance", FieldKind::Float, {0.0f, 1000.0f, 0.05f}, {}, F(1.0f)},
             {"spring", "Spring (Hz)", FieldKind::Float, {0.0f, 100.0f, 0.1f}, {}, F(0.0f)},
             {"motorSpeed", "Motor Speed", FieldKind::Float, {-10000.0f, 10000.0f, 1.0f}, {}, F(0.0f)},
             {"motorForce", "Motor Force", FieldKind::Float, {0.0f, 10000000.0f, 1.0f}, {}, F(0.0f)},
         }},
        {"Ragdoll",
         "Ragdoll",
         "Physics",
         true,
         true,
         {
             {"active", "Active", FieldKind::Bool, kNoRange, {}, B(false)},
             {"mass", "Mass (kg)", FieldKind::Float, {0.1f, 10000.0f, 0.5f}, {}, F(70.0f)},
         }},
        {"Vehicle",
         "Vehicle",
         "Physics",
         true,
         true,
         {
             {"wheelRadius", "Wheel Radius", FieldKind::Float, {0.05f, 5.0f, 0.01f}, {}, F(0.35f)},
             {"wheelWidth", "Wheel Width", FieldKind::Float, {0.02f, 3.0f, 0.01f}, {}, F(0.25f)},
             {"suspensionLength", "Suspension", FieldKind::Float, {0.0f, 3.0f, 0.01f}, {}, F(0.3f)},
             {"engineTorque", "Engine Torque", FieldKind::Float, {0.0f, 100000.0f, 10.0f}, {}, F(500.0f)},
             {"maxSteer", "Max Steer", FieldKind::Float, {0.0f, 80.0f, 0.5f}, {}, F(30.0f)},
         }},
        {"NavAgent",
         "Nav Agent",
         "Navigation",
         true,
         true,
         {
             {"speed", "Speed", FieldKind::Float, {0.0f, 100.0f, 0.1f}, {}, F(3.5f)},
             {"acceleration", "Acceleration", FieldKind::Float, {0.1f, 1000.0f, 0.1f}, {}, F(10.0f)},
             {"radius", "Radius", FieldKind::Float, {0.05f, 10.0f, 0.01f}, {}, F(0.4f)},
             {"height", "Height", FieldKind::Float, {0.1f, 20.0f, 0.05f}, {}, F(1.8f)},
         }},
        {"Decal",
         "Decal",
         "Rendering",
         true,
         true,
         {
             {"decalTexture", "Texture", FieldKind::Asset, kNoRange, {}, S("")},
             {"color", "Color", FieldKind::Color, kNoRange, {}, V(0.25f, 0.25f, 0.25f)},
             {"opacity", "Opacity", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(1.0f)},
         }},
        {"Terrain",
         "Terrain",
         "Environment",
         true,
         true,
         {
             {"size", "Size", FieldKind::Float, {1.0f, 100000.0f, 1.0f}, {}, F(200.0f)},
             {"height", "Height", FieldKind::Float, {0.0f, 10000.0f, 0.5f}, {}, F(25.0f)},
             {"resolution", "Resolution", FieldKind::Int, {2.0f, 1025.0f, 1.0f}, {}, I(129)},
             {"heightmap", "Heightmap", FieldKind::Asset, kNoRange, {}, S("")},
             {"seed", "Seed", FieldKind::Int, {0.0f, 1000000.0f, 1.0f}, {}, I(1)},
             {"hillSize", "Hill Size", FieldKind::Float, {1.0f, 100000.0f, 1.0f}, {}, F(60.0f)},
             {"grassColor", "Grass Color", FieldKind::Color, kNoRange, {}, V(0.28f, 0.42f, 0.16f)},
             {"rockColor", "Rock Color", FieldKind::Color, kNoRange, {}, V(0.4f, 0.38f, 0.35f)},
             {"texture", "Texture", FieldKind::Asset, kNoRange, {}, S("")},
             {"textureTiling", "Texture Tiling", FieldKind::Float, {0.05f, 1000.0f, 0.1f}, {}, F(4.0f)},
         }},
        {"Water",
         "Water",
         "Environment",
         true,
         true,
         {
             {"width", "Width", FieldKind::Float, {0.1f, 100000.0f, 1.0f}, {}, F(100.0f)},
             {"length", "Length", FieldKind::Float, {0.1f, 100000.0f, 1.0f}, {}, F(100.0f)},
             {"shallowColor", "Shallow Color", FieldKind::Color, kNoRange, {}, V(0.1f, 0.42f, 0.45f)},
             {"deepColor", "Deep Color", FieldKind::Color, kNoRange, {}, V(0.01f, 0.08f, 0.14f)},
             {"clarity", "Clarity", FieldKind::Float, {0.05f, 1000.0f, 0.1f}, {}, F(3.0f)},
             {"waveHeight", "Wave Height", FieldKind::Float, {0.0f, 20.0f, 0.01f}, {}, F(0.2f)},
             {"waveLength", "Wave Length", FieldKind::Float, {0.1f, 1000.0f, 0.1f}, {}, F(8.0f)},
             {"waveSpeed", "Wave Speed", FieldKind::Float, {0.0f, 20.0f, 0.05f}, {}, F(1.0f)},
             {"buoyancy", "Buoyancy", FieldKind::Float, {0.0f, 10.0f, 0.05f}, {}, F(1.2f)},
         }},
        {"Foliage",
         "Foliage",
         "Environment",
         true,
         true,
         {
             {"mesh", "Mesh", FieldKind::Enum, kNoRange, {"Cube", "Sphere", "Plane", "Cylinder"}, E(0)},
             {"meshAsset", "Mesh Asset", FieldKind::Asset, kNoRange, {}, S("")},
             {"material", "Material", FieldKind::Asset, kNoRange, {}, S("")},
             {"color", "Color", FieldKind::Color, kNoRange, {}, V(0.25f, 0.45f, 0.18f)},
             {"count", "Count", FieldKind::Int, {0.0f, 200000.0f, 1.0f}, {}, I(500)},
             {"radius", "Radius", FieldKind::Float, {0.1f, 100000.0f, 0.5f}, {}, F(20.0f)},
             {"seed", "Seed", FieldKind::Int, {0.0f, 1000000.0f, 1.0f}, {}, I(1)},
             {"minScale", "Min Scale", FieldKind::Float, {0.01f, 100.0f, 0.05f}, {}, F(0.7f)},
             {"maxScale", "Max Scale", FieldKind::Float, {0.01f, 100.0f, 0.05f}, {}, F(1.3f)},
             {"randomRotation", "Random Rotation", FieldKind::Bool, kNoRange, {}, B(true)},
             {"onTerrain", "On Terrain", FieldKind::Bool, kNoRange, {}, B(true)},
             {"maxSlope", "Max Slope", FieldKind::Float, {0.0f, 90.0f, 1.0f}, {}, F(35.0f)},
         }},
        {"Timeline",
         "Timeline",
         "Animation",
         true,
         true,
         {
             {"timeline", "Timeline", FieldKind::Asset, kNoRange, {}, S("")},
             {"playOnStart", "Play On Start", FieldKind::Bool, kNoRange, {}, B(true)},
             {"loop", "Loop", FieldKind::Bool, kNoRange, {}, B(false)},
             {"speed", "Speed", FieldKind::Float, {0.0f, 100.0f, 0.05f}, {}, F(1.0f)},
         }},
        {"ParticleEmitter",
         "Particle Emitter",
         "Rendering",
         true,
         true,
         {
             {"playing", "Playing", FieldKind::Bool, kNoRange, {}, B(true)},
             {"rate", "Rate (/s)", FieldKind::Float, {0.0f, 100000.0f, 1.0f}, {}, F(20.0f)},
             {"burst", "Burst", FieldKind::Int, {0.0f, 100000.0f, 1.0f}, {}, I(0)},
             {"maxParticles", "Max Particles", FieldKind::Int, {1.0f, 100000.0f, 10.0f}, {}, I(500)},
             {"lifetime", "Lifetime (s)", FieldKind::Float, {0.01f, 120.0f, 0.05f}, {}, F(2.0f)},
             {"lifetimeVariation", "Lifetime Variation", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.3f)},
             {"speed", "Speed", FieldKind::Float, {0.0f, 1000.0f, 0.05f}, {}, F(2.0f)},
             {"speedVariation", "Speed Variation", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.3f)},
             {"spread", "Spread", FieldKind::Float, {0.0f, 180.0f, 0.5f}, {}, F(25.0f)},
             {"shape", "Shape", FieldKind::Enum, kNoRange, {"Point", "Sphere", "Box"}, E(0)},
             {"shapeSize", "Shape Size", FieldKind::Float, {0.0f, 1000.0f, 0.01f}, {}, F(0.2f)},
             {"gravity", "Gravity", FieldKind::Float, {-10.0f, 10.0f, 0.01f}, {}, F(0.0f)},
             {"drag", "Drag", FieldKind::Float, {0.0f, 100.0f, 0.01f}, {}, F(0.0f)},
             {"startSize", "Start Size", FieldKind::Float, {0.0f, 1000.0f, 0.01f}, {}, F(0.25f)},
             {"endSize", "End Size", FieldKind::Float, {0.0f, 1000.0f, 0.01f}, {}, F(0.6f)},
             {"startColor", "Start Color", FieldKind::Color, kNoRange, {}, V(1.0f, 1.0f, 1.0f)},
             {"endColor", "End Color", FieldKind::Color, kNoRange, {}, V(1.0f, 1.0f, 1.0f)},
             {"startAlpha", "Start Alpha", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(1.0f)},
             {"endAlpha", "End Alpha", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.0f)},
             {"intensity", "Intensity", FieldKind::Float, {0.0f, 1000.0f, 0.05f}, {}, F(1.0f)},
             {"blend", "Blend", FieldKind::Enum, kNoRange, {"Alpha", "Additive"}, E(0)},
             {"worldSpace", "World Space", FieldKind::Bool, kNoRange, {}, B(true)},
         }},
        {"Oscillator",
         "Oscillator",
         "Core",
         true,
         true,
         {
             {"offset", "Offset", FieldKind::Vec3, kNoRange, {}, V(0.0f, 2.0f, 0.0f)},
             {"period", "Period (s)", FieldKind::Float, {0.05f, 600.0f, 0.1f}, {}, F(4.0f)},
             {"phase", "Phase", FieldKind::Float, {0.0f, 1.0f, 0.01f}, {}, F(0.0f)},
         }},
        {"Rotator",
         "Rotator",
         "Core",
         true,
         true,
         {
             {"axis", "Axis", FieldKind::Vec3, kNoRange, {}, V(0.0f, 1.0f, 0.0f)},
             {"speed", "Speed (deg/s)", FieldKind::Float, {-3600.0f, 3600.0f, 1.0f}, {}, F(45.0f)},
         }},
    };
    return rows;
}

// Walks the registry's components and the table side by side. For each pair it compares the
// descriptive data, adds the component to an entity, then reads every field back through the
// description's own getter. Plain mismatches use EXPECT, so one run reports as many as it can.
// ASSERT guards what later lines index or call, and a failure there leaves the whole test, so the
// remaining components go unchecked.
TEST(BuiltinComponentTable, DescriptionsMatchTheTableInOrder)
{
    const std::vector<ComponentDesc>& components = ComponentRegistry::builtin().components();
    const std::vector<ComponentRow>& expected = expectedComponents();
    // The loop indexes both vectors with one counter bounded by the table, so a shorter registry
    // would be read past its end and the extra entries of a longer one would go unnoticed.
    ASSERT_EQ(components.size(), expected.size());

    Registry registry;
    // One entity serves the whole loop and collects the components as it goes; nothing is removed
    // between rows. By the last row it has received every component in the table.
    const Entity entity = registry.create();
    std::size_t fieldCount = 0;
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const ComponentRow& row = expected[c];
        const ComponentDesc& desc = components[c];
        // Field keys repeat between components: radius occurs in Collider, CharacterController,
        // NavAgent and Foliage. The component key here and the field key in the inner loop
        // together identify a failure. Each trace ends with its loop iteration.
        SCOPED_TRACE(row.key);
        EXPECT_EQ(desc.key, row.key);
        EXPECT_EQ(desc.displayName, row.displayName);
        EXPECT_EQ(desc.category, row.category);
        EXPECT_EQ(desc.addable, row.addable);
        EXPECT_EQ(desc.removable, row.removable);
        // Must hold before the inner loop, which uses the table's field count to index the
        // described fields.
        ASSERT_EQ(desc.fields.size(), row.fields.size());
        // Checks that the callbacks are set, since add is called just below. The has and remove
        // callbacks are tested for presence only and are not run here.
        ASSERT_TRUE(desc.has && desc.add && desc.remove);

        // Has to come before the field loop: the getters read from this entity, and the values
        // they return are the defaults under test. No setter runs in between, so what is read is
        // what add left behind.
        desc.add(registry, entity);
        for (std::size_t f = 0; f < row.fields.size(); ++f) {
            const FieldRow& fieldRow = row.fields[f];
            const FieldDesc& field = desc.fields[f];
            SCOPED_TRACE(fieldRow.key);
            EXPECT_EQ(field.key, fieldRow.key);
            EXPECT_EQ(field.label, fieldRow.label);
            EXPECT_EQ(field.kind, fieldRow.kind);
            const Range& range = fieldRow.range;
            // Exact comparison on purpose: both sides should come from the same decimal literals,
            // so no tolerance is needed and a small drift is still reported. Fields marked
            // kNoRange are checked too; they must carry the full float span and a step of 0.1, not
            // just any wide range.
            EXPECT_EQ(field.min, range.min);
            EXPECT_EQ(field.max, range.max);
            EXPECT_EQ(field.step, range.step);
            // Compares the number of names, their spelling and their order. Reordering them would
            // change the meaning of stored numbers while the default still read the same.
            EXPECT_EQ(field.options, fieldRow.options);
            // The getter is called on the next line, so a missing one has to stop the test first.
            // The setter is only checked for presence.
            ASSERT_TRUE(field.get && field.set);
            const FieldValue value = field.get(registry, entity);
            // Compares the stored type as well as the value. Both sides are turned into text for
            // the failure message, so that the report shows readable values; that text is built
            // only when the comparison fails.
            EXPECT_EQ(value, fieldRow.defaultValue)
                << "read " << test::toText(value) << ", expected " << test::toText(fieldRow.defaultValue);
            ++fieldCount;
        }
    }
    // The sum of the fields in all rows, starting with 3 for Transform, 16 for MeshRenderer and 7
    // for Light, which makes 26 after three rows. The loops compare the two sides only with each
    // other, so a field dropped from both the descriptions and the table would pass them; this
    // fixed total catches that. Update it whenever a field is added or removed.
    EXPECT_EQ(fieldCount, 154u);
}

} // namespace
} // namespace orvane::builtin_table_tests
