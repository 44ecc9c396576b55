/*
 * Runs the behaviours attached to scene entities, whether they come from the compiled game
 * library, a Lua file or a graph file. The first update creates and starts an instance for the
 * script components that name a usable behaviour; later updates first look for changed files, then
 * update the instances in creation order. Each step ends by destroying the entities queued for it,
 * releasing the instances of vanished entities and starting those of newly scripted ones. A
 * behaviour that fails is logged and removed. The engine table given to instances points at a
 * shared context, which holds the scene, services and requests.
 */
#include <orvane/script/ScriptRunner.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include <orvane/core/Log.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/LuaHost.h>
#include <orvane/script/ScriptModule.h>

#include "api/EngineTable.h"
#include "runner/KnownEntities.h"
#include "runner/ScriptContext.h"

namespace orvane {

namespace {

constexpr const char* kCategory = "Script";
// Script files are looked at no more often than this, in simulated seconds.
constexpr double kScriptCheckInterval = 0.5;

} // namespace

// Holds the runner's state at a fixed address: the engine table refers to the context, and
// instances are given the address of the table, so neither may move while instances live.
struct ScriptRunner::Impl {
    // Small, so the step's walk over many instances stays in cache.
    struct Instance {
        Entity entity = nullEntity;
        Kind kind = Kind::Native;
        // Equal texts share one stored string, so comparing these pointers is enough to tell
        // whether two instances run the same behaviour.
        const std::string* behaviour = nullptr; // in behaviourTexts
        void* handle = nullptr;                 // the module's instance (native only)
        std::unique_ptr<LuaInstance> lua;       // Lua only
        std::unique_ptr<visual::GraphInstance> graph; // graph only
    };

    // A parsed graph file, shared by its instances; null when the file failed to load,
    // so that an unchanged broken file is not parsed again for every entity.
    struct GraphEntry {
        std::shared_ptr<const visual::Graph> graph;
        // The minimum value stands for a file whose time could not be read; once the file can be
        // read, its time differs and it is loaded again.
        std::filesystem::file_time_type modified = std::filesystem::file_time_type::min();
    };

    Impl(Scene& scene, std::shared_ptr<ScriptModule> module, const InputState* input)
        : scene(scene),
          module(std::move(module))
    {
        context.scene = &scene;
        context.input = input;
        api = script::engineTable(context);
    }

    // Native handles are raw pointers that have to be handed back to the module, so this happens
    // explicitly, while the module and the Lua host still exist.
    ~Impl() { destroyInstances(); }

    // ----- Creating and starting

    void createInstances()
    {
        started = true;
        known.clear();
        const std::size_t first = instances.size();
        for (const Entity entity : scene.registry().view<ScriptComponent>()) {
            // A copy: creating may add script components (spawns) to the storage.
            std::string behaviour = scene.registry().get<ScriptComponent>(entity).behaviour;
            createInstance(entity, std::move(behaviour));
        }
        // Starting waits until the whole batch has been created, so a start call can't run while
        // some of the batch's instances are still to be made.
        startFrom(first);
    }

    bool createInstance(Entity entity, std::string behaviour)
    {
        // Marked before any check, so that an entity with an empty, unknown or failing behaviour
        // is not tried, and logged, again at each step.
        known.insert(entity);
        if (behaviour.empty()) {
            return false;
        }
        const Kind kind = kindOf(behaviour);
        if (kind == Kind::Lua) {
            return createLuaInstance(entity, std::move(behaviour));
        }
        if (kind == Kind::Graph) {
            return createGraphInstance(entity, std::move(behaviour));
        }
        if (module == nullptr) {
            log::warn(kCategory, "'{}' (entity '{}') is a C++ behaviour, but the project has no compiled game library",
                      behaviour, entityName(entity));
            return false;
        }
        const int index = module->find(behaviour);
        if (index < 0) {
            log::warn(kCategory, "no behaviour named '{}' in the game library (entity '{}')", behaviour,
                      entityName(entity));
            return false;
        }
        void* handle = module->entryPoints().create(index, &api, std::uint64_t{toIntegral(entity)});
        if (handle == nullptr) {
            log::error(kCategory, "creating {} failed: {}", behaviour, libraryError());
            return false;
        }
        // Inserting a text that is already in the set returns the existing string, which is how
        // instances of one behaviour come to share a pointer.
        instances.push_back(
            Instance{entity, kind, &*behaviourTexts.insert(std::move(behaviour)).first, handle, {}, {}});
        return true;
    }

