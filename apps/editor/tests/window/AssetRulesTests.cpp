// The pure rules behind adding assets: where new entities and drops land, which
// behaviour a C++ source attaches, and how files are sorted by kind and place.

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <orvane/editor/AssetPlacement.h>
#include <orvane/editor/AssetRules.h>
#include <orvane/editor/BehaviourScan.h>
#include <orvane/scene/Picking.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::editor {
namespace {

// Compares by the length of the difference, so one limit of a thousandth covers all three axes
// together. A NaN in the actual point fails as well, because no comparison with NaN is true.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_LT(glm::length(actual - expected), 1e-3f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// Each row gives a camera position and a unit forward vector. The ground is the plane y = 0, and
// the fallback is five metres straight along the view, wherever that ends up.
TEST(AssetPlacementTest, NewEntitiesLandOnNearGroundElseFiveMetresAhead)
{
    // Sine and cosine of 45 degrees, so (0, -down45, -down45) already has length 1: 0.5 + 0.5.
    const float down45 = std::sqrt(0.5f);
    // Pointing down 0.06 per metre from 4 m meets the ground about 67 m away: too far.
    const glm::vec3 shallow = glm::normalize(glm::vec3(0.0f, -0.06f, -1.0f));
    // The upward row adds 5 * (0, 0.6, -0.8) to (0, 2, 0) and gets (0, 5, -4). From 10 m up at 45
    // degrees the view meets the ground 10 m ahead. The hardly down row would meet it only 2.5 m
    // ahead (0.1 / 0.04) and still expects the fallback, so nearness alone is not enough: the view
    // must also point down steeply enough. From below the ground a downward view never reaches y =
    // 0.
    const struct {
        const char* what;
        glm::vec3 position;
        glm::vec3 forward;
        glm::vec3 expected;
    } cases[] = {
        {"level", {1, 2, 3}, {0, 0, -1}, {1, 2, -2}},
        {"upward", {0, 2, 0}, {0, 0.6f, -0.8f}, {0, 5, -4}},
        {"10 m high, 45 degrees down", {0, 10, 0}, {0, -down45, -down45}, {0, 0, -10}},
        {"ground 60 m or more away", {0, 4, 0}, shallow, glm::vec3(0, 4, 0) + 5.0f * shallow},
        {"hardly down",
         {0, 0.1f, 0},
         glm::normalize(glm::vec3(0, -0.04f, -1)),
         glm::vec3(0, 0.1f, 0) + 5.0f * glm::normalize(glm::vec3(0, -0.04f, -1))},
        {"below the ground", {0, -1, 0}, {0, -down45, -down45}, {0, -1 - 5 * down45, -5 * down45}},
    };
    for (const auto& row : cases) {
        expectNear(placementSpot(row.position, row.forward), row.expected, row.what);
    }
}

TEST(AssetPlacementTest, DropsLandOnGroundUpTo200MetresElseSixMetresAlongTheRay)
{
    // Builds a ray that meets y = 0 after exactly the given distance, measured along the ray.
    // Before normalizing, the squared length is height² + (distance² - height²) = distance². The
    // distance must not be less than the height, or the square root gets a negative number.
    const auto rayToGround = [](float height, float distance) {
        Ray ray;
        ray.origin = {0, height, 0};
        ray.direction = glm::normalize(glm::vec3(0, -height, -std::sqrt(distance * distance - height * height)));
        return ray;
    };
    // For 10 m of height and 150 m along the ray, the hit lies sqrt(22500 - 100), about 149.67 m,
    // ahead on -z.
    const Ray near = rayToGround(10.0f, 150.0f);
    expectNear(dropPoint(near), {0, 0, -std::sqrt(150.0f * 150.0f - 100.0f)}, "ground 150 m away");
    const Ray far = rayToGround(10.0f, 250.0f);
    expectNear(dropPoint(far), far.origin + 6.0f * far.direction, "ground 250 m away");
    // A level ray never comes down to the ground, so the fallback applies and x goes from 0 to 6
    // at the same height.
    Ray level;
    level.origin = {0, 1, 0};
    level.direction = {1, 0, 0};
    expectNear(dropPoint(level), {6, 1, 0}, "level");
}

TEST(BehaviourScanTest, AttachesTheBehaviourNamedLikeTheFileElseTheFirstOutsideComments)
{
    // Player comes first, so picking Enemy proves the file name was used and picking Player proves
    // the fallback. The spaces inside Enemy's parentheses must not become part of the name.
    const std::string playerAndEnemy = "#include <orvane/Script.hpp>\n"
                                       "class Player {};\nORVANE_BEHAVIOUR(Player);\n"
                                       "class Enemy {};\nORVANE_BEHAVIOUR( Enemy );\n";
    // In the commented out row the file is called Ghost, yet the Ghost declaration sits in a line
    // comment and must not win. The block comment there ends in the middle of a line, and the
    // Enemy declaration after it still counts. The macro row rejects a longer identifier on either
    // side, a name starting with a digit and two words in the parentheses.
    const struct {
        const char* what;
        std::string source;
        const char* file;
        std::vector<std::string> declared;
        const char* chosen;
    } cases[] = {
        {"named like the file", playerAndEnemy, "Enemy", {"Player", "Enemy"}, "Enemy"},
        {"other name", playerAndEnemy, "Other", {"Player", "Enemy"}, "Player"},
        {"case matters", playerAndEnemy, "enemy", {"Player", "Enemy"}, "Player"},
        {"commented out",
         "// ORVANE_BEHAVIOUR(Ghost);\n/* ORVANE_BEHAVIOUR(Shade);\n */ ORVANE_BEHAVIOUR(Enemy);",
         "Ghost",
         {"Enemy"},
         "Enemy"},
        {"none", "class Player {};\nint main() { return 0; }\n", "Player", {}, ""},
        {"not the macro or not a name",
         "MY_ORVANE_BEHAVIOUR(A); ORVANE_BEHAVIOURS(B); ORVANE_BEHAVIOUR(9C); ORVANE_BEHAVIOUR(D E);",
         "A",
         {},
         ""},
        {"cut off", "ORVANE_BEHAVIOUR(", "A", {}, ""},
    };
    // The choice is made from the list just scanned, so a wrong scan can fail both checks of a
    // row.
    for (const auto& row : cases) {
        const std::vector<std::string> declared = declaredBehaviours(row.source);
        EXPECT_EQ(declared, row.declared) << row.what;
        EXPECT_EQ(chosenBehaviour(declared, row.file), row.chosen) << row.what;
    }
}

TEST(BehaviourScanTest, OnlyRegularFilesAreRead)
{
    // A missing file and a folder both give an empty list, the same answer as a source that
    // declares nothing.
    orvane::test::TempDir dir;
    orvane::test::writeFileBytes(dir.path() / "Enemy.cpp", "ORVANE_BEHAVIOUR(Enemy);\n");
    EXPECT_EQ(behavioursDeclaredIn(dir.path() / "Enemy.cpp"), std::vector<std::string>{"Enemy"});
    EXPECT_TRUE(behavioursDeclaredIn(dir.path() / "Missing.cpp").empty());
    EXPECT_TRUE(behavioursDeclaredIn(dir.path()).empty()) << "a folder";

    // A pipe named like a source would block a reader for good.
    const auto pipe = dir.path() / "Pipe.cpp";
    // Fatal on purpose: without the pipe the path would simply be missing, which also gives an
    // empty list, and the checks below would prove nothing.
    ASSERT_TRUE(orvane::test::makeFifo(pipe));
    // Starts non-empty so that the last check passes only if the call returned and its result was
    // assigned.
    std::vector<std::string> fromPipe{"unread"};
    EXPECT_TRUE(
        orvane::test::finishesWithin(std::chrono::seconds(5), pipe, [&] { fromPipe = behavioursDeclaredIn(pipe); }));
    EXPECT_TRUE(fromPipe.empty());
}

TEST(AssetRulesTest, PlaceAndKindDecideWhereAnImportGoes)
{
    // "..notes" is an ordinary folder name that begins with two dots, so the rule has to look at
    // the whole first path part and not just its first characters. An empty path counts as
    // outside.
    const struct {
        const char* relative;
        bool outside;
    } places[] = {
        {"../Other/a.png", true}, {"..", true}, {"", true}, {"..notes/a.png", false}, {"Content/a.png", false},
    };
    for (const auto& row : places) {
        EXPECT_EQ(isOutsideProject(row.relative), row.outside) << row.relative;
    }

    // A C++ source keeps the target folder only if that is Scripts or lies below it. ScriptsOld
    // merely shares the prefix, so it is sent to Scripts. The other kinds keep any target given
    // here and use a folder chosen by their kind when the target is empty.
    const struct {
        const char* file;
        const char* target;
        const char* folder;
    } imports[] = {
        {"Enemy.cpp", "Scripts/Sub", "Scripts/Sub"},
        {"Enemy.cpp", "Scripts", "Scripts"},
        {"Enemy.cpp", "Content", "Scripts"},
        {"Enemy.cpp", "ScriptsOld", "Scripts"},
        {"Enemy.CC", "", "Scripts"},
        {"rock.png", "", "Content/Textures"},
        {"rock.png", "Content/Art", "Content/Art"},
        {"notes.lua", "", "Content/Textures"},
        {"Tree.OPREFAB", "", "Content/Prefabs"},
        {"sky.hdr", "", "Content/Textures"},
        {"sky.hdr", "Content/Skies", "Content/Skies"},
        {"car.glb", "", "Content/Models"},
        {"car.gltf", "Content/Cars", "Content/Cars"},
    };
    for (const auto& row : imports) {
        EXPECT_EQ(importFolder(row.file, row.target), row.folder) << row.file << " into '" << row.target << "'";
    }

    // Extensions match in any letter case, and the bare name "cpp" has no extension, so it is
    // neither kind. Each script row is also accepted as a viewport drop, but a model or material
    // is a drop without being a script.
    const struct {
        const char* file;
        bool script;
        bool dropped;
    } kinds[] = {
        {"a.omat", false, true},  {"a.GLB", false, true},  {"a.gltf", false, true},  {"a.oprefab", false, true},
        {"a.Hdr", false, true},   {"a.cxx", true, true},   {"a.h", true, true},      {"a.LUA", true, true},
        {"a.ograph", true, true}, {"a.png", false, false}, {"a.json", false, false}, {"cpp", false, false},
    };
    for (const auto& row : kinds) {
        EXPECT_EQ(isScriptFile(row.file), row.script) << row.file;
        EXPECT_EQ(isViewportDropFile(row.file), row.dropped) << row.file;
    }
}

} // namespace
} // namespace orvane::editor
