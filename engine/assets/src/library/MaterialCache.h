#pragma once

// The asset library's material entries: one per reference text as the caller gave
// it. An entry compares its file's write time at most every half second, reloads a
// changed file by itself and reports each problem once until it changes. Its lock is
// held for a whole lookup, file access included, so material files are read one at a
// time; it is taken before the library's cache lock (resolving takes that one).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/Error.h>
#include <orvane/core/FunctionRef.h>

namespace orvane::assets {

class MaterialCache {
public:
    using Resolve = FunctionRef<Result<std::filesystem::path>(std::string_view)>;

    // `steadyNanoseconds` gives the current steady time, above 0.
    explicit MaterialCache(std::function<std::int64_t()> steadyNanoseconds);

    std::shared_ptr<const MaterialAsset> get(std::string_view reference, Resolve resolve);
    void forget(std::string_view reference);
    void clear();

private:
    struct Entry {
        std::shared_ptr<const MaterialAsset> asset;
        std::int64_t writeTime = 0; // the file's last write time as last seen; 0 when unknown
        std::int64_t lastCheck = 0; // steady nanoseconds of the last check; 0 means never
        bool failed = false;        // the last check or load failed
    };

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::shared_ptr<const MaterialAsset> check(Entry& entry, std::string_view reference, Resolve resolve);

    std::function<std::int64_t()> steadyNanoseconds_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
};

} // namespace orvane::assets
