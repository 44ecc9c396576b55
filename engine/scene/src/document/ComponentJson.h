#pragma once

// The component rule of scene documents: described components and their fields to
// JSON objects and back, shared by the serializer, prefabs and scene patches.

#include <nlohmann/json_fwd.hpp>

#include <orvane/scene/Fwd.h>

namespace orvane {

namespace document {

class JsonTextWriter;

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
