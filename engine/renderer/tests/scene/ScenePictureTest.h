#pragma once

// Whole frames of the scene renderer captured on lavapipe: the frame driver over a
// scene renderer the test can still ask about its last frame, a camera at
// `cameraPosition` looking along -Z or any other, and the scenes' building blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <orvane/render/Renderer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RenderContextTest.h"
#include "scene/SceneRenderer.h"

namespace orvane::render::test {

// The frame driver over a scene renderer the test can still ask about its last frame.
class ScenePictureTest : public RenderContextTest {
protected:
    void SetUp() override
    {
        RenderContextTest::SetUp();
        ASSERT_TRUE(context);
        auto builder = std::make_unique<SceneRenderer>(*context);
        sceneRenderer = builder.get();
        renderer = std::make_unique<Renderer>(*context, std::move(builder));
    }
    void TearDown() override
    {
        renderer.reset();
        RenderContextTest::TearDown();
    }

    // Through the camera at cameraPosition looking along -Z (60 degrees, near plane
    // 0.05), or through `camera`.
    CapturedImage capture(const Scene& scene, std::uint32_t width, std::uint32_t height,
                          const RenderSettings& settings = {})
    {
        return capture(
            scene,
            makeCameraView(glm::translate(glm::mat4(1.0f), cameraPosition), 60.0f, 0.05f, float(width) / float(height)),
            width, height, settings);
    }
    CapturedImage capture(const Scene& scene, const CameraView& camera, std::uint32_t width, std::uint32_t height,
                          const RenderSettings& settings = {})
    {
        auto image = renderer->capture(scene, camera, {width, height}, settings);
        EXPECT_TRUE(image.has_value()) << image.error().message;
        return image.value_or(CapturedImage{});
    }

    struct Rgb {
        int r, g, b;
    };
    static Rgb pixel(const CapturedImage& image, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t at = (std::size_t(y) * image.width + x) * 4;
        return {image.pixels.at(at), image.pixels.at(at + 1), image.pixels.at(at + 2)};
    }

    glm::vec3 cameraPosition{0.0f, 0.5f, 0.0f}; // looking along -Z
    SceneRenderer* sceneRenderer = nullptr;
    std::unique_ptr<Renderer> renderer;
};

inline Entity addMesh(Scene& scene, MeshPrimitive primitive, const glm::vec3& position, const glm::vec3& scale,
                      const glm::vec3& color)
{
    const Entity entity = scene.createEntity(std::string(toString(primitive)));
    MeshRendererComponent& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
    mesh.mesh = primitive;
    mesh.baseColor = color;
    TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = position;
    transform.scale = scale;
    return entity;
}

} // namespace orvane::render::test
