/*
 * Keeps a process-wide map from a file's normalised path to its GraphTrace, along with an on/off
 * flag. Callers turn a path into a key with keyOf, then create through obtain or only look up
 * through find. The flag is just stored and read here; obtain and find work whatever its value.
 */
#include <orvane/script/GraphTrace.h>

#include <atomic>
#include <system_error>

namespace orvane::visual::trace {

namespace {

struct TraceRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<GraphTrace>> traces;
    std::atomic<bool> enabled{false};
};

TraceRegistry& traceRegistry()
{
    static TraceRegistry registry;
    return registry;
}

} // namespace

void setEnabled(bool on)
{
    traceRegistry().enabled.store(on);
}

bool enabled()
{
    return traceRegistry().enabled.load();
}

std::string keyOf(const std::filesystem::path& file)
{
    if (file.empty()) {
        return {};
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    if (error) {
        path = file;
    }
    // Resolves symlinks along the part of the path that exists, so two spellings of one file share
    // a key; on failure the unresolved path is used.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error) {
        canonical = path;
    }
    return canonical.lexically_normal().generic_string();
}

std::shared_ptr<GraphTrace> obtain(const std::string& key)
{
    TraceRegistry& registry = traceRegistry();
    const std::lock_guard lock(registry.mutex);
    auto& trace = registry.traces[key];
    if (trace == nullptr) {
        trace = std::make_shared<GraphTrace>();
    }
    return trace;
}

std::shared_ptr<GraphTrace> find(const std::string& key)
{
    TraceRegistry& registry = traceRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.traces.find(key);
    return found == registry.traces.end() ? nullptr : found->second;
}

// Holders of a shared_ptr keep their trace alive, but the next obtain for that key makes a new
// one.
void clear()
{
    TraceRegistry& registry = traceRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.traces.clear();
}

} // namespace orvane::visual::trace
