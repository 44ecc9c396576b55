/*
 * Checks the primitive mesh builders for vertex and index counts, bounds, winding and tangents.
 * countCases is a table of builders with their expected results, walked by one test for counts and
 * bounds and by another for winding; the test of extreme counts has its own table of the same
 * type. The plain builders leave tangents at their default, while makePrimitive returns one of
 * four fixed meshes with tangents filled in, so the tangent tests go through it.
 */
#include <orvane/assets/Primitives.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace orvane {
namespace {

void expectVec3Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct CountCase {
    std::string name;
    // Deferred, so that each mesh is built inside the test loop and a failure carries the case's
    // name. The counts below are those expected after out-of-range arguments were raised or
    // lowered.
    std::function<MeshData()> build;
    std::size_t vertices;
    std::size_t indices;
    Aabb bounds;
};

// Cases raised to three segments have corners 120 degrees apart, starting at +X. So x runs from
// cos(120) = -0.5 to 1, and z reaches sin(120) = sqrt(0.75) on either side.
const std::vector<CountCase>& countCases()
{
    // A cube needs 4 corners for each face because the normals differ: 24 vertices and 36 indices.
    // A sphere has (rings + 1) * (segments + 1) vertices and 6 * segments * (rings - 1) indices,
    // as a pole row holds one triangle per segment, not two: 48x24 gives 25 * 49 = 1225 and 6 * 48
    // * 23 = 6624. A cylinder of n segments has 4n + 6 and 12n.
    static const std::vector<CountCase> cases = {
        {"cube", [] { return makeCube(1.0f); }, 24, 36, {glm::vec3(-0.5f), glm::vec3(0.5f)}},
        {"cube size 3", [] { return makeCube(3.0f); }, 24, 36, {glm::vec3(-1.5f), glm::vec3(1.5f)}},
        {"cube size 0", [] { return makeCube(0.0f); }, 24, 36, {}},
        {"sphere 48x24", [] { return makeUvSphere(0.5f, 48, 24); }, 1225, 6624, {glm::vec3(-0.5f), glm::vec3(0.5f)}},
        {"sphere raised to 3x2",
         [] { return makeUvSphere(1.0f, 0, 0); },
         12,
         18,
         {{-0.5f, -1.0f, -std::sqrt(0.75f)}, {1.0f, 1.0f, std::sqrt(0.75f)}}},
        {"sphere rings raised to 2",
         [] { return makeUvSphere(1.0f, 4, 1); },
         15,
         24,
         {glm::vec3(-1.0f), glm::vec3(1.0f)}},
        {"plane", [] { return makePlane(1.0f, 1); }, 4, 6, {{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}}},
        {"plane subdivisions raised to 1",
         [] { return makePlane(4.0f, 0); },
         4,
         6,
         {{-2.0f, 0.0f, -2.0f}, {2.0f, 0.0f, 2.0f}}},
        {"plane 4x4", [] { return makePlane(2.0f, 4); }, 25, 96, {{-1.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 1.0f}}},
        {"cylinder 48", [] { return makeCylinder(0.5f, 1.0f, 48); }, 198, 576, {glm::vec3(-0.5f), glm::vec3(0.5f)}},
        {"cylinder segments raised to 3",
         [] { return makeCylinder(1.0f, 2.0f, 0); },
         18,
         36,
         {{-0.5f, -1.0f, -std::sqrt(0.75f)}, {1.0f, 1.0f, std::sqrt(0.75f)}}},
    };
    return cases;
}

TEST(Primitives, CountsAndBoundsForNormalAndDegenerateArguments)
{
    for (const CountCase& c : countCases()) {
        SCOPED_TRACE(c.name);
        const MeshData mesh = c.build();
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.indices.size(), c.indices);
        EXPECT_TRUE(mesh.skin.empty());
        expectVec3Near(mesh.bounds.min, c.bounds.min, 1e-5f);
        expectVec3Near(mesh.bounds.max, c.bounds.max, 1e-5f);
        const Aabb computed = computeBounds(mesh.vertices);
        // Exact, where the check above allows for rounding: the stored bounds must be the very
        // ones computeBounds finds in the same vertices.
        EXPECT_EQ(mesh.bounds.min, computed.min);
        EXPECT_EQ(mesh.bounds.max, computed.max);
        for (const Vertex& vertex : mesh.vertices) {
            ASSERT_EQ(vertex.tangent, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)) << "builders leave tangents at their default";
        }
    }
}

