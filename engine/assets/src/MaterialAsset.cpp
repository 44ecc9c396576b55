#include <orvane/assets/MaterialAsset.h>
#include <orvane/assets/MaterialJson.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/MathUtils.h>

namespace orvane {
namespace {

using Json = nlohmann::json;

// Reads keys one after another into a record; the first key that fails decides
// the error and every later read is skipped. An absent key is no failure.
class KeyReader {
public:
    explicit KeyReader(const Json& document) : document_(document) {}

    void colour(const char* key, glm::vec3& target)
    {
        const Json* value = find(key);
        if (value == nullptr) {
            return;
        }
        if (!readJsonFloats(*value, std::span<float>(&target.x, 3))) {
            fail(makeError("'{}' must be [x, y, z]", key));
        }
    }

    void number(const char* key, float& target)
    {
        const Json* value = find(key);
        if (value == nullptr) {
            return;
        }
        const std::optional<float> number = readJsonFloat(*value);
        if (!number) {
            fail(makeError("'{}' must be a number", key));
            return;
        }
        target = *number;
    }

    // Integers keep their low 32 bits; floating numbers are truncated toward zero
    // and must then fit in 32 bits.
    void pattern(const char* key, std::int32_t& target)
    {
        const Json* value = find(key);
        if (value == nullptr) {
            return;
        }
        if (value->is_number_unsigned()) {
            target = static_cast<std::int32_t>(static_cast<std::uint32_t>(value->get<std::uint64_t>()));
            return;
        }
        if (value->is_number_integer()) {
            target = static_cast<std::int32_t>(static_cast<std::uint32_t>(value->get<std::int64_t>()));
            return;
        }
        if (value->is_number_float()) {
            const double truncated = std::trunc(value->get<double>());
            if (truncated >= -2147483648.0 && truncated <= 2147483647.0) {
                target = static_cast<std::int32_t>(truncated);
                return;
            }
        }
        fail(makeError("'{}' must be a number", key));
    }

    void text(const char* key, std::string& target)
    {
        const Json* value = find(key);
        if (value == nullptr) {
            return;
        }
        if (!value->is_string()) {
            fail(makeError("'{}' must be a string", key));
            return;
        }
        target = value->get_ref<const std::string&>();
    }

    const std::optional<Error>& error() const { return error_; }

private:
    const Json* find(const char* key) const
    {
        return error_ ? nullptr : jsonMember(document_, key);
    }

    void fail(std::unexpected<Error> failure) { error_ = std::move(failure.error()); }

    const Json& document_;
    std::optional<Error> error_;
};

// The name of the first float member that is infinite or not a number, if any.
const char* firstNonFiniteKey(const MaterialAsset& material)
{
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
    KeyReader read(document);
    read.colour("baseColor", material.baseColor);
    read.number("metallic", material.metallic);
    read.number("roughness", material.roughness);
    read.colour("emissive", material.emissive);
    read.number("emissiveStrength", material.emissiveStrength);
    read.pattern("pattern", material.pattern);
    read.text("baseColorTexture", material.baseColorTexture);
    read.text("metallicRoughnessTexture", material.metallicRoughnessTexture);
    read.text("normalTexture", material.normalTexture);
    read.text("emissiveTexture", material.emissiveTexture);
    if (read.error()) {
        return std::unexpected(*read.error());
    }
    return material;
}

Result<MaterialAsset> loadMaterial(const std::filesystem::path& file)
{
    auto text = fs::readTextFile(file);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    // Text that is not UTF-8 fails like any syntax error.
    const auto document = parseJson(*text);
    if (!document) {
        return makeError("{}: not valid JSON", file.string());
    }
    auto material = materialFromJson(*document);
    if (!material) {
        return makeError("{}: {}", file.string(), material.error().message);
    }
    return material;
}

Result<void> saveMaterial(const MaterialAsset& material, const std::filesystem::path& file)
{
    // JSON has no infinities or NaN: written as null, they would make the file unloadable.
    if (const char* key = firstNonFiniteKey(material)) {
        return makeError("{}: '{}' must be a finite number", file.string(), key);
    }
    auto text = writeJson(materialToJson(material));
    if (!text) {
        return makeError("{}: texture references must be valid UTF-8", file.string());
    }
    *text += '\n';
    return fs::writeTextFileAtomic(file, *text);
}

} // namespace orvane
