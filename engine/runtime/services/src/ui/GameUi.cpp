/*
 * Runs an immediate-mode interface: widgets are declared anew in each step, and one call both
 * reacts to input and draws. beginStep has to come first; it turns input counters into pressed and
 * released flags, moves the focus and restarts the slot count. Buttons, checkboxes and sliders
 * then take focus slots as they are declared, so that order is the navigation order. active_
 * remembers the widget the left button went down on, which carries a press or drag across steps.
 * Without a canvas the widgets still respond but draw nothing.
 */
#include <orvane/runtime/GameUi.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include <orvane/input/InputState.h>

namespace orvane {
namespace {

constexpr glm::vec4 kTextColor{0.95f, 0.96f, 0.98f, 1.0f};
constexpr glm::vec4 kHotFill{0.23f, 0.25f, 0.31f, 0.95f};
constexpr glm::vec4 kIdleFill{0.16f, 0.17f, 0.21f, 0.92f};
constexpr glm::vec4 kSliderTrack{0.11f, 0.12f, 0.15f, 0.95f};
constexpr glm::vec4 kPanelFill{0.06f, 0.07f, 0.09f, 0.82f};
// Text boxes are this many font sizes tall; text is centred vertically on it.
constexpr float kLineHeight = 1.15f;
constexpr std::size_t kLeft = static_cast<std::size_t>(MouseButton::Left);

constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001b3ull;

// A rect 40 tall with font size 20 leaves 40 - 23 = 17, so the text starts 8.5 below the top.
float textTop(glm::vec4 rect, float fontSize)
{
    return rect.y + (rect.w - fontSize * kLineHeight) * 0.5f;
}

// Rounding first lets small shifts in layout pass: 10.2 and 10.4 both mix in 10 and keep the
// widget's id.
std::uint64_t mixRounded(std::uint64_t hash, float coordinate)
{
    hash ^= std::bit_cast<std::uint32_t>(std::round(coordinate));
    return hash * kHashPrime;
}

// The number shown beside a slider: fewer decimals the larger it is.
std::string valueText(float value)
{
    // The format is picked before rounding, so 9.996 shows as 10.00 while 10 shows as 10.0.
    const float magnitude = std::abs(value);
    if (magnitude >= 100.0f) {
        return fmt::format("{:.0f}", value);
    }
    if (magnitude >= 10.0f) {
        return fmt::format("{:.1f}", value);
    }
    return fmt::format("{:.2f}", value);
}

template <std::size_t N>
bool flag(const std::array<bool, N>& flags, std::size_t index)
{
    return index < N && flags[index];
}

} // namespace

// Either pointer may be null. Both are kept for the widget calls that follow, so what they point
// to has to live through the step.
void GameUi::beginStep(const InputState* input, HudCanvas* hud, Navigation nav)
{
    nav_ = nav;
    hud_ = hud;
    input_ = input;
    // This step's widgets are not declared yet, so navigation wraps by the number declared in the
    // previous one.
    const std::int32_t slots = count_;
    count_ = 0;

    // With 3 slots, down goes from 2 to 0 and from no focus (-1) to 0, while up goes from 0 or -1
    // to 2. Without navigation, a focus past the end falls back to the last slot.
    if (slots == 0) {
        focus_ = -1;
    } else if (nav.down) {
        focus_ = (focus_ + 1) % slots;
    } else if (nav.up) {
        focus_ = (focus_ <= 0 ? slots : focus_) - 1;
    } else if (focus_ >= slots) {
        focus_ = slots - 1;
    }

    mousePressed_.fill(false);
    mouseReleased_.fill(false);
    keyPressed_.fill(false);
    padPressed_.fill(false);

    if (input == nullptr) {
        mouse_ = {-1.0f, -1.0f};
        active_ = 0;
        return;
    }
    mouse_ = input->mousePosition() * (hud != nullptr ? hud->scale : 1.0f);

    for (std::size_t b = 0; b < kMouseButtonCount; ++b) {
        const auto button = static_cast<MouseButton>(b);
        // Comparing counts with the last ones seen catches a click that went down and up between
        // two steps, which isDown would miss; both flags are then set.
        const std::uint32_t presses = input->pressCount(button);
        const std::uint32_t releases = input->releaseCount(button);
        // The first step with input has nothing to compare with, so it only records the counts,
        // and earlier presses do not fire.
        if (primed_) {
            mousePressed_[b] = presses != lastMousePresses_[b];
            mouseReleased_[b] = releases != lastMouseReleases_[b];
        }
        lastMousePresses_[b] = presses;
        lastMouseReleases_[b] = releases;
    }
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        const std::uint32_t presses = input->pressCount(static_cast<Key>(k));
        keyPressed_[k] = primed_ && presses != lastKeyPresses_[k];
        lastKeyPresses_[k] = presses;
    }
    for (std::size_t p = 0; p < kGamepadButtonCount; ++p) {
        const std::uint32_t presses = input->pressCount(static_cast<GamepadButton>(p));
        padPressed_[p] = primed_ && presses != lastPadPresses_[p];
        lastPadPresses_[p] = presses;
    }

