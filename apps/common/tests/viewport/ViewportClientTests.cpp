/*
 * Checks what a ViewportClient does when a subclass supplies just the drawing side, and how
 * viewportNdc turns a widget position into normalised device coordinates.
 */
#include <orvane/appcommon/ViewportClient.h>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// Overrides only what a drawing client must.
class DrawingOnlyClient final : public ViewportClient {
public:
    void viewportTick(float, const InputState&, bool) override {}
    const Scene* viewportScene() const override { return nullptr; }
    CameraView viewportCamera(float) const override { return {}; }
    render::RenderSettings viewportSettings() const override { return {}; }
};

TEST(ViewportClient, DefaultsIgnoreEverythingButDrawing)
{
    DrawingOnlyClient client;
    // Calls go through the base, as a viewport would make them. The first three must answer false,
    // meaning not handled; the rest return nothing and just have to be harmless.
    ViewportClient& base = client;
    EXPECT_FALSE(base.viewportMousePressed({0.0f, 0.0f}, Qt::LeftButton, Qt::NoModifier));
    EXPECT_FALSE(base.viewportAcceptsDrop({QUrl::fromLocalFile("/tmp/model.gltf")}));
    EXPECT_FALSE(base.viewportKeyPressed(Qt::Key_Escape, Qt::NoModifier));
    base.viewportClicked({0.0f, 0.0f});
    base.viewportMouseMoved({0.0f, 0.0f}, Qt::NoModifier);
    base.viewportMouseReleased({0.0f, 0.0f}, Qt::LeftButton);
    base.viewportDropped({}, {0.0f, 0.0f});
}

TEST(ViewportClient, NdcMapsCornersAndCentre)
{
    struct Case {
        const char* name;
        QPointF position;
        QSizeF size;
        glm::vec2 ndc;
    };
    // Each axis is 2 * position / size - 1 with y growing downwards: x 50 of 200 gives -0.5 and y
    // 75 of 100 gives 0.5. Sizes below one pixel count as 1, which avoids dividing by zero: 0.5 in
    // a height of 0.25 gives 0.
    const Case cases[] = {
        {"top left", {0, 0}, {200, 100}, {-1.0f, -1.0f}},
        {"centre", {100, 50}, {200, 100}, {0.0f, 0.0f}},
        {"bottom right", {200, 100}, {200, 100}, {1.0f, 1.0f}},
        {"quarter", {50, 75}, {200, 100}, {-0.5f, 0.5f}},
        {"empty size counts as one pixel", {1, 0.5}, {0, 0.25}, {1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec2 ndc = viewportNdc(c.position, c.size);
        EXPECT_FLOAT_EQ(ndc.x, c.ndc.x);
        EXPECT_FLOAT_EQ(ndc.y, c.ndc.y);
    }
}

} // namespace
} // namespace orvane::app
