// CKXFrame: painting its own pictures for the first paint pass.
#include "uifw/frame.h"
#include "uifw/image.h"
#include "uifw/paint_context.h"

namespace uifw {

HRESULT CKXFrame::PaintBackground(intptr_t paintView) {
    auto* view = reinterpret_cast<CKXPaintView*>(paintView);
    if (!view) return E_FAIL;
    const RECT local = GetLocalRectValue();
    for (CKXImage* image : {bkground_.Get(), foreground_.Get(), foreground2_.Get()}) {
        if (image) image->DrawInView(view, local, true);
    }
    return S_OK;
}

}  // namespace uifw