    // Moving the mouse hands control back to it, also in a step in which nav moved the focus.
    if (primed_ && mouse_ != lastMouse_ && lastMouse_.x >= 0.0f) {
        focus_ = -1;
    }
    lastMouse_ = mouse_;
    primed_ = true;

    // A widget that stopped being declared while holding the button lets it go here.
    if (!mousePressed_[kLeft] && !input->isDown(MouseButton::Left) && !mouseReleased_[kLeft]) {
        // The release step is left out because the widget still needs active_ then to match the
        // release to its press.
        active_ = 0;
    }
}

// Right and bottom edges are outside, so of two rects that meet at x = 100 only the one starting
// there is hovered.
bool GameUi::hovered(glm::vec4 rect) const
{
    return mouse_.x >= rect.x && mouse_.y >= rect.y && mouse_.x < rect.x + rect.z && mouse_.y < rect.y + rect.w;
}

// The size is not part of the id. Widgets with the same label and rounded position share their
// presses, and one that moves or is relabelled during a drag loses it.
std::uint64_t GameUi::idOf(std::string_view label, glm::vec4 rect)
{
    std::uint64_t hash = kHashStart;
    for (const char byte : label) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= kHashPrime;
    }
    hash = mixRounded(hash, rect.x);
    hash = mixRounded(hash, rect.y);
    // 0 in active_ means that no widget is held, so it is not given out as an id.
    return hash == 0 ? 1 : hash;
}

// Has to run once per widget, drawn or not; a skipped call would shift the focus of the widgets
// after it.
bool GameUi::takeFocusSlot()
{
    return focus_ == count_++;
}

bool GameUi::leftHeld() const
{
    return input_ != nullptr && input_->isDown(MouseButton::Left);
}

// Where widgets overlap, the one declared last gets the press, because it overwrites active_.
GameUi::Slot GameUi::beginWidget(std::string_view label, glm::vec4 rect)
{
    Slot slot{idOf(label, rect), takeFocusSlot(), hovered(rect), false};
    slot.hot = slot.over || slot.focused;
    if (slot.over && mousePressed_[kLeft]) {
        active_ = slot.id;
    }
    return slot;
}

// A click counts when press and release both happen over the button; a release elsewhere only ends
// the press. Submit activates the focused button without the mouse.
bool GameUi::button(std::string_view label, glm::vec4 rect)
{
    const Slot slot = beginWidget(label, rect);
    bool activated = slot.focused && nav_.submit;
    if (mouseReleased_[kLeft] && active_ == slot.id) {
        activated = activated || slot.over;
        active_ = 0;
    }
    // Read after the release above cleared active_, so the pressed look ends in the release step.
    const bool held = active_ == slot.id && leftHeld();

    if (hud_ != nullptr) {
        const glm::vec4 fill = held && slot.hot ? glm::vec4(style_.accent * 0.8f, 0.97f)
                               : slot.hot       ? kHotFill
                                                : kIdleFill;
        hud_->addRect({rect.x, rect.y}, {rect.z, rect.w}, fill);
        if (slot.hot) {
            hud_->addRect({rect.x, rect.y + rect.w - 3.0f}, {rect.z, 3.0f}, glm::vec4(style_.accent, 1.0f));
        }
        text(label, rect, HudCanvas::Align::Center, style_.fontSize, kTextColor);
    }
    return activated;
}

