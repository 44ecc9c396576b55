#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/test/LogCapture.h>

#include "services/audio/AudioClips.h"

namespace orvane::audio_tests {
namespace {

// Peak of a steady mix of one playing source, after `setup` changed the world.
float steadyPeak(const Tone& tone, const std::function<void(AudioWorld&, AudioSourceComponent&)>& setup)
{
    AudioProject project;
    writeTone(project.folder / "tone.clip", tone);
    Entity entity = nullEntity;
    addSource(project.scene, entity, "tone.clip").playOnStart = true;
    auto world = project.offlineWorld();
    world->update();
    setup(*world, project.scene.registry().get<AudioSourceComponent>(entity));
    world->update();
    return world->mix(4800);
}

TEST(AudioMix, SilenceMixesToZeroAndWorldsDoNotHearEachOther)
{
    AudioProject project;
    test::LogCapture log;
    auto silent = project.offlineWorld();
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->usesDevice());
    EXPECT_FALSE(AudioWorld::sceneHasAudio(project.scene));
    silent->setPaused(true); // nothing without a device
    EXPECT_EQ(silent->mix(480), 0.0f);
    EXPECT_EQ(silent->mix(0), 0.0f);
    EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"audio engine started (48000 Hz, no device)"});

    // A second world over another scene plays; the first stays silent.
    AudioProject loud;
    writeTone(loud.folder / "tone.wav", {});
    Entity entity = nullEntity;
    addSource(loud.scene, entity, "tone.wav").playOnStart = true;
    EXPECT_TRUE(AudioWorld::sceneHasAudio(loud.scene));
    auto playing = loud.offlineWorld();
    playing->update();
    EXPECT_EQ(silent->mix(4800), 0.0f);
    EXPECT_GT(playing->mix(4800), 0.1f);
}

