/*
 * Builds the renderer on the base fixture's context and tears both down in reverse order. The
 * marker list is created on first use, reused afterwards and released while the device still
 * exists.
 */
#include "RendererTest.h"

#include <orvane/gpu/Device.h>

namespace orvane::render::test {

void RendererTest::SetUp()
{
    RenderContextTest::SetUp();
    ASSERT_TRUE(context);
    auto owned = std::make_unique<TestFrameBuilder>();
    // The raw pointer is taken before ownership moves into the renderer, and is valid for as long
    // as the renderer lives.
    builder = owned.get();
    renderer = std::make_unique<Renderer>(*context, std::move(owned));
    camera.fovY = 1.0f;
    camera.nearPlane = 0.1f;
    camera.aspect = 3.0f;
}

void RendererTest::TearDown()
{
    renderer.reset();
    markList_ = nullptr;
    RenderContextTest::TearDown();
}

std::uint64_t RendererTest::submissionMark()
{
    if (!markList_) {
        markList_ = context->gpu()->createCommandList();
    }
    markList_->open();
    markList_->close();
    const std::uint64_t number = context->gpu()->executeCommandList(markList_);
    context->gpu()->waitForIdle();
    context->gpu()->runGarbageCollection();
    return number;
}

} // namespace orvane::render::test
