// Slots that add to the scene or ask the owner for something after the step:
// spawning prefabs, switching scenes and opening the game menu.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/scene/Prefab.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

namespace {

// Game code written on Windows separates folders with backslashes.
std::string withForwardSlashes(std::string_view path)
{
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Loads a prefab once per context and shares the parsed document with later spawns. The cache is
// keyed by the path as the script wrote it, so "a\b" and "a/b" are loaded and kept separately.
// Failures are not cached: each new spawn of a bad path tries the file again and warns again.
std::shared_ptr<const nlohmann::json> prefabDocument(Context& context, const std::string& path)
{
    if (const auto cached = context.prefabs.find(path); cached != context.prefabs.end()) {
        return cached->second;
    }
    // Slashes are unified before the path is resolved, since a backslash is an ordinary file name
    // character outside Windows.
    const auto file = resolveProjectPath(context.projectRoot, withForwardSlashes(path));
    if (!file) {
        orvane::log::warn("Script", "spawn: '{}' must be a prefab inside the project", path);
        return nullptr;
    }
    auto document = loadPrefab(*file);
    if (!document) {
        orvane::log::warn("Script", "spawn: {}", document.error().message);
        return nullptr;
    }
    auto shared = std::make_shared<const nlohmann::json>(std::move(*document));
    context.prefabs.emplace(path, shared);
    return shared;
}

} // namespace

u64 spawn(void* user, const char* prefab, const float* position) noexcept
{
    Context* context = contextOf(user);
    // An empty project root means there is nothing to resolve the prefab against, so the spawn is
    // refused without a warning.
    if (context == nullptr || prefab == nullptr || context->projectRoot.empty()) {
        return kNoEntity;
    }
    return guarded(kNoEntity, [&] {
        const std::string path = prefab;
        const auto document = prefabDocument(*context, path);
        // The reason has already been logged by prefabDocument.
        if (document == nullptr) {
            return kNoEntity;
        }
        // Passing the null entity as parent puts the new root at the top level of the scene.
        const auto root = instantiatePrefab(*context->scene, *document, nullEntity);
        if (!root) {
            orvane::log::warn("Script", "spawn {}: {}", path, root.error().message);
            return kNoEntity;
        }
        if (position != nullptr && !isNull(*root)) {
            // A null position keeps the one stored in the prefab. The world transforms are
            // refreshed after the move so that the root and its children are already in place when
            // the script gets the handle.
            context->scene->registry().get<TransformComponent>(*root).position = vec3Of(position);
            context->scene->updateWorldTransforms();
        }
        return toScript(*root);
    });
}

// Records a request instead of switching, so the scene is not replaced under the behaviour that is
// still running. A later accepted call overwrites an earlier request, and a refused one leaves it
// standing.
int loadScene(void* user, const char* path) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || path == nullptr) {
        return 0;
    }
    return guarded(0, [&] {
        // Normalising first makes the test for ".." reliable: "levels/../../x.oscene" becomes
        // "../x.oscene" and is refused, while "a/../b.oscene" becomes "b.oscene" and passes.
        const std::filesystem::path normal = std::filesystem::path(withForwardSlashes(path)).lexically_normal();
        // The test for an empty path must come first, because begin cannot be dereferenced on one.
        // Root name and root directory are tested apart since on Windows a path can have either
        // without the other.
        if (normal.empty() || normal.has_root_name() || normal.has_root_directory() || *normal.begin() == ".." ||
            normal.extension() != ".oscene") {
            orvane::log::warn("Script", "loadScene: '{}' must be a .oscene file inside the project", path);
            return 0;
        }
        std::string request = normal.generic_string();
        std::error_code error;
        // The existence check needs a project root and is skipped without one. The error_code
        // overload reports a failed lookup as false instead of throwing.
        if (!context->projectRoot.empty() && !std::filesystem::is_regular_file(context->projectRoot / normal, error)) {
            orvane::log::warn("Script", "loadScene: {} does not exist", request);
            return 0;
        }
        context->sceneRequest = std::move(request);
        return 1;
    });
}

int gameMenu(void* user, int op) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return 0;
    }
    // Ops 0 and 2 leave a request, stored as 1 and 2, and the later one wins. Each other op only
    // reads menuOpen, which this call does not change, so a query right after a request can still
    // give the old state.
    if (op == 0 || op == 2) {
        context->menuRequest = op == 0 ? 1 : 2;
        return 1;
    }
    return context->menuOpen ? 1 : 0;
}

} // namespace orvane::script::callbacks
