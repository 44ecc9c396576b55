// The frame's particles on lavapipe, validation on: the one vertex upload, the
// "Particles" pass under its condition, and what it draws: additive light over a
// dark wall, depth-tested against it, alpha squares in far-to-near order whatever
// order their emitters come in, and both kinds in one frame from one buffer.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/FrameResources.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>

#include "effects/ParticleQuads.h"
#include "gpu/GpuDeviceTest.h"
#include "scene/ScenePictureTest.h"
#include "scene/SceneRendererParticles.h"

namespace orvane::render::test {
namespace {

// Start and end values are equal, so a particle looks the same at any age and the tests need not
// care how far along it is. Tests that need a fade lower endAlpha on the returned copy.
ParticleEmitterComponent steadyEmitter(ParticleBlend blend, const glm::vec3& color, float size)
{
    ParticleEmitterComponent emitter;
    emitter.blend = blend;
    emitter.startColor = emitter.endColor = color;
    emitter.startAlpha = emitter.endAlpha = 1.0f;
    emitter.startSize = emitter.endSize = size;
    emitter.worldSpace = true;
    return emitter;
}

// Live particles at `positions` (world space), halfway through their lives.
Entity addEmitter(Scene& scene, const ParticleEmitterComponent& emitter, const std::vector<glm::vec3>& positions)
{
    const Entity entity = scene.createEntity("Emitter");
    scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
    // The particle state is filled in by hand, so the tests control the exact positions and ages
    // and need no simulation step. An empty list of positions gives an emitter that has state but
    // no particles.
    auto& state = scene.registry().emplace<ParticleStateComponent>(entity);
    for (const glm::vec3& position : positions) {
        ParticleStateComponent::Particle particle;
        particle.position = position;
        particle.age = 1.0f;
        particle.lifetime = 2.0f;
        state.particles.push_back(particle);
    }
    return entity;
}

// A 3 x 3 cloud around `centre`, facing the camera.
std::vector<glm::vec3> cloudAround(const glm::vec3& centre)
{
    std::vector<glm::vec3> positions;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            // Neighbouring centres are 0.15 m apart, far less than the 0.6 size the cloud test
            // uses, so the squares overlap and their light adds up in the middle.
            positions.push_back(centre + glm::vec3(float(x) * 0.15f, float(y) * 0.15f, 0.0f));
        }
    }
    return positions;
}

// A wide, nearly black wall 5 m ahead that fills the whole view.
void addDarkWall(Scene& scene)
{
    addMesh(scene, MeshPrimitive::Cube, {0.0f, 0.5f, -5.0f}, {20.0f, 20.0f, 0.2f}, glm::vec3(0.02f));
}

// Without bloom a particle's light stays where it is drawn.
RenderSettings withoutBloom()
{
    RenderSettings settings;
    settings.bloom = false;
    return settings;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

using ParticleUploadTest = RenderContextTest;

TEST_F(ParticleUploadTest, WritesTheSortedQuadsOnceAndNothingWithoutALiveParticle)
{
    const CameraView camera = makeCameraView(glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.0f}), 60.0f, 0.05f, 1.0f);
    Scene scene("Particles");
    // The additive emitter is added first on purpose: its quad must still end up behind the alpha
    // quads in the buffer.
    addEmitter(scene, steadyEmitter(ParticleBlend::Additive, {1.0f, 0.0f, 0.0f}, 0.5f), {{0.0f, 0.5f, -2.0f}});
    addEmitter(scene, steadyEmitter(ParticleBlend::Alpha, {0.0f, 0.0f, 1.0f}, 0.5f),
               {{0.0f, 0.5f, -2.0f}, {0.0f, 0.5f, -4.0f}});

    FrameResources frame;
    const FrameParticles particles = uploadFrameParticles(context->gpu(), frame, scene, camera);
    // Builds the quads a second time from the same scene and camera, as the reference for the
    // uploaded bytes.
    const ParticleQuads expected = sceneParticleQuads(scene, camera);
    ASSERT_EQ(particles.particles, 3u);
    // Three particles at six vertices a quad make 18. The two alpha quads take vertices 0 to 11,
    // which is why the additive draw checked below starts at 12.
    ASSERT_EQ(particles.vertexCount, 18u);
    // The returned pointer is that of the buffer held in the frame's resources, so the frame has
    // to stay alive while the buffer is read back.
    ASSERT_EQ(particles.vertices, frame.particleVertices.buffer.get());
    const std::size_t bytes = expected.vertices.size() * sizeof(ParticleVertex);
    const std::vector<std::byte> written = gpu::test::readBuffer(*context->gpu(), particles.vertices, bytes);
    EXPECT_EQ(std::memcmp(written.data(), expected.vertices.data(), bytes), 0);
    ASSERT_EQ(particles.draws.size(), 2u);
    EXPECT_EQ(particles.draws[1].firstVertex, 12u) << "the additive quad after the two alpha ones";

    // Particles whose alpha has faded to 0 and emitters without particles write nothing.
    FrameResources empty;
    // Alpha runs from 1 at birth to 0 at the end of life, so whether such a particle is visible
    // depends on its age.
    ParticleEmitterComponent faded = steadyEmitter(ParticleBlend::Alpha, glm::vec3(1.0f), 0.5f);
    faded.endAlpha = 0.0f;
    Scene none("None");
    addEmitter(none, faded, {});
    const Entity dying = addEmitter(none, faded, {{0.0f, 0.5f, -2.0f}});
    // addEmitter leaves the particle at age 1 of 2, where it would still be half visible. Age 2
    // puts it at the end of its life, with alpha 0.
    none.registry().get<ParticleStateComponent>(dying).particles[0].age = 2.0f;
    const FrameParticles nothing = uploadFrameParticles(context->gpu(), empty, none, camera);
    EXPECT_EQ(nothing.particles, 0u);
    EXPECT_EQ(nothing.vertexCount, 0u);
    EXPECT_TRUE(nothing.draws.empty());
    EXPECT_EQ(nothing.vertices, nullptr);
    // With nothing to write, the frame's vertex buffer is not even created.
    EXPECT_EQ(empty.particleVertices.buffer, nullptr);
}

