// valueFitsField: what readers of outside input accept before they call a setter.

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/FieldDesc.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::field_fit_tests {
namespace {

// Tests valueFitsField, the check that decides whether a value may be passed to a field's setter.
// The first test runs a table of values against descriptions built by the two helpers, which leave
// get and set empty, so the answer has to come from the kind, the range and the options alone. The
// second test applies the same check to the built-in components and their default values.
FieldDesc described(FieldKind kind, float min, float max, std::vector<std::string> options = {})
{
    FieldDesc field;
    field.kind = kind;
    field.min = min;
    field.max = max;
    field.options = std::move(options);
    return field;
}

// Keeps the default range, which spans all finite floats, and an empty option list.
FieldDesc unbounded(FieldKind kind)
{
    FieldDesc field;
    field.kind = kind;
    return field;
}

TEST(FieldValueFit, TellsWhetherAValueLiesInsideItsDescription)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float highest = std::numeric_limits<float>::max();
    const FieldDesc angle = described(FieldKind::Float, 1.0f, 89.0f);
    const FieldDesc count = described(FieldKind::Int, 0.0f, 200000.0f);
    const FieldDesc index = described(FieldKind::Int, -1.0f, 1000000.0f);
    // The lower bound is above zero, so a vector with a single zero axis must be refused.
    const FieldDesc size = described(FieldKind::Vec3, 0.001f, 100000.0f);
    const FieldDesc color = unbounded(FieldKind::Color);
    const FieldDesc offset = unbounded(FieldKind::Vec3);
    const FieldDesc freeFloat = unbounded(FieldKind::Float);
    const FieldDesc freeInt = unbounded(FieldKind::Int);
    // The range is left wide open so that only the option list can refuse a choice. With three
    // options, 0 to 2 fit, while 3 and -1 do not.
    const FieldDesc typed =
        described(FieldKind::Enum, std::numeric_limits<float>::lowest(), highest, {"Directional", "Point", "Spot"});
    const FieldDesc noOptions = unbounded(FieldKind::Enum);
    const FieldDesc flag = unbounded(FieldKind::Bool);
    const FieldDesc text = unbounded(FieldKind::Text);
    const FieldDesc asset = unbounded(FieldKind::Asset);
    // No number is both at least 5 and at most -5, so a reversed range admits nothing, not even
    // the 0 between its bounds.
    const FieldDesc reversed = described(FieldKind::Float, 5.0f, -5.0f);

    struct Case {
        const char* name;
        // The cases refer to the descriptions above instead of copying them, so those must outlive
        // the table.
        const FieldDesc& field;
        FieldValue value;
        bool fits;
    };
    // Bounds are inclusive and have no tolerance: 1 and 89 fit the angle, but 0.99999994, the next
    // float below 1, does not. NaN and infinity are refused even without a range, and one bad axis
    // spoils a whole vector. The type held must match the kind exactly, so the integer 35 does not
    // fit a float field although 35.0 does. An enum without options accepts no choice, while empty
    // text is accepted.
    const Case cases[] = {
        {"float inside", angle, FieldValue(35.0f), true},
        {"float at min", angle, FieldValue(1.0f), true},
        {"float at max", angle, FieldValue(89.0f), true},
        {"float above max", angle, FieldValue(120.0f), false},
        {"float just below min", angle, FieldValue(0.99999994f), false},
        {"float NaN", angle, FieldValue(nan), false},
        {"float infinite without range", freeFloat, FieldValue(inf), false},
        {"float NaN without range", freeFloat, FieldValue(nan), false},
        {"float huge without range", freeFloat, FieldValue(highest), true},
        {"float from int", angle, FieldValue(std::int32_t{35}), false},
        {"float in reversed range", reversed, FieldValue(0.0f), false},
        {"int inside", count, FieldValue(std::int32_t{500}), true},
        {"int at max", count, FieldValue(std::int32_t{200000}), true},
        {"int above max", count, FieldValue(std::int32_t{200001}), false},
        {"int below min", count, FieldValue(std::int32_t{-1}), false},
        {"int at negative min", index, FieldValue(std::int32_t{-1}), true},
        {"int extreme without range", freeInt, FieldValue(std::numeric_limits<std::int32_t>::min()), true},
        {"int from float", count, FieldValue(500.0f), false},
        {"int from bool", count, FieldValue(true), false},
        {"vector inside", size, FieldValue(glm::vec3(1.0f, 2.0f, 3.0f)), true},
        {"vector one axis below min", size, FieldValue(glm::vec3(1.0f, 0.0f, 3.0f)), false},
        {"vector one axis NaN", offset, FieldValue(glm::vec3(0.0f, nan, 0.0f)), false},
        {"vector one axis infinite", offset, FieldValue(glm::vec3(0.0f, 0.0f, -inf)), false},
        {"vector from text", offset, FieldValue(std::string("1 2 3")), false},
        {"colour above one", color, FieldValue(glm::vec3(4.0f, 0.5f, 0.0f)), true},
        {"colour from float", color, FieldValue(0.5f), false},
        {"choice first", typed, FieldValue(std::int32_t{0}), true},
        {"choice last", typed, FieldValue(std::int32_t{2}), true},
        {"choice past the options", typed, FieldValue(std::int32_t{3}), false},
        {"choice negative", typed, FieldValue(std::int32_t{-1}), false},
        {"choice from float", typed, FieldValue(1.0f), false},
        {"choice without options", noOptions, FieldValue(std::int32_t{0}), false},
        {"bool", flag, FieldValue(false), true},
        {"bool from int", flag, FieldValue(std::int32_t{1}), false},
        {"text empty", text, FieldValue(std::string()), true},
        {"text from bool", text, FieldValue(true), false},
        {"asset path", asset, FieldValue(std::string("Models/Tree.glb#0")), true},
        {"asset from vector", asset, FieldValue(glm::vec3(0.0f)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueFitsField(c.field, c.value), c.fits);
    }
}

// A default outside its own field's range would be refused by readers that use this check,
// although the component starts with it.
TEST(FieldValueFit, EveryBuiltinDefaultFitsItsField)
{
    Registry registry;
    const Entity entity = registry.create();
    for (const ComponentDesc& desc : ComponentRegistry::builtin().components()) {
        // All components gather on one entity, and each is read right after its own add.
        desc.add(registry, entity);
        for (const FieldDesc& field : desc.fields) {
            EXPECT_TRUE(valueFitsField(field, field.get(registry, entity))) << desc.key << "." << field.key;
        }
    }
}

} // namespace
} // namespace orvane::field_fit_tests
