/*
 * Links frames to a listener through a counted stub. The listener creates the stub and points it
 * at itself, and its destructor clears that pointer, so a stub that frames still hold answers
 * E_ACCESSDENIED instead of calling a destroyed listener. Only the main phase reaches the bound
 * callable; the pre phase answers E_ACCESSDENIED.
 */
#include "uifw/message_listener.h"

namespace uifw {

HRESULT IKXMessageListenerStub::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                          bool& continueFlag, bool& stepFlag) {
    if (!owner_) return E_ACCESSDENIED;
    return owner_->OnMessage(source, arg, handled, result, continueFlag, stepFlag);
}

HRESULT IKXMessageListenerStub::OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled,
                                             intptr_t* result, bool& continueFlag, bool& stepFlag) {
    if (!owner_) return E_ACCESSDENIED;
    return owner_->OnPreMessage(source, arg, handled, result, continueFlag, stepFlag);
}

TKXMessageListener::TKXMessageListener() : stub_(zuno::MakeRef<IKXMessageListenerStub>()) {
    stub_->owner_ = this;
}

TKXMessageListener::~TKXMessageListener() { stub_->owner_ = nullptr; }

HRESULT TKXMessageListener::OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                      bool& continueFlag, bool& stepFlag) {
    // An unbound listener answers the same way as one that is gone.
    if (!onMessage_) return E_ACCESSDENIED;
    return onMessage_(source, arg, handled, result, continueFlag, stepFlag);
}

HRESULT TKXMessageListener::OnPreMessage(CKXFrame*, tagKXMsgArg*, BOOL*, intptr_t*, bool&, bool&) {
    return E_ACCESSDENIED;
}

}  // namespace uifw
