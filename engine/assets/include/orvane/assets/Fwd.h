#pragma once

// Names the assets library's main types without defining them, for headers that only
// pass them by pointer or reference (model instantiation, picking, collider fitting,
// animation sampling). Include the type's own header where its members are used.
// Declarations only: nothing to fail, nothing shared.

#include <cstdint>

namespace orvane {

class AssetLibrary;
struct AssetLibraryOptions;
template <typename T>
struct AssetRequest;

struct Aabb;
struct Vertex;
struct SkinVertex;
struct MeshData;
struct MeshLod;
enum class MeshPrimitive : std::int32_t;

struct ImageData;
struct HdrImage;
struct MaterialAsset;

struct ImportedModel;
struct ImportedMesh;
struct ImportedMaterial;
struct ImportedImage;
struct ImportedNode;
struct ImportedSkin;
struct ImportedAnimation;
struct AnimationChannel;
struct NodePose;

} // namespace orvane