    bool createLuaInstance(Entity entity, std::string behaviour)
    {
        if (lua == nullptr) {
            lua = std::make_unique<LuaHost>(&api, context.projectRoot);
            lua->setBudget(luaBudget);
            // A host made in the middle of a step missed beginLuaStep, so its step is opened here.
            if (stepping) {
                lua->beginStep();
            }
        }
        std::string error;
        auto instance = lua->create(behaviour, std::uint64_t{toIntegral(entity)}, error);
        if (instance == nullptr) {
            log::error(kCategory, "{} (entity '{}'): {}", behaviour, entityName(entity), error);
            return false;
        }
        instances.push_back(Instance{
            entity, Kind::Lua, &*behaviourTexts.insert(std::move(behaviour)).first, nullptr, std::move(instance), {}});
        return true;
    }

    bool createGraphInstance(Entity entity, std::string behaviour)
    {
        std::string error;
        auto parsed = graph(behaviour, error);
        // The graph is null both when the file has just failed to load and when an earlier failure
        // is cached; error is filled in either case.
        if (parsed == nullptr) {
            log::error(kCategory, "{} (entity '{}'): {}", behaviour, entityName(entity), error);
            return false;
        }
        auto instance =
            std::make_unique<visual::GraphInstance>(std::move(parsed), &api, std::uint64_t{toIntegral(entity)});
        instances.push_back(Instance{entity, Kind::Graph, &*behaviourTexts.insert(std::move(behaviour)).first, nullptr,
                                     nullptr, std::move(instance)});
        return true;
    }

    // The graph file of a behaviour text, inside the project folder (the working folder
    // without one): texts come from scenes that other people write.
    Result<std::filesystem::path> graphFile(const std::string& behaviour) const
    {
        const std::filesystem::path root =
            context.projectRoot.empty() ? std::filesystem::path(".") : context.projectRoot;
        return resolveProjectPath(root, behaviour);
    }

    // Returns the parsed graph for a behaviour text, loading it on first use so that later
    // instances share it. A null result comes with a message in error. A path that can't be
    // resolved is not cached, whereas a file that fails to load is.
    std::shared_ptr<const visual::Graph> graph(const std::string& behaviour, std::string& error)
    {
        if (const auto found = graphs.find(behaviour); found != graphs.end()) {
            if (found->second.graph == nullptr) {
                error = fmt::format("{} failed to load (fix it and save)", behaviour);
            }
            return found->second.graph;
        }
        const auto file = graphFile(behaviour);
        if (!file) {
            error = fmt::format("'{}' must be a path inside the project", behaviour);
            return nullptr;
        }
        GraphEntry entry;
        std::error_code failed;
        // Read before loading: if the file is saved again while it is being parsed, the stored
        // time is the older one and the next check reloads it.
        entry.modified = std::filesystem::last_write_time(*file, failed);
        if (failed) {
            entry.modified = std::filesystem::file_time_type::min();
        }
        std::vector<std::string> warnings;
        auto loaded = visual::Graph::load(*file, &warnings);
        for (const std::string& warning : warnings) {
            log::warn(kCategory, "{}: {}", behaviour, warning);
        }
        if (loaded) {
            entry.graph = std::move(*loaded);
        } else {
            error = loaded.error().message;
        }
        // Stored even when loading failed. The null entry keeps its time, so checkScriptFiles can
        // drop it once the file changes.
        return graphs.insert_or_assign(behaviour, std::move(entry)).first->second.graph;
    }

