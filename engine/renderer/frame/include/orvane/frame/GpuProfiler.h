#pragma once

// GPU time of a whole frame and of each render-graph pass, measured with timer
// queries. Each frame slot of the frame driver owns one profiler. Per frame, in this
// order: beginFrame on the frame's first command list, any number of
// beginScope/endScope pairs (the render graph opens one per pass), endFrame on the
// frame's last list, and, once the GPU has finished that frame, resolve(), which
// reads the times (waiting for them) and makes the queries ready for the next frame.
//
// Scope 0 is the frame itself ("Frame", reported through frameMilliseconds());
// scopes opened in the frame follow from 1 and are reported by results() in the
// order they were opened, names repeated as given. Queries are made on first use and
// kept, so the profiler holds as many as the largest frame needed. A profiler made
// disabled (the GPU cannot time work) is inert: beginScope returns kNoScope, results
// stay empty and the frame time 0.
//
// Used by the thread that records and finishes frames only (scopes are never opened
// inside parallel recording); not thread-safe.

#include <cstdint>
#include <string>
#include <vector>

#include <orvane/frame/Export.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/gpu/Query.h>

namespace orvane::render {

struct GpuTiming {
    std::string name;
    double milliseconds = 0.0;
};

class ORVANE_FRAME_API GpuProfiler {
public:
    static constexpr std::uint32_t kNoScope = 0xFFFFFFFFu;

    // `device` is not owned and must outlive the profiler.
    GpuProfiler(gpu::IDevice* device, bool enabled);
    ~GpuProfiler();

    GpuProfiler(const GpuProfiler&) = delete;
    GpuProfiler& operator=(const GpuProfiler&) = delete;

    void beginFrame(gpu::ICommandList* commandList);
    void endFrame(gpu::ICommandList* commandList);
    // kNoScope when the frame is not being timed; endScope ignores it.
    std::uint32_t beginScope(gpu::ICommandList* commandList, const std::string& name);
    void endScope(gpu::ICommandList* commandList, std::uint32_t scope);
    // Only after the frame's GPU work has completed. Empties results() and, when a
    // frame was timed, fills them and the frame time; a second call in a row leaves
    // the results empty and the frame time as it was.
    void resolve();

    double frameMilliseconds() const { return frameMs_; }
    const std::vector<GpuTiming>& results() const { return results_; }

private:
    gpu::ITimerQuery* query(std::uint32_t index);

    gpu::IDevice* device_;
    bool enabled_;
    std::vector<gpu::TimerQueryHandle> queries_; // by scope index
    std::vector<std::string> scopeNames_;
    std::uint32_t scopeCount_ = 0;
    bool active_ = false; // a frame is being timed
    std::vector<GpuTiming> results_;
    double frameMs_ = 0.0;
};

} // namespace orvane::render
