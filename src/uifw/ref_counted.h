// Intrusive reference counting shared by the framework's listeners, events, timer stubs and pictures:
// a counter base whose last Release deletes the object, and a smart pointer that holds one count.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/win32/types.h"

namespace uifw {

// Objects start with a count of 1 that belongs to their creator.
class CRefCounted {
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

    ULONG AddRef() { return static_cast<ULONG>(count_.fetch_add(1, std::memory_order_relaxed) + 1); }
    ULONG Release() {
        const LONG left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual ~CRefCounted() = default;

private:
    std::atomic<LONG> count_{1};
};

// Holds one count of T (anything with AddRef/Release).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes an extra count.
    RefPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    // Adopts the creator's count instead of taking a new one.
    static RefPtr Adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.p_ == b; }
    friend auto operator<=>(const RefPtr& a, const RefPtr& b) { return a.p_ <=> b.p_; }

private:
    T* p_ = nullptr;
};

// Creates an object whose creator count the pointer adopts.
template <class T, class... Args>
RefPtr<T> MakeRef(Args&&... args) {
    return RefPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace uifw
