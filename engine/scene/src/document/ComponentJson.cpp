/*
 * Moves component values between the registry and JSON, driven by field descriptions instead of
 * code per component. Loading goes through applyComponent, which reads each value by its kind,
 * checks it against the field and then sets it; a bad value costs only that field. Saving has two
 * routes, a JSON tree and direct text through JsonTextWriter, which must agree on float form, key
 * order and which duplicate key wins. The text route relies on a sorted layout built once from the
 * builtin registry, whose descriptions it points into.
 */
#include "document/ComponentJson.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

#include "document/JsonTextWriter.h"

namespace orvane::document {
namespace {

using Json = nlohmann::json;

// Integers only: 2.0 and 2e3 are floating numbers in JSON and are refused.
ReadField readInteger(const Json& value)
{
    // These bounds make the cast below lossless: 2147483648 comes back as OutOfRange, not as a
    // wrapped negative number.
    constexpr JsonWholeRule kInt32{
        .lowest = std::numeric_limits<std::int32_t>::min(),
        .highest = std::numeric_limits<std::int32_t>::max(),
    };
    const JsonWholeNumber number = readJsonWholeNumber(value, kInt32);
    switch (number.outcome) {
    case JsonWholeOutcome::Read:
        return {Reading::Read, FieldValue(static_cast<std::int32_t>(number.value))};
    case JsonWholeOutcome::OutOfRange:
        return {Reading::OutOfRange, {}};
    case JsonWholeOutcome::WrongType:
        break;
    }
    // An empty ReadField means WrongType, its default outcome; readField reports failures the same
    // way.
    return {};
}

} // namespace

ReadField readField(FieldKind kind, const Json& value)
{
    switch (kind) {
    case FieldKind::Bool:
        if (value.is_boolean()) {
            return {Reading::Read, FieldValue(value.get<bool>())};
        }
        return {};
    case FieldKind::Int:
    case FieldKind::Enum:
        return readInteger(value);
    case FieldKind::Float:
        // A number such as 1e39 is still Read here, as infinity; rejecting it is left to the
        // caller's check against the field.
        if (const std::optional<float> number = readJsonFloat(value)) {
            return {Reading::Read, FieldValue(*number)};
        }
        return {};
    case FieldKind::Vec3:
    case FieldKind::Color: {
        glm::vec3 vector(0.0f);
        // Treats x, y and z as three adjacent floats. A failed read may leave the vector partly
        // filled, which is harmless because it is dropped.
        if (readJsonFloats(value, std::span<float>(&vector.x, 3))) {
            return {Reading::Read, FieldValue(vector)};
        }
        return {};
    }
    case FieldKind::Text:
    case FieldKind::Asset:
        if (value.is_string()) {
            return {Reading::Read, FieldValue(value.get<std::string>())};
        }
        return {};
    }
    // Each case above returns, so only a kind outside the listed ones gets here.
    return {};
}

Json fieldValueToJson(const FieldValue& value)
{
    return std::visit(
        [](const auto& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, float>) {
                return jsonFloat(held);
            } else if constexpr (std::is_same_v<T, glm::vec3>) {
                return jsonFloats(std::span<const float>(&held.x, 3));
            } else {
                return Json(held);
            }
        },
        value);
}

