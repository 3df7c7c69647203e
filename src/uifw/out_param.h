// The getters' way of answering: the value goes through an out-parameter, and a null one fails.
#pragma once

#include "platform/win32/types.h"

namespace uifw {

template <class T, class V>
HRESULT Out(T* out, const V& v) {
    if (!out) return E_FAIL;
    *out = static_cast<T>(v);
    return S_OK;
}

}  // namespace uifw
