// The registry's own rules: lookups, the category rule, the builders' defaults,
// and describe/field on a component type of the caller's.

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Registry.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::component_registry_tests {

// Checks the rules of the component registry itself: lookup by exact key, the category replaced on
// add, and what describe, field and withRange fill in. Gadget is a component made for these tests;
// its members cover each type a field value can hold, and its Mood member adds an enum that is
// read and written as an integer. The tests on the built-in registry depend on its present
// contents, while the others build descriptions of their own and use them on separate registries.
enum class Mood : std::int32_t { Calm = 0, Cross = 1 };

// The defaults are all different from zero, false or empty, so a getter that returned a blank
// value instead of the member would fail.
struct Gadget {
    bool enabled = true;
    std::int32_t count = 3;
    float weight = 2.5f;
    glm::vec3 tint{0.5f, 0.25f, 1.0f};
    std::string label = "gadget";
    Mood mood = Mood::Cross;
};

namespace {

TEST(ComponentRegistry, BuiltinIsOneObjectFromEveryThread)
{
    // The list gets its full size up front. Each thread keeps a reference to its own element,
    // which growing the vector would invalidate.
    std::vector<const ComponentRegistry*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = &ComponentRegistry::builtin(); });
    }
    // Joining first makes the reads below free of races with the threads' writes.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const ComponentRegistry* registry : seen) {
        EXPECT_EQ(registry, &ComponentRegistry::builtin());
    }
    const auto& components = ComponentRegistry::builtin().components();
    // The count and the two end keys are fixed here, so adding, removing or reordering built-in
    // components at the ends means updating this test.
    ASSERT_EQ(components.size(), 24u);
    EXPECT_EQ(components.front().key, "Transform");
    EXPECT_EQ(components.back().key, "Rotator");
}

// A key matches only as a whole and in its exact case. The display name, a prefix, the empty
// string and the C++ type name all find nothing, and the result is then null.
TEST(ComponentRegistry, FindMatchesKeysExactly)
{
    const ComponentRegistry& registry = ComponentRegistry::builtin();
    const ComponentDesc* renderer = registry.find("MeshRenderer");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->displayName, "Mesh Renderer");
    EXPECT_EQ(renderer->category, "Rendering");
    EXPECT_EQ(registry.find("meshrenderer"), nullptr);
    EXPECT_EQ(registry.find("Mesh Renderer"), nullptr);
    EXPECT_EQ(registry.find("MeshRender"), nullptr);
    EXPECT_EQ(registry.find(""), nullptr);
    EXPECT_EQ(registry.find("MeshRendererComponent"), nullptr);
    EXPECT_EQ(registry.find("Camera")->category, "Core");

    const ComponentDesc& transform = *registry.find("Transform");
    const FieldDesc* position = transform.findField("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->kind, FieldKind::Vec3);
    EXPECT_EQ(transform.findField("Position"), nullptr);
    EXPECT_EQ(transform.findField(""), nullptr);
    EXPECT_EQ(transform.findField("positio"), nullptr);
}

// The category is replaced only if it is exactly "Core" and the key is one the rule knows. Light
// with "Core" is stored under "Rendering", but Light with "Physics" or lower-case "core" stays as
// given, and so does the unknown key Lamp.
TEST(ComponentRegistry, AddAppliesTheCategoryRuleOnlyToCore)
{
    struct Case {
        const char* key;
        const char* category;
        const char* stored;
    };
    const Case cases[] = {
        {"Light", "Core", "Rendering"},     {"Light", "Physics", "Physics"},
        {"Lamp", "Core", "Core"},           {"Light", "core", "core"},
        {"light", "Core", "Core"},          {"Timeline", "Core", "Animation"},
        {"NavAgent", "Core", "Navigation"}, {"", "Core", "Core"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.category);
        ComponentRegistry registry;
        ComponentDesc desc;
        desc.key = c.key;
        desc.category = c.category;
        registry.add(std::move(desc));
        ASSERT_EQ(registry.components().size(), 1u);
        EXPECT_EQ(registry.components().front().category, c.stored);
    }
}

// add does not refuse a key it already holds. Both entries stay in the list, and find returns the
// one added earlier.
TEST(ComponentRegistry, DuplicateKeysAreKeptAndTheFirstIsFound)
{
    ComponentRegistry registry;
    registry.add(ComponentRegistry::describe<Gadget>("Gadget", "First"));
    registry.add(ComponentRegistry::describe<Gadget>("Gadget", "Second"));
    ASSERT_EQ(registry.components().size(), 2u);
    EXPECT_EQ(registry.find("Gadget")->displayName, "First");
}

