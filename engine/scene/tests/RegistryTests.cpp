/*
 * Checks the entity registry through its public calls: packed handles, per-type storages, type
 * identity and views. Most tests build a fresh Registry, create entities, emplace components, then
 * compare lookups or walks with an expectation kept beside them in a plain container. Components
 * usually carry a number tied to their entity, so a value handed out for the wrong entity shows up
 * as a mismatch. The view tests also change the registry from inside a walk, and one walks it from
 * several threads at once. The peer functions come from another library and share a registry with
 * the code here.
 */
#include <orvane/scene/Registry.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peer/PeerComponents.h"

namespace orvane::registry_tests {

// Both members default to zero, which is what an emplaceOrReplace without arguments is expected to
// leave behind.
struct Position {
    float x = 0.0f;
    float y = 0.0f;
};

struct Velocity {
    float dx = 0.0f;
    float dy = 0.0f;
};

// Non-negative values are used throughout, which lets the random test keep -1 in its model for an
// entity without a Tag.
struct Tag {
    int value = 0;
};

struct Scratch {
    int frames = 0;
};

// The unique_ptr makes this type movable but not copyable, so its storage has to refuse a
// type-erased copy.
struct MoveOnly {
    std::unique_ptr<int> value;
};

// Instantiated with array types whose spelled names begin alike, to show that the whole name
// counts towards a type's identity.
template <typename T>
struct Samples {
    T values;
};

} // namespace orvane::registry_tests

