#pragma once

// The answer of the asset library's non-blocking requests: a fresh look at the
// cache on every call, polled again on a later frame while it is Pending. It holds
// no error text (the blocking getters return the message) and keeps nothing alive:
// `value` stays valid while its entry stays cached, like the blocking getters'
// pointers.

#include <cstdint>

// X11 defines Status as a macro; the window code includes it beside this header.
#pragma push_macro("Status")
#undef Status

namespace orvane {

template <typename T>
struct AssetRequest {
    enum class Status : std::int32_t {
        Pending = 0, // the load is queued or running
        Ready = 1,   // `value` points at the cached record
        Failed = 2,  // the reference is invalid or the load failed
    };

    Status status = Status::Pending;
    const T* value = nullptr;
};

} // namespace orvane

#pragma pop_macro("Status")
