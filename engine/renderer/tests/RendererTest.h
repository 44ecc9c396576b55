#pragma once

// What the frame driver's tests share: a validated render context (RenderContextTest),
// a renderer on it whose frames come from a TestFrameBuilder, an empty scene and a
// camera. The renderer goes before the context.

#include <memory>

#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>

#include "RenderContextTest.h"
#include "TestFrameBuilder.h"

namespace orvane::render::test {

class RendererTest : public RenderContextTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The number the device gives its next submission, found by submitting an empty
    // list: two calls differ by one when nothing was submitted in between.
    std::uint64_t submissionMark();

    TestFrameBuilder* builder = nullptr; // owned by the renderer
    std::unique_ptr<Renderer> renderer;
    Scene scene{"Test"};
    CameraView camera;
    RenderSettings settings;

private:
    gpu::CommandListHandle markList_;
};

} // namespace orvane::render::test
