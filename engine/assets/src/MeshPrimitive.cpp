/*
 * Maps each MeshPrimitive value to a display name and to a ready-made mesh with tangents, using
 * the builders from Primitives.h.
 */
#include <orvane/assets/MeshPrimitive.h>
#include <orvane/assets/Primitives.h>

namespace orvane {

std::string_view toString(MeshPrimitive primitive)
{
    switch (primitive) {
    case MeshPrimitive::Cube:
        return "Cube";
    case MeshPrimitive::Sphere:
        return "Sphere";
    case MeshPrimitive::Plane:
        return "Plane";
    case MeshPrimitive::Cylinder:
        return "Cylinder";
    }
    // Reached only by a value outside the listed enumerators.
    return "Unknown";
}

MeshData makePrimitive(MeshPrimitive primitive)
{
    MeshData mesh;
    switch (primitive) {
    case MeshPrimitive::Cube:
        mesh = makeCube(1.0f);
        break;
    case MeshPrimitive::Sphere:
        mesh = makeUvSphere(0.5f, 48, 24);
        break;
    case MeshPrimitive::Plane:
        mesh = makePlane(1.0f, 1);
        break;
    case MeshPrimitive::Cylinder:
        mesh = makeCylinder(0.5f, 1.0f, 48);
        break;
    }
    // Runs after the switch so that one call covers whichever shape was built.
    generateTangents(mesh);
    return mesh;
}

} // namespace orvane
