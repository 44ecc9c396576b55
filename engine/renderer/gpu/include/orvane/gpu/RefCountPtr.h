#pragma once

// Lifetime of every object of the rendering layer. Objects (devices, textures,
// buffers, command lists, queries...) derive from IResource and count their own
// references; a RefCountPtr holds one reference and the object deletes itself when
// the last one goes. A command list holds references to everything it recorded
// until its submission has completed, so callers may drop their handles at any
// time. Reference counting is atomic: handles to one object may be copied and
// dropped on several threads; one RefCountPtr itself is not synchronised.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace orvane::gpu {

class IResource {
public:
    // Both return the count after the change; release() deletes the object at zero.
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

    IResource(const IResource&) = delete;
    IResource& operator=(const IResource&) = delete;

protected:
    IResource() = default;
    virtual ~IResource() = default;
};

template <typename T>
class RefCountPtr {
public:
    RefCountPtr() noexcept = default;
    RefCountPtr(std::nullptr_t) noexcept {}
    // Takes a new reference to `object`.
    RefCountPtr(T* object) noexcept : ptr_(object) { acquire(); }
    RefCountPtr(const RefCountPtr& other) noexcept : ptr_(other.ptr_) { acquire(); }
    RefCountPtr(RefCountPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U>
        requires std::convertible_to<U*, T*>
    RefCountPtr(const RefCountPtr<U>& other) noexcept : ptr_(other.get())
    {
        acquire();
    }
    template <typename U>
        requires std::convertible_to<U*, T*>
    RefCountPtr(RefCountPtr<U>&& other) noexcept : ptr_(other.detach())
    {
    }
    ~RefCountPtr() { releaseHeld(); }

    RefCountPtr& operator=(RefCountPtr other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    // Wraps an object whose creator's reference the pointer takes over (no new reference).
    static RefCountPtr adopt(T* object) noexcept
    {
        RefCountPtr result;
        result.ptr_ = object;
        return result;
    }

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    // Lets a handle stand wherever a plain pointer is taken; a null handle reads as false.
    operator T*() const noexcept { return ptr_; }

    // Drops the reference held, if any.
    void reset() noexcept
    {
        releaseHeld();
        ptr_ = nullptr;
    }
    // Gives up the reference without releasing it; the caller owns it.
    T* detach() noexcept { return std::exchange(ptr_, nullptr); }

private:
    void acquire() noexcept
    {
        if (ptr_ != nullptr) {
            ptr_->addRef();
        }
    }
    void releaseHeld() noexcept
    {
        if (ptr_ != nullptr) {
            ptr_->release();
        }
    }

    T* ptr_ = nullptr;
};

} // namespace orvane::gpu

template <typename T>
struct std::hash<orvane::gpu::RefCountPtr<T>> {
    std::size_t operator()(const orvane::gpu::RefCountPtr<T>& handle) const noexcept
    {
        return std::hash<T*>()(handle.get());
    }
};
