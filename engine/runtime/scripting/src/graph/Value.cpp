/*
 * Builds the tagged values of a visual graph and converts them between pin types and to and from
 * JSON. The of... factories fill the field that belongs to the type, and the as... methods switch
 * on that type to read any value as the kind a caller wants. None of these conversions reports
 * failure: input that doesn't fit becomes a fallback such as 0 or an empty vector. Numbers and
 * booleans share the number field, with a boolean held as 1.0 or 0.0.
 */
#include <orvane/script/Value.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace orvane::visual {

namespace {

// A single number fills all three components, so 2 gives (2, 2, 2); any shape other than that or
// three numbers gives a default Vec3.
script::Vec3 graphVec3FromJson(const nlohmann::json& json)
{
    if (json.is_number()) {
        const auto n = json.get<float>();
        return {n, n, n};
    }
    if (json.is_array() && json.size() == 3 && json[0].is_number() && json[1].is_number() && json[2].is_number()) {
        return {json[0].get<float>(), json[1].get<float>(), json[2].get<float>()};
    }
    return {};
}

} // namespace

Value Value::ofNumber(double number)
{
    Value value;
    value.number = number;
    return value;
}

Value Value::ofBool(bool flag)
{
    Value value;
    value.type = PinType::boolean;
    value.number = flag ? 1.0 : 0.0;
    return value;
}

Value Value::ofVec3(script::Vec3 vec)
{
    Value value;
    value.type = PinType::vec3;
    value.vec = vec;
    return value;
}

Value Value::ofString(std::string text)
{
    Value value;
    value.type = PinType::string;
    value.text = std::move(text);
    return value;
}

Value Value::ofEntity(std::uint64_t entity)
{
    Value value;
    value.type = PinType::entity;
    value.entity = entity;
    return value;
}

bool Value::asBool() const
{
    switch (type) {
    case PinType::vec3:
        return vec.x != 0.0f || vec.y != 0.0f || vec.z != 0.0f;
    case PinType::string:
        // Only these exact spellings are false: "0.0" and "False" count as true, although asNumber
        // reads both as 0.
        return !(text.empty() || text == "false" || text == "0");
    case PinType::entity:
        return entity != script::kNoEntity;
    default:
        return number != 0.0;
    }
}

double Value::asNumber() const
{
    switch (type) {
    case PinType::vec3:
        return vec.length();
    case PinType::string:
        // The leading decimal number; 0 when the text does not start with one.
        return std::strtod(text.c_str(), nullptr);
    case PinType::entity:
        // The "no entity" id needs its own case, as its 64 bits are all ones and the cast would
        // give about 1.8e19. Real ids above 2^53 may be rounded by the double.
        return entity == script::kNoEntity ? -1.0 : static_cast<double>(entity);
    default:
        return number;
    }
}

std::string Value::asString() const
{
    switch (type) {
    case PinType::boolean:
        return number != 0.0 ? "true" : "false";
    case PinType::vec3:
        return fmt::format("({}, {}, {})", formatNumber(vec.x), formatNumber(vec.y), formatNumber(vec.z));
    case PinType::string:
        return text;
    case PinType::entity:
        return entity == script::kNoEntity ? std::string("none") : fmt::format("#{}", entity);
    default:
        return formatNumber(number);
    }
}

script::Vec3 Value::asVec3() const
{
    if (type == PinType::vec3) {
        return vec;
    }
    if (type == PinType::string) {
        script::Vec3 parsed;
        // A space in the format matches any run of whitespace or none, so "1,2,3" and "1 , 2 , 3"
        // both parse. Fewer than three numbers discards the partial result.
        if (std::sscanf(text.c_str(), "%f , %f , %f", &parsed.x, &parsed.y, &parsed.z) == 3) {
            return parsed;
        }
        return {};
    }
    const auto n = static_cast<float>(asNumber());
    return {n, n, n};
}

// The wanted type decides how the JSON is read, so 1 becomes 1.0 for a number pin, true for a
// boolean pin and "1" for a string pin.
Value Value::fromJson(const nlohmann::json& json, PinType type)
{
    switch (type) {
    case PinType::number:
        if (json.is_boolean()) {
            return ofNumber(json.get<bool>() ? 1.0 : 0.0);
        }
        return ofNumber(json.is_number() ? json.get<double>() : 0.0);
    case PinType::boolean:
        if (json.is_boolean()) {
            return ofBool(json.get<bool>());
        }
        return ofBool(json.is_number() && json.get<double>() != 0.0);
    case PinType::vec3:
        return ofVec3(graphVec3FromJson(json));
    case PinType::string:
        if (json.is_string()) {
            return ofString(json.get<std::string>());
        }
        if (json.is_null()) {
            return ofString({});
        }
        // Replacing bad UTF-8 keeps the serialisation from throwing on hostile text.
        return ofString(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    case PinType::entity: {
        // JSON carries an entity as text, not as an id: the string is kept in text while the id
        // stays kNoEntity, and toJson writes that text back.
        Value value = ofEntity(script::kNoEntity);
        if (json.is_string()) {
            value.text = json.get<std::string>();
        }
        return value;
    }
    // With no concrete type asked for, the JSON's own shape picks one. Null, objects and arrays of
    // another length than three end up as the number 0.
    default:
        if (json.is_boolean()) {
            return ofBool(json.get<bool>());
        }
        if (json.is_number()) {
            return ofNumber(json.get<double>());
        }
        if (json.is_array() && json.size() == 3) {
            return ofVec3(graphVec3FromJson(json));
        }
        if (json.is_string()) {
            return ofString(json.get<std::string>());
        }
        return ofNumber(0.0);
    }
}

nlohmann::json Value::toJson() const
{
    switch (type) {
    case PinType::boolean:
        return number != 0.0;
    case PinType::vec3:
        return nlohmann::json::array({vec.x, vec.y, vec.z});
    case PinType::string:
    case PinType::entity:
        return text;
    default:
        return number;
    }
}

std::string_view pinTypeName(PinType type)
{
    switch (type) {
    case PinType::exec:
        return "exec";
    case PinType::number:
        return "number";
    case PinType::boolean:
        return "bool";
    case PinType::vec3:
        return "vec3";
    case PinType::string:
        return "string";
    case PinType::entity:
        return "entity";
    default:
        return "any";
    }
}

// Reverses pinTypeName for the data types; other names, "exec" among them, give any.
PinType pinTypeFromName(std::string_view name)
{
    if (name == "number") {
        return PinType::number;
    }
    if (name == "bool") {
        return PinType::boolean;
    }
    if (name == "vec3") {
        return PinType::vec3;
    }
    if (name == "string") {
        return PinType::string;
    }
    if (name == "entity") {
        return PinType::entity;
    }
    return PinType::any;
}

std::string formatNumber(double number)
{
    // Whole numbers print without decimals, so 2.0 gives "2" and 2.5 gives "2.500". The finite
    // test and the 1e15 bound also keep the cast to int64 within range, since casting an infinity
    // or a huge double is undefined.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return fmt::format("{}", static_cast<std::int64_t>(number));
    }
    return fmt::format("{:.3f}", number);
}

// Drops the fraction towards zero, so -2.7 gives -2, and clamps what doesn't fit. NaN has to be
// caught first, because it fails both limit comparisons and would reach the cast.
std::int64_t saturatingInt64(double number)
{
    if (std::isnan(number)) {
        return 0;
    }
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (number >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (number <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(number);
}

} // namespace orvane::visual
