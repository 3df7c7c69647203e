#include "uifw/events.h"

namespace uifw {

HRESULT CEventStub::Fire(const wchar_t* name, intptr_t parameter) {
    if (!fn_) return E_ACCESSDENIED;
    // Keep the callable alive even if the handler rebinds or releases this stub.
    const EventFn fn = fn_;
    return fn(name ? std::wstring(name) : std::wstring(), parameter);
}

CEventAgent::CEventAgent() : stub_(zuno::MakeRef<CEventStub>()) {
    stub_->Bind([this](const std::wstring& name, intptr_t parameter) { return OnEvent(name, parameter); });
}

CEventAgent::~CEventAgent() { stub_->Bind({}); }

HRESULT CEventAgent::OnEvent(const std::wstring& name, intptr_t parameter) {
    if (!handler_) return E_ACCESSDENIED;
    return handler_(name, parameter);
}

}  // namespace uifw
