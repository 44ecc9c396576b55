/*
 * Calls the engine's function table the way a behaviour does and compares the results with the
 * scene. The fixture runs one step so that its behaviour can store the table; the tests then pass
 * the table's own context and entity handles to the callbacks and read names, transforms and
 * renderers directly from the registry. Most effects are immediate, but destruction is carried out
 * by the runner, so tests that depend on it call runner.update before looking.
 */
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/test/LogCapture.h>

#include "scripting/CallbackFixture.h"

namespace orvane::test {
namespace {

using EntityCallbacks = CallbackTest;

// Guards the binary layout that game libraries are built against: the version, the context pointer
// and then 46 function pointers without a gap.
TEST(EngineApi, IsFilledWithTheVersionTheContextAndEverySlot)
{
    const BareProbe bare;
    const script::EngineApi* api = bare.api;
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->version, 4u);
    EXPECT_NE(api->user, nullptr);
    std::array<void*, 46> slots{};
    // The slots begin at byte 16, after the version and the context pointer, so a field added
    // ahead of them would shift every index. Copying the bytes allows the pointers to be examined
    // by number without naming each member.
    std::memcpy(slots.data(), reinterpret_cast<const char*>(api) + 16, sizeof(slots));
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
    }
}

TEST_F(EntityCallbacks, FindNameAndFindAllFollowTheNameStorage)
{
    const Entity first = scene.createEntity("twin");
    scene.createEntity("twin");
    const Entity unnamed = scene.createEntity("");
    // This entity has no NameComponent at all, which is not the same as an empty name: the search
    // for "" below must find `unnamed`.
    scene.registry().remove<NameComponent>(scene.createEntity("no name at all"));

    // The expected order is read from the name storage itself, so the test does not assume that
    // entities come back in the order they were created.
    std::vector<std::uint64_t> named;
    for (const Entity entity : scene.registry().view<NameComponent>()) {
        if (scene.nameOf(entity) == "twin") {
            named.push_back(handleOf(entity));
        }
    }
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(api->find(user(), "twin"), named[0]);
    EXPECT_EQ(api->find(user(), ""), handleOf(unnamed));
    EXPECT_EQ(api->find(user(), "nobody"), script::kNoEntity);
    EXPECT_EQ(api->find(user(), nullptr), script::kNoEntity);

    // The sevens mark places that findAll must leave alone.
    std::array<std::uint64_t, 3> out{7, 7, 7};
    EXPECT_EQ(api->findAll(user(), "twin", out.data(), 3), 2);
    EXPECT_EQ(out, (std::array<std::uint64_t, 3>{named[0], named[1], 7}));
    out = {7, 7, 7};
    // The result is the number of matches, not the number written: with room for one it still
    // returns 2 and fills just the first place. A caller can therefore tell that its buffer was
    // too small.
    EXPECT_EQ(api->findAll(user(), "twin", out.data(), 1), 2);
    EXPECT_EQ(out, (std::array<std::uint64_t, 3>{named[0], 7, 7}));
    for (const int capacity : {0, -1}) {
        EXPECT_EQ(api->findAll(user(), "twin", out.data(), capacity), 2);
    }
    EXPECT_EQ(out, (std::array<std::uint64_t, 3>{named[0], 7, 7}));
    // A null buffer turns the call into a plain count, whatever capacity is passed.
    EXPECT_EQ(api->findAll(user(), "twin", nullptr, 3), 2);
    EXPECT_EQ(api->findAll(user(), nullptr, out.data(), 3), 0);

    EXPECT_STREQ(api->name(user(), handleOf(first)), "twin");
    EXPECT_STREQ(api->name(user(), handleOf(unnamed)), "");
}

