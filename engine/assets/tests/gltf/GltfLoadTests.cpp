// Files that cannot be loaded: every error text, and malformed input that must
// end in an error instead of a crash, a hang or exhausted memory.

#include <orvane/assets/GltfImport.h>

#include <cstdint>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "GltfTestFiles.h"

namespace orvane {
namespace {

using test::GltfBuilder;
using test::Json;
using test::trianglePrimitive;

// Copies the whole byte range, so NUL bytes survive and the length stays right. The case table
// holds file contents as strings.
std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A valid file with one buffer of `size` bytes named `uri`, and whatever the
// case adds to the document.
std::string withBuffer(std::size_t size, const std::string& uri, const Json& more = Json::object())
{
    Json document = {{"asset", {{"version", "2.0"}}}, {"buffers", {{{"byteLength", size}, {"uri", uri}}}}};
    // A top-level key in `more` replaces the same key set above. `size` is only what the document
    // claims; the case decides how many bytes really exist.
    document.update(more);
    return document.dump();
}

std::string nested(int depth)
{
    // Well-formed JSON at any depth, so a rejection can only come from the nesting. Accordingly
    // the error expected at 100000 levels is "invalid glTF", not "invalid JSON".
    return R"({"asset":{"version":"2.0"},"extras":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// One triangle whose document the case then breaks.
Json triangle(const std::function<void(Json&)>& breakIt)
{
    GltfBuilder gltf;
    gltf.mesh("Tri", Json::array({trianglePrimitive(gltf)}));
    gltf.node({{"mesh", 0}});
    // Called without a URI, document() embeds the buffer, so these cases need no data file beside
    // the model. They rely on accessor 0 and buffer view 0 holding the three positions.
    Json document = gltf.document();
    breakIt(document);
    return document;
}

// One triangle whose positions get one sparse substitute, for the element `index`.
std::string sparseTriangle(std::uint32_t index)
{
    GltfBuilder gltf;
    // Has to come first: the positions must become accessor 0, which receives the sparse block
    // below.
    const Json primitive = trianglePrimitive(gltf);
    const float value[3] = {5, 6, 7};
    const int indices = gltf.view(&index, sizeof index);
    const int values = gltf.view(value, sizeof value);
    // Replaces one element: (5, 6, 7) takes the place of position number `index`. With three
    // positions, 0 to 2 are valid and 3 is the first that is not.
    gltf.json["accessors"][0]["sparse"] = {
        {"count", 1},
        {"indices", {{"bufferView", indices}, {"componentType", test::kUnsignedInt}}},
        {"values", {{"bufferView", values}}}};
    gltf.mesh("Tri", Json::array({primitive}));
    gltf.node({{"mesh", 0}});
    return gltf.text();
}

TEST(GltfLoadErrors, NameTheFileAndTheReason)
{
    test::TempDir dir;
    GltfBuilder glb;
    glb.mesh("Tri", Json::array({trianglePrimitive(glb)}));
    std::vector<std::uint8_t> truncated = glb.glb();
    // The GLB header still states the full length, so cutting 20 bytes off the end leaves less
    // data than announced.
    truncated.resize(truncated.size() - 20);
    std::vector<std::uint8_t> version1 = glb.glb();
    // Byte 4 is the low byte of the little-endian version number that follows the 4-byte magic.
    version1[4] = 1;

    struct Case {
        const char* name;
        std::map<std::string, std::string> files; // written beside the model
        std::string model; // the model file's content; none when empty and not in files
        std::string error; // "{}" stands for the model's path
    };
    // The start of each message tells which step gave up: reading the document, loading its
    // buffers or validating the result. Sizes are checked against what is declared: the base64
    // text AAAA decodes to 3 bytes, too few for the 30 that its buffer claims.
    const std::vector<Case> cases = {
        {"missing file", {}, "", "cannot read glTF '{}': file not found"},
        {"empty file", {{"model.gltf", ""}}, "", "cannot read glTF '{}': data too short"},
        {"not glTF", {}, "\x89PNG\r\n\x1a\n0000", "cannot read glTF '{}': unknown format"},
        {"broken JSON", {}, R"({"asset": {"version": "2.0")", "cannot read glTF '{}': invalid JSON"},
        // Whitespace between two numbers or literals parts tokens; it must not vanish.
        {"numbers parted by a blank",
         {},
         "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 1\r\n\t2}",
         "cannot read glTF '{}': invalid JSON"},
        {"literal parted by a blank",
         {},
         R"({"asset": {"version": "2.0"}, "extras": tr ue})",
         "cannot read glTF '{}': invalid JSON"},
        {"sign parted from its number",
         {},
         R"({"asset": {"version": "2.0"}, "extras": - 1})",
         "cannot read glTF '{}': invalid JSON"},
        {"glTF 1.0", {}, R"({"asset": {"version": "1.0"}})", "cannot read glTF '{}': legacy glTF 1.0 is not supported"},
        {"binary glTF 1.0", {}, asText(version1), "cannot read glTF '{}': legacy glTF 1.0 is not supported"},
        {"no version", {}, R"({"asset": {}})", "cannot read glTF '{}': invalid glTF"},
        {"index out of range",
         {},
         triangle([](Json& d) { d["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 7; }).dump(),
         "cannot read glTF '{}': invalid glTF"},
        {"nested too deep", {}, nested(100000), "cannot read glTF '{}': invalid glTF"},
        {"URI with NUL",
         {},
         R"({"asset": {"version": "2.0"}, "images": [{"uri": "\u00000"}]})",
         "cannot read glTF '{}': invalid glTF"},
        {"truncated GLB", {}, asText(truncated), "cannot read glTF '{}': data too short"},
        {"missing buffer", {}, withBuffer(4, "data.bin"), "cannot load buffers of '{}': file not found"},
        {"short buffer",
         {{"data.bin", "ab"}},
         withBuffer(4, "data.bin"),
         "cannot load buffers of '{}': data too short"},
        {"absolute buffer",
         {},
         withBuffer(4, "/etc/hostname"),
         "cannot load buffers of '{}': URI '/etc/hostname' is an absolute path"},
        {"climbing buffer",
         {},
         withBuffer(4, "../../x.bin"),
         "cannot load buffers of '{}': URI '../../x.bin' leads outside the model's folder"},
        {"remote buffer",
         {},
         withBuffer(4, "https://example.com/x.bin"),
         "cannot load buffers of '{}': URI 'https://example.com/x.bin' is not a file beside the model"},
        {"data URI not base64",
         {},
         withBuffer(3, "data:application/octet-stream,abc"),
         "cannot load buffers of '{}': unknown format"},
        {"data URI too short",
         {},
         withBuffer(30, "data:application/octet-stream;base64,AAAA"),
         "cannot load buffers of '{}': data too short"},
        {"view outside its buffer",
         {},
         triangle([](Json& d) { d["bufferViews"][0]["byteOffset"] = 4; }).dump(),
         "'{}' failed glTF validation: data too short"},
        {"accessor outside its view",
         {},
         triangle([](Json& d) { d["accessors"][0]["count"] = 4; }).dump(),
         "'{}' failed glTF validation: data too short"},
        {"stride below the element size",
         {},
         triangle([](Json& d) { d["bufferViews"][0]["byteStride"] = 8; }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        {"unequal attribute counts",
         {},
         triangle([](Json& d) {
             // This becomes accessor 1, which the next line uses as NORMAL. It has no buffer view
             // and would read as zeros, so the conflict lies in 2 normals against 3 positions.
             d["accessors"].push_back({{"componentType", test::kFloat}, {"count", 2}, {"type", "VEC3"}});
             d["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 1;
         }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        {"sparse index past the count",
         {},
         triangle([](Json& d) {
             // Offset 12 skips the first position, so the x of the second one is read as an
             // unsigned integer. The bits of an ordinary non-zero float make a number far past the
             // count of 3.
             d["accessors"][0]["sparse"] = {
                 {"count", 1},
                 {"indices", {{"bufferView", 0}, {"byteOffset", 12}, {"componentType", test::kUnsignedInt}}},
                 {"values", {{"bufferView", 0}}}};
         }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        // The last element is count - 1.
        {"sparse index equal to the count", {}, sparseTriangle(3), "'{}' failed glTF validation: invalid glTF"},
        {"node cycle",
         {},
         triangle([](Json& d) {
             // Nodes 0 and 1 name each other as child; a walk down the children without a check
             // would never end.
             d["nodes"] = {{{"children", {1}}}, {{"children", {0}}}};
         }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        {"node as its own child",
         {},
         triangle([](Json& d) {
             d["nodes"] = {{{"children", {0}}}};
         }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        {"two parents",
         {},
         triangle([](Json& d) {
             // Nodes 0 and 1 both claim node 2, but glTF demands strict trees, in which a node has
             // at most one parent.
             d["nodes"] = {{{"children", {2}}}, {{"children", {2}}}, Json::object()};
         }).dump(),
         "'{}' failed glTF validation: invalid glTF"},
        // Without a buffer view an accessor reads as zeros: a few bytes must not
        // make billions of vertices.
        {"huge count without data",
         {},
         triangle([](Json& d) {
             d["accessors"][0].erase("bufferView");
             // The count still fits in 32 bits, but at 12 bytes per position it would take 48 GB.
             d["accessors"][0]["count"] = 4000000000u;
         }).dump(),
         "cannot read glTF '{}': out of memory"},
        // Each primitive alone fits the allowance; together they would not. What one
        // import fills is counted across all of them.
        {"many primitives sharing one accessor without data",
         {},
         triangle([](Json& d) {
             d["accessors"][0].erase("bufferView");
             // One primitive needs 12 MB for its positions, while 32 of them need 384 MB for
             // positions alone. A limit checked per primitive would let them all through.
             d["accessors"][0]["count"] = 1000000;
             d["meshes"][0]["primitives"] = Json::array();
             for (int i = 0; i < 32; ++i) {
                 d["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", 0}}}});
             }
         }).dump(),
         "cannot read glTF '{}': out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so the names must differ and contain no path
        // separator. With the extra "model" level, ../../x.bin points into `dir` and not outside
        // the temporary folder.
        const std::filesystem::path folder = dir / c.name / "model";
        std::filesystem::create_directories(folder);
        for (const auto& [name, content] : c.files) {
            test::writeFileBytes(folder / name, content);
        }
        const std::filesystem::path model = folder / "model.gltf";
        // An empty text leaves the file out, as "missing file" needs; "empty file" creates its
        // empty model.gltf through `files` instead.
        if (!c.model.empty()) {
            test::writeFileBytes(model, c.model);
        }
        const auto result = importGltf(model);
        ASSERT_FALSE(result.has_value());
        std::string expected = c.error;
        // Each expected text must contain "{}": without it find returns npos and replace throws.
        // Only the first occurrence is filled in.
        expected.replace(expected.find("{}"), 2, model.string());
        EXPECT_EQ(result.error().message, expected);
    }
}

// A model from elsewhere must not read the user's other files through a link that
// its archive brought along; links that stay inside its folder are fine.
TEST(GltfLoadErrors, LinksOutOfTheModelsFolderAreNotFollowed)
{
    test::TempDir dir;
    GltfBuilder gltf;
    gltf.mesh("Tri", Json::array({trianglePrimitive(gltf)}));
    gltf.node({{"mesh", 0}});
    const std::filesystem::path folder = dir / "model";
    std::filesystem::create_directories(folder / "real");
    // The file outside holds the right buffer bytes, so following a link to it would give a model
    // that loads, and the assertion below would notice.
    test::writeFileBytes(dir / "secret.bin", asText(gltf.binary()));
    test::writeFileBytes(dir / "secret.png", "secret");
    test::writeFileBytes(folder / "real" / "data.bin", asText(gltf.binary()));
    std::filesystem::create_symlink("../secret.bin", folder / "data.bin");
    // `up` leads to `dir`, so the URI up/secret.bin contains no ".." and looks local as text; only
    // resolving the link shows where it ends.
    std::filesystem::create_directory_symlink("..", folder / "up");
    std::filesystem::create_symlink("real/data.bin", folder / "inside.bin");

    for (const char* uri : {"data.bin", "up/secret.bin"}) {
        SCOPED_TRACE(uri);
        test::writeFileBytes(folder / "model.gltf", gltf.document(uri).dump());
        const auto linked = importGltf(folder / "model.gltf");
        ASSERT_FALSE(linked.has_value());
        EXPECT_EQ(linked.error().message, "cannot load buffers of '" + (folder / "model.gltf").string() + "': URI '" +
                                              uri + "' leads outside the model's folder");
    }

    Json document = gltf.document("inside.bin");
    // An image that leads outside costs only its own content, while such a buffer fails the whole
    // import. The model still loads, keeps an image entry without bytes and gains a warning.
    document["images"] = Json::array({{{"uri", "up/secret.png"}}});
    test::writeFileBytes(folder / "model.gltf", document.dump());
    const auto model = importGltf(folder / "model.gltf");
    ASSERT_TRUE(model.has_value()) << model.error().message;
    EXPECT_EQ(model->meshes.size(), 1u);
    ASSERT_EQ(model->images.size(), 1u);
    EXPECT_TRUE(model->images[0].bytes.empty());
    EXPECT_EQ(model->warnings,
              std::vector<std::string>{"image 'Image 0': URI 'up/secret.png' leads outside the model's folder"});
}

TEST(GltfLoadErrors, AFolderIsNoModel)
{
    test::TempDir dir;
    const auto result = importGltf(dir.path());
    ASSERT_FALSE(result.has_value());
    // The path exists but is no file; the caller gets the same text as for a missing one.
    EXPECT_EQ(result.error().message, "cannot read glTF '" + dir.path().string() + "': file not found");
}

TEST(GltfBuffers, AreReadInEveryFormGltfAllows)
{
    test::TempDir dir;
    GltfBuilder gltf;
    gltf.mesh("Tri", Json::array({trianglePrimitive(gltf)}));
    // Has to be added before glb(), binary() and document() are called, so that all three forms
    // carry it. 1000 floats are 4000 bytes, or more than 5300 characters of base64.
    gltf.floats(std::vector<float>(1000, 0.5f), "SCALAR"); // long enough to be cut out before parsing
    test::writeFileBytes(dir / "model.glb", asText(gltf.glb()));
    test::writeFileBytes(dir / "data one.bin", asText(gltf.binary()));
    // The escape %20 must be decoded to a blank to reach "data one.bin".
    test::writeFileBytes(dir / "external.gltf", gltf.document("data%20one.bin").dump());
    test::writeFileBytes(dir / "embedded.gltf", gltf.document().dump(2));
    for (const char* file : {"model.glb", "external.gltf", "embedded.gltf"}) {
        SCOPED_TRACE(file);
        const auto model = importGltf(dir / file);
        ASSERT_TRUE(model.has_value()) << model.error().message;
        ASSERT_EQ(model->meshes.size(), 1u);
        // Comparing a position shows that the buffer's content arrived, not just the document's
        // structure.
        EXPECT_EQ(model->meshes[0].data.vertices.at(2).position, glm::vec3(0, 1, 0));
    }
}

TEST(GltfDependencies, ListsExternalFilesWithoutOpeningThem)
{
    test::TempDir dir;
    const Json document = {
        {"asset", {{"version", "2.0"}}},
        {"buffers",
         {{{"byteLength", 4}, {"uri", "data.bin"}},
          {{"byteLength", 3}, {"uri", "data:application/octet-stream;base64,AAAA"}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteLength", 4}}}},
        {"images",
         {{{"uri", "tex%20one.png"}},
          {{"uri", "data:image/png;base64,AAAA"}},
          {{"uri", "https://example.com/a.png"}},
          {{"bufferView", 0}},
          {{"uri", "sub/b+c.png"}},
          {{"uri", "tex%20one.png"}}}},
    };
    test::writeFileBytes(dir / "model.gltf", document.dump());
    // Neither data.bin nor the images exist in the folder, so success shows that listing them does
    // not depend on opening them.
    const auto files = gltfDependencies(dir / "model.gltf");
    ASSERT_TRUE(files.has_value()) << files.error().message;
    // Buffers come first, then images in document order. Percent escapes are decoded, "+" stays a
    // plus sign, and a file named twice is listed twice. Data URIs, web addresses and the image
    // held in a buffer view are left out. The paths are relative, as in the document.
    EXPECT_EQ(*files, (std::vector<std::filesystem::path>{"data.bin", "tex one.png", "sub/b+c.png", "tex one.png"}));

    test::writeFileBytes(dir / "broken.gltf", "{");
    const auto broken = gltfDependencies(dir / "broken.gltf");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, "cannot read glTF '" + (dir / "broken.gltf").string() + "': invalid JSON");
}

TEST(GltfExtensions, RequiredButUnreadExtensionsAreWarnedAbout)
{
    GltfBuilder gltf;
    // The importer accepts the first extension silently and does not support the second. Only the
    // second is warned about, and the import still succeeds.
    gltf.json["extensionsRequired"] = {"KHR_mesh_quantization", "KHR_draco_mesh_compression"};
    const auto model = test::importBuilt(gltf);
    ASSERT_TRUE(model.has_value()) << model.error().message;
    EXPECT_EQ(model->warnings,
              std::vector<std::string>{"extension 'KHR_draco_mesh_compression' is required but not supported"});
}

} // namespace
} // namespace orvane