namespace orvane::registry_tests {
namespace {

// Collects what the view's iterator yields, not what each() yields. A multiset keeps duplicates,
// so an entity visited twice makes the comparison fail where a set would hide it.
std::multiset<std::uint32_t> visitedBy(const View<Position, Velocity>& view)
{
    std::multiset<std::uint32_t> seen;
    for (const Entity entity : view) {
        seen.insert(toIntegral(entity));
    }
    return seen;
}

TEST(EntityHandle, PacksIndexAndVersionAndRecognisesNull)
{
    const Entity entity = makeEntity(12345, 678);
    EXPECT_EQ(entityIndex(entity), 12345u);
    EXPECT_EQ(entityVersion(entity), 678u);
    EXPECT_EQ(sizeof(Entity), 4u);

    // Null is decided by the index bits alone.
    EXPECT_TRUE(isNull(makeEntity(kEntityIndexMask, 0)));
    EXPECT_TRUE(isNull(makeEntity(kEntityIndexMask, 77)));
    EXPECT_TRUE(makeEntity(kEntityIndexMask, 77) == nullEntity);
    // One below the mask is the largest index a real entity can have. Even with every version bit
    // set it is not null, because the version plays no part in the test.
    EXPECT_FALSE(isNull(makeEntity(kEntityIndexMask - 1, kEntityVersionMask)));
    EXPECT_TRUE(makeEntity(3, 0) != nullEntity);
    // Converted to an Entity, null has all 32 bits set, version bits included.
    EXPECT_EQ(toIntegral(Entity(nullEntity)), 0xffffffffu);
}

// Destroying an entity frees its index for the next create() under a different version. The old
// handle then shares an index with a live entity, and only the version keeps it from reaching that
// entity's components.
TEST(Registry, StaleHandleAfterIndexReuseIsInvalidAndHasNoComponents)
{
    Registry registry;
    const Entity stale = registry.create();
    registry.emplace<Tag>(stale, 1);
    ASSERT_TRUE(registry.destroy(stale));

    const Entity fresh = registry.create();
    registry.emplace<Tag>(fresh, 2);
    // The rest of the test means something only if both handles share an index, so a mismatch ends
    // it here.
    ASSERT_EQ(entityIndex(fresh), entityIndex(stale)) << "a freed index is reused";
    EXPECT_NE(entityVersion(fresh), entityVersion(stale));

    EXPECT_FALSE(registry.valid(stale));
    EXPECT_TRUE(registry.valid(fresh));
    EXPECT_FALSE(registry.allOf<Tag>(stale));
    EXPECT_EQ(registry.tryGet<Tag>(stale), nullptr);
    // remove() returns how many components it took away. The index does have a Tag at this point,
    // but it belongs to the fresh handle, so the count is zero and the value 2 survives below.
    EXPECT_EQ(registry.remove<Tag>(stale), 0u);
    EXPECT_FALSE(registry.destroy(stale));
    EXPECT_EQ(registry.get<Tag>(fresh).value, 2);
    EXPECT_EQ(registry.view<Tag>().sizeHint(), 1u);
}

TEST(Registry, DestroyRemovesEveryComponentAndInvalidHandlesAreIgnored)
{
    Registry registry;
    const Entity doomed = registry.create();
    const Entity kept = registry.create();
    registry.emplace<Position>(doomed, 1.0f, 2.0f);
    registry.emplace<Velocity>(doomed);
    registry.emplace<Tag>(doomed, 7);
    registry.emplace<Position>(kept, 3.0f, 4.0f);

    EXPECT_TRUE(registry.destroy(doomed));
    EXPECT_EQ(registry.entityCount(), 1u);
    // Three storages exist by now and doomed had a component in each. The walk asks every one of
    // them, so a storage that destroy() skipped is reported by its type name.
    registry.eachStorage(
        [&](const SparseSet& storage) { EXPECT_FALSE(storage.contains(doomed)) << storage.typeName(); });
    EXPECT_EQ(registry.get<Position>(kept).x, 3.0f);

    // Three ways for a handle to be bad: null, already destroyed, and an index that was never
    // handed out, since only two entities were created. All of them get a quiet false, zero or
    // nullptr, and the entity count stays put.
    for (const Entity bad : {Entity(nullEntity), doomed, makeEntity(500, 0)}) {
        EXPECT_FALSE(registry.valid(bad));
        EXPECT_FALSE(registry.destroy(bad));
        EXPECT_EQ(registry.remove<Position>(bad), 0u);
        EXPECT_EQ(registry.tryGet<Position>(bad), nullptr);
    }
    EXPECT_EQ(registry.entityCount(), 1u);
}

// Reads, removals and views on a type without a storage must behave as if it were empty. Creating
// one on lookup would change storageCount() and would not be possible through a const registry.
TEST(Registry, LookingUpAStorageNeverCreatesOne)
{
    Registry registry;
    const Entity entity = registry.create();
    // The const reference selects the const overloads, which are checked beside the others.
    const Registry& readOnly = registry;

    EXPECT_EQ(registry.storage<Position>(), nullptr);
    EXPECT_EQ(readOnly.storage<Position>(), nullptr);
    EXPECT_EQ(registry.tryGet<Position>(entity), nullptr);
    EXPECT_FALSE(readOnly.allOf<Position>(entity));
    EXPECT_FALSE((readOnly.anyOf<Position, Velocity>(entity)));
    EXPECT_EQ(registry.remove<Position>(entity), 0u);
    EXPECT_TRUE(registry.view<Position>().begin() == registry.view<Position>().end());
    EXPECT_EQ((readOnly.view<Position, Velocity>().sizeHint()), 0u);
    EXPECT_EQ(registry.findStorage(componentTypeKey<Position>()), nullptr);
    EXPECT_EQ(registry.storageCount(), 0u);

    registry.emplace<Velocity>(entity);
    EXPECT_EQ(registry.storageCount(), 1u);
    // One storage exists and the other does not. No entity can have both types, so the hint is 0
    // rather than Velocity's size of 1, and asking still adds no storage.
    EXPECT_EQ((registry.view<Position, Velocity>().sizeHint()), 0u);
    EXPECT_EQ(registry.storageCount(), 1u);
}

// Callers may hold a component's address while others are added. The addresses are recorded during
// the 10,000 emplaces and compared only afterwards, so any move along the way is caught; the value
// check shows that each address still holds its own entity's data.
TEST(Registry, ComponentAddressesStayPutWhileMoreAreAdded)
{
    Registry registry;
    std::vector<Entity> entities;
    std::vector<const Position*> addresses;
    for (int i = 0; i < 10'000; ++i) {
        const Entity entity = registry.create();
        entities.push_back(entity);
        addresses.push_back(&registry.emplace<Position>(entity, static_cast<float>(i), 0.0f));
    }
    for (std::size_t i = 0; i < entities.size(); ++i) {
        ASSERT_EQ(&registry.get<Position>(entities[i]), addresses[i]);
        ASSERT_EQ(addresses[i]->x, static_cast<float>(i));
    }
}

// Pages tile every entity index's position without gap or overlap, grow to their
// full size and hold each page's values side by side (a view walks them by pointer).
TEST(Registry, ComponentPagesTileThePositionsAndKeepEachPageContiguous)
{
    // The largest position that has to be covered lies in this page. For each page up to it, the
    // first and last positions must map back to the same page, and page sizes may not shrink from
    // one page to the next.
    const std::size_t lastPage = componentPageOf(kEntityIndexMask);
    for (std::size_t page = 0; page <= lastPage; ++page) {
        SCOPED_TRACE(page);
        const std::size_t begin = componentPageBegin(page);
        ASSERT_GT(componentPageSize(page), 0u);
        ASSERT_LE(componentPageSize(page), kComponentPageSize);
        ASSERT_EQ(componentPageOf(begin), page);
        ASSERT_EQ(componentPageOf(begin + componentPageSize(page) - 1), page);
        if (page > 0) {
            ASSERT_GE(componentPageSize(page), componentPageSize(page - 1));
        }
    }
    EXPECT_EQ(componentPageSize(lastPage), kComponentPageSize);

    ComponentStorage<Position> storage;
    // Filling runs three positions into the page after the growing ones and the first one that
    // follows them, so small and full-sized pages are both checked.
    const std::size_t count = componentPageBegin(kGrowingComponentPages + 1) + 3;
    // The storage is used without a registry, so the handles are made by hand. Values are appended
    // in order, which puts the entity with index i at position i.
    for (std::size_t i = 0; i < count; ++i) {
        storage.emplace(makeEntity(static_cast<std::uint32_t>(i), 0), static_cast<float>(i), 0.0f);
    }
    for (std::size_t page = 0; componentPageBegin(page) < count; ++page) {
        const std::size_t begin = componentPageBegin(page);
        // The last page is not filled to its end, so min() stops the loop at the last position
        // that holds a value.
        for (std::size_t position = begin; position < std::min(count, begin + componentPageSize(page)); ++position) {
            ASSERT_EQ(&storage.valueAt(position), storage.pageAt(page) + (position - begin)) << position;
        }
    }
}

// Random creates, destroys, emplaces and removes against a plain model.
TEST(Registry, AgreesWithAModelUnderRandomChanges)
{
    Registry registry;
    std::map<std::uint32_t, int> model; // live entity -> Tag value, or -1 without one
    std::vector<Entity> everCreated;
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(1234);

    for (int step = 0; step < 20'000; ++step) {
        const int action = static_cast<int>(random() % 4);
        // An empty model forces a create, since there is nothing to pick and the modulo by
        // model.size() below would divide by zero.
        if (action == 0 || model.empty()) {
            const Entity entity = registry.create();
            // An index may come back after a destroy, but the complete handle must differ from
            // that of every live entity.
            ASSERT_FALSE(model.contains(toIntegral(entity)));
            model[toIntegral(entity)] = -1;
            everCreated.push_back(entity);
            continue;
        }
        auto picked = model.begin();
        std::advance(picked, random() % model.size());
        const Entity entity{picked->first};
        if (action == 1) {
            registry.destroy(entity);
            // The model forgets the entity while everCreated keeps its handle, so the final loop
            // also tests handles that have gone stale.
            model.erase(picked);
        } else if (action == 2) {
            registry.emplaceOrReplace<Tag>(entity, step);
            picked->second = step;
        } else {
            // Steps count from 0, so any value of at least 0 in the model means a Tag is present
            // and exactly one component should go. With -1 there is none, and the call returns 0.
            EXPECT_EQ(registry.remove<Tag>(entity), picked->second >= 0 ? 1u : 0u);
            picked->second = -1;
        }
    }

    ASSERT_EQ(registry.entityCount(), model.size());
    for (const Entity entity : everCreated) {
        const auto found = model.find(toIntegral(entity));
        const bool live = found != model.end();
        ASSERT_EQ(registry.valid(entity), live);
        const Tag* tag = registry.tryGet<Tag>(entity);
        if (live && found->second >= 0) {
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->value, found->second);
        } else {
            EXPECT_EQ(tag, nullptr);
        }
    }
    // The loop above went from handles to tags; this goes from the view back to the model.
    // model.at() throws for an entity that is not live, and the count shows that no tagged entity
    // was left out.
    std::size_t tagged = 0;
    registry.view<const Tag>().each([&](Entity entity, const Tag& tag) {
        EXPECT_EQ(model.at(toIntegral(entity)), tag.value);
        ++tagged;
    });
    EXPECT_EQ(tagged, static_cast<std::size_t>(std::count_if(model.begin(), model.end(),
                                                             [](const auto& entry) { return entry.second >= 0; })));
}

TEST(Registry, EmplaceOrReplaceAndReplaceSwapTheWholeValue)
{
    Registry registry;
    const Entity entity = registry.create();
    registry.emplaceOrReplace<Position>(entity, 1.0f, 2.0f);
    // Without arguments the new value is built from the defaults, so the earlier 1 and 2 must both
    // be gone. Replacing means a whole new value, not an update of the members that were passed.
    registry.emplaceOrReplace<Position>(entity);
    EXPECT_EQ(registry.get<Position>(entity).x, 0.0f);
    EXPECT_EQ(registry.get<Position>(entity).y, 0.0f);

    registry.replace<Position>(entity, 5.0f, 6.0f);
    registry.emplace<Velocity>(entity, 7.0f, 8.0f);
    auto [position, velocity] = registry.get<Position, Velocity>(entity);
    EXPECT_EQ(position.y, 6.0f);
    EXPECT_EQ(velocity.dx, 7.0f);
    // Three types are asked for and the entity has two of them, so the count is 2. Tag has no
    // storage at all here, and that is not an error.
    EXPECT_EQ((registry.remove<Position, Velocity, Tag>(entity)), 2u);
    EXPECT_FALSE((registry.anyOf<Position, Velocity>(entity)));
}

// Clearing empties the storages but does not discard them, so storage<Tag>() still returns a
// pointer. Entities created afterwards may get old indices, yet handles from before stay invalid
// and no old Tag shows through.
TEST(Registry, ClearInvalidatesEveryHandleAndKeepsTheStorages)
{
    Registry registry;
    std::vector<Entity> before;
    for (int i = 0; i < 5; ++i) {
        before.push_back(registry.create());
        registry.emplace<Tag>(before.back(), i);
    }
    registry.clear();
    EXPECT_EQ(registry.entityCount(), 0u);
    ASSERT_NE(registry.storage<Tag>(), nullptr);
    EXPECT_TRUE(registry.storage<Tag>()->empty());
    for (const Entity entity : before) {
        EXPECT_FALSE(registry.valid(entity));
    }
    const Entity after = registry.create();
    EXPECT_TRUE(registry.valid(after));
    EXPECT_FALSE(registry.allOf<Tag>(after));
}

// The index equal to kEntityIndexMask is reserved for null, which leaves indices 0 to
// kEntityIndexMask - 1. The loop uses up all of them; the next create() reports exhaustion with a
// null handle and does not add to the entity count.
TEST(Registry, RunsOutOfIndicesWithANullHandle)
{
    Registry registry;
    Entity some = nullEntity;
    for (std::uint32_t i = 0; i < kEntityIndexMask; ++i) {
        const Entity entity = registry.create();
        ASSERT_FALSE(isNull(entity));
        // Any entity would do. One from the middle of the run shows that the freed index is really
        // found again and is not just the last one handed out.
        if (i == 42) {
            some = entity;
        }
    }
    EXPECT_TRUE(isNull(registry.create()));
    EXPECT_EQ(registry.entityCount(), kEntityIndexMask);

    ASSERT_TRUE(registry.destroy(some));
    const Entity reused = registry.create();
    EXPECT_FALSE(isNull(reused));
    EXPECT_EQ(entityIndex(reused), entityIndex(some)) << "the only free index";
}

TEST(ComponentType, NamesAreSpelledOutAndKeysDiffer)
{
    EXPECT_EQ(componentTypeName<Position>(), "orvane::registry_tests::Position");
    EXPECT_EQ(componentTypeName<peer::Health>(), "orvane::peer::Health");
    EXPECT_NE(componentTypeKey<Position>(), componentTypeKey<Velocity>());
    // The key is the hash of the fully qualified name and can be computed at compile time, so it
    // depends on nothing that happens at run time.
    static_assert(componentTypeKey<Position>() == fnv1a("orvane::registry_tests::Position"));
}

TEST(ComponentType, ArrayTypesThatShareAPrefixGetTheirOwnStorages)
{
    using Small = Samples<char[1]>;
    using Large = Samples<char[1][4096]>;
    // g++ writes a space before an array's bounds, clang does not.
#if defined(__clang__)
    EXPECT_EQ(componentTypeName<Small>(), "orvane::registry_tests::Samples<char[1]>");
    EXPECT_EQ(componentTypeName<Large>(), "orvane::registry_tests::Samples<char[1][4096]>");
#else
    EXPECT_EQ(componentTypeName<Small>(), "orvane::registry_tests::Samples<char [1]>");
    EXPECT_EQ(componentTypeName<Large>(), "orvane::registry_tests::Samples<char [1][4096]>");
#endif

    Registry registry;
    const Entity entity = registry.create();
    registry.emplace<Small>(entity);
    // Small has a storage and Large does not. If the name were cut at the shared prefix, both
    // would have one key and this lookup would return a Small read as a Large.
    EXPECT_EQ(registry.tryGet<Large>(entity), nullptr);
    EXPECT_EQ(registry.storage<Large>(), nullptr);
    registry.emplace<Large>(entity);
    EXPECT_EQ(registry.storageCount(), 2u);
    // The two pointers have different types, so they are compared as plain addresses.
    EXPECT_NE(static_cast<void*>(registry.storage<Small>()), static_cast<void*>(registry.storage<Large>()));
}

TEST(ComponentType, SpellingsSharedByOtherTypesAreRefused)
{
    // A type's key comes from its name, so the name must mean one type in the whole program. Local
    // types, lambdas, unnamed types and members of an anonymous namespace can be spelled alike in
    // two source files and are refused. Parentheses alone are no reason to refuse: "Outer<void
    // (*)(int)>::Inner" has them in a function pointer argument, while in "main()::Health" they
    // belong to the function enclosing the type.
    struct Case {
        std::string_view name;
        bool unique;
    };
    // g++ and clang spellings; the compile-time refusal itself is tested by compiling.
    const Case cases[] = {
        {"orvane::Samples<char [1][4096]>", true},
        {"Outer<void (*)(int)>::Inner", true},
        {"Samples<int (ns::S::*)() const>", true},
        {"main()::Health", false},
        {"ns::S::update() const::Local", false},
        {"Samples<main()::Health>", false},
        {"main()::<lambda()>", false},
        {"(lambda at Game.cpp:10:12)", false},
        {"{anonymous}::Health", false},
        {"(anonymous namespace)::Health", false},
        {"main()::<unnamed struct>", false},
        {"(unnamed struct at Game.cpp:3:1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::isProgramWideUnique(c.name), c.unique);
    }
}

TEST(ComponentType, AKeyCollisionIsAnErrorNotASharedStorage)
{
    Registry registry;
    registry.emplace<Position>(registry.create());
    // The key finds the storage and the name confirms it. The name is compared by its characters,
    // since the copy below lives at another address and must still match.
    const std::uint64_t key = componentTypeKey<Position>();
    EXPECT_EQ(registry.findStorage(key, componentTypeName<Position>()), registry.storage<Position>());
    // The same name spelled in another buffer, as another library would pass it.
    const std::string copy(componentTypeName<Position>());
    EXPECT_EQ(registry.findStorage(key, copy), registry.storage<Position>());
    // Same key, different name: returning the storage would hand one type's memory to another, so
    // the lookup throws. The message has to quote both names, the stored type's first, for the
    // clash to be traceable.
    try {
        registry.findStorage(key, "orvane::registry_tests::Impostor");
        FAIL() << "a different name under the same key was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what())
                      .find("'orvane::registry_tests::Position' and "
                            "'orvane::registry_tests::Impostor'"),
                  std::string::npos)
            << error.what();
    }
}

// Each library has its own instantiation of the component templates, so identity cannot rest on
// the address of something inside them. Components are passed in both directions to show that the
// two sides reach the same storage.
TEST(ComponentType, IdentityAgreesAcrossSharedLibraries)
{
    Registry registry;
    const Entity entity = registry.create();

    // Stored by the peer library, read here.
    peer::giveHealth(registry, entity, 42);
    ASSERT_TRUE(registry.allOf<peer::Health>(entity));
    EXPECT_EQ(registry.get<peer::Health>(entity).points, 42);

    // Stored here, read by the peer library.
    registry.emplace<peer::Label>(entity, "crate");
    const std::string* label = peer::labelOf(registry, entity);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(*label, "crate");
    EXPECT_EQ(peer::labelStorage(registry), registry.storage<peer::Label>());
    // Health and Label make two. A library that failed to recognise the other's type would have
    // added a storage of its own.
    EXPECT_EQ(registry.storageCount(), 2u);

    registry.get<peer::Health>(entity).points = 7;
    EXPECT_EQ(peer::healthOf(registry, entity), 7);
    registry.remove<peer::Health>(entity);
    // healthOf() answers -1 for an entity without Health, so the removal made here is visible to
    // the peer.
    EXPECT_EQ(peer::healthOf(registry, entity), -1);
}

TEST(View, VisitsExactlyTheEntitiesThatHaveEveryType)
{
    Registry registry;
    std::multiset<std::uint32_t> expected;
    // Of 300 entities, 150 get a Position, 100 a Velocity and 50, those divisible by 6, get both.
    for (int i = 0; i < 300; ++i) {
        const Entity entity = registry.create();
        if (i % 2 == 0) {
            registry.emplace<Position>(entity, static_cast<float>(i), 0.0f);
        }
        if (i % 3 == 0) {
            registry.emplace<Velocity>(entity, static_cast<float>(i), 0.0f);
        }
        if (i % 6 == 0) {
            expected.insert(toIntegral(entity));
        }
    }
    const auto view = registry.view<Position, Velocity>();
    EXPECT_EQ(visitedBy(view), expected);
    // The hint is an upper bound taken from the smallest storage: Velocity's 100, although only 50
    // entities match.
    EXPECT_EQ(view.sizeHint(), 100u) << "the smallest storage leads";

    std::size_t visits = 0;
    view.each([&](Entity entity, Position& position, Velocity& velocity) {
        EXPECT_TRUE(expected.contains(toIntegral(entity)));
        EXPECT_EQ(position.x, velocity.dx) << "both values belong to the visited entity";
        EXPECT_EQ(&view.get<Position>(entity), &position);
        ++visits;
    });
    EXPECT_EQ(visits, expected.size());

    const Registry& readOnly = registry;
    std::size_t readOnlyVisits = 0;
    // A callback may leave out the entity, and a view of a const registry hands out const
    // components.
    readOnly.view<Position, Velocity>().each([&](const Position&, const Velocity&) { ++readOnlyVisits; });
    EXPECT_EQ(readOnlyVisits, expected.size());
}

// A walk may take the current entity out of the view and add new ones. Every original must still
// be visited once, and the additions must wait for a later walk.
TEST(View, WalkSurvivesRemovingTheCurrentEntityAndAddingOthers)
{
    Registry registry;
    std::set<std::uint32_t> all;
    for (int i = 0; i < 100; ++i) {
        const Entity entity = registry.create();
        registry.emplace<Position>(entity);
        registry.emplace<Velocity>(entity);
        all.insert(toIntegral(entity));
    }
    std::multiset<std::uint32_t> seen;
    registry.view<Position, Velocity>().each([&](Entity entity) {
        seen.insert(toIntegral(entity));
        // Both branches end the entity's membership in the view, one by destroying it and one by
        // dropping a single component. After a destroy, create() may return the same index under a
        // new version, which counts as a different entity in seen.
        if (toIntegral(entity) % 2 == 0) {
            registry.destroy(entity);
        } else {
            registry.remove<Velocity>(entity);
        }
        const Entity added = registry.create();
        registry.emplace<Position>(added);
        registry.emplace<Velocity>(added);
    });
    EXPECT_EQ(seen, std::multiset<std::uint32_t>(all.begin(), all.end())) << "every original entity exactly once";

    std::size_t rangeVisits = 0;
    auto view = registry.view<Position, Velocity>();
    // The same promise for the iterator: it must still advance after the component it stands on
    // has been removed. Each of the first walk's 100 visits added one entity, so 100 remain to be
    // seen.
    for (auto it = view.begin(); it != view.end(); ++it) {
        registry.remove<Position>(*it);
        ++rangeVisits;
    }
    EXPECT_EQ(rangeVisits, 100u) << "the entities added during the first walk";
    EXPECT_TRUE((registry.view<Position, Velocity>().begin() == registry.view<Position, Velocity>().end()));
}

// Enough entities for several component pages and several of the blocks in which a
// walk compares storages.
constexpr int kManyEntities = 40'000;

// Storages filled together line up; removals and late additions move some entities
// out of line. Whatever the layout, each() visits what the iterator visits, in the
// same order, with the components of the visited entity.
TEST(View, EachAgreesWithTheIteratorWhetherStoragesLineUpOrNot)
{
    Registry registry;
    std::vector<Entity> entities;
    for (int i = 0; i < kManyEntities; ++i) {
        const Entity entity = registry.create();
        entities.push_back(entity);
        registry.emplace<Position>(entity, static_cast<float>(i), 0.0f);
        registry.emplace<Velocity>(entity, static_cast<float>(i), 0.0f);
        // Tag is the smallest storage and leads the three-type view. It does not line up with the
        // others: its position 2 holds entity 6, where Position has entity 2.
        if (i % 3 == 0) {
            registry.emplace<Tag>(entity, i);
        }
    }
    // Runs both views through the iterator and through each(), and compares the order as well as
    // the set of entities. The lambda returns a count, so its own checks use EXPECT; the ASSERT
    // macros need a function returning void, which the inner callbacks are.
    const auto check = [&registry](const char* layout) {
        SCOPED_TRACE(layout);
        const auto view = registry.view<Position, const Velocity>();
        const std::vector<Entity> iterated(view.begin(), view.end());
        std::vector<Entity> walked;
        view.each([&](Entity entity, Position& position, const Velocity& velocity) {
            walked.push_back(entity);
            ASSERT_EQ(position.x, velocity.dx) << toIntegral(entity);
            ASSERT_EQ(&position, &registry.get<Position>(entity));
        });
        EXPECT_EQ(walked, iterated);

        const auto tagged = registry.view<const Tag, Position, const Velocity>();
        const std::vector<Entity> taggedIterated(tagged.begin(), tagged.end());
        std::vector<Entity> taggedWalked;
        tagged.each([&](Entity entity, const Tag& tag, Position& position, const Velocity& velocity) {
            taggedWalked.push_back(entity);
            ASSERT_EQ(static_cast<float>(tag.value), position.x);
            ASSERT_EQ(position.x, velocity.dx);
        });
        EXPECT_EQ(taggedWalked, taggedIterated);
        return walked.size();
    };

    EXPECT_EQ(check("lined up"), static_cast<std::size_t>(kManyEntities));

    // Two velocities of the second page move to the end and the last two take their
    // places: Position still leads and has not changed, but its storages no longer
    // line up there, whatever the earlier walks found.
    for (const int i : {20'000, 20'001}) {
        // Entity 39,999's velocity fills position 20,000 and entity 39,998's fills 20,001. Adding
        // the two back puts them at 39,998 and 39,999. Both removals come first, so that neither
        // re-added velocity is itself moved by the second one.
        registry.remove<Velocity>(entities[i]);
    }
    for (const int i : {20'000, 20'001}) {
        registry.emplace<Velocity>(entities[i], static_cast<float>(i), 0.0f);
    }
    EXPECT_EQ(check("reordered, same sizes"), static_cast<std::size_t>(kManyEntities));

    // Swap-removals in the middle of the second page, re-added at the end.
    for (int i = 20'000; i < 20'300; ++i) {
        registry.remove<Velocity>(entities[i]);
    }
    for (int i = 20'000; i < 20'300; i += 2) {
        registry.emplace<Velocity>(entities[i], static_cast<float>(i), 0.0f);
    }
    // 300 velocities were removed and every second one came back, so 150 entities no longer match.
    EXPECT_EQ(check("partly out of line"), static_cast<std::size_t>(kManyEntities - 150));

    // Velocity becomes the smaller storage and leads.
    for (int i = 0; i < kManyEntities; i += 5) {
        // Some of these lost their Velocity above and did not get it back, such as entity 20,005;
        // removing it again does nothing.
        registry.remove<Velocity>(entities[i]);
    }
    check("other lead");
}

// Walks remember which pages line up; walks of one registry from several threads at
// once read and record those findings concurrently (run under ThreadSanitizer too).
TEST(View, ConcurrentWalksAgree)
{
    Registry registry;
    double expected = 0.0;
    for (int i = 0; i < kManyEntities; ++i) {
        const Entity entity = registry.create();
        registry.emplace<Position>(entity, static_cast<float>(i), 0.0f);
        registry.emplace<Velocity>(entity, static_cast<float>(i), 0.0f);
        if (i % 2 == 0) {
            registry.emplace<Tag>(entity, i);
        }
        // The sum stays below 800 million and every i is exact as a float, so adding in double
        // loses nothing and the threads can compare with ==.
        expected += i;
    }
    const Registry& shared = registry;
    std::vector<std::thread> walkers;
    // One counter per thread, so no two threads write to the same int. The vector keeps its size
    // while they run, which keeps the captured references valid.
    std::vector<int> failures(4, 0);
    for (int& failed : failures) {
        walkers.emplace_back([&shared, &failed, expected] {
            // Later rounds meet what earlier rounds, or other threads, have already recorded about
            // the pages.
            for (int round = 0; round < 3; ++round) {
                double sum = 0.0;
                shared.view<Position, Velocity>().each([&](const Position& position, const Velocity& velocity) {
                    failed += position.x == velocity.dx ? 0 : 1;
                    sum += position.x;
                });
                shared.view<Tag, Position, Velocity>().each(
                    [&](const Tag& tag, const Position& position, const Velocity& velocity) {
                        failed += static_cast<float>(tag.value) == position.x && position.x == velocity.dx ? 0 : 1;
                    });
                failed += sum == expected ? 0 : 1;
            }
        });
    }
    // Joining comes before the counters are read; until then a walker may still be writing to its
    // own.
    for (std::thread& walker : walkers) {
        walker.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(View, LongWalkSurvivesRemovingTheCurrentEntityAndAddingOthers)
{
    Registry registry;
    for (int i = 0; i < kManyEntities; ++i) {
        const Entity entity = registry.create();
        registry.emplace<Position>(entity, static_cast<float>(i), 0.0f);
        registry.emplace<Velocity>(entity, static_cast<float>(i), 0.0f);
    }
    std::set<std::uint32_t> seen;
    int step = 0;
    registry.view<Position, Velocity>().each([&](Entity entity, Position& position, Velocity& velocity) {
        // insert() reports false for a handle already present, so a repeated visit fails at once,
        // at the entity concerned.
        ASSERT_TRUE(seen.insert(toIntegral(entity)).second) << "visited twice";
        ASSERT_EQ(position.x, velocity.dx);
        // Three ways to leave the view, in turn. With the entity added after each, a destroy
        // leaves both storages at their old size, while removing just the Velocity leaves Position
        // one larger, so the walk meets changed contents both with and without a change of size.
        switch (step++ % 3) {
        case 0:
            registry.destroy(entity);
            break;
        case 1:
            registry.remove<Velocity>(entity);
            break;
        default:
            registry.remove<Position>(entity);
        }
        const Entity added = registry.create();
        registry.emplace<Position>(added, -1.0f, 0.0f);
        registry.emplace<Velocity>(added, -1.0f, 0.0f);
    });
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kManyEntities))
        << "every original entity, none added during the walk";
}

// Removing the current entity's component moves the storage's last one into its
// place. Here that last one always belongs to the entity visited next, so a walk
// that looked positions up ahead must look them up again. Adding a component right
// after keeps the storage's size, so the size alone cannot tell.
TEST(View, WalkFollowsComponentsMovedByRemovingTheCurrentOnes)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "remove");
        Registry registry;
        std::vector<Entity> moving; // in the order the walk visits them
        for (int i = 0; i < 200; ++i) {
            const Entity entity = registry.create();
            // The 100 even entities get a Velocity and the odd ones a filler Position. Position
            // ends up with 200 values, so Velocity is the smaller storage and sets the order of
            // the walk.
            if (i % 2 == 0) {
                registry.emplace<Velocity>(entity, static_cast<float>(i), 0.0f);
                // Inserting at the front reverses creation order, because the walk starts from the
                // storage's last entity: 198 first, then 196, down to 0.
                moving.insert(moving.begin(), entity);
            } else {
                registry.emplace<Position>(entity, -1.0f, 0.0f);
            }
        }
        // Positions: the first visited, then the others from the last visited on.
        registry.emplace<Position>(moving.front(), registry.get<Velocity>(moving.front()).dx, 0.0f);
        // The loop stops before moving.front(), which already has its Position. Entity 198 is then
        // at position 100 and entities 0, 2 up to 196 follow at 101 to 199. Removing 198's
        // Position during the first visit therefore moves 196's, the next to be visited, from 199
        // to 100.
        for (auto it = moving.rbegin(); it + 1 != moving.rend(); ++it) {
            registry.emplace<Position>(*it, registry.get<Velocity>(*it).dx, 0.0f);
        }

        std::vector<Entity> visited;
        registry.view<Position, Velocity>().each([&](Entity entity, Position& position, Velocity& velocity) {
            visited.push_back(entity);
            ASSERT_EQ(position.x, velocity.dx) << toIntegral(entity);
            ASSERT_EQ(&position, &registry.get<Position>(entity));
            if (destroy) {
                registry.destroy(entity);
            } else {
                registry.remove<Position>(entity);
            }
            // Brings the storage back to 200 values. The -2 matches no velocity, so a position
            // looked up before the removal and used after it would fail the comparison above.
            registry.emplace<Position>(registry.create(), -2.0f, 0.0f);
        });
        EXPECT_EQ(visited, moving);
    }
}

