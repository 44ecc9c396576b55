#pragma once

// The per-project cache of imported models, the meshes inside them, decoded
// textures (image files and images embedded in models) and material records.
// One library serves one project root and is passed around by reference.
//
// References are texts relative to the project root: a mesh is "<model file>#<index>",
// a texture an image file or "<model file>#tex<index>", a material its file. Empty,
// absolute and upward-climbing references are refused. Models and textures are
// cached under canonical keys (the resolved absolute path, lexically normal, with
// forward slashes, plus the same suffixes), so different texts naming one file share
// one entry; materials are cached per reference text.
//
// Each model file, image file, embedded image and material file is read at most once
// while it stays cached, however many threads ask at once. Failures are cached too
// (logged once on category "Assets") until forgetFailures, invalidateFile or clear.
// Material entries compare the file's write time at most every half second and
// reload a changed file by themselves.
//
// Pointers handed out stay valid while their entry stays cached; erasing entries
// (invalidateFile, forgetFailures, clear, destruction) while another thread still
// uses pointers into them is the caller's error. Every operation may be called from
// any thread. Blocking getters load on the calling thread; requests load as jobs on
// the library's job system, which must outlive the library. Nothing here throws for
// bad input: a loader that throws becomes that entry's error.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <orvane/assets/AssetRequest.h>
#include <orvane/assets/Export.h>
#include <orvane/assets/Fwd.h>
#include <orvane/core/Error.h>

namespace orvane {

class JobSystem;
namespace assets {
struct LibraryState;
}

struct AssetLibraryOptions {
    // Runs the asynchronous loads; null means JobSystem::global().
    JobSystem* jobs = nullptr;
    // Steady time in nanoseconds (above 0), for the material files' half-second
    // re-check; empty means std::chrono::steady_clock.
    std::function<std::int64_t()> steadyNanoseconds;
};

class ORVANE_ASSETS_API AssetLibrary {
public:
    // A resolved mesh reference: absolute, lexically normal path and a mesh index >= 0.
    struct MeshRef {
        std::filesystem::path path;
        std::int32_t index = 0;
    };

    // A resolved texture reference: index -1 when the file is the image, otherwise
    // the index of an image embedded in the model file `path`.
    struct TextureRef {
        std::filesystem::path path;
        std::int32_t index = -1;
    };

    // The root is kept as given (it may be empty); nothing is looked up on disk.
    explicit AssetLibrary(std::filesystem::path root, AssetLibraryOptions options = {});
    // Waits for queued and running asynchronous loads; every pointer handed out
    // becomes invalid.
    ~AssetLibrary();

    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;
    AssetLibrary(AssetLibrary&&) = delete;
    AssetLibrary& operator=(AssetLibrary&&) = delete;

    std::filesystem::path root() const;
    // Cached models and textures stay (their keys are absolute); material entries
    // resolve against the new root at their next check.
    void setRoot(std::filesystem::path root);
    // Returns once no asynchronous load is queued or running. Loads run by blocking
    // getters on other threads are not waited for.
    void waitIdle();

    // "<file>#<index>" and "<file>#tex<index>"; nothing is validated.
    static std::string meshKey(std::string_view file, std::int32_t index);
    static std::string textureKey(std::string_view file, std::int32_t index);

    // The absolute path of a project-relative reference. Errors: "asset reference
    // '{}' must be relative to the project", "no project root set to resolve '{}'".
    Result<std::filesystem::path> filePath(std::string_view reference) const;
    // The same for `file`, a part of `reference`; messages quote the whole reference.
    Result<std::filesystem::path> resolveRelative(std::string_view file, std::string_view reference) const;
    // Errors besides filePath's: "invalid mesh reference '{}' (expected
    // <file>#<index>)", "invalid mesh index in '{}'".
    Result<MeshRef> resolveMeshKey(std::string_view reference) const;
    Result<std::string> canonicalKey(std::string_view reference) const;
    // Errors besides filePath's: "invalid texture reference '{}'", "invalid texture
    // index in '{}'", "'{}' is not a supported image (png, jpg, tga, bmp)".
    Result<std::string> canonicalTextureKey(std::string_view reference) const;

    // Blocking getters: the first caller of a key loads it, later callers get the
    // cached record or error, callers meanwhile wait. `file` is a path, normally
    // absolute; a relative one is taken from the process's current folder.
    Result<const ImportedModel*> model(const std::filesystem::path& file);
    // Also "'{}' has no mesh {}" (the model's file name), computed on every call.
    Result<const ImportedMesh*> mesh(std::string_view reference);
    Result<const ImageData*> texture(std::string_view reference);
    // Empty for an empty reference or a material that cannot be loaded; problems are
    // logged as warnings, each once until it changes.
    std::shared_ptr<const MaterialAsset> material(std::string_view reference);

    // Non-blocking: the first request of an uncached key queues one load job and
    // answers Pending; later calls answer Pending until it has run, then Ready with
    // the same pointer as the blocking getter, or Failed. Invalid references answer
    // Failed at once and queue nothing.
    AssetRequest<ImportedMesh> requestMesh(std::string_view reference);
    AssetRequest<ImageData> requestTexture(std::string_view reference);

    // Waits for asynchronous loads, then drops the model and texture entries of this
    // file (a model takes its embedded images along) and returns how many it dropped.
    // Files whose names merely begin with the same characters stay.
    std::uint64_t invalidateFile(const std::filesystem::path& file);
    // Drops model and texture entries whose load failed; running loads stay.
    void forgetFailures();
    // The next material(reference) of exactly this text reads the file again.
    void reloadMaterial(std::string_view reference);
    // Waits for asynchronous loads, then empties every cache.
    void clear();

private:
    std::unique_ptr<assets::LibraryState> impl_;
};

} // namespace orvane
