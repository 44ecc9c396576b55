#pragma once

// Builders of the built-in meshes and of cube, sphere, plane and cylinder meshes of
// any size. Each call returns a new mesh; counts outside their documented range are
// brought into it, so a builder never fails. Any thread may call them.

#include <cstdint>

#include <orvane/assets/Export.h>
#include <orvane/assets/MeshData.h>
#include <orvane/assets/MeshPrimitive.h>

namespace orvane {

// The builders set bounds and leave every tangent at its default; only
// makePrimitive computes real tangents. They never fail: counts below their
// minimum are raised to it and counts above these maxima lowered to them, so every
// mesh fits 32-bit indices and stays within about a million vertices.
inline constexpr std::uint32_t kMaxSphereSegments = 1024;
inline constexpr std::uint32_t kMaxSphereRings = 1024;
inline constexpr std::uint32_t kMaxPlaneSubdivisions = 1024;
inline constexpr std::uint32_t kMaxCylinderSegments = 4096;

// Cube of edge `size` centred at the origin: 24 vertices (flat faces), 36 indices.
ORVANE_ASSETS_API MeshData makeCube(float size);

// UV sphere centred at the origin, north pole at +Y; segments 3 ... kMaxSphereSegments,
// rings 2 ... kMaxSphereRings.
// (rings + 1) * (segments + 1) vertices, 2 * segments * (rings - 1) triangles.
ORVANE_ASSETS_API MeshData makeUvSphere(float radius, std::uint32_t segments, std::uint32_t rings);

// Square of edge `size` in the XZ plane at y = 0 facing +Y, split into
// subdivisions x subdivisions cells (1 ... kMaxPlaneSubdivisions); uv is in plane units.
ORVANE_ASSETS_API MeshData makePlane(float size, std::uint32_t subdivisions);

// Capped cylinder along Y centred at the origin; segments 3 ... kMaxCylinderSegments.
// 4 * segments + 6 vertices, 12 * segments indices.
ORVANE_ASSETS_API MeshData makeCylinder(float radius, float height, std::uint32_t segments);

// The built-in mesh of one value, with tangents: unit cube, sphere of diameter
// 1 (48 x 24), unit plane, cylinder of diameter 1 and height 1 (48 segments).
// A value outside the enumeration gives an empty mesh.
ORVANE_ASSETS_API MeshData makePrimitive(MeshPrimitive primitive);

} // namespace orvane
