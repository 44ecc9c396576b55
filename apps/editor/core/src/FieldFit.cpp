/*
 * Decides whether a value can live in a component field and mends what it can. The checks run in a
 * fixed order: a wrong kind, a non-finite number and bad text are refused first, then numbers are
 * clamped, and valueFitsField has the last word on the result. fitToField does this for one value
 * and leaves the scene alone. fitEntityFields runs it over an entity's misfitting fields and
 * writes back the result, or the default after a refusal.
 */
#include "FieldFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include <QByteArrayView>

#include <glm/vec3.hpp>

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

namespace {

// Nothing to mend for a value of another kind than the field's.
bool holdsFieldKind(const FieldDesc& field, const FieldValue& value)
{
    // Kinds that share a storage type pass for each other: an Enum field takes any int32 here, and
    // whether that number is an option is left to valueFitsField.
    switch (field.kind) {
    case FieldKind::Bool:
        return std::holds_alternative<bool>(value);
    case FieldKind::Int:
    case FieldKind::Enum:
        return std::holds_alternative<std::int32_t>(value);
    case FieldKind::Float:
        return std::holds_alternative<float>(value);
    case FieldKind::Vec3:
    case FieldKind::Color:
        return std::holds_alternative<glm::vec3>(value);
    case FieldKind::Text:
    case FieldKind::Asset:
        return std::holds_alternative<std::string>(value);
    }
    return false;
}

bool finite(const FieldValue& value)
{
    if (const float* number = std::get_if<float>(&value)) {
        return std::isfinite(*number);
    }
    if (const glm::vec3* vector = std::get_if<glm::vec3>(&value)) {
        return std::isfinite(vector->x) && std::isfinite(vector->y) && std::isfinite(vector->z);
    }
    return true;
}

// Only numbers are brought to a bound: an option is not one of a range. A range whose
// bounds cross holds nothing to bring a number to.
FieldValue clampToRange(const FieldDesc& field, const FieldValue& value)
{
    // std::clamp is undefined when the low bound exceeds the high one, hence the test first. Each
    // part of a vector is held to the same two bounds.
    const auto clampFloat = [&field](float number) {
        return field.min <= field.max ? std::clamp(number, field.min, field.max) : number;
    };
    if (const float* number = std::get_if<float>(&value)) {
        return clampFloat(*number);
    }
    if (const glm::vec3* vector = std::get_if<glm::vec3>(&value)) {
        return glm::vec3(clampFloat(vector->x), clampFloat(vector->y), clampFloat(vector->z));
    }
    const std::int32_t* number = std::get_if<std::int32_t>(&value);
    if (number != nullptr && field.kind == FieldKind::Int) {
        // In double, where every int32 and float bound is exact; the bounds rounded
        // inwards to whole numbers, and no further than int32 reaches.
        const double low = std::max(std::ceil(static_cast<double>(field.min)),
                                    static_cast<double>(std::numeric_limits<std::int32_t>::min()));
        const double high = std::min(std::floor(static_cast<double>(field.max)),
                                     static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        // Bounds 0.5 and 3.7 become 1 and 3, so 9 gives 3 and 0 gives 1. Bounds 0.2 and 0.8 become
        // 1 and 0: no whole number lies between them, and the value passes through unchanged.
        if (low <= high) {
            return static_cast<std::int32_t>(std::clamp(static_cast<double>(*number), low, high));
        }
    }
    return value;
}

// A getter reads a default-constructed component for an entity without one.
FieldValue fieldDefault(const FieldDesc& field)
{
    static const Registry empty;
    return field.get(empty, nullEntity);
}

} // namespace

Result<FieldValue> fitToField(const FieldDesc& field, const FieldValue& value)
{
    if (!holdsFieldKind(field, value)) {
        return makeError("{} takes another kind of value", field.label);
    }
    // Must come before clamping, which would turn an infinity into a bound and let NaN through,
    // since NaN compares false with both bounds.
    if (!finite(value)) {
        return makeError("{} takes only finite numbers", field.label);
    }
    // The explicit size makes the check cover bytes after an embedded null too.
    if (const std::string* text = std::get_if<std::string>(&value);
        text != nullptr && !QByteArrayView(text->data(), static_cast<qsizetype>(text->size())).isValidUtf8()) {
        return makeError("{} takes only UTF-8 text", field.label);
    }
    FieldValue fitted = clampToRange(field, value);
    if (valueFitsField(field, fitted)) {
        return fitted;
    }
    if (field.kind == FieldKind::Enum) {
        // std::get cannot throw here: the kind check admitted only int32 for an Enum, and clamping
        // returns it as it was.
        return makeError("{} has no option {}", field.label, std::get<std::int32_t>(fitted));
    }
    return makeError("{} has no value within its range", field.label);
}

bool fitEntityFields(Scene& scene, Entity entity)
{
    Registry& registry = scene.registry();
    bool wrote = false;
    for (const ComponentDesc& component : ComponentRegistry::builtin().components()) {
        if (!component.has(registry, entity)) {
            continue;
        }
        for (const FieldDesc& field : component.fields) {
            const FieldValue current = field.get(registry, entity);
            if (valueFitsField(field, current)) {
                continue;
            }
            // value_or takes its argument already evaluated, so the default is read for every
            // misfit, even one that clamping mends.
            field.set(registry, entity, fitToField(field, current).value_or(fieldDefault(field)));
            wrote = true;
        }
    }
    return wrote;
}

} // namespace orvane::editor