namespace {

// A getter reads a default-constructed component for an entity without one.
FieldValue fieldDefault(const FieldDesc& field)
{
    // Const and without components, so every getter takes its default path. Built once and shared
    // by all calls.
    static const Registry empty;
    return field.get(empty, nullEntity);
}

// The described components in the order their keys take in a document, each with
// its fields in that order. Where keys repeat, a document keeps the value of the
// last description or field with the key, so a key holds all of them and the
// writer takes the last one that applies. The registry never changes after it is
// built, so the layout is made once.
struct FieldSlot {
    // Owns nothing: key and field refer to the description inside the registry.
    std::string_view key;
    const FieldDesc* field;
};

// descs[i] and fields[i] belong together, so both vectors must grow in step.
struct ComponentSlot {
    std::string_view key;
    std::vector<const ComponentDesc*> descs; // registry order
    std::vector<std::vector<FieldSlot>> fields; // per desc, one slot per field key in key order
};

std::vector<FieldSlot> fieldSlots(const ComponentDesc& desc)
{
    std::vector<FieldSlot> slots;
    // By reference, because the slots keep the address of the field itself; a copy would leave
    // them dangling.
    for (const FieldDesc& field : desc.fields) {
        slots.push_back({field.key, &field});
    }
    // Stable: among equal keys the last field ends last, and is the one kept.
    std::stable_sort(slots.begin(), slots.end(), [](const FieldSlot& a, const FieldSlot& b) { return a.key < b.key; });
    std::vector<FieldSlot> unique;
    for (const FieldSlot& slot : slots) {
        // Sorting has put equal keys side by side. Keys size, mass, size become mass, size, size,
        // and the third field of the list replaces the first.
        if (!unique.empty() && unique.back().key == slot.key) {
            unique.back() = slot;
        } else {
            unique.push_back(slot);
        }
    }
    return unique;
}

const std::vector<ComponentSlot>& documentLayout()
{
    static const std::vector<ComponentSlot> layout = [] {
        std::vector<const ComponentDesc*> descs;
        for (const ComponentDesc& desc : ComponentRegistry::builtin().components()) {
            descs.push_back(&desc);
        }
        std::stable_sort(descs.begin(), descs.end(),
                         [](const ComponentDesc* a, const ComponentDesc* b) { return a->key < b->key; });
        std::vector<ComponentSlot> slots;
        for (const ComponentDesc* desc : descs) {
            // Equal component keys are neighbours after the sort, so comparing with the last slot
            // is enough to group them.
            if (slots.empty() || slots.back().key != desc->key) {
                slots.push_back({desc->key, {}, {}});
            }
            slots.back().descs.push_back(desc);
            slots.back().fields.push_back(fieldSlots(*desc));
        }
        return slots;
    }();
    return layout;
}

void writeFieldValue(JsonTextWriter& writer, const FieldValue& value)
{
    std::visit(
        [&writer](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                writer.boolean(held);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                writer.integer(held);
            } else if constexpr (std::is_same_v<T, float>) {
                writer.number(held);
            } else if constexpr (std::is_same_v<T, glm::vec3>) {
                writer.beginArray();
                writer.number(held.x);
                writer.number(held.y);
                writer.number(held.z);
                writer.endArray();
            } else {
                // Takes whatever alternative is left, which must be text. A new FieldValue
                // alternative needs a branch of its own.
                writer.string(held);
            }
        },
        value);
}

} // namespace

void writeComponents(JsonTextWriter& writer, const Registry& registry, Entity entity)
{
    writer.beginObject();
    for (const ComponentSlot& slot : documentLayout()) {
        // Counts down so that the last description the entity has wins, as a later assignment
        // would in a tree. With three descriptions i runs 2, 1, 0. The break keeps the key from
        // being written twice.
        for (std::size_t i = slot.descs.size(); i-- > 0;) {
            if (!slot.descs[i]->has(registry, entity)) {
                continue;
            }
            writer.key(slot.key);
            writer.beginObject();
            for (const FieldSlot& field : slot.fields[i]) {
                writer.key(field.key);
                writeFieldValue(writer, field.field->get(registry, entity));
            }
            writer.endObject();
            break;
        }
    }
    writer.endObject();
}

Json componentToJson(const ComponentDesc& desc, const Registry& registry, Entity entity)
{
    // Starts as an object so that a component without fields gives {} and not null. A repeated key
    // overwrites the earlier value.
    Json fields = Json::object();
    for (const FieldDesc& field : desc.fields) {
        fields[field.key] = fieldValueToJson(field.get(registry, entity));
    }
    return fields;
}

void applyComponent(Scene& scene, Entity entity, const ComponentDesc& desc, const Json& fields)
{
    Registry& registry = scene.registry();
    if (!desc.has(registry, entity)) {
        desc.add(registry, entity);
    }
    // Comes after the add, so a malformed entry still gives the entity the component. Without the
    // check, items() would also walk an array, with its indices as keys.
    if (!fields.is_object()) {
        return;
    }
    for (const auto& [key, value] : fields.items()) {
        const FieldDesc* field = desc.findField(key);
        if (field == nullptr) {
            continue;
        }
        ReadField read = readField(field->kind, value);
        // Only a value that was read can be checked; the other outcomes carry an empty one.
        // Turning a misfit into OutOfRange sends it the same way as an integer beyond 32 bits.
        if (read.outcome == Reading::Read && !valueFitsField(*field, read.value)) {
            read.outcome = Reading::OutOfRange;
        }
        switch (read.outcome) {
        case Reading::WrongType:
            log::warn("Scene", "invalid value for {}.{} on entity {}", desc.key, key, scene.uuidOf(entity).toString());
            break;
        case Reading::OutOfRange:
            log::warn("Scene", "value for {}.{} on entity {} is out of range - using the default", desc.key, key,
                      scene.uuidOf(entity).toString());
            // Overwrites with the component type's own default, even if the entity held a good
            // value before; the wrong-type case leaves that value alone.
            field->set(registry, entity, fieldDefault(*field));
            break;
        case Reading::Read:
            field->set(registry, entity, read.value);
            break;
        }
    }
}

} // namespace orvane::document
