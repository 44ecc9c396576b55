#pragma once

// A frame builder for the frame driver's tests: it fills the output with a known
// picture (a colour cleared over it, or a gradient written byte for byte), remembers
// what it was called with, and throws on request: from build itself or from a pass
// whose recording is split over worker threads.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <glm/vec4.hpp>

#include "FrameBuilder.h"

namespace orvane::render::test {

class TestFrameBuilder final : public FrameBuilder {
public:
    enum class Picture : std::uint8_t {
        Clear, // the output cleared to `color`
        Gradient, // gradientPixel(x, y) written into the output
    };
    enum class Failure : std::uint8_t {
        None,
        InBuild, // build throws before adding a pass
        InParallelPass, // one range of a parallel pass throws while the graph executes
    };

    struct Call {
        CameraView camera;
        gpu::Format outputFormat = gpu::Format::UNKNOWN;
        VkExtent2D extent{};
        double time = 0.0;
    };

    SceneDrawStats build(RenderGraph& graph, FrameResources& frame, const Scene& scene, const CameraView& camera,
                         const RenderSettings& settings, RGImage output, gpu::Format outputFormat, VkExtent2D extent,
                         double time) override;

    // Red x * 40, green y * 30, blue 200 - x - y, alpha 255.
    static std::array<std::uint8_t, 4> gradientPixel(std::uint32_t x, std::uint32_t y);
    // The whole gradient of a width × height image, rows top to bottom.
    static std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height);

    Picture picture = Picture::Gradient;
    // First clears a graph image of the output's size, whose framebuffer the frame
    // driver's cache keeps.
    bool scratch = false;
    glm::vec4 color{0.0f, 0.5f, 1.0f, 1.0f};
    // Fails the frame whose call number (from 1) this is; 0 never.
    std::uint32_t failOnCall = 0;
    Failure failure = Failure::None;
    // Returned as the frame's draw count.
    std::uint32_t draws = 7;

    std::vector<Call> calls;
};

// What a failing frame throws.
class TestFrameFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvane::render::test
