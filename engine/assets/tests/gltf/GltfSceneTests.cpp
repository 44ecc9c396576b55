/*
 * Checks how importGltf turns the node hierarchy into a flat list, and how skins and animations
 * are tied to that list. The order of the gltf.node calls fixes the file's node indices, which
 * children, scenes, joints and channels refer to. The import walks from the chosen roots and keeps
 * the nodes it reaches, so its indices follow the walk and may differ from the file's. A node that
 * is not reached leaves -1 in a skin and loses its animation channels.
 */
#include <orvane/assets/GltfImport.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "GltfTestFiles.h"

namespace orvane {
namespace {

using test::expectNear;
using test::GltfBuilder;
using test::importBuilt;
using test::Json;
using test::trianglePrimitive;

// Keeps the order of the node list, so comparing the result checks the order of the walk as well
// as which nodes were reached.
std::vector<std::string> names(const ImportedModel& model)
{
    std::vector<std::string> result;
    for (const ImportedNode& node : model.nodes) {
        result.push_back(node.name);
    }
    return result;
}

TEST(GltfNodes, WalkTheDefaultSceneDepthFirstWithTheirTransforms)
{
    GltfBuilder gltf;
    gltf.mesh("Body", Json::array({trianglePrimitive(gltf)}));
    // Translation, rotation and scale in one matrix. The import has to split it again, as the
    // checks on node 0 show.
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), {1, 2, 3}) *
                           glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 1, 0}) *
                           glm::scale(glm::mat4(1.0f), {2, 2, 2});
    // glm and glTF both store matrices column by column, so the 16 floats can be copied as they
    // are.
    gltf.node({{"name", "Root"},
               {"matrix", std::vector<float>(glm::value_ptr(root), glm::value_ptr(root) + 16)},
               {"children", {1, 2}}});
    // Neither child has a name. The one with a mesh is expected to take the mesh's name, "Body",
    // and the empty one to become "Node".
    gltf.node({{"mesh", 0}, {"translation", {0, 0, 5}}});
    gltf.node(Json::object());
    gltf.node({{"name", "Hidden"}, {"mesh", 0}});
    // Node 3 is a root of scene 0 alone. As the default is scene 1, it must not be imported,
    // although scene 0 comes first.
    gltf.json["scenes"] = Json::array({{{"nodes", {3}}}, {{"nodes", {0}}}});
    gltf.json["scene"] = 1;

    const auto model = importBuilt(gltf);
    ASSERT_TRUE(model.has_value()) << model.error().message;
    EXPECT_EQ(names(*model), (std::vector<std::string>{"Root", "Body", "Node"}));
    EXPECT_EQ(model->nodes[0].parent, -1);
    EXPECT_EQ(model->nodes[1].parent, 0);
    EXPECT_EQ(model->nodes[2].parent, 0);
    EXPECT_EQ(model->nodes[1].mesh, 0);
    EXPECT_EQ(model->nodes[2].mesh, -1);
    expectNear(model->nodes[0].translation, {1, 2, 3});
    expectNear(model->nodes[0].scale, {2, 2, 2});
    const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(model->nodes[0].rotation, expected)), 1.0f, 1e-5f);
    expectNear(model->nodes[1].translation, {0, 0, 5});

    // The triangle spans [0, 1]² at z = 0; placed by Root · T(0, 0, 5) it lands
    // on the plane x = 11.
    expectNear(model->bounds.min, {11, 2, 1});
    // The child moves the triangle to z = 5, and the scale makes that 10 with X and Y from 0 to 2.
    // The 90 degree turn about Y maps (x, y, z) to (z, y, -x), giving x = 10 and z from -2 to 0.
    // Adding (1, 2, 3) gives x = 11, y from 2 to 4 and z from 1 to 3.
    expectNear(model->bounds.max, {11, 4, 3});
}

