/*
 * Times a frame and named scopes in it with GPU timer queries. Query 0 covers the whole frame and
 * scopes take 1 upwards, with names at the same positions. The order is beginFrame(), scopes,
 * endFrame(), then resolve(), which turns seconds into milliseconds and resets the queries for
 * reuse.
 */
#include <orvane/frame/GpuProfiler.h>

#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Device.h>

namespace orvane::render {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

} // namespace

GpuProfiler::GpuProfiler(gpu::IDevice* device, bool enabled) : device_(device), enabled_(enabled) {}

GpuProfiler::~GpuProfiler() = default;

// Creates queries on demand and keeps them, so later frames with as many scopes create none.
gpu::ITimerQuery* GpuProfiler::query(std::uint32_t index)
{
    while (queries_.size() <= index) {
        queries_.push_back(device_->createTimerQuery());
    }
    return queries_[index];
}

void GpuProfiler::beginFrame(gpu::ICommandList* commandList)
{
    scopeCount_ = 1;
    scopeNames_.assign(1, "Frame");
    active_ = enabled_;
    if (active_) {
        commandList->beginTimerQuery(query(0));
    }
}

void GpuProfiler::endFrame(gpu::ICommandList* commandList)
{
    if (active_) {
        commandList->endTimerQuery(query(0));
    }
}

std::uint32_t GpuProfiler::beginScope(gpu::ICommandList* commandList, const std::string& name)
{
    // Outside an active frame the caller gets kNoScope, which endScope() ignores, so callers need
    // no check of their own.
    if (!active_) {
        return kNoScope;
    }
    const std::uint32_t index = scopeCount_++;
    scopeNames_.push_back(name);
    commandList->beginTimerQuery(query(index));
    return index;
}

void GpuProfiler::endScope(gpu::ICommandList* commandList, std::uint32_t scope)
{
    if (active_ && scope != kNoScope) {
        commandList->endTimerQuery(query(scope));
    }
}

// Clears `active_`, so a second call without a new frame leaves the results empty, while the frame
// time keeps its last value.
void GpuProfiler::resolve()
{
    results_.clear();
    if (!active_) {
        return;
    }
    active_ = false;
    frameMs_ = device_->getTimerQueryTime(query(0)) * kMillisecondsPerSecond;
    for (std::uint32_t i = 1; i < scopeCount_; ++i) {
        results_.push_back({scopeNames_[i], device_->getTimerQueryTime(query(i)) * kMillisecondsPerSecond});
    }
    for (std::uint32_t i = 0; i < scopeCount_; ++i) {
        device_->resetTimerQuery(query(i));
    }
}

} // namespace orvane::render
