/*
 * Caches materials by reference text and reloads them when their file changes. A call within half
 * a second of the last check gets the cached answer, which may be null; a later one resolves the
 * reference again and compares write times. One lock covers lookup, resolving and loading, so
 * callers wait while another loads. Records are shared, so replacing or dropping one leaves
 * existing holders unaffected.
 */
#include "MaterialCache.h"

#include <new>
#include <system_error>

#include <orvane/core/Log.h>

#include "RequireRegularFile.h"

namespace orvane::assets {
namespace {

constexpr std::int64_t kRecheckInterval = 500'000'000; // nanoseconds

Result<MaterialAsset> loadRegularMaterial(const std::filesystem::path& file)
{
    if (auto regular = requireRegularFile(file); !regular) {
        return std::unexpected(std::move(regular.error()));
    }
    return loadMaterial(file);
}

} // namespace

MaterialCache::MaterialCache(std::function<std::int64_t()> steadyNanoseconds)
    : steadyNanoseconds_(std::move(steadyNanoseconds))
{
}

std::shared_ptr<const MaterialAsset> MaterialCache::get(std::string_view reference, Resolve resolve)
{
    if (reference.empty()) {
        return {};
    }
    const std::int64_t now = steadyNanoseconds_();
    const std::lock_guard lock(mutex_);
    auto entry = entries_.find(reference);
    if (entry == entries_.end()) {
        entry = entries_.emplace(std::string(reference), Entry{}).first;
    }
    // Zero means never checked. After a check at 1.0 s, a call at 1.4 s is served from the cache
    // and one at 1.5 s checks again.
    if (entry->second.lastCheck != 0 && now - entry->second.lastCheck < kRecheckInterval) {
        return entry->second.asset;
    }
    entry->second.lastCheck = now;
    return check(entry->second, reference, resolve);
}

// Runs with mutex_ held by get. The failed flag limits the warnings for unresolved or missing
// files to the first failure instead of one per check.
std::shared_ptr<const MaterialAsset> MaterialCache::check(Entry& entry, std::string_view reference, Resolve resolve)
{
    const auto fail = [&entry] {
        entry.failed = true;
        // A failed reload also drops the last good record, so callers get null until a load
        // succeeds.
        entry.asset.reset();
        return std::shared_ptr<const MaterialAsset>();
    };

    const auto file = resolve(reference);
    if (!file) {
        if (!entry.failed) {
            log::warn("Assets", "{}", file.error().message);
        }
        // Forget the time too: once the reference resolves again (a new root), the
        // file must be loaded even if its time is the one last seen.
        entry.writeTime = 0;
        return fail();
    }

    std::error_code error;
    const auto writeTime = std::filesystem::last_write_time(*file, error);
    if (error) {
        if (!entry.failed) {
            log::warn("Assets", "material {} not found", reference);
        }
        // A file that returns with its old write time must load again, not match the failed state.
        entry.writeTime = 0;
        return fail();
    }
    const std::int64_t time = writeTime.time_since_epoch().count();
    if (time == entry.writeTime && (entry.asset || entry.failed)) {
        // Unchanged: the cached record, or nothing for a file that failed to load.
        return entry.asset;
    }

    // Stored before loading, so a broken file is not retried until it changes. As the time was
    // read before the content, a later write is noticed at the next check.
    entry.writeTime = time;
    Error problem;
    try {
        auto material = loadRegularMaterial(*file);
        if (material) {
            entry.asset = std::make_shared<const MaterialAsset>(std::move(*material));
            entry.failed = false;
            return entry.asset;
        }
        problem = std::move(material.error());
    } catch (const std::bad_alloc&) {
        problem.message = "out of memory";
    }
    // Reported on every failed attempt, that is once per change of the file.
    log::warn("Assets", "{}", problem.message);
    return fail();
}

// Erasing the entry also erases its last check time, so the next get loads at once.
void MaterialCache::forget(std::string_view reference)
{
    const std::lock_guard lock(mutex_);
    if (const auto entry = entries_.find(reference); entry != entries_.end()) {
        entries_.erase(entry);
    }
}

void MaterialCache::clear()
{
    // Declared outside the locked block so that the records are freed after the lock is released.
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped.swap(entries_);
    }
}

} // namespace orvane::assets
