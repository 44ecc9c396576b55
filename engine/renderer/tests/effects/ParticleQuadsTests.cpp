/*
 * Checks the path from particle emitters in a scene to vertices and draws. addEmitter places
 * emitters and their particle state in a Scene with no simulation step; gatherParticleRecords
 * turns them into alpha and additive records, sortFarToNear orders records by depth,
 * buildParticleQuads expands each record into six vertices, and particleDraws splits the array by
 * blending. Some tests start half-way with hand-made records, so that a failure points at one
 * stage, while others run the path through sceneParticleQuads.
 */
#include "effects/ParticleQuads.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/CameraView.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::render {
namespace {

// The defaults describe a particle at birth, age 0 of a lifetime of 1, so a position alone is
// enough for a live one.
struct TestParticle {
    glm::vec3 position{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
};

// Writes the particle state directly, so age and lifetime are exactly those given. The particles
// keep the order of the list, which the checks on additive order rely on.
Entity addEmitter(Scene& scene, const ParticleEmitterComponent& emitter, std::initializer_list<TestParticle> particles)
{
    const Entity entity = scene.createEntity("Emitter");
    scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
    auto& state = scene.registry().emplace<ParticleStateComponent>(entity);
    for (const TestParticle& p : particles) {
        ParticleStateComponent::Particle particle;
        particle.position = p.position;
        particle.age = p.age;
        particle.lifetime = p.lifetime;
        state.particles.push_back(particle);
    }
    return entity;
}

// Alpha stays 1 for the whole life, so no particle fades out and gets dropped unless a test lowers
// endAlpha itself.
ParticleEmitterComponent emitterWith(ParticleBlend blend)
{
    ParticleEmitterComponent emitter;
    emitter.blend = blend;
    emitter.startAlpha = 1.0f;
    emitter.endAlpha = 1.0f;
    return emitter;
}

// A camera at the origin looking down -Z: view depth is -z.
CameraView particleCameraAtOrigin()
{
    return makeCameraView(glm::mat4(1.0f), 60.0f, 0.1f, 1.0f);
}

// Callers pad three-component vectors with w = 0, so that one helper serves both positions and
// colours.
void expectNear(const glm::vec4& actual, const glm::vec4& expected)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
    }
}

