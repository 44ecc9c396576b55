#pragma once

// What the editor's graph panel shows of a running visual script: which nodes ran
// and which exec outputs fired at which step, and the text of every data output.
// One trace per graph file, in a process-wide registry keyed by the file's
// normalised path. Graph instances write while the game runs; the editor reads from
// its own thread, so every field is guarded by the trace's mutex. Recording is off
// until switched on, and only instances created while it is on record.
//
// Lock order: the registry's mutex is held only inside obtain, find and clear, never
// together with a trace's mutex.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Export.h>

namespace orvane::visual {

struct GraphTrace {
    std::mutex mutex;
    std::uint64_t step = 0; // updates of the traced instance so far
    std::unordered_map<int, std::uint64_t> nodeSteps;      // node id -> step it last ran
    std::map<std::pair<int, int>, std::uint64_t> firedSteps; // (node id, exec output) -> step
    std::map<std::pair<int, int>, std::string> values;       // (node id, data output) -> text
    std::uint64_t entity = script::kNoEntity; // the one entity recorded
    std::string entityName;
    std::int64_t updatedAt = 0; // monotonic nanoseconds of the last update
};

namespace trace {

// Affects instances created afterwards.
ORVANE_SCRIPT_API void setEnabled(bool on);
ORVANE_SCRIPT_API bool enabled();

// The absolute, weakly canonical, lexically normal path with forward slashes; two
// spellings of one file give one key. No case folding.
ORVANE_SCRIPT_API std::string keyOf(const std::filesystem::path& file);

// The trace of `key`, made empty when absent.
ORVANE_SCRIPT_API std::shared_ptr<GraphTrace> obtain(const std::string& key);
// The trace of `key`, or null.
ORVANE_SCRIPT_API std::shared_ptr<GraphTrace> find(const std::string& key);
// Forgets every trace; holders keep theirs and go on writing into it.
ORVANE_SCRIPT_API void clear();

} // namespace trace

} // namespace orvane::visual
