// Slots that read the player's input: held keys and buttons, mouse motion, this
// step's edges (as the game UI sees them) and the project's input actions.

#include <orvane/input/InputCodes.h>
#include <orvane/input/InputState.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

namespace {

// Has to pass before a script's number is cast to an enum code. With a count of 5, index 4 is
// accepted while 5 and -1 are refused. The sign is tested first so that the comparison is between
// unsigned values.
bool inRange(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

} // namespace

// Reads the raw input state, so it reports a held key on each call, whereas inputEdge asks the
// game UI for the change.
int keyDown(void* user, int key) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || context->input == nullptr || !inRange(key, kKeyCount)) {
        return 0;
    }
    return context->input->isDown(static_cast<Key>(key)) ? 1 : 0;
}

// Buttons have their own count, separate from keys: an index valid for keyDown may be refused
// here.
int mouseDown(void* user, int button) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || context->input == nullptr || !inRange(button, kMouseButtonCount)) {
        return 0;
    }
    return context->input->isDown(static_cast<MouseButton>(button)) ? 1 : 0;
}

void mouseDelta(void* user, float* out) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || out == nullptr) {
        return;
    }
    // A runner without an input state reports no motion, so out is written whenever there is a
    // context and an array.
    const glm::vec2 delta = context->input == nullptr ? glm::vec2(0.0f) : context->input->mouseDelta();
    out[0] = delta.x;
    out[1] = delta.y;
}

void mousePosition(void* user, float* out) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || out == nullptr) {
        return;
    }
    // Taken from the game UI rather than the input state, so scripts see the same pointer position
    // as the widgets, and it works without an input state.
    const glm::vec2 mouse = context->ui.mouse();
    out[0] = mouse.x;
    out[1] = mouse.y;
}

int inputEdge(void* user, int kind, int index) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr) {
        return 0;
    }
    // Keys are handled before the button check below, since their indices have a different range
    // and would be refused by it.
    if (kind == 2) {
        return inRange(index, kKeyCount) && context->ui.keyPressed(static_cast<Key>(index)) ? 1 : 0;
    }
    if (!inRange(index, kMouseButtonCount)) {
        return 0;
    }
    const auto button = static_cast<MouseButton>(index);
    // Kind 0 asks for a press; each kind other than 0 and 2 asks for a release.
    return (kind == 0 ? context->ui.pressed(button) : context->ui.released(button)) ? 1 : 0;
}

float input(void* user, int op, int index, const char* name) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr) {
        return 0.0f;
    }
    // May be null. Only ops 3, 4 and 6 use it and test it themselves, so named actions and pad
    // edges still answer without an input state.
    const InputState* state = context->input;
    switch (op) {
    case 0:
        // Ops 0 to 2 go by name and ignore index, and a null name reads as not pressed or as a
        // centred axis. Yes and no are given as 1 and 0 because the slot returns a float.
        return name != nullptr && context->actions.down(name) ? 1.0f : 0.0f;
    case 1:
        return name != nullptr && context->actions.pressed(name) ? 1.0f : 0.0f;
    case 2:
        return name == nullptr ? 0.0f : context->actions.axis(name);
    case 3:
        return state != nullptr && state->gamepadConnected() ? 1.0f : 0.0f;
    case 4:
        return state != nullptr && inRange(index, kGamepadButtonCount) &&
                       state->isDown(static_cast<GamepadButton>(index))
                   ? 1.0f
                   : 0.0f;
    case 5:
        // The press edge comes from the game UI, while op 4 reads the held state of the same
        // button from the input state.
        return inRange(index, kGamepadButtonCount) && context->ui.padPressed(static_cast<GamepadButton>(index)) ? 1.0f
                                                                                                                : 0.0f;
    case 6:
        // An unknown axis gives 0, the same as a stick at rest, so use op 3 to learn whether a pad
        // is connected.
        return state != nullptr && inRange(index, kGamepadAxisCount) ? state->axis(static_cast<GamepadAxis>(index))
                                                                     : 0.0f;
    default:
        return 0.0f;
    }
}

} // namespace orvane::script::callbacks
