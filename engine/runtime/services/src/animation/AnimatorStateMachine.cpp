/*
 * Decides which animation state an entity should be in, without touching clips or the scene. After
 * load() or parse(), callers set parameters and call update() with the played fraction of the
 * clip; it moves to a new state when a transition holds and returns that state with the fade
 * duration. The returned pointers lead into the machine's own state list, so they last no longer
 * than that list.
 */
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/runtime/AnimatorStateMachine.h>

namespace orvane {

namespace {

// An absolute tolerance: 0.300001 equals 0.3, but 0.3001 does not. Near 1000 neighbouring floats
// lie further apart than this, so the comparison is exact there.
constexpr float kEqualTolerance = 0.00001f;

// v is the parameter's value and c the condition's. "false" and the fallback at the end ignore c
// and test v against zero, so any unlisted operator means "is set".
bool conditionPasses(std::string_view op, float v, float c)
{
    if (op == ">") {
        return v > c;
    }
    if (op == "<") {
        return v < c;
    }
    if (op == ">=") {
        return v >= c;
    }
    if (op == "<=") {
        return v <= c;
    }
    if (op == "==") {
        return std::fabs(v - c) < kEqualTolerance;
    }
    if (op == "!=") {
        return std::fabs(v - c) >= kEqualTolerance;
    }
    if (op == "false") {
        return v == 0.0f;
    }
    return v != 0.0f;
}

} // namespace

// Hashing through string_view lets parameters be looked up by a view without building a
// std::string.
std::size_t AnimatorStateMachine::NameHash::operator()(std::string_view text) const noexcept
{
    return std::hash<std::string_view>{}(text);
}

Result<AnimatorStateMachine> AnimatorStateMachine::load(const std::filesystem::path& file)
{
    const JsonFileResult<nlohmann::json> document = readJsonFile(file);
    if (!document && document.error().fault == JsonFileFault::Unreadable) {
        return makeError("cannot open {}", file.string());
    }
    if (!document) {
        return makeError("{} is not valid JSON", file.string());
    }
    Result<AnimatorStateMachine> machine = parse(*document);
    if (!machine) {
        return makeError("{}: {}", file.filename().string(), machine.error().message);
    }
    return machine;
}

const AnimatorStateMachine::Param* AnimatorStateMachine::findParam(std::string_view name) const
{
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? nullptr : &found->second;
}

AnimatorStateMachine::Param* AnimatorStateMachine::findParam(std::string_view name)
{
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? nullptr : &found->second;
}

// A transition from any state is refused when its target is already current; otherwise it would
// restart that state for as long as its conditions hold. A transition with a named source may lead
// back to itself.
bool AnimatorStateMachine::holds(const Transition& transition, float t, bool finished) const
{
    if (transition.from == kAnyState ? current_ == transition.to : current_ != transition.from) {
        return false;
    }
    // With an exit time of 0.8, a fraction of 0.5 waits and 0.85 passes. A finished clip passes
    // regardless, which matters for reverse playback, where the clip ends at 0. The negated
    // comparison makes NaN wait as well.
    if (transition.exitTime > 0.0f && !finished && !(t >= transition.exitTime)) {
        return false;
    }
    // All conditions must pass, and an empty list does.
    for (const Condition& condition : transition.conditions) {
        const Param* param = findParam(condition.parameter);
        const float value = param == nullptr ? 0.0f : param->value;
        if (!conditionPasses(condition.op, value, condition.value)) {
            return false;
        }
    }
    return true;
}

// Takes at most one transition per call, so a chain of states needs several steps.
std::optional<AnimatorStateMachine::Change> AnimatorStateMachine::update(float t, bool finished)
{
    for (const Transition& transition : transitions_) {
        if (!holds(transition, t, finished)) {
            continue;
        }
        // Triggers are consumed only by the transition that is taken; one whose other conditions
        // fail leaves them set for a later step.
        for (const Condition& condition : transition.conditions) {
            Param* param = findParam(condition.parameter);
            if (param != nullptr && param->kind == kTrigger) {
                param->value = 0.0f;
            }
        }
        current_ = transition.to;
        return Change{&states_[static_cast<std::size_t>(current_)], transition.duration};
    }
    return std::nullopt;
}

// Either the caller's kind or the stored kind can force the treatment. A trigger is set to 1
// whatever the value, even 0, and a bool is reduced to 0 or 1, so 0.5 is stored as 1. Unknown
// names are refused, not added.
bool AnimatorStateMachine::setParameter(std::string_view name, std::int32_t kind, float value)
{
    Param* param = findParam(name);
    if (param == nullptr) {
        return false;
    }
    if (kind == kTrigger || param->kind == kTrigger) {
        param->value = 1.0f;
    } else if (kind == kBool || param->kind == kBool) {
        param->value = value != 0.0f ? 1.0f : 0.0f;
    } else {
        param->value = value;
    }
    return true;
}

float AnimatorStateMachine::parameter(std::string_view name) const
{
    const Param* param = findParam(name);
    return param == nullptr ? 0.0f : param->value;
}

// Null for a machine without states, where indexing would run past the list; entry() guards the
// same way.
const AnimatorStateMachine::State* AnimatorStateMachine::current() const
{
    return states_.empty() ? nullptr : &states_[static_cast<std::size_t>(current_)];
}

const AnimatorStateMachine::State* AnimatorStateMachine::entry() const
{
    return states_.empty() ? nullptr : &states_[static_cast<std::size_t>(entry_)];
}

} // namespace orvane
