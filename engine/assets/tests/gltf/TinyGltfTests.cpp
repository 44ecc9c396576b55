// The importer hands tinygltf an already parsed document. What tinygltf reads from
// it, and what it refuses, must be what its own loader makes of the document's text.

#include "gltf/TinyGltf.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>

namespace orvane::gltf {
namespace {

using Json = nlohmann::json;

// One document for both readers; the name only labels failures.
struct Case {
    std::string name;
    std::string text;
    // The outcome expected of both readers. Sample models are added with two fields and so must be
    // readable.
    bool readable = true;
};

// Documents that exercise every section, and each way a section is refused.
std::vector<Case> handWrittenCases()
{
    // The nested array, object and null in the extras take the conversion of free-form values
    // through more than plain strings.
    const std::string asset = R"("asset": {"version": "2.0", "generator": "hand", "extras": {"a": [1, {"b": null}]}})";
    const std::string views = R"("bufferViews": [{"buffer": 0, "byteLength": 12, "byteStride": 4}])";
    // Accessor 0 has a buffer view and accessor 1 has none. The case about indices without a
    // buffer view relies on that difference.
    const std::string accessors =
        R"("accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3", "min": [0, 0, 0],
            "max": [1, 1, 1]}, {"componentType": 5123, "count": 3, "type": "SCALAR"}])";
    // The added text follows the accessors directly, so it must begin with a comma. Cases with
    // their own buffer views or accessors start from the asset alone, since this helper would name
    // the section twice.
    const auto document = [&](const std::string& more) {
        return "{" + asset + ", " + views + ", " + accessors + more + "}";
    };
    // The flag records which faults stop a read and which are passed over. An entry that is no
    // object, such as a null texture, is refused, and so are joints given as a string. A whole
    // section of the wrong type, or a string as emissive factor, is skipped and the document still
    // counts as readable. The two index cases differ as well: accessor 1 exists but has no view,
    // while accessor 9 does not exist.
    return {
        {"asset only", "{" + asset + "}"},
        {"every section", document(R"(,
            "extensionsUsed": ["KHR_lights_punctual", 7], "extensionsRequired": [],
            "meshes": [{"name": "m", "primitives": [{"attributes": {"POSITION": 0}, "mode": 4, "material": 0,
                "targets": [{"POSITION": 0}]}], "weights": [0.5]}],
            "nodes": [{"mesh": 0, "children": [1], "translation": [1, 2, 3]}, {"matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],
                "camera": 0, "extensions": {"KHR_lights_punctual": {"light": 0}}}],
            "scenes": [{"nodes": [0], "name": "s", "extras": 4}], "scene": 0,
            "materials": [{"name": "mat", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1],
                "baseColorTexture": {"index": 0, "texCoord": 1}}, "emissiveFactor": [1, 1, 1], "alphaMode": "MASK",
                "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 4}}}],
            "textures": [{"sampler": 0, "source": 0}], "samplers": [{"magFilter": 9729, "wrapS": 33071}],
            "skins": [{"joints": [0, 1], "skeleton": 0}],
            "animations": [{"channels": [{"sampler": 0, "target": {"node": 0, "path": "rotation"}}],
                "samplers": [{"input": 0, "output": 0, "interpolation": "STEP"}]}],
            "cameras": [{"type": "perspective", "perspective": {"yfov": 1, "znear": 0.1}}],
            "extensions": {"KHR_lights_punctual": {"lights": [{"type": "spot", "spot": {"outerConeAngle": 0.5}}]}},
            "extras": {"note": "kept"})")},
        {"default scene of another type", document(R"(, "scenes": [{}], "scene": "0")")},
        {"buffer view that is no object", "{" + asset + R"(, "bufferViews": [3]})", false},
        {"accessor of an unknown type",
         "{" + asset + R"(, "accessors": [{"componentType": 5126, "count": 1, "type": "VEC5"}]})", false},
        {"indices without a buffer view",
         document(R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}])"), false},
        {"indices out of range",
         document(R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 9}]}])"), false},
        {"node that is no object", "{" + asset + R"(, "nodes": [[]]})", false},
        {"scene that is no object", "{" + asset + R"(, "scenes": [1]})", false},
        {"material with a bad factor", "{" + asset + R"(, "materials": [{"name": 1, "emissiveFactor": "x"}]})"},
        {"texture that is no object", "{" + asset + R"(, "textures": [null]})", false},
        {"animation without samplers", "{" + asset + R"(, "animations": [{"channels": []}]})"},
        {"skin with bad joints", "{" + asset + R"(, "skins": [{"joints": "x"}]})", false},
        {"sampler that is no object", "{" + asset + R"(, "samplers": [true]})", false},
        {"camera without a type", "{" + asset + R"(, "cameras": [{}]})", false},
        {"light without a type", "{" + asset + R"(, "extensions": {"KHR_lights_punctual": {"lights": [{}]}}})", false},
        {"lights that are no array", "{" + asset + R"(, "extensions": {"KHR_lights_punctual": {"lights": {}}}})"},
        {"sections of the wrong type", "{" + asset + R"(, "meshes": {}, "nodes": 3, "scenes": null})"},
    };
}

// The shared sample models, without buffers and images as the importer hands them on.
std::vector<Case> sampleModelCases()
{
    std::vector<Case> cases;
    const char* root = std::getenv("ORVANE_TESTDATA_DIR");
    const std::filesystem::path folder =
        root == nullptr ? std::filesystem::path() : std::filesystem::path(root) / "gltf";
    // With an error code a missing folder yields false instead of an exception. The list is then
    // empty and the test runs on the handwritten documents alone.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        return cases;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Binary .glb files are left out, because the comparison starts from JSON text.
        if (entry.path().extension() == ".gltf") {
            // A file that cannot be read is left out without failing the test.
            auto text = fs::readTextFile(entry.path());
            if (text) {
                cases.push_back({entry.path().stem().string(), std::move(*text)});
            }
        }
    }
    return cases;
}

TEST(TinyGltf, ReadsAParsedDocumentAsItsLoaderReadsTheText)
{
    std::vector<Case> cases = handWrittenCases();
    for (Case& sample : sampleModelCases()) {
        cases.push_back(std::move(sample));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing throws on malformed JSON, so a case may break the glTF structure but not the
        // JSON syntax.
        Json root = Json::parse(c.text);
        // Both sections go before either reader runs, so neither has to load or decode external
        // data. Erasing a key that is absent does nothing.
        root.erase("buffers");
        root.erase("images");

        tinygltf::Model parsed;
        const bool readParsed = parseStructure(root, parsed);

        tinygltf::TinyGLTF loader;
        tinygltf::Model loaded;
        std::string error;
        std::string warning;
        // The text is dumped from the reduced document, not taken from the case; with the original
        // text the loader would still see buffers and images.
        const std::string text = root.dump();
        // NO_REQUIRE turns off the loader's demand for certain top-level sections. Without it a
        // document such as the one holding only an asset would be refused for what it lacks.
        const bool readText = loader.LoadASCIIFromString(
            &loaded, &error, &warning, text.data(), static_cast<unsigned int>(text.size()), "", tinygltf::NO_REQUIRE);
        // The first check demands agreement between the readers, the second the outcome noted in
        // the case. The second also catches both readers changing their answer together.
        EXPECT_EQ(readParsed, readText) << error;
        EXPECT_EQ(readParsed, c.readable);
        // What a refused read leaves in its model is not compared.
        if (readParsed && readText) {
            EXPECT_TRUE(parsed == loaded);
        }
    }
}

} // namespace
} // namespace orvane::gltf
