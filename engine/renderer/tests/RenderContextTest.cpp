/*
 * Makes a validated context before each test, and after it destroys the context and turns
 * rendering layer errors that nobody took into failures.
 */
#include "RenderContextTest.h"

#include <orvane/core/LogLevel.h>
#include <orvane/gpu/Device.h>

namespace orvane::render::test {

RenderContextConfig validatedConfig()
{
    RenderContextConfig config;
    config.validation = true;
    config.shaderDir = ORVANE_ENGINE_SHADER_DIR;
    return config;
}

void RenderContextTest::SetUp()
{
    ASSERT_NO_THROW(context = std::make_unique<RenderContext>(contextConfig()));
}

void RenderContextTest::TearDown()
{
    // The layer reports objects still alive as the context destroys its device.
    context.reset();
    // Read only after the context is gone, so errors raised during its destruction count too.
    for (const std::string& error : takeLayerErrors()) {
        ADD_FAILURE() << "unexpected error from the rendering layer: " << error;
    }
}

gpu::TextureHandle RenderContextTest::makeRenderTarget(std::uint32_t side, gpu::Format format, const char* name)
{
    gpu::TextureDesc desc;
    desc.width = desc.height = side;
    desc.format = format;
    desc.isRenderTarget = true;
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    desc.debugName = name;
    gpu::TextureHandle texture = context->gpu()->createTexture(desc);
    EXPECT_TRUE(texture) << name;
    return texture;
}

std::vector<std::string> RenderContextTest::takeLayerErrors()
{
    std::vector<std::string> errors = log.texts(LogLevel::Error, "NVRHI");
    // The log keeps all errors, so those handed out earlier are dropped from the front: with 2
    // taken and 5 logged, 3 are returned and the count becomes 5.
    errors.erase(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errorsTaken_));
    errorsTaken_ += errors.size();
    return errors;
}

} // namespace orvane::render::test
