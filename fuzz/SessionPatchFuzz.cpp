// A peer's patch as a session guest's editor takes it: the message's "patch" value
// read as the client reads it, merged by the scene synchronisation against a local
// edit still waiting for its echo, and applied through the editing model while the
// hierarchy's rows follow it. Nothing may crash or recurse on what the patch builds,
// and the rows must stay the scene's: every entity in pre-order with its depth,
// parent and place, none under an entity the user collapsed, before and after one
// row is expanded or collapsed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <orvane/collab/SceneSync.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>

#include "PatchInput.h"
#include "scene/HierarchyModel.h"

namespace {

using namespace orvane;

// Identifiers 1 to 6: roots 1 and 4, 2 under 1, 3 under 2, 5 and 6 under 4.
void fill(Scene& scene)
{
    const Entity one = scene.createEntity("One", Uuid(1));
    const Entity two = scene.createEntity("Two", Uuid(2), one);
    scene.createEntity("Three", Uuid(3), two);
    const Entity four = scene.createEntity("Four", Uuid(4));
    scene.createEntity("Five", Uuid(5), four);
    scene.createEntity("Six", Uuid(6), four);
    scene.registry().emplace<LightComponent>(two);
}

// The rows the hierarchy must show, found by a plain walk of the scene.
void checkRows(const Scene& scene, const editor::HierarchyModel& rows)
{
    struct Pending {
        Entity entity;
        int depth;
        int siblingIndex;
    };
    std::vector<Pending> stack;
    for (std::size_t i = scene.roots().size(); i-- > 0;) {
        stack.push_back({scene.roots()[i], 0, static_cast<int>(i)});
    }
    int row = 0;
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const Uuid id = scene.uuidOf(next.entity);
        if (row >= rows.rowCount() || rows.rowOf(id) != row) {
            std::abort();
        }
        const editor::HierarchyModel::Row& shown = rows.row(row++);
        if (shown.id != id || shown.depth != next.depth || shown.siblingIndex != next.siblingIndex ||
            shown.parent != scene.uuidOf(scene.parentOf(next.entity))) {
            std::abort();
        }
        if (rows.isCollapsed(id)) {
            continue;
        }
        const std::vector<Entity>& children = scene.childrenOf(next.entity);
        for (std::size_t i = children.size(); i-- > 0;) {
            stack.push_back({children[i], next.depth + 1, static_cast<int>(i)});
        }
    }
    if (row != rows.rowCount()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto patch = fuzz::patchFromInput(data, size);
    if (!patch) {
        return 0;
    }

    Scene scene("Fuzz");
    fill(scene);
    editor::EditorContext context;
    context.setScene(&scene, false);
    editor::HierarchyModel rows(context);
    rows.setExpanded(rows.rowOf(Uuid(4)), false);
    collab::SceneSync sync(scene, [&](const ScenePatch& remote) { context.applyPatch(remote); });
    // A local rename on its way to the host: the merge leaves that key out.
    context.renameEntity(Uuid(2), QStringLiteral("Local"));
    (void)sync.takeLocalChanges();

    sync.receive(*patch, false);
    checkRows(scene, rows);
    if (rows.rowCount() > 0) {
        const int row = static_cast<int>(size % static_cast<std::size_t>(rows.rowCount()));
        rows.setExpanded(row, rows.row(row).branch == editor::HierarchyModel::Branch::Collapsed);
        checkRows(scene, rows);
    }
    return 0;
}
