#include <orvane/appcommon/AppContext.h>

#include <exception>
#include <utility>

#include <QVulkanInstance>

#include <orvane/core/Log.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/Renderer.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include "context/SurfaceExtensions.h"

namespace orvane::app {

AppContext::AppContext(AppOptions options)
    : options_(std::move(options)),
      recentProjects_(ProjectRegistry::defaultStorageFile()),
      logBridge_(std::make_unique<LogBridge>())
{
    registerLogEntryType();
    logSink_ = std::make_shared<QtLogSink>(*logBridge_);
    Logger::instance().addSink(logSink_);
    if (auto loaded = recentProjects_.load(); !loaded) {
        log::warn("Hub", "{}", loaded.error().message);
    }
}

AppContext::~AppContext()
{
    releaseRenderer();
    Logger::instance().removeSink(logSink_);
}

render::RenderContext* AppContext::renderContext()
{
    return initRenderer() ? renderContext_.get() : nullptr;
}

render::Renderer* AppContext::renderer()
{
    return initRenderer() ? renderer_.get() : nullptr;
}

QVulkanInstance* AppContext::vulkanInstance()
{
    return initRenderer() ? vulkanInstance_.get() : nullptr;
}

bool AppContext::validationEnabled() const
{
    return options_.validation.value_or(false);
}

void AppContext::saveRecentProjects()
{
    if (auto saved = recentProjects_.save(); !saved) {
        log::warn("Hub", "could not save recent projects: {}", saved.error().message);
    }
}

bool AppContext::initRenderer()
{
    if (rendererAttempted_) {
        return renderer_ != nullptr;
    }
    rendererAttempted_ = true;
    try {
        render::RenderContextConfig config;
        config.validation = validationEnabled();
        config.device.index = options_.gpu;
        config.device.requirePresent = true;
        config.instanceExtensions = surfaceExtensions(rhi::Instance::availableExtensions());
        renderContext_ = std::make_unique<render::RenderContext>(config);
        renderer_ = std::make_unique<render::Renderer>(*renderContext_);
        vulkanInstance_ = std::make_unique<QVulkanInstance>();
        // Qt wraps the engine's instance rather than making a second one.
        vulkanInstance_->setVkInstance(renderContext_->device().instance());
        if (!vulkanInstance_->create()) {
            throw rhi::VulkanError("QVulkanInstance could not adopt the Vulkan instance",
                                   VK_ERROR_INITIALIZATION_FAILED);
        }
        return true;
    } catch (const std::exception& error) {
        rendererErrorText_ = QString::fromUtf8(error.what());
        log::error("Renderer", "Vulkan initialisation failed: {}", error.what());
        releaseRenderer();
        return false;
    }
}

void AppContext::releaseRenderer()
{
    vulkanInstance_.reset();
    renderer_.reset();
    renderContext_.reset();
}

} // namespace orvane::app
