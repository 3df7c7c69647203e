/*
 * Lays out and paints the font tab's preview panel. OnRelayout stacks the horizontal preview above
 * the vertical one and moves both by the offset PlaceContent gives the content rectangle.
 * OnPageSync and OnRelayout mark the renderings stale, so the next paint asks the skin for new
 * bitmaps. paintEvent keeps an off-screen surface the size of the client and composes it again
 * only when the renderings, the scroll position or the rectangles changed.
 */
#include "editor/font_panel.h"

#include <QPainter>

#include "editor/bitmap_image.h"
#include "editor/container.h"
#include "editor/page.h"
#include "skin/skin.h"

namespace editor {

namespace {

constexpr int kGap = 20;

// Negative sizes clamp to zero, so a bad size gives an empty rectangle rather than an inverted
// one.
QSize ToSize(SIZE s) { return QSize(std::max<int>(s.cx, 0), std::max<int>(s.cy, 0)); }

// Blends `bitmap` (premultiplied) at full constant opacity onto the surface with its top-left corner at
// `at`, only where it lies inside the surface.
void BlendInto(CDrawSurface& surface, HBITMAP bitmap, QPoint at) {
    BITMAP view;
    // A null handle, or one GetObjectW cannot describe in full, draws nothing.
    if (!bitmap || GetObjectW(bitmap, sizeof(view), &view) != static_cast<int>(sizeof(view))) return;
    const QRect placed(at, QSize(view.bmWidth, view.bmHeight));
    // Clipping example: a 100x40 bitmap at (-30,10) on a 200x200 surface shows (0,10) 70x40, read
    // from source x 30.
    const QRect shown = placed & QRect(0, 0, surface.Width(), surface.Height());
    if (shown.isEmpty()) return;
    const HDC source = CreateCompatibleDC(nullptr);
    if (!source) return;
    const HGDIOBJ old = SelectObject(source, bitmap);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    // AC_SRC_ALPHA uses each pixel's alpha as premultiplied, so the bitmap must already be
    // premultiplied.
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(surface.DC(), shown.left(), shown.top(), shown.width(), shown.height(), source,
               shown.left() - placed.left(), shown.top() - placed.top(), shown.width(), shown.height(),
               blend);
    // The old object goes back before the DC is deleted, leaving the bitmap unselected for its
    // owner to free.
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace

// Lets Bitmap own the handles RenderCandidateH and RenderCandidateV return and free them on reset
// or destruction.
void CWndSkinFont::BitmapDeleter::operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }

CWndSkinFont::CWndSkinFont(IContainer* container, QWidget* parent)
    : CPanelWnd(parent), container_(container) {
    setObjectName(QStringLiteral("fontPanel"));
    setAccessibleName(QStringLiteral("字体预览"));
    // Every pixel is painted from the off-screen picture; no background erase before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWndSkinFont::~CWndSkinFont() = default;

void CWndSkinFont::OnPageSync(int what) {
    // The skin's information record is drawn by neither preview.
    if ((static_cast<unsigned>(what) & ~unsigned(skinedit::kPartInfo)) == 0) return;
    rendersCurrent_ = false;
    PostRelayout();
}

void CWndSkinFont::OnRelayout() {
    rendersCurrent_ = false;
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    // Without a candidate window, the rectangles are emptied and the scroll range shrinks to
    // nothing.
    if (!skin || !skin->GetCandidateWin()) {
        horizontal_ = vertical_ = content_ = QRect();
        FitScrollBars(QSize(0, 0));
        update();
        return;
    }
    const QSize hSize = ToSize(skin->GetCandidatePreviewSizeH());
    const QSize vSize = ToSize(skin->GetCandidatePreviewSizeV());
    horizontal_ = QRect(QPoint(kGap, kGap), hSize);
    // Example: a horizontal preview 60 high puts the vertical one's top at 20+60+20 = 100.
    vertical_ = QRect(QPoint(kGap, horizontal_.top() + hSize.height() + kGap), vSize);
    // The union, then 20 more to the right and below; an empty rectangle adds nothing to it.
    QRect united;
    for (const QRect& r : {horizontal_, vertical_}) {
        if (!r.isEmpty()) united = united.isNull() ? r : united.united(r);
    }
    content_ = united.isNull() ? QRect() : united.adjusted(0, 0, kGap, kGap);
    // Every rectangle shifts by the same offset, so the two previews keep their spacing.
    const QPoint moved = PlaceContent(content_).topLeft() - content_.topLeft();
    for (QRect* r : {&horizontal_, &vertical_, &content_}) r->translate(moved);
    update();
}

void CWndSkinFont::Compose(const Placement& placement) {
    surface_->Fill(RGB(255, 255, 255));
    BlendInto(*surface_, renderH_.get(), placement.horizontal.topLeft() - placement.scroll);
    BlendInto(*surface_, renderV_.get(), placement.vertical.topLeft() - placement.scroll);
}

void CWndSkinFont::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = ClientRect();
    // A size change gives a new surface, which must be composed before it is shown.
    if (!surface_ || surface_->Width() != client.width() || surface_->Height() != client.height()) {
        surface_ = std::make_unique<CDrawSurface>(client.width(), client.height());
        surfaceCurrent_ = false;
    }
    CSkin* skin = container_ ? container_->GetSkin() : nullptr;
    if (!rendersCurrent_) {
        // reset frees the previous bitmaps through BitmapDeleter.
        renderH_.reset(skin && skin->GetCandidateWin() ? skin->RenderCandidateH() : nullptr);
        renderV_.reset(skin && skin->GetCandidateWin() ? skin->RenderCandidateV() : nullptr);
        ++renderCount_;
        rendersCurrent_ = true;
        surfaceCurrent_ = false;
    }
    if (surface_->IsValid()) {
        const Placement placement{QPoint(ScrollPos(Qt::Horizontal), ScrollPos(Qt::Vertical)), horizontal_,
                                  vertical_};
        // Scrolling alone composes again without rendering again.
        if (!surfaceCurrent_ || !(placement == composed_)) {
            Compose(placement);
            composed_ = placement;
            surfaceCurrent_ = true;
        }
        painter.drawImage(client.topLeft(), surface_->OpaqueImage());
    } else {
        // If the surface is not valid, the client is only filled white.
        painter.fillRect(client, Qt::white);
    }
    DrawTips(painter);
}

}  // namespace editor
