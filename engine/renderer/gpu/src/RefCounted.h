#pragma once

// The reference counting every object of the layer shares: an atomic count that
// starts at one, handed to RefCountPtr::adopt by the object's creator, and the
// object deleting itself at zero. Safe to count from several threads.

#include <atomic>
#include <cstdint>
#include <utility>

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

template <typename Interface>
class RefCounted : public Interface {
public:
    std::uint32_t addRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override
    {
        const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<std::uint32_t> refs_{1};
};

// Creates the object with its first reference owned by the handle.
template <typename T, typename... Args>
RefCountPtr<T> makeObject(Args&&... args)
{
    return RefCountPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace orvane::gpu