// Each case puts one particle in a fresh scene. The emitter grows from size 1 to size 3, so the
// half size is 0.5 at birth; at age 0.5 of 1 the size is 2 and the half size 1.0. An alpha going
// from 1 to 0 is 0.5 at that point.
TEST(ParticleQuadsTest, RecordsFollowTheEmitterAndTheParticlesLife)
{
    // A colour channel of 0.5 becomes 0.5^2.2, about 0.218, in the record. Alpha is not converted:
    // half-way it is plainly 0.5.
    const float red = std::pow(0.5f, 2.2f);
    const struct Case {
        const char* name;
        glm::vec3 startColor;
        float endAlpha;
        bool worldSpace;
        int transform; // 0: none, 1: moved to x = 5, 2: the entity keeps no world transform
        TestParticle particle;
        // When false, no record may come out, and the expected position, colour and half size that
        // follow are not looked at.
        bool kept;
        glm::vec3 position;
        glm::vec4 color;
        float halfSize;
    } cases[] = {
        {"start of life",
         {0.5f, 1.0f, 1.0f},
         0.0f,
         true,
         0,
         {{0, 0, -2}, 0.0f, 1.0f},
         true,
         {0, 0, -2},
         {red, 1, 1, 1},
         0.5f},
        {"half-way to an end alpha of 0",
         {0.5f, 1.0f, 1.0f},
         0.0f,
         true,
         0,
         {{0, 0, -2}, 0.5f, 1.0f},
         true,
         {0, 0, -2},
         {red, 1, 1, 0.5f},
         1.0f},
        {"alpha reaches 0: dropped", {0.5f, 1.0f, 1.0f}, 0.0f, true, 0, {{0, 0, -2}, 1.0f, 1.0f}, false, {}, {}, 0},
        {"older than its lifetime: dropped",
         {0.5f, 1.0f, 1.0f},
         0.0f,
         true,
         0,
         {{0, 0, -2}, 3.0f, 1.0f},
         false,
         {},
         {},
         0},
        {"no lifetime: at its end", {0.5f, 1.0f, 1.0f}, 0.0f, true, 0, {{0, 0, -2}, 0.0f, 0.0f}, false, {}, {}, 0},
        {"negative channels count as 0",
         {-1.0f, 0.5f, -0.1f},
         1.0f,
         true,
         0,
         {{0, 0, -2}, 0.0f, 1.0f},
         true,
         {0, 0, -2},
         {0, red, 0, 1},
         0.5f},
        {"local space follows the world matrix",
         {1, 1, 1},
         1.0f,
         false,
         1,
         {{0, 1, -2}, 0.0f, 1.0f},
         true,
         {5, 1, -2},
         {1, 1, 1, 1},
         0.5f},
        {"world space ignores the world matrix",
         {1, 1, 1},
         1.0f,
         true,
         1,
         {{0, 1, -2}, 0.0f, 1.0f},
         true,
         {0, 1, -2},
         {1, 1, 1, 1},
         0.5f},
        {"no world transform: at the origin",
         {1, 1, 1},
         1.0f,
         false,
         2,
         {{0, 1, -2}, 0.0f, 1.0f},
         true,
         {0, 1, -2},
         {1, 1, 1, 1},
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Particles");
        ParticleEmitterComponent emitter = emitterWith(ParticleBlend::Alpha);
        emitter.startColor = c.startColor;
        // Equal start and end colours hold the colour constant, so age changes only alpha and size
        // in these cases.
        emitter.endColor = c.startColor;
        emitter.endAlpha = c.endAlpha;
        emitter.worldSpace = c.worldSpace;
        emitter.startSize = 1.0f;
        emitter.endSize = 3.0f;
        const Entity entity = addEmitter(scene, emitter, {c.particle});
        if (c.transform == 1) {
            // The matrix is overwritten in place, which relies on createEntity having given the
            // entity a world transform.
            scene.registry().get<WorldTransformComponent>(entity).matrix =
                glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 0.0f));
        } else if (c.transform == 2) {
            scene.registry().remove<WorldTransformComponent>(entity);
        }

        const ParticleRecords records = gatherParticleRecords(scene, particleCameraAtOrigin());
        EXPECT_TRUE(records.additive.empty());
        ASSERT_EQ(records.alpha.size(), c.kept ? 1u : 0u);
        // A dropped particle leaves no record to index. The size assertion above also guards
        // records.alpha[0]; when it fails it ends the whole test, so later cases do not run.
        if (!c.kept) {
            continue;
        }
        const ParticleRecord& record = records.alpha[0];
        expectNear(glm::vec4(record.position, 0.0f), glm::vec4(c.position, 0.0f));
        expectNear(record.color, c.color);
        EXPECT_FLOAT_EQ(record.halfSize, c.halfSize);
        EXPECT_NEAR(record.viewDepth, -c.position.z, 1e-5f);
    }
}

// The colour is made linear before it is blended over the life. At the start red is 2^2.2 * 3,
// about 13.78, and half-way to black it is half of that, about 6.89. Blending the raw values first
// would give 1^2.2 * 3 = 3 instead.
TEST(ParticleQuadsTest, IntensityScalesTheLinearColourAndAdditiveEmittersFillTheirOwnList)
{
    Scene scene("Particles");
    ParticleEmitterComponent emitter = emitterWith(ParticleBlend::Additive);
    emitter.startColor = {2.0f, 0.0f, 0.0f};
    emitter.endColor = {0.0f, 0.0f, 0.0f};
    emitter.intensity = 3.0f;
    addEmitter(scene, emitter, {{{0, 0, -1}, 0.0f, 1.0f}, {{0, 0, -1}, 0.5f, 1.0f}});

    const ParticleRecords records = gatherParticleRecords(scene, particleCameraAtOrigin());
    ASSERT_EQ(records.additive.size(), 2u);
    EXPECT_TRUE(records.alpha.empty());
    const float start = std::pow(2.0f, 2.2f) * 3.0f;
    expectNear(records.additive[0].color, {start, 0, 0, 1});
    expectNear(records.additive[1].color, {start * 0.5f, 0, 0, 1});
}