TEST(AudioMix, GainIsVolumeTimesBusTimesMasterBus)
{
    const Tone tone{.amplitude = 0.1f};
    const float reference = steadyPeak(tone, [](AudioWorld&, AudioSourceComponent&) {});
    ASSERT_GT(reference, 0.03f);

    struct Case {
        std::string name;
        std::function<void(AudioWorld&, AudioSourceComponent&)> setup;
        float ratio;
    };
    const std::vector<Case> cases{
        {"sfx bus at half", [](AudioWorld& w, AudioSourceComponent&) { w.setBusVolume("sfx", 0.5f); }, 0.5f},
        {"master bus at half and sfx at half",
         [](AudioWorld& w, AudioSourceComponent&) {
             w.setBusVolume("master", 0.5f);
             w.setBusVolume("SFX", 0.5f);
         },
         0.25f},
        {"volume 2 on a bus of 2 (beyond OpenAL's default gain cap)",
         [](AudioWorld& w, AudioSourceComponent& s) {
             s.volume = 2.0f;
             w.setBusVolume("sfx", 2.0f);
         },
         4.0f},
        {"another bus changed", [](AudioWorld& w, AudioSourceComponent&) { w.setBusVolume("music", 0.0f); }, 1.0f},
        {"source on a muted bus",
         [](AudioWorld& w, AudioSourceComponent& s) {
             s.bus = AudioBus::Voice;
             w.setBusMuted("voice", true);
         },
         0.0f},
        {"master bus muted", [](AudioWorld& w, AudioSourceComponent&) { w.setBusMuted("master", true); }, 0.0f},
        {"master bus at 0", [](AudioWorld& w, AudioSourceComponent&) { w.setBusVolume("master", 0.0f); }, 0.0f},
        {"master volume 0", [](AudioWorld& w, AudioSourceComponent&) { w.setMasterVolume(0.0f); }, 0.0f},
        {"master volume 1.5 is 1", [](AudioWorld& w, AudioSourceComponent&) { w.setMasterVolume(1.5f); }, 1.0f},
        {"negative volume", [](AudioWorld&, AudioSourceComponent& s) { s.volume = -1.0f; }, 0.0f},
        {"bus outside the enumeration ignores the buses",
         [](AudioWorld& w, AudioSourceComponent& s) {
             s.bus = static_cast<AudioBus>(9);
             w.setBusMuted("master", true);
         },
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float peak = steadyPeak(tone, c.setup);
        if (c.ratio == 0.0f) {
            EXPECT_EQ(peak, 0.0f);
        } else {
            EXPECT_NEAR(peak / reference, c.ratio, 0.05f * c.ratio);
        }
    }
}

TEST(AudioMix, OggClipsDecodeAndPlay)
{
    const Tone ogg{.amplitude = 0.2f, .format = ClipFormat::Ogg};
    EXPECT_GT(steadyPeak(ogg, [](AudioWorld&, AudioSourceComponent&) {}), 0.05f);
}

TEST(AudioMix, SpatialSourcesFallOffInverselyBetweenMinAndMaxDistance)
{
    // The listener sits at the origin looking down -z; sources straight ahead.
    const auto levelAt = [](float distance) {
        AudioProject project;
        writeTone(project.folder / "tone.wav", {});
        Entity entity = nullEntity;
        AudioSourceComponent& source = addSource(project.scene, entity, "tone.wav", {0.0f, 0.0f, -distance});
        source.spatial = true;
        source.playOnStart = true;
        source.minDistance = 2.0f;
        source.maxDistance = 16.0f;
        auto world = project.offlineWorld();
        world->setListenerFromView(glm::mat4(1.0f));
        world->update();
        return world->mix(4800);
    };
    const float atMin = levelAt(2.0f);
    ASSERT_GT(atMin, 0.05f);
    EXPECT_NEAR(levelAt(1.0f) / atMin, 1.0f, 0.05f);   // closer than the minimum: clamped
    EXPECT_NEAR(levelAt(8.0f) / atMin, 0.25f, 0.025f); // 4x the minimum: a quarter
    EXPECT_NEAR(levelAt(100.0f) / atMin, 0.125f, 0.0125f); // past the maximum: as at 16
}

// A speaker 2 m ahead of the listener under a rig at the origin, the scene's world
// matrices brought up to date, then each case puts it 8 m away one way or another
// before the world's first update: it must be heard at 8 m, a quarter of the level
// at 2 m, whether the cached matrices still say 2 m or never said anything.
TEST(AudioMix, SpatialSourcesAreHeardWhereTheSceneHasThemNow)
{
    struct Case {
        const char* name;
        bool pass; // a world-transform pass before the change
        std::function<void(Scene&, Entity speaker, Entity rig)> change;
    };
    const auto far = [](Scene& scene, Entity speaker, Entity) {
        scene.registry().get<TransformComponent>(speaker).position.z = -8.0f;
    };
    const std::vector<Case> cases{
        {"no pass yet", false, far},
        {"moved after the pass", true, far},
        {"moved through a view", true,
         [](Scene& scene, Entity speaker, Entity) {
             scene.registry().view<TransformComponent>().each([&](Entity entity, TransformComponent& transform) {
                 if (entity == speaker) {
                     transform.position.z = -8.0f;
                 }
             });
         }},
        {"its parent moved", true,
         [](Scene& scene, Entity, Entity rig) { scene.registry().get<TransformComponent>(rig).position.z = -6.0f; }},
        {"its parent turned", true,
         [](Scene& scene, Entity, Entity rig) {
             auto& transform = scene.registry().get<TransformComponent>(rig);
             transform.position.z = -10.0f;
             transform.rotation.y = 180.0f; // 2 m ahead of the rig is now 2 m behind it
         }},
        {"put under another parent", true,
         [](Scene& scene, Entity speaker, Entity) {
             const Entity away = scene.createEntity("away");
             scene.registry().get<TransformComponent>(away).position.z = -6.0f;
             scene.setParent(speaker, away);
         }},
        // Only the pass writes cached matrices; one written by hand stands for a
        // cache the update must read while nothing changed since the pass.
        {"cached matrix current", true,
         [](Scene& scene, Entity speaker, Entity) {
             std::as_const(scene).registry().get<TransformComponent>(speaker); // a read keeps it current
             scene.registry().get<WorldTransformComponent>(speaker).matrix[3].z = -8.0f;
         }},
    };
    const auto levelAfter = [](const Case* c) {
        AudioProject project;
        writeTone(project.folder / "tone.wav", {});
        const Entity rig = project.scene.createEntity("rig");
        Entity speaker = nullEntity;
        AudioSourceComponent& source = addSource(project.scene, speaker, "tone.wav", {0.0f, 0.0f, -2.0f});
        project.scene.setParent(speaker, rig);
        source.spatial = true;
        source.playOnStart = true;
        source.minDistance = 2.0f;
        if (c == nullptr || c->pass) {
            project.scene.updateWorldTransforms();
        }
        if (c != nullptr) {
            c->change(project.scene, speaker, rig);
        }
        auto world = project.offlineWorld();
        world->setListenerFromView(glm::mat4(1.0f));
        world->update();
        return world->mix(4800);
    };
    const float near = levelAfter(nullptr);
    ASSERT_GT(near, 0.05f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(levelAfter(&c) / near, 0.25f, 0.025f);
    }
}

TEST(AudioMix, ListenerFromViewSitsAtTheCamera)
{
    // A camera 8 m behind a source at the origin hears it at a quarter of the
    // level at its 2 m minimum distance.
    AudioProject project;
    writeTone(project.folder / "tone.wav", {});
    Entity entity = nullEntity;
    AudioSourceComponent& source = addSource(project.scene, entity, "tone.wav");
    source.spatial = true;
    source.playOnStart = true;
    source.minDistance = 2.0f;
    auto world = project.offlineWorld();
    world->update();
    world->setListener({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    const float near = world->mix(4800);
    glm::mat4 view(1.0f);
    view[3] = glm::vec4(0.0f, 0.0f, -8.0f, 1.0f); // camera at z = 8, looking down -z
    world->setListenerFromView(view);
    world->mix(480); // OpenAL glides to a new gain over the first samples
    EXPECT_NEAR(world->mix(4800) / near, 0.25f, 0.025f);
}

} // namespace
} // namespace orvane::audio_tests
