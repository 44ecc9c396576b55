#pragma once

// A small edit scene shown by an editing model, for the model's tests: roots A, B and
// C, where B has the children B1 to B4 and A and C a mesh renderer. The model's merge
// windows run on a clock the test moves.

#include <chrono>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

// Labels in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace orvane::editor::test {

class EditorContextTest : public ::testing::Test {
public:
    EditorContextTest()
    {
        a = scene.createEntity("A");
        b = scene.createEntity("B");
        c = scene.createEntity("C");
        for (const char* name : {"B1", "B2", "B3", "B4"}) {
            bChildren.push_back(scene.createEntity(name, Uuid(), b));
        }
        for (const Entity entity : {a, b, c}) {
            fixtureIds_.push_back(scene.uuidOf(entity));
        }
        for (const Entity entity : bChildren) {
            fixtureIds_.push_back(scene.uuidOf(entity));
        }
        mesh.add(scene.registry(), a);
        mesh.add(scene.registry(), c);
        scene.updateWorldTransforms();
        context.setClock([this] { return clockTime; });
        context.setScene(&scene, false);
    }

    // The handles again after undo re-created the fixture's entities.
    void refreshHandles()
    {
        const auto ids = fixtureIds_;
        a = scene.findByUuid(ids[0]);
        b = scene.findByUuid(ids[1]);
        c = scene.findByUuid(ids[2]);
        for (std::size_t i = 0; i < bChildren.size(); ++i) {
            bChildren[i] = scene.findByUuid(ids[3 + i]);
        }
    }

    Uuid id(Entity entity) const { return scene.uuidOf(entity); }
    Uuid idOf(const std::string& name) const
    {
        for (const auto& [uuid, entity] : handles()) {
            if (scene.nameOf(entity) == name) {
                return uuid;
            }
        }
        return Uuid();
    }
    std::string document() const { return SceneSerializer::toString(scene); }
    void advance(std::chrono::milliseconds step) { clockTime += step; }

    // Every live entity's handle by identifier.
    std::unordered_map<Uuid, Entity> handles() const
    {
        std::unordered_map<Uuid, Entity> result;
        std::vector<Entity> pending(scene.roots().begin(), scene.roots().end());
        while (!pending.empty()) {
            const Entity entity = pending.back();
            pending.pop_back();
            result.emplace(scene.uuidOf(entity), entity);
            const auto& children = scene.childrenOf(entity);
            pending.insert(pending.end(), children.begin(), children.end());
        }
        return result;
    }

    const ComponentDesc& component(const char* key) const { return *ComponentRegistry::builtin().find(key); }

    const ComponentDesc& mesh = *ComponentRegistry::builtin().find("MeshRenderer");
    const FieldDesc& roughness = *mesh.findField("roughness");

    Scene scene{"Test"};
    EditorContext context;
    Entity a = nullEntity;
    Entity b = nullEntity;
    Entity c = nullEntity;
    std::vector<Entity> bChildren;
    std::chrono::steady_clock::time_point clockTime{};

private:
    std::vector<Uuid> fixtureIds_; // a, b, c, then B's children
};

} // namespace orvane::editor::test
