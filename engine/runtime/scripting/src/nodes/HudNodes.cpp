/*
 * Draws text, rectangles and buttons through engine callbacks, from values read off the input
 * pins. Positions, sizes and colours are packed into small float arrays in a fixed order. The pin
 * structs hold indexes into the pin lists of the append functions, so the two must change
 * together. Only the button fires its outputs itself; the text and rectangle nodes are actions,
 * and the screen size node is pure.
 */
#include <string>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

// Everything here is drawn over the game for the current step only.
namespace {

constexpr int kUiButton = 0;

// Input pins after the incoming flow (0).
struct DrawTextPins {
    static constexpr int text = 1, x = 2, y = 3, size = 4, color = 5, alpha = 6;
};

void runDrawText(Exec& exec)
{
    using Pin = DrawTextPins;
    const std::string text = exec.text(Pin::text);
    // The text size travels as the third float, behind the position. The braces also fix the
    // reading order: x, y, then size.
    const Floats3 at{floatIn(exec, Pin::x), floatIn(exec, Pin::y), floatIn(exec, Pin::size)};
    const Floats4 rgba = rgbaOf(exec.vec(Pin::color), floatIn(exec, Pin::alpha));
    tell(exec, &script::EngineApi::drawText, text.c_str(), at.data(), rgba.data());
}

struct DrawRectPins {
    static constexpr int x = 1, y = 2, width = 3, height = 4, color = 5, alpha = 6;
};

void runDrawRect(Exec& exec)
{
    using Pin = DrawRectPins;
    const Floats4 rect{floatIn(exec, Pin::x), floatIn(exec, Pin::y), floatIn(exec, Pin::width),
                       floatIn(exec, Pin::height)};
    const Floats4 rgba = rgbaOf(exec.vec(Pin::color), floatIn(exec, Pin::alpha));
    tell(exec, &script::EngineApi::drawRect, rect.data(), rgba.data());
}

void runScreenSize(Exec& exec)
{
    // The zeros go out as the size if the engine writes nothing.
    float size[2] = {0.0f, 0.0f};
    tell(exec, &script::EngineApi::screenSize, size);
    exec.out(0, Value::ofNumber(static_cast<double>(size[0])));
    exec.out(1, Value::ofNumber(static_cast<double>(size[1])));
}

// "then" runs every time, "clicked" after it on the step the button is activated.
struct ButtonPins {
    static constexpr int text = 1, x = 2, y = 3, width = 4, height = 5;
};

// flowNode adds no output pins and no automatic fire, so output 0 is "then", output 1 is
// "clicked", and the graph goes on only through the fire calls in this body.
void runButton(Exec& exec)
{
    using Pin = ButtonPins;
    const std::string text = exec.text(Pin::text);
    const Floats4 rect{floatIn(exec, Pin::x), floatIn(exec, Pin::y), floatIn(exec, Pin::width),
                       floatIn(exec, Pin::height)};
    // The answer is kept before anything fires, so the nodes behind "then" run first but cannot
    // change whether "clicked" follows.
    const bool clicked =
        ask(exec, &script::EngineApi::ui, 0, kUiButton, text.c_str(), rect.data(), nullptr, nullptr) != 0;
    exec.fire(0);
    if (clicked) {
        exec.fire(1);
    }
}

} // namespace

void appendHudNodes(std::vector<NodeDef>& library)
{
    // The text pin has type any, yet runDrawText reads it through exec.text.
    library.push_back(action("hud.text", "Draw Text", "HUD", "Draws text over the game this step.",
                             {anyPin("text"), numberPin("x", 20.0), numberPin("y", 20.0), numberPin("size", 24.0),
                              vec3Pin("color", "1,1,1"), numberPin("alpha", 1.0)},
                             {}, runDrawText));
    library.push_back(action("hud.rect", "Draw Rectangle", "HUD", "Draws a filled rectangle over the game this step.",
                             {numberPin("x", 20.0), numberPin("y", 20.0), numberPin("width", 100.0),
                              numberPin("height", 20.0), vec3Pin("color", "1,1,1"), numberPin("alpha", 1.0)},
                             {}, runDrawRect));
    library.push_back(pureNode("hud.screen", "Screen Size", "HUD", "HUD width and height in pixels.", {},
                               {numberPin("width"), numberPin("height")}, runScreenSize));
}

void appendUiNodes(std::vector<NodeDef>& library)
{
    // flowNode fixes the category to "Flow", so the button is not filed under "HUD" with the nodes
    // above. The order of the two exec pins sets the indexes that runButton fires.
    library.push_back(flowNode("ui.button", "UI Button", "Draws a button; runs Clicked when it is clicked.",
                               {stringPin("text", "Play"), numberPin("x", 20.0), numberPin("y", 20.0),
                                numberPin("width", 220.0), numberPin("height", 48.0)},
                               {execPin("then"), execPin("clicked")}, runButton));
}

} // namespace orvane::visual
