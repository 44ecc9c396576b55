#pragma once

// The component rule of scene documents: described components and their fields to
// JSON objects and back, shared by the serializer, prefabs and scene patches; the
// field rule also serves the environment settings.

#include <nlohmann/json_fwd.hpp>

#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

namespace document {

class JsonTextWriter;

enum class Reading {
    WrongType,  // the JSON type does not suit the field's kind
    OutOfRange, // the right type, but the value cannot be the field's
    Read,
};

struct ReadField {
    Reading outcome = Reading::WrongType;
    FieldValue value;
};

// A field's value by the reading rule of its kind: a bool, an integer (never a
// floating number) for Int and Enum, any number narrowed to float (an infinity of
// its sign beyond float's range), an array of three numbers for Vec3 and Color, a
// string for Text and Asset. The field's range and options are not checked here.
ReadField readField(FieldKind kind, const nlohmann::json& value);

// The value as documents store it: floats in their shortest round-trip form, a
// non-finite float as null, a vector as an array of three.
nlohmann::json fieldValueToJson(const FieldValue& value);

// Every field of the component, in field order, keyed by field key.
nlohmann::json componentToJson(const ComponentDesc& desc, const Registry& registry, Entity entity);

// The entity's "components" object as text: what componentToJson gives for each
// described component it has, under the component's key, keys in document order.
void writeComponents(JsonTextWriter& writer, const Registry& registry, Entity entity);

// Adds the component when the entity lacks it, then, when `fields` is an object,
// sets each field it names by the reading rule of the field's kind. A value of the
// wrong JSON type is warned about and skipped; one of the right type that does not
// fit the field's range or options sets the field's default, with a warning.
void applyComponent(Scene& scene, Entity entity, const ComponentDesc& desc, const nlohmann::json& fields);

} // namespace document
} // namespace orvane
