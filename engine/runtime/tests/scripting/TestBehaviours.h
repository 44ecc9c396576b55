#pragma once

// An in-process module of C++ behaviours written in a test: each class is a name and
// optional functions for create, start, update and collision. Every call into the
// module is recorded, so a test can check who ran what and in which order. The
// module's C entry points find the classes through the one TestBehaviours alive
// (tests run one at a time).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/EngineApi.h>
#include <orvane/script/ScriptModule.h>

namespace orvane::test {

struct BehaviourCall {
    std::string phase; // "create", "start", "update", "collision", "destroy"
    std::string behaviour;
    std::uint64_t entity = 0;
    std::uint64_t other = 0; // collisions: the other entity

    bool operator==(const BehaviourCall&) const = default;
};

class TestBehaviours {
public:
    struct Instance {
        std::string behaviour;
        const script::EngineApi* api = nullptr;
        std::uint64_t entity = 0;
    };

    // Each returns 0 for success; fail() sets the error text and returns 1.
    struct Class {
        std::string name;
        std::function<bool(Instance&)> create; // false: create returns null
        std::function<int(Instance&)> start;
        std::function<int(Instance&, float)> update;
        std::function<int(Instance&, std::uint64_t)> collision;
    };

    explicit TestBehaviours(std::vector<Class> classes) : classes_(std::move(classes))
    {
        current() = this;
        module = makeModule();
    }
    ~TestBehaviours()
    {
        module.reset();
        current() = nullptr;
    }
    TestBehaviours(const TestBehaviours&) = delete;
    TestBehaviours& operator=(const TestBehaviours&) = delete;

    // Another module over the same classes (a "rebuilt library").
    std::shared_ptr<ScriptModule> makeModule(std::vector<std::string> names = {})
    {
        if (names.empty()) {
            for (const Class& type : classes_) {
                names.push_back(type.name);
            }
        }
        auto made = ScriptModule::fromFunctions(
            ScriptModule::EntryPoints{&create, &start, &update, &destroy, &collision, &lastError}, std::move(names));
        EXPECT_TRUE(made.has_value());
        return made.value_or(nullptr);
    }

    static int fail(std::string text)
    {
        current()->error_ = std::move(text);
        return 1;
    }

    // The entities of the calls of one phase, in order.
    std::vector<std::uint64_t> entities(std::string_view phase) const
    {
        std::vector<std::uint64_t> found;
        for (const BehaviourCall& call : calls) {
            if (call.phase == phase) {
                found.push_back(call.entity);
            }
        }
        return found;
    }

    int live = 0; // instances made and not yet destroyed
    std::vector<BehaviourCall> calls;
    std::shared_ptr<ScriptModule> module;

private:
    static TestBehaviours*& current()
    {
        static TestBehaviours* behaviours = nullptr;
        return behaviours;
    }

    static void* create(int index, const script::EngineApi* api, std::uint64_t entity)
    {
        TestBehaviours& self = *current();
        const Class& type = self.classes_.at(static_cast<std::size_t>(index));
        self.calls.push_back({"create", type.name, entity, 0});
        auto instance = std::make_unique<Instance>(Instance{type.name, api, entity});
        if (type.create && !type.create(*instance)) {
            return nullptr;
        }
        ++self.live;
        return instance.release();
    }

    static const Class& classOf(const Instance& instance)
    {
        for (const Class& type : current()->classes_) {
            if (type.name == instance.behaviour) {
                return type;
            }
        }
        throw std::logic_error("unknown test behaviour");
    }

    static int start(void* handle)
    {
        auto& instance = *static_cast<Instance*>(handle);
        current()->calls.push_back({"start", instance.behaviour, instance.entity, 0});
        const Class& type = classOf(instance);
        return type.start ? type.start(instance) : 0;
    }

    static int update(void* handle, float dt)
    {
        auto& instance = *static_cast<Instance*>(handle);
        current()->calls.push_back({"update", instance.behaviour, instance.entity, 0});
        const Class& type = classOf(instance);
        return type.update ? type.update(instance, dt) : 0;
    }

    static int collision(void* handle, std::uint64_t other)
    {
        auto& instance = *static_cast<Instance*>(handle);
        current()->calls.push_back({"collision", instance.behaviour, instance.entity, other});
        const Class& type = classOf(instance);
        return type.collision ? type.collision(instance, other) : 0;
    }

    static void destroy(void* handle)
    {
        std::unique_ptr<Instance> instance(static_cast<Instance*>(handle));
        current()->calls.push_back({"destroy", instance->behaviour, instance->entity, 0});
        --current()->live;
    }

    static const char* lastError() { return current()->error_.c_str(); }

    std::vector<Class> classes_;
    std::string error_;
};

} // namespace orvane::test