    // Starts the instances from `first` to the end. A failure erases entries, so the loop then
    // goes on from the index that failed returns instead of stepping forward.
    void startFrom(std::size_t first)
    {
        for (std::size_t index = first; index < instances.size();) {
            if (callStart(instances[index])) {
                ++index;
            } else {
                index = failed(index, "start");
            }
        }
    }

    // Entities that gained a script component since they were last looked at.
    void startNewInstances()
    {
        const auto* storage = scene.registry().storage<ScriptComponent>();
        // Both numbers are needed: if one component is removed and another added, the size stays
        // the same, but the removal count has gone up and the walk takes place.
        if (storage == nullptr || (walked && storage->size() == walkedSize && storage->removals() == walkedRemovals)) {
            return;
        }
        // Taken before creating: components that behaviours add meanwhile are seen next time.
        walked = true;
        walkedSize = storage->size();
        walkedRemovals = storage->removals();
        // Collected before anything is created, because creating an instance may add script
        // components to the storage being walked.
        std::vector<Entity> fresh;
        const auto scripts = scene.registry().view<const ScriptComponent>();
        for (const Entity entity : scripts) {
            if (!known.contains(entity)) {
                fresh.push_back(entity);
            }
        }
        const std::size_t first = instances.size();
        for (const Entity entity : fresh) {
            // Looked up again, since creating an earlier instance may have removed this component
            // or its entity.
            if (const auto* script = scene.registry().tryGet<ScriptComponent>(entity)) {
                createInstance(entity, script->behaviour);
            }
        }
        startFrom(first);
    }

    // ----- The end of a step

    void finishStep()
    {
        // The list is taken out first, so requests made while entities are being destroyed wait
        // for the next call. The validity test covers an entity that was queued twice or is
        // already gone.
        std::vector<Entity> doomed = std::exchange(context.pendingDestroy, {});
        for (const Entity entity : doomed) {
            if (scene.isValid(entity)) {
                scene.destroyEntity(entity);
            }
        }
        // Goes by validity rather than by the list above, so it also catches entities that were
        // destroyed in some other way.
        std::erase_if(instances, [&](Instance& instance) {
            if (scene.isValid(instance.entity)) {
                return false;
            }
            release(instance);
            known.erase(instance.entity);
            return true;
        });
        // Runs after the update loop, so an instance made here is started in this step and gets
        // its first update in the next one.
        startNewInstances();
    }

    // ----- Calls into behaviours; true on success

    bool callStart(Instance& instance)
    {
        if (instance.kind == Kind::Lua) {
            return instance.lua->start();
        }
        if (instance.kind == Kind::Graph) {
            return instance.graph->start();
        }
        // Library entry points report success as 0, the Lua and graph instances as true; the three
        // call functions turn both into true.
        return module->entryPoints().start(instance.handle) == 0;
    }

    bool callUpdate(Instance& instance, float dt)
    {
        if (instance.kind == Kind::Lua) {
            return instance.lua->update(dt);
        }
        if (instance.kind == Kind::Graph) {
            return instance.graph->update(dt);
        }
        return module->entryPoints().update(instance.handle, dt) == 0;
    }

    bool callCollision(Instance& instance, Entity other)
    {
        if (instance.kind == Kind::Lua) {
            return instance.lua->collision(std::uint64_t{toIntegral(other)});
        }
        if (instance.kind == Kind::Graph) {
            return instance.graph->collision(std::uint64_t{toIntegral(other)});
        }
        return module->entryPoints().collision(instance.handle, std::uint64_t{toIntegral(other)}) == 0;
    }

    // ----- Script files that changed on disk