// eachStorage() reaches storages without knowing their component types. The first emplace of a
// type creates its storage, so the expected order is that of the emplaces on source, not of the
// declarations.
TEST(StorageWalk, FollowsCreationOrderAndCopiesTypeErased)
{
    Registry registry;
    const Entity source = registry.create();
    const Entity target = registry.create();
    registry.emplace<Velocity>(source, 1.0f, 2.0f);
    registry.emplace<Scratch>(source, 9);
    registry.emplace<MoveOnly>(source, std::make_unique<int>(3));
    registry.emplace<Position>(source, 4.0f, 5.0f);
    registry.emplace<Position>(target, 6.0f, 7.0f);

    std::vector<std::string_view> names;
    std::vector<bool> copied;
    registry.eachStorage([&](SparseSet& storage) {
        names.push_back(storage.typeName());
        // copyComponent() returns whether it copied. Target starts with a Position only, so
        // Velocity and Scratch are added to it; the storages already exist, so the walk does not
        // gain new ones.
        copied.push_back(storage.copyComponent(source, target));
    });
    EXPECT_EQ(names,
              (std::vector<std::string_view>{"orvane::registry_tests::Velocity", "orvane::registry_tests::Scratch",
                                             "orvane::registry_tests::MoveOnly", "orvane::registry_tests::Position"}));
    // Move-only values cannot be copied; a target's existing value is kept.
    EXPECT_EQ(copied, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(registry.get<Velocity>(target).dy, 2.0f);
    EXPECT_EQ(registry.get<Position>(target).x, 6.0f);

    // The storage itself can tell that its type is not copyable, without an attempt to copy.
    EXPECT_FALSE(registry.storage<MoveOnly>()->copyable());
}

} // namespace
} // namespace orvane::registry_tests
