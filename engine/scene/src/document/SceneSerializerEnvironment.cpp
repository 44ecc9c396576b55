// The environment block of scene documents: one member per setting of the
// environment's list, keyed by the setting's key, written and read by the field rule
// of its kind.

#include <orvane/scene/SceneSerializer.h>

#include <variant>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/EnvironmentFields.h>

#include "document/ComponentJson.h"

namespace orvane {
namespace {

using Json = nlohmann::json;

// A non-finite number would be saved as null and lost, so a setting never takes one.
bool finiteSetting(const FieldValue& value)
{
    return std::visit(
        [](const auto& held) {
            if constexpr (requires { isFinite(held); }) {
                return isFinite(held);
            } else {
                return true;
            }
        },
        value);
}

} // namespace

Json SceneSerializer::environmentToJson(const EnvironmentSettings& settings)
{
    Json block = Json::object();
    for (const EnvironmentFieldDesc& setting : environmentFields()) {
        block[setting.field.key] = document::fieldValueToJson(setting.get(settings));
    }
    return block;
}

void SceneSerializer::applyEnvironment(EnvironmentSettings& settings, const Json& environment)
{
    if (!environment.is_object()) {
        return;
    }
    for (const EnvironmentFieldDesc& setting : environmentFields()) {
        if (const Json* value = jsonMember(environment, setting.field.key)) {
            const document::ReadField read = document::readField(setting.field.kind, *value);
            if (read.outcome == document::Reading::Read && finiteSetting(read.value)) {
                setting.set(settings, read.value);
            }
        }
    }
}

} // namespace orvane
