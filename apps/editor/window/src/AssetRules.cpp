/*
 * Decides from names alone what kind a file is and where an import should put it. The kind tests
 * compare the lower-cased extension with fixed lists, and the folder tests look only at the first
 * path component. importFolder combines both.
 */
#include <orvane/editor/AssetRules.h>

#include <algorithm>

#include <orvane/assets/AssetFileImport.h>
#include <orvane/assets/Image.h>
#include <orvane/scene/Prefab.h>

namespace orvane::editor {

namespace {

std::string lowerExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // Only ASCII capitals are changed, independent of the locale; other bytes pass through.
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return extension;
}

bool hasExtension(const std::filesystem::path& file, std::initializer_list<std::string_view> extensions)
{
    const std::string extension = lowerExtension(file);
    // The listed extensions must be lower case and include the dot, or they would never match.
    return std::ranges::find(extensions, std::string_view(extension)) != extensions.end();
}

} // namespace

bool startsWithFolder(std::string_view relative, std::string_view folder)
{
    const std::size_t slash = relative.find('/');
    // Without a slash, find gives npos and substr returns the whole text, so "Scripts" and
    // "Scripts/ai" match "Scripts" but "ScriptsOld/ai" does not.
    return relative.substr(0, slash) == folder;
}

bool isOutsideProject(std::string_view relative)
{
    return relative.empty() || startsWithFolder(relative, "..");
}

bool isCppSourceFile(const std::filesystem::path& file)
{
    return hasExtension(file, {".cpp", ".cc", ".cxx", ".hpp", ".h"});
}

bool isScriptRunByPath(const std::filesystem::path& file)
{
    return hasExtension(file, {".lua", ".ograph"});
}

bool isScriptFile(const std::filesystem::path& file)
{
    return isCppSourceFile(file) || isScriptRunByPath(file);
}

bool isViewportDropFile(const std::filesystem::path& file)
{
    return hasExtension(file, {".omat", ".glb", ".gltf", ".oprefab", ".hdr"}) || isScriptFile(file);
}

std::string importFolder(const std::filesystem::path& file, std::string_view target)
{
    const auto targetOr = [&](std::string_view fallback) { return std::string(target.empty() ? fallback : target); };
    if (isPrefabFile(file)) {
        return targetOr("Content/Prefabs");
    }
    if (isHdrFile(file)) {
        return targetOr("Content/Textures");
    }
    if (isModelFile(file)) {
        return targetOr("Content/Models");
    }
    if (isCppSourceFile(file)) {
        // A target elsewhere is overruled: "Content/Models" gives "Scripts", as does an empty
        // target, while "Scripts/ai" is kept.
        return startsWithFolder(target, "Scripts") ? std::string(target) : std::string("Scripts");
    }
    // Takes whatever no test above claimed.
    return targetOr("Content/Textures");
}

} // namespace orvane::editor
