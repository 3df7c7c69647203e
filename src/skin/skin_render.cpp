// CSkin: the sizes and renderings of the previews.
#include "imaging/bitmap32.h"
#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/win32_image.h"

// Returns at once without a candidate window, and skips rebuilding the sample when `count` equals
// the stored count unless `force` is set. The count is stored before the sample is sent, so a
// later call with the same count does nothing.
void CSkin::SetPreviewCandidateCount(int count, bool force) {
    if (!candidate_ || (!force && count == previewCount_)) return;
    previewCount_ = count;
    candidate_->SetCandidateData(preview::MakeStandardSample(count));
}

SIZE CSkin::CandidateSize(int mode) {
    SIZE size{0, 0};
    if (!candidate_) return size;
    // The layout mode stays set on the candidate window after the size is read. The H and V
    // wrappers pass 1 and 2.
    candidate_->SetLayoutMode(mode);
    candidate_->GetSize(&size);
    return size;
}

SIZE CSkin::GetStatusPreviewSize() {
    SIZE size{0, 0};
    if (status_) status_->GetSize(&size);
    return size;
}

HBITMAP CSkin::RenderStatusBar() {
    if (!status_) return nullptr;
    status_->SetUnseen(FALSE);
    // Each render clears the unseen flag first, as RenderCandidate does. A missing image or an
    // image without a bitmap gives nullptr.
    std::unique_ptr<uifw::CWin32Image> picture = status_->RenderToImage(255);
    if (!picture || picture->CurrentBitmap() == nullptr) return nullptr;
    // A copy is returned because `picture` is destroyed when this method returns.
    return Bmp32_Copy(picture->CurrentBitmap());
}

SIZE CSkin::GetCandidatePreviewSizeH() { return CandidateSize(1); }
SIZE CSkin::GetCandidatePreviewSizeV() { return CandidateSize(2); }

HBITMAP CSkin::RenderCandidate(int mode) {
    if (!candidate_) return nullptr;
    candidate_->SetLayoutMode(mode);
    candidate_->SetUnseen(FALSE);
    std::unique_ptr<uifw::CWin32Image> picture = candidate_->RenderToImage(255);
    if (!picture || picture->CurrentBitmap() == nullptr) return nullptr;
    return Bmp32_Copy(picture->CurrentBitmap());
}

HBITMAP CSkin::RenderCandidateH() { return RenderCandidate(1); }
HBITMAP CSkin::RenderCandidateV() { return RenderCandidate(2); }
