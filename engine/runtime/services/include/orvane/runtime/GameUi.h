#pragma once

// The immediate-mode widgets of a running game: every step the caller declares its
// buttons, check boxes and sliders again, each call draws the widget on a HUD canvas
// and reports what the player did to it this step. The game menu and the behaviours'
// UI calls draw with it.
//
// Per step: beginStep, then widgets in a stable order, then the canvas goes to the
// renderer. Mouse: a click counts when the left button goes down and up over the same
// widget. Keys and gamepad: a focus walks the focusable widgets (buttons, check boxes
// and sliders, in declaration order) through Navigation, built from the "Up", "Down",
// "Left", "Right" and "Submit" actions; moving the mouse drops the focus. Edges
// (pressed, released) compare the input state's counters with the last step's, so a
// press and release between two steps still count; the first step with input has no
// edges.
//
// Rectangles are (x, y, width, height) in HUD pixels. Without a canvas the widgets
// work but draw nothing; without input there is no mouse. The canvas and the input
// state are not owned and must outlive the step. Nothing fails. Not thread-safe.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/input/InputCodes.h>
#include <orvane/runtime/Export.h>
#include <orvane/runtime/HudCanvas.h>

namespace orvane {

class InputState;

class ORVANE_RUNTIME_API GameUi {
public:
    struct Style {
        glm::vec3 accent{0.33f, 0.56f, 0.95f}; // RGB
        float fontSize = 22.0f;                // HUD pixels
    };

    // The focus input of one step, usually the step's `pressed` of the input actions.
    struct Navigation {
        bool up = false;     // focus the previous widget (from none: the last)
        bool down = false;   // focus the next widget (from none: the first), wrapping
        bool left = false;   // decrease the focused slider by 5 % of its range
        bool right = false;  // increase it
        bool submit = false; // activate the focused widget
    };

    GameUi() = default;

    void beginStep(const InputState* input, HudCanvas* hud, Navigation nav);
    void beginStep(const InputState* input, HudCanvas* hud) { beginStep(input, hud, Navigation{}); }

    // True on the step the button is activated.
    bool button(std::string_view label, glm::vec4 rect);
    // True on the step the player toggles it; the caller flips its value.
    bool checkbox(std::string_view label, bool value, glm::vec4 rect);
    // Edits `value` in place, kept within min..max (swapped when min > max); true when
    // this call changed it by stepping or dragging.
    bool slider(std::string_view label, float& value, float min, float max, glm::vec4 rect);
    // A text in the style's font size; Left and Right keep 10 pixels from the edge.
    void label(std::string_view text, glm::vec4 rect, HudCanvas::Align align, glm::vec4 color);
    // A background rectangle.
    void panel(glm::vec4 rect);

    // This step's edges.
    bool keyPressed(Key key) const;
    bool padPressed(GamepadButton button) const;
    bool pressed(MouseButton button) const;
    bool released(MouseButton button) const;

    // The mouse in HUD pixels this step; (-1, -1) without input.
    glm::vec2 mouse() const { return mouse_; }
    Style& style() { return style_; }

private:
    // Identity of one widget call within a step.
    struct Slot {
        std::uint64_t id;
        bool focused;
        bool over;
        bool hot;
    };

    Slot beginWidget(std::string_view label, glm::vec4 rect);
    bool hovered(glm::vec4 rect) const;
    static std::uint64_t idOf(std::string_view label, glm::vec4 rect);
    bool takeFocusSlot();
    bool leftHeld() const;
    void text(std::string_view label, glm::vec4 rect, HudCanvas::Align align, float size, glm::vec4 color);

    HudCanvas* hud_ = nullptr;
    const InputState* input_ = nullptr;
    Style style_;
    glm::vec2 mouse_{-1.0f, -1.0f};
    std::array<bool, kMouseButtonCount> mousePressed_{};
    std::array<bool, kMouseButtonCount> mouseReleased_{};
    std::array<bool, kKeyCount> keyPressed_{};
    std::array<std::uint32_t, kMouseButtonCount> lastMousePresses_{};
    std::array<std::uint32_t, kMouseButtonCount> lastMouseReleases_{};
    std::array<std::uint32_t, kKeyCount> lastKeyPresses_{};
    std::array<bool, kGamepadButtonCount> padPressed_{};
    std::array<std::uint32_t, kGamepadButtonCount> lastPadPresses_{};
    Navigation nav_;
    std::int32_t focus_ = -1;
    std::int32_t count_ = 0;
    glm::vec2 lastMouse_{-1.0f, -1.0f};
    bool primed_ = false;
    std::uint64_t active_ = 0;
};

} // namespace orvane
