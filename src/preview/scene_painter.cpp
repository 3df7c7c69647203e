#include "preview/scene_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/utility/hdc.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/kernel.h"
#include "preview/button_catalog.h"
#include "preview/candidate_win.h"
#include "preview/sample_texts.h"
#include "preview/status_preview_mgr.h"
#include "preview/status_win.h"
#include "preview/window_render.h"
#include "uifw/button.h"
#include "uifw/win32_image.h"
#include "uifw/win32_paint_context.h"

namespace preview {

const COLORREF kSceneBackgrounds[5] = {RGB(255, 255, 255), RGB(128, 128, 128), RGB(204, 0, 0),
                                       RGB(153, 204, 0), RGB(0, 0, 0)};

namespace {

constexpr LONG kRowLeft = 40;
constexpr LONG kRowGap = 20;

// The looks (image set, state) of the nine rows of scene 3, for each of the status bar's state-row buttons
// (StateRowButtons: BtnCn, BtnHalf, BtnSymbol, BtnLogin, BtnSetting). Image set 1
// of "BtnCn" is English, 2 Chinese, 3 caps lock; states 0 normal, 1 over, 2 down.
constexpr int kStateLooks[9][5][2] = {
    {{2, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
    {{2, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}, {{1, 0}, {2, 0}, {2, 0}, {2, 0}, {1, 0}},
    {{1, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1}}, {{1, 2}, {2, 2}, {2, 2}, {2, 2}, {1, 2}},
    {{3, 0}, {2, 0}, {2, 0}, {2, 0}, {1, 0}}, {{3, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1}},
    {{3, 2}, {2, 2}, {2, 2}, {2, 2}, {1, 2}},
};

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The union, where an empty rectangle adds nothing.
void Grow(RECT* extent, const RECT& row) {
    if (IsEmpty(row)) return;
    if (IsEmpty(*extent)) {
        *extent = row;
        return;
    }
    extent->left = std::min(extent->left, row.left);
    extent->top = std::min(extent->top, row.top);
    extent->right = std::max(extent->right, row.right);
    extent->bottom = std::max(extent->bottom, row.bottom);
}

// The scenes that bring content of their own.
struct SceneContent {
    const wchar_t* converted;
    const wchar_t* composition;
    const wchar_t* candidates;
    int count;
};

const SceneContent* ContentOf(int scene) {
    static const SceneContent kFew{L"", kShortComposition, kShortCandidates, 3};
    static const SceneContent kLongInput{L"", kLongComposition, kLongCandidates, 3};
    static const SceneContent kNine{kStandardConverted, kStandardComposition, kStandardCandidates, 9};
    switch (scene) {
        case 4:
            return &kFew;
        case 5:
            return &kLongInput;
        case 6:
            return &kNine;
        default:
            return nullptr;
    }
}

// The rows give the candidate window content of their own in each orientation, and content enables or
// disables the page buttons of the orientation shown. Those states are the window's attributes, saved with
// the skin: a paint gives them back, so drawing the scenes changes nothing that other previews show or a
// save writes.
class CPageButtonStates {
public:
    explicit CPageButtonStates(CCandidateWin* window) {
        if (!window) return;
        for (const wchar_t* name : {L"H_BtnLeft", L"H_BtnRight", L"V_BtnLeft", L"V_BtnRight"}) {
            uifw::CKXButton* button = window->FindChildButton(name);
            BOOL enabled = FALSE;
            if (button && SUCCEEDED(button->GetEnable(&enabled))) saved_.push_back({button, enabled});
        }
    }
    ~CPageButtonStates() {
        for (const auto& [button, enabled] : saved_) {
            BOOL now = FALSE;
            if (SUCCEEDED(button->GetEnable(&now)) && now != enabled) button->SetEnable(enabled);
        }
    }
    CPageButtonStates(const CPageButtonStates&) = delete;
    CPageButtonStates& operator=(const CPageButtonStates&) = delete;

private:
    std::vector<std::pair<uifw::CKXButton*, BOOL>> saved_;
};

SIZE WindowSize(uifw::CKXWindow* window) {
    SIZE size{0, 0};
    window->GetSize(&size);
    return size;
}

}  // namespace

CScenePainter::CScenePainter(CStatusWin* status, CCandidateWin* candidate)
    : status_(status), candidate_(candidate) {
    timer_.Bind([this](UINT id) { OnTimer(id); });
}

CScenePainter::~CScenePainter() { timer_.StopTimer(kSceneCycleTimerId); }

void CScenePainter::SetHost(IPreviewHostPanel* host, const std::wstring& skinPath) {
    host_ = host;
    skinPath_ = skinPath;
}

void CScenePainter::SetWindows(CStatusWin* status, CCandidateWin* candidate) {
    if (status == status_ && candidate == candidate_) return;
    status_ = status;
    candidate_ = candidate;
    statusMgr_.reset();
    candidateMgr_.reset();
}

void CScenePainter::StopPreviews() {
    if (statusMgr_) statusMgr_->Stop();
    if (candidateMgr_) candidateMgr_->Stop();
}

void CScenePainter::Repaint() {
    if (host_) host_->InvalidatePreview();
}

bool CScenePainter::ManagedRow(std::unique_ptr<CStatusPreviewMgr>& manager, int which, HDC target,
                               bool measureOnly, RECT* extent, SceneRow* row) {
    if (!manager && !measureOnly) manager = std::make_unique<CStatusPreviewMgr>(host_, skinPath_);
    if (!manager) return false;
    uifw::CKXWindow* window = which == 0 ? static_cast<uifw::CKXWindow*>(status_) : candidate_;
    const SIZE size = WindowSize(window);
    const LONG top = extent->bottom + kRowGap;
    manager->Start(target, status_, candidate_, which);
    // The manager forces the status bar's state buttons into the plain look (1, 0) for the row and
    // gives them back afterwards.
    if (SUCCEEDED(manager->PaintStateRow(target, measureOnly, extent, 1, 0))) {
        row->rect = RECT{kRowLeft, top, kRowLeft + size.cx, top + size.cy};
        rows_.push_back(*row);
    }
    return true;
}

void CScenePainter::PlaceRendering(std::unique_ptr<uifw::CWin32Image> picture, HDC target, bool measureOnly,
                                   RECT* extent, SceneRow row) {
    if (!picture) return;
    int w = 0, h = 0;
    picture->GetSize(&w, &h);
    const LONG top = extent->bottom + kRowGap;
    row.rect = RECT{kRowLeft, top, kRowLeft + w, top + h};
    if (!measureOnly && IsVisibleIn(target, row.rect)) {
        uifw::CWin32PaintContext source(picture.get());
        source.BlendToAt(target, row.rect.left, row.rect.top, 255);
    }
    Grow(extent, row.rect);
    rows_.push_back(std::move(row));
}

void CScenePainter::StatusRow(HDC target, bool measureOnly, RECT* extent, bool straight) {
    if (!status_) return;
    status_->SetUnseen(FALSE);
    SceneRow row;
    row.which = 0;
    if (!straight && ManagedRow(statusMgr_, 0, target, measureOnly, extent, &row)) return;
    PlaceRendering(status_->RenderToImage(255), target, measureOnly, extent, std::move(row));
}

void CScenePainter::CandidateRow(HDC target, bool measureOnly, RECT* extent, int mode) {
    if (!candidate_) return;
    candidate_->LockLayout(true);
    candidate_->SetLayoutMode(mode);
    // Content updates only the page buttons of the orientation shown when it arrives; given again, it
    // sets this orientation's buttons too, so both rows show the content's paging state.
    const CandidateData content = candidate_->Data();
    candidate_->SetCandidateData(content);
    candidate_->SetUnseen(FALSE);
    candidate_->LockLayout(false);
    SceneRow row;
    row.which = 1;
    row.layoutMode = mode;
    for (const CandLayoutRecord& record : candidate_->CandidateRecords()) {
        const FloatRect& t = record.text;
        row.candidates.push_back(
            RECT{static_cast<LONG>(std::floor(t.left)), static_cast<LONG>(std::floor(t.top)),
                 static_cast<LONG>(std::ceil(t.right)), static_cast<LONG>(std::ceil(t.bottom))});
    }
    if (ManagedRow(candidateMgr_, 1, target, measureOnly, extent, &row)) return;
    PlaceRendering(candidate_->RenderToImage(255), target, measureOnly, extent, std::move(row));
}

void CScenePainter::StateRows(HDC target, bool measureOnly, RECT* extent) {
    StopPreviews();
    if (!status_) return;
    for (const auto& looks : kStateLooks) {
        ForcedLook forcedLooks[5];
        for (int i = 0; i < 5; ++i)
            forcedLooks[i] = ForcedLook{StateRowButtons()[i], looks[i][0], looks[i][1]};
        const CForcedButtonLooks forced(status_, forcedLooks);
        StatusRow(target, measureOnly, extent, true);
    }
}

void CScenePainter::PaintScene(HDC target, bool measureOnly, RECT* extent) {
    rows_.clear();
    if (!extent) return;
    const CPageButtonStates pageButtons(candidate_);
    const SceneContent* content = candidate_ ? ContentOf(scene_) : nullptr;
    CandidateData saved;
    if (content) {
        saved = candidate_->Data();
        candidate_->SetCandidateData(
            MakeSampleContent(content->converted, content->composition, content->candidates, content->count));
    }
    switch (scene_) {
        case 1:
            StatusRow(target, measureOnly, extent, false);
            CandidateRow(target, measureOnly, extent, 1);
            CandidateRow(target, measureOnly, extent, 2);
            break;
        case 2:
        case 4:
        case 5:
            CandidateRow(target, measureOnly, extent, 1);
            CandidateRow(target, measureOnly, extent, 2);
            break;
        case 3:
            StateRows(target, measureOnly, extent);
            break;
        case 6:
            CandidateRow(target, measureOnly, extent, 2);
            break;
        default:
            break;
    }
    if (content) candidate_->SetCandidateData(saved);
    // Without a view nobody repaints on the managers' ticks.
    if (!host_ && !measureOnly) StopPreviews();
}

void CScenePainter::PaintView(HDC target, const RECT& client, POINT origin) {
    {
        const CViewportDC device(target, POINT{0, 0});
        HBRUSH fill = CreateSolidBrush(background_);
        FillRect(target, &client, fill);
        DeleteObject(fill);
    }
    const CViewportDC scrolled(target, origin);
    LOGFONTW labels{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(labels), &labels);
    labels.lfHeight = -16;
    const CFontDC font(target, labels);
    RECT extent{0, 0, 0, 0};
    PaintScene(target, false, &extent);
}

void CScenePainter::Remeasure() {
    RECT extent{0, 0, 0, 0};
    HDC scratch = CreateCompatibleDC(nullptr);
    PaintScene(scratch, true, &extent);
    DeleteDC(scratch);
    contentSize_ = SIZE{extent.right, extent.bottom};
}

void CScenePainter::ShowScene(int scene) {
    scene_ = scene;
    if (scene == 3) StopPreviews();
    Remeasure();
    if (scene == 1) {
        // Shown again, the cycle starts a whole period (the timer is set anew).
        cycleOn_ = true;
        periodStart_ = GetTickCount();
        heldElapsed_ = 0;
        if (!suspended_) StartCycleTimer(kSceneCyclePeriodMs);
    } else {
        cycleOn_ = false;
        background_ = kSceneBackgrounds[0];
        StopCycleTimer();
    }
    Repaint();
}

void CScenePainter::StartCycleTimer(DWORD firstMs) {
    // A first period shorter than the regular one is a one-shot timer; its tick starts the regular one.
    shortenedPeriod_ = firstMs != kSceneCyclePeriodMs;
    timer_.StartTimer(kSceneCycleTimerId, firstMs, shortenedPeriod_);
    cycleTimerRunning_ = true;
}

void CScenePainter::StopCycleTimer() {
    timer_.StopTimer(kSceneCycleTimerId);
    cycleTimerRunning_ = false;
    shortenedPeriod_ = false;
}

void CScenePainter::SuspendCycle() {
    if (suspended_) return;
    suspended_ = true;
    if (!cycleTimerRunning_) return;
    heldElapsed_ = std::min<DWORD>(GetTickCount() - periodStart_, kSceneCyclePeriodMs);
    StopCycleTimer();
}

void CScenePainter::ResumeCycle() {
    if (!suspended_) return;
    suspended_ = false;
    if (!cycleOn_) return;
    periodStart_ = GetTickCount() - heldElapsed_;
    StartCycleTimer(kSceneCyclePeriodMs - heldElapsed_);
    heldElapsed_ = 0;
}

void CScenePainter::OnTimer(UINT id) {
    if (id != kSceneCycleTimerId) return;
    periodStart_ = GetTickCount();
    if (shortenedPeriod_) StartCycleTimer(kSceneCyclePeriodMs);
    // The count is not reset when the scene changes: scene 1 continues its cycle where it stopped.
    background_ = kSceneBackgrounds[ticks_ % 5];
    ++ticks_;
    Repaint();
}

}  // namespace preview
