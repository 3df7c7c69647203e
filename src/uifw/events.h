// Named events (pictures telling frames that they changed) and frame events (a frame telling outside
// observers that it is destroyed or clicked).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"

namespace uifw {

class CKXFrame;

// Event names, compared ignoring case.
inline constexpr const wchar_t* kEventImageUpdate = L"ImageUpdate";
inline constexpr const wchar_t* kEventAnimationAdvanced = L"AnimationAdvanced";
inline constexpr const wchar_t* kEventAnimationStop = L"AnimationStop";

class IEvent {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Fire(const wchar_t* name, intptr_t parameter) = 0;

protected:
    virtual ~IEvent() = default;
};

using EventFn = std::function<HRESULT(const std::wstring& name, intptr_t parameter)>;

class CEventStub final : public zuno::RefCounted<IEvent> {
public:
    explicit CEventStub(EventFn fn = {}) : fn_(std::move(fn)) {}
    HRESULT Fire(const wchar_t* name, intptr_t parameter) override;
    void Bind(EventFn fn) { fn_ = std::move(fn); }

private:
    EventFn fn_;
};

// A member object whose stub forwards every event to the handler its owner sets; the stub is what the
// owner hands to event sources, and it answers E_ACCESSDENIED once the agent is gone.
class CEventAgent {
public:
    CEventAgent();
    ~CEventAgent();
    CEventAgent(const CEventAgent&) = delete;
    CEventAgent& operator=(const CEventAgent&) = delete;

    void SetHandler(EventFn handler) { handler_ = std::move(handler); }
    IEvent* GetStub() const { return stub_.Get(); }

private:
    HRESULT OnEvent(const std::wstring& name, intptr_t parameter);

    EventFn handler_;
    zuno::RefPtr<CEventStub> stub_;
};

// A frame-event observer: a callable taking (event id, frame, parameter). Observers are told apart by
// identity, so the same object can be added and removed again.
class FrameEventObserver {
public:
    using Fn = std::function<void(int id, CKXFrame* frame, intptr_t parameter)>;
    FrameEventObserver() = default;
    explicit FrameEventObserver(Fn fn) : fn_(fn ? std::make_shared<const Fn>(std::move(fn)) : nullptr) {}
    explicit operator bool() const { return fn_ != nullptr; }
    void operator()(int id, CKXFrame* frame, intptr_t parameter) const {
        if (fn_) (*fn_)(id, frame, parameter);
    }
    friend bool operator==(const FrameEventObserver& a, const FrameEventObserver& b) {
        return a.fn_ == b.fn_;
    }

private:
    std::shared_ptr<const Fn> fn_;
};

}  // namespace uifw
