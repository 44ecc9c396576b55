/*
 * Turns the glTF material and image lists into entries of the imported model, and finds out
 * whether a PNG carries transparency. importMaterials and importImages append one entry per source
 * entry in file order, so materials can refer to images by the file's own image index. The texture
 * level between the two is resolved away on the way. A texture or image that cannot be used
 * becomes a warning and the import goes on. markPngAlpha joins the two lists, so it has to run
 * after both are filled.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "GltfUri.h"
#include "ImportStages.h"

namespace orvane::gltf {
namespace {

// Follows a texture index to the index of its image; -1 means no texture. For example, texture 2
// with source 5 gives 5. The index must be below the number of textures, since only the negative
// case is sorted out here.
std::int32_t resolveTexture(ImportContext& context, const std::string& material, int texture, int texCoord)
{
    if (texture < 0) {
        return -1;
    }
    if (texCoord != 0) {
        // The image is still used: the mesh stage reads TEXCOORD_0 alone, so the texture is then
        // mapped with that set.
        context.warn("material '{}': texture uses UV set {} (only set 0 is supported)", material, texCoord);
    }
    const int source = context.gltf.textures[static_cast<std::size_t>(texture)].source;
    if (source < 0) {
        context.warn("material '{}': texture without a PNG/JPEG image (e.g. KTX2/WebP) skipped", material);
        return -1;
    }
    return source;
}

// The result multiplies the emissive factor, so 1 is the neutral answer when the extension is
// absent, is not an object or holds no number.
float emissiveStrength(const tinygltf::Material& material)
{
    const auto extension = material.extensions.find("KHR_materials_emissive_strength");
    if (extension == material.extensions.end() || !extension->second.IsObject()) {
        return 1.0f;
    }
    const tinygltf::Value& strength = extension->second.Get("emissiveStrength");
    return strength.IsNumber() ? static_cast<float>(strength.GetNumberAsDouble()) : 1.0f;
}

// An empty or unknown mode falls through to Opaque, which is also the glTF default.
ImportedMaterial::AlphaMode alphaMode(const std::string& mode)
{
    if (mode == "MASK") {
        return ImportedMaterial::AlphaMode::Mask;
    }
    if (mode == "BLEND") {
        return ImportedMaterial::AlphaMode::Blend;
    }
    return ImportedMaterial::AlphaMode::Opaque;
}

// Returns the image still encoded, from the first source that applies: a buffer view, then a data
// URI, then a file. Each path charges the budget before it makes its own copy of the bytes. An
// error is only returned here; importImages turns it into a warning.
Result<std::vector<std::uint8_t>> readImageBytes(ImportContext& context, const ImageEntry& image)
{
    if (image.bufferView >= 0) {
        const tinygltf::BufferView& view = context.gltf.bufferViews[static_cast<std::size_t>(image.bufferView)];
        const BufferData& buffer = context.buffers[static_cast<std::size_t>(view.buffer)];
        // The offset is tested first so that the subtraction cannot wrap, and offset plus length
        // is never formed because that sum could. With 100 bytes, offset 90 and length 20, 20
        // exceeds the 10 that remain and the view is refused.
        if (!buffer.loaded() || view.byteOffset > buffer.bytes().size() ||
            view.byteLength > buffer.bytes().size() - view.byteOffset) {
            return makeError("image buffer view is out of range");
        }
        context.budget.charge(view.byteLength, 1);
        const auto bytes = buffer.bytes().subspan(view.byteOffset, view.byteLength);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    if (!image.uri) {
        return makeError("image has neither a URI nor a buffer view");
    }
    if (isDataUri(*image.uri)) {
        const auto payload = base64Payload(*image.uri);
        if (!payload) {
            return makeError("unsupported data URI");
        }
        // The decoded size is worked out from the text alone, so the budget is charged before
        // anything is decoded.
        const std::size_t size = base64DecodedSize(*payload);
        context.budget.charge(size, 1);
        std::vector<std::uint8_t> bytes;
        if (decodeBase64(*payload, size, bytes) != Base64Result::Ok) {
            return makeError("invalid base64 image data");
        }
        return bytes;
    }
    const auto bytes = context.files.read(*image.uri);
    if (!bytes) {
        return makeError("{}", bytes.error().message);
    }
    context.budget.charge(bytes->size(), 1);
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// Needs four readable bytes at the offset. They are widened before shifting, because a byte of 128
// or more shifted by 24 as a signed int would reach the sign bit. The bytes 0, 0, 1, 2 give 258.
std::uint32_t readBigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

} // namespace

// Numbers the fallback from zero by list position, so an unnamed fourth material becomes "Material
// 3".
std::string nameOr(const std::string& given, std::string_view fallback, std::size_t index)
{
    return given.empty() ? fmt::format("{} {}", fallback, index) : given;
}

// Warns only, and the import continues. Extensions the file merely uses, without requiring them,
// are not mentioned.
void warnUnsupportedExtensions(ImportContext& context)
{
    // Extensions whose data the importer reads; a file that requires any other
    // would import incomplete (compressed geometry reads as zeros, for one).
    constexpr std::array<std::string_view, 2> kSupported = {"KHR_materials_emissive_strength", "KHR_mesh_quantization"};
    for (const std::string& extension : context.gltf.extensionsRequired) {
        if (std::find(kSupported.begin(), kSupported.end(), extension) == kSupported.end()) {
            context.warn("extension '{}' is required but not supported", extension);
        }
    }
}

void importMaterials(ImportContext& context)
{
    const auto& materials = context.gltf.materials;
    context.model.materials.reserve(materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const tinygltf::Material& source = materials[i];
        ImportedMaterial& material = context.model.materials.emplace_back();
        // The name is set first because the texture warnings below quote it.
        material.name = nameOr(source.name, "Material", i);
        const tinygltf::PbrMetallicRoughness& pbr = source.pbrMetallicRoughness;
        material.baseColor = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2],
                              pbr.baseColorFactor[3]};
        material.metallic = static_cast<float>(pbr.metallicFactor);
        material.roughness = static_cast<float>(pbr.roughnessFactor);
        material.baseColorTexture =
            resolveTexture(context, material.name, pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord);
        material.metallicRoughnessTexture = resolveTexture(context, material.name, pbr.metallicRoughnessTexture.index,
                                                           pbr.metallicRoughnessTexture.texCoord);
        // A factor of another length leaves the default emissive colour. The strength can push
        // components above 1: factor (1, 0.5, 0) with strength 4 gives (4, 2, 0).
        if (source.emissiveFactor.size() == 3) {
            material.emissive =
                glm::vec3(source.emissiveFactor[0], source.emissiveFactor[1], source.emissiveFactor[2]) *
                emissiveStrength(source);
        }
        material.emissiveTexture =
            resolveTexture(context, material.name, source.emissiveTexture.index, source.emissiveTexture.texCoord);
        material.normalTexture =
            resolveTexture(context, material.name, source.normalTexture.index, source.normalTexture.texCoord);
        material.alphaMode = alphaMode(source.alphaMode);
        material.alphaCutoff = static_cast<float>(source.alphaCutoff);
        material.doubleSided = source.doubleSided;
    }
}

void importImages(ImportContext& context)
{
    const auto& images = context.document.images;
    context.model.images.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The entry is added before its bytes are read, so an image that fails stays in the list
        // with no bytes. Leaving it out would shift the image indices that materials hold.
        ImportedImage& image = context.model.images.emplace_back();
        image.name = nameOr(images[i].name, "Image", i);
        image.mimeType = images[i].mimeType;
        auto bytes = readImageBytes(context, images[i]);
        if (bytes) {
            image.bytes = std::move(*bytes);
        } else {
            context.warn("image '{}': {}", image.name, bytes.error().message);
        }
    }
}

// Looks at chunk headers only and decodes no pixels. Data that is not a PNG, is too short or is
// cut off counts as having no alpha.
bool pngHasAlpha(std::span<const std::uint8_t> bytes)
{
    constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // 33 bytes are the 8-byte signature plus the whole header chunk: 4 of length, 4 of type, 13 of
    // data and 4 of checksum.
    if (bytes.size() < 33 || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return false;
    }
    // The colour type follows signature (8), chunk length and type (8), width and height (8) and
    // bit depth (1), hence byte 25. Types 4 and 6 are grey and RGB with an alpha channel.
    const std::uint8_t colourType = bytes[25];
    if (colourType == 4 || colourType == 6) {
        return true;
    }
    // A transparency chunk counts only before the image data starts.
    std::size_t offset = 8;
    // The offset never passes the end, so the subtraction cannot wrap. Eight bytes are needed to
    // read a chunk's length and type.
    while (bytes.size() - offset >= 8) {
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + offset + 4), 4);
        if (type == "tRNS") {
            return true;
        }
        if (type == "IDAT" || type == "IEND") {
            return false;
        }
        // The 12 covers the length, type and checksum around the data: from offset 8, a length of
        // 13 leads to 33. The sum is 64-bit so that a huge length cannot wrap, and each step moves
        // on by at least 12, so the loop ends.
        const std::uint64_t next = std::uint64_t{offset} + readBigEndian32(bytes, offset) + 12;
        if (next > bytes.size()) {
            return false;
        }
        offset = static_cast<std::size_t>(next);
    }
    return false;
}

// Only the base colour texture is looked at. An image whose bytes could not be read is empty and
// so gives false.
void markPngAlpha(ImportedModel& model)
{
    for (ImportedMaterial& material : model.materials) {
        if (material.baseColorTexture >= 0 &&
            static_cast<std::size_t>(material.baseColorTexture) < model.images.size()) {
            material.baseColorHasAlpha =
                pngHasAlpha(model.images[static_cast<std::size_t>(material.baseColorTexture)].bytes);
        }
    }
}

} // namespace orvane::gltf
