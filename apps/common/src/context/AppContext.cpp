/*
 * Owns what the application's windows share: options, recent projects, the log bridge and the
 * Vulkan renderer. The GPU objects are made once, on the first request for any of them;
 * prepareRenderer() can start that work early on a worker thread. initRenderer() then collects the
 * result or makes the objects itself, and wraps the engine's instance for Qt. A failure is logged
 * and remembered, and the getters return null from then on. The renderer state is used without a
 * lock, so these calls belong on one thread.
 */
#include <orvane/appcommon/AppContext.h>

#include <exception>
#include <system_error>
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
    // Loaded after the sink is added, so a warning about the file reaches the log bridge too. A
    // failed load does not stop the start.
    if (auto loaded = recentProjects_.load(); !loaded) {
        log::warn("Hub", "{}", loaded.error().message);
    }
}

AppContext::~AppContext()
{
    // Objects prepared but never asked for are destroyed here, after their worker is done.
    if (prepared_.valid()) {
        prepared_.wait();
        prepared_ = {};
    }
    // The GPU objects go while the sink is still attached, so messages logged during their
    // teardown still reach it.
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

void AppContext::prepareRenderer()
{
    // Does nothing once the renderer was requested or a worker was started, so at most one set of
    // objects is prepared.
    if (rendererAttempted_ || prepared_.valid()) {
        return;
    }
    try {
        // The worker gets copies of the two options and runs a function without access to this
        // object, so it shares no members with the calling thread.
        prepared_ = std::async(std::launch::async, &AppContext::makeGpuObjects, validationEnabled(), options_.gpu);
    } catch (const std::system_error&) {
        // No thread to spare: the first request makes everything itself.
    }
}

AppContext::GpuObjects AppContext::makeGpuObjects(bool validation, std::optional<std::uint32_t> gpu)
{
    render::RenderContextConfig config;
    config.validation = validation;
    config.device.index = gpu;
    config.device.requirePresent = true;
    // The list is queried once and handed on in the config, so the choice below is made from the
    // same list.
    config.offeredInstanceExtensions = rhi::Instance::availableExtensions();
    config.instanceExtensions = surfaceExtensions(*config.offeredInstanceExtensions);
    GpuObjects made;
    made.renderContext = std::make_unique<render::RenderContext>(config);
    made.renderer = std::make_unique<render::Renderer>(*made.renderContext);
    return made;
}

bool AppContext::initRenderer()
{
    // Only the first call does the work. After a failure releaseRenderer() has emptied renderer_,
    // so later calls return false without trying again.
    if (rendererAttempted_) {
        return renderer_ != nullptr;
    }
    rendererAttempted_ = true;
    try {
        // get() waits for a worker that is still running and rethrows its exception here, so both
        // ways of making the objects fail into the same handler.
        GpuObjects made = prepared_.valid() ? prepared_.get() : makeGpuObjects(validationEnabled(), options_.gpu);
        renderContext_ = std::move(made.renderContext);
        renderer_ = std::move(made.renderer);
        // From here on this thread records frames and uploads, also when a worker made them.
        renderContext_->adoptCallingThread();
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
    // Reverse order of making: Qt's wrapper refers to the context's Vulkan instance, and the
    // renderer was built on the context, so the context goes last.
    vulkanInstance_.reset();
    renderer_.reset();
    renderContext_.reset();
}

} // namespace orvane::app