// Part 0 is the position, 1 the rotation and 2 the scale.
TEST_F(EntityCallbacks, TransformsAreReadAndWrittenByPart)
{
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // The first number differs for each part: 1.5, 2.5 and 3.5. Reading back through the
        // callback would succeed even if all parts landed in one field, so the component is
        // checked directly after the loop.
        const float written[3] = {1.5f + which, -2.0f, 3.0f};
        EXPECT_EQ(api->setTransform(user(), probeHandle(), which, written), 1);
        float read[3] = {};
        EXPECT_EQ(api->getTransform(user(), probeHandle(), which, read), 1);
        EXPECT_EQ(std::vector<float>(read, read + 3), std::vector<float>(written, written + 3));
    }
    const auto& transform = scene.registry().get<TransformComponent>(probe);
    EXPECT_EQ(transform.position, glm::vec3(1.5f, -2.0f, 3.0f));
    EXPECT_EQ(transform.rotation, glm::vec3(2.5f, -2.0f, 3.0f));
    EXPECT_EQ(transform.scale, glm::vec3(3.5f, -2.0f, 3.0f));

    // The nines show that a refused read leaves the caller's buffer untouched.
    float out[3] = {9.0f, 9.0f, 9.0f};
    const float in[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(api->getTransform(user(), probeHandle(), 3, out), 0);
    EXPECT_EQ(api->getTransform(user(), probeHandle(), -1, out), 0);
    EXPECT_EQ(api->setTransform(user(), probeHandle(), 3, in), 0);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(api->getTransform(user(), probeHandle(), 0, nullptr), 0);
    EXPECT_EQ(api->setTransform(user(), probeHandle(), 0, nullptr), 0);
}

TEST_F(EntityCallbacks, DeadHandlesAndNullUserChangeNothing)
{
    const glm::vec3 before = scene.registry().get<TransformComponent>(probe).position;
    const float in[3] = {5.0f, 5.0f, 5.0f};
    const float rgb[3] = {1.0f, 0.0f, 0.0f};
    // With a renderer present, setMaterial and setColor can fail here only because of the handle.
    scene.registry().emplace<MeshRendererComponent>(probe);
    for (const std::uint64_t dead : deadHandles()) {
        SCOPED_TRACE(dead);
        float out[3] = {};
        EXPECT_EQ(api->name(user(), dead), nullptr);
        EXPECT_EQ(api->getTransform(user(), dead, 0, out), 0);
        EXPECT_EQ(api->setTransform(user(), dead, 0, in), 0);
        EXPECT_EQ(api->clone(user(), dead), script::kNoEntity);
        // The fallback 5.0 must come back. The probe's own speed is 2.5, so that value would mean
        // the handle had been cut to its low 32 bits and taken for the probe.
        EXPECT_EQ(api->parameter(user(), dead, "speed", 5.0), 5.0);
        EXPECT_EQ(api->setMaterial(user(), dead, ""), 0);
        EXPECT_EQ(api->setColor(user(), dead, rgb), 0);
        api->destroy(user(), dead);
    }
    EXPECT_EQ(api->getTransform(nullptr, probeHandle(), 0, nullptr), 0);
    EXPECT_EQ(api->find(nullptr, "probe"), script::kNoEntity);
    EXPECT_EQ(api->time(nullptr), 0.0);
    // Nothing to compare: the call just has to return with a null context.
    api->log(nullptr, 0, "nothing");

    const std::size_t entities = scene.entityCount();
    // destroy only takes effect at the end of a step, so one must run before it is certain that no
    // entity was lost.
    runner.update(kScriptStep, kScriptStep);
    EXPECT_EQ(scene.entityCount(), entities);
    EXPECT_EQ(scene.registry().get<TransformComponent>(probe).position, before);
    EXPECT_EQ(scene.registry().get<MeshRendererComponent>(probe).baseColor, MeshRendererComponent{}.baseColor);
}

TEST_F(EntityCallbacks, CloneCopiesAtOnceAndDestroyWaitsForTheEndOfTheStep)
{
    const float position[3] = {4.0f, 0.0f, 0.0f};
    // Set before cloning, so that the copy has to carry the 4.0 in both its transform and its
    // world matrix.
    api->setTransform(user(), probeHandle(), 0, position);
    const std::uint64_t copy = api->clone(user(), probeHandle());
    ASSERT_NE(copy, script::kNoEntity);
    // The low 32 bits of a handle are the entity's value in the registry.
    const Entity copied{static_cast<std::uint32_t>(copy)};
    EXPECT_EQ(scene.nameOf(copied), "probe");
    // World transforms are brought up to date with the copy.
    EXPECT_EQ(scene.registry().get<WorldTransformComponent>(copied).matrix[3].x, 4.0f);

    api->destroy(user(), copy);
    EXPECT_TRUE(scene.isValid(copied));
    runner.update(kScriptStep, kScriptStep);
    EXPECT_FALSE(scene.isValid(copied));
}

