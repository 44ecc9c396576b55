#include <orvane/appcommon/AppContext.h>

#include <QVulkanInstance>

#include <gtest/gtest.h>

#include <orvane/render/RenderContext.h>
#include <orvane/rhi/Device.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using AppContextWindowTest = test::XvfbWindowTest;

TEST_F(AppContextWindowTest, GpuObjectsAreMadeOnceAndQtAdoptsTheEnginesInstance)
{
    test::LogCapture log;
    AppOptions options;
    options.validation = true;
    AppContext context(std::move(options));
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
    EXPECT_EQ(log.count(LogLevel::Error, "Renderer"), 0u);
}

} // namespace
} // namespace orvane::app
