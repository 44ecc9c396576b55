// Slots that draw for this step: HUD rectangles and texts, the game UI's widgets
// and style, and world-space debug shapes.

#include <string>

#include <glm/common.hpp>

#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/HudCanvas.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

namespace {

// Numbers outside 0 to 2 fall to the nearer end: -1 is Left and 9 is Right.
HudCanvas::Align alignOf(int align)
{
    return align <= 0 ? HudCanvas::Align::Left : (align == 1 ? HudCanvas::Align::Center : HudCanvas::Align::Right);
}

// A float alignment as an integer, clamped before converting (NaN counts as 0).
HudCanvas::Align alignOf(const float* value)
{
    // The negated comparison is what catches NaN, for which every ordered comparison is false;
    // testing for less than 1 would let it through. The steps are not rounded: 1.9 is still Center
    // and 2.0 is Right.
    if (value == nullptr || !(*value >= 1.0f)) {
        return HudCanvas::Align::Left;
    }
    return *value >= 2.0f ? HudCanvas::Align::Right : HudCanvas::Align::Center;
}

} // namespace

// Needs four floats in rect, passed on as two pairs, and four in color. Nothing is drawn when the
// runner has no HUD, and the script is not told.
void drawRect(void* user, const float* rect, const float* color) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->hud == nullptr || rect == nullptr || color == nullptr) {
        return;
    }
    guarded([&] { context->hud->addRect({rect[0], rect[1]}, {rect[2], rect[3]}, vec4Of(color)); });
}

void drawText(void* user, const char* text, const float* at, const float* color) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->hud == nullptr || text == nullptr || at == nullptr || color == nullptr) {
        return;
    }
    // at holds three floats: the position and then the value that drawTextAligned takes from
    // box[3]. Left alignment needs no box width, so the last argument is zero.
    guarded([&] { context->hud->addText({at[0], at[1]}, at[2], vec4Of(color), text, HudCanvas::Align::Left, 0.0f); });
}

void drawTextAligned(void* user, const char* text, const float* box, int align, const float* color) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->hud == nullptr || text == nullptr || box == nullptr || color == nullptr) {
        return;
    }
    // The box is read out of order: box[3] goes where drawText passes at[2], and box[2] comes
    // last, as the extent the alignment works with.
    guarded([&] { context->hud->addText({box[0], box[1]}, box[3], vec4Of(color), text, alignOf(align), box[2]); });
}

void screenSize(void* user, float* out) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || out == nullptr) {
        return;
    }
    // Without a HUD the size is reported as zero by zero, so scripts that divide by it must check
    // first. Without a context, out is left as it was.
    out[0] = context->hud == nullptr ? 0.0f : context->hud->width;
    out[1] = context->hud == nullptr ? 0.0f : context->hud->height;
}

int ui(void* user, int op, const char* text, const float* rect, float* value, const float* range) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || rect == nullptr) {
        return 0;
    }
    const std::string_view label = textOr(text, "");
    const glm::vec4 box = vec4Of(rect);
    // The UI is a member of the context, not a pointer, so unlike the HUD it needs no null check.
    GameUi& gameUi = context->ui;
    return guarded(0, [&] {
        switch (op) {
        case 0:
            return gameUi.button(label, box) ? 1 : 0;
        case 1:
            // value is only read here: the caller has to store the returned state and pass it in
            // again on the next call. A null value counts as unchecked.
            return gameUi.checkbox(label, value != nullptr && *value != 0.0f, box) ? 1 : 0;
        case 2: {
            if (value == nullptr || range == nullptr) {
                return 0;
            }
            // The slider edits a local copy, so the caller's number is written back only after the
            // call has succeeded and stays unchanged if it throws.
            float edited = *value;
            const bool changed = gameUi.slider(label, edited, range[0], range[1], box);
            *value = edited;
            return changed ? 1 : 0;
        }
        case 3:
            gameUi.panel(box);
            return 1;
        case 4:
            // A label has no value of its own, so the pointer carries the alignment instead, and
            // null means Left. The text colour is fixed to white.
            gameUi.label(label, box, alignOf(value), glm::vec4(1.0f));
            return 1;
        default:
            return 0;
        }
    });
}

// Changes the style kept in the context, so it applies to later widgets and not just to the next
// one. A null accent keeps the current colour, which lets a script set the font size alone.
void uiStyle(void* user, const float* accent, float fontSize) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return;
    }
    if (accent != nullptr) {
        context->ui.style().accent = vec3Of(accent);
    }
    // Sizes of 4 and below, and NaN, are ignored and keep the current size, so passing 0 means no
    // change.
    if (fontSize > 4.0f) {
        context->ui.style().fontSize = fontSize;
    }
}

void debugDraw(void* user, int kind, const float* a, const float* b, const float* color) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr || context->debugDraw == nullptr || a == nullptr || b == nullptr || color == nullptr) {
        return;
    }
    DebugDraw& draw = *context->debugDraw;
    guarded([&] {
        switch (kind) {
        case 0:
            draw.addLine(vec3Of(a), vec3Of(b), vec4Of(color));
            break;
        case 1:
            // For a box b holds extents, not a second corner, so negative values are turned
            // positive: (-1, 2, -3) gives (1, 2, 3).
            draw.addBox(vec3Of(a), glm::abs(vec3Of(b)), vec4Of(color));
            break;
        case 2:
            // A sphere takes only b[0], as its radius without the sign, but b must still be
            // non-null.
            draw.addSphere(vec3Of(a), std::abs(b[0]), vec4Of(color));
            break;
        default:
            break;
        }
    });
}

} // namespace orvane::script::callbacks