    void checkScriptFiles(double time)
    {
        if (time < nextScriptCheck) {
            return;
        }
        // A look at time 10.0 puts the next one at 10.5 or later.
        nextScriptCheck = time + kScriptCheckInterval;
        std::vector<std::string> changed = lua != nullptr ? lua->changedFiles() : std::vector<std::string>{};
        std::erase_if(graphs, [&](const auto& cached) {
            const auto file = graphFile(cached.first);
            std::error_code failed;
            // A path that no longer resolves is given its cached time and so counts as unchanged.
            // A file that can't be read keeps its parsed graph as well, so a missing file does not
            // stop running instances.
            const auto modified = file ? std::filesystem::last_write_time(*file, failed) : cached.second.modified;
            if (failed || modified == cached.second.modified) {
                return false;
            }
            // Dropping the cache entry is what makes graph() parse the file again when the
            // instances are recreated.
            changed.push_back(cached.first);
            return true;
        });
        for (const std::string& behaviour : changed) {
            restartBehaviour(behaviour);
        }
        if (!changed.empty()) {
            // Called now rather than left to the end of the step, so the recreated instances take
            // part in this step's updates.
            startNewInstances();
        }
    }

    // Drops the instances of one behaviour and forgets its entities, so the next walk
    // for new instances makes them again from the changed file.
    void restartBehaviour(const std::string& behaviour)
    {
        const std::size_t dropped =
            dropInstancesWhere([&](const Instance& instance) { return *instance.behaviour == behaviour; });
        // Entities are picked by their text, not by the dropped instances: one whose behaviour
        // failed earlier has no instance, but should get another try with the changed file.
        forgetEntitiesWhere([&](const std::string& text) { return text == behaviour; });
        log::info(kCategory, "reloaded {} ({} instances)", behaviour, dropped);
    }

    // Releases and erases the instances `drop` picks; how many.
    template <typename Pick>
    std::size_t dropInstancesWhere(Pick drop)
    {
        // The instance is released inside the predicate, because erasing the entry alone would not
        // give a native handle back to the module.
        return std::erase_if(instances, [&](Instance& instance) {
            if (!drop(instance)) {
                return false;
            }
            release(instance);
            return true;
        });
    }

    // Forgets the entities whose behaviour text `pick` picks, and has the next walk
    // for new instances look at every script component again.
    template <typename Pick>
    void forgetEntitiesWhere(Pick pick)
    {
        for (const Entity entity : scene.registry().view<const ScriptComponent>()) {
            if (pick(scene.registry().get<ScriptComponent>(entity).behaviour)) {
                known.erase(entity);
            }
        }
        // Forgetting an entity changes neither the size nor the removal count of the storage, so
        // without this the next walk would return early.
        walked = false;
    }

    // ----- Failures and release

    // Disables the failed instance at `index`, or, when it is a Lua instance that ran
    // out of time, every instance of its class (and the rest of the step gets a fresh
    // Lua budget). The index of the instance to go on with.
    std::size_t failed(std::size_t index, const char* phase)
    {
        Instance& culprit = instances[index];
        // Other failures concern one instance. After disable erases it, the same index already
        // names the following instance.
        if (culprit.kind != Kind::Lua || lua == nullptr || !lua->overDeadline()) {
            disable(index, phase);
            return index;
        }
        const std::string* behaviour = culprit.behaviour;
        // Error and name are copied up front: the loop below releases the culprit too, and its
        // error text goes with its Lua instance.
        const std::string error = errorOf(culprit);
        const std::string culpritName = entityName(culprit.entity);
        std::size_t before = 0;
        for (std::size_t i = 0; i < instances.size(); ++i) {
            Instance& instance = instances[i];
            if (instance.kind != Kind::Lua || instance.behaviour != behaviour) {
                continue;
            }
            const std::string name = entityName(instance.entity);
            log::error(kCategory, "{}.{} on '{}' failed: {} - behaviour disabled", *behaviour, phase, name,
                       i == index ? error
                                  : fmt::format("the instance on '{}' ran out of the step's time", culpritName));
            release(instance);
            // Counts the removed entries in front of the culprit. With index 5 and the class at 1,
            // 3, 5 and 8, two go before it, so the result is 3, where the former entry 6 now
            // stands.
            before += i < index ? 1 : 0;
        }
        std::erase_if(instances, [&](const Instance& instance) {
            return instance.kind == Kind::Lua && instance.behaviour == behaviour;
        });
        if (stepping) {
            lua->beginStep();
        }
        return index - before;
    }

