#include "RenderContextTest.h"

#include <orvane/core/LogLevel.h>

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
    ASSERT_NO_THROW(context = std::make_unique<RenderContext>(validatedConfig()));
}

void RenderContextTest::TearDown()
{
    // The layer reports objects still alive as the context destroys its device.
    context.reset();
    for (const std::string& error : takeLayerErrors()) {
        ADD_FAILURE() << "unexpected error from the rendering layer: " << error;
    }
}

std::vector<std::string> RenderContextTest::takeLayerErrors()
{
    std::vector<std::string> errors = log.texts(LogLevel::Error, "NVRHI");
    errors.erase(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errorsTaken_));
    errorsTaken_ += errors.size();
    return errors;
}

} // namespace orvane::render::test