TEST(ParticleQuadsTest, SortingIsFarToNearAndStableForEqualDepths)
{
    // The half size tags each record so its place can be read back.
    const float depths[] = {2.0f, 9.0f, 5.0f, 5.0f, 1.0f, 5.0f, -3.0f};
    std::vector<ParticleRecord> records;
    for (std::size_t i = 0; i < std::size(depths); ++i) {
        records.push_back({{}, static_cast<float>(i), {}, depths[i]});
    }
    sortFarToNear(records);
    // Depth 9 (tag 1) comes first, the three records at depth 5 keep their original order 2, 3, 5,
    // and then follow depths 2, 1 and -3, the last one behind the camera. An unstable sort could
    // swap the equal ones and still be in depth order.
    const float expectedTags[] = {1, 2, 3, 5, 0, 4, 6};
    ASSERT_EQ(records.size(), std::size(expectedTags));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].halfSize, expectedTags[i]) << "place " << i;
    }
}

// The additive emitter is added first, so alpha particles at the front of the array show that
// blending decides the grouping, not creation order. The additive ones stay at depths 1 and 8,
// near before far: a sum of colours does not depend on the order of its terms, so they need no
// sorting.
TEST(ParticleQuadsTest, SceneQuadsPutSortedAlphaParticlesBeforeAdditiveOnesInTheirOrder)
{
    Scene scene("Particles");
    addEmitter(scene, emitterWith(ParticleBlend::Additive), {{{0, 0, -1}}, {{0, 0, -8}}});
    addEmitter(scene, emitterWith(ParticleBlend::Alpha), {{{0, 0, -2}}, {{0, 0, -9}}, {{3, 0, -5}}});

    const ParticleQuads quads = sceneParticleQuads(scene, particleCameraAtOrigin());
    ASSERT_EQ(quads.particles, 5u);
    // Six vertices a particle: 3 alpha particles give 18 and 2 additive ones give 12.
    ASSERT_EQ(quads.alphaVertices, 18u);
    ASSERT_EQ(quads.additiveVertices, 12u);
    ASSERT_EQ(quads.vertices.size(), 30u);
    const glm::vec3 expectedCentres[] = {
        {0, 0, -9}, {3, 0, -5}, {0, 0, -2}, // alpha, far to near
        {0, 0, -1}, {0, 0, -8}, // additive, in the emitter's order
    };
    for (std::size_t q = 0; q < std::size(expectedCentres); ++q) {
        SCOPED_TRACE(q);
        // Vertices 1 and 3 of a quad are opposite corners: their middle is the centre.
        const glm::vec3 centre = (quads.vertices[q * 6].position + quads.vertices[q * 6 + 2].position) * 0.5f;
        expectNear(glm::vec4(centre, 0.0f), glm::vec4(expectedCentres[q], 0.0f));
    }
}

