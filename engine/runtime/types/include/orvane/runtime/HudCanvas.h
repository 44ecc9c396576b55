#pragma once

// The on-screen HUD of one running game for one step: flat rectangles and text runs
// in HUD pixels, which the renderer's HUD pass draws over the game view.
//
// Coordinates: pixels, origin at the top-left corner, y growing downward; colours
// are RGBA in 0..1. Every item takes the next draw-order number when it is added, and
// items of both lists are drawn in ascending `order`, so a later item covers an
// earlier one whether it is a rectangle or a text.
//
// Plain data: the game fills it during a step (the simulation clears it before the
// behaviours run), the renderer only reads it. Nothing fails. Not thread-safe.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace orvane {

struct HudCanvas {
    // Where each line of a text is placed within [position.x, position.x + width]:
    // at its start, centred, or ending at its end. With width 0 a centred line is
    // centred on position.x and a right-aligned one ends there.
    enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

    struct Rect {
        glm::vec2 position{0.0f}; // top-left corner
        glm::vec2 size{0.0f};
        glm::vec4 color{1.0f};
        std::uint32_t order = 0;
    };

    struct Text {
        glm::vec2 position{0.0f}; // top-left of the first line
        float size = 0.0f;        // font size in HUD pixels
        glm::vec4 color{1.0f};
        std::string text;         // UTF-8; a newline starts a new line
        std::uint32_t order = 0;
        Align align = Align::Left;
        float width = 0.0f;
    };

    void addRect(glm::vec2 position, glm::vec2 size, glm::vec4 color)
    {
        rects.push_back(Rect{position, size, color, nextOrder++});
    }

    void addText(glm::vec2 position, float size, glm::vec4 color, std::string text, Align align, float width)
    {
        texts.push_back(Text{position, size, color, std::move(text), nextOrder++, align, width});
    }

    // Empties both lists and restarts the draw order; the size and scale stay.
    void clear()
    {
        rects.clear();
        texts.clear();
        nextOrder = 0;
    }

    bool empty() const { return rects.empty() && texts.empty(); }

    std::vector<Rect> rects;
    std::vector<Text> texts;
    // The HUD's size in pixels; the window that shows the game sets it every frame.
    float width = 1280.0f;
    float height = 720.0f;
    // From the input state's mouse coordinates to HUD pixels (the screen's device-pixel ratio).
    float scale = 1.0f;
    std::uint32_t nextOrder = 0;
};

} // namespace orvane