// Returns whether to flip, not the new value; the caller keeps the value and applies the change.
bool GameUi::checkbox(std::string_view label, bool value, glm::vec4 rect)
{
    const Slot slot = beginWidget(label, rect);
    bool toggled = slot.focused && nav_.submit;
    if (mouseReleased_[kLeft] && active_ == slot.id) {
        toggled = toggled || slot.over;
        active_ = 0;
    }

    if (hud_ != nullptr) {
        const float side = std::min(26.0f, rect.w - 6.0f);
        const glm::vec2 box{rect.x + 4.0f, rect.y + (rect.w - side) * 0.5f};
        hud_->addRect(box, {side, side}, slot.hot ? kHotFill : kIdleFill);
        // The mark shows the value after this step's toggle.
        if (value != toggled) {
            hud_->addRect({rect.x + 9.0f, box.y + 5.0f}, {side - 10.0f, side - 10.0f}, glm::vec4(style_.accent, 1.0f));
        }
        if (!label.empty()) {
            hud_->addText({rect.x + side + 14.0f, textTop(rect, style_.fontSize)}, style_.fontSize, kTextColor,
                          std::string(label), HudCanvas::Align::Left, rect.z - side - 4.0f);
        }
    }
    return toggled;
}

bool GameUi::slider(std::string_view label, float& value, float min, float max, glm::vec4 rect)
{
    // std::clamp is undefined when the lower bound exceeds the upper one, so reversed bounds are
    // swapped first.
    if (min > max) {
        std::swap(min, max);
    }
    const Slot slot = beginWidget(label, rect);
    // The pressed flag covers a click shorter than a step: the button is already up, yet the
    // slider still jumps to the pointer.
    const bool dragging = active_ == slot.id && input_ != nullptr && (leftHeld() || mousePressed_[kLeft]);

    bool changed = false;
    if (slot.focused && (nav_.left || nav_.right) && min < max) {
        const float step = (max - min) * 0.05f;
        const float before = value;
        value = std::clamp(value + (nav_.right ? step : -step), min, max);
        changed = value != before;
    }
    if (dragging && rect.z > 0.0f && min < max) {
        // A mouse at 150 on a rect from x 100 and 200 wide gives 0.25, so 2.5 in a range of 0 to
        // 10. Beyond either end the drag goes on and the value stays at that bound.
        const float t = std::clamp((mouse_.x - rect.x) / rect.z, 0.0f, 1.0f);
        const float dragged = min + (max - min) * t;
        changed = dragged != value;
        value = dragged;
    }
    if (mouseReleased_[kLeft] && active_ == slot.id) {
        active_ = 0;
    }
    // Brings a value from outside the range in without reporting a change.
    value = std::clamp(value, min, max);

    if (hud_ != nullptr) {
        // Equal bounds would divide by zero, so the bar is drawn empty instead.
        const float fraction = max > min ? (value - min) / (max - min) : 0.0f;
        hud_->addRect({rect.x, rect.y}, {rect.z, rect.w}, slot.hot || dragging ? kHotFill : kSliderTrack);
        hud_->addRect({rect.x, rect.y}, {rect.z * fraction, rect.w},
                      glm::vec4(style_.accent * (dragging ? 1.0f : 0.75f), 0.95f));
        text(label, rect, HudCanvas::Align::Left, style_.fontSize, kTextColor);
        text(valueText(value), rect, HudCanvas::Align::Right, style_.fontSize, kTextColor);
    }
    return changed;
}

// Takes no focus slot, so navigation passes labels by.
void GameUi::label(std::string_view content, glm::vec4 rect, HudCanvas::Align align, glm::vec4 color)
{
    text(content, rect, align, style_.fontSize, color);
}

void GameUi::text(std::string_view content, glm::vec4 rect, HudCanvas::Align align, float size, glm::vec4 color)
{
    if (hud_ == nullptr || content.empty()) {
        return;
    }
    const float x = align == HudCanvas::Align::Left    ? rect.x + 10.0f
                    : align == HudCanvas::Align::Right ? rect.x - 10.0f
                                                       : rect.x;
    hud_->addText({x, textTop(rect, size)}, size, color, std::string(content), align, rect.z);
}

void GameUi::panel(glm::vec4 rect)
{
    if (hud_ != nullptr) {
        hud_->addRect({rect.x, rect.y}, {rect.z, rect.w}, kPanelFill);
    }
}

// Holds until the next beginStep; asking does not use the press up, so several callers can see it.
bool GameUi::keyPressed(Key key) const
{
    return flag(keyPressed_, static_cast<std::size_t>(key));
}

bool GameUi::padPressed(GamepadButton button) const
{
    return flag(padPressed_, static_cast<std::size_t>(button));
}

bool GameUi::pressed(MouseButton button) const
{
    return flag(mousePressed_, static_cast<std::size_t>(button));
}

bool GameUi::released(MouseButton button) const
{
    return flag(mouseReleased_, static_cast<std::size_t>(button));
}

} // namespace orvane