TEST(ParticleQuadsTest, QuadsFaceTheCameraWithTheCornerTable)
{
    // A camera turned 90 degrees about Y looks down -X: its right is -Z, its up +Y.
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The first argument is the camera's world matrix. Taken as a view matrix, the same rotation
    // would give a right axis of +Z, and the corners below would be mirrored.
    const CameraView camera = makeCameraView(turned, 60.0f, 0.1f, 1.0f);
    ParticleRecords records;
    records.alpha.push_back({{-4.0f, 1.0f, 0.0f}, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}, 4.0f});
    const ParticleQuads quads = buildParticleQuads(records, camera.view);
    ASSERT_EQ(quads.vertices.size(), 6u);

    // The camera's right and up axes, scaled by the record's half size of 0.5.
    const glm::vec3 r(0.0f, 0.0f, -0.5f);
    const glm::vec3 u(0.0f, 0.5f, 0.0f);
    const glm::vec3 p(-4.0f, 1.0f, 0.0f);
    // Two triangles share the diagonal from lower left to upper right, and both run
    // counter-clockwise as the camera sees them. The first corner, p - r - u, is (-4, 0.5, 0.5)
    // with texture coordinate (-1, -1).
    const struct Corner {
        glm::vec3 position;
        glm::vec2 texCoord;
    } corners[] = {
        {p - r - u, {-1, -1}}, {p + r - u, {1, -1}}, {p + r + u, {1, 1}},
        {p - r - u, {-1, -1}}, {p + r + u, {1, 1}},  {p - r + u, {-1, 1}},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectNear(glm::vec4(quads.vertices[i].position, 0.0f), glm::vec4(corners[i].position, 0.0f));
        // Texture coordinates and colours must come through unchanged, so they are compared
        // exactly, while the computed positions get a tolerance.
        EXPECT_EQ(quads.vertices[i].texCoord, corners[i].texCoord);
        EXPECT_EQ(quads.vertices[i].color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    }
}

TEST(ParticleQuadsTest, DrawsSplitOneVertexArrayByBlending)
{
    const ParticleRecord any{{0, 0, -1}, 0.5f, {1, 1, 1, 1}, 1.0f};
    // The expected draws give pipeline, first vertex, vertex count and blend mode, 0 for alpha and
    // 1 for additive. With 3 alpha and 2 additive particles the additive draw starts at 3 * 6 = 18
    // and covers 2 * 6 = 12 vertices. A group without particles gets no draw at all, not one of
    // zero vertices.
    const struct Case {
        const char* name;
        std::size_t alpha;
        std::size_t additive;
        std::vector<ParticleDraw> draws;
    } cases[] = {
        {"nothing live", 0, 0, {}},
        {"only additive", 0, 2, {{ScenePipeline::ParticlesAdditive, 0, 12, 1}}},
        {"only alpha", 3, 0, {{ScenePipeline::ParticlesAlpha, 0, 18, 0}}},
        {"both", 3, 2, {{ScenePipeline::ParticlesAlpha, 0, 18, 0}, {ScenePipeline::ParticlesAdditive, 18, 12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleRecords records;
        records.alpha.assign(c.alpha, any);
        records.additive.assign(c.additive, any);
        const ParticleQuads quads = buildParticleQuads(records, glm::mat4(1.0f));
        EXPECT_EQ(quads.particles, c.alpha + c.additive);
        EXPECT_EQ(quads.vertices.size(), 6 * (c.alpha + c.additive));
        const std::vector<ParticleDraw> draws = particleDraws(quads);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(draws.size(), c.draws.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].pipeline, c.draws[i].pipeline);
            EXPECT_EQ(draws[i].firstVertex, c.draws[i].firstVertex);
            EXPECT_EQ(draws[i].vertexCount, c.draws[i].vertexCount);
            EXPECT_EQ(draws[i].blendMode, c.draws[i].blendMode);
        }
    }
}

// Covers two ways to have nothing to draw: a state that holds no particles, and one whose only
// particle is at age 2 of 2 with its alpha down to 0. The second is still stored in the scene, so
// it has to be dropped while gathering.
TEST(ParticleQuadsTest, EmittersWithoutLiveParticlesGiveNothing)
{
    Scene scene("Particles");
    addEmitter(scene, emitterWith(ParticleBlend::Alpha), {});
    ParticleEmitterComponent fading = emitterWith(ParticleBlend::Additive);
    fading.endAlpha = 0.0f;
    addEmitter(scene, fading, {{{0, 0, -1}, 2.0f, 2.0f}});
    const ParticleQuads quads = sceneParticleQuads(scene, particleCameraAtOrigin());
    EXPECT_EQ(quads.particles, 0u);
    EXPECT_TRUE(quads.vertices.empty());
    EXPECT_TRUE(particleDraws(quads).empty());
}

} // namespace
} // namespace orvane::render
