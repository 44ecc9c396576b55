#pragma once

// A viewport client for the frame loop's tests: a scene of one sky colour (zenith,
// horizon and ground alike, no vignette or fog), the cheapest render settings, and a
// tick that records its steps, runs a test's own step and throws on request.

#include <glm/mat4x4.hpp>

#include <functional>
#include <stdexcept>
#include <vector>

#include <orvane/appcommon/ViewportClient.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>

namespace orvane::app::test {

class ViewportTestClient final : public ViewportClient {
public:
    ViewportTestClient()
    {
        EnvironmentSettings& environment = scene_.environment();
        environment.skyZenithColor = environment.skyHorizonColor = environment.groundColor = {0.6f, 0.25f, 0.1f};
        environment.vignette = 0.0f;
        environment.fogDensity = 0.0f;
        environment.bloomIntensity = 0.0f;
    }

    void viewportTick(float dt, const InputState&, bool) override
    {
        steps.push_back(dt);
        if (onTick) {
            onTick();
        }
        if (throwOnTick > 0 && static_cast<int>(steps.size()) >= throwOnTick) {
            throw std::runtime_error("the client broke");
        }
    }
    const Scene* viewportScene() const override { return &scene_; }
    CameraView viewportCamera(float aspect) const override
    {
        return makeCameraView(glm::mat4(1.0f), 60.0f, 0.1f, aspect);
    }
    render::RenderSettings viewportSettings() const override
    {
        render::RenderSettings settings;
        settings.shadows = false;
        settings.bloom = false;
        settings.ssao = false;
        settings.fxaa = false;
        return settings;
    }

    std::vector<float> steps;
    // Runs in every tick, before the viewport draws that tick's frame.
    std::function<void()> onTick;
    int throwOnTick = 0; // the tick (from 1) that throws, and every one after; 0 never

private:
    Scene scene_{"One colour"};
};

} // namespace orvane::app::test
