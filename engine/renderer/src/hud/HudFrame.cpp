#include "hud/HudFrame.h"

#include <algorithm>

#include <orvane/runtime/HudCanvas.h>

namespace orvane::render {

std::vector<HudVertex> hudFrameVertices(const HudFont& font, const HudCanvas& canvas, std::uint32_t frameWidth,
                                        std::uint32_t frameHeight)
{
    std::vector<HudVertex> vertices;
    font.layout(canvas, vertices);
    // std::max(1, NaN) is 1 too, so a broken reference size cannot spread NaN.
    const glm::vec2 scale(static_cast<float>(frameWidth) / std::max(1.0f, canvas.width),
                          static_cast<float>(frameHeight) / std::max(1.0f, canvas.height));
    for (HudVertex& vertex : vertices) {
        vertex.position *= scale;
    }
    return vertices;
}

} // namespace orvane::render
