/*
 * Maps the hint of a pin to the fixed names that can be chosen for it, or to an empty list when
 * the hint has none.
 */
#include "graph/GraphChoices.h"

namespace orvane::editor {

// The lists are built on the first call and kept for the life of the program, so the returned
// reference stays valid and callers share one list.
const QStringList& graphChoices(visual::PinHint hint)
{
    static const QStringList keys{"W",     "A",    "S",         "D",     "Q",         "E",        "F",       "Up",
                                  "Down",  "Left", "Right",     "Space", "LeftShift", "LeftCtrl", "LeftAlt", "Escape",
                                  "Enter", "Tab",  "Backspace", "B",     "C",         "G",        "H",       "I",
                                  "J",     "K",    "L",         "M",     "N",         "O",        "P",       "R",
                                  "T",     "U",    "V",         "X",     "Y",         "Z",        "Num0",    "Num1",
                                  "Num2",  "Num3", "Num4",      "Num5",  "Num6",      "Num7",     "Num8",    "Num9"};
    static const QStringList mouseButtons{"Left", "Right", "Middle"};
    static const QStringList gamepadButtons{"A",           "B",      "X",        "Y",        "LeftBumper",
                                            "RightBumper", "Back",   "Start",    "Guide",    "LeftStick",
                                            "RightStick",  "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
    static const QStringList gamepadAxes{"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
    static const QStringList none;
    // A name has a meaning only together with its hint: "Left" is both a key and a mouse button,
    // "A" both a key and a gamepad button.
    switch (hint) {
    case visual::PinHint::key:
        return keys;
    case visual::PinHint::mouseButton:
        return mouseButtons;
    case visual::PinHint::gamepadButton:
        return gamepadButtons;
    case visual::PinHint::gamepadAxis:
        return gamepadAxes;
    default:
        return none;
    }
}

} // namespace orvane::editor
