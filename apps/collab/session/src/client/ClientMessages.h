#pragma once

// Reads of the host's messages that the session client needs beyond the typed member
// reads: a participant from a user object, and vectors and latencies from numbers.
// Each refuses a member of the wrong JSON type by returning nothing. Pure.

#include <optional>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Participant.h>

namespace orvane::collab {

// A participant with the user object's "id" (0), "name" (empty, through the name
// rule) and "color" ("#ffffff"; white when it is no colour); nothing when one of
// them has another type.
std::optional<Participant> participantFromJson(const nlohmann::json& user);

// [x, y, z] as JSON floating-point numbers.
nlohmann::json vec3ToJson(const glm::vec3& vector);

// The three numbers of an array of exactly three JSON numbers, else the fallback.
glm::vec3 vec3FromJson(const nlohmann::json& value, const glm::vec3& fallback);

// Milliseconds from `sentMs` to `nowMs`, truncated toward zero and kept within the
// range of an int whatever a hostile echo holds.
int roundTripMs(double nowMs, double sentMs);

} // namespace orvane::collab
