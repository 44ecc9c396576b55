/*
 * Turns values from the host's JSON messages into the client's own types, and a vector back into
 * JSON. The functions keep no state and do not depend on each other. Array shape, element types
 * and number ranges are checked before a value is converted, so a bad one ends as nothing, a
 * fallback or a clamped number.
 */
#include "client/ClientMessages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include <orvane/collab/ParticipantName.h>
#include <orvane/core/JsonObjectReader.h>

#include "session/MessageMembers.h"

namespace orvane::collab {

std::optional<Participant> participantFromJson(const nlohmann::json& user)
{
    const auto id = jsonIntMember(user, "id");
    const auto name = stringMember(user, "name");
    const auto color = stringMember(user, "color", "#ffffff");
    if (!id || !name || !color) {
        return std::nullopt;
    }
    Participant participant;
    participant.id = *id;
    participant.name = sanitizeName(*name);
    participant.color = QColor(*color);
    if (!participant.color.isValid()) {
        participant.color = QColor(Qt::white);
    }
    return participant;
}

nlohmann::json vec3ToJson(const glm::vec3& vector)
{
    return nlohmann::json::array(
        {static_cast<double>(vector.x), static_cast<double>(vector.y), static_cast<double>(vector.z)});
}

glm::vec3 vec3FromJson(const nlohmann::json& value, const glm::vec3& fallback)
{
    if (!value.is_array() || value.size() != 3) {
        return fallback;
    }
    // Checked up front because get<double>() throws on a non-number: [1, "2", 3] gives the whole
    // fallback, not a mix.
    for (const auto& element : value) {
        if (!element.is_number()) {
            return fallback;
        }
    }
    // Kept within float range: a peer's 1e300 must not become undefined behaviour.
    const auto component = [&](std::size_t i) {
        constexpr double kLargest = std::numeric_limits<float>::max();
        return static_cast<float>(std::clamp(value[i].get<double>(), -kLargest, kLargest));
    };
    return {component(0), component(1), component(2)};
}

int roundTripMs(double nowMs, double sentMs)
{
    // NaN, as from infinity minus infinity, passes both comparisons below, and casting it to int
    // is undefined, so it becomes 0. An ordinary 1500.9 - 1000.2 gives 500.
    const double elapsed = std::trunc(nowMs - sentMs);
    if (std::isnan(elapsed)) {
        return 0;
    }
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(elapsed < kLowest ? kLowest : (elapsed > kHighest ? kHighest : elapsed));
}

} // namespace orvane::collab
