/*
 * Decides whether a value may be stored in a field. The check goes by the field's kind: the
 * variant must hold the matching type, then numbers must lie within the field's limits. Nothing is
 * converted or clamped, so the answer is a plain yes or no.
 */
#include <orvane/scene/FieldDesc.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace orvane {

FieldDesc::FieldDesc() = default;
FieldDesc::~FieldDesc() = default;
FieldDesc::FieldDesc(const FieldDesc& other) = default;
FieldDesc::FieldDesc(FieldDesc&& other) noexcept = default;
FieldDesc& FieldDesc::operator=(const FieldDesc& other) = default;
FieldDesc& FieldDesc::operator=(FieldDesc&& other) noexcept = default;

// Works on its own copy and returns it, so calls can be nested while building a field list.
FieldDesc withRange(FieldDesc field, float min, float max, float step)
{
    field.min = min;
    field.max = max;
    field.step = step;
    return field;
}

namespace {

// Compared in double so every int32 and float is exact.
bool inRange(const FieldDesc& field, double value)
{
    // Both ends are included. With max 16777216, the integer 16777217 is refused here, whereas as
    // a float it would round down to the limit and pass.
    return value >= static_cast<double>(field.min) && value <= static_cast<double>(field.max);
}

bool fitsFloat(const FieldDesc& field, float value)
{
    // The finite test matters when a limit is itself infinite, because the range alone would then
    // let infinity through.
    return std::isfinite(value) && inRange(field, value);
}

} // namespace

bool valueFitsField(const FieldDesc& field, const FieldValue& value)
{
    switch (field.kind) {
    case FieldKind::Bool:
        return std::holds_alternative<bool>(value);
    case FieldKind::Int: {
        const std::int32_t* number = std::get_if<std::int32_t>(&value);
        return number != nullptr && inRange(field, *number);
    }
    case FieldKind::Enum: {
        const std::int32_t* index = std::get_if<std::int32_t>(&value);
        // The index must name an option and also lie within min and max: with three options and
        // max 1, index 2 is refused.
        return index != nullptr && *index >= 0 && static_cast<std::size_t>(*index) < field.options.size() &&
               inRange(field, *index);
    }
    case FieldKind::Float: {
        const float* number = std::get_if<float>(&value);
        return number != nullptr && fitsFloat(field, *number);
    }
    // One pair of limits serves all three components, and a single bad component rejects the
    // vector.
    case FieldKind::Vec3:
    case FieldKind::Color: {
        const glm::vec3* vector = std::get_if<glm::vec3>(&value);
        return vector != nullptr && fitsFloat(field, vector->x) && fitsFloat(field, vector->y) &&
               fitsFloat(field, vector->z);
    }
    case FieldKind::Text:
    case FieldKind::Asset:
        return std::holds_alternative<std::string>(value);
    }
    return false;
}

} // namespace orvane
