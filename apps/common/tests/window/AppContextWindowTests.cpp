#include <orvane/appcommon/AppContext.h>

#include <array>
#include <cstddef>

#include <QVulkanInstance>

#include <gtest/gtest.h>

#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/Device.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using AppContextWindowTest = test::XvfbWindowTest;

AppOptions optionsWithValidation()
{
    AppOptions options;
    options.validation = true;
    return options;
}

// Made at the first request or started on a worker before it: the same objects every
// time, Qt's wrapper on the engine's instance, and this thread draws with them.
TEST_F(AppContextWindowTest, GpuObjectsAreMadeOnceAndQtAdoptsTheEnginesInstance)
{
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "started on a worker" : "made at the first request");
        test::LogCapture log;
        AppContext context(optionsWithValidation());
        if (prepared) {
            context.prepareRenderer();
        }
        render::Renderer* renderer = context.renderer();
        ASSERT_NE(renderer, nullptr) << context.rendererError().toStdString();
        EXPECT_EQ(context.renderer(), renderer);
        render::RenderContext* renderContext = context.renderContext();
        ASSERT_NE(renderContext, nullptr);
        EXPECT_EQ(context.renderContext(), renderContext);
        QVulkanInstance* instance = context.vulkanInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(context.vulkanInstance(), instance);
        EXPECT_TRUE(instance->isValid());
        EXPECT_EQ(instance->vkInstance(), renderContext->device().instance());
        EXPECT_TRUE(context.rendererError().isEmpty());

        // Uploads and frames belong to this thread now, whichever thread made the objects.
        const std::array<std::byte, 64> bytes{};
        EXPECT_TRUE(renderContext->createBuffer(bytes, true, false, "FromTheMainThread", true));
        const Scene scene("Empty");
        const auto captured = renderer->capture(scene, CameraView{}, VkExtent2D{16, 16}, render::RenderSettings{});
        ASSERT_TRUE(captured.has_value()) << captured.error().message;
        EXPECT_TRUE(log.texts(LogLevel::Error).empty());
    }
}

// A worker's objects nobody asked for go with the context, without a word (the
// rendering layer names what a device still holds when it is destroyed).
TEST_F(AppContextWindowTest, AStartedRendererNobodyAsksForIsReleasedWithTheContext)
{
    test::LogCapture log;
    {
        AppContext context(optionsWithValidation());
        context.prepareRenderer();
    }
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

} // namespace
} // namespace orvane::app
