/*
 * Splits reference texts at their last '#', checks the index, and resolves the file part under the
 * root. Syntax is checked before the path where there is an index, and errors quote the full
 * reference as the caller wrote it. The resolved refs then go to the key functions, so different
 * spellings of one asset end up at one cache entry. An index of -1 marks a standalone image
 * throughout.
 */
#include "AssetReferences.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include <orvane/assets/Image.h>
#include <orvane/core/ProjectPath.h>

namespace orvane::assets {
namespace {

// A whole, unsigned decimal number that fits a signed 32-bit int. Leading zeros are
// fine; signs, spaces and trailing characters are not.
std::optional<std::int32_t> readIndex(std::string_view text)
{
    // from_chars accepts a minus sign for signed types, so the first character is tested here;
    // otherwise "-1" would pass and look like a standalone image.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Catches overflow, as in 2147483648, and leftovers: "12x" parses as 12 but stops before the
    // x.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Result<std::filesystem::path> resolveRelative(const std::filesystem::path& root, std::string_view file,
                                              std::string_view reference)
{
    // An empty file part is refused like any reference that leaves the project.
    if (file.empty()) {
        return makeError("asset reference '{}' must be relative to the project", reference);
    }
    return resolveProjectPath(root, file, reference);
}

Result<AssetLibrary::MeshRef> resolveMeshReference(const std::filesystem::path& root, std::string_view reference)
{
    // The last '#' counts, so a#b.glb#2 means mesh 2 of a#b.glb.
    const std::size_t hash = reference.rfind('#');
    if (hash == std::string_view::npos || hash == 0 || hash + 1 == reference.size()) {
        return makeError("invalid mesh reference '{}' (expected <file>#<index>)", reference);
    }
    const auto index = readIndex(reference.substr(hash + 1));
    if (!index) {
        return makeError("invalid mesh index in '{}'", reference);
    }
    auto path = resolveRelative(root, reference.substr(0, hash), reference);
    if (!path) {
        return std::unexpected(std::move(path.error()));
    }
    return AssetLibrary::MeshRef{std::move(*path), *index};
}

Result<AssetLibrary::TextureRef> resolveTextureReference(const std::filesystem::path& root, std::string_view reference)
{
    const std::size_t hash = reference.rfind('#');
    // Without a '#' the whole text is an image path. An image whose own name contains '#'
    // therefore takes the other branch and is refused unless "tex" and a number follow.
    if (hash == std::string_view::npos) {
        auto path = resolveRelative(root, reference, reference);
        if (!path) {
            return std::unexpected(std::move(path.error()));
        }
        if (!isImageFile(*path)) {
            return makeError("'{}' is not a supported image (png, jpg, tga, bmp)", reference);
        }
        return AssetLibrary::TextureRef{std::move(*path), -1};
    }
    const std::string_view suffix = reference.substr(hash + 1);
    if (!suffix.starts_with("tex")) {
        return makeError("invalid texture reference '{}'", reference);
    }
    const auto index = readIndex(suffix.substr(3));
    if (!index) {
        return makeError("invalid texture index in '{}'", reference);
    }
    // For "#tex0" the file part is empty, which resolveRelative refuses.
    auto path = resolveRelative(root, reference.substr(0, hash), reference);
    if (!path) {
        return std::unexpected(std::move(path.error()));
    }
    return AssetLibrary::TextureRef{std::move(*path), *index};
}

std::string modelKey(const std::filesystem::path& file)
{
    return file.lexically_normal().generic_string();
}

std::string canonicalMeshKey(const AssetLibrary::MeshRef& mesh)
{
    // The index is printed from its number, so cube.glb#02 and cube.glb#2 give the same key.
    return fmt::format("{}#{}", mesh.path.generic_string(), mesh.index);
}

std::string canonicalTextureKey(const AssetLibrary::TextureRef& texture)
{
    if (texture.index < 0) {
        return texture.path.generic_string();
    }
    return fmt::format("{}#tex{}", texture.path.generic_string(), texture.index);
}

} // namespace orvane::assets
