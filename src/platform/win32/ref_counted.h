// Shared objects of the whole program (packages, pictures, listeners, events, timer stubs, COM storage
// objects, glyph caches, string renders) count their holders with RefCounted and are held with RefPtr.
//
// The rule:
//   - A new object has no holder (count 0). Make it with MakeRef<T>(args...), which hands back the first
//     holder; never `new` a counted object and keep the raw pointer.
//   - RefPtr<T>::Retain(p) takes a count of its own on an object someone else holds (a borrowed pointer).
//   - RefPtr<T>::Adopt(p) takes over a count that was already taken for the caller: a COM out-parameter
//     (write it with `ptr.AdoptOut()`), or a pointer that RefPtr::Detach handed out.
//   - The holder that brings the count back to zero deletes the object. COM-style AddRef/Release stay
//     callable where an interface needs them.
// A debug build aborts on misuse: a count released below zero, or an object deleted while held.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "platform/win32/types.h"

namespace zuno {

namespace ref_detail {

[[noreturn]] inline void Misuse(const char* what) {
    std::fprintf(stderr, "reference count misuse: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace ref_detail

// The counter, optionally implementing the AddRef/Release of the interfaces it derives from
// (RefCounted<IStream>, RefCounted<IEvent>); RefCounted<> is the plain base.
template <class... Interfaces>
class RefCounted : public Interfaces... {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Counted objects are deleted through this base, which is not always the first base of the object:
    // gcc's optimiser then takes the deleted pointer for one into the middle of an allocation. The virtual
    // destructor deletes the whole object.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

    // Not marked override: these also implement an interface's pure AddRef/Release when there is one.
    ULONG AddRef() { return static_cast<ULONG>(count_.fetch_add(1, std::memory_order_relaxed) + 1); }
    ULONG Release() {
        const LONG left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
#ifndef NDEBUG
        if (left < 0) ref_detail::Misuse("released more often than it was retained");
#endif
        if (left <= 0) delete this;
        return left > 0 ? static_cast<ULONG>(left) : 0;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() {
#ifndef NDEBUG
        if (count_.load(std::memory_order_relaxed) > 0) ref_detail::Misuse("deleted while still held");
#endif
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

private:
    std::atomic<LONG> count_{0};
};

// Holds one count of a T (anything with AddRef and Release, COM interfaces included).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    RefPtr(const RefPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const RefPtr<U>& o) : p_(o.Get()) {  // NOLINT(google-explicit-constructor)
        if (p_) p_->AddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(RefPtr<U>&& o) noexcept : p_(o.Detach()) {}  // NOLINT(google-explicit-constructor)
    ~RefPtr() { Reset(); }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Takes over a count already taken for the caller.
    [[nodiscard]] static RefPtr Adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }
    // Takes a count of its own.
    [[nodiscard]] static RefPtr Retain(T* p) {
        RefPtr r;
        r.p_ = p;
        if (p) p->AddRef();
        return r;
    }

    // For an out-parameter that hands out a counted object: drops what is held and adopts what is written.
    [[nodiscard]] T** AdoptOut() {
        Reset();
        return &p_;
    }
    // Hands the count over to the caller, who gives it back with Release or RefPtr::Adopt.
    [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.p_ == b; }
    friend std::strong_ordering operator<=>(const RefPtr& a, const RefPtr& b) { return a.p_ <=> b.p_; }

private:
    T* p_ = nullptr;
};

// Makes a counted object and hands back its first holder.
template <class T, class... Args>
[[nodiscard]] RefPtr<T> MakeRef(Args&&... args) {
    return RefPtr<T>::Retain(new T(std::forward<Args>(args)...));
}

}  // namespace zuno
