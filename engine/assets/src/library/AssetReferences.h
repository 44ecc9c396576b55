#pragma once

// The asset library's reference texts: parsing "<file>#<index>" and
// "<file>#tex<index>", resolving the file part under the project root, and the
// canonical keys the caches use. Pure functions of their arguments; nothing is read
// from disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/Error.h>

namespace orvane::assets {

// The root joined with the lexically normal `file`; messages quote `reference`.
Result<std::filesystem::path> resolveRelative(const std::filesystem::path& root, std::string_view file,
                                              std::string_view reference);

Result<AssetLibrary::MeshRef> resolveMeshReference(const std::filesystem::path& root, std::string_view reference);
Result<AssetLibrary::TextureRef> resolveTextureReference(const std::filesystem::path& root, std::string_view reference);

// A path made lexically normal, in generic form (forward slashes).
std::string modelKey(const std::filesystem::path& file);
std::string canonicalMeshKey(const AssetLibrary::MeshRef& mesh);
std::string canonicalTextureKey(const AssetLibrary::TextureRef& texture);

} // namespace orvane::assets