    // While the flag is set, a Lua host created during the step, or one that just hit its
    // deadline, gets its budget opened at once.
    void beginLuaStep()
    {
        stepping = true;
        if (lua != nullptr) {
            lua->beginStep();
        }
    }

    void endLuaStep()
    {
        stepping = false;
        if (lua != nullptr) {
            lua->endStep();
        }
    }

    void disable(std::size_t index, const char* phase)
    {
        Instance& instance = instances[index];
        // Logged before the release, which would take the error text along. The entity stays
        // known, so it gets no new instance until its file changes, the project root changes or
        // the runner is reloaded or restarted.
        log::error(kCategory, "{}.{} on '{}' failed: {} - behaviour disabled", *instance.behaviour, phase,
                   entityName(instance.entity), errorOf(instance));
        release(instance);
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Frees what the instance holds but leaves its entry in the vector, which the caller has to
    // erase. A second call does nothing, as the handle and both pointers are null by then.
    void release(Instance& instance)
    {
        if (instance.kind == Kind::Native && instance.handle != nullptr && module != nullptr) {
            module->entryPoints().destroy(instance.handle);
        }
        instance.handle = nullptr;
        instance.lua.reset();
        instance.graph.reset();
    }

    // The Lua host, the parsed graphs and the behaviour texts are kept for the instances created
    // next. With nothing known and `walked` cleared, the next walk looks at the whole storage.
    void destroyInstances()
    {
        for (Instance& instance : instances) {
            release(instance);
        }
        instances.clear();
        known.clear();
        walked = false;
    }

    std::string errorOf(const Instance& instance) const
    {
        if (instance.kind == Kind::Lua) {
            return instance.lua == nullptr || instance.lua->error().empty() ? "?" : instance.lua->error();
        }
        if (instance.kind == Kind::Graph) {
            return instance.graph == nullptr || instance.graph->error().empty() ? "?" : instance.graph->error();
        }
        return libraryError();
    }

    // The library holds its last error for the module as a whole, not per instance, so the text
    // has to be fetched right after the call that failed.
    std::string libraryError() const
    {
        const char* text = module == nullptr ? nullptr : module->entryPoints().lastError();
        return text == nullptr ? "?" : text;
    }

    std::string entityName(Entity entity) const { return scene.isValid(entity) ? scene.nameOf(entity) : "?"; }

    // Declared first: destroyed last, after every instance it made.
    Scene& scene;
    std::shared_ptr<ScriptModule> module;
    Context context;
    script::EngineApi api{};
    // Made on the first Lua behaviour; its instances go before it.
    std::unique_ptr<LuaHost> lua;
    // Parsed graph files by behaviour text.
    std::unordered_map<std::string, GraphEntry> graphs;
    std::vector<Instance> instances; // in creation order
    KnownEntities known;
    // Every behaviour text an instance was made for; nodes stay put, instances point in.
    std::unordered_set<std::string> behaviourTexts;
    // Becomes true with the first update or a reload, and false again on restart. Instances are
    // not made in the constructor, which leaves time to set the services first.
    bool started = false;
    // Inside update or dispatchCollisions: Lua calls share the step's budget.
    bool stepping = false;
    // Kept here as well as in the host, because the host may be created long after the budget was
    // set.
    std::chrono::milliseconds luaBudget = LuaHost::kDefaultBudget;
    double nextScriptCheck = 0.0; // simulated time of the next look at script files
    // The script storage as the last walk for new instances found it: while it has
    // neither grown nor lost a component since, no entity has gained one.
    bool walked = false;
    std::size_t walkedSize = 0;
    std::uint64_t walkedRemovals = 0;
};

ScriptRunner::ScriptRunner(Scene& scene, std::shared_ptr<ScriptModule> module, const InputState* input)
    : impl_(std::make_unique<Impl>(scene, std::move(module), input))
{
}

ScriptRunner::~ScriptRunner() = default;

// This and the service setters below store a borrowed pointer in the context. The engine table
// leads to that context, so a service can be exchanged without rebuilding instances or the table.
void ScriptRunner::setPhysics(PhysicsWorld* physics)
{
    impl_->context.physics = physics;
}
void ScriptRunner::setAudio(AudioWorld* audio)
{
    impl_->context.audio = audio;
}
void ScriptRunner::setAnimation(AnimationSystem* animation)
{
    impl_->context.animation = animation;
}
void ScriptRunner::setHud(HudCanvas* hud)
{
    impl_->context.hud = hud;
}
void ScriptRunner::setDebugDraw(DebugDraw* debugDraw)
{
    impl_->context.debugDraw = debugDraw;
}
void ScriptRunner::setSaveData(SaveData* saveData)
{
    impl_->context.saveData = saveData;
}
void ScriptRunner::setNavigation(NavigationWorld* navigation)
{
    impl_->context.navigation = navigation;
}
void ScriptRunner::setLocalization(Localization* localization)
{
    impl_->context.localization = localization;
}
void ScriptRunner::setTimelines(TimelineSystem* timelines)
{
    impl_->context.timelines = timelines;
}
void ScriptRunner::setMenuOpen(bool open)
{
    impl_->context.menuOpen = open;
}

void ScriptRunner::setLuaBudget(std::chrono::milliseconds budget)
{
    impl_->luaBudget = budget;
    if (impl_->lua != nullptr) {
        impl_->lua->setBudget(budget);
    }
}

void ScriptRunner::setProjectRoot(std::filesystem::path root)
{
    Impl& impl = *impl_;
    Context& context = impl.context;
    // With an unchanged root the instances are left running, and the call merely reads the input
    // settings again.
    if (root != context.projectRoot) {
        // Script files resolve against the root: Lua and graph behaviours come back at
        // the end of the next step, from the new folder (those that failed under the old
        // one too).
        impl.dropInstancesWhere(
            [](const Impl::Instance& instance) { return instance.kind == Kind::Lua || instance.kind == Kind::Graph; });
        impl.forgetEntitiesWhere([](const std::string& behaviour) { return kindOf(behaviour) != Kind::Native; });
        // Comes after the Lua instances are dropped, since they must not outlive their host. The
        // next Lua behaviour creates a host for the new root.
        impl.lua.reset();
        // The cache is keyed by behaviour text, and the same text means a different file under
        // another root.
        impl.graphs.clear();
    }
    context.projectRoot = std::move(root);
    auto actions = InputActions::forProject(context.projectRoot);
    if (actions) {
        context.actions = std::move(*actions);
    } else {
        log::error("Input", "{} - using the default input settings", actions.error().message);
        context.actions = InputActions::defaults();
    }
}

void ScriptRunner::update(float dt, double time)
{
    Impl& impl = *impl_;
    Context& context = impl.context;
    context.time = time;
    // The actions have to be brought up to date before the navigation is filled from them, and the
    // navigation before the UI step that takes it.
    context.actions.beginStep(context.input);
    const GameUi::Navigation navigation{
        .up = context.actions.pressed("Up"),
        .down = context.actions.pressed("Down"),
        .left = context.actions.pressed("Left"),
        .right = context.actions.pressed("Right"),
        .submit = context.actions.pressed("Submit"),
    };
    context.ui.beginStep(context.input, context.hud, navigation);
    // Opened before instances are created or files checked, because both can run Lua start
    // functions, which draw on the step's budget.
    impl.beginLuaStep();
    if (impl.started) {
        impl.checkScriptFiles(time);
    } else {
        impl.createInstances();
    }
    for (std::size_t index = 0; index < impl.instances.size();) {
        Impl::Instance& instance = impl.instances[index];
        // Removed entities wait for the end of the step.
        if (!impl.scene.isValid(instance.entity) || impl.callUpdate(instance, dt)) {
            ++index;
        } else {
            index = impl.failed(index, "update");
        }
    }
    // Comes before endLuaStep, so that the start calls of new instances still run inside the Lua
    // step.
    impl.finishStep();
    impl.endLuaStep();
}

void ScriptRunner::dispatchCollisions(const std::vector<std::pair<Entity, Entity>>& contacts)
{
    Impl& impl = *impl_;
    // Without contacts or instances the whole call is skipped, including finishStep; queued
    // destruction then waits for the next update.
    if (contacts.empty() || impl.instances.empty()) {
        return;
    }
    const auto notify = [&impl](Entity entity, Entity other) {
        // Searched again for each side of a contact, because a failure in an earlier notification
        // may have erased entries and shifted the rest.
        const auto found = std::find_if(impl.instances.begin(), impl.instances.end(),
                                        [entity](const Impl::Instance& instance) { return instance.entity == entity; });
        if (found != impl.instances.end() && !impl.callCollision(*found, other)) {
            impl.failed(static_cast<std::size_t>(found - impl.instances.begin()), "onCollision");
        }
    };
    impl.beginLuaStep();
    for (const auto& [a, b] : contacts) {
        // Both entities of a pair are told, each with the other as argument. An entity without an
        // instance is passed over.
        notify(a, b);
        notify(b, a);
    }
    impl.finishStep();
    impl.endLuaStep();
}

void ScriptRunner::reload(std::shared_ptr<ScriptModule> module)
{
    Impl& impl = *impl_;
    // Has to come before the module is exchanged: the handles belong to the old library and are
    // destroyed through its entry points.
    impl.destroyInstances();
    impl.module = std::move(module);
    impl.started = false;
    // The new instances are created and started here, not at the next update, so the count logged
    // below leaves out those that failed.
    impl.createInstances();
    log::info(kCategory, "reloaded: {} behaviour instances", impl.instances.size());
}

void ScriptRunner::restart()
{
    Impl& impl = *impl_;
    impl.destroyInstances();
    // Destruction and scene requests of the ended run must not carry over into the next one, whose
    // instances the next update creates.
    impl.context.pendingDestroy.clear();
    impl.context.sceneRequest.clear();
    impl.started = false;
}

std::string ScriptRunner::takeSceneRequest()
{
    // Taking the request clears it, so one request is reported once; an empty string means there
    // is none.
    return std::exchange(impl_->context.sceneRequest, {});
}

int ScriptRunner::takeMenuRequest()
{
    // Reset to 0 on reading, which stands for no request.
    return std::exchange(impl_->context.menuRequest, 0);
}

std::size_t ScriptRunner::instanceCount() const
{
    return impl_->instances.size();
}

// Goes by the ending alone and is case-sensitive: "door.lua" is Lua and "door.ograph" a graph,
// while "Door", "door.LUA" and an empty text count as native.
ScriptRunner::Kind ScriptRunner::kindOf(std::string_view behaviour)
{
    if (behaviour.size() >= 4 && behaviour.ends_with(".lua")) {
        return Kind::Lua;
    }
    if (behaviour.size() >= 7 && behaviour.ends_with(".ograph")) {
        return Kind::Graph;
    }
    return Kind::Native;
}

} // namespace orvane
