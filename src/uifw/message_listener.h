// Message listeners: objects that see a frame's framework messages before its own handlers.
// TKXMessageListener binds a callable for the main phase (no listener of the program takes part in the
// pre phase, which it answers with E_ACCESSDENIED, as for an unbound phase); other frames keep its stub,
// which answers E_ACCESSDENIED once the listener is gone.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32/ref_counted.h"
#include "platform/win32/types.h"
#include "uifw/msg_arg.h"

namespace uifw {

class CKXFrame;

class IKXMessageListener {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                              bool& continueFlag, bool& stepFlag) = 0;
    virtual HRESULT OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                                 bool& continueFlag, bool& stepFlag) = 0;

protected:
    virtual ~IKXMessageListener() = default;
};

using MessageListenerFn = std::function<HRESULT(CKXFrame*, tagKXMsgArg*, BOOL*, intptr_t*, bool&, bool&)>;

class TKXMessageListener;

// What frames keep: forwards to its listener while that lives.
class IKXMessageListenerStub final : public zuno::RefCounted<IKXMessageListener> {
public:
    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool& continueFlag,
                      bool& stepFlag) override;
    HRESULT OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                         bool& continueFlag, bool& stepFlag) override;

private:
    friend class TKXMessageListener;
    TKXMessageListener* owner_ = nullptr;
};

class TKXMessageListener {
public:
    TKXMessageListener();
    ~TKXMessageListener();
    TKXMessageListener(const TKXMessageListener&) = delete;
    TKXMessageListener& operator=(const TKXMessageListener&) = delete;

    void BindOnMessage(MessageListenerFn fn) { onMessage_ = std::move(fn); }
    // The counted stub to hand to frames.
    IKXMessageListener* GetStub() const { return stub_.Get(); }

    HRESULT OnMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result, bool& continueFlag,
                      bool& stepFlag);
    HRESULT OnPreMessage(CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                         bool& continueFlag, bool& stepFlag);

private:
    MessageListenerFn onMessage_;
    zuno::RefPtr<IKXMessageListenerStub> stub_;
};

}  // namespace uifw