// Counts beyond the maxima once looped for ever (the plane's index stride wrapped
// to 0) or threw bad_alloc; they are lowered to the documented maxima.
TEST(Primitives, ExtremeCountsGiveMeshesAtTheMaxima)
{
    // Adding 1 to this wraps to 0 in 32 bits, while kHuge - 1 stays huge without wrapping; the
    // plane is built with both.
    constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
    // Held as std::size_t so that products such as 6 * kCells * kCells are worked out in that type
    // and not in a narrower one.
    constexpr std::size_t kSegments = kMaxSphereSegments;
    constexpr std::size_t kRings = kMaxSphereRings;
    constexpr std::size_t kCells = kMaxPlaneSubdivisions;
    constexpr std::size_t kSides = kMaxCylinderSegments;
    const CountCase cases[] = {
        {"sphere",
         [] { return makeUvSphere(1.0f, kHuge, kHuge); },
         (kRings + 1) * (kSegments + 1),
         6 * kSegments * (kRings - 1),
         {}},
        {"sphere rings", [] { return makeUvSphere(1.0f, 8, kHuge); }, (kRings + 1) * 9, 6 * 8 * (kRings - 1), {}},
        {"plane", [] { return makePlane(1.0f, kHuge); }, (kCells + 1) * (kCells + 1), 6 * kCells * kCells, {}},
        {"plane one cell short of the wrap",
         [] { return makePlane(1.0f, kHuge - 1); },
         (kCells + 1) * (kCells + 1),
         6 * kCells * kCells,
         {}},
        {"cylinder", [] { return makeCylinder(1.0f, 1.0f, kHuge); }, 4 * kSides + 6, 12 * kSides, {}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData mesh = c.build();
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        // Has to stop the test on failure: for an empty list max_element returns end(), which the
        // next line would dereference.
        ASSERT_EQ(mesh.indices.size(), c.indices);
        EXPECT_LT(*std::max_element(mesh.indices.begin(), mesh.indices.end()), mesh.vertices.size());
    }
}

// Every triangle must be non-degenerate and wind counter-clockwise seen from
// the side its vertex normals point to.
TEST(Primitives, TrianglesFaceAlongTheirNormals)
{
    for (const CountCase& c : countCases()) {
        SCOPED_TRACE(c.name);
        const MeshData mesh = c.build();
        if (mesh.bounds.max == mesh.bounds.min) {
            continue; // a zero-size cube has no orientation to check
        }
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            const std::uint32_t i[3] = {mesh.indices[k], mesh.indices[k + 1], mesh.indices[k + 2]};
            ASSERT_LT(i[0], mesh.vertices.size());
            ASSERT_LT(i[1], mesh.vertices.size());
            ASSERT_LT(i[2], mesh.vertices.size());
            const glm::vec3 p0 = mesh.vertices[i[0]].position;
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise, and its length is twice the area. A triangle with two corners on
            // a sphere's pole would give a length of 0.
            const glm::vec3 faceNormal =
                glm::cross(mesh.vertices[i[1]].position - p0, mesh.vertices[i[2]].position - p0);
            ASSERT_GT(glm::length(faceNormal), 1e-7f) << "degenerate triangle " << k / 3;
            for (const std::uint32_t index : i) {
                // On curved surfaces the vertex normals differ from the face normal, so each
                // corner needs only a positive dot product, not equality.
                ASSERT_GT(glm::dot(faceNormal, mesh.vertices[index].normal), 0.0f)
                    << "triangle " << k / 3 << " winds against its normals";
            }
        }
    }
}

