/*
 * Checks the helper that keeps per-entity records in step with one component type in a registry. A
 * pass has two halves: dropStale() removes records whose component is gone or judged stale, and
 * addMissing() reports components without a record. The tests change the registry between passes
 * and compare the entities handed to the callbacks.
 */
#include <orvane/scene/SceneMirror.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::mirror_tests {

// The version stands for any setting whose change makes a record out of date.
struct Emitter {
    int version = 0;
};

struct Other {};

} // namespace orvane::mirror_tests

namespace orvane::mirror_tests {
namespace {

// What a service would keep per emitter: the version it was built from.
struct Record {
    int builtFrom = 0;
};

// The usual pass: drop what is gone or stale, then build what is new.
void sync(Registry& registry, std::unordered_map<Entity, Record>& records, std::vector<Entity>& released,
          std::vector<Entity>& built)
{
    // Dropping comes first, so that a changed emitter has lost its record by the time addMissing()
    // looks and is rebuilt in the same pass. In the other order it would be released and stay
    // without a record until the next pass.
    const SceneMirror<Emitter> mirror(registry);
    mirror.dropStale(
        records,
        [](Entity, const Emitter& emitter, const Record& record) { return emitter.version != record.builtFrom; },
        [&](Entity entity, Record&) { released.push_back(entity); });
    // The callback inserts the new record itself.
    mirror.addMissing(records, [&](Entity entity, const Emitter& emitter) {
        built.push_back(entity);
        records.emplace(entity, Record{emitter.version});
    });
}

TEST(SceneMirror, DropsWhatIsGoneOrStaleAndBuildsWhatIsNew)
{
    Registry registry;
    const Entity kept = registry.create();
    const Entity destroyed = registry.create();
    const Entity stripped = registry.create();
    const Entity changed = registry.create();
    for (const Entity entity : {kept, destroyed, stripped, changed}) {
        registry.emplace<Emitter>(entity);
    }
    std::unordered_map<Entity, Record> records;
    std::vector<Entity> released;
    std::vector<Entity> built;
    sync(registry, records, released, built);
    EXPECT_EQ(built.size(), 4u);
    EXPECT_TRUE(released.empty());

    // Three reasons to drop a record: the entity is gone, only its component is gone, or the
    // component no longer matches what the record was built from.
    registry.destroy(destroyed);
    registry.remove<Emitter>(stripped);
    registry.get<Emitter>(changed).version = 1;
    // The destroyed entity's index comes back under a new handle: a new record, never the old one.
    const Entity reused = registry.create();
    registry.emplace<Emitter>(reused);
    const Entity plain = registry.create();
    registry.emplace<Other>(plain);
    released.clear();
    built.clear();
    sync(registry, records, released, built);

    // Multisets ignore the order of the callbacks but still catch an entity reported twice. The
    // changed emitter is in both lists, and kept is in neither.
    EXPECT_EQ(std::multiset<Entity>(released.begin(), released.end()),
              (std::multiset<Entity>{destroyed, stripped, changed}));
    EXPECT_EQ(std::multiset<Entity>(built.begin(), built.end()), (std::multiset<Entity>{changed, reused}));
    // The records left are those of kept, changed and reused; plain has no Emitter and gets none.
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(records.at(changed).builtFrom, 1);
    EXPECT_FALSE(records.contains(destroyed));

    released.clear();
    built.clear();
    // With nothing changed since the last pass, another one must do no work.
    sync(registry, records, released, built);
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(built.empty());
}

TEST(SceneMirror, WalksNewComponentsInTheViewsOrderAndRefreshesTheRest)
{
    Registry registry;
    std::map<Entity, int> records;
    std::vector<Entity> entities;
    for (int i = 0; i < 4; ++i) {
        entities.push_back(registry.create());
        registry.emplace<Emitter>(entities.back(), Emitter{i});
    }
    // This record holds 0 while its emitter has version 1. It is present, so addMissing() passes
    // it to the second callback, which updates it in place.
    records.emplace(entities[1], 0);
    std::vector<Entity> walked;
    std::vector<Entity> refreshed;
    const SceneMirror<Emitter> mirror(registry);
    mirror.addMissing(
        records, [&](Entity entity, const Emitter&) { walked.push_back(entity); },
        [&](Entity entity, const Emitter& emitter, int& record) {
            refreshed.push_back(entity);
            record = emitter.version;
        });

    std::vector<Entity> viewOrder;
    for (const Entity entity : registry.view<Emitter>()) {
        viewOrder.push_back(entity);
    }
    // The entity that already had a record goes to the refresh callback, so it is taken out of the
    // expected order.
    std::erase(viewOrder, entities[1]);
    EXPECT_EQ(walked, viewOrder);
    EXPECT_EQ(refreshed, std::vector<Entity>{entities[1]});
    EXPECT_EQ(records.at(entities[1]), 1);
}

// No Emitter was ever added, so the type has no storage. The entity is live, but its record must
// go all the same.
TEST(SceneMirror, AComponentTypeWithoutStorageDropsEveryRecord)
{
    Registry registry;
    const Entity entity = registry.create();
    std::map<Entity, int> records{{entity, 7}};
    const SceneMirror<Emitter> mirror(registry);
    EXPECT_EQ(mirror.componentOf(entity), nullptr);
    int released = 0;
    // Without a staleness test, a missing component is the reason to drop. Summing the values
    // shows that the callback received the record, 7, before it was erased.
    mirror.dropStale(records, [&](Entity, int value) { released += value; });
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(released, 7);
    mirror.addMissing(records, [](Entity, const Emitter&) { FAIL() << "nothing to build"; });
}

} // namespace
} // namespace orvane::mirror_tests
