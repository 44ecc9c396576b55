/*
 * Turns keyboard, mouse, gamepad and named action or axis state into pure nodes, which ask the
 * engine anew whenever their bodies run. Keys, buttons and gamepad axes are first translated from
 * a name to an index in the script_names tables, while actions and input axes are passed on by
 * name. Nothing is remembered here between runs, so "down" and "pressed" come from separate engine
 * queries. With no exec pins in front, inputs and outputs both start at 0.
 */
#include <string>

#include <orvane/script/ScriptNames.h>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

// The `input` callback's operations.
constexpr int kActionHeld = 0;
constexpr int kActionPressed = 1;
constexpr int kAxisValue = 2;
// The gamepad operations are asked with a table index and a null name; the three above take a name
// and index 0.
constexpr int kPadButtonHeld = 4;
constexpr int kPadButtonPressed = 5;
constexpr int kPadAxisValue = 6;
// The `inputEdge` callback's kinds.
constexpr int kEdgeMousePressed = 0;
// The number sent with this kind is a key index, whereas kEdgeMousePressed goes with a mouse
// button index.
constexpr int kEdgeKeyPressed = 2;

// A name its table does not hold counts as the table's first entry.
template <std::size_t N>
int indexOrFirst(const std::array<std::string_view, N>& table, const std::string& name)
{
    // A missing name comes back negative, which must not reach the engine as an index.
    const int index = script_names::indexOf(table, name);
    return index >= 0 ? index : 0;
}

// Shared path to the input callback. Callers read the float either as a switch, where anything but
// 0 means on, or as an axis value.
float inputValue(const Exec& exec, int op, int index, const char* name)
{
    return ask(exec, &script::EngineApi::input, 0.0f, op, index, name);
}

// A key name the table does not hold asks nothing of the engine.
void runKeyDown(Exec& exec)
{
    const int key = script_names::indexOf(script_names::keys, exec.text(0));
    // The range test has to stay in front: && stops at a negative index, and the output is then
    // false.
    exec.out(0, Value::ofBool(key >= 0 && ask(exec, &script::EngineApi::keyDown, 0, key) != 0));
}

void runKeyPressed(Exec& exec)
{
    // An unknown key reads as not pressed, instead of falling back to the first table entry as
    // buttons do.
    const int key = script_names::indexOf(script_names::keys, exec.text(0));
    exec.out(0, Value::ofBool(key >= 0 && ask(exec, &script::EngineApi::inputEdge, 0, kEdgeKeyPressed, key) != 0));
}

void runActionDown(Exec& exec)
{
    // One string serves both queries, and the engine gets only a pointer into it, so it must
    // outlive them.
    const std::string action = exec.text(0);
    exec.out(0, Value::ofBool(inputValue(exec, kActionHeld, 0, action.c_str()) != 0.0f));
    exec.out(1, Value::ofBool(inputValue(exec, kActionPressed, 0, action.c_str()) != 0.0f));
}

void runInputAxis(Exec& exec)
{
    const std::string axis = exec.text(0);
    exec.out(0, Value::ofNumber(static_cast<double>(inputValue(exec, kAxisValue, 0, axis.c_str()))));
}

void runMoveVector(Exec& exec)
{
    const float x = inputValue(exec, kAxisValue, 0, "MoveX");
    const float y = inputValue(exec, kAxisValue, 0, "MoveY");
    // MoveY is negated into z and y stays 0: MoveX 0.5 with MoveY 1 gives (0.5, 0, -1). The length
    // is not normalised, so two axes at 1 give about 1.41.
    exec.out(0, Value::ofVec3({x, 0.0f, -y}));
}

void runMouseButton(Exec& exec)
{
    // A mistyped name still reacts to input here, because it reads the table's first button.
    const int button = indexOrFirst(script_names::mouseButtons, exec.text(0));
    // "down" and "pressed" come from two different callbacks but use the same index, so both must
    // number the buttons alike.
    exec.out(0, Value::ofBool(ask(exec, &script::EngineApi::mouseDown, 0, button) != 0));
    exec.out(1, Value::ofBool(ask(exec, &script::EngineApi::inputEdge, 0, kEdgeMousePressed, button) != 0));
}