TEST(Primitives, MakePrimitiveBuildsTheFixedMeshesWithTangents)
{
    struct Case {
        MeshPrimitive primitive;
        std::string_view name;
        std::size_t vertices;
        std::size_t indices;
    };
    const Case cases[] = {
        {MeshPrimitive::Cube, "Cube", 24, 36},
        {MeshPrimitive::Sphere, "Sphere", 1225, 6624},
        {MeshPrimitive::Plane, "Plane", 4, 6},
        {MeshPrimitive::Cylinder, "Cylinder", 198, 576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toString(c.primitive), c.name);
        const MeshData mesh = makePrimitive(c.primitive);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.indices.size(), c.indices);
        expectVec3Near(mesh.bounds.min, glm::vec3(-0.5f, c.primitive == MeshPrimitive::Plane ? 0.0f : -0.5f, -0.5f),
                       1e-5f);
        expectVec3Near(mesh.bounds.max, glm::vec3(0.5f, c.primitive == MeshPrimitive::Plane ? 0.0f : 0.5f, 0.5f),
                       1e-5f);
        for (const Vertex& vertex : mesh.vertices) {
            const glm::vec3 t(vertex.tangent);
            ASSERT_NEAR(glm::length(t), 1.0f, 1e-4f);
            ASSERT_NEAR(glm::dot(t, vertex.normal), 0.0f, 1e-4f);
            // w carries only a sign: the bitangent is rebuilt as w * cross(normal, tangent), so
            // another size would scale it.
            ASSERT_TRUE(vertex.tangent.w == 1.0f || vertex.tangent.w == -1.0f);
        }
    }
}

TEST(Primitives, OutOfRangeValues)
{
    // A cast can give the enum a value that no enumerator has. The name then reads "Unknown" and
    // the mesh is empty; no default shape takes its place.
    for (const std::int32_t value : {-1, 4, 1000}) {
        SCOPED_TRACE(value);
        const auto primitive = static_cast<MeshPrimitive>(value);
        EXPECT_EQ(toString(primitive), "Unknown");
        const MeshData mesh = makePrimitive(primitive);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_TRUE(mesh.indices.empty());
    }
}

// The tangent follows increasing u; w is -1 wherever v runs against the
// direction of cross(normal, tangent), as on every cube face (v runs downwards).
TEST(Primitives, TangentDirectionsOnKnownFaces)
{
    struct Case {
        std::string name;
        MeshPrimitive primitive;
        std::function<bool(const Vertex&)> selects;
        glm::vec4 tangent;
    };
    const auto normalIs = [](glm::vec3 n) {
        return [n](const Vertex& v) { return glm::length(v.normal - n) < 1e-5f; };
    };
    // For cube +X, cross((1, 0, 0), (0, 0, -1)) = (0, 1, 0) and v runs down, so w = -1. For the
    // top cap, cross((0, 1, 0), (1, 0, 0)) = (0, 0, -1), and w = 1 means that v grows along -Z.
    // The bottom cap has the opposite cross product and w = -1, so v grows along -Z there too.
    const Case cases[] = {
        {"cube +X", MeshPrimitive::Cube, normalIs({1, 0, 0}), {0, 0, -1, -1}},
        {"cube -X", MeshPrimitive::Cube, normalIs({-1, 0, 0}), {0, 0, 1, -1}},
        {"cube +Y", MeshPrimitive::Cube, normalIs({0, 1, 0}), {1, 0, 0, -1}},
        {"cube -Y", MeshPrimitive::Cube, normalIs({0, -1, 0}), {1, 0, 0, -1}},
        {"cube +Z", MeshPrimitive::Cube, normalIs({0, 0, 1}), {1, 0, 0, -1}},
        {"cube -Z", MeshPrimitive::Cube, normalIs({0, 0, -1}), {-1, 0, 0, -1}},
        {"plane", MeshPrimitive::Plane, normalIs({0, 1, 0}), {1, 0, 0, -1}},
        {"cylinder top cap", MeshPrimitive::Cylinder, normalIs({0, 1, 0}), {1, 0, 0, 1}},
        {"cylinder bottom cap", MeshPrimitive::Cylinder, normalIs({0, -1, 0}), {1, 0, 0, -1}},
        {"cylinder side facing +X", MeshPrimitive::Cylinder, normalIs({1, 0, 0}), {0, 0, -1, -1}},
        {"sphere equator facing +X", MeshPrimitive::Sphere, normalIs({1, 0, 0}), {0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshData mesh = makePrimitive(c.primitive);
        int selected = 0;
        for (const Vertex& vertex : mesh.vertices) {
            if (!c.selects(vertex)) {
                continue;
            }
            ++selected;
            expectVec3Near(glm::vec3(vertex.tangent), glm::vec3(c.tangent), 1e-3f);
            EXPECT_EQ(vertex.tangent.w, c.tangent.w);
        }
        // Without this, a case whose predicate matches no vertex would pass with nothing compared.
        EXPECT_GT(selected, 0);
    }
}

} // namespace
} // namespace orvane
