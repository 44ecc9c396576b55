
/*
 * Checks which files an entity record, a whole scene and a glTF text refer to, as lists whose
 * order matters. The first two collect asset fields from components and list a file once; the glTF
 * function reports the URIs of buffers and images as they stand, repeats included. Input of the
 * wrong shape must give an empty list, not an exception.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/AssetDependencies.h"

namespace orvane::collab {
namespace {

using Json = nlohmann::json;
using Files = std::vector<std::string>;

TEST(AssetDependencies, EntityRecord)
{
    struct Case {
        const char* name;
        Json entity;
        Files files;
    };
    // In the first case "ship.gltf#Hull" and "ship.gltf#Image0" differ only after the '#', so they
    // give one file. In the second the text names MeshRenderer first, but nlohmann::json sorts
    // object keys, which puts AudioSource and its a.wav in front. "#Hull" is empty once cut and is
    // dropped.
    const Case cases[] = {
        {"name after # cut, same file once, registry order within a component",
         Json::parse(R"({"uuid":"1","components":{"MeshRenderer":{
             "meshAsset":"Content/ship.gltf#Hull","material":"Content/ship.omat",
             "baseColorTexture":"Content/ship.gltf#Image0","normalTexture":"Content/n.png"}}})"),
         {"Content/ship.gltf", "Content/ship.omat", "Content/n.png"}},
        {"components in key order",
         Json::parse(R"({"components":{"MeshRenderer":{"meshAsset":"Content/b.gltf"},
                                       "AudioSource":{"audioClip":"Content/a.wav"}}})"),
         {"Content/a.wav", "Content/b.gltf"}},
        {"values of the wrong type, unknown components and other kinds add nothing",
         Json::parse(R"({"components":{"MeshRenderer":{"meshAsset":7,"material":["Content/x.omat"],
                                                        "baseColor":"Content/not-an-asset-field.png"},
                                       "Unknown":{"meshAsset":"Content/u.gltf"},
                                       "AudioSource":"Content/a.wav"}})"),
         {}},
        {"empty file names add nothing",
         Json::parse(R"({"components":{"MeshRenderer":{"meshAsset":"#Hull","material":""}}})"),
         {}},
        {"paths are not checked here",
         Json::parse(R"({"components":{"MeshRenderer":{"meshAsset":"../outside.gltf"}}})"),
         {"../outside.gltf"}},
        {"components not an object", Json::parse(R"({"components":["MeshRenderer"]})"), {}},
        {"not an object", Json::parse(R"(["components"])"), {}},
        {"null", Json(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(referencedAssetFiles(c.entity), c.files);
    }
}

TEST(AssetDependencies, SceneIsTheUnionOfItsEntities)
{
    // The two entities name a.gltf with different fragments, which must merge into one entry
    // across entities. The string between them is skipped without ending the walk, and the
    // environment's skybox is not part of the result.
    const Json scene = Json::parse(R"({"format":"orvane.scene","version":1,
        "environment":{"skybox":"Content/sky.hdr"},
        "entities":[
            {"uuid":"1","components":{"MeshRenderer":{"meshAsset":"Content/a.gltf#M","material":"Content/a.omat"}}},
            "not an entity",
            {"uuid":"2","components":{"MeshRenderer":{"meshAsset":"Content/a.gltf#N"},
                                      "AudioSource":{"audioClip":"Content/b.wav"}}}]})");
    EXPECT_EQ(referencedAssetFilesOfScene(scene), (Files{"Content/a.gltf", "Content/a.omat", "Content/b.wav"}));
    // Entities held in an object instead of an array give nothing, and neither does a scene that
    // is itself an array.
    EXPECT_EQ(referencedAssetFilesOfScene(Json::parse(R"({"entities":{"1":{}}})")), Files{});
    EXPECT_EQ(referencedAssetFilesOfScene(Json::array()), Files{});
}

TEST(AssetDependencies, GltfDependencies)
{
    struct Case {
        const char* name;
        QByteArray text;
        Files files;
    };
    // The first text lists images before buffers, yet ship.bin comes first in the result. Its
    // data: URI holds its bytes inline and the image with a bufferView has no URI, so neither
    // names a file. In the next case %C3%A9 is the two UTF-8 bytes of é. The unclosed text must
    // yield an empty list even though a URI can already be read in it.
    const Case cases[] = {
        {"buffers before images, embedded data skipped, percent-decoded",
         R"({"images":[{"uri":"Tex/my%20wall.png"},{"bufferView":0}],
             "buffers":[{"uri":"data:application/octet-stream;base64,AAAA"},{"uri":"ship.bin"}]})",
         {"ship.bin", "Tex/my wall.png"}},
        {"non-ASCII decoded to UTF-8", R"({"images":[{"uri":"%C3%A9t%C3%A9.png"}]})", {"été.png"}},
        {"repeats kept, nothing cleaned",
         R"({"buffers":[{"uri":"../a.bin"},{"uri":"../a.bin"}]})",
         {"../a.bin", "../a.bin"}},
        {"elements and members of the wrong type",
         R"({"buffers":{"uri":"a.bin"},"images":[7,{"uri":3},["b.png"]]})",
         {}},
        {"not an object", R"(["a.bin"])", {}},
        {"not JSON", "{\"buffers\":[{\"uri\":\"a.bin\"}", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gltfDependencies(c.text), c.files);
    }
}

} // namespace
} // namespace orvane::collab
