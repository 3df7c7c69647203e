#include "editor/skin_info_panel.h"

#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "editor/page.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"
#include "uifw/win32_aimage.h"

namespace editor {

namespace {

constexpr int kGap = 20;

QSize ToSize(SIZE s) { return QSize(std::max<int>(s.cx, 0), std::max<int>(s.cy, 0)); }

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

CWndSkinInfo::CWndSkinInfo(IContainer* container, QWidget* parent)
    : CPanelWnd(parent), container_(container) {
    setObjectName(QStringLiteral("skinInfoPanel"));
    // Every pixel is painted from the off-screen picture; no background erase before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWndSkinInfo::~CWndSkinInfo() = default;

void CWndSkinInfo::StopPreview() {
    previewsCurrent_ = false;
    if (statusMgr_) statusMgr_->Stop();
    if (candidateMgr_) candidateMgr_->Stop();
}

void CWndSkinInfo::InvalidatePreview() {
    // The managers ask every 20 ms, so that animated pictures move. While no animated picture has shown
    // another frame since the previews were drawn, drawing them again would give the same pixels.
    if (previewsCurrent_ && uifw::CWin32AImage::FrameChanges() == drawnFrameChanges_) return;
    previewsCurrent_ = false;
    update();
}

void CWndSkinInfo::OnPageSync(int what) {
    // The record the skin-info page edits is drawn by no preview, and the tips over them repaint
    // themselves when they change.
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    // Previews drawn after the request was made show the model it speaks of already (several requests
    // are on their way at start-up, from each page that loads the new skin); the relayout repaints when
    // the placement changed.
    if (SyncStamp() > drawnStamp_) previewsCurrent_ = false;
    PostRelayout();
}

void CWndSkinInfo::OnRelayout() {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (!Layout(skin)) {
        previewsCurrent_ = false;
        update();
        return;
    }
    // The same placement of previews that are still current needs no paint.
    if (!previewsCurrent_ || !(CurrentState(skin) == drawn_)) update();
}

bool CWndSkinInfo::Layout(CSkin* skin) {
    if (!skin || !skin->GetCandidateWin()) {
        FitScrollBars(QSize(0, 0));
        return false;
    }
    const QSize statusSize = ToSize(skin->GetStatusPreviewSize());
    const QSize hSize = ToSize(skin->GetCandidatePreviewSizeH());
    const QSize vSize = ToSize(skin->GetCandidatePreviewSizeV());
    status_ = QRect(QPoint(kGap, kGap), statusSize);
    horizontal_ = QRect(QPoint(kGap, status_.top() + statusSize.height() + kGap), hSize);
    vertical_ = QRect(QPoint(kGap, horizontal_.top() + hSize.height() + kGap), vSize);
    // The union, then 20 more to the right and below; an empty rectangle adds nothing to it.
    QRect united;
    for (const QRect& r : {status_, horizontal_, vertical_}) {
        if (!r.isEmpty()) united = united.isNull() ? r : united.united(r);
    }
    content_ = united.isNull() ? QRect() : united.adjusted(0, 0, kGap, kGap);
    // Where the panel is larger than the content, the previews move to its middle.
    const QPoint moved = PlaceContent(content_).topLeft() - content_.topLeft();
    for (QRect* r : {&status_, &horizontal_, &vertical_, &content_}) r->translate(moved);
    return true;
}

CWndSkinInfo::DrawnState CWndSkinInfo::CurrentState(CSkin* skin) const {
    return DrawnState{skin, QPoint(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical)), status_, horizontal_,
                      vertical_};
}

void CWndSkinInfo::DrawPreviews(CSkin* skin, const QPoint& scroll) {
    // Only the three previews' rectangles are ever copied from the surface (the panel is filled white
    // around them), so only they are cleared.
    for (const QRect& preview : {status_, horizontal_, vertical_})
        surface_->Fill(preview.translated(-scroll), RGB(255, 255, 255));
    preview::CCandidateWin* candidate = skin ? skin->GetCandidateWin() : nullptr;
    if (!candidate) return;
    preview::CStatusWin* status = skin->GetStatusWin();
    if (!statusMgr_) {
        const std::wstring path = container_->DocumentPath().toStdWString();
        statusMgr_ = std::make_unique<preview::CStatusPreviewMgr>(this, path);
        candidateMgr_ = std::make_unique<preview::CStatusPreviewMgr>(this, path);
    }
    const HDC dc = surface_->DC();
    const RECT origin{0, 0, 0, 0};
    // The status bar, then the candidate window in both orientations, each moved by the scroll
    // positions; the managers copy only what lies inside the picture.
    if (status) {
        status->SetUnseen(FALSE);
        statusMgr_->Start(dc, status, candidate, 0);
        statusMgr_->PaintPreview(dc, false, ToRect(status_.translated(-scroll)), origin);
    }
    candidateMgr_->Start(dc, status, candidate, 1);
    candidate->SetUnseen(FALSE);
    candidate->SetLayoutMode(1);
    candidateMgr_->PaintPreview(dc, false, ToRect(horizontal_.translated(-scroll)), origin);
    candidate->SetLayoutMode(2);
    candidateMgr_->PaintPreview(dc, false, ToRect(vertical_.translated(-scroll)), origin);
}

void CWndSkinInfo::paintEvent(QPaintEvent*) {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    // A paint before a relayout on its way (the window is shown before the queued calls of start-up
    // have run) places the previews first, so that it draws them where they belong; the relayout then
    // finds them in place. Placing may show or hide a scroll bar, which asks for one more paint; that
    // paint finds the bars as they are.
    if (RelayoutPending()) Layout(skin);
    QPainter painter(this);
    const QRect client = ClientRect();
    if (!surface_ || surface_->Width() != client.width() || surface_->Height() != client.height()) {
        surface_ = std::make_unique<CDrawSurface>(client.width(), client.height());
        previewsCurrent_ = false;
    }
    if (surface_->IsValid()) {
        const DrawnState state = CurrentState(skin);
        if (!previewsCurrent_ || !(state == drawn_)) {
            drawnFrameChanges_ = uifw::CWin32AImage::FrameChanges();
            DrawPreviews(skin, state.scroll);
            ++drawCount_;
            drawn_ = state;
            drawnStamp_ = NextStamp();
            previewsCurrent_ = true;
        }
        // The surface is white outside the three previews, so the panel is filled white and only the
        // previews are copied from it. Filled opaque white first, blending onto an opaque pixel keeps it
        // opaque.
        painter.fillRect(client, Qt::white);
        const QImage image = surface_->OpaqueImage();
        const QRect bounds(QPoint(0, 0), client.size());
        for (const QRect& preview : {status_, horizontal_, vertical_}) {
            const QRect shown = preview.translated(-state.scroll) & bounds;
            if (!shown.isEmpty()) painter.drawImage(client.topLeft() + shown.topLeft(), image, shown);
        }
    } else {
        painter.fillRect(client, Qt::white);
    }
    DrawTips(painter);
}

}  // namespace editor
