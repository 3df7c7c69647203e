/*
 * Delivers one message block along a route of frames, running each frame's listeners and then its
 * own handler through RunPhase. SendFrameMessage gathers the created ancestors nearest first. It
 * runs their pre-handlers from the root down, then the target, then the ancestors' main handlers
 * from the parent up. With KXROUTE_ALL and parents P under G, the order is G pre, P pre, target,
 * P, G. A phase that clears the continue flag ends the route with that phase's result.
 */
#include "uifw/message_route.h"

#include <vector>

#include "uifw/frame.h"

namespace uifw {

namespace {

struct PhaseResult {
    HRESULT hr = S_OK;
    bool continueFlag = true;
};

PhaseResult RunPhase(CKXFrame* frame, CKXFrame* source, tagKXMsgArg* arg, BOOL* handled, intptr_t* result,
                     bool pre) {
    // A listener that clears the step flag stops the walk at once with its own result and skips
    // the frame's handler. Clearing only the continue flag lets the remaining listeners run but
    // still skips the handler.
    PhaseResult r;
    bool step = true;
    HRESULT last = S_OK;
    auto tell = [&](const auto& all) {
        if (all.empty()) return true;
        // Listeners may add or remove listeners while being called: walk a counted copy.
        const std::vector<zuno::RefPtr<IKXMessageListener>> listeners(all.begin(), all.end());
        for (const zuno::RefPtr<IKXMessageListener>& l : listeners) {
            last = pre ? l->OnPreMessage(source, arg, handled, result, r.continueFlag, step)
                       : l->OnMessage(source, arg, handled, result, r.continueFlag, step);
            if (!step) {
                r.hr = last;
                return false;
            }
        }
        return true;
    };
    if (!tell(frame->MessageListeners())) return r;
    // The children's own listeners take part in the frame's own messages only (they answer nothing in the
    // pre phase): a message of one child on its way up is not shown to all its siblings.
    if (!pre && source == frame && !tell(frame->ChildListeners())) return r;
    if (!r.continueFlag) {
        r.hr = last;
        return r;
    }
    const HRESULT hr = pre ? frame->OnPreMessage(source, arg, handled, result, r.continueFlag)
                           : frame->OnMessage(source, arg, handled, result, r.continueFlag);
    // A handler that lets the message go on yields S_OK; its own result is kept only when it stops
    // the route.
    r.hr = r.continueFlag ? S_OK : hr;
    return r;
}

}  // namespace

HRESULT SendFrameMessage(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result, int route) {
    if (!target || !target->IsCreated()) return E_FAIL;
    BOOL enableMsg = FALSE;
    target->GetEnableMsg(&enableMsg);
    if (!enableMsg) return E_FAIL;

    std::vector<CKXFrame*> ancestors;  // nearest first
    // A route of exactly KXROUTE_SELF needs no ancestors, so the walk up is skipped.
    if (route != KXROUTE_SELF) {
        for (CKXFrame* p = target->ParentFrame(); p; p = p->ParentFrame()) {
            if (p->IsCreated()) ancestors.push_back(p);
        }
    }
    HRESULT hr = S_OK;
    if (route & KXROUTE_PRE) {
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            const PhaseResult r = RunPhase(*it, target, arg, handled, result, true);
            hr = r.hr;
            if (!r.continueFlag) return hr;
        }
    }
    if (route & KXROUTE_SELF) {
        const PhaseResult r = RunPhase(target, target, arg, handled, result, false);
        hr = r.hr;
        if (!r.continueFlag) return hr;
    }
    if (route & KXROUTE_ANCESTORS) {
        for (CKXFrame* a : ancestors) {
            const PhaseResult r = RunPhase(a, target, arg, handled, result, false);
            hr = r.hr;
            if (!r.continueFlag) return hr;
        }
    }
    return hr;
}

HRESULT SendFrameMessage(CKXFrame* target, int32_t id, std::initializer_list<intptr_t> params, int route) {
    tagKXMsgArg arg = MakeMsgArg(id, params);
    BOOL handled = FALSE;
    intptr_t result = 0;
    return SendFrameMessage(target, &arg, &handled, &result, route);
}

}  // namespace uifw
