#pragma once

// An animator controller: named parameters set by game code, states that each name a
// clip with its loop flag and speed, and transitions between states, guarded by an
// exit time and by conditions over the parameters. Read from a ".oanim" JSON file.
//
// Invariants: a loaded machine has at least one state; every transition's states and
// every condition's parameter exist; the current state is always a valid index. The
// transitions' file order is their priority. Change::state points into the machine
// and stays valid while the machine lives (moving the machine keeps it valid).
//
// Failures: load and parse return an Error with a message and never a partial machine;
// wrong JSON types are reported the same way, never thrown. update and setParameter
// never fail and never allocate. Not thread-safe: one thread drives one machine.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>

namespace orvane {

class ORVANE_RUNTIME_API AnimatorStateMachine {
public:
    static constexpr std::int32_t kFloat = 0;
    static constexpr std::int32_t kBool = 1;
    static constexpr std::int32_t kTrigger = 2;
    static constexpr std::int32_t kAnyState = -1;

    struct Param {
        std::int32_t kind = kFloat;
        float value = 0.0f;
    };

    struct State {
        std::string name;
        std::string clip; // the animation's name in the animator's model
        bool loop = true;
        float speed = 1.0f; // negative: the clip plays backwards
    };

    struct Condition {
        std::string parameter;
        std::string op = "true";
        float value = 0.0f;
    };

    struct Transition {
        std::int32_t from = kAnyState;
        std::int32_t to = 0;
        float duration = 0.2f; // cross-fade seconds, >= 0
        float exitTime = 0.0f; // normalised clip time, >= 0; 0: none
        std::vector<Condition> conditions;
    };

    struct Change {
        const State* state = nullptr;
        float duration = 0.0f;
    };

    AnimatorStateMachine() = default;
    AnimatorStateMachine(AnimatorStateMachine&&) noexcept = default;
    AnimatorStateMachine& operator=(AnimatorStateMachine&&) noexcept = default;
    AnimatorStateMachine(const AnimatorStateMachine&) = delete;
    AnimatorStateMachine& operator=(const AnimatorStateMachine&) = delete;

    // Errors: "cannot open {path}", "{path} is not valid JSON", "{file name}: {parse's message}".
    static Result<AnimatorStateMachine> load(const std::filesystem::path& file);
    static Result<AnimatorStateMachine> parse(const nlohmann::json& document);

    // One evaluation: t is the clip's normalised time, finished is true in the step in
    // which a non-looping clip reached its end. Fires at most one transition.
    std::optional<Change> update(float t, bool finished);

    // False when no parameter has that name. Bools and triggers store 0 or 1; a kind of
    // 1 or 2 stores 0/1 or 1 whatever the declared kind, which never changes.
    bool setParameter(std::string_view name, std::int32_t kind, float value);
    float parameter(std::string_view name) const; // 0 for an unknown name

    const State* current() const;
    const State* entry() const;

    const std::vector<State>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
    };
    using ParamMap = std::unordered_map<std::string, Param, NameHash, std::equal_to<>>;

    bool holds(const Transition& transition, float t, bool finished) const;
    const Param* findParam(std::string_view name) const;
    Param* findParam(std::string_view name);

    ParamMap parameters_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::int32_t entry_ = 0;
    std::int32_t current_ = 0;

    friend class AnimatorControllerReader;
};

} // namespace orvane
