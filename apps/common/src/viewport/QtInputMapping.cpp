/*
 * Translates Qt key and button codes into the engine's: two constant tables are searched in turn,
 * then digits are computed by offset. A code that matches nothing gives an empty optional, which
 * the viewport's handlers test before they touch the input state.
 */
#include "viewport/QtInputMapping.h"

#include <array>
#include <utility>

namespace orvane::app {
namespace {

// Qt has one code for both Shift keys, and likewise for Control, so these map to the left engine
// key. Return and the keypad's Enter are separate Qt codes that share Key::Enter.
constexpr std::array<std::pair<int, Key>, 20> kNamedKeys{{
    {Qt::Key_W, Key::W},
    {Qt::Key_A, Key::A},
    {Qt::Key_S, Key::S},
    {Qt::Key_D, Key::D},
    {Qt::Key_Q, Key::Q},
    {Qt::Key_E, Key::E},
    {Qt::Key_F, Key::F},
    {Qt::Key_Up, Key::Up},
    {Qt::Key_Down, Key::Down},
    {Qt::Key_Left, Key::Left},
    {Qt::Key_Right, Key::Right},
    {Qt::Key_Shift, Key::LeftShift},
    {Qt::Key_Control, Key::LeftCtrl},
    {Qt::Key_Alt, Key::LeftAlt},
    {Qt::Key_Escape, Key::Escape},
    {Qt::Key_Return, Key::Enter},
    {Qt::Key_Enter, Key::Enter},
    {Qt::Key_Tab, Key::Tab},
    {Qt::Key_Backspace, Key::Backspace},
    {Qt::Key_Space, Key::Space},
}};

// The letters that follow the movement letters in the engine's order.
constexpr std::array<std::pair<int, Key>, 19> kOtherLetters{{
    {Qt::Key_B, Key::B}, {Qt::Key_C, Key::C}, {Qt::Key_G, Key::G}, {Qt::Key_H, Key::H}, {Qt::Key_I, Key::I},
    {Qt::Key_J, Key::J}, {Qt::Key_K, Key::K}, {Qt::Key_L, Key::L}, {Qt::Key_M, Key::M}, {Qt::Key_N, Key::N},
    {Qt::Key_O, Key::O}, {Qt::Key_P, Key::P}, {Qt::Key_R, Key::R}, {Qt::Key_T, Key::T}, {Qt::Key_U, Key::U},
    {Qt::Key_V, Key::V}, {Qt::Key_X, Key::X}, {Qt::Key_Y, Key::Y}, {Qt::Key_Z, Key::Z},
}};

} // namespace

std::optional<Key> engineKey(int qtKey)
{
    for (const auto& [code, key] : kNamedKeys) {
        if (code == qtKey) {
            return key;
        }
    }
    for (const auto& [code, key] : kOtherLetters) {
        if (code == qtKey) {
            return key;
        }
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Qt::Key_7 gives Num0 + 7, so the engine's digits must stay consecutive and ascending
        // from Num0.
        return static_cast<Key>(static_cast<int>(Key::Num0) + (qtKey - Qt::Key_0));
    }
    return std::nullopt;
}

std::optional<MouseButton> engineButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    // Side buttons end here, and the viewport then records no button state for them.
    default:
        return std::nullopt;
    }
}

} // namespace orvane::app