TEST_F(EntityCallbacks, ParametersTakeTheFirstMatchingEntry)
{
    struct Case {
        const char* parameters;
        const char* key;
        double expected;
    };
    // Entries are split at ';' or ',', and spaces and tabs around key and value are dropped. The
    // first entry with the key and an '=' decides, even when its value is not a number: "speed =
    // fast; speed = 3" gives the fallback 5.0, not 3. An entry without '=' is passed over, so
    // "speed; speed=7" gives 7. The whole value must be a number, which rules out "1.5x" and the
    // "1=2" of "a=1=2", and keys are case-sensitive.
    for (const Case& c : {
             Case{"speed = 2.5; jump=4", "speed", 2.5},
             Case{"speed = 2.5; jump=4", "jump", 4.0},
             Case{"speed = fast; speed = 3", "speed", 5.0},
             Case{"jump=4", "speed", 5.0},
             Case{"\tspeed\t=\t-1e2\t,x=1", "speed", -100.0},
             Case{"speed; speed=7", "speed", 7.0},
             Case{"speed=", "speed", 5.0},
             Case{"speed=1.5x", "speed", 5.0},
             Case{"Speed=1", "speed", 5.0},
             Case{"a=1=2, speed = 8", "a", 5.0},
             Case{"", "speed", 5.0},
         }) {
        SCOPED_TRACE(c.parameters);
        // The text is replaced in the component and read again at the next call, so no step is
        // needed between rows.
        scene.registry().get<ScriptComponent>(probe).parameters = c.parameters;
        EXPECT_EQ(api->parameter(user(), probeHandle(), c.key, 5.0), c.expected);
    }
    EXPECT_EQ(api->parameter(user(), probeHandle(), nullptr, 5.0), 5.0);
    EXPECT_EQ(api->parameter(user(), handleOf(scene.createEntity("plain")), "speed", 5.0), 5.0);
}

TEST_F(EntityCallbacks, MaterialsMustBeOmatFilesOrEmpty)
{
    scene.registry().emplace<MeshRendererComponent>(probe);
    auto& renderer = scene.registry().get<MeshRendererComponent>(probe);
    LogCapture log;
    EXPECT_EQ(api->setMaterial(user(), probeHandle(), "Materials/Red.omat"), 1);
    EXPECT_EQ(renderer.material, "Materials/Red.omat");
    // A refused path leaves the previous material in place, while the empty path further down is
    // accepted and clears it.
    EXPECT_EQ(api->setMaterial(user(), probeHandle(), "Textures/red.png"), 0);
    EXPECT_EQ(renderer.material, "Materials/Red.omat");
    EXPECT_EQ(api->setMaterial(user(), probeHandle(), ""), 1);
    EXPECT_EQ(renderer.material, "");
    EXPECT_EQ(api->setMaterial(user(), probeHandle(), nullptr), 0);
    // The list must match exactly, so the null path was refused without a warning of its own.
    EXPECT_EQ(log.texts(LogLevel::Warn, "Script"),
              std::vector<std::string>{"setMaterial: 'Textures/red.png' is not a .omat material"});

    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    EXPECT_EQ(api->setColor(user(), probeHandle(), rgb), 1);
    EXPECT_EQ(renderer.baseColor, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(api->setColor(user(), probeHandle(), nullptr), 0);
    // An entity without a renderer is refused; the callbacks do not add the component.
    const Entity bare = scene.createEntity("bare");
    EXPECT_EQ(api->setColor(user(), handleOf(bare), rgb), 0);
    EXPECT_EQ(api->setMaterial(user(), handleOf(bare), ""), 0);
}

// Levels outside 0 to 2 are clamped: -3 is logged as info and 99 as an error. A null message
// becomes an empty one instead of being dropped.
TEST_F(EntityCallbacks, LogLevelsAndTime)
{
    LogCapture log;
    api->log(user(), -3, "low");
    api->log(user(), 0, "info");
    api->log(user(), 1, "warn");
    api->log(user(), 2, "error");
    api->log(user(), 99, "high");
    api->log(user(), 0, nullptr);
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"), (std::vector<std::string>{"low", "info", ""}));
    EXPECT_EQ(log.texts(LogLevel::Warn, "Script"), std::vector<std::string>{"warn"});
    EXPECT_EQ(log.texts(LogLevel::Error, "Script"), (std::vector<std::string>{"error", "high"}));

    // time returns the second argument of the latest update as it is, not a sum of step lengths.
    runner.update(kScriptStep, 12.25);
    EXPECT_EQ(api->time(user()), 12.25);
}

} // namespace
} // namespace orvane::test