void runMouse(Exec& exec)
{
    // Position and movement start at zero, which is what goes out if the engine fills in nothing.
    float position[2] = {0.0f, 0.0f};
    tell(exec, &script::EngineApi::mousePosition, position);
    float delta[2] = {0.0f, 0.0f};
    tell(exec, &script::EngineApi::mouseDelta, delta);
    // Two-dimensional values travel in x and y of a vector, with z fixed at 0.
    exec.out(0, Value::ofVec3({position[0], position[1], 0.0f}));
    exec.out(1, Value::ofVec3({delta[0], delta[1], 0.0f}));
}

void runGamepadButton(Exec& exec)
{
    const int button = indexOrFirst(script_names::gamepadButtons, exec.text(0));
    exec.out(0, Value::ofBool(inputValue(exec, kPadButtonHeld, button, nullptr) != 0.0f));
    exec.out(1, Value::ofBool(inputValue(exec, kPadButtonPressed, button, nullptr) != 0.0f));
}

void runGamepadAxis(Exec& exec)
{
    const int axis = indexOrFirst(script_names::gamepadAxes, exec.text(0));
    exec.out(0, Value::ofNumber(static_cast<double>(inputValue(exec, kPadAxisValue, axis, nullptr))));
}

} // namespace

void appendInputNodes(std::vector<NodeDef>& library)
{
    library.push_back(pureNode("input.keyDown", "Key Down", "Input", "The key is held.",
                               {stringPin("key", "W", PinHint::key)}, {boolPin("down")}, runKeyDown));
    library.push_back(pureNode("input.keyPressed", "Key Pressed", "Input", "The key went down this step.",
                               {stringPin("key", "Space", PinHint::key)}, {boolPin("pressed")}, runKeyPressed));
    // The output order has to match runActionDown, which writes the held state to 0 and the
    // pressed state to 1.
    library.push_back(pureNode("input.action", "Action Down", "Input", "An input action is held.",
                               {stringPin("action", "Jump")}, {boolPin("down"), boolPin("pressed")}, runActionDown));
    library.push_back(pureNode("input.axis", "Input Axis", "Input", "An input axis (-1..1), e.g. MoveX.",
                               {stringPin("axis", "MoveX")}, {numberPin("value")}, runInputAxis));
    // The node has no inputs because runMoveVector names its two axes itself.
    library.push_back(pureNode("input.moveVector", "Move Input", "Input",
                               "MoveX / MoveY axes as a flat vector (x, 0, -y).", {}, {vec3Pin("vector")},
                               runMoveVector));
    library.push_back(pureNode("input.mouseDown", "Mouse Button Down", "Input", "A mouse button is held.",
                               {stringPin("button", "Left", PinHint::mouseButton)},
                               {boolPin("down"), boolPin("pressed")}, runMouseButton));
    library.push_back(pureNode("input.mouse", "Mouse", "Input", "Mouse position (HUD pixels) and movement this frame.",
                               {}, {vec3Pin("position"), vec3Pin("delta")}, runMouse));
    library.push_back(pureNode("input.gamepadButton", "Gamepad Button", "Input", "A gamepad button is held.",
                               {stringPin("button", "A", PinHint::gamepadButton)},
                               {boolPin("down"), boolPin("pressed")}, runGamepadButton));
    // The body passes the engine's value on unchanged, with no clamping or dead zone of its own.
    library.push_back(pureNode("input.gamepadAxis", "Gamepad Axis", "Input", "A stick (-1..1) or trigger (0..1).",
                               {stringPin("axis", "LeftX", PinHint::gamepadAxis)}, {numberPin("value")},
                               runGamepadAxis));
}

} // namespace orvane::visual
