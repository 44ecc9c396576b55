#include "document/ComponentJson.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/core/Log.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

namespace orvane::document {
namespace {

using Json = nlohmann::json;

enum class Reading {
    WrongType,  // the JSON type does not suit the field's kind
    OutOfRange, // the right type, but the value cannot be the field's
    Read,
};

struct ReadField {
    Reading outcome = Reading::WrongType;
    FieldValue value;
};

// Integers only: 2.0 and 2e3 are floating numbers in JSON and are refused.
ReadField readInteger(const Json& value)
{
    if (!value.is_number_integer()) {
        return {};
    }
    constexpr auto kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto kHighest = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kHighest)) {
            return {Reading::OutOfRange, {}};
        }
        return {Reading::Read, FieldValue(static_cast<std::int32_t>(number))};
    }
    const auto number = value.get<std::int64_t>();
    if (number < kLowest || number > kHighest) {
        return {Reading::OutOfRange, {}};
    }
    return {Reading::Read, FieldValue(static_cast<std::int32_t>(number))};
}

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
        if (const std::optional<float> number = readJsonFloat(value)) {
            return {Reading::Read, FieldValue(*number)};
        }
        return {};
    case FieldKind::Vec3:
    case FieldKind::Color: {
        glm::vec3 vector(0.0f);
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
    return {};
}

// A getter reads a default-constructed component for an entity without one.
FieldValue fieldDefault(const FieldDesc& field)
{
    static const Registry empty;
    return field.get(empty, nullEntity);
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

} // namespace

Json componentToJson(const ComponentDesc& desc, const Registry& registry, Entity entity)
{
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
    if (!fields.is_object()) {
        return;
    }
    for (const auto& [key, value] : fields.items()) {
        const FieldDesc* field = desc.findField(key);
        if (field == nullptr) {
            continue;
        }
        ReadField read = readField(field->kind, value);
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
            field->set(registry, entity, fieldDefault(*field));
            break;
        case Reading::Read:
            field->set(registry, entity, read.value);
            break;
        }
    }
}

} // namespace orvane::document
