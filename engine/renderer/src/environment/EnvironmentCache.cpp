/*
 * Keeps one GPU copy of each sky image, keyed by its resolved path, and prepares it in the
 * background. The first request for a file submits a job; later ones poll it, or wait for it when
 * blocking, and the request that finds it finished uploads the textures and registers them in the
 * bindless table. After that the entry holds either GPU data or a failure mark until it is erased.
 * Bindless slots are given back by explicit calls, which must come before an entry is dropped.
 */
#include <orvane/render/EnvironmentCache.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <exception>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/JobSystem.h>
#include <orvane/core/Log.h>
#include <orvane/render/RenderContext.h>

#include "EnvironmentPreparation.h"

namespace orvane::render {
namespace {

// The span only points into `halves`, so the vector must outlive each use of it.
std::span<const std::byte> halfBytes(const std::vector<std::uint16_t>& halves)
{
    return std::as_bytes(std::span<const std::uint16_t>(halves));
}

// How many mip levels a texture of this size can have.
std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height)
{
    // The bit width of the longer side counts the halvings down to 1: 16x8 gives 5 levels (16, 8,
    // 4, 2, 1). The 1u makes a zero size count as one level.
    return static_cast<std::uint32_t>(std::bit_width(std::max({width, height, 1u})));
}

} // namespace

EnvironmentCache::EnvironmentCache(RenderContext& context) : context_(context) {}

EnvironmentCache::~EnvironmentCache()
{
    for (auto& [key, entry] : entries_) {
        if (entry.pending.valid()) {
            entry.pending.wait();
        }
        if (entry.gpu) {
            releaseSlots(*entry.gpu);
        }
    }
}

// Null means there is nothing to draw with now: no reference, a failure, or a job still running,
// in which case a later call can succeed. The cache owns the result, which lasts until its entry
// is invalidated or the cache is destroyed.
const EnvironmentCache::Gpu* EnvironmentCache::get(AssetLibrary& library, const std::string& reference, bool blocking)
{
    if (reference.empty()) {
        return nullptr;
    }
    const Result<std::filesystem::path> resolved = library.resolveRelative(reference, reference);
    if (!resolved) {
        // insert reports true only the first time, so a reference asked for repeatedly warns once.
        if (warnedPaths_.insert(reference).second) {
            log::warn("Renderer", "sky texture '{}': {}", reference, resolved.error().message);
        }
        return nullptr;
    }
    // Creates an empty entry on first use; references that resolve to the same path share it.
    Entry& entry = entries_[resolved->generic_string()];
    if (entry.gpu) {
        return entry.gpu.get();
    }
    if (entry.failed) {
        return nullptr;
    }
    if (!entry.pending.valid()) {
        entry.pending = JobSystem::global()
                            .submit([file = *resolved] { return prepareEnvironment(file, JobSystem::global()); })
                            .share();
    }
    if (blocking) {
        entry.pending.wait();
    } else if (entry.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return nullptr;
    }

    std::shared_ptr<const Prepared> prepared;
    std::string error;
    try {
        prepared = entry.pending.get();
    } catch (const std::exception& e) {
        // Only a job system torn down before the job ran gets here.
        error = e.what();
    }
    // Clearing the future marks the job as consumed, while `prepared` keeps the pixels alive for
    // the upload. If upload throws, the entry is blank again and the next call starts a new job.
    entry.pending = {};
    if (prepared) {
        error = prepared->error;
    }
    if (!error.empty()) {
        log::warn("Renderer", "sky texture '{}': {}", reference, error);
        entry.failed = true;
        return nullptr;
    }
    entry.gpu = upload(*prepared);
    return entry.gpu.get();
}

std::unique_ptr<EnvironmentCache::Gpu> EnvironmentCache::upload(const Prepared& prepared)
{
    auto environment = std::make_unique<Gpu>();
    const std::array<std::span<const std::byte>, 1> skyLevels{halfBytes(prepared.skyPixels)};
    environment->sky = context_.createTexture(skyLevels, prepared.skyWidth, prepared.skyHeight,
                                              gpu::Format::RGBA16_FLOAT, "EnvironmentSky");

    // A sky narrower than 32 texels has a base too small for six levels: the chain
    // keeps the levels a texture of its size can hold.
    const auto [width, height] = prepared.specularSizes.front();
    const std::uint32_t mipCount =
        std::min(static_cast<std::uint32_t>(prepared.specularLevels.size()), fullMipCount(width, height));
    std::vector<std::span<const std::byte>> specularLevels;
    for (std::uint32_t i = 0; i < mipCount; ++i) {
        specularLevels.push_back(halfBytes(prepared.specularLevels[i]));
    }
    environment->specular =
        context_.createTexture(specularLevels, width, height, gpu::Format::RGBA16_FLOAT, "EnvironmentSpecular");

    BindlessTable& bindless = context_.bindless();
    environment->skyIndex = bindless.registerTexture(environment->sky.get(), gpu::Format::UNKNOWN);
    // The new Gpu is not in an entry yet, so if the second registration throws, the first slot has
    // to be given back here.
    try {
        environment->specularIndex = bindless.registerTexture(environment->specular.get(), gpu::Format::UNKNOWN);
    } catch (...) {
        bindless.releaseTexture(environment->skyIndex);
        throw;
    }
    environment->mipCount = mipCount;
    environment->irradiance = prepared.irradiance;
    return environment;
}

void EnvironmentCache::releaseSlots(const Gpu& environment)
{
    context_.bindless().releaseTexture(environment.skyIndex);
    context_.bindless().releaseTexture(environment.specularIndex);
}

// `fileKey` must be spelled like the keys made in get, the generic string of the resolved path.
// Returns 1 if GPU data was dropped, otherwise 0; pointers get returned for this file are invalid
// afterwards.
std::size_t EnvironmentCache::invalidateFile(const std::string& fileKey)
{
    const auto found = entries_.find(fileKey);
    if (found == entries_.end()) {
        return 0;
    }
    Entry& entry = found->second;
    // The job reads the file as it was: its result is of no use any more.
    if (entry.pending.valid()) {
        entry.pending.wait();
    }
    const std::size_t uploaded = entry.gpu ? 1 : 0;
    if (entry.gpu) {
        releaseSlots(*entry.gpu);
    }
    entries_.erase(found);
    return uploaded;
}

void EnvironmentCache::forgetFailures()
{
    // A failed entry has neither a pending job nor GPU data, so it can be erased without waiting
    // or releasing slots.
    std::erase_if(entries_, [](const auto& item) { return item.second.failed; });
}

} // namespace orvane::render
