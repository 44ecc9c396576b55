/*
 * Compares the vertex defaults, computeBounds and generateTangents with values worked out by hand.
 * The table-driven tests build small meshes through vertexAt and quad, run the function on each
 * case and put the case's name in the failure trace. generateTangents writes into the mesh it is
 * given, so that test loops over mutable cases and then reads the tangents back.
 */
#include <orvane/assets/MeshData.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

Vertex vertexAt(glm::vec3 position, glm::vec2 uv, glm::vec3 normal = {0, 0, 1})
{
    Vertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.uv = uv;
    return vertex;
}

TEST(MeshData, DefaultsMatchTheVertexContract)
{
    const Vertex vertex;
    EXPECT_EQ(vertex.position, glm::vec3(0.0f));
    EXPECT_EQ(vertex.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(vertex.uv, glm::vec2(0.0f));
    EXPECT_EQ(vertex.tangent, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    const SkinVertex skin;
    EXPECT_EQ(skin.joints, glm::u16vec4(0));
    EXPECT_EQ(skin.weights, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(MeshData, ComputeBounds)
{
    struct Case {
        std::string name;
        std::vector<glm::vec3> positions;
        Aabb expected;
    };
    // "all positive" catches a box that starts from the origin instead of the first vertex: its
    // minimum would be (0, 0, 0) rather than (2, 3, 4).
    const Case cases[] = {
        {"empty", {}, {}},
        {"one vertex", {{1, -2, 3}}, {{1, -2, 3}, {1, -2, 3}}},
        {"several", {{1, 5, -1}, {-4, 2, 0}, {3, -6, 2}}, {{-4, -6, -1}, {3, 5, 2}}},
        {"all positive", {{2, 3, 4}, {5, 6, 7}}, {{2, 3, 4}, {5, 6, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> vertices;
        for (const glm::vec3& p : c.positions) {
            vertices.push_back(vertexAt(p, {}));
        }
        const Aabb box = computeBounds(vertices);
        EXPECT_EQ(box.min, c.expected.min);
        EXPECT_EQ(box.max, c.expected.max);
    }
}

// A unit quad in the XY plane facing +Z, uv mapped so that u follows +X.
MeshData quad(bool mirrorV)
{
    MeshData mesh;
    // cross(normal, tangent) is +Z x +X = +Y. Plain v grows along +Y and gives w = 1; mirrored v
    // grows along -Y and gives w = -1. u, and with it the tangent, is the same in both.
    const float v0 = mirrorV ? 1.0f : 0.0f;
    const float v1 = mirrorV ? 0.0f : 1.0f;
    mesh.vertices = {vertexAt({0, 0, 0}, {0, v0}), vertexAt({1, 0, 0}, {1, v0}), vertexAt({1, 1, 0}, {1, v1}),
                     vertexAt({0, 1, 0}, {0, v1})};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

TEST(MeshData, GenerateTangents)
{
    struct Case {
        std::string name;
        MeshData mesh;
        std::vector<glm::vec4> expected; // one per vertex
    };
    std::vector<Case> cases;

    cases.push_back({"uv follows the frame", quad(false), std::vector<glm::vec4>(4, {1, 0, 0, 1})});
    cases.push_back({"mirrored v flips the handedness", quad(true), std::vector<glm::vec4>(4, {1, 0, 0, -1})});

    // Without triangles the tangent comes from the normal alone. The expected values equal
    // cross(X, n) for the +Y normal and cross(Y, n) for the other two.
    MeshData noIndices;
    noIndices.vertices = {vertexAt({0, 0, 0}, {}, {0, 1, 0}), vertexAt({1, 0, 0}, {}, {1, 0, 0}),
                          vertexAt({0, 0, 1}, {}, {0, 0, 1})};
    cases.push_back(
        {"no indices: fallback perpendicular to the normal", noIndices, {{0, 0, 1, 1}, {0, 0, -1, 1}, {1, 0, 0, 1}}});

    MeshData twoIndices = noIndices;
    twoIndices.indices = {0, 1};
    cases.push_back({"fewer than three indices", twoIndices, {{0, 0, 1, 1}, {0, 0, -1, 1}, {1, 0, 0, 1}}});

    MeshData collinear = quad(false);
    for (Vertex& vertex : collinear.vertices) {
        // u equals v at every corner, so the uv edges of the first triangle are (1, 1) and (2, 2).
        // Their determinant is 1 * 2 - 2 * 1 = 0, and no direction of u can be solved from it.
        vertex.uv = glm::vec2(vertex.position.x + vertex.position.y); // all on one line
    }
    cases.push_back({"collinear uv contributes nothing", collinear, std::vector<glm::vec4>(4, {1, 0, 0, 1})});

    MeshData trailing = quad(false);
    // Only 0, 1, 2 form a whole triangle; vertex 3 is left with the fallback for its +Y normal,
    // (0, 0, 1).
    trailing.indices = {0, 1, 2, 3, 0};
    trailing.vertices[3].normal = {0, 1, 0}; // a triangle reaching it would tilt its tangent
    cases.push_back(
        {"trailing indices are ignored", trailing, {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}});

    MeshData unreferenced = quad(false);
    // The default tangent is (1, 0, 0, 1), so the expected (0, 0, 1, 1) shows that vertex 4 was
    // written although no index names it.
    unreferenced.vertices.push_back(vertexAt({5, 5, 5}, {}, {0, 1, 0}));
    cases.push_back({"unreferenced vertex is rewritten too",
                     unreferenced,
                     {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}});

    MeshData outOfRange = quad(false);
    outOfRange.indices = {0, 1, 9, 0, 2, 3};
    // Vertex 1 belongs only to the skipped triangle. Had that triangle counted in part, the
    // tangent here would be +X instead of the fallback +Z.
    outOfRange.vertices[1].normal = {0, 1, 0};
    cases.push_back({"triangle with an index past the vertices is skipped",
                     outOfRange,
                     {{1, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}}});

    MeshData zeroNormal;
    // Normalizing a zero vector would give NaN, which fails the EXPECT_NEAR checks below.
    zeroNormal.vertices = {vertexAt({0, 0, 0}, {}, {0, 0, 0})};
    cases.push_back({"zero normal still gets a finite tangent", zeroNormal, {{1, 0, 0, 1}}});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        generateTangents(c.mesh);
        ASSERT_EQ(c.mesh.vertices.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const glm::vec4 t = c.mesh.vertices[i].tangent;
            EXPECT_NEAR(t.x, c.expected[i].x, 1e-5f);
            EXPECT_NEAR(t.y, c.expected[i].y, 1e-5f);
            EXPECT_NEAR(t.z, c.expected[i].z, 1e-5f);
            EXPECT_EQ(t.w, c.expected[i].w);
        }
    }
}

} // namespace
} // namespace orvane
