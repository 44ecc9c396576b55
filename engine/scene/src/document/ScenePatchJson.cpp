// The JSON form of scene patches and the questions asked of a patch as a whole.

#include <orvane/scene/ScenePatch.h>

namespace orvane {

using Json = nlohmann::json;

bool ScenePatch::empty() const
{
    return upserts.empty() && removals.empty() && !environment && !name;
}

// Copies the patch and runs the consuming overload on the copy, so the caller's patch stays whole
// at the cost of copying its records.
Json ScenePatch::toJson() const&
{
    return ScenePatch(*this).toJson();
}

// Upserts, environment and name are moved into the result, so the patch must not be read
// afterwards. "upserts" and "removals" are written even when empty, "environment" and "name" when
// they are set.
Json ScenePatch::toJson() &&
{
    Json removed = Json::array();
    for (const Uuid& id : removals) {
        removed.push_back(id.toString());
    }
    Json value = Json::object();
    value["upserts"] = Json(std::move(upserts));
    value["removals"] = std::move(removed);
    if (environment) {
        value["environment"] = std::move(*environment);
    }
    if (name) {
        value["name"] = std::move(*name);
    }
    return value;
}

Result<ScenePatch> ScenePatch::fromJson(const Json& value)
{
    return fromJson(Json(value));
}

// Moves parts out of `value` as it goes, so a late failure leaves it partly emptied: with good
// upserts and a numeric name, the records are already gone. Absent members leave the patch's
// defaults, and unknown ones are ignored.
Result<ScenePatch> ScenePatch::fromJson(Json&& value)
{
    if (!value.is_object()) {
        return makeError("patch is not an object");
    }
    ScenePatch patch;
    if (const auto upserts = value.find("upserts"); upserts != value.end()) {
        if (!upserts->is_array()) {
            return makeError("patch upserts must be an array");
        }
        for (const Json& record : *upserts) {
            // Checks that the uuid is a string but does not parse it, so touched() may still pass
            // over such a record.
            const auto uuid = record.is_object() ? record.find("uuid") : record.end();
            if (!record.is_object() || uuid == record.end() || !uuid->is_string()) {
                return makeError("patch upsert without a uuid");
            }
        }
        // Must follow the loop above, which still reads the records this moves away.
        patch.upserts = std::move(upserts->get_ref<Json::array_t&>());
    }
    if (const auto removals = value.find("removals"); removals != value.end()) {
        if (!removals->is_array()) {
            return makeError("patch removals must be an array");
        }
        for (const Json& removal : *removals) {
            if (!removal.is_string()) {
                return makeError("patch removal is not a string");
            }
            auto id = Uuid::parse(removal.get_ref<const std::string&>());
            if (!id) {
                return std::unexpected(std::move(id.error()));
            }
            patch.removals.push_back(*id);
        }
    }
    if (const auto environment = value.find("environment"); environment != value.end()) {
        if (!environment->is_object()) {
            return makeError("patch environment must be an object");
        }
        patch.environment = std::move(*environment);
    }
    if (const auto name = value.find("name"); name != value.end()) {
        if (!name->is_string()) {
            return makeError("patch name must be a string");
        }
        patch.name = name->get<std::string>();
    }
    return patch;
}

// Removals come first, then the upserts in order, with repeats kept: removals [A] and upserts [B,
// A] give [A, B, A]. Upserts without a usable uuid are skipped instead of failing the call.
std::vector<Uuid> ScenePatch::touched() const
{
    std::vector<Uuid> ids = removals;
    for (const Json& record : upserts) {
        if (!record.is_object()) {
            continue;
        }
        const auto uuid = record.find("uuid");
        if (uuid == record.end() || !uuid->is_string()) {
            continue;
        }
        if (const auto id = Uuid::parse(uuid->get_ref<const std::string&>())) {
            ids.push_back(*id);
        }
    }
    return ids;
}

} // namespace orvane