TEST(GltfNodes, RootsFallBackToTheFirstSceneThenToParentlessNodes)
{
    struct Case {
        const char* name;
        Json scenes;
        std::vector<std::string> expected;
    };
    // Without a default scene the first one is used, whose root is node 1, "B". Without scenes the
    // roots are the nodes that are nobody's child, A and B. C is visited right after its parent A,
    // hence A, C, B.
    const Case cases[] = {
        {"first scene without a default", Json::array({{{"nodes", {1}}}, {{"nodes", {0}}}}), {"B"}},
        {"no scene at all", nullptr, {"A", "C", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfBuilder gltf;
        gltf.node({{"name", "A"}, {"children", {2}}});
        gltf.node({{"name", "B"}});
        gltf.node({{"name", "C"}});
        // A null here means that the key is left unset, which is not the same as writing a null
        // value into the file.
        if (!c.scenes.is_null()) {
            gltf.json["scenes"] = c.scenes;
        }
        const auto model = importBuilt(gltf);
        ASSERT_TRUE(model.has_value()) << model.error().message;
        EXPECT_EQ(names(*model), c.expected);
        // Nothing placed a mesh: the bounds stay zero.
        EXPECT_EQ(model->bounds.min, glm::vec3(0.0f));
        EXPECT_EQ(model->bounds.max, glm::vec3(0.0f));
    }
}

TEST(GltfNodes, SketchUpFilesAreScaledFromInches)
{
    struct Case {
        const char* generator;
        const char* nodeName;
        bool sketchUp;
    };
    // Either sign is enough: SketchUp in the generator text, or a node with exactly that name. The
    // last two cases show that the node name is compared with its case and as a whole.
    const Case cases[] = {
        {"SketchUp 2021.0.339", "Scene", true},
        {"Exporter", "SketchUp", true},
        {"Exporter", "sketchup", false},
        {"Exporter", "SketchUp Model", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.generator) + " / " + c.nodeName);
        GltfBuilder gltf;
        gltf.json["asset"]["generator"] = c.generator;
        gltf.json["materials"] = Json::array({Json::object()});
        gltf.node({{"name", c.nodeName}});
        const auto model = importBuilt(gltf);
        ASSERT_TRUE(model.has_value()) << model.error().message;
        // One inch is 0.0254 metres. Other files keep a scale of 1.
        EXPECT_EQ(model->unitScale, c.sketchUp ? 0.0254f : 1.0f);
        // The material asks for nothing, so a double-sided result comes from the detection alone.
        EXPECT_EQ(model->materials.at(0).doubleSided, c.sketchUp);
        EXPECT_EQ(model->warnings,
                  c.sketchUp ? std::vector<std::string>{"made with SketchUp: inches, scaled to metres (x 0.0254)"}
                             : std::vector<std::string>{});
    }
}

TEST(GltfSkins, KeepJointsOutsideTheSceneAsMinusOneWithOneWarning)
{
    GltfBuilder gltf;
    gltf.node({{"name", "Hips"}, {"children", {1}}});
    gltf.node({{"name", "Spine"}});
    // This node is neither a child nor a root of the scene, so the walk does not reach it.
    gltf.node({{"name", "Stray"}});
    gltf.json["scenes"] = Json::array({{{"nodes", {0}}}});
    const glm::mat4 first = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    const glm::mat4 second = glm::scale(glm::mat4(1.0f), {2, 2, 2});
    std::vector<float> matrices(glm::value_ptr(first), glm::value_ptr(first) + 16);
    matrices.insert(matrices.end(), glm::value_ptr(second), glm::value_ptr(second) + 16);
    // Three joints but just two matrices, and the joint in the middle is the stray one.
    gltf.json["skins"] = Json::array({{{"joints", {0, 2, 1}}, {"inverseBindMatrices", gltf.floats(matrices, "MAT4")}}});

    const auto model = importBuilt(gltf);
    ASSERT_TRUE(model.has_value()) << model.error().message;
    ASSERT_EQ(model->skins.size(), 1u);
    const ImportedSkin& skin = model->skins[0];
    EXPECT_EQ(skin.name, "Skin 0");
    // File nodes 0, 2, 1 become 0, -1, 1. The stray joint keeps its slot, because vertices refer
    // to joints by position and removing it would shift the ones after it.
    EXPECT_EQ(skin.joints, (std::vector<std::int32_t>{0, -1, 1}));
    ASSERT_EQ(skin.inverseBindMatrices.size(), 3u);
    EXPECT_EQ(skin.inverseBindMatrices[0], first);
    // The second matrix stays with the stray joint's slot, so matrices and joints still match by
    // position.
    EXPECT_EQ(skin.inverseBindMatrices[1], second);
    EXPECT_EQ(skin.inverseBindMatrices[2], glm::mat4(1.0f)); // the file gives only two
    EXPECT_EQ(model->warnings, std::vector<std::string>{"skin 'Skin 0': joints outside the scene"});
}

TEST(GltfAnimations, KeepWellFormedChannelsOfNodesInTheScene)
{
    GltfBuilder gltf;
    gltf.node({{"name", "Mover"}});
    gltf.node({{"name", "Elsewhere"}});
    gltf.json["scenes"] = Json::array({{{"nodes", {0}}}});
    const int twoTimes = gltf.floats({0, 1}, "SCALAR");
    // A cubic spline stores three values per key: in-tangent, value and out-tangent. Four keys
    // therefore need 12 values, which makes the list of 8 below malformed and the list of 12
    // valid.
    const int fourTimes = gltf.floats({0, 1, 2, 3}, "SCALAR");
    const int twoVec3 = gltf.floats({1, 2, 3, 4, 5, 6}, "VEC3");
    const int eightVec4 = gltf.floats(std::vector<float>(32, 0.5f), "VEC4");
    const int twelveVec3 = gltf.floats(std::vector<float>(36, 2.0f), "VEC3");
    // An accessor with no elements, for a sampler without keys.
    gltf.json["accessors"].push_back({{"componentType", test::kFloat}, {"count", 0}, {"type", "SCALAR"}});
    const int noTimes = static_cast<int>(gltf.json["accessors"].size()) - 1;
    const auto sampler = [](int input, int output, const char* interpolation) {
        return Json{{"input", input}, {"output", output}, {"interpolation", interpolation}};
    };
    // The parameter named sampler is an index into the animation's samplers and hides the lambda
    // above.
    const auto channel = [](int sampler, int node, const char* path) {
        return Json{{"sampler", sampler}, {"target", {{"node", node}, {"path", path}}}};
    };
    // Of the seven channels of "Walk", the linear translation, the cubic scale and the stepped
    // translation are kept. The rotation has too few values, the weights are not supported, the
    // fifth targets a node outside the scene, and the last has no keys.
    gltf.json["animations"] = Json::array({
        {{"name", "Walk"},
         {"samplers",
          {sampler(twoTimes, twoVec3, "LINEAR"), sampler(fourTimes, eightVec4, "CUBICSPLINE"),
           sampler(fourTimes, twelveVec3, "CUBICSPLINE"), sampler(twoTimes, twoVec3, "STEP"),
           sampler(noTimes, twoVec3, "LINEAR")}},
         {"channels",
          {channel(0, 0, "translation"), channel(1, 0, "rotation"), channel(2, 0, "scale"), channel(0, 0, "weights"),
           channel(0, 1, "translation"), channel(3, 0, "translation"), channel(4, 0, "translation")}}},
        {{"samplers", {sampler(twoTimes, twoVec3, "LINEAR")}}, {"channels", {channel(0, 1, "translation")}}},
    });

    const auto model = importBuilt(gltf);
    ASSERT_TRUE(model.has_value()) << model.error().message;
    ASSERT_EQ(model->animations.size(), 1u); // the second animates nothing in the scene
    const ImportedAnimation& walk = model->animations[0];
    EXPECT_EQ(walk.name, "Walk");
    // The latest key among the kept channels: the scale runs to 3, the two translations to 1.
    EXPECT_EQ(walk.duration, 3.0f);
    ASSERT_EQ(walk.channels.size(), 3u);
    EXPECT_EQ(walk.channels[0].path, AnimationChannel::Path::Translation);
    EXPECT_EQ(walk.channels[0].interpolation, AnimationChannel::Interpolation::Linear);
    EXPECT_EQ(walk.channels[0].times, (std::vector<float>{0, 1}));
    // Three-component values are widened to four, with 0 as the last.
    EXPECT_EQ(walk.channels[0].values, (std::vector<glm::vec4>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
    EXPECT_EQ(walk.channels[1].path, AnimationChannel::Path::Scale);
    EXPECT_EQ(walk.channels[1].interpolation, AnimationChannel::Interpolation::CubicSpline);
    EXPECT_EQ(walk.channels[1].values.size(), 12u);
    EXPECT_EQ(walk.channels[2].interpolation, AnimationChannel::Interpolation::Step);
    // One warning per rejected channel, in channel order. Channels on the node outside the scene
    // are dropped without one, and so is the second animation.
    EXPECT_EQ(model->warnings, (std::vector<std::string>{"animation 'Walk': malformed channel skipped",
                                                         "animation 'Walk': morph target weights are ignored",
                                                         "animation 'Walk': malformed channel skipped"}));
}

} // namespace
} // namespace orvane