TEST_F(ScenePictureTest, WithoutALiveParticleThereIsNoParticlePass)
{
    ParticleEmitterComponent faded = steadyEmitter(ParticleBlend::Additive, glm::vec3(1.0f), 0.5f);
    faded.endAlpha = 0.0f;
    struct Case {
        const char* name;
        bool emptyEmitter;
        bool fadedParticle;
    };
    for (const Case& c : {Case{"no emitter", false, false}, Case{"an emitter without particles", true, false},
                          Case{"a particle at the end of a fade to alpha 0", false, true}}) {
        SCOPED_TRACE(c.name);
        Scene scene("Quiet");
        addDarkWall(scene);
        if (c.emptyEmitter) {
            addEmitter(scene, faded, {});
        }
        if (c.fadedParticle) {
            const Entity entity = addEmitter(scene, faded, {{0.0f, 0.5f, -3.0f}});
            // Moves the particle from the middle to the end of its life. At the age set by
            // addEmitter it would still have some alpha and the pass would run.
            scene.registry().get<ParticleStateComponent>(entity).particles[0].age = 2.0f;
        }
        scene.updateWorldTransforms();
        capture(scene, 16, 16);
        EXPECT_FALSE(contains(sceneRenderer->lastFramePasses(), "Particles"));
        EXPECT_EQ(renderer->stats().draw.particles, 0u);
    }
}

TEST_F(ScenePictureTest, AnAdditiveCloudBrightensTheWallBehindItButNotWhenHiddenByIt)
{
    constexpr std::uint32_t side = 64;
    Scene scene("Cloud");
    addDarkWall(scene);
    // The emitter is already in the scene for the dark picture, but without particles, so the
    // later pictures differ from it by the particles alone.
    const Entity cloud = addEmitter(scene, steadyEmitter(ParticleBlend::Additive, {1.0f, 0.0f, 0.0f}, 0.6f), {});
    scene.updateWorldTransforms();
    const CapturedImage dark = capture(scene, side, side, withoutBloom());
    // Read before the next capture, because the statistics are then those of the new frame.
    const std::uint32_t drawsWithout = renderer->stats().draw.draws;

    // Taken after the last emitter has been added. The same reference is used further down to move
    // the particles behind the wall.
    auto& particles = scene.registry().get<ParticleStateComponent>(cloud).particles;
    for (const glm::vec3& position : cloudAround({0.0f, 0.5f, -3.0f})) {
        ParticleStateComponent::Particle particle;
        particle.position = position;
        // The age is left at its default, which makes no difference to the look, as the emitter's
        // start and end values are equal.
        particle.lifetime = 2.0f;
        particles.push_back(particle);
    }
    const CapturedImage lit = capture(scene, side, side, withoutBloom());
    const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
    const auto at = std::find(passes.begin(), passes.end(), "Particles");
    ASSERT_NE(at, passes.end());
    // These neighbours hold for this setup: bloom is switched off, so Tonemap follows directly.
    // With bloom on, the Bloom pass would come between them.
    EXPECT_EQ(*(at - 1), "Opaque");
    EXPECT_EQ(*(at + 1), "Tonemap");
    EXPECT_EQ(renderer->stats().draw.particles, 9u);
    EXPECT_EQ(renderer->stats().draw.draws, drawsWithout) << "particle draws are not counted";

    const Rgb before = pixel(dark, side / 2, side / 2);
    const Rgb after = pixel(lit, side / 2, side / 2);
    EXPECT_LT(before.r, 40) << "the wall is dark";
    // The light is pure red, so red must rise clearly while green and blue may move by less than
    // 12 levels.
    EXPECT_GT(after.r, before.r + 80);
    EXPECT_LT(std::abs(after.g - before.g), 12);
    EXPECT_LT(std::abs(after.b - before.b), 12);
    // The outermost particle centres are 0.15 m off the middle, about 3 pixels at 3 m (0.15 / 1.73
    // x 32). The corners are some 32 pixels away in both directions, so they must match the dark
    // picture exactly.
    for (const std::uint32_t x : {0u, side - 1}) {
        const Rgb far = pixel(lit, x, x);
        const Rgb plain = pixel(dark, x, x);
        EXPECT_EQ(far.r, plain.r) << "corner " << x;
        EXPECT_EQ(far.g, plain.g) << "corner " << x;
        EXPECT_EQ(far.b, plain.b) << "corner " << x;
    }

    // Behind the wall, the same cloud is drawn and hidden.
    for (ParticleStateComponent::Particle& particle : particles) {
        // The wall stands at 5 m, so at 7 m the cloud is behind it. The pass still runs, as the
        // particles are alive, and it is the depth test that must keep every pixel as it was.
        particle.position.z = -7.0f;
    }
    const CapturedImage hidden = capture(scene, side, side, withoutBloom());
    EXPECT_TRUE(contains(sceneRenderer->lastFramePasses(), "Particles"));
    EXPECT_EQ(hidden.pixels, dark.pixels);
}

