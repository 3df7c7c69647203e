// The intrusive reference count of the package objects, and the holder that keeps one reference.
#pragma once

#include <atomic>
#include <utility>

#include "platform/win32/types.h"

namespace zuno {

// Starts at zero; the holder that brings the count back to zero deletes the object.
class CRefCounted {
public:
    LONG AddRef() { return refs_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    LONG Release() {
        const LONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

private:
    std::atomic<LONG> refs_{0};
};

// Shared reference to a CRefCounted object: adds a reference when it takes the object, releases it at the
// end.
template <typename T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(T* p) : p_(p) {  // NOLINT(google-explicit-constructor): takes a fresh object as make_shared would
        if (p_) p_->AddRef();
    }
    CRefPtr(const CRefPtr& o) : CRefPtr(o.p_) {}
    CRefPtr(CRefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <typename U>
    CRefPtr(CRefPtr<U> o) : p_(o.Detach()) {}  // NOLINT(google-explicit-constructor)
    ~CRefPtr() { Reset(); }
    CRefPtr& operator=(CRefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Hands the reference over to the caller.
    T* Detach() { return std::exchange(p_, nullptr); }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace zuno
