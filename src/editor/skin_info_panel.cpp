#include "editor/skin_info_panel.h"

#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "preview/candidate_win.h"
#include "preview/status_win.h"
#include "skin/skin.h"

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
    if (statusMgr_) statusMgr_->Stop();
    if (candidateMgr_) candidateMgr_->Stop();
}

void CWndSkinInfo::InvalidatePreview() { update(); }

void CWndSkinInfo::OnRelayout() {
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (!skin || !skin->GetCandidateWin()) {
        FitScrollBars(QSize(0, 0));
        update();
        return;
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
    const QSize client = FitScrollBars(content_.size());
    // Where the panel is larger than the content, the previews move to its middle.
    const int dx =
        Scroll(Qt::Horizontal).shown ? 0 : client.width() / 2 - (content_.left() + content_.width() / 2);
    const int dy =
        Scroll(Qt::Vertical).shown ? 0 : client.height() / 2 - (content_.top() + content_.height() / 2);
    for (QRect* r : {&status_, &horizontal_, &vertical_, &content_}) r->translate(dx, dy);
    update();
}

void CWndSkinInfo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    if (!surface_ || surface_->Width() != client.width() || surface_->Height() != client.height())
        surface_ = std::make_unique<CDrawSurface>(client.width(), client.height());
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (surface_->IsValid()) {
        surface_->Fill(RGB(255, 255, 255));
        preview::CCandidateWin* candidate = skin ? skin->GetCandidateWin() : nullptr;
        if (candidate) {
            preview::CStatusWin* status = skin->GetStatusWin();
            if (!statusMgr_) {
                const std::wstring path = container_->DocumentPath().toStdWString();
                statusMgr_ = std::make_unique<preview::CStatusPreviewMgr>(this, path);
                candidateMgr_ = std::make_unique<preview::CStatusPreviewMgr>(this, path);
            }
            const HDC dc = surface_->DC();
            const QPoint scroll(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical));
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
        // Filled opaque white first, and blending onto an opaque pixel keeps it opaque.
        painter.drawImage(client.topLeft(), surface_->OpaqueImage());
    } else {
        painter.fillRect(client, Qt::white);
    }
    DrawTips(painter);
}

}  // namespace editor
