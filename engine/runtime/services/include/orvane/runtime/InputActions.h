#pragma once

// Named game actions ("Jump", "Fire") and axes ("MoveX") over physical inputs. Each
// action lists the bindings that trigger it; each axis has a negative and a positive
// list and optionally an analogue gamepad axis. A project overrides the built-in set
// with its input settings file, "Config/Input.json" in the project folder.
//
// Use: construct (defaults or forProject), then once per fixed step beginStep, then
// any number of queries until the next beginStep. `down` and `axis` read the input
// state live, so it must outlive the step's queries; `pressed` is decided at
// beginStep and catches presses that began and ended between two steps (the input
// state's press counters are compared). Before the first beginStep every query
// answers false or 0.
//
// Names compare byte-wise and case-sensitively. Every failure of a settings file is an
// Error result naming the problem; nothing throws. A missing file is no error. Not
// thread-safe: the thread that runs the game owns the set.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/input/InputCodes.h>
#include <orvane/runtime/Export.h>
#include <orvane/runtime/InputBinding.h>

namespace orvane {

class InputState;

class ORVANE_RUNTIME_API InputActions {
public:
    struct Axis {
        std::vector<InputBinding> negative; // push towards -1
        std::vector<InputBinding> positive; // push towards +1
        std::optional<GamepadAxis> gamepad; // an analogue axis read directly
        bool invert = false;                // negates `gamepad` only, never the key lists
    };

    using BindingList = std::vector<InputBinding>;

    // The built-in actions (Jump, Fire, Aim, Interact, Sprint, Crouch, Pause, Submit,
    // Cancel, Up, Down, Left, Right) and axes (MoveX, MoveY, LookX, LookY).
    static InputActions defaults();

    // The defaults with "<projectRoot>/Config/Input.json" applied over them; the
    // defaults alone when the folder is empty or the file does not exist. Errors:
    // the file's read error, "<file>: not valid JSON", "<file>: <apply's message>".
    static Result<InputActions> forProject(const std::filesystem::path& projectRoot);

    // Merges an input-settings object: each action named replaces that action's list;
    // each axis named is replaced whole (what the entry omits takes the Axis default).
    // Unknown keys are ignored. Entries applied before a failure stay applied. The
    // sampling state is left alone.
    Result<void> apply(const nlohmann::json& settings);

    // The whole set as an input-settings object ("actions" and "axes").
    nlohmann::json toJson() const;

    // Samples the input once per step. Null counts as no input: nothing down.
    void beginStep(const InputState* input);

    // Whether any binding of the action is held now.
    bool down(std::string_view action) const;
    // Whether the action went down at the last beginStep (once per press).
    bool pressed(std::string_view action) const;
    // -1..1: the strongest positive minus the strongest negative binding, unless the
    // gamepad axis is strictly stronger.
    float axis(std::string_view name) const;

    std::map<std::string, BindingList, std::less<>> actions;
    std::map<std::string, Axis, std::less<>> axes;

private:
    const InputState* input_ = nullptr;
    std::map<std::string, bool, std::less<>> wasDown_;
    std::map<std::string, bool, std::less<>> pressedNow_;
    std::map<std::string, std::uint64_t, std::less<>> pressTotals_;
    bool sampled_ = false;
};

} // namespace orvane