TEST_F(ScenePictureTest, AlphaParticlesLookTheSameWhateverTheOrderOfTheirEmitters)
{
    constexpr std::uint32_t side = 48;
    const ParticleEmitterComponent nearRed = steadyEmitter(ParticleBlend::Alpha, {1.0f, 0.0f, 0.0f}, 1.0f);
    // The blue square is larger and only 0.1 m to the side, so both squares cover the middle of
    // the picture and their draw order decides its colour.
    const ParticleEmitterComponent farBlue = steadyEmitter(ParticleBlend::Alpha, {0.0f, 0.0f, 1.0f}, 1.5f);
    const std::vector<glm::vec3> nearPositions{{0.0f, 0.5f, -3.0f}};
    const std::vector<glm::vec3> farPositions{{0.1f, 0.5f, -3.5f}};

    // Both scenes hold the same wall and particles and differ in the order of the emitters. Equal
    // pictures therefore need sorting by distance across emitters, not just within one.
    Scene nearFirst("Near first");
    addDarkWall(nearFirst);
    addEmitter(nearFirst, nearRed, nearPositions);
    addEmitter(nearFirst, farBlue, farPositions);
    nearFirst.updateWorldTransforms();
    Scene farFirst("Far first");
    addDarkWall(farFirst);
    addEmitter(farFirst, farBlue, farPositions);
    addEmitter(farFirst, nearRed, nearPositions);
    farFirst.updateWorldTransforms();

    const CapturedImage one = capture(nearFirst, side, side, withoutBloom());
    EXPECT_EQ(renderer->stats().draw.particles, 2u);
    const CapturedImage other = capture(farFirst, side, side, withoutBloom());
    EXPECT_EQ(one.pixels, other.pixels);

    const Rgb centre = pixel(one, side / 2, side / 2);
    EXPECT_GT(centre.r, centre.b + 80) << "the near red square covers the far blue one";
}

TEST_F(ScenePictureTest, AlphaAndAdditiveParticlesOfOneFrameEachDrawTheirOwnSquares)
{
    // One buffer, two draws: the additive draw starts after the alpha vertices.
    constexpr std::uint32_t side = 64;
    Scene scene("Both");
    addDarkWall(scene);
    // Added before the alpha emitter although it is drawn after it, so the order of creation does
    // not happen to match the order in the buffer.
    addEmitter(scene, steadyEmitter(ParticleBlend::Additive, {1.0f, 0.0f, 0.0f}, 0.8f), {{0.8f, 0.5f, -3.0f}});
    addEmitter(scene, steadyEmitter(ParticleBlend::Alpha, {0.0f, 0.2f, 1.0f}, 0.8f), {{-0.8f, 0.5f, -3.0f}});
    scene.updateWorldTransforms();
    const CapturedImage image = capture(scene, side, side, withoutBloom());
    EXPECT_EQ(renderer->stats().draw.particles, 2u);

    // The camera's half-width at 3 m is tan(30 degrees) x 3, about 1.73 m.
    const std::uint32_t offset = static_cast<std::uint32_t>(0.8f / 1.732f * float(side) / 2.0f);
    const Rgb left = pixel(image, side / 2 - offset, side / 2);
    const Rgb right = pixel(image, side / 2 + offset, side / 2);
    // Checking both sides catches a draw with a wrong vertex range: an additive draw starting at
    // vertex 0 would repeat the left square and leave the right one dark.
    EXPECT_GT(left.b, left.r + 80) << "the alpha square";
    EXPECT_GT(right.r, right.b + 80) << "the additive square";
}

} // namespace
} // namespace orvane::render::test
