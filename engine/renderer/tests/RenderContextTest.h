#pragma once

// What the render context's tests share: a context with validation on (the Khronos
// layer with synchronisation validation, which fails the running test on an error,
// and the rendering layer's checking layer) over the engine's shaders. An error of
// the rendering layer that the test did not take fails it too, and so does an
// object the test left alive when the context goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/render/RenderContext.h>
#include <orvane/test/LogCapture.h>

namespace orvane::render::test {

// A validated context over the engine's shaders.
RenderContextConfig validatedConfig();

class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What SetUp makes the context with: validatedConfig() unless a test needs more.
    virtual RenderContextConfig contextConfig() const { return validatedConfig(); }

    // The rendering layer's errors since the last call, which no longer fail the test.
    std::vector<std::string> takeLayerErrors();
    // A square render target kept in the shader-resource state, as the transient
    // image pool makes them.
    gpu::TextureHandle makeRenderTarget(std::uint32_t side, gpu::Format format, const char* name);

    orvane::test::LogCapture log;
    std::unique_ptr<RenderContext> context;

private:
    std::size_t errorsTaken_ = 0;
};

} // namespace orvane::render::test
