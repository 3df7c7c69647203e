// Sending a framework message along a route through the frame tree: the ancestors' pre-handlers from
// the root down, the target, then the ancestors from the parent up; listeners first at every frame.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "uifw/msg_arg.h"

namespace uifw {

class CKXFrame;

// Fails with E_FAIL when the target is none, not alive, or refuses messages. The result is the result of
// the last phase that ran.
HRESULT SendFrameMessage(CKXFrame* target, tagKXMsgArg* arg, BOOL* handled, intptr_t* result, int route);

// The same with a fresh block and throw-away handled and result values.
HRESULT SendFrameMessage(CKXFrame* target, int32_t id, std::initializer_list<intptr_t> params, int route);

}  // namespace uifw
