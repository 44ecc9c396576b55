#pragma once

// The one object of a windowed process that all its windows share: the parsed
// command line, the recent-projects list, the bridge that carries log messages to
// the user interface, and the GPU objects every viewport renders with.
//
// The GPU objects (render context, renderer and Qt's wrapper of the engine's Vulkan
// instance, which Qt needs for window surfaces) are made on the first request for any
// of them, and only once per process: all three or none. A failed attempt logs one
// "Vulkan initialisation failed: {}" line on "Renderer", keeps its reason in
// rendererError() and makes every later request answer null at once; nothing is
// thrown. A process that asks for none never touches Vulkan. A window about to ask
// may have the render context and renderer started on a worker thread first
// (prepareRenderer), so that its widgets are built meanwhile; the first request then
// waits for them and answers exactly as above.
//
// Construction registers a log sink that feeds the log bridge; destruction removes it
// after the GPU objects are gone (so their shutdown lines still reach the bridge).
// Destroy every window and viewport before the context. Main thread only, except
// that the logger may call the sink from any thread and a prepared start makes the
// render context and renderer on its own thread (they are the main thread's from
// the first request on).

#include <cstdint>
#include <future>
#include <memory>
#include <optional>

#include <QString>

#include <orvane/appcommon/Export.h>
#include <orvane/appcommon/LogBridge.h>
#include <orvane/cli/AppOptions.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/render/Fwd.h>

class QVulkanInstance;

namespace orvane::app {

class ORVANE_APPCOMMON_API AppContext {
public:
    explicit AppContext(AppOptions options);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const AppOptions& options() const { return options_; }
    ProjectRegistry& recentProjects() { return recentProjects_; }
    LogBridge& logBridge() { return *logBridge_; }

    // Null when the GPU objects could not be made (see rendererError()).
    render::RenderContext* renderContext();
    render::Renderer* renderer();
    QVulkanInstance* vulkanInstance();
    // Why the GPU objects could not be made; empty when they were, or before any request.
    const QString& rendererError() const { return rendererErrorText_; }

    // Starts making the render context and the renderer on a worker thread, for a
    // caller about to build a window that will ask for them; Qt's wrapper follows at
    // the first request, on the calling thread. Does nothing once an attempt has begun
    // or when no thread can be started (the first request then makes everything).
    void prepareRenderer();
    // True from prepareRenderer() until the first request takes the worker's result:
    // a request now waits for the worker.
    bool rendererPending() const { return prepared_.valid(); }

    // The validation option when the command line or the preferences set it, else false.
    bool validationEnabled() const;

    // Writes this process's changes to the recent-projects list into the file, merged
    // with what other processes wrote there (ProjectRegistry::save); a failure is
    // logged on "Hub", not reported.
    void saveRecentProjects();

private:
    struct GpuObjects {
        std::unique_ptr<render::RenderContext> renderContext;
        std::unique_ptr<render::Renderer> renderer;
    };

    bool initRenderer();
    // The render context and renderer for windows; throws what making them throws.
    static GpuObjects makeGpuObjects(bool validation, std::optional<std::uint32_t> gpu);
    void releaseRenderer();

    AppOptions options_;
    ProjectRegistry recentProjects_;
    std::unique_ptr<LogBridge> logBridge_;
    std::shared_ptr<QtLogSink> logSink_;
    std::unique_ptr<render::RenderContext> renderContext_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<QVulkanInstance> vulkanInstance_;
    bool rendererAttempted_ = false;
    QString rendererErrorText_;
    // The worker's result until the first request takes it.
    std::future<GpuObjects> prepared_;
};

} // namespace orvane::app
