/*
 * Converts materials between memory, JSON and files. Loading goes from file text through the
 * parser to a field-by-field read, and syntax and field errors gain the file's path on the way
 * out. Saving first refuses non-finite numbers, then turns the material into text and hands it to
 * a file writer. The keys written and the keys read are separate lists that must stay in step for
 * a saved material to load back.
 */
#include <orvane/assets/MaterialAsset.h>
#include <orvane/assets/MaterialJson.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/MathUtils.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// Integers keep their low 32 bits; floating numbers are truncated toward zero and
// must then fit in 32 bits.
constexpr JsonWholeRule kPatternRule{
    .fractions = true,
    .outOfRange = JsonOutOfRange::KeepLow32Bits,
    .lowest = std::numeric_limits<std::int32_t>::min(),
    .highest = std::numeric_limits<std::int32_t>::max(),
};

// The span lets the reader write straight into the colour. It relies on x, y and z being adjacent
// floats and is valid only while the colour lives.
std::span<float> components(glm::vec3& colour)
{
    return std::span<float>(&colour.x, 3);
}

// The name of the first float member that is infinite or not a number, if any.
const char* firstNonFiniteKey(const MaterialAsset& material)
{
    // These keys go into the save error, so they must be spelled as in materialToJson. A new float
    // member needs a test here as well, or its NaN would get past the check before saving.
    if (!isFinite(material.baseColor)) {
        return "baseColor";
    }
    if (!std::isfinite(material.metallic)) {
        return "metallic";
    }
    if (!std::isfinite(material.roughness)) {
        return "roughness";
    }
    if (!isFinite(material.emissive)) {
        return "emissive";
    }
    if (!std::isfinite(material.emissiveStrength)) {
        return "emissiveStrength";
    }
    return nullptr;
}

Json colourToJson(const glm::vec3& colour)
{
    return jsonFloats(std::span<const float>(&colour.x, 3));
}

} // namespace

Json materialToJson(const MaterialAsset& material)
{
    Json document = Json::object();
    document["format"] = 1;
    document["baseColor"] = colourToJson(material.baseColor);
    document["metallic"] = jsonFloat(material.metallic);
    document["roughness"] = jsonFloat(material.roughness);
    document["emissive"] = colourToJson(material.emissive);
    document["emissiveStrength"] = jsonFloat(material.emissiveStrength);
    document["pattern"] = material.pattern;
    document["baseColorTexture"] = material.baseColorTexture;
    document["metallicRoughnessTexture"] = material.metallicRoughnessTexture;
    document["normalTexture"] = material.normalTexture;
    document["emissiveTexture"] = material.emissiveTexture;
    return document;
}

Result<MaterialAsset> materialFromJson(const Json& document)
{
    if (!document.is_object()) {
        return makeError("a material must be a JSON object");
    }
    MaterialAsset material;
    JsonObjectReader read(document);
    read.floats("baseColor", components(material.baseColor));
    read.number("metallic", material.metallic);
    read.number("roughness", material.roughness);
    read.floats("emissive", components(material.emissive));
    read.number("emissiveStrength", material.emissiveStrength);
    // Under this rule the integer 4294967297 (2^32 + 1) is read as 1 and 2.9 as 2, while 3e9, a
    // floating number, is out of range.
    read.whole("pattern", material.pattern, kPatternRule);
    read.text("baseColorTexture", material.baseColorTexture);
    read.text("metallicRoughnessTexture", material.metallicRoughnessTexture);
    read.text("normalTexture", material.normalTexture);
    read.text("emissiveTexture", material.emissiveTexture);
    // The reads above are not tested one by one; this single test has to come after the last of
    // them, so that a partly filled material is not returned as a success.
    if (read.error()) {
        return std::unexpected(*read.error());
    }
    return material;
}

Result<MaterialAsset> loadMaterial(const std::filesystem::path& file)
{
    const Result<std::string> text = fs::readTextFile(file);
    if (!text) {
        return std::unexpected(text.error());
    }
    return readMaterial(*text, file);
}

// Works on text already in memory: the path is not opened here and only names the source in error
// messages.
Result<MaterialAsset> readMaterial(std::string_view text, const std::filesystem::path& file)
{
    // Text that is not UTF-8 fails like any syntax error.
    const Result<Json> document = parseJson(text);
    if (!document) {
        return makeError("{}: not valid JSON", file.string());
    }
    auto material = materialFromJson(*document);
    if (!material) {
        return makeError("{}: {}", file.string(), material.error().message);
    }
    return material;
}

namespace {

// Both saveMaterial overloads build their text here before touching the disk, so a material that
// cannot be written leaves an existing file as it was.
Result<std::string> materialText(const MaterialAsset& material, const std::filesystem::path& file)
{
    // JSON has no infinities or NaN: written as null, they would make the file unloadable.
    if (const char* key = firstNonFiniteKey(material)) {
        return makeError("{}: '{}' must be a finite number", file.string(), key);
    }
    // The texture references are the only strings in the document that come from the material, so
    // a failed write is reported as theirs.
    auto text = writeJson(materialToJson(material));
    if (!text) {
        return makeError("{}: texture references must be valid UTF-8", file.string());
    }
    *text += '\n';
    return text;
}

} // namespace

Result<void> saveMaterial(const MaterialAsset& material, const std::filesystem::path& file)
{
    const Result<std::string> text = materialText(material, file);
    // The error branch names Result<void> explicitly because both sides of the conditional need a
    // common type.
    return text ? fs::writeTextFileAtomic(file, *text) : Result<void>(std::unexpected(text.error()));
}

Result<void> saveMaterial(const MaterialAsset& material, const std::filesystem::path& projectRoot,
                          const std::filesystem::path& file)
{
    const Result<std::string> text = materialText(material, file);
    return text ? fs::writeProjectFile(projectRoot, file, *text) : Result<void>(std::unexpected(text.error()));
}

} // namespace orvane