TEST(ComponentRegistry, BuildersStartFromTheRecordDefaults)
{
    const FieldDesc plain;
    EXPECT_EQ(plain.key, "");
    EXPECT_EQ(plain.label, "");
    EXPECT_EQ(plain.kind, FieldKind::Float);
    // These literals are the lowest and highest finite floats, so a field without a range of its
    // own admits every finite number.
    EXPECT_EQ(plain.min, -3.4028235e38f);
    EXPECT_EQ(plain.max, 3.4028235e38f);
    EXPECT_EQ(plain.step, 0.1f);
    EXPECT_TRUE(plain.options.empty());
    // A plain record has no accessors and cannot be read or written through until field() supplies
    // them.
    EXPECT_FALSE(plain.get);
    EXPECT_FALSE(plain.set);

    const FieldDesc described = ComponentRegistry::field(&Gadget::mood, "mood", "Mood", FieldKind::Enum);
    EXPECT_EQ(described.key, "mood");
    EXPECT_EQ(described.label, "Mood");
    EXPECT_EQ(described.kind, FieldKind::Enum);
    EXPECT_EQ(described.min, plain.min);
    EXPECT_EQ(described.max, plain.max);
    EXPECT_EQ(described.step, plain.step);
    EXPECT_TRUE(described.options.empty());

    // withRange stores the bounds as given, without swapping a reversed pair or refusing a zero
    // step. Everything else, the accessors included, is carried over from the field passed in.
    const FieldDesc ranged = withRange(described, 5.0f, -5.0f, 0.0f);
    EXPECT_EQ(ranged.min, 5.0f);
    EXPECT_EQ(ranged.max, -5.0f);
    EXPECT_EQ(ranged.step, 0.0f);
    EXPECT_EQ(ranged.key, "mood");
    EXPECT_EQ(ranged.kind, FieldKind::Enum);
    EXPECT_TRUE(ranged.get && ranged.set);

    // describe supplies the has, add and remove functions but no fields; the caller appends those.
    const ComponentDesc component = ComponentRegistry::describe<Gadget>("Gadget", "Gadget");
    EXPECT_EQ(component.category, "Core");
    EXPECT_TRUE(component.addable);
    EXPECT_TRUE(component.removable);
    EXPECT_TRUE(component.fields.empty());
    EXPECT_TRUE(component.has && component.add && component.remove);
}

TEST(ComponentRegistry, FieldsOfEveryMemberTypeCarryTheirAlternative)
{
    using R = ComponentRegistry;
    const FieldDesc enabled = R::field(&Gadget::enabled, "enabled", "Enabled", FieldKind::Bool);
    const FieldDesc count = R::field(&Gadget::count, "count", "Count", FieldKind::Int);
    const FieldDesc weight = R::field(&Gadget::weight, "weight", "Weight", FieldKind::Float);
    // Color is a kind of its own, but its value is held as a vec3.
    const FieldDesc tint = R::field(&Gadget::tint, "tint", "Tint", FieldKind::Color);
    const FieldDesc label = R::field(&Gadget::label, "label", "Label", FieldKind::Text);
    const FieldDesc mood = R::field(&Gadget::mood, "mood", "Mood", FieldKind::Enum);

    Registry registry;
    const Entity entity = registry.create();
    // This add gives the component its member initialisers, which the getters below must return.
    R::describe<Gadget>("Gadget", "Gadget").add(registry, entity);

    EXPECT_EQ(enabled.get(registry, entity), FieldValue(true));
    EXPECT_EQ(count.get(registry, entity), FieldValue(std::int32_t{3}));
    EXPECT_EQ(weight.get(registry, entity), FieldValue(2.5f));
    EXPECT_EQ(tint.get(registry, entity), FieldValue(glm::vec3(0.5f, 0.25f, 1.0f)));
    EXPECT_EQ(label.get(registry, entity), FieldValue(std::string("gadget")));
    EXPECT_EQ(mood.get(registry, entity), FieldValue(std::int32_t{1}));

    enabled.set(registry, entity, FieldValue(false));
    count.set(registry, entity, FieldValue(std::int32_t{-9}));
    weight.set(registry, entity, FieldValue(-0.5f));
    tint.set(registry, entity, FieldValue(glm::vec3(1.0f, 2.0f, 3.0f)));
    label.set(registry, entity, FieldValue(std::string("renamed")));
    mood.set(registry, entity, FieldValue(std::int32_t{0}));

    // The reference stays in use across the sets that follow, so a converted value written by any
    // of them would show up through it.
    const Gadget& gadget = registry.get<Gadget>(entity);
    EXPECT_FALSE(gadget.enabled);
    EXPECT_EQ(gadget.count, -9);
    EXPECT_EQ(gadget.weight, -0.5f);
    EXPECT_EQ(gadget.tint, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(gadget.label, "renamed");
    EXPECT_EQ(gadget.mood, Mood::Calm);

    // Conversions between alternatives never happen, also where they would be exact.
    count.set(registry, entity, FieldValue(4.0f));
    count.set(registry, entity, FieldValue(true));
    weight.set(registry, entity, FieldValue(std::int32_t{4}));
    // 1.0 would convert exactly to Cross, so the mood staying Calm shows that the setter goes by
    // the type held and not by the number.
    mood.set(registry, entity, FieldValue(1.0f));
    enabled.set(registry, entity, FieldValue(std::int32_t{1}));
    EXPECT_EQ(gadget.count, -9);
    EXPECT_EQ(gadget.weight, -0.5f);
    EXPECT_EQ(gadget.mood, Mood::Calm);
    EXPECT_FALSE(gadget.enabled);
}

// A description holds no registry, so copies and moved ones work on whichever registry is passed
// to them.
TEST(ComponentRegistry, DescriptionsAreValuesThatServeAnyRegistry)
{
    const ComponentDesc original = ComponentRegistry::describe<Gadget>("Gadget", "Gadget");
    ComponentDesc copy = original;
    ComponentDesc moved = std::move(copy);
    FieldDesc weight = ComponentRegistry::field(&Gadget::weight, "weight", "Weight", FieldKind::Float);
    const FieldDesc weightCopy = weight;

    Registry first;
    Registry second;
    const Entity a = first.create();
    // This extra entity makes b the second of its registry while `first` has only one, so b names
    // nothing there and the last check can expect false.
    second.create();
    const Entity b = second.create();
    moved.add(first, a);
    original.add(second, b);
    // The value is set through the copy and read through the original, so both must reach the same
    // member.
    weightCopy.set(second, b, FieldValue(8.0f));
    EXPECT_EQ(weight.get(first, a), FieldValue(2.5f));
    EXPECT_EQ(weight.get(second, b), FieldValue(8.0f));
    EXPECT_TRUE(moved.has(first, a));
    EXPECT_FALSE(moved.has(first, b));
}

} // namespace
} // namespace orvane::component_registry_tests
