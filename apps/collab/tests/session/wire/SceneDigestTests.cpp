
/*
 * Checks that sceneDigest depends on a document's content and not on the order in which its
 * members were written. One test uses a real serialized scene, read back from its own text; the
 * other pins the exact digest of a small object.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "wire/SceneDigest.h"

namespace orvane::collab {
namespace {

using Json = nlohmann::json;

// The ids are fixed, so each call describes the same entities.
Json sampleDocument()
{
    Scene scene("Digest");
    const Entity parent = scene.createEntity("Parent", Uuid(1));
    const Entity child = scene.createEntity("Child", Uuid(2), parent);
    scene.registry().emplace<MeshRendererComponent>(child).roughness = 0.25f;
    return SceneSerializer::toJson(scene);
}

TEST(SceneDigest, SerializerDocument)
{
    const Json document = sampleDocument();
    const QString digest = sceneDigest(document);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{20}$").match(digest).hasMatch()) << digest.toStdString();

    // The same document read back from its text, whose members arrive in file order.
    const auto reparsed = Json::parse(SceneSerializer::toString(*SceneSerializer::fromJson(document).value()));
    EXPECT_EQ(sceneDigest(reparsed), digest);

    // A copy with a single name altered, so the digest must cover values deep in the document.
    Json renamed = document;
    renamed["entities"][1]["name"] = "Child 2";
    EXPECT_NE(sceneDigest(renamed), digest);
}

TEST(SceneDigest, CompactTextInByteOrderOfKeys)
{
    // nlohmann::json keeps object keys sorted, so both insertion orders must end in the same text.
    Json inOrder;
    inOrder["a"] = {true, nullptr};
    inOrder["b"] = 1;
    inOrder["\xc3\xa9"] = "\xc3\xbc";
    Json reversed;
    reversed["\xc3\xa9"] = "\xc3\xbc";
    reversed["b"] = 1;
    reversed["a"] = {true, nullptr};
    // SHA-1 of {"a":[true,null],"b":1,"é":"ü"}: "é" (0xC3 0xA9) sorts after "b".
    EXPECT_EQ(sceneDigest(inOrder), "64a91965c6fc69b04f80");
    EXPECT_EQ(sceneDigest(reversed), "64a91965c6fc69b04f80");
}

} // namespace
} // namespace orvane::collab
